// The arbitrary line's presenter over CrossSectionLine: its rows, results and schematic;
// edits of frequency or length only rescale the last solution.
#pragma once

#include "crosssectionline.h"
#include "transmissionline.h"

class ArbitraryLine : public TransmissionLine, public CrossSectionLine
{
public:
    explicit ArbitraryLine(RowView *view);
    ~ArbitraryLine() override;

    QString pictureResource() const override;
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    bool canSynthesize() const override { return false; }
    void readParameters() override;
    void showExtraResults() override;
    void values(ValueList &out) const override;

    // Solves the meshed cross section and shows the results; returns the border value that
    // the window warns about. When the mesh or the solution fails, calculationError holds the
    // message for the user, nothing is written and the previous results stay (the return
    // value is then 0).
    double solve();

    using TransmissionLine::tr;
};
