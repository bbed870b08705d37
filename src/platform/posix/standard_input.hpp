// What the POSIX key reads and endings share with the streams: whether redirected
// standard input has a byte read ahead, and the giving back of what the run did not use,
// so that whoever reads the stream next starts just after the last byte used.
#pragma once

// A byte read ahead and not used yet: the next read returns it without a wait.
bool StandardInputByteWaiting();
// At every end of the process: a file's offset set back, a pipe's used bytes taken out.
// Async-signal-safe; once.
void GiveBackUnusedInput();
