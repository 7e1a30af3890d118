#pragma once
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
};
