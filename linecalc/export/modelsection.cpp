/*
 * Copies a sweep point or a calculated line model into the Section that the exports read. A single
 * line fills mode 0; a pair has its even mode in 0 and its odd mode in 1.
 */
#include "modelsection.h"

#include "transmissionline.h"

namespace lineexport {

Section sectionOf(const linesweep::Point &p)
{
    Section s;
    s.frequency = p.frequency;
    s.length = p.length;
    s.coupled = p.coupled;
    for (int m = 0; m < s.modeCount(); ++m)
        s.mode[m] = {p.z[m], p.epsEff[m], p.alphaC[m], p.alphaD[m]};
    return s;
}

std::vector<Section> sectionsOf(const std::vector<linesweep::Point> &sweep)
{
    std::vector<Section> out;
    out.reserve(sweep.size());
    for (const linesweep::Point &p : sweep)
        out.push_back(sectionOf(p));
    return out;
}

Section sectionOf(const TransmissionLine &m)
{
    Section s;
    s.frequency = m.frequency;
    s.length = m.length;
    s.coupled = m.isCoupled();
    // The roughness factor scales conductor loss only. Sweep points are copied as they stand,
    // without this factor.
    const double K = m.roughnessFactor();
    if (s.coupled) {
        s.mode[0] = {m.zEven, m.epsEffEven, m.alphaCEven * K, m.alphaDEven};
        s.mode[1] = {m.zOdd, m.epsEffOdd, m.alphaCOdd * K, m.alphaDOdd};
    } else {
        s.mode[0] = {m.z0, m.epsEff, m.alphaC * K, m.alphaD};
    }
    return s;
}

} // namespace lineexport
