// What the other Windows modules share with the standard streams: the input that the
// run did not use given back, and a wait for input that a break ends.
#pragma once

// At every end of the process: a file's pointer set back, a pipe's used bytes taken
// out, so that whoever reads the stream next starts just after the last byte used. Once.
void GiveBackUnusedInput();
// From the control handler's thread: a wait for redirected input ends at once, and the
// next byte read is the break key (code 3). False when the wait could not be ended.
bool BreakRedirectedInput();
