// The line types in the order of the window's type list.
#pragma once

#include <memory>
#include <vector>

#include <QString>

class RowView;
class TransmissionLine;

struct LineType {
    const char *name; // command-line name, e.g. "microstrip"
    std::unique_ptr<TransmissionLine> (*create)(RowView *view);
};

// Every line type that exists, in list order; the arbitrary line, when present, is last.
const std::vector<LineType> &lineTypes();

std::vector<std::unique_ptr<TransmissionLine>> createLineModels(RowView *view);
