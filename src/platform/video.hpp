// The display memory of the text screen (cells of code and attribute, the hardware
// cursor) and the renderer that keeps a terminal showing it, sending only what
// differs. With no terminal the display memory still exists and is not shown.
#pragma once

#include <cstdint>

enum class CursorShape { Normal, Insert };

// Draws what differs on the terminal, in one write; called before every wait for a
// key and at every end.
void FlushDisplay();
// The console bell, sent with the next flush.
void SoundBell();
// Text written through the system's console output (the reports): teletype rules at
// the hardware cursor, into the display memory.
void TeletypeOutput(std::uint8_t code);
