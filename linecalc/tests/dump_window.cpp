// Prints every text the main window shows, for each line type: at its defaults, after
// an edit of a dimension, after an impedance and an angle synthesis, and the two
// clipboard documents. record_outputs.sh runs it before and after a refactoring and
// the two dumps are compared byte for byte.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QTextStream>

#include <cstdio>

#include "mainwindow.h"

namespace {

QTextStream out(stdout);

void dumpWidgets(const QWidget &w)
{
    for (const QWidget *c : w.findChildren<QWidget *>()) {
        if (!c->isVisibleTo(&w) || c->objectName().isEmpty())
            continue;
        const QString n = c->objectName();
        if (const auto *l = qobject_cast<const QLabel *>(c))
            out << n << " label: " << l->text() << " | tip: " << l->toolTip() << '\n';
        else if (const auto *e = qobject_cast<const QLineEdit *>(c))
            out << n << " field: " << e->text() << '\n';
        else if (const auto *b = qobject_cast<const QComboBox *>(c))
            out << n << " combo: " << b->currentText() << '\n';
        else if (const auto *g = qobject_cast<const QGroupBox *>(c))
            out << n << " box: " << g->title() << '\n';
        else if (const auto *a = qobject_cast<const QAbstractButton *>(c))
            out << n << " button: " << a->text() << (a->isChecked() ? " (checked)" : "") << '\n';
    }
    // Labels without object names (row names) in creation order.
    for (const QLabel *l : w.findChildren<QLabel *>())
        if (l->isVisibleTo(&w) && l->objectName().isEmpty())
            out << "label: " << l->text() << " | tip: " << l->toolTip() << '\n';
    for (const QGroupBox *g : w.findChildren<QGroupBox *>())
        if (g->isVisibleTo(&w))
            out << "box: " << g->title() << '\n';
}

QLineEdit *field(const QWidget &w, const QString &name) { return w.findChild<QLineEdit *>(name); }

void dumpClipboard(const char *what)
{
    const QMimeData *m = QApplication::clipboard()->mimeData();
    out << "== clipboard " << what << ":\n"
        << (m ? QString::fromUtf8(m->data("application/x-Velt")) : QString("(none)")) << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Message boxes (the clipboard's error path) are printed and closed.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        // The solver's "Wait" box closes itself; when the timer sees it depends on timing.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->windowTitle() != "Wait") {
            out << "message box: " << box->windowTitle() << ": " << box->text() << '\n';
            box->done(0);
        }
    });
    closer.start(5);
    MainWindow window(QString::fromUtf8(LINECALC_BIN_DIR));
    window.applyState(QString());
    auto *types = window.findChild<QListWidget *>("typeList");
    for (int t = 0; t < types->count(); ++t) {
        types->setCurrentRow(t);
        out << "#### type " << t << "\n== defaults\n";
        dumpWidgets(window);
        if (QLineEdit *width = field(window, "parameter10"); width && width->isVisibleTo(&window)) {
            width->setText("0.7");
            out << "== dimension 0.7\n";
            dumpWidgets(window);
        }
        QApplication::clipboard()->clear();
        window.slotTranslineToClipboard();
        dumpClipboard("component");
        window.slotCircuitToClipboard();
        dumpClipboard("circuit");
        if (QLineEdit *z = field(window, "rf0"); z && z->isVisibleTo(&window) && !z->isReadOnly()) {
            z->setText(QString::number(z->text().toDouble() * 1.1, 'g', 6));
            out << "== impedance synthesis\n";
            dumpWidgets(window);
        }
        if (QLineEdit *a = field(window, window.findChild<QLineEdit *>("rf2")->isVisibleTo(&window) ? "rf2" : "rf1");
            a && a->isVisibleTo(&window)) {
            a->setText("45");
            out << "== angle synthesis\n";
            dumpWidgets(window);
        }
        out.flush();
    }
    // The arbitrary line's examples, calculated.
    if (auto *examples = window.findChild<QComboBox *>("examples")) {
        for (int i = 0; i < examples->count(); ++i) {
            window.slotSetExample(examples->itemText(i));
            window.slotApplyDefinition();
            out << "#### example " << examples->itemText(i) << "\n";
            dumpWidgets(window);
            window.slotCircuitToClipboard();
            dumpClipboard("circuit");
        }
    }
    out.flush();
    return 0;
}
