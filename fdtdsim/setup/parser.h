#pragma once
// Input file parser: fills the Simulation from the writable, NUL-terminated
// file text (separators are overwritten with NUL bytes).
class Simulation;

// 0 on success, else the negative code of the first offending spot.
int parse(Simulation& simulation, char* text);

