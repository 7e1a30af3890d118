/*
 * Holds the process-wide message level, quiet until something sets it.
 */
#include "verbose.h"

int verbose = -1;
