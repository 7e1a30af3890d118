#pragma once
// The temporaries this process has open, so that a signal handler that ends
// the process at once can remove them first. Registering copies the path
// into a fixed table; removeAllTemporaries uses only unlink, which a signal
// handler may call.
//
// A path that does not fit (the table holds 64 paths of up to 4095 bytes)
// is simply not registered: its temporary then stays behind after a hard
// stop, to be removed by the next writer of that target.
void registerTemporary(const char* path);
void unregisterTemporary(const char* path);
// Async-signal-safe: unlinks every registered path.
void removeAllTemporaries();
