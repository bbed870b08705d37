// The keys of a run: from the terminal as the system decodes them, or, with standard
// input redirected, every byte a key of its own and its end the end of input. The
// policy for redirected input stands here once; each system gives only the primitives
// (a byte waiting, a byte read, a wait for one).
#pragma once

#include "platform/keyboard.hpp"

// Waits for the next key, costing no CPU while it waits; what is held of standard
// output and the display are sent first.
Key ReadKey();
// With standard input redirected, true until its end has been read: more may follow.
bool KeyWaiting();
// Redirected input has no type-ahead: only the terminal's is discarded.
void DiscardTypeAhead();
