#pragma once
// Input file parser: fills a Model from the writable, NUL-terminated file
// text (separators are overwritten with NUL bytes). It knows nothing of the
// engine; prepare() (prepare.h) turns the model into a ready Simulation.
#include "model.h"

// 0 on success, else the negative code of the first offending spot, after
// one "ERROR: Line N:" message that quotes what stands there (a lack of
// memory names no line). Comment lines ('#' as the first non-blank
// character) and blank lines may stand between any two lines.
int parse(Model& model, char* text);

// The parameters of one shape after its keyword (Cube, Cylinder, Polygon)
// into out.form; the position after them, or null.
char* parseShapeParams(const char* keyword, char* text, Shape& out);
