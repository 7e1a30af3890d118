#pragma once
// Reading the Dump and Signals lines into the model (dumpsetup.h has the
// line formats and the set-up of the requests).
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "model.h"

// The text after "Dump " of input line `line`, checked against the node
// lines of the grid (with its PML cells): the position after the line, or
// null with the exit status in `code` after an "ERROR:" message.
char* parseDumpLine(char* p, std::size_t line, const std::array<std::vector<double>, 3>& grid, DumpLine& out,
                    int& code);
// The text after "Signals ".
char* parseSignalsLine(char* p, std::size_t line, std::string& path, int& code);
