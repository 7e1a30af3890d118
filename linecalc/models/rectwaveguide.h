// Hollow rectangular metal waveguide with a homogeneous filling, TE10 mode.
#pragma once

#include "transmissionline.h"

class RectWaveguide : public TransmissionLine
{
public:
    explicit RectWaveguide(RowView *view);

    QString pictureResource() const override { return QStringLiteral(":/pictures/waveguide.png"); }
    void setupGui() override;
    void readParameters() override;
    void analyze() override;
    bool synthesize() override;
    void showExtraResults() override;
    void values(ValueList &out) const override;
    QString resultMessage() const override;

    // H10 cut-off of the filled guide, and whether the last analysis lies below it.
    double cutoffFrequency() const;
    bool belowCutoff() const;

    double wgA = 0, wgB = 0, muRIns = 0, zF = 0;
};
