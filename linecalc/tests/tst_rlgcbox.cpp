// The window's line constants: R', L', G', C' of the current line after every
// calculation and synthesis, both modes of a pair, nothing for unreadable input.
#include <QtTest>

#include <cmath>

#include "linetypes.h"
#include "mainwindow.h"
#include "modelsection.h"
#include "rlgc.h"
#include "rlgcbox.h"
#include "transmissionline.h"
#include "windowharness.h"

using namespace windowharness;

namespace {

int typeIndex(const char *name)
{
    for (int i = 0; i < int(lineTypes().size()); ++i)
        if (QString(lineTypes()[i].name) == name)
            return i;
    qFatal("no type %s", name);
}

// "4.15044 nH/m" back to 4.15044e-9 (NaN for an empty text).
double valueOf(const QString &text)
{
    if (text.isEmpty())
        return std::nan("");
    const QString number = text.section(' ', 0, 0), unit = text.section(' ', 1);
    const QString prefixes = QString::fromUtf8("fpn\u00b5m");
    const int p = prefixes.indexOf(unit.left(1));
    const bool prefixed = p >= 0 && unit.size() > 3; // "m" of "mS/m", not the "m" of a bare unit
    static const double scale[] = {1e-15, 1e-12, 1e-9, 1e-6, 1e-3};
    return number.toDouble() * (prefixed ? scale[p] : 1.0);
}

} // namespace

class TstRlgcBox : public QObject
{
    Q_OBJECT

    static void compareWithModel(const MainWindow &w, const RlgcBox &box)
    {
        const lineexport::Section s = lineexport::sectionOf(*w.currentModel());
        for (int c = 0; c < s.modeCount(); ++c) {
            const lineexport::Rlgc x = lineexport::rlgc(s.mode[c]);
            const double want[4] = {x.r, x.l, x.g, x.c};
            for (int r = 0; r < 4; ++r) {
                const double shown = valueOf(box.valueText(r, c));
                QVERIFY2(std::fabs(shown - want[r]) <= 1e-5 * std::fabs(want[r]),
                         qPrintable(QString("row %1 mode %2: %3 for %4").arg(r).arg(c).arg(box.valueText(r, c)).arg(want[r])));
            }
        }
    }

private slots:
    void followsCalculationAndSynthesis()
    {
        MainWindow w;
        auto *box = w.findChild<RlgcBox *>("rlgcBox");
        QVERIFY(box);
        select(w, typeIndex("microstrip"));
        compareWithModel(w, *box);
        QVERIFY(box->valueText(0, 0).endsWith(QString::fromUtf8("\u03a9/m")));
        QVERIFY(box->valueText(0, 1).isEmpty()); // no odd mode
        // G' follows the loss tangent.
        const double g = valueOf(box->valueText(2, 0));
        field(w, rows::lossTangent)->setText("4e-4");
        QVERIFY(std::fabs(valueOf(box->valueText(2, 0)) / g - 2) < 1e-4);
        compareWithModel(w, *box);
        // A synthesised width changes L' and C'.
        const QString l = box->valueText(1, 0);
        rfField(w, 0)->setText("75");
        QVERIFY(box->valueText(1, 0) != l);
        compareWithModel(w, *box);
        // Unreadable input: no results, no line constants.
        field(w, rows::dimension1)->setText("1e");
        QVERIFY(box->valueText(0, 0).isEmpty());
        field(w, rows::dimension1)->setText("1");
        compareWithModel(w, *box);
    }

    void pairShowsBothModes()
    {
        MainWindow w;
        auto *box = w.findChild<RlgcBox *>("rlgcBox");
        select(w, typeIndex("coupled-microstrip"));
        compareWithModel(w, *box);
        // The odd mode has the larger capacitance (the coupling capacitance counts twice).
        QVERIFY(valueOf(box->valueText(3, 1)) > valueOf(box->valueText(3, 0)));
        select(w, typeIndex("coax"));
        QVERIFY(box->valueText(3, 1).isEmpty());
        compareWithModel(w, *box);
    }
};

QTEST_MAIN(TstRlgcBox)
#include "tst_rlgcbox.moc"
