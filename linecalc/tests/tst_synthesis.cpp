// The outcome of a synthesis, for every registered line type: a reachable
// target counts as reached, an unreachable one says what the geometry gives,
// and no row is left with a dimension the model cannot use.
#include <QtTest>

#include <cmath>
#include <memory>

#include "headlessrowview.h"
#include "linetypes.h"
#include "quantities.h"
#include "transmissionline.h"

namespace {

struct Line {
    HeadlessRowView view;
    std::unique_ptr<TransmissionLine> model;
    explicit Line(const LineType &type) : model(type.create(&view))
    {
        model->setupGui();
        model->calculate();
    }
    // Types the wanted impedance (or the even and odd ones) and synthesizes.
    const SynthesisOutcome &want(double z, double zOdd = 0)
    {
        view.setRfText(0, QString::number(z, 'g', 6));
        if (model->isCoupled())
            view.setRfText(1, QString::number(zOdd, 'g', 6));
        model->synthesizeFrom(0);
        return model->synthesisOutcome();
    }
    QStringList geometry() const
    {
        QStringList texts;
        for (int r : {rows::property1, rows::property2, rows::property3, rows::dimension1, rows::dimension2,
                      rows::dimension3})
            texts << view.parameterText(r);
        return texts;
    }
};

} // namespace

class TstSynthesis : public QObject
{
    Q_OBJECT

private slots:
    void everyType_data()
    {
        QTest::addColumn<int>("type");
        for (int i = 0; i < int(lineTypes().size()); ++i)
            QTest::newRow(lineTypes()[i].name) << i;
    }

    // Start from the computed impedance moved by 10 %: a geometry for it exists.
    void everyType()
    {
        QFETCH(int, type);
        Line line(lineTypes()[type]);
        if (line.model->z0 <= 0 && !line.model->isCoupled()) {
            // The waveguide is below cut-off at 1 GHz. Its closed form is exact for the
            // height b only: changing a moves the cut-off and so the impedance again.
            line.view.setParameterText(rows::frequency, "40");
            line.view.setChoiceChecked(rows::dimension2, true);
            line.model->calculate();
        }
        const bool coupled = line.model->isCoupled();
        const double z = coupled ? line.model->zEven : line.model->z0;
        const double zOdd = line.model->zOdd;
        if (!line.model->canSynthesize()) {
            QCOMPARE(QByteArray(lineTypes()[type].name), QByteArray("arbitrary"));
            const QString shown = line.view.rfText(0);
            const QStringList geometry = line.geometry();
            QCOMPARE(line.want(75).status, SynthesisOutcome::Unsupported);
            QCOMPARE(line.view.rfText(0), shown); // the computed value again
            QCOMPARE(line.geometry(), geometry);
            return;
        }
        QVERIFY2(z > 0, qPrintable(QString::number(z)));
        const SynthesisOutcome &near = line.want(z * 1.1, zOdd * 1.05);
        QVERIFY2(near.status == SynthesisOutcome::Reached,
                 qPrintable(TransmissionLine::synthesisMessage(near) + QString(" status %1").arg(near.status)));
        QVERIFY(std::fabs(near.reached[0] - near.wanted[0]) <= line.model->synthesisTolerance());
        QCOMPARE(near.wanted[0], line.view.rfText(0).toDouble());

        // Zero and negative targets: refused, and the rows keep their texts.
        const QStringList geometry = line.geometry();
        for (double bad : {0.0, -5.0}) {
            const SynthesisOutcome &o = line.want(bad, coupled ? bad : 0);
            QCOMPARE(o.status, SynthesisOutcome::Refused);
            QCOMPARE(line.geometry(), geometry);
            QVERIFY(!TransmissionLine::synthesisMessage(o).isEmpty());
        }

        // A far target: whatever the model does, no row it changed holds an unusable
        // number, and an outcome is either reached or names what was reached.
        const QStringList before = line.geometry();
        const SynthesisOutcome &far = line.want(1e6, coupled ? 1e5 : 0);
        if (far.status == SynthesisOutcome::Reached)
            QVERIFY(std::fabs(far.reached[0] - far.wanted[0]) <= line.model->synthesisTolerance());
        else
            QVERIFY(far.failed());
        const QStringList after = line.geometry();
        for (int i = 0; i < after.size(); ++i) {
            const QString &text = after[i];
            if (text == before[i])
                continue;
            bool ok = false;
            const double v = quantities::parseNumber(text, &ok);
            QVERIFY2(ok && std::isfinite(v) && v > 0, qPrintable(text));
        }
        QVERIFY(std::isfinite(far.reached[0]));
        if (far.failed())
            QVERIFY(TransmissionLine::synthesisMessage(far).contains(QString::number(far.reached[0], 'g', 6)));
    }

    // A model that computes a zero dimension (coax: inner diameter = 0 / ratio)
    // does not get it into the row.
    void zeroDimensionStaysOutOfTheRow()
    {
        int coax = -1;
        for (int i = 0; i < int(lineTypes().size()); ++i)
            if (QByteArray(lineTypes()[i].name) == "coax")
                coax = i;
        QVERIFY2(coax >= 0, "the coaxial cable is not registered");
        Line line(lineTypes()[coax]);
        line.view.setParameterText(rows::dimension2, "0"); // outer diameter
        line.view.setParameterText(rows::dimension1, "0.3");
        line.view.setChoiceChecked(rows::dimension1, true); // the inner one is synthesized
        line.model->calculate();
        const SynthesisOutcome &o = line.want(50);
        QCOMPARE(o.status, SynthesisOutcome::Refused);
        QCOMPARE(line.view.parameterText(rows::dimension1), QString("0.3"));
    }

    // The next calculation sees the geometry the outcome describes.
    void reachedMatchesTheNextCalculation()
    {
        Line line(lineTypes()[0]);
        const SynthesisOutcome o = line.want(5000);
        QCOMPARE(o.status, SynthesisOutcome::NotReached);
        line.model->calculate();
        QVERIFY2(std::fabs(line.model->z0 - o.reached[0]) < 1e-3 * o.reached[0],
                 qPrintable(QString("%1 vs %2").arg(line.model->z0).arg(o.reached[0])));
        QCOMPARE(line.model->synthesisOutcome().status, SynthesisOutcome::NotRun);
    }
};

QTEST_GUILESS_MAIN(TstSynthesis)
#include "tst_synthesis.moc"
