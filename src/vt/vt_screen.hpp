// What the VT screen gives the system that takes it, beside the seam's flush: the
// terminal drawn afresh after one of its events. Only a system's key wait calls it.
#pragma once

// After a terminal event (a resize, a continue): the terminal's size read again,
// everything drawn afresh.
void RedrawDisplay();
