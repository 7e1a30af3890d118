// Distributed R', L', G', C' of a line from its impedance and propagation
// constant: Z' = R' + j omega L' = gamma Z0, Y' = G' + j omega C' = gamma / Z0,
// with the loss split as the models give it (conductor loss in R', dielectric
// loss in G'), so that alpha = R'/(2 Z0) + G' Z0 / 2 and beta = omega sqrt(L'C').
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "linesection.h"

namespace lineexport {

struct Rlgc {
    double r = 0, l = 0, g = 0, c = 0; // ohm/m, H/m, S/m, F/m; NaN without a line
};

Rlgc rlgc(const Mode &m);

// CLI texts. Text: "R': 1.23 Ohm/m" lines (a pair: "R' even: ..."), the values with 6 digits.
QString rlgcText(const Section &s);
// The members of a JSON object: "R", "L", "G", "C", or "even" and "odd" objects of them;
// values in full precision (null without a line).
QString rlgcJson(const Section &s, const QString &indent);
// CSV columns after the swept one, and the values of one section.
QStringList rlgcColumns(bool coupled);
std::vector<double> rlgcValues(const Section &s);

} // namespace lineexport
