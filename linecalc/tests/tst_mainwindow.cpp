// Window tests: start-up, placement, the ready flag, the Properties/Definition
// switch, the settings file and state string, clipboard export, translations.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/mount.h>

#include "arbitraryline.h"
#include "graphicwidget.h"
#include "linetypes.h"
#include "mainwindow.h"
#include "settings.h"
#include "transmissionline.h"
#include "unitcombobox.h"
#include "windowharness.h"

namespace {

// Gives the position of a type in lineTypes(), which the tests also use as its row in the type
// list, so both must keep the same order. An unregistered name gives -1, which the callers check
// for before they select the row or rely on it.
int typeIndex(const char *name)
{
    const auto &types = lineTypes();
    for (int i = 0; i < int(types.size()); ++i)
        if (QByteArray(types[i].name) == name)
            return i;
    return -1;
}

// Result of the two helpers below. seen stays false when the action opened nothing, which is how a
// test tells "no box" from a box with empty texts.
struct SeenBox {
    bool seen = false;
    QString title, text;
};

// Runs action and closes the first modal message box it opens (the "Wait" box excepted).
SeenBox closeNextBox(const std::function<void()> &action)
{
    SeenBox seen;
    // A modal box runs its own event loop inside action(), so action() does not return until the
    // box is closed. The timer fires within that loop and is the means to reach the box. It has to
    // be started before action(); started afterwards, the test would hang on the first box.
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The cast gives null when no modal widget is open or when it is not a message box; the
        // next tick then looks again. After the first box has been handled later ones are left
        // alone, so action may open only one box that waits for an answer.
        if (!box || box->windowTitle() == "Wait" || seen.seen)
            return;
        // The texts are copied before done(), because the box belongs to the code that opened it
        // and may be gone as soon as its loop ends.
        seen = {true, box->windowTitle(), box->text()};
        box->done(QMessageBox::Ok);
    });
    timer.start();
    action();
    timer.stop();
    return seen;
}

// Runs action and closes the help dialog it opens, with its title and text.
SeenBox closeNextHelp(const std::function<void()> &action, const std::function<void(QDialog *)> &look = {})
{
    SeenBox seen;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The object name tells the help dialog from other modal dialogs. As in closeNextBox only
        // the first one is handled, so that look runs once.
        if (!dialog || dialog->objectName() != "helpDialog" || seen.seen)
            return;
        auto *text = dialog->findChild<QPlainTextEdit *>("helpText");
        seen = {true, dialog->windowTitle(), text ? text->toPlainText() : QString()};
        // An empty look is the default and is skipped. Otherwise it gets the dialog while it is
        // still open, before accept() ends its loop.
        if (look)
            look(dialog);
        dialog->accept();
    });
    timer.start();
    action();
    timer.stop();
    return seen;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    // The destructor closes the file and so flushes it: the bytes are on disk when the path is
    // returned, and the code under test can read them at once.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

} // namespace

using namespace windowharness;

// Qt Test runs each private slot as a test, and a slot named like another with _data added
// supplies its rows. The tests share no members: each builds the windows and folders it needs, so
// they can run alone or in another order. An edit calculates only after applyState(), which is why
// nearly all window tests begin with it.
class TstMainWindow : public QObject
{
    Q_OBJECT


private slots:
    void slotsInMetaObjectOrder()
    {
        MainWindow w;
        // The list is compared with its order, so a slot that is added to MainWindow, removed from
        // it or moved has to be changed here too.
        const QStringList expected = {"slotAbout()", "slotAboutQt()", "slotHelp()", "slotAnalyze()",
                                      "slotSynthesize1()", "slotSynthesize2()", "slotSynthesize3()",
                                      "slotSynthesize4()", "slotTypeChanged(int)", "slotChoiceToggled(bool)",
                                      "slotTranslineToClipboard()", "slotCircuitToClipboard()",
                                      "slotApplyDefinition()", "slotPaintDefinition()", "slotSetExample(QString)"};
        const QMetaObject *mo = w.metaObject();
        QStringList found;
        // methodOffset() skips what MainWindow inherits, and the filter on Slot drops its signals
        // and other invokable methods. What remains is in the order of declaration.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            if (mo->method(i).methodType() == QMetaMethod::Slot)
                found << QString::fromLatin1(mo->method(i).methodSignature());
        QCOMPARE(found, expected);
    }

    void placementRule_data()
    {
        // The rule works on each axis by itself: a position more than the extent minus 20 becomes
        // 0. For the width of 1000 the last accepted x is 980, for the height of 700 the last y is
        // 680.
        QTest::addColumn<QPoint>("saved");
        QTest::addColumn<QPoint>("placed");
        // available area 1000 x 700
        QTest::newRow("inside") << QPoint(100, 50) << QPoint(100, 50);
        QTest::newRow("x at the limit") << QPoint(980, 50) << QPoint(980, 50);
        // One pixel past 1000 - 20 = 980: x goes to 0 while y keeps its 50.
        QTest::newRow("x beyond") << QPoint(981, 50) << QPoint(0, 50);
        QTest::newRow("y beyond") << QPoint(100, 681) << QPoint(100, 0);
        QTest::newRow("both beyond") << QPoint(5000, 5000) << QPoint(0, 0);
        // Only the right and lower limits are tested by this rule; negative positions pass
        // through. fittedGeometry, tested further down, does move them back to 0.
        QTest::newRow("negative stays") << QPoint(-30, -10) << QPoint(-30, -10);
    }
    void placementRule()
    {
        QFETCH(QPoint, saved);
        QFETCH(QPoint, placed);
        QCOMPARE(MainWindow::placement(saved, QRect(0, 0, 1000, 700)), placed);
    }

    void placeWindowUsesTheScreen()
    {
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        MainWindow w;
        Settings s;
        // Beyond the width less 20, so x is expected at 0, while y = 40 is within its limit and
        // stays.
        s.x = avail.width() + 500; // off every screen: measured against the primary one
        s.y = 40;
        s.width = 10;
        s.height = 10;
        w.placeWindow(s);
        QCOMPARE(w.pos(), QPoint(0, 40));
        s.x = 30;
        // The last y accepted is the height less 20, so the height less 19 is the first one that
        // goes to 0. x = 30 is kept, which shows that the axes are independent here too.
        s.y = avail.height() - 19;
        w.placeWindow(s);
        QCOMPARE(w.pos(), QPoint(30, 0));
        // The layout's minimum size wins over a too small saved size.
        QVERIFY(w.width() >= w.minimumSizeHint().width());
    }

    // An unreachable impedance leaves the width as it was, marks the RF field and names
    // the nearest value found there (Z0 = 2000 wrote a width of 1e-8 mil).
    void unreachableTargetKeepsTheDimensionAndMarksTheField()
    {
        MainWindow w;
        w.applyState(QString());
        // setText() emits textChanged just as typing does, and the synthesis runs within this
        // call. The checks can therefore follow directly, without an event loop.
        rfField(w, 0)->setText("2000");
        QCOMPARE(field(w, 10)->text(), QString("1"));
        QCOMPARE(rfField(w, 0)->text(), QString("2000"));
        // The note is kept in a dynamic property of the field as well as in its tool tip, and both
        // must hold the same text.
        const QString note = rfField(w, 0)->property("problem").toString();
        QVERIFY2(note.startsWith("Target not reached: the nearest value found is "), qPrintable(note));
        QCOMPARE(rfField(w, 0)->toolTip(), note);
        // 48.7362 is the impedance of the unchanged start geometry (W = 1 mm), the same value that
        // microstripClipboardDocuments expects as Z0.
        QVERIFY(note.contains(QString::fromUtf8("give 48.7362 \u03a9")));
        // The rows belong to the geometry on screen: the angle and results are its own.
        QCOMPARE(rfField(w, 1)->text(), QString("306.581"));
    }

    void firstStartShowsMicrostripWithInitialValues()
    {
        MainWindow w;
        QVERIFY(!w.isReady());
        // An empty state string stands for the first start: the initial values are kept, the first
        // type is shown and the window becomes ready, which it is not after construction alone.
        w.applyState(QString());
        QVERIFY(w.isReady());
        QCOMPARE(child<QListWidget>(w, "typeList")->currentRow(), 0);
        QCOMPARE(child<QListWidget>(w, "typeList")->count(), int(lineTypes().size()));
        QCOMPARE(child<QGroupBox>(w, "pictureBox")->title(), QString("Microstrip Line"));
        QCOMPARE(field(w, 0)->text(), QString("1"));
        QCOMPARE(unit(w, 0)->currentText(), QString("GHz"));
        QCOMPARE(field(w, 1)->text(), QString("9.8"));
        QCOMPARE(field(w, 2)->text(), QString("2e-4"));
        QCOMPARE(field(w, 3)->text(), QString("1.72e-8"));
        QCOMPARE(field(w, 4)->text(), QString("0.999994"));
        QCOMPARE(field(w, 5)->text(), QString("0.1"));
        QCOMPARE(unit(w, 5)->currentText(), QString::fromUtf8("\u00b5m"));
        QCOMPARE(unit(w, 6)->currentText(), QString::fromUtf8("\u00b5m"));
        QCOMPARE(unit(w, 7)->currentText(), QString("mm"));
        QCOMPARE(field(w, 13)->text(), QString("100"));
        QCOMPARE(child<QLabel>(w, "name13")->text(), QString("L"));
        QVERIFY(!child<QGroupBox>(w, "propertiesBox")->isHidden());
        QVERIFY(child<QGroupBox>(w, "definitionBox")->isHidden());
        // The calculation ran once: impedance and skin depth are shown.
        QVERIFY(rfField(w, 0)->text().toDouble() > 10);
        // Result row 0 is the skin depth. Only its unit is checked here, since the text is empty
        // until a calculation has run.
        QVERIFY(result(w, 0)->text().endsWith(QString::fromUtf8(" \u00b5m")));
        QVERIFY(child<GraphicWidget>(w, "picture")->hasPicture());
    }

    void readyFlagGuardsEdits()
    {
        MainWindow w;
        // Before the state is applied nothing is calculated on edits.
        field(w, 13)->setText("50");
        QVERIFY(result(w, 1)->text().isEmpty());
        QVERIFY(rfField(w, 1)->text().isEmpty());

        w.applyState(QString());
        const QString angle100 = rfField(w, 1)->text();
        // The angle grows with the length, so going from 100 to 200 must change it if the edit
        // really started an analysis.
        field(w, 13)->setText("200"); // an edit now recalculates
        QVERIFY(rfField(w, 1)->text() != angle100);

        // Synthesis writes the width; that write must not start a calculation
        // that would overwrite the impedance being typed.
        const QString width = field(w, 10)->text();
        // The trailing zeros are the probe: the model writes 35 ohms as "35", so a calculation
        // started by the written width would turn "35.000" into "35". The field has to keep the
        // text as typed.
        rfField(w, 0)->setText("35.000");
        QCOMPARE(rfField(w, 0)->text(), QString("35.000"));
        QVERIFY(field(w, 10)->text() != width);
        QVERIFY(w.isReady());
        // ... and the synthesized width really gives 35 ohms.
        w.slotAnalyze();
        // An explicit analysis does rewrite the RF row, now in the model's own form, and so
        // confirms that the width written by the synthesis belongs to 35 ohms.
        QCOMPARE(rfField(w, 0)->text(), QString("35"));
    }

    void modelWritesDuringACallStartNothing()
    {
        MainWindow w;
        w.applyState(QString());
        // Typing into an RF row while the model is writing the rows changes nothing.
        bool inCall = false, readyDuringCall = true;
        QObject::connect(field(w, 10), &QLineEdit::textChanged, &w, [&] {
            // inCall keeps the handler from entering itself, should its own edit lead to another
            // change of the width.
            if (inCall)
                return;
            inCall = true;
            readyDuringCall = w.isReady();
            // This edit arrives while the synthesis for 60 ohms is still writing its rows, when
            // isReady() is false, and must therefore be ignored.
            rfField(w, 1)->setText("7");
            inCall = false;
        });
        const QString lengthBefore = field(w, 13)->text();
        rfField(w, 0)->setText("60");
        QVERIFY(!readyDuringCall);
        // An angle of 7 degrees would have shortened the line to a few millimetres.
        QVERIFY(field(w, 13)->text().toDouble() > 20);
        Q_UNUSED(lengthBefore);
    }

    void propertiesAndDefinitionSwitch()
    {
        MainWindow w;
        w.applyState(QString());
        QVERIFY2(w.arbitraryLine(), "the arbitrary line is not registered");
        auto *list = child<QListWidget>(w, "typeList");
        auto *properties = child<QGroupBox>(w, "propertiesBox");
        auto *definition = child<QGroupBox>(w, "definitionBox");
        auto *picture = child<GraphicWidget>(w, "picture");
        // The arbitrary cross section is the last row of the list. It has no picture of its own
        // and swaps the Properties box for the Definition box.
        list->setCurrentRow(list->count() - 1);
        QVERIFY(properties->isHidden());
        QVERIFY(!definition->isHidden());
        QVERIFY(!picture->hasPicture());
        QCOMPARE(child<QGroupBox>(w, "pictureBox")->title(), QString("Arbitrary Cross Section"));
        // The first step leaves the arbitrary line and must bring the Properties box and the
        // picture back; the further steps go from one ordinary type to the next and must leave
        // them shown.
        for (int row = 0; row < list->count() - 1; ++row) {
            list->setCurrentRow(row);
            QVERIFY2(!properties->isHidden(), qPrintable(QString("row %1").arg(row)));
            QVERIFY(definition->isHidden());
            QVERIFY(picture->hasPicture());
        }
    }

    void definitionWorkflow()
    {
        MainWindow w;
        w.applyState(QString());
        ArbitraryLine *line = w.arbitraryLine();
        QVERIFY2(line, "the arbitrary line is not registered");
        auto *list = child<QListWidget>(w, "typeList");
        list->setCurrentRow(list->count() - 1);
        auto *editor = child<QPlainTextEdit>(w, "definitionEditor");
        QVERIFY(editor->toPlainText().startsWith("% Press F1 key for a description of the syntax.\n\nunit mm"));
        QVERIFY(editor->toPlainText().contains("% " + QString(106, '-') + "\n"));

        // The default definition solves to a microstrip near 50 ohms.
        const SeenBox none = closeNextBox([&] { child<QPushButton>(w, "calculate")->click(); });
        // No box may appear at all, neither error nor warning. If one does, its title and text
        // become the failure message.
        QVERIFY2(!none.seen, qPrintable(none.title + ": " + none.text));
        // Calculate clears the ready flag while it works. It has to be set again on each way out,
        // so it is checked after success, after a warning and after an error.
        QVERIFY(w.isReady());
        const double z = rfField(w, 0)->text().toDouble();
        QVERIFY2(z > 40 && z < 60, qPrintable(rfField(w, 0)->text()));

        // A pair over ground switches the display to even and odd mode, and back.
        const QString pair = MainWindow::defaultDefinition().replace(
            "conductor:\tsignal\t1e-8\tred\t0/1 1/1\n",
            "plus:\tposSignal\t1e-8\tred\t-1/1 0/1\nminus:\tnegSignal\t1e-8\tred\t1/1 2/1\n");
        editor->setPlainText(pair);
        // Changing the text alone does not touch the rows. Row 2 is used for a pair only and
        // appears once Calculate has solved the definition.
        QVERIFY(rfField(w, 2)->isHidden());
        const SeenBox pairBox = closeNextBox([&] { child<QPushButton>(w, "calculate")->click(); });
        // A warning about accuracy is accepted for the pair, an error is not.
        QVERIFY2(!pairBox.seen || pairBox.title == "Warning", qPrintable(pairBox.text));
        QVERIFY(!rfField(w, 2)->isHidden());
        QVERIFY(rfField(w, 1)->text().toDouble() < rfField(w, 0)->text().toDouble()); // Z_odd < Z_even
        editor->setPlainText(MainWindow::defaultDefinition());
        // The call only serves to close a box that might come up; what counts is that the single
        // line hides row 2 again.
        closeNextBox([&] { child<QPushButton>(w, "calculate")->click(); });
        QVERIFY(rfField(w, 2)->isHidden());

        // A domain that ends right at the strip: the results come with a warning.
        editor->setPlainText("unit mm\n"
                             "air:\t1\t0\tazure\t-1/1 2/1 2/1.3 -1/1.3\n"
                             "conductor:\tsignal\t1e-8\tred\t0/1 1/1\n"
                             "substrate:\t9.6\t1e-3\tgray\t-1/0 2/0 2/1 -1/1\n"
                             "ground:\tgnd\t1e-8\torange\t-1/0 2/0\n");
        // The strip lies at y = 1 and the air ends at y = 1.3, so only 0.3 mm is left above it.
        // The line is still solved, and the window tells the user about the accuracy.
        const SeenBox warning = closeNextBox([&] { child<QPushButton>(w, "calculate")->click(); });
        QVERIFY(warning.seen);
        QCOMPARE(warning.title, QString("Warning"));
        // Only the start is compared, because the part in parentheses depends on the solution.
        QVERIFY2(warning.text.startsWith("Signal conductor too close to boundary.\nResult may be inaccurate. ("),
                 qPrintable(warning.text));
        QVERIFY(w.isReady());

        // A broken definition: the error box, on Paint and on Calculate.
        editor->setPlainText("unit mm\nthis is no entry\n");
        // Both buttons have to read the definition, so either one must report the faulty second
        // line in a box with a text.
        for (const char *button : {"paint", "calculate"}) {
            const SeenBox box = closeNextBox([&] { child<QPushButton>(w, button)->click(); });
            QVERIFY(box.seen);
            QCOMPARE(box.title, QString("Error"));
            QVERIFY(!box.text.isEmpty());
        }
        QVERIFY(w.isReady());
    }

    void examplesSelector()
    {
        QTemporaryDir dir;
        // A line with % directly followed by a name starts an example. "% examples", with a space
        // after the sign, is an ordinary comment, so two entries are found. The longer name comes
        // first on purpose of the lookup below: a search for a mere beginning, "%Microstrip",
        // would stop at "%Microstrip covered".
        writeFile(dir.filePath("transmissionlines.txt"),
                  "% examples\n\n%Microstrip covered\nunit mm\nair:\t1\t0\tazure\t0/0 1/0 1/1\n"
                  "\n\n%Microstrip\nunit mil\n");
        MainWindow w(dir.path());
        auto *examples = child<QComboBox>(w, "examples");
        QCOMPARE(examples->count(), 2);
        QCOMPARE(examples->itemText(0), QString("Microstrip covered"));
        QCOMPARE(examples->itemText(1), QString("Microstrip"));
        auto *editor = child<QPlainTextEdit>(w, "definitionEditor");
        const QString before = editor->toPlainText();
        // An unknown name leaves the editor as it is, so the user's definition is not lost.
        w.slotSetExample("No such example");
        QCOMPARE(editor->toPlainText(), before);
        closeNextBox([&] { w.slotSetExample("Microstrip"); });
        // The text runs from the example's name line up to the end of its definition. Getting the
        // second entry here shows that the whole name is compared.
        QCOMPARE(editor->toPlainText(), QString("%Microstrip\nunit mil\n"));
        closeNextBox([&] { w.slotSetExample("Microstrip covered"); });
        QVERIFY(editor->toPlainText().startsWith("%Microstrip covered\nunit mm\nair:"));
        // The covered example must end before the name line of the next one.
        QVERIFY(!editor->toPlainText().contains("%Microstrip\n"));

        // A folder without the examples file gives an empty selector; the window is still built.
        MainWindow withoutFile(dir.filePath("missing"));
        QCOMPARE(child<QComboBox>(withoutFile, "examples")->count(), 0);
    }

    void stateStringRoundTrip()
    {
        const int coax = typeIndex("coax");
        QString state;
        {
            // The first window is gone before the second is made, so the string alone carries the
            // values across.
            MainWindow w;
            w.applyState(QString());
            field(w, 0)->setText("2.5");
            // Units are stored by their index in the unit box. Index 2 is MHz and index 3 is GHz,
            // the initial one, so this differs from the default and would show a lost unit.
            unit(w, 0)->setCurrentIndex(2); // MHz
            field(w, 7)->setText("0.635");
            field(w, 10)->setText("12");
            unit(w, 10)->setCurrentIndex(5); // mil
            if (coax >= 0)
                child<QListWidget>(w, "typeList")->setCurrentRow(coax);
            // The rows were filled while the microstrip was shown and the type was switched
            // afterwards, so the values also have to survive the switch.
            state = w.stateString();
        }
        // The 27 fields that every version reads come first; added ones follow.
        QCOMPARE(state.count('|'), 27 + 7);
        // Each field is closed by its own separator, the last one too, which is why the number of
        // separators above equals the number of fields.
        QVERIFY(state.endsWith('|'));
        // The type name comes first, then the rows in order. A row with a unit takes two fields:
        // "2.5|2" is 2.5 MHz and "0.1|0" is 0.1 µm, while rows 1 to 4 between them have a text
        // only.
        QVERIFY(state.startsWith(QString(coax >= 0 ? "coax" : "microstrip") + "|2.5|2|9.8|2e-4|1.72e-8|0.999994|0.1|0|"));
        MainWindow restored;
        restored.applyState(state);
        QVERIFY(restored.isReady());
        // Saving what was just restored must give the same string, character by character;
        // otherwise the values would drift with each start.
        QCOMPARE(restored.stateString(), state);
        QCOMPARE(field(restored, 0)->text(), QString("2.5"));
        QCOMPARE(unit(restored, 10)->currentText(), QString("mil"));
    }

    void stateStringRules()
    {
        MainWindow w;
        // Too short: nothing but row 0.
        w.applyState("3|1|3|");
        // Three fields count as no state, so the type 3 in it is ignored and the initial values
        // stay. Four fields, as in "0|7|3|4.5|" below, are enough to be read.
        QCOMPARE(child<QListWidget>(w, "typeList")->currentRow(), 0);
        QCOMPARE(field(w, 0)->text(), QString("1"));
        QVERIFY(w.isReady());

        // A list row beyond the last entry restores the microstrip.
        MainWindow beyond;
        beyond.applyState("99|3|3|9.8|2e-4|1.72e-8|0.999994|0.1|0|20|0|1|1||1|2|1|0|1|0|0|1|1|0|100|1|0|");
        // Only the type falls back to row 0. The other fields are still applied, here the
        // frequency 3 and the width 2 instead of the initial 1.
        QCOMPARE(child<QListWidget>(beyond, "typeList")->currentRow(), 0);
        QCOMPARE(field(beyond, 0)->text(), QString("3"));
        QCOMPARE(field(beyond, 10)->text(), QString("2"));

        // The type by name, and by the list row that older versions saved; an unknown name is the microstrip.
        const QString rest = "|3|3|9.8|2e-4|1.72e-8|0.999994|0.1|0|20|0|1|1||1|2|1|0|1|0|0|1|1|0|100|1|0|";
        // The 26 fields after the type. With a first field from the table in front they make the
        // 27 that the round trip above counts as the basic set.
        const struct {
            QString first;
            int row;
        } byName[] = {{"coax", typeIndex("coax")},
                      {QString::number(typeIndex("coax")), typeIndex("coax")},
                      {"coupled-stripline", typeIndex("coupled-stripline")},
                      {"no-such-line", 0},
                      {"", 0}};
        for (const auto &c : byName) {
            MainWindow named;
            named.applyState(c.first + rest);
            QCOMPARE(child<QListWidget>(named, "typeList")->currentRow(), c.row);
            QCOMPARE(field(named, 0)->text(), QString("3"));
            // Both forms must be saved as a name. toInt() gives 0 for a name, so a number such as
            // the coax row expects "coax|" and a name expects itself. Entries that fell back to
            // row 0 are left out, since their first field is not what is saved.
            if (c.row > 0)
                QVERIFY(named.stateString().startsWith(c.first.toInt() > 0 ? "coax|" : c.first + "|"));
        }

        // Missing fields: empty texts, and the row's initial unit.
        MainWindow missing;
        missing.applyState("0|7|3|4.5|");
        QCOMPARE(field(missing, 0)->text(), QString("7"));
        QCOMPARE(unit(missing, 0)->currentIndex(), 3);
        QCOMPARE(field(missing, 1)->text(), QString("4.5"));
        // Once a state is accepted, a missing text field empties its row; the initial value "2e-4"
        // does not come back. A missing unit does keep the initial one, such as mm for row 13.
        QCOMPARE(field(missing, 2)->text(), QString());
        QCOMPARE(field(missing, 13)->text(), QString());
        QCOMPARE(unit(missing, 13)->currentText(), QString("mm"));
        QVERIFY(missing.isReady());
    }

    void settingsFileRoundTrip()
    {
        QTemporaryDir dir;
        Settings s;
        s.x = 321;
        s.y = 45;
        s.width = 800;
        s.height = 600;
        s.state = "0|1|3|9.8|";
        QVERIFY(writeSettings(dir.path(), s));
        QFile f(dir.filePath("translinerc"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is compared byte by byte. Members left at their defaults, such as the language,
        // add no line, so a plain state gives exactly these three.
        QCOMPARE(f.readAll(), QByteArray("Settings file, Transmissionline Calculator 6.0\n"
                                         "Window=321,45,800,600\n"
                                         "State=0|1|3|9.8|\n"));
        const Settings r = readSettings(dir.path());
        QCOMPARE(r.x, 321);
        QCOMPARE(r.y, 45);
        QCOMPARE(r.width, 800);
        QCOMPARE(r.height, 600);
        QCOMPARE(r.state, s.state);
        // A missing folder is created (first start); a folder that cannot be is reported.
        QVERIFY(writeSettings(dir.filePath("no/such/folder"), s));
        QVERIFY(QFile::exists(dir.filePath("no/such/folder/translinerc")));
        writeFile(dir.filePath("plainfile"), "x");
        QString error;
        // "plainfile" is an ordinary file, so no folder can be made below it, not even by root.
        // The function must return false and give the reason; the pointer for it is optional, as
        // the calls above show.
        QVERIFY(!writeSettings(dir.filePath("plainfile/sub"), s, &error));
        QVERIFY(!error.isEmpty());
    }

    void fittedGeometry_data()
    {
        // The size is fitted first, between the minimum and the available area, and the position
        // after it, so that the whole window lies inside. Unlike placementRule, this moves a
        // window by just as much as needed.
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("fitted");
        // available area 1024 x 600 at (0, 0), minimum size 700 x 400
        QTest::newRow("inside") << QRect(10, 20, 800, 500) << QRect(10, 20, 800, 500);
        // The width is cut from 1900 to 1024. It then fills the area, so the only x that fits is
        // 1024 - 1024 = 0.
        QTest::newRow("too wide") << QRect(100, 50, 1900, 500) << QRect(0, 50, 1024, 500);
        // The right edge would be at 900 + 800 = 1700, so x moves back to 1024 - 800 = 224 and the
        // size is kept.
        QTest::newRow("off the right") << QRect(900, 50, 800, 500) << QRect(224, 50, 800, 500);
        QTest::newRow("off the top") << QRect(10, -300, 800, 500) << QRect(10, 0, 800, 500);
        QTest::newRow("too small") << QRect(10, 20, 10, 10) << QRect(10, 20, 700, 400);
        // Zero and negative sizes are treated like any size that is too small and give the
        // minimum.
        QTest::newRow("no size") << QRect(10, 20, 0, -7) << QRect(10, 20, 700, 400);
        // The largest int for both sizes must be limited without an overflow in the sums of
        // position and size.
        QTest::newRow("huge") << QRect(0, 0, 2147483647, 2147483647) << QRect(0, 0, 1024, 600);
    }
    void fittedGeometry()
    {
        QFETCH(QRect, saved);
        QFETCH(QRect, fitted);
        QCOMPARE(MainWindow::fittedGeometry(saved, QRect(0, 0, 1024, 600), QSize(700, 400)), fitted);
    }

    // Settings that cannot be written (the folder cannot be created): one message.
    void unwritableSettingsAreReportedOnce()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("plainfile"), "x");
        MainWindow w;
        w.applyState(QString());
        int boxes = 0;
        QString text;
        QTimer timer;
        timer.setInterval(20);
        // Unlike closeNextBox, this handler closes and counts each box that appears, so a second
        // message would be noticed.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                ++boxes;
                text = box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer.start();
        QVERIFY(!w.saveSettings(dir.filePath("plainfile/.zarn"), Settings()));
        // The wait runs the event loop for about five more ticks of 20 ms. A message that came
        // late would be counted before the timer stops.
        QTest::qWait(100);
        timer.stop();
        QCOMPARE(boxes, 1);
        QVERIFY2(text.contains("plainfile") && text.contains("previous settings file is unchanged"), qPrintable(text));
        // A folder that can be made is made, silently.
        QVERIFY(w.saveSettings(dir.filePath("fresh/.zarn"), Settings()));
        // The passed Settings are empty, so the state comes from the window itself: the type name,
        // the frequency 1 and the unit index 3 for GHz.
        QVERIFY(readSettings(dir.filePath("fresh/.zarn")).state.startsWith("microstrip|1|3|"));
    }

    // A full disk: the write fails, says so, and the previous file stays whole.
    void fullDiskKeepsThePreviousSettings()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        // The small file system is mounted over the temporary folder, so that it can be filled
        // without touching the real disk. Without the right to mount, the test is skipped and does
        // not count as failed.
        if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=16k") != 0)
            QSKIP("a small tmpfs cannot be mounted here (needs root): no full disk to write to");
        // Declared after dir, the guard runs before the folder is removed. The files opened
        // further down are declared later still, so they are closed by then; an open file would
        // keep the file system busy and the unmount would fail.
        auto unmount = qScopeGuard([&] { ::umount(folder.constData()); });
        const QByteArray old = "Settings file, Transmissionline Calculator 6.0\nWindow=1,2,3,4\nState=0|1|3|\n";
        writeFile(dir.filePath("translinerc"), old);
        {
            QFile filler(dir.filePath("filler"));
            // Without buffering each write goes straight to the file system, so the loop sees the
            // first block that no longer fits. With buffering the disk could seem to have room
            // when it has none.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(1024, 'x');
            while (filler.write(block) == block.size()) {
            }
        }
        Settings s;
        s.state = QString(3000, '7') + "|";
        QString error;
        QVERIFY(!writeSettings(dir.path(), s, &error));
        QVERIFY2(!error.isEmpty(), "the reason must be given");
        QFile f(dir.filePath("translinerc"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The old content must be there unchanged, so the file may not be truncated before the new
        // content is known to be written.
        QCOMPARE(f.readAll(), old);
        // Nothing else may be left in the folder, such as a partly written temporary file.
        // entryList() sorts by name, so the order is fixed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"filler", "translinerc"}));
    }

    void settingsFileReading_data()
    {
        QTest::addColumn<QByteArray>("translinerc");
        QTest::addColumn<QByteArray>("zarnrc");
        QTest::addColumn<QList<int>>("window");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("language");
        // A null QByteArray means that the file is not created at all. The numbers 100, 50, 10, 10
        // are the defaults that the other rows fall back to.
        QTest::newRow("no files") << QByteArray() << QByteArray() << QList<int>{100, 50, 10, 10} << QString()
                                  << QString();
        QTest::newRow("header not checked")
            << QByteArray("something else\nWindow=1,2,3,4\nState=5|6|\n") << QByteArray()
            << QList<int>{1, 2, 3, 4} << "5|6|" << QString();
        // A missing or unreadable number keeps its default.
        QTest::newRow("fewer numbers") << QByteArray("Window=7,8\n") << QByteArray() << QList<int>{7, 8, 10, 10}
                                       << QString() << QString();
        // Each number is read on its own: the valid 30 reaches the width although its neighbours
        // cannot be read.
        QTest::newRow("not numbers") << QByteArray("Window=a,b,30,x\n") << QByteArray()
                                     << QList<int>{100, 50, 30, 10} << QString() << QString();
        // In the value, runs of white space shrink to one blank, the ends are trimmed and a second
        // = cuts off the rest, which gives "0|a b|". The key has to stand directly before the =,
        // so "Language =" with a blank is not recognised and the language stays empty.
        QTest::newRow("white space and second =")
            << QByteArray("State=  0|a   b|  =ignored\r\n") << QByteArray("Language = de \n")
            << QList<int>{100, 50, 10, 10} << "0|a b|" << QString();
        // The later Language line replaces "fr", and " de =x" becomes "de" by the same cutting and
        // trimming. Lines without a known key, even with control bytes, are passed over.
        QTest::newRow("language, last wins")
            << QByteArray("garbage\n\x01\x02\xff\n") << QByteArray("Language=fr\nOther=1\nLanguage= de =x\n")
            << QList<int>{100, 50, 10, 10} << QString() << "de";
    }
    void settingsFileReading()
    {
        QFETCH(QByteArray, translinerc);
        QFETCH(QByteArray, zarnrc);
        QFETCH(QList<int>, window);
        QFETCH(QString, state);
        QFETCH(QString, language);
        QTemporaryDir dir;
        // isNull(), not isEmpty(): an empty but non-null value would still create a file, so a row
        // can tell a missing file from an empty one.
        if (!translinerc.isNull())
            writeFile(dir.filePath("translinerc"), translinerc);
        if (!zarnrc.isNull())
            writeFile(dir.filePath("zarnrc"), zarnrc);
        const Settings s = readSettings(dir.path());
        QCOMPARE((QList<int>{s.x, s.y, s.width, s.height}), window);
        QCOMPARE(s.state, state);
        QCOMPARE(s.language, language);
    }

    void settingsFolderFromCommandLine()
    {
        QCOMPARE(settingsFolderFromArguments({"linecalc"}), defaultSettingsFolder());
        // The folder is the first argument that begins with a dash, with the dash removed. "x" is
        // skipped and the second dash argument has no effect.
        QCOMPARE(settingsFolderFromArguments({"linecalc", "x", "-/tmp/a", "-/tmp/b"}), QString("/tmp/a"));
        QVERIFY(defaultSettingsFolder().endsWith("/.zarn"));
    }

    // Result values can be selected and copied: one value, or all values as text.
    void resultValuesCanBeCopied()
    {
        MainWindow w;
        w.applyState(QString());
        for (int r = 0; r < 7; ++r) {
            QLabel *label = result(w, r);
            QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
            // With this policy a right click is passed on as a signal, so the window can show its
            // own menu in place of the label's.
            QCOMPARE(label->contextMenuPolicy(), Qt::CustomContextMenu);
        }
        // The menu is built but not shown, so its actions can be triggered without a modal loop.
        // The test owns it and deletes it at the end.
        std::unique_ptr<QMenu> menu(w.createResultMenu(2));
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 2);
        // Cleared first, so that text left over from before cannot make the next check pass.
        QGuiApplication::clipboard()->clear();
        actions[0]->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("0.0861342 dB"));
        // A selection copies only the selected part.
        result(w, 2)->setSelection(0, 4);
        actions[0]->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("0.08"));
        // The second action copies all values, whatever is selected in the label.
        actions[1]->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), w.valuesText());
        QVERIFY(w.valuesText().contains("effective \u03b5r: 6.51819\n"));
    }

    void microstripClipboardDocuments()
    {
        MainWindow w;
        w.applyState(QString());
        // The line and its substrate, shared by both documents below. The values are those of the
        // first start, with the length of 100 mm, W = 1 mm and T = 20 µm.
        const QString substrate = QString::fromUtf8(
            "MLIN MS1 1 180 100 -26 15 0 \"Subst1\"1\"1mm\"1\"100mm\"1\n"
            "SUBST Subst1 1 380 130 -30 24 0 \"9.8\"1\"1mm\"1\"20\u00b5m\"1\"0.0002\"1\"1.72e-08\"1\"0.1\u00b5m\"1\n");
        const QString component = "<Brevanta Schematic 6.0>\n<Components>\n" + substrate +
                                  "</Components>\n<Wires>\n</Wires>\n";
        // The positions have to fit together: the line is centred at x = 180, and the wires meet
        // it at 150 and 210, 30 to either side. The ports at y = 150 are reached by wires ending
        // at 120, and the grounds sit at 180, again 30 away.
        const QString circuit =
            "<Brevanta Schematic 6.0>\n<Components>\n"
            ".SP SP1 1 90 280 0 9 0 \"log\"1\"0.1 GHz\"1\"10 GHz\"1\"201\"1\"no\"0\"1\"0\"2\"0\n"
            "Pac P1 1 90 150 -74 -26 0 \"1\"1\"50\"1\nPac P2 1 270 150 18 -26 0 \"2\"1\"50\"1\n"
            "GND * 1 90 180 0 0 0\nGND * 1 270 180 0 0 0\n" +
            substrate +
            "</Components>\n<Wires>\n90 100 150 100\n90 100 90 120\n210 100 270 100\n270 100 270 120\n</Wires>\n";

        const struct {
            const char *button;
            QString document;
        } cases[] = {{"copyComponent", component}, {"copyCircuit", circuit}};
        for (const auto &c : cases) {
            QGuiApplication::clipboard()->clear();
            const SeenBox box = closeNextBox([&] { child<QPushButton>(w, c.button)->click(); });
            QVERIFY2(!box.seen, qPrintable(box.text));
            const QMimeData *data = QGuiApplication::clipboard()->mimeData();
            QVERIFY(data);
            // Both the formats and their order are fixed: the schematic comes first, the plain
            // text second.
            QCOMPARE(data->formats(), (QStringList{"application/x-Velt", "text/plain"}));
            QCOMPARE(QString::fromUtf8(data->data("application/x-Velt")), c.document);
            // Beside it the values as text, for any other program.
            const QStringList lines = data->text().split('\n', Qt::SkipEmptyParts);
            // value(0) gives an empty string when there are no lines, so a missing text fails the
            // comparison and does not read past the end.
            QCOMPARE(lines.value(0), QString("Microstrip Line"));
            for (const char *line : {"Frequency: 1 GHz", "W: 1 mm", "T: 20 \u00b5m", "Z0: 48.7362 \u03a9",
                                     "Angle: 306.581 degree", "Conductor Losses: 0.0861342 dB"})
                QVERIFY2(lines.contains(QString::fromUtf8(line)), qPrintable(line + (" in\n" + data->text())));
            // The plain text must hold the values only; a "<" would mean that the schematic had
            // got into it.
            QVERIFY(!data->text().contains('<'));
        }
    }

    void clipboardErrorBox()
    {
        const int waveguide = typeIndex("waveguide");
        QVERIFY2(waveguide >= 0, "the waveguide is not registered");
        MainWindow w;
        w.applyState(QString());
        // The marker shows whether the clipboard was touched. setMimeData() takes ownership of it,
        // so it is not deleted here.
        auto *marker = new QMimeData;
        marker->setData("application/x-Velt", "before");
        QGuiApplication::clipboard()->setMimeData(marker);
        child<QListWidget>(w, "typeList")->setCurrentRow(waveguide);
        const SeenBox box = closeNextBox([&] { child<QPushButton>(w, "copyCircuit")->click(); });
        QVERIFY(box.seen);
        QCOMPARE(box.title, QString("Error"));
        QCOMPARE(box.text, QString("No Schematic for this transmission line type available."));
        // The failed export must leave the clipboard as it was: the check for a schematic has to
        // come before the clipboard is written.
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data("application/x-Velt"), QByteArray("before"));
    }

    void enterInAFieldPressesNoButton()
    {
        MainWindow w;
        w.applyState(QString());
        w.show();
        // Which button reacts to Enter depends on a window that is really shown, so the keys are
        // sent only after it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *marker = new QMimeData;
        marker->setData("application/x-Velt", "before");
        QGuiApplication::clipboard()->setMimeData(marker);
        // Return and the Enter of the keypad are different key codes, so one is tried in a
        // parameter row and the other in an RF row. A press of a copy button would replace the
        // marker.
        QTest::keyClick(field(w, 10), Qt::Key_Return);
        QTest::keyClick(rfField(w, 0), Qt::Key_Enter);
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data("application/x-Velt"), QByteArray("before"));

        // With the Definition box shown, Enter in the frequency field must not paint a broken definition.
        const int arbitrary = typeIndex("arbitrary");
        QVERIFY2(arbitrary >= 0, "the arbitrary line is not registered");
        child<QListWidget>(w, "typeList")->setCurrentRow(arbitrary);
        child<QPlainTextEdit>(w, "definitionEditor")->setPlainText("no definition");
        const SeenBox box = closeNextBox([&] { QTest::keyClick(field(w, 0), Qt::Key_Return); });
        // Paint shows an error box for a text like this, so the absence of a box means that Enter
        // did not press it.
        QVERIFY(!box.seen);
        // Enter must not close the window either.
        QVERIFY(w.isVisible());
    }

    void helpAndAboutBoxes()
    {
        MainWindow w;
        w.applyState(QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        field(w, 13)->setFocus();
        // F1 is sent to a field, not to the window, because it has to work while the user is
        // typing in a row.
        const SeenBox help = closeNextHelp([&] { QTest::keyClick(field(w, 13), Qt::Key_F1); });
        QVERIFY(help.seen);
        QCOMPARE(help.title, QString("Help..."));
        QVERIFY(help.text.startsWith("This application is an analysis and synthesis tool for\ncalculating"));
        // This text and the next reach across the joints between sections, so they check the order
        // and the spacing as well as the headings.
        QVERIFY(help.text.contains("gray.\n\n*** Arbitrary Cross Section ******************************\n"));
        QVERIFY(help.text.contains("one with key word \"posSignal\" and one with \"negSignal\".\n\n*** Line models"));
        // Every type's model is named, with its range where the model states one.
        for (const char *model : {"Microstrip: Hammerstad and Jensen", "Coupled microstrip: Kirschning and Jansen",
                                  "Stripline, coupled stripline: Cohn", "Coplanar waveguide (with backside): conformal",
                                  "Coupled coplanar waveguide:", "Slotline: curve fits of Janaswamy and Schaubert",
                                  "Coaxial cable:", "Twisted pair: Lefferson", "Rectangular waveguide: exact TE10",
                                  "Arbitrary cross section:", "0.1 <= W/H <= 10, 0.1 <= S/H <= 10"})
            QVERIFY2(help.text.contains(model), model);
        const SeenBox about = closeNextBox([&] { w.slotAbout(); });
        QCOMPARE(about.title, QString("About..."));
        QVERIFY(about.text.startsWith("<b>Veltram Transmission Line Calculator 6.0</b><br>"));
        QCOMPARE(w.windowTitle(), QString("Veltram Transmission Line Calculator 6.0"));
    }

    void choiceButtonTexts()
    {
        const int coax = typeIndex("coax");
        QVERIFY2(coax >= 0, "the coaxial cable is not registered");
        MainWindow w;
        // Nine fields are enough to be accepted, and the type is given here by its list row, the
        // older form.
        w.applyState(QString::number(coax) + "|1|3|9.8|2e-4|1.72e-8|0.999994|0.1|0|");
        auto *c10 = child<QRadioButton>(w, "choice10");
        auto *c11 = child<QRadioButton>(w, "choice11");
        c11->click();
        QVERIFY(c11->isChecked());
        // The two buttons exclude each other. The selected one reads "change" and marks the
        // dimension that a synthesis may alter, the other reads "fix". Both texts must be updated
        // on each click.
        QCOMPARE(c11->text(), QString("change"));
        QCOMPARE(c10->text(), QString("fix"));
        c10->click();
        QCOMPARE(c10->text(), QString("change"));
        QCOMPARE(c11->text(), QString("fix"));
    }

    void anyTextInAnyFieldIsSurvived()
    {
        MainWindow w;
        w.applyState(QString());
        auto *list = child<QListWidget>(w, "typeList");
        // No number, an empty field, the ends of the range of double, a negative value and zero:
        // between them they lead to divisions by zero, overflow and roots of negative numbers in
        // the models.
        const QStringList texts = {"", "1e308", "-5", "abc", "0", "1e-300"};
        for (int type = 0; type < list->count(); ++type) {
            list->setCurrentRow(type);
            for (const QString &text : texts) {
                for (int row = 0; row < 14; ++row)
                    if (row != 9) {
                        // The old text is put back after each try, so the rows are spoilt one at a
                        // time and each bad value meets an otherwise usable geometry. Row 9 is
                        // left out, since it has no widgets.
                        const QString before = field(w, row)->text();
                        field(w, row)->setText(text);
                        field(w, row)->setText(before);
                    }
                // The RF rows start a synthesis, which may write a dimension. Their texts are not
                // put back, so the following rounds start from whatever geometry the synthesis
                // left.
                for (int row = 0; row < 4; ++row)
                    if (!rfField(w, row)->isHidden())
                        rfField(w, row)->setText(text);
                // If an odd value made a calculation leave early without setting the flag again,
                // all later edits would be ignored.
                QVERIFY(w.isReady());
            }
        }
    }

    void malformedTranslationFiles()
    {
        QTemporaryDir dir;
        // Qt's magic number followed by nonsense lengths, plain garbage, an empty file.
        const QByteArray magic("\x3c\xb8\x64\x18\xca\xef\x9c\x95\xcd\x21\x1c\xbf\x60\xa1\xbd\xdd", 16);
        // The lengths are given explicitly because the bytes contain a zero, where a plain C
        // string would end.
        writeFile(dir.filePath("translation_xx.qm"), magic + QByteArray("\x42\x7f\xff\xff\xff\x00\x01", 7));
        writeFile(dir.filePath("translation_yy.qm"), QByteArray(300, '\xee'));
        writeFile(dir.filePath("translation_zz.qm"), QByteArray());
        for (const char *language : {"xx", "yy", "zz", "missing", ""}) {
            QTranslator translator;
            const bool loaded = loadTranslation(translator, dir.path(), language);
            if (loaded) {
                // Installed before the window is built, so that the window's texts are looked up
                // in the damaged file. It is removed again before the next language.
                QCoreApplication::installTranslator(&translator);
                MainWindow w; // must not crash with whatever the file holds
                w.applyState(QString());
                QCoreApplication::removeTranslator(&translator);
            }
            // Only "xx" has the right magic number, so Qt may accept or refuse it. The other
            // files, the missing one and the empty language name must be refused.
            QVERIFY2(QByteArray(language) == "xx" || !loaded, language);
        }
        MainWindow w;
        // With the translators gone, a new window shows the untranslated title again.
        QCOMPARE(w.windowTitle(), QString("Veltram Transmission Line Calculator 6.0"));
    }
};

int main(int argc, char *argv[])
{
    // Registers the compiled-in resources by hand. This is needed where they are linked from a
    // static library, since the linker may drop their own registration; the checks of hasPicture()
    // depend on the pictures being found.
    Q_INIT_RESOURCE(linecalc);
    QApplication app(argc, argv);
    TstMainWindow test;
    // qExec() returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
