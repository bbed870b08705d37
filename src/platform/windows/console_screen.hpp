// What the Windows screen gives the keyboard, beside the seam's flush: the console
// drawn afresh after a resize, which arrives among the key events.
#pragma once

// The window's size read again, everything drawn afresh.
void RedrawDisplay();
