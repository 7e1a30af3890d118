// Window tests: what the user types is never lost or misread, results always
// belong to what is on screen, and the settings file cannot break a start.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "arbitraryline.h"
#include "devicenode.h"
#include "linetypes.h"
#include "mainwindow.h"
#include "settings.h"
#include "windowharness.h"

namespace {

int typeIndex(const char *name)
{
    const auto &types = lineTypes();
    for (int i = 0; i < int(types.size()); ++i)
        if (QByteArray(types[i].name) == name)
            return i;
    return -1;
}

struct Seen {
    bool seen = false;
    QString title, text;
    QWidget *widget = nullptr;
};

// Runs action; the first modal window it opens (the "Wait" box excepted) is
// handed to look, then closed.
Seen closeNextModal(const std::function<void()> &action, const std::function<void(QWidget *)> &look = {})
{
    Seen seen;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->windowTitle() == "Wait" || seen.seen)
            return;
        seen.seen = true;
        seen.title = modal->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            seen.text = box->text();
        if (look)
            look(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(0);
        else
            modal->close();
    });
    timer.start();
    action();
    timer.stop();
    return seen;
}

// An edit as the user makes it: select everything, type the text.
void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

} // namespace

using namespace windowharness;

class TstUserData : public QObject
{
    Q_OBJECT

    static QString clipboardText()
    {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return data ? QString::fromUtf8(data->data("application/x-Velt")) : QString();
    }
    // A field is marked when the window tells the user something about its text.
    static bool isMarked(const QLineEdit *f)
    {
        return !f->toolTip().isEmpty() && f->palette().color(QPalette::Base) != QLineEdit().palette().color(QPalette::Base);
    }
    static void calculateDefinition(MainWindow &w)
    {
        const Seen box = closeNextModal([&] { child<QPushButton>(w, "calculate")->click(); });
        QVERIFY2(!box.seen, qPrintable(box.title + ": " + box.text));
    }

private slots:
    // Fault 1: the arbitrary line cannot synthesize, so its impedance is a result.
    void arbitraryImpedanceIsAResult()
    {
        const int arbitrary = typeIndex("arbitrary");
        QVERIFY2(arbitrary >= 0, "the arbitrary line is not registered");
        MainWindow w;
        w.applyState(QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        select(w, arbitrary);
        calculateDefinition(w);
        const QString solved = rfField(w, 0)->text();
        const double z = solved.toDouble();
        QVERIFY2(z > 40 && z < 60, qPrintable(solved));
        const QString inductance = result(w, 5)->text(), loss = result(w, 2)->text();

        typeInto(rfField(w, 0), "75");
        QCOMPARE(rfField(w, 0)->text(), solved);
        QCOMPARE(result(w, 5)->text(), inductance);
        QCOMPARE(result(w, 2)->text(), loss);
        QVERIFY(w.isReady());

        child<QPushButton>(w, "copyComponent")->click();
        QVERIFY2(clipboardText().contains("\"" + solved + "\"1"), qPrintable(clipboardText()));
    }

    // Fault 2: a decimal comma is a decimal point in every locale; unreadable text is marked, never 0.
    void decimalCommaInEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("de_DE") << "de_DE";
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("fr_FR") << "fr_FR";
    }
    void decimalCommaInEveryLocale()
    {
        QFETCH(QString, locale);
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        MainWindow w;
        w.applyState(QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        typeInto(field(w, 0), "2.5");
        const QString skinPoint = result(w, 0)->text(), z0Point = rfField(w, 0)->text();
        typeInto(field(w, 10), "1.5");
        const QString z0WidthPoint = rfField(w, 0)->text();

        typeInto(field(w, 0), "2,5");
        QCOMPARE(field(w, 0)->text(), QString("2,5"));
        QCOMPARE(result(w, 0)->text(), skinPoint);
        typeInto(field(w, 10), "1,5");
        QCOMPARE(rfField(w, 0)->text(), z0WidthPoint);
        QVERIFY(z0WidthPoint != z0Point);
        QVERIFY(!isMarked(field(w, 10)));
        QLocale::setDefault(saved);
    }
    void unreadableTextIsMarkedNotZero_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped") << "1.000,5";
        QTest::newRow("two commas") << "1,000,5";
        QTest::newRow("blank inside") << "1 000";
        QTest::newRow("half exponent") << "2e";
    }
    void unreadableTextIsMarkedNotZero()
    {
        QFETCH(QString, text);
        MainWindow w;
        w.applyState(QString());
        // Text that reaches a field without the keyboard (an old settings file) may be anything.
        field(w, 0)->setText(text);
        QVERIFY(isMarked(field(w, 0)));
        QVERIFY2(!result(w, 0)->text().contains("inf"), qPrintable(result(w, 0)->text()));
        // Nothing is computed from it: no impedance, the results say so.
        QVERIFY2(rfField(w, 0)->text().isEmpty(), qPrintable(rfField(w, 0)->text()));
        QCOMPARE(result(w, 1)->text(), QString("not calculated"));
        field(w, 0)->setText("1");
        QVERIFY(!isMarked(field(w, 0)));
        QVERIFY(rfField(w, 0)->text().toDouble() > 10);
    }
    void groupSeparatorsCannotBeTyped_data() { decimalCommaInEveryLocale_data(); }
    void groupSeparatorsCannotBeTyped()
    {
        QFETCH(QString, locale);
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        MainWindow w;
        w.applyState(QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        typeInto(field(w, 13), "1.000,5");
        QVERIFY2(field(w, 13)->text() != "1.000,5", qPrintable(field(w, 13)->text()));
        typeInto(field(w, 13), "1 000");
        QCOMPARE(field(w, 13)->text(), QString("1000"));
        typeInto(field(w, 13), "-5");
        QCOMPARE(field(w, 13)->text(), QString("5"));
        QLocale::setDefault(saved);
    }

    // Fault 3: the arbitrary type has its own materials and leaves the shared rows alone.
    void arbitraryKeepsTheSharedMaterialRows()
    {
        const int arbitrary = typeIndex("arbitrary");
        QVERIFY2(arbitrary >= 0, "the arbitrary line is not registered");
        MainWindow w;
        w.applyState(QString());
        const QString before[] = {field(w, 3)->text(), field(w, 4)->text(), field(w, 5)->text()};
        const QString conductorLoss = result(w, 2)->text();
        QCOMPARE(before[1], QString("0.999994"));
        select(w, arbitrary);
        closeNextModal([&] { child<QPushButton>(w, "paint")->click(); });
        calculateDefinition(w);
        select(w, 0);
        QCOMPARE(field(w, 3)->text(), before[0]);
        QCOMPARE(field(w, 4)->text(), before[1]);
        QCOMPARE(field(w, 5)->text(), before[2]);
        QCOMPARE(result(w, 2)->text(), conductorLoss);
    }

    // Fault 4: the first save creates the settings folder.
    void firstSaveCreatesTheFolder()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(".zarn");
        Settings s;
        s.state = "0|1|3|";
        QVERIFY(writeSettings(folder, s));
        QCOMPARE(readSettings(folder).state, s.state);
    }

    // A settings file that is a character device is written in place (it was replaced by a
    // regular file); one that is a folder is refused with the reason and stays a folder.
    void settingsFileKeepsDevicesAndFolders()
    {
        QTemporaryDir home;
        Settings s;
        s.state = "0|1|3|";
        const QString folder = home.filePath("withfolder");
        QVERIFY(QDir().mkpath(folder + "/translinerc"));
        QString error;
        QVERIFY(!writeSettings(folder, s, &error));
        QVERIFY(QFileInfo(folder + "/translinerc").isDir());

        QString why;
        const QString node = devicenode::make(home.path(), "translinerc", &why);
        if (node.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(writeSettings(home.path(), s, &error), qPrintable(error));
        QVERIFY(devicenode::isCharacterDevice(node));
    }

    // Fault 5: Escape does not close the main window.
    void escapeDoesNotClose()
    {
        MainWindow w;
        w.applyState(QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (QWidget *focus : {static_cast<QWidget *>(field(w, 10)), static_cast<QWidget *>(rfField(w, 0)),
                               static_cast<QWidget *>(&w)}) {
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Escape);
            QVERIFY(w.isVisible());
        }
        QCOMPARE(w.result(), 0);
    }

    // Fault 6: the definition text survives a restart, also when it does not parse.
    void definitionTextIsSaved()
    {
        const QString text = "% my line | with = signs\nunit furlong\n\tair:\t1\t0\tazure\t-1/1 2/1\n";
        QString state;
        {
            MainWindow w;
            w.applyState(QString());
            child<QPlainTextEdit>(w, "definitionEditor")->setPlainText(text);
            state = w.stateString();
        }
        // Through the file, too: the settings line must hold it unharmed.
        QTemporaryDir dir;
        Settings s;
        s.state = state;
        QVERIFY(writeSettings(dir.path(), s));
        MainWindow restored;
        restored.applyState(readSettings(dir.path()).state);
        QCOMPARE(child<QPlainTextEdit>(restored, "definitionEditor")->toPlainText(), text);
        QVERIFY(restored.isReady());
    }

    // Fault 7: a synthesis that misses its target says so, and leaves no unusable dimension.
    void unreachedSynthesisIsMarked()
    {
        MainWindow w;
        w.applyState(QString());
        rfField(w, 0)->setText("500");
        QVERIFY(isMarked(rfField(w, 0)));
        // The tool tip names the impedance that the geometry on screen gives.
        const QString note = rfField(w, 0)->toolTip();
        w.slotAnalyze();
        QVERIFY2(note.contains(rfField(w, 0)->text()), qPrintable(note + " / " + rfField(w, 0)->text()));

        // A reachable target clears the mark.
        rfField(w, 0)->setText("50");
        QVERIFY(!isMarked(rfField(w, 0)));

        // No width gives 0 ohms: the width stays as it was.
        const QString width = field(w, 10)->text();
        rfField(w, 0)->setText("0");
        QVERIFY(isMarked(rfField(w, 0)));
        QCOMPARE(field(w, 10)->text(), width);
    }
    void unreachableCoupledTargetKeepsTheGeometry()
    {
        const int coupled = typeIndex("coupled-microstrip");
        QVERIFY2(coupled >= 0, "the coupled microstrip is not registered");
        MainWindow w;
        w.applyState(QString());
        select(w, coupled);
        const QString width = field(w, 10)->text(), spacing = field(w, 11)->text();
        rfField(w, 1)->setText("70"); // odd above even: no geometry has it
        QCOMPARE(field(w, 10)->text(), width);
        rfField(w, 0)->setText("40");
        QCOMPARE(field(w, 10)->text(), width);
        QCOMPARE(field(w, 11)->text(), spacing);
        QVERIFY(isMarked(rfField(w, 0)));
        // The results belong to the geometry on screen.
        const QString shown[] = {result(w, 1)->text(), result(w, 3)->text()};
        w.slotAnalyze();
        QCOMPARE(result(w, 1)->text(), shown[0]);
        QCOMPARE(result(w, 3)->text(), shown[1]);
    }

    // Fault 8: results of no calculation are not shown as results.
    void noResultsWithoutACalculation()
    {
        const int arbitrary = typeIndex("arbitrary");
        QVERIFY2(arbitrary >= 0, "the arbitrary line is not registered");
        MainWindow w;
        w.applyState(QString());
        select(w, arbitrary);
        QVERIFY2(rfField(w, 0)->text().isEmpty(), qPrintable(rfField(w, 0)->text()));
        QCOMPARE(result(w, 1)->text(), QString("not calculated"));
        field(w, 0)->setText("2"); // a frequency edit does not make old numbers new
        QVERIFY(rfField(w, 0)->text().isEmpty());

        calculateDefinition(w);
        QVERIFY(!rfField(w, 0)->text().isEmpty());

        // Another example: the drawing changes, the old results go.
        auto *examples = child<QComboBox>(w, "examples");
        QVERIFY2(examples->count() > 1, "the examples file is missing");
        closeNextModal([&] { w.slotSetExample(examples->itemText(1)); });
        QCOMPARE(result(w, 1)->text(), QString("not calculated"));
        QVERIFY(rfField(w, 0)->text().isEmpty());

        calculateDefinition(w);
        QVERIFY(result(w, 1)->text() != "not calculated");
        // A Paint that fails blanks the drawing; the results go with it.
        child<QPlainTextEdit>(w, "definitionEditor")->setPlainText("unit mm\nno entry\n");
        const Seen error = closeNextModal([&] { child<QPushButton>(w, "paint")->click(); });
        QCOMPARE(error.title, QString("Error"));
        QCOMPARE(result(w, 1)->text(), QString("not calculated"));
    }

    // Fault 9: the window and the help fit the screen.
    void restoredWindowFitsTheScreen_data()
    {
        QTest::addColumn<QList<int>>("window");
        QTest::newRow("larger screen") << QList<int>{300, 200, 1900, 1150};
        QTest::newRow("large size") << QList<int>{100, 50, 100000, 100000};
        QTest::newRow("widest int") << QList<int>{100, 50, 2147483647, 400};
        QTest::newRow("tallest int") << QList<int>{100, 50, 400, 2147483647};
        QTest::newRow("widget limit") << QList<int>{100, 50, 16777215, 16777215};
        QTest::newRow("both widest") << QList<int>{100, 50, 2147483647, 2147483647};
        QTest::newRow("far position") << QList<int>{2147483647, -2147483647, 500, 400};
        QTest::newRow("negative size") << QList<int>{100, 50, -5, -2147483647};
    }
    void restoredWindowFitsTheScreen()
    {
        QFETCH(QList<int>, window);
        QTemporaryDir dir;
        QFile file(dir.filePath("translinerc"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QString("Window=%1,%2,%3,%4\nState=0|\n").arg(window[0]).arg(window[1]).arg(window[2]).arg(window[3]).toLatin1());
        file.close();
        const Settings s = readSettings(dir.path());
        MainWindow w;
        w.placeWindow(s);
        w.applyState(s.state);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect available = w.screen()->availableGeometry();
        QVERIFY2(available.contains(w.geometry()),
                 qPrintable(QString("%1,%2 %3x%4").arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height())));
    }
    void helpScrollsToItsEnd()
    {
        MainWindow w;
        w.applyState(QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect available = w.screen()->availableGeometry();
        bool fits = false, scrolls = false, hasOk = false;
        const Seen help = closeNextModal([&] { w.slotHelp(); }, [&](QWidget *dialog) {
            fits = available.contains(dialog->frameGeometry()) || dialog->height() <= available.height();
            const auto *text = dialog->findChild<QPlainTextEdit *>();
            // On a 600 pixel screen the text is taller than the dialog: it must scroll.
            scrolls = text && text->verticalScrollBar()->maximum() > 0 &&
                      text->toPlainText().endsWith("compares a closed form with the field solution.");
            for (const QPushButton *b : dialog->findChildren<QPushButton *>())
                hasOk = hasOk || b->text().remove('&') == "OK";
        });
        QVERIFY(help.seen);
        QCOMPARE(help.title, QString("Help..."));
        QVERIFY(fits);
        QVERIFY2(scrolls, "the help text must scroll to its end");
        QVERIFY(hasOk);
    }
    void windowShrinksAfterALongText()
    {
        MainWindow w;
        w.applyState(QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QSize start = w.size();
        // A long result text (written here after the model's own): the window grows to show it ...
        auto *longResult = result(w, 4);
        const auto connection = connect(field(w, 13), &QLineEdit::textChanged, longResult,
                                        [&] { longResult->setText(QString(300, 'x')); });
        field(w, 13)->setText("120");
        QTest::qWait(50);
        QVERIFY(w.width() > start.width());
        disconnect(connection);
        // ... and when the texts are short again, it goes back to its size.
        field(w, 13)->setText("140");
        QTest::qWait(50);
        QCOMPARE(w.size(), start);
    }

    // Fault 10: restored dimensions survive a start on any type.
    void restoredDimensionsSurviveAStartOnAnyType()
    {
        const int arbitrary = typeIndex("arbitrary");
        const int coax = typeIndex("coax");
        QVERIFY2(arbitrary >= 0 && coax >= 0, "a line type is not registered");
        {
            QString state;
            {
                MainWindow w;
                w.applyState(QString());
                field(w, 6)->setText("35");
                field(w, 7)->setText("0.635");
                field(w, 10)->setText("2.5");
                select(w, arbitrary);
                state = w.stateString();
            }
            MainWindow restored;
            restored.applyState(state);
            select(restored, 0);
            QCOMPARE(field(restored, 10)->text(), QString("2.5"));
            QCOMPARE(field(restored, 7)->text(), QString("0.635"));
            QCOMPARE(field(restored, 6)->text(), QString("35"));
        }
        {
            // The coaxial cable has its own row 10 (inner diameter) but no row 7.
            QString state;
            {
                MainWindow w;
                w.applyState(QString());
                field(w, 7)->setText("0.635");
                select(w, coax);
                field(w, 10)->setText("0.7");
                state = w.stateString();
            }
            MainWindow restored;
            restored.applyState(state);
            QCOMPARE(field(restored, 10)->text(), QString("0.7"));
            select(restored, 0);
            QCOMPARE(field(restored, 7)->text(), QString("0.635"));
        }
    }

    // Settings files of any content: the start neither crashes nor uses nonsense.
    void randomSettingsFile()
    {
        QRandomGenerator random(1234);
        for (int round = 0; round < 8; ++round) {
            QTemporaryDir dir;
            QByteArray bytes(int(random.bounded(1, 4000)), '\0');
            for (char &b : bytes)
                b = char(random.bounded(256));
            // Half the files carry the keys, so that their values are random too.
            if (round % 2)
                bytes = "Window=" + bytes.left(40) + "\nState=" + bytes.mid(40) + "\n";
            QFile file(dir.filePath("translinerc"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            const Settings s = readSettings(dir.path());
            MainWindow w;
            w.placeWindow(s);
            w.applyState(s.state);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.isReady());
            QVERIFY(w.screen()->availableGeometry().contains(w.geometry()));
            QVERIFY(child<QListWidget>(w, "typeList")->currentRow() >= 0);
        }
    }
};

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(linecalc);
    // Off screen, the tests run on a small laptop screen of 1024 x 600 pixels.
    QTemporaryDir screenDir;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString config = screenDir.filePath("screen.json");
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 600,
                           "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    }
    QApplication app(argc, argv);
    TstUserData test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userdata.moc"
