#pragma once
// The LinePort input line: reading, writing, and its place in a Simulation.
#include <cstddef>
#include <string>

#include "model.h"

class FdtdEngine;
class ResultWriter;
class Excitation;
class ElectricElement;

// The rest of a LinePort line (after "LinePort "); the position after its
// line feed, or null after an "ERROR: Line N:" message with `status` set.
char* readLinePort(char* p, LinePortLine& out, std::size_t line, int& status);
// The line as input text, line feed included.
std::string writeLinePort(const LinePortLine& l);
// The form of the line, for messages.
extern const char kLinePortForm[];

// Places the feed (a distributed lumped port across the strip, returned to
// join the geometry's elements) and the five line probes, and registers the
// port with the result writer. Null after an "ERROR:" line.
ElectricElement* placeLinePort(const LinePortLine& l, FdtdEngine* engine, ResultWriter* results,
                               Excitation* excitation, int& status);
