// What the POSIX keyboard and signal handlers share with the POSIX terminal: the
// descriptor keys are read from, and terminal events (a resize, a continue, the end of
// a stop) noted async-signal-safely and taken by whoever waits for a key.
#pragma once

#include <cstddef>
#include <cstdint>

bool TerminalPresent();    // a terminal to draw on
int KeyboardDescriptor();  // where keys are read without blocking; -1 without a terminal
// Another group has the terminal now: a read refused then is no end of input.
bool TerminalInBackground();
// Another job's for good: the run ends, and nothing is drawn or read any more.
bool TerminalIsAnotherJobs();

// Signals (a resize, a continue) only note an event here, async-signal-safely; the
// descriptor becomes readable, and whoever waits for a key redraws once taken.
void NoteTerminalEvent();
void NoteTerminalContinued();
// A stop's handler goes on, continued or not stopped at all (an orphaned process group
// ignores the stop): the terminal given back for the stop is taken again where the keys
// are waited for.
void NoteTerminalStopEnded();
// What the run held before a stop's handler gave the terminal back; after the stop, the
// handler takes back at once what the run held, where the run is in the foreground
// (else the wait for a key takes it once the run is). Async-signal-safe.
struct TerminalHeld {
  bool raw;
  bool screen;
  std::size_t restore_length;
};
TerminalHeld TerminalHeldNow();
void TakeTerminalBackAfterStop(const TerminalHeld& before);
int TerminalEventDescriptor();
// A hold stands until a key is read or a signal is noted: the next one asks the
// terminal again whether the run has it, raw.
void NoteKeysRead();
// Keys that the line discipline took in the modes given back for a stop, read as the
// keys they were. A Ctrl+C or Ctrl+\ made a signal is noted by the signal's handler
// (true when the run reads keys from the terminal then, and so takes it as a key) and
// taken by the next read; a carriage return made a line feed is one again.
bool NoteKeyTypedAsSignal(int signal_number);
bool KeyTypedAsSignalWaiting();
// Appends the keys noted to room, as many as fit; the count appended.
std::size_t TakeKeysTypedAsSignals(std::uint8_t* room, std::size_t size);
void RestoreTypedKeys(std::uint8_t* bytes, std::size_t count);
// With the rest of the type-ahead.
void DiscardKeysTypedAsSignals();
// Empties the descriptor; true when an event had been noted.
bool TakeTerminalEvents();

// The seam's EnterRawMode, less the question that the keyboard asks after it: from now
// on the keys' terminal is raw whenever the run holds it, held at once. True once, the
// first time it is held raw where the keys' terminal is the screen's, as the answers to
// a question come back with the keys.
bool HoldKeysRaw();
