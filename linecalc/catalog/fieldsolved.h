// Field-solved mode: the shown impedance, effective permittivity and losses of a
// quasi-TEM line come from the field solution of its equivalent cross section, with the
// closed form's frequency dependence (dispersion, twist) applied on top; synthesis
// iterates on the field solution. The solution is kept while only the frequency, the
// length or anything else outside the cross section changes.
#pragma once

#include <QString>

#include "fieldcheck.h"
#include "transmissionline.h"

namespace fieldsolved {

class Mode
{
public:
    // Whether the model's type can be field-solved (the field check's types).
    static bool supports(const TransmissionLine &model);

    // After the model's calculate(): replaces its results (members, result rows and the RF
    // rows that calculate writes) by the field-solved ones. Returns an empty string, or the
    // reason why the closed form's results stay.
    QString apply(TransmissionLine &model);

    // The model's synthesizeFrom(rfRow) on the field solution: impedance rows iterate the
    // closed-form synthesis on corrected targets until the field solution gives the wanted
    // impedance(s); angle rows use the field-solved effective permittivity. The outcome
    // (also for angle rows, NotRun) replaces the model's own.
    const SynthesisOutcome &synthesizeFrom(TransmissionLine &model, int rfRow);
    const SynthesisOutcome &synthesisOutcome() const { return outcome; }

    // Whether the next apply() needs a new solve (the cross section changed).
    bool needsSolve(const TransmissionLine &model) const;
    // The cached solution, and how many solves were run (for tests and benchmarks).
    const fieldcheck::Solution &solution() const { return cached; }
    int solveCount() const { return solves; }
    // Threads of the solver (<= 0: its default).
    int threads = 0;

private:
    // Sets the field-solved members; rf row writes as in calculate (all) or none.
    QString update(TransmissionLine &model);
    void writeRfRows(TransmissionLine &model, bool impedances, bool angles) const;

    QString cachedKey;
    fieldcheck::Solution cached;
    int solves = 0;
    SynthesisOutcome outcome;
};

} // namespace fieldsolved
