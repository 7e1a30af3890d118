#pragma once
// Process-wide verbose level: -1 quiet (progress tokens only), 0 normal
// progress messages, 1 and above also echo every parsed object.
extern int verbose;
