// What every system does to show the display memory: the terminal made to show it,
// sending only what differs, before every wait for a key and at every end. POSIX and
// the page draw through the VT renderer (vt/vt_screen.cpp); Windows through its console.
#pragma once

// Draws what differs on the terminal, in one write; called before every wait for a
// key and at every end. A terminal taken again (after a stop, or from someone else)
// is drawn afresh.
void FlushDisplay();
