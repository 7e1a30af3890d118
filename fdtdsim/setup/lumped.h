#pragma once
// "Lumped" and "Subcircuit" lines: R, L, C in series or in parallel, or a
// SPICE subcircuit, on the edges of a box; their grammar, their text, and
// the extension that puts them on the grid.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "extension.h"
#include "model.h"

// The rest of a Lumped or Subcircuit line after its keyword's blank; the
// position after its line feed, or null with code set after an "ERROR:"
// line.
char* parseLumpedLine(char* p, std::size_t line, LumpedLine& out, int& code);
char* parseSubcircuitLine(char* p, std::size_t line, SubcircuitLine& out, int& code);
// Either line by its keyword, appended to items.
char* parseLumpedItem(const char* keyword, char* p, std::size_t line, std::vector<ModelItem>& items, int& code);
std::string lumpedText(const LumpedLine& l);
std::string subcircuitText(const SubcircuitLine& s);

// The folder a relative netlist path is taken from (the input file's);
// empty: the working folder.
void setNetlistFolder(const std::string& folder);

// Null when the model has no Lumped or Subcircuit line.
std::unique_ptr<SetupExtension> createLumpedExtension(const Model& model, const std::vector<unsigned>& faces);
