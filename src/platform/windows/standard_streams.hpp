// What the other Windows modules share with the standard streams: the input read ahead
// and what the run did not use given back, and a wait for input that a break ends.
#pragma once

// A byte read ahead and not used yet: the next read returns it without a wait.
bool StandardInputByteWaiting();
// At every end of the process: a file's pointer set back, a pipe's used bytes taken
// out, so that whoever reads the stream next starts just after the last byte used. Once.
void GiveBackUnusedInput();
// From the control handler's thread: a wait for redirected input ends at once, and the
// next byte read is the break key (code 3). False when the wait could not be ended.
bool BreakRedirectedInput();
