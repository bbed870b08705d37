// What differs between terminals, read once from the terminfo entry of TERM: which
// kinds of sequence the renderer may send, the strings for keypad mode, and the key
// strings the entry gives. Without an entry, xterm's forms. What an
// entry leaves out but a terminal is known to do, the terminal kinds add.
#pragma once

#include <string>
#include <vector>

#include "display/video.hpp"
#include "platform/keyboard.hpp"

// The largest screen the renderer draws: an entry's strings are read for every
// position and count within it.
inline constexpr int kRenderedMaxRows = kDisplayMaxRows;
inline constexpr int kRenderedMaxColumns = kDisplayMaxColumns;

// A key of the terminal's entry: the bytes it sends for it.

struct TerminalKeyString {
  std::string bytes;
  Key key;
};

struct TerminalCapabilities {
  // cup, and clearing by ed or a clear that holds CSI 2 J: without them no escape
  // sequence is sent at all
  bool place_cursor;
  bool background_erase;    // bce: erasing fills with the current background
  bool colours;             // at least the eight ANSI colours
  bool move_to_column;      // hpa, CSI n G
  bool move_to_row;         // vpa, CSI n d
  bool move_relative;       // cuf and cub, CSI n C and CSI n D
  bool scroll_region;       // csr, CSI top;bottom r (and CSI r for the whole screen)
  bool erase_line;          // el, CSI K
  bool erase_below;         // ed, CSI J
  bool insert_delete;       // ich and dch, CSI n @ and CSI n P
  bool erase_characters;    // ech, CSI n X
  bool repeat_character;    // rep, CSI n b
  bool scroll_count;        // indn, CSI n S
  bool cursor_visibility;   // civis and cnorm, CSI ? 25 l and h
  bool linux_cursor_forms;  // the Linux console's CSI ? n c instead of CSI n SP q
  bool cursor_shapes;       // shapes are shown: Ss and Se, or the Linux console's forms
  // The terminal's own cursor may stay unseen on the black screen whatever it reports:
  // the cursor is drawn into its cell whatever the answers say (see CursorFormsFor).
  bool draws_cursor;
  // The cursor is another terminal's, which this one neither asks nor reports on: a
  // silence to the start's question then says nothing about it.
  bool cursor_passed_on = false;
  // The shape the terminal reports while it has its configured one, whatever that is
  // (kitty says 1 for a configured bar too): CSI 0 SP q gives that back. -1: none.
  int default_style_report = -1;
  std::string keypad_on;   // smkx
  std::string keypad_off;  // rmkx
  // The cursor made light grey, and the terminal's own colour given back: OSC 12 and
  // OSC 112 where Cs and Cr say so, else a terminal kind's forms; empty: left alone.
  std::string cursor_colour_set;
  std::string cursor_colour_reset;
  std::vector<TerminalKeyString> keys;
};

// The entry of TERM, read once.
const TerminalCapabilities& CurrentTerminalCapabilities();
// What the screen is drawn with and the start asks about: the entry of TERM, less its
// colours where NO_COLOR refuses them.
TerminalCapabilities DrawnTerminalCapabilities();
// Whether the terminal's characters are UTF-8: always inside tmux; elsewhere a locale
// whose name says so counts, even where the system lacks that locale, else the codeset
// of the locale set.
bool TerminalUsesUtf8();

// The entry of the terminal named term (nullptr: TERM). Without one, xterm's forms.
TerminalCapabilities ReadTerminalCapabilities(const char* term);
// What is sent when no entry describes the terminal.
TerminalCapabilities XtermCapabilities();
// What the terminal named term is known to do beyond its entry, added to found: by the
// name, or else by the variable that an emulator sets in its shells so that programs can
// tell it: only one kind's, as more mean that some were inherited; inside a multiplexer
// they name the terminal outside it and do not count.
void AddTerminalKindForms(TerminalCapabilities& found, const char* term);
// The cursor colour's forms for a terminal whose entry has Cs and Cr.
void SetDynamicCursorColour(TerminalCapabilities& found);
