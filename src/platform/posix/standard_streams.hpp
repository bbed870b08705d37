// What the other POSIX modules share with the streams: whether redirected standard
// input has a byte read ahead, the giving back of what the run did not use (so that
// whoever reads the stream next starts just after the last byte used), and the end of
// a run whose terminal can never be its own.
#pragma once

// A byte read ahead and not used yet: the next read returns it without a wait.
bool StandardInputByteWaiting();
// At every end of the process: a file's offset set back, a pipe's used bytes taken out.
// Async-signal-safe; once.
void GiveBackUnusedInput();
// The terminal belongs to another job for good: the device-error report ends the run,
// and where the screen is standard output, one line on standard error tells that the
// output is lost.
[[noreturn]] void EndOnForeignTerminal();
