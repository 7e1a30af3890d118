#include "fieldsolved.h"

#include <cmath>

#include "quantities.h"

namespace fieldsolved {

namespace {

// The closed form's values of one mode (single line: mode 0; coupled: even 0, odd 1).
struct ClosedForm {
    double z[2], epsEff[2], alphaD[2], angle[2];
};

ClosedForm read(const TransmissionLine &m)
{
    if (m.isCoupled())
        return {{m.zEven, m.zOdd}, {m.epsEffEven, m.epsEffOdd}, {m.alphaDEven, m.alphaDOdd},
                {m.angleEven, m.angleOdd}};
    return {{m.z0, 0}, {m.epsEff, 0}, {m.alphaD, 0}, {m.angle, 0}};
}

// A ratio of two closed-form values, 1 where either is unusable.
double ratio(double a, double b)
{
    const double r = a / b;
    return std::isfinite(r) && r > 0 ? r : 1.0;
}

constexpr double referenceFrequency = 1e3;

} // namespace

QString cacheKey(const TransmissionLine &m, QString *error);

bool Mode::supports(const TransmissionLine &model) { return fieldcheck::supports(model); }

// The solved cross section, and what the solution depends on beyond it.
QString cacheKey(const TransmissionLine &m, QString *error)
{
    QString key = fieldcheck::definitionFor(m, 1, error);
    if (const double factor = m.solvedImpedanceFactor(); factor != 1 && !key.isEmpty())
        key += QString("%% impedance factor %1\n").arg(factor, 0, 'g', 17);
    return key;
}

bool Mode::needsSolve(const TransmissionLine &model) const
{
    const QString key = cacheKey(model, nullptr);
    return key.isEmpty() || key != cachedKey;
}

QString Mode::update(TransmissionLine &m)
{
    if (!supports(m))
        return QString("this line type has no cross section for the field solver");
    QString error;
    const QString key = cacheKey(m, &error);
    if (key.isEmpty())
        return error;
    if (key != cachedKey) {
        cached = fieldcheck::solve(m, threads);
        cachedKey = key;
        ++solves;
    }
    if (!cached.error.isEmpty())
        return cached.error;

    // The closed form at the frequency, and as the solver sees the line (quasi-static, a
    // pair of wires untwisted): their ratio is the frequency dependence put on top.
    const double f = m.frequency;
    m.analyze();
    const ClosedForm atF = read(m);
    const double fRef = std::min(f, referenceFrequency);
    m.analyzeAsCrossSection(fRef);
    const ClosedForm ref = read(m);
    m.analyze();

    const double Rs = fieldcheck::surfaceResistance(m);
    const double k = 360.0 * f / phys::c0 * m.length;
    double z[2], eps[2], ac[2], ad[2], angle[2];
    for (int i = 0; i < 2; ++i) {
        eps[i] = cached.epsEff[i] * ratio(atF.epsEff[i], ref.epsEff[i]);
        z[i] = cached.z[i] * ratio(atF.z[i], ref.z[i]);
        ac[i] = z[i] > 0 ? cached.resistance[i] * Rs / z[i] : 0;
        // alpha_d / f of the closed form at f against quasi-static: its dispersion.
        ad[i] = cached.dielectric[i] * f
                * (f > 0 && ref.alphaD[i] > 0 ? ratio(atF.alphaD[i] / f, ref.alphaD[i] / fRef) : 1.0);
        // The closed form's angle holds what the cross section does not (the coaxial
        // insulation's permeability); it scales with the square root of eps_eff.
        angle[i] = atF.epsEff[i] > 0 && atF.angle[i] > 0 ? atF.angle[i] * std::sqrt(eps[i] / atF.epsEff[i])
                                                         : std::sqrt(eps[i]) * k;
    }
    if (m.isCoupled()) {
        m.zEven = z[0], m.zOdd = z[1];
        m.epsEffEven = eps[0], m.epsEffOdd = eps[1];
        m.alphaCEven = ac[0], m.alphaCOdd = ac[1];
        m.alphaDEven = ad[0], m.alphaDOdd = ad[1];
        m.angleEven = angle[0], m.angleOdd = angle[1];
    } else {
        m.z0 = z[0];
        m.epsEff = eps[0];
        m.alphaC = ac[0];
        m.alphaD = ad[0];
        m.angle = angle[0];
    }
    return QString();
}

void Mode::writeRfRows(TransmissionLine &m, bool impedances, bool angles) const
{
    RowView *v = m.rowView();
    auto put = [v](int row, double x) { v->setRfText(row, QString::number(x, 'g', 6)); };
    if (m.isCoupled()) {
        if (impedances)
            put(0, m.zEven), put(1, m.zOdd);
        if (angles)
            put(2, m.angleEven), put(3, m.angleOdd);
    } else {
        if (impedances)
            put(0, m.z0);
        if (angles)
            put(1, m.angle);
    }
}

QString Mode::apply(TransmissionLine &m)
{
    const QString error = update(m);
    if (!error.isEmpty())
        return error;
    m.showResults();
    writeRfRows(m, true, true);
    return QString();
}

const SynthesisOutcome &Mode::synthesizeFrom(TransmissionLine &m, int rfRow)
{
    const bool coupled = m.isCoupled();
    const bool impedance = rfRow == rows::z0 || (coupled && rfRow == rows::zOdd);
    RowView *v = m.rowView();
    if (!impedance) {
        // The base pass takes the length from the previous pass's eps_eff, the field-solved one.
        m.synthesizeFrom(rfRow);
        outcome = m.synthesisOutcome();
        if (update(m).isEmpty()) {
            m.showResults();
            if (coupled)
                v->setRfText(rfRow == rows::angleEven ? rows::angleOdd : rows::angleEven,
                             QString::number(rfRow == rows::angleEven ? m.angleOdd : m.angleEven, 'g', 6));
        }
        return outcome;
    }

    const int modes = coupled ? 2 : 1;
    const QString typed[2] = {v->rfText(rows::zEven), v->rfText(rows::zOdd)};
    double wanted[2] = {quantities::readNumber(typed[0]), coupled ? quantities::readNumber(typed[1]) : 0};
    double target[2] = {wanted[0], wanted[1]};
    double reached[2] = {0, 0};
    bool done = false;
    QString error;
    // The field solution differs from the closed form by a factor that changes slowly with
    // the geometry: synthesising the closed form to the target divided by it converges in
    // a few solves.
    for (int iteration = 0; iteration < 8 && !done; ++iteration) {
        for (int i = 0; i < modes; ++i)
            v->setRfText(i, QString::number(target[i], 'g', 17));
        m.synthesizeFrom(rfRow);
        const SynthesisOutcome &o = m.synthesisOutcome();
        if (o.status == SynthesisOutcome::Refused || o.status == SynthesisOutcome::Unsupported) {
            outcome = o;
            for (int i = 0; i < modes; ++i) {
                outcome.wanted[i] = wanted[i];
                v->setRfText(i, typed[i]);
            }
            return outcome;
        }
        error = update(m);
        if (!error.isEmpty())
            break;
        reached[0] = coupled ? m.zEven : m.z0;
        reached[1] = coupled ? m.zOdd : 0;
        done = true;
        for (int i = 0; i < modes; ++i) {
            if (std::fabs(reached[i] - wanted[i]) > 1e-4 * std::fabs(wanted[i]))
                done = false;
            if (reached[i] > 0)
                target[i] *= wanted[i] / reached[i];
        }
    }
    for (int i = 0; i < modes; ++i)
        v->setRfText(i, typed[i]);
    outcome = SynthesisOutcome();
    outcome.coupled = coupled;
    outcome.status = done ? SynthesisOutcome::Reached : SynthesisOutcome::NotReached;
    for (int i = 0; i < modes; ++i) {
        outcome.wanted[i] = wanted[i];
        outcome.reached[i] = reached[i];
    }
    if (!error.isEmpty())
        return outcome; // the closed form's results of the last step stay
    m.showResults();
    writeRfRows(m, false, true);
    return outcome;
}

} // namespace fieldsolved
