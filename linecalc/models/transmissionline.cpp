/*
 * Carries the two passes that the line types share. calculate() goes from rows to results: it
 * loads the common quantities in SI units, lets the derived type read its geometry, runs analyze()
 * and shows what came out. synthesizeFrom() goes the other way, from an edited impedance or angle
 * back to a dimension or to the length. Both leave their state in the LineModel members, so the
 * order of reading, analysing and showing matters. isCoupled() decides whether a step uses one set
 * of values or an even and an odd one.
 */
#include "transmissionline.h"

#include <cmath>
#include <iterator>

#include "schematic.h"

using namespace quantities;

TransmissionLine::TransmissionLine(RowView *v) : view(v) {}

TransmissionLine::~TransmissionLine() = default;

QString TransmissionLine::createSchematic(bool)
{
    return tr("No Schematic for this transmission line type available.");
}

void TransmissionLine::values(ValueList &out) const
{
    // Entries are appended, so a derived type calls this first and its geometry follows the common
    // quantities.
    out.insert(out.end(), {{"frequency", frequency}, {"epsR", epsR}, {"tanD", tanD}, {"rho", rho},
                           {"muR", muR}, {"roughness", roughness}, {"skinDepth", skinDepth},
                           {"length", length}});
    // The conductor losses are listed with the roughness factor applied, as showResults() shows
    // them; the members themselves stay without it.
    if (isCoupled())
        out.insert(out.end(), {{"zEven", zEven}, {"zOdd", zOdd}, {"epsEffEven", epsEffEven},
                               {"epsEffOdd", epsEffOdd}, {"alphaCEven", alphaCEven * roughnessFactor()},
                               {"alphaCOdd", alphaCOdd * roughnessFactor()}, {"alphaDEven", alphaDEven},
                               {"alphaDOdd", alphaDOdd}, {"angleEven", angleEven}, {"angleOdd", angleOdd}});
    else
        out.insert(out.end(), {{"z0", z0}, {"epsEff", epsEff}, {"alphaC", alphaC * roughnessFactor()},
                               {"alphaD", alphaD}, {"angle", angle}});
}

void TransmissionLine::setParameterRow(int row, const QString &name, const QString &toolTip,
                                       const QString &text, bool showExtra)
{
    // This has to be taken before setParameterName() below replaces the old name. Going from a
    // slotline to a stripline, property1 is "T" in both and keeps its typed text.
    const bool keepsValue = !name.isNull() && view->parameterName(row) == name;
    if (name.isNull()) {
        view->setParameterNameVisible(row, false);
    } else {
        view->setParameterName(row, name, toolTip);
        view->setParameterNameVisible(row, true);
    }
    if (text.isNull()) {
        view->setParameterFieldVisible(row, false);
    } else {
        // A row that keeps its quantity (same name as for the previous type)
        // keeps the typed value; a row that now means something else gets
        // this type's default, so a strip thickness never becomes a permeability.
        if (!keepsValue || view->parameterText(row).isEmpty())
            view->setParameterText(row, text);
        view->setParameterFieldVisible(row, true);
    }
    // showExtra has two meanings. For the property rows it shows the unit selector; for the
    // dimension rows the unit follows the field, and showExtra shows the choice button instead.
    if (row >= rows::permittivity && row < rows::dimension1) {
        view->setUnitVisible(row, showExtra);
    } else if (row >= rows::dimension1 && row <= rows::length) {
        view->setUnitVisible(row, !text.isNull());
        if (rows::hasChoice(row)) {
            view->setChoiceVisible(row, showExtra);
            // Setting up a type selects its first dimension as the one to vary, whatever was
            // chosen for the previous type.
            if (row == rows::dimension1)
                view->setChoiceChecked(row, true);
        }
    }
}

void TransmissionLine::setRfRow(int row, const QString &name, const QString &toolTip, const QString &unit)
{
    view->setRfRow(row, name, toolTip, unit);
}

void TransmissionLine::setSingleLineRfRows()
{
    setRfRow(rows::z0, tr("Z0"), tr("Characteristic Impedance"), QString::fromUtf8("\u03a9"));
    setRfRow(rows::angle, tr("Angle"), tr("Electrical Length"), tr("degree"));
    // Leaving this row without a name is what makes isCoupled() false, so the call is needed even
    // though the row shows nothing.
    setRfRow(rows::angleEven, QString(), QString(), QString());
    setRfRow(rows::angleOdd, QString(), QString(), QString());
}

void TransmissionLine::setCoupledLineRfRows()
{
    const QString ohm = QString::fromUtf8("\u03a9");
    setRfRow(rows::zEven, tr("Z_even = 2*Z_common"), tr("Characteristic Impedance of Even Mode"), ohm);
    setRfRow(rows::zOdd, tr("Z_odd = Z_diff / 2"), tr("Characteristic Impedance of Odd Mode"), ohm);
    // Naming this row makes isCoupled() true and so switches calculation, synthesis and results to
    // the even and odd members.
    setRfRow(rows::angleEven, tr("Angle even"), tr("Electrical Length of Even Mode"), tr("degree"));
    setRfRow(rows::angleOdd, tr("Angle odd"), tr("Electrical Length of Odd Mode"), tr("degree"));
}

void TransmissionLine::setCoupledLineResultNames()
{
    const QString eps = QString::fromUtf8("\u03b5");
    setResultNames(eps + "_r,eff,even: ", eps + "_r,eff,odd: ", tr("Conductor Losses even: "),
                   tr("Conductor Losses odd: "), tr("Dielectric Losses even: "), tr("Dielectric Losses odd: "));
}

void TransmissionLine::setResultNames(const QString &n1, const QString &n2, const QString &n3,
                                      const QString &n4, const QString &n5, const QString &n6)
{
    const QString *names[] = {&n1, &n2, &n3, &n4, &n5, &n6};
    // Result names are numbered from 1, so n1 goes to index 1 and n6 to index 6.
    for (int i = 0; i < 6; ++i)
        view->setResultName(i + 1, *names[i]);
}

double TransmissionLine::readSI(int row) const
{
    if (!rows::hasUnit(row))
        return readNumber(view->parameterText(row));
    return toSI(view->parameterText(row), rows::unitKind(row), view->unitIndex(row));
}

void TransmissionLine::writeSI(int row, double value)
{
    if (!rows::hasUnit(row)) {
        // Six significant digits are kept: 1.23456789 is written as 1.23457, and a later readSI()
        // returns the rounded number.
        view->setParameterText(row, QString::number(value, 'g', 6));
        return;
    }
    view->setParameterText(row, fromSI(value, rows::unitKind(row), view->unitIndex(row)));
}

QString TransmissionLine::schematicText(int row) const
{
    return quantities::schematicText(view->parameterText(row), rows::unitKind(row), view->unitIndex(row));
}

QString TransmissionLine::schematicDocument(const QString &bench, const QString &components, const QString &wires)
{
    return schematic::document(bench, components, wires);
}

QString TransmissionLine::twoPortDocument(bool withCircuit, int spX, int spY, const QString &components,
                                          const QString &extraBench) const
{
    // Without the test circuit the simulation line is an empty string, so the frequency row is not
    // read for it.
    return schematic::twoPort(withCircuit, withCircuit ? simulationLine(spX, spY) : QString(), components, extraBench);
}

QString TransmissionLine::simulationLine(int x, int y) const
{
    return schematic::simulationLine(x, y, readNumber(view->parameterText(rows::frequency)),
                                     unitText(FrequencyUnit, view->unitIndex(rows::frequency)));
}

QString TransmissionLine::substrateLine(int x, int y) const
{
    // Height is taken from property2 and thickness from property1, so a type may call this only if
    // its setupGui() gives those two rows that meaning.
    return schematic::substrate(x, y, epsR, schematicText(rows::property2), schematicText(rows::property1), tanD, rho,
                                schematicText(rows::roughness));
}

void TransmissionLine::calculate()
{
    // Clearing the outcome first means a failure from an earlier synthesis is not reported for
    // freshly read rows.
    outcome = SynthesisOutcome();
    length = readSI(rows::length);
    frequency = readSI(rows::frequency);
    epsR = readNumber(view->parameterText(rows::permittivity));
    tanD = readNumber(view->parameterText(rows::lossTangent));
    rho = readNumber(view->parameterText(rows::resistivity));
    muR = readNumber(view->parameterText(rows::permeability));
    roughness = readSI(rows::roughness);
    // The skin depth depends on frequency, resistivity and permeability, so it is updated after
    // those reads and before the analysis.
    updateSkinDepth();

    readParameters();
    analyze();
    showResults();

    if (isCoupled()) {
        view->setRfText(rows::zEven, QString::number(zEven, 'g', 6));
        view->setRfText(rows::zOdd, QString::number(zOdd, 'g', 6));
        view->setRfText(rows::angleEven, QString::number(angleEven, 'g', 6));
        view->setRfText(rows::angleOdd, QString::number(angleOdd, 'g', 6));
    } else if (!resultMessage().isEmpty()) {
        // No impedance exists: an empty row, not a "0" that reads like one.
        view->setRfText(rows::z0, QString());
        view->setRfText(rows::angle, QString());
    } else {
        view->setRfText(rows::z0, QString::number(z0, 'g', 6));
        view->setRfText(rows::angle, QString::number(angle, 'g', 6));
    }
}

double TransmissionLine::lengthForAngle(double theta, double eps) const
{
    // Wavelength in the line times the fraction of a full turn. At 1 GHz with eps 4 and 90
    // degrees: 0.2998 m / 2 * 0.25 gives about 37.5 mm. A zero frequency or a zero eps gives
    // infinity, or NaN when theta is 0 too, and both fall back to the present length.
    const double L = (phys::c0 / frequency) / std::sqrt(eps) * theta / 360.0;
    // Nothing propagates (a waveguide below cut-off has eps 0): no length has that angle,
    // and the row keeps the one it has rather than "inf".
    return std::isfinite(L) ? L : length;
}

namespace {
// Rows a synthesis may write: the model's properties and dimensions.
constexpr int geometryRows[] = {rows::property1, rows::property2, rows::property3,
                                rows::dimension1, rows::dimension2, rows::dimension3};

// A NaN or infinite target is turned away here, before a search is started on it.
bool usableImpedance(double z) { return std::isfinite(z) && z > 0; }
} // namespace

// Works in three stages: take a snapshot of the geometry rows, let the type search, then judge the
// result by a new analysis. The rows end up either with dimensions that meet the target or with
// the texts they had before. The members and the outcome are brought in line with whichever of the
// two is kept.
bool TransmissionLine::runSynthesis(const double wanted[2])
{
    const bool coupled = isCoupled();
    outcome = SynthesisOutcome();
    outcome.coupled = coupled;
    outcome.wanted[0] = wanted[0];
    // A single line gets 0 here and in reached[1], so the second component drops out of the
    // distance computed further down.
    outcome.wanted[1] = coupled ? wanted[1] : 0;

    // Texts are saved rather than numbers, so a restored row shows exactly the digits the user
    // typed.
    QString before[std::size(geometryRows)];
    for (size_t i = 0; i < std::size(geometryRows); ++i)
        before[i] = view->parameterText(geometryRows[i]);

    bool done = false;
    // The two refusals set their status and skip the search. Otherwise the status stays NotRun
    // until the result has been judged.
    if (!canSynthesize())
        outcome.status = SynthesisOutcome::Unsupported;
    else if (!usableImpedance(wanted[0]) || (coupled && !usableImpedance(wanted[1])))
        outcome.status = SynthesisOutcome::Refused; // no geometry has a zero or negative impedance
    else
        done = synthesize();

    // A dimension the model cannot use never stays in its row.
    bool unusable = false;
    // Only rows that the search changed are tested. A zero that was there before, such as the
    // default 0 twists of a twisted pair, must not make a good result unusable.
    for (size_t i = 0; i < std::size(geometryRows); ++i) {
        const QString text = view->parameterText(geometryRows[i]);
        if (text == before[i])
            continue;
        const double v = readNumber(text);
        if (!std::isfinite(v) || v <= 0)
            unusable = true;
    }
    if (!done || unusable) {
        for (size_t i = 0; i < std::size(geometryRows); ++i)
            if (view->parameterText(geometryRows[i]) != before[i])
                view->setParameterText(geometryRows[i], before[i]);
        // A status set before the search is kept. NotRun at this point means that synthesize()
        // returned false or wrote a dimension that is not finite and positive.
        if (outcome.status == SynthesisOutcome::NotRun)
            outcome.status = SynthesisOutcome::Refused;
        // Back to the geometry on screen, so that every result belongs to it.
        readParameters();
    }
    // On entry the impedance members still hold the target. The analysis replaces them with what
    // the geometry gives, so reached must be filled after it.
    analyze();
    outcome.reached[0] = coupled ? zEven : z0;
    outcome.reached[1] = coupled ? zOdd : 0;
    if (done && !unusable) {
        const double tol = synthesisTolerance();
        // The default tolerance is 1e-5 ohm: for a target of 50, a result of 50.000004 is a hit
        // and 50.0001 is a miss. A NaN result fails the comparison and so counts as a miss. A pair
        // has to meet both targets.
        const bool hit = std::fabs(outcome.reached[0] - wanted[0]) <= tol &&
                         (!coupled || std::fabs(outcome.reached[1] - wanted[1]) <= tol);
        outcome.status = hit ? SynthesisOutcome::Reached : SynthesisOutcome::NotReached;
        if (!hit) {
            // A missed target leaves the search at its limit (Z0 = 2000 gave a strip of
            // 1e-8 mil): keep the dimensions the user had, and report how near it came.
            outcome.nearest[0] = outcome.reached[0];
            outcome.nearest[1] = outcome.reached[1];
            for (size_t i = 0; i < std::size(geometryRows); ++i)
                if (view->parameterText(geometryRows[i]) != before[i])
                    view->setParameterText(geometryRows[i], before[i]);
            // The members still belong to the missed search, so the restored rows are read and
            // analysed again. reached then describes the geometry on screen, while nearest keeps
            // the values of the search.
            readParameters();
            analyze();
            outcome.reached[0] = coupled ? zEven : z0;
            outcome.reached[1] = coupled ? zOdd : 0;
            // A pair's search may end further off than it started.
            auto miss = [&](const double z[2]) { return std::hypot(z[0] - wanted[0], z[1] - outcome.wanted[1]); };
            // For targets 60 and 40, a search ending at 70 and 40 is 10 off; if the old rows give
            // 55 and 42, they are 5.4 off and become the nearest. The negated comparison also
            // replaces a nearest value that is NaN.
            if (!(miss(outcome.nearest) <= miss(outcome.reached))) {
                outcome.nearest[0] = outcome.reached[0];
                outcome.nearest[1] = outcome.reached[1];
            }
        }
    }
    // True means that a search ran and was judged, including one that missed. The caller tells the
    // remaining cases apart by the status.
    return outcome.status == SynthesisOutcome::Reached || outcome.status == SynthesisOutcome::NotReached;
}

QString TransmissionLine::synthesisMessage(const SynthesisOutcome &o)
{
    const QString ohm = QString::fromUtf8(" \u03a9");
    auto z = [&](double v) { return QString::number(v, 'g', 6) + ohm; };
    const QString reached = o.coupled ? tr("Z_even %1, Z_odd %2").arg(z(o.reached[0]), z(o.reached[1]))
                                      : z(o.reached[0]);
    switch (o.status) {
    case SynthesisOutcome::NotReached: {
        const QString nearest = o.coupled ? tr("Z_even %1, Z_odd %2").arg(z(o.nearest[0]), z(o.nearest[1]))
                                          : z(o.nearest[0]);
        return tr("Target not reached: the nearest value found is %1; the dimensions are unchanged and give %2")
            .arg(nearest, reached);
    }
    case SynthesisOutcome::Refused:
        return tr("No usable geometry for this target; the dimensions are unchanged and give %1").arg(reached);
    case SynthesisOutcome::Unsupported:
        return tr("This line type has no synthesis; the impedance is a result: %1").arg(reached);
    // NotRun and Reached end here: an empty text means there is nothing to report.
    default:
        return QString();
    }
}

// n is the RF row the user edited. An impedance row starts a synthesis of the geometry; an angle
// row leaves the geometry alone and changes the length. Every path ends by showing the results and
// writing the length row.
void TransmissionLine::synthesizeFrom(int n)
{
    if (!isCoupled()) {
        if (n == rows::z0) {
            const double wanted[2] = {readNumber(view->rfText(rows::z0)), 0};
            const double computed = z0;
            // z0 carries the target into synthesize(), since synthesizeWidth() takes it from this
            // member. The computed value is set aside for types without synthesis, whose impedance
            // row has to return to it.
            z0 = wanted[0];
            if (runSynthesis(wanted)) {
                view->setRfText(rows::angle, QString::number(angle, 'g', 6));
                length = lengthForAngle(angle, epsEff);
            } else if (outcome.status == SynthesisOutcome::Unsupported) {
                z0 = computed;
                view->setRfText(rows::z0, QString::number(z0, 'g', 6));
            }
        } else {
            outcome = SynthesisOutcome();
            angle = readNumber(view->rfText(rows::angle));
            // The length follows from the typed angle and the permittivity of the last analysis.
            // The new analysis then brings the remaining quantities in line with that length.
            length = lengthForAngle(angle, epsEff);
            analyze();
        }
    } else if (n == rows::zEven || n == rows::zOdd) {
        // Both rows are read although one was edited, because the geometry of a pair is searched
        // for the two impedances together.
        const double wanted[2] = {readNumber(view->rfText(rows::zEven)), readNumber(view->rfText(rows::zOdd))};
        const double computed[2] = {zEven, zOdd};
        zEven = wanted[0];
        zOdd = wanted[1];
        runSynthesis(wanted);
        if (outcome.status == SynthesisOutcome::Unsupported) {
            zEven = computed[0];
            zOdd = computed[1];
            view->setRfText(rows::zEven, QString::number(zEven, 'g', 6));
            view->setRfText(rows::zOdd, QString::number(zOdd, 'g', 6));
        }
        view->setRfText(rows::angleEven, QString::number(angleEven, 'g', 6));
        view->setRfText(rows::angleOdd, QString::number(angleOdd, 'g', 6));
    } else if (n == rows::angleEven) {
        outcome = SynthesisOutcome();
        angleEven = readNumber(view->rfText(rows::angleEven));
        // The edited mode sets the common length, and the other mode's angle follows from its own
        // permittivity. With epsEffEven 4 and epsEffOdd 2.25, 90 degrees even correspond to 90 *
        // 1.5 / 2 = 67.5 degrees odd.
        length = lengthForAngle(angleEven, epsEffEven);
        analyze();
        view->setRfText(rows::angleOdd, QString::number(angleOdd, 'g', 6));
    } else {
        outcome = SynthesisOutcome();
        angleOdd = readNumber(view->rfText(rows::angleOdd));
        length = lengthForAngle(angleOdd, epsEffOdd);
        analyze();
        view->setRfText(rows::angleEven, QString::number(angleEven, 'g', 6));
    }
    // The losses shown are totals over the line, so this call has to come after the length has
    // been settled.
    showResults();
    writeSI(rows::length, length);
}

void TransmissionLine::showResults()
{
    const double sd = skinDepth;
    QString sdText;
    // The unit selector of the first dimension decides the unit here. With a metric unit, 2e-6 m
    // is shown as 2 µm and values from 0.1 mm up in mm; otherwise 2.54e-5 m is shown as 1 mil.
    if (view->unitIndex(rows::dimension1) < firstNonMetricLength) {
        if (sd < 1e-4)
            sdText = QString::number(sd * 1e6, 'g', 6) + QString::fromUtf8(" \u00b5m");
        else
            sdText = QString::number(sd * 1e3, 'g', 6) + " mm";
    } else {
        sdText = QString::number(sd / 2.54e-5, 'g', 6) + " mil";
    }
    view->setResultText(rows::skinDepth, sdText);

    // 20 / ln(10) is about 8.686 dB per neper, so k turns an attenuation per metre into dB for the
    // whole length: 0.1 Np/m over 0.05 m gives 0.0434 dB. The roughness factor applies to the
    // conductor loss alone.
    const double k = 20.0 / std::log(10.0) * length;
    const double K = roughnessFactor();
    if (isCoupled()) {
        view->setResultText(rows::epsEffEven, QString::number(epsEffEven, 'g', 6));
        view->setResultText(rows::epsEffOdd, QString::number(epsEffOdd, 'g', 6));
        view->setResultText(rows::conductorLossEven, lossText(alphaCEven * K * k));
        view->setResultText(rows::conductorLossOdd, lossText(alphaCOdd * K * k));
        view->setResultText(rows::dielectricLossEven, lossText(alphaDEven * k));
        view->setResultText(rows::dielectricLossOdd, lossText(alphaDOdd * k));
    } else {
        view->setResultText(rows::epsEff, QString::number(epsEff, 'g', 6));
        view->setResultText(rows::conductorLoss, lossText(alphaC * K * k));
        view->setResultText(rows::dielectricLoss, lossText(alphaD * k));
    }
    showExtraResults();
}

bool TransmissionLine::synthesizeWidth(double &W, int row)
{
    // z0 must hold the target on entry, and W receives the width found. The return value says
    // nothing about success: runSynthesis() finds a miss by analysing and comparing.
    synthesis::width(*this, W, z0);
    writeSI(row, W);
    return true;
}

QString TransmissionLine::frequencyText(double f)
{
    if (!std::isfinite(f))
        return QString::number(f, 'g', 3) + " Hz";
    return formatWithPrefix(f) + "Hz";
}

// The result ends in a prefix or in a space, so a caller can append the unit directly: 2.5e9 gives
// "2.5 G" and 0.5 gives "0.5 ". Zero, non-finite values and magnitudes outside the prefix table
// are printed as plain numbers.
QString TransmissionLine::formatWithPrefix(double x)
{
    if (std::fabs(x) > 1e-18 && std::isfinite(x)) { // an infinite x has no exponent to scale by
        double e = std::log10(std::fabs(x)) / 3.0;
        // Truncation rounds towards zero, so small values are shifted down to reach the next lower
        // prefix: 0.1 gives -0.33, then -1.31, hence g = -1 and "100 m". The shift is 0.98 rather
        // than 1 so that 1e-3 lands on -1.98 and stays "1 m" instead of becoming "1e+03 µ".
        if (e < -0.2)
            e -= 0.98;
        const int g = int(std::trunc(e));
        const char *prefix = nullptr;
        switch (g) {
        case 1: prefix = "k"; break;
        case 2: prefix = "M"; break;
        case 3: prefix = "G"; break;
        case 4: prefix = "T"; break;
        case -1: prefix = "m"; break;
        case -2: prefix = "\u00b5"; break;
        case -3: prefix = "n"; break;
        case -4: prefix = "p"; break;
        case -5: prefix = "f"; break;
        default: break;
        }
        if (prefix)
            return QString::number(x / std::pow(10.0, 3 * g), 'g', 3) + " " + QString::fromUtf8(prefix);
    }
    return QString::number(x, 'g', 3) + " ";
}

QString TransmissionLine::lossText(double dB)
{
    // Significant digits: a loss of 2e-7 dB is not "0.000000 dB".
    return QString::number(dB, 'g', 6) + " dB";
}
