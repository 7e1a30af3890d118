// Window tests of the field solver option: the shown results of a quasi-TEM type come
// from the field solution, the option is kept in the settings file, the closed form is
// the default, and the field check shows the losses.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "fieldcheck.h"
#include "fieldcheckdialog.h"
#include "fieldsolved.h"
#include "headlessrowview.h"
#include "linetypes.h"
#include "mainwindow.h"
#include "settings.h"
#include "windowharness.h"

using namespace windowharness;

namespace {

int typeIndex(const char *name)
{
    for (int i = 0; i < int(lineTypes().size()); ++i)
        if (QByteArray(lineTypes()[size_t(i)].name) == name)
            return i;
    qFatal("line type %s missing", name);
}

// The same rows in a headless view, closed form and field-solved.
struct Headless {
    HeadlessRowView view;
    std::unique_ptr<TransmissionLine> model;
    explicit Headless(const char *type) : model(lineTypes()[size_t(typeIndex(type))].create(&view))
    {
        model->setupGui();
        model->calculate();
    }
};

} // namespace

class TstFieldSolver : public QObject
{
    Q_OBJECT
private slots:
    void optionReplacesTheShownResults()
    {
        MainWindow w;
        w.applyState(QString());
        auto *option = child<QCheckBox>(w, "fieldSolver");
        QCOMPARE(option->text(), QString("Field solver"));
        QVERIFY(!option->isChecked()); // the closed forms are the default
        select(w, typeIndex("microstrip"));
        Headless closed("microstrip");
        QCOMPARE(rfField(w, 0)->text(), closed.view.rfText(0));

        option->setChecked(true);
        Headless solved("microstrip");
        fieldsolved::Mode mode;
        QCOMPARE(mode.apply(*solved.model), QString());
        QCOMPARE(rfField(w, 0)->text(), solved.view.rfText(0));
        QVERIFY(rfField(w, 0)->text() != closed.view.rfText(0));
        QCOMPARE(result(w, 2)->text(), solved.view.results[2].text); // conductor loss

        // Synthesis on the field solution: the typed impedance stays, the width gives it.
        rfField(w, 0)->setText("50");
        QCOMPARE(rfField(w, 0)->text(), QString("50"));
        Headless check("microstrip");
        for (int r = 0; r < rows::parameterCount; ++r)
            if (r != 9) { // row 9 has no widgets
                check.view.setParameterText(r, field(w, r)->text());
                if (rows::hasUnit(r))
                    check.view.setUnitIndex(r, unit(w, r)->currentIndex());
            }
        check.model->calculate();
        fieldsolved::Mode fresh;
        QCOMPARE(fresh.apply(*check.model), QString());
        QVERIFY(std::fabs(check.model->z0 - 50) < 5e-3);

        // Types the solver does not cover keep the closed form, the option disabled.
        select(w, typeIndex("waveguide"));
        QVERIFY(!option->isEnabled());
        select(w, typeIndex("coupled-stripline"));
        QVERIFY(option->isEnabled());
        Headless pair("coupled-stripline");
        fieldsolved::Mode pairMode;
        QCOMPARE(pairMode.apply(*pair.model), QString());
        QCOMPARE(rfField(w, 1)->text(), pair.view.rfText(1));

        option->setChecked(false);
        Headless closedPair("coupled-stripline");
        QCOMPARE(rfField(w, 1)->text(), closedPair.view.rfText(1));
    }

    void optionIsSavedInTheSettings()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        {
            MainWindow w;
            w.applyState(QString());
            child<QCheckBox>(w, "fieldSolver")->setChecked(true);
            QVERIFY(w.saveSettings(dir.path(), Settings()));
        }
        const Settings s = readSettings(dir.path());
        QVERIFY(s.fieldSolver);
        MainWindow restored;
        restored.placeWindow(s);
        QVERIFY(child<QCheckBox>(restored, "fieldSolver")->isChecked());
        Settings off = s;
        off.fieldSolver = false;
        QVERIFY(writeSettings(dir.path(), off));
        QVERIFY(!readSettings(dir.path()).fieldSolver);
    }

    void fieldCheckDialogShowsTheLosses()
    {
        Headless line("coupled-microstrip");
        const fieldcheck::Check c = fieldcheck::run(*line.model);
        QVERIFY(c.error.isEmpty());
        FieldCheckDialog dialog(c);
        const QString text = dialog.resultText();
        constexpr double dB = 8.685889638065037;
        for (int mode = 0; mode < 2; ++mode) {
            QVERIFY(text.contains(QString::number(c.alphaC[mode] * dB, 'g', 6) + " dB/m"));
            QVERIFY(text.contains(QString::number(c.closedAlphaC[mode] * dB, 'g', 6) + " dB/m"));
            QVERIFY(text.contains(QString::number(c.alphaCDifference(mode), 'f', 2) + " %"));
            QVERIFY(text.contains(QString::number(c.alphaDDifference(mode), 'f', 2) + " %"));
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstFieldSolver test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fieldsolver.moc"
