#pragma once
// Entry of fdtdsim: options, loading, parsing, set-up, run. Returns the exit
// status (0, -1, or a negative parser or set-up code).
int fdtdMain(int argc, char** argv);
