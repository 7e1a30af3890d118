#pragma once
#include <cstdio>

// Exit statuses for input the program refuses, beyond the parser's classic
// codes (-1 to -20, -101 to -105). Each comes with an "ERROR:" message.
enum RefusalCode {
    // Returned by the parser.
    kNoSamplesPerNyquist = -21, // samplesPerNyquist of 0
    kNoFrequencies = -22,       // Freq count of 0
    kTooFewAngles = -23,        // Radiation azimuth or elevation count below 2
    kBadMeshAxis = -24,         // fewer than 3 nodes or not strictly ascending
    kBadPortNumbers = -25,      // port numbers are not exactly 1 to P
    // Returned by the set-up.
    kPortWithoutEdge = -26,     // port-1 box collapses to one node along its axis
    kOutOfMemory = -27,         // factor tables, indices or fields not allocated
    kHuygensBoxTooLarge = -28,  // Radiation margin leaves no box inside the grid
    kBadPulse = -29,            // Freq band gives no finite pulse at the time step
    // Returned after the run.
    kResultsNotSaved = -30,     // the result file could not be written completely
    // Returned after the parse, before the set-up.
    kOutputIsInput = -31,       // the output path names the input file
    kOutputNotCreatable = -32,  // the output file cannot be created or replaced
    // Returned by the loader.
    kNulByte = -33,             // the input file holds a NUL byte
    // Returned by the parser, except kNoPortOne (after the parse).
    kCutNumber = -34,           // the file ends inside its last number (no line feed)
    kNoPortOne = -35,           // no Electric line with port number 1
    kBadDirection = -36,        // Electric direction code above 6
    kBadPermittivity = -37,     // relative permittivity below 1 or not finite
    kBadLossTangent = -38,      // loss tangent below 0 or not finite
    kBadResistance = -39,       // negative or non-finite resistance, 0 at a port
    kBadFrequency = -40,        // an output frequency that is not finite and positive
    kBadEnergyLimit = -41,      // energy limit not finite
    // Returned after the run.
    kNonFiniteResults = -42,    // the result file was written but holds NaN or infinite S-parameters
    kStoppedBySignal = -43,     // SIGINT or SIGTERM stopped the run; the results so far were written
    kStoppedByAbortFile = -44,  // an ABORT file made during the run stopped it; the results so far were written
    // Meaningless values and places, refused before the run with the line.
    kBadMetal = -45,              // Metal resistivity, thickness or roughness negative or not finite
    kBadFaceCode = -46,           // a Boundary face code other than 0 to 3
    kNonFiniteShape = -47,        // a shape coordinate, radius or position that is not finite
    kBadElectricBox = -48,        // Electric corners not finite or beyond the mesh by more than half a cell
    kBadCapacitance = -49,        // an Electric capacitance that is not finite
    kBadRadiationFrequency = -62, // a Radiation frequency that is not finite and positive
    kReversedBand = -63,          // fStart above fStop
    kPortsShareEdge = -64,        // two ports on one grid edge
    // The automatic mesh.
    kBadAutoMesh = -65,         // an AutoMesh line that cannot be read or meshed, or one beside mesh lines
    kAutoMeshTooLarge = -66,    // the AutoMesh grid would exceed the free memory
    // Dispersive media (Debye, Lorentz, Drude, DjordjevicSarkar lines).
    kBadDispersiveLine = -75,   // a dispersive line that cannot be read or has no pole
    kBadDispersiveValue = -76,  // a permittivity, pole value or band out of its range or not finite
    kBadWidebandFit = -77,      // the Djordjevic-Sarkar fit misses its tolerance over the run's band
    kBadSurfaceImpedance = -78, // a SurfaceImpedance resistivity of 0, or its fit misses its tolerance
    // Across ranks (mpirun).
    kTooManyRanks = -70,        // more ranks than the z planes allow (2 per rank)
    // -71 (kRanksLostStatus, parallel/ranks.h): ranks lost one another mid-run
    // -72 is retired: dumps, signals and -a now run across ranks too
    // Field dumps and port time signals (Dump and Signals lines).
    kBadDumpLine = -50,         // a Dump or Signals line that cannot be read
    kDumpOutsideDomain = -51,   // a Dump region outside the domain, or a J dump that is no plane
    kBadDumpFrequency = -52,    // a Dump "at" list without a positive, finite frequency
    kDumpNotWritable = -53,     // a dump or signal file that cannot be created
    kDumpTooLarge = -54,        // a dump that would exceed the free disk space or memory
    kDumpNotWritten = -55,      // after the run: a dump or signal file is incomplete
    kOutputCollision = -56,     // two outputs of the run, or an output and the input, are one file
    // PML and the run with every port excited.
    kBadPmlLine = -60,          // a PML line that cannot be read or asks for an unusable layer
    kPortNotExcitable = -61,    // with -a: a port without an edge or whose current loop leaves the grid
    // Line ports (LinePort lines); -71 is the ranks' own (see above).
    kBadLinePort = -73,         // a LinePort line that cannot be read
    kBadLinePortPlace = -74,    // LinePort probes that do not fit the grid
    // Lumped circuits and SPICE subcircuits.
    kBadLumpedLine = -79,       // a Lumped line that cannot be read or gives no element
    kBadSubcircuitLine = -80,   // a Subcircuit line that cannot be read
    kNetlistUnreadable = -81,   // the netlist file of a Subcircuit line cannot be opened
    kNetlistRefused = -82,      // a netlist line the reader does not take, a bad value in it, or a negative element without a passive fit
    kSubcircuitNotFound = -83,  // the subcircuit (or one it calls) is not in the netlist, or calls itself
    kLumpedNotPlaced = -84,     // a lumped circuit without a usable edge, or whose equations are singular
};

// The one message of a refused allocation, wherever it happens; gives the
// status to return.
inline int outOfMemory()
{
    std::fputs("ERROR: Not enough memory available.\n", stderr);
    return kOutOfMemory;
}
