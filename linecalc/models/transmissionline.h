// Base of the presenters: the calculation and synthesis passes over the shared rows,
// in which every line type labels, reads and writes the rows for its physics class
// (LineModel, physics/), and the texts the rows show.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <utility>
#include <vector>

#include "physics/linemodel.h"
#include "rowview.h"

// How the last synthesis pass ended, for the window (marks the RF field) and
// the CLI (exit status). wanted/reached hold z0, or zEven and zOdd; reached is what the
// rows give afterwards, nearest what the search came closest to when it missed.
struct SynthesisOutcome {
    enum Status {
        NotRun,      // no synthesis since the last calculation
        Reached,     // the geometry gives the wanted value within the tolerance
        NotReached,  // no dimension gives the target: rows kept, `nearest` is the best found
        Refused,     // no usable dimension (zero, negative, non-finite): rows kept as they were
        Unsupported, // the line type has no synthesis; the computed values stay
    };
    Status status = NotRun;
    double wanted[2] = {0, 0};
    double reached[2] = {0, 0};
    double nearest[2] = {0, 0};
    bool coupled = false;

    bool failed() const { return status == NotReached || status == Refused || status == Unsupported; }
};

class TransmissionLine : public virtual LineModel
{
public:
    // Member name and SI value, as listed by values().
    using ValueList = std::vector<std::pair<QString, double>>;

    explicit TransmissionLine(RowView *view);
    virtual ~TransmissionLine();
    TransmissionLine(const TransmissionLine &) = delete;
    TransmissionLine &operator=(const TransmissionLine &) = delete;

    // Resource path of the embedded picture, also used as the list icon.
    virtual QString pictureResource() const { return QString(); }

    virtual void setupGui() {}
    virtual QString createSchematic(bool withCircuit);
    virtual void readParameters() {}
    virtual bool synthesize() { return false; }
    // False for a type whose impedance comes from elsewhere (a field solution):
    // its impedance rows are results only.
    virtual bool canSynthesize() const { return true; }
    // Largest impedance error [Ω] that counts as reaching the target.
    virtual double synthesisTolerance() const { return 1e-5; }
    virtual void showExtraResults() {}
    // Why the last analysis has no line quantities (a waveguide below cut-off), shown in
    // place of the results; empty when the results are valid.
    virtual QString resultMessage() const { return QString(); }

    // Members in SI units, for scripting front ends; derived models append their geometry.
    virtual void values(ValueList &out) const;

    void calculate();
    void synthesizeFrom(int rfRow);
    void showResults();

    // Outcome of the last synthesizeFrom on an impedance row (NotRun after calculate).
    const SynthesisOutcome &synthesisOutcome() const { return outcome; }
    // One line for the user about a failed outcome (empty when nothing failed).
    static QString synthesisMessage(const SynthesisOutcome &o);

    // A model is coupled when its setupGui gave RF row 2 a name.
    bool isCoupled() const { return view->isRfVisible(rows::angleEven); }

    static QString formatWithPrefix(double x);
    // Frequency text with SI prefix; an infinite or undefined bound is shown as the plain number.
    static QString frequencyText(double f);
    // A loss in dB as the result rows show it.
    static QString lossText(double dB);

    // Texts set by the models are translated in the context of the base object class.
    static QString tr(const char *text) { return QCoreApplication::translate("QObject", text); }

    RowView *rowView() const { return view; }

protected:
    void setParameterRow(int row, const QString &name, const QString &toolTip, const QString &text,
                         bool showExtra);
    void setRfRow(int row, const QString &name, const QString &toolTip, const QString &unit);
    // The RF rows of a single line (Z0, Angle) and of a coupled pair (even and odd modes).
    void setSingleLineRfRows();
    void setCoupledLineRfRows();
    // The result names of a coupled pair: both effective permittivities, conductor and dielectric losses.
    void setCoupledLineResultNames();
    void setResultNames(const QString &n1, const QString &n2, const QString &n3, const QString &n4,
                        const QString &n5, const QString &n6);

    // Row values through the row's unit selector (rows without one read the plain number).
    double readSI(int row) const;
    void writeSI(int row, double value);
    QString schematicText(int row) const;
    // Clipboard schematic: the document frame around the model's component lines;
    // bench and wires are empty without the test circuit.
    static QString schematicDocument(const QString &bench, const QString &components, const QString &wires);
    // Two-port document: with the test circuit, the simulation line at (spX, spY),
    // the two ports with their grounds (plus extraBench lines) and the port wires.
    QString twoPortDocument(bool withCircuit, int spX, int spY, const QString &components,
                            const QString &extraBench = QString()) const;
    // S-parameter sweep over two decades around the frequency as typed, in its unit.
    QString simulationLine(int x, int y) const;
    // Substrate line with εr, H (row 7), T (row 6), tanδ, ρ and the roughness row.
    QString substrateLine(int x, int y) const;

    // synthesis::width on a width member for the wanted z0, written into the row.
    // Always returns true.
    bool synthesizeWidth(double &width, int row);

    // L(θ, ε): the length of a line with electrical length θ (degrees).
    double lengthForAngle(double theta, double eps) const;

    RowView *view;

private:
    // Runs synthesize() on the wanted impedance(s) already in z0 or zEven/zOdd
    // and fills `outcome`; an unusable or refused geometry restores the rows.
    bool runSynthesis(const double wanted[2]);

    SynthesisOutcome outcome;
};
