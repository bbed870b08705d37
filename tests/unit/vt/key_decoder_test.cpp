/*
 * Checks the decoder that turns a terminal's bytes into keys. DecodeKey looks at the start of a
 * buffer and returns one key with the number of bytes it took, or 0 bytes when more must come
 * first. DecodeReads wraps it in the reader's loop, and a shared table of byte strings and
 * expected keys is run through it whole, cut in two and byte by byte. Further tests call DecodeKey
 * directly to see when it waits and how the encoding settings change its answer, and a last one
 * feeds it random bytes.
 */
#include "vt/key_decoder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// Googletest finds this by argument-dependent lookup, so it stands in the global namespace beside
// Key and not in the unnamed one below. The casts print numbers; without them an 8-bit code would
// come out as a raw character.
void PrintTo(const Key& key, std::ostream* out) {
  *out << "{" << static_cast<int>(key.name) << "," << static_cast<int>(key.code) << "}";
}

namespace {

using Bytes = std::string;

// Decodes what a terminal sent as the keyboard reader does: after each read, every key
// that is complete; once nothing more comes, whatever is left.
std::vector<Key> DecodeReads(const std::vector<Bytes>& reads) {
  // Holds what has arrived but is not yet decoded. The start of a sequence stays here between
  // reads: after "\x1b" alone nothing is taken, and a later "[A" completes the three bytes of Up.
  std::vector<std::uint8_t> buffer;
  std::vector<Key> keys;
  // Takes keys from the front until the buffer is empty or the decoder asks for more. With
  // timed_out set the decoder may no longer wait, so a lone Esc becomes code 27 instead of the
  // possible start of a sequence.
  auto drain = [&](bool timed_out) {
    while (!buffer.empty()) {
      const DecodedKey decoded = DecodeKey(buffer, timed_out);
      // Zero bytes taken means an unfinished sequence, which is normal before the timeout and a
      // failure after it. Returning in both cases keeps a decoder that makes no progress from
      // looping here forever.
      if (decoded.consumed == 0) {
        EXPECT_FALSE(timed_out) << "no progress once nothing more comes";
        return;
      }
      // Taking more than the buffer holds would make the erase below run past its end.
      EXPECT_LE(decoded.consumed, buffer.size());
      keys.push_back(decoded.key);
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(decoded.consumed));
    }
  };
  for (const Bytes& read : reads) {
    // Added behind any leftover bytes, so a sequence cut between reads is seen in one piece.
    buffer.insert(buffer.end(), read.begin(), read.end());
    drain(false);
  }
  // The only call that lets the decoder give up waiting; the table's unfinished cases, such as
  // "\x1b[1;", get their key here.
  drain(true);
  return keys;
}

// A typed character by its code page 437 code, not by the bytes sent: "\xc3\xa9" is expected as
// Char(0x82).
Key Char(std::uint8_t code) {
  return {KeyName::Character, code};
}
Key Named(KeyName name, std::uint8_t code = 0) {
  return {name, code};
}
// These constants are used to build kCases, and objects in one file are initialised from top to
// bottom, so they must stay above it.
const Key kIgnored = Named(KeyName::Ignored);
const Key kAlt = Named(KeyName::AltBell);
// What a character without a code page 437 glyph, or a byte that is not valid UTF-8, is typed as,
// so that the press is not lost without a trace.
const Key kUnknown = Char(kUnknownCharacter);
Key F(std::uint8_t number) {
  return Named(KeyName::Function, number);
}
// The number is that of the function key, whichever modifier was held: Shift+F1, Ctrl+F1 and
// Alt+F1 are all ModF(1).
Key ModF(std::uint8_t number) {
  return Named(KeyName::ModifiedFunction, number);
}

struct Case {
  const char* what;
  // A std::string, so it can hold a NUL; that case is built as Bytes(1, '\0'), because a literal
  // would end at the NUL.
  Bytes bytes;
  // Keys in the order they must come out. One string may give several: Esc followed at once by
  // Enter is {Char(27), Char(13)}.
  std::vector<Key> keys;
};

// Kept as a string of its own because a hex escape takes in all hex digits that follow: "\x1ba"
// would be read as one number, while E + "a" is Esc and then the letter.
const Bytes E = "\x1b";

// Shared by the one-read and the split-read tests, so a new row must hold however its bytes are
// cut. A sequence that is not understood gives one ignored key, and what breaks it off is still
// decoded: "\x1b[1;\r" is kIgnored and then Enter.
const std::vector<Case> kCases = {
    // Plain bytes.
    {"letter", "a", {Char('a')}},
    {"DEL is Backspace", "\x7f", {Named(KeyName::Backspace)}},
    {"BS is Backspace", "\x08", {Named(KeyName::Backspace)}},
    {"Ctrl+C stays a byte", "\x03", {Char(3)}},
    {"Ctrl+2 is NUL", Bytes(1, '\0'), {Char(0)}},
    {"Enter", "\r", {Char(13)}},
    {"lone Esc", E, {Char(27)}},
    {"Esc twice", E + E, {Char(27), Char(27)}},
    // Cursor keys, normal and application mode.
    {"Up", E + "[A", {Named(KeyName::Up)}},
    {"Down", E + "[B", {Named(KeyName::Down)}},
    {"Right", E + "[C", {Named(KeyName::Right)}},
    {"Left", E + "[D", {Named(KeyName::Left)}},
    {"app Up", E + "OA", {Named(KeyName::Up)}},
    {"app Down", E + "OB", {Named(KeyName::Down)}},
    {"app Right", E + "OC", {Named(KeyName::Right)}},
    {"app Left", E + "OD", {Named(KeyName::Left)}},
    {"xterm Home", E + "[H", {Named(KeyName::Home)}},
    {"xterm End", E + "[F", {Named(KeyName::End)}},
    {"app Home", E + "OH", {Named(KeyName::Home)}},
    {"app End", E + "OF", {Named(KeyName::End)}},
    {"console Home", E + "[1~", {Named(KeyName::Home)}},
    {"console End", E + "[4~", {Named(KeyName::End)}},
    {"rxvt Home", E + "[7~", {Named(KeyName::Home)}},
    {"rxvt End", E + "[8~", {Named(KeyName::End)}},
    {"Ins", E + "[2~", {Named(KeyName::Insert)}},
    {"Del", E + "[3~", {Named(KeyName::Delete)}},
    {"st Ins, keypad transmit off", E + "[4h", {Named(KeyName::Insert)}},
    {"st Del, keypad transmit off", E + "[P", {Named(KeyName::Delete)}},
    {"other modes set", E + "[3h", {kIgnored}},
    {"PgUp", E + "[5~", {Named(KeyName::PageUp)}},
    {"PgDn", E + "[6~", {Named(KeyName::PageDown)}},
    // Ctrl forms: xterm parameters and rxvt's own.
    {"xterm Ctrl+Left", E + "[1;5D", {Named(KeyName::CtrlLeft)}},
    {"xterm Ctrl+Right", E + "[1;5C", {Named(KeyName::CtrlRight)}},
    {"xterm Ctrl+Home", E + "[1;5H", {Named(KeyName::CtrlHome)}},
    {"xterm Ctrl+End", E + "[1;5F", {Named(KeyName::CtrlEnd)}},
    {"xterm Ctrl+PgUp", E + "[5;5~", {Named(KeyName::CtrlPageUp)}},
    {"xterm Ctrl+PgDn", E + "[6;5~", {Named(KeyName::CtrlPageDown)}},
    {"rxvt Ctrl+Left", E + "Od", {Named(KeyName::CtrlLeft)}},
    {"rxvt Ctrl+Right", E + "Oc", {Named(KeyName::CtrlRight)}},
    {"rxvt Ctrl+Home", E + "[7^", {Named(KeyName::CtrlHome)}},
    {"rxvt Ctrl+End", E + "[8^", {Named(KeyName::CtrlEnd)}},
    {"rxvt Ctrl+PgUp", E + "[5^", {Named(KeyName::CtrlPageUp)}},
    {"rxvt Ctrl+PgDn", E + "[6^", {Named(KeyName::CtrlPageDown)}},
    {"Shift+Tab", E + "[Z", {Named(KeyName::ShiftTab)}},
    {"console back-tab", E + "\t", {Named(KeyName::ShiftTab)}},
    // Function keys.
    {"F1 SS3", E + "OP", {F(1)}},
    {"F4 SS3", E + "OS", {F(4)}},
    {"F1 rxvt", E + "[11~", {F(1)}},
    {"F4 rxvt", E + "[14~", {F(4)}},
    {"F1 console", E + "[[A", {F(1)}},
    {"F5 console", E + "[[E", {F(5)}},
    {"F5", E + "[15~", {F(5)}},
    {"F6", E + "[17~", {F(6)}},
    {"F10", E + "[21~", {F(10)}},
    {"F11", E + "[23~", {F(11)}},
    {"F12", E + "[24~", {F(12)}},
    {"Shift+F1 xterm", E + "[1;2P", {ModF(1)}},
    {"Ctrl+F1 xterm", E + "[1;5P", {ModF(1)}},
    {"Alt+F1 xterm", E + "[1;3P", {ModF(1)}},
    {"Shift+F5 xterm", E + "[15;2~", {ModF(5)}},
    {"Ctrl+F12 xterm", E + "[24;5~", {ModF(12)}},
    {"Shift+F1 konsole", E + "O2P", {ModF(1)}},
    {"Shift+F3 rxvt", E + "[25~", {ModF(3)}},
    {"Shift+F10 rxvt", E + "[34~", {ModF(10)}},
    {"Shift+F11 rxvt", E + "[23$", {ModF(11)}},
    {"Ctrl+F1 rxvt", E + "[11^", {ModF(1)}},
    {"Ctrl+Shift+F1 rxvt", E + "[23@", {ModF(11)}},
    {"Alt before F1", E + E + "OP", {ModF(1)}},
    // Alt with a key.
    {"Alt+a", E + "a", {kAlt}},
    {"Alt+Z", E + "Z", {kAlt}},
    {"Alt+5", E + "5", {kAlt}},
    {"Alt+minus", E + "-", {kAlt}},
    {"Alt+equals", E + "=", {kAlt}},
    {"Alt+O taken alone", E + "O", {kAlt}},
    {"Alt+full stop", E + ".", {kIgnored}},
    {"Alt+[ taken alone", E + "[", {kIgnored}},
    {"Alt+Up", E + E + "[A", {kIgnored}},
    {"Alt+e-acute", E + "\xc3\xa9", {kIgnored}},
    {"Esc, then Ctrl+C at once", E + "\x03", {Char(27), Char(3)}},
    {"Esc, then Enter at once", E + "\r", {Char(27), Char(13)}},
    // Keypad in application mode.
    {"keypad Enter", E + "OM", {Char(13)}},
    {"keypad 1", E + "Oq", {Char('1')}},
    {"keypad minus", E + "Om", {Char('-')}},
    // Keys without a use and sequences not understood: swallowed whole.
    {"Ctrl+Up", E + "[1;5A", {kIgnored}},
    {"Shift+Left", E + "[1;2D", {kIgnored}},
    {"rxvt Shift+Right", E + "[c", {kIgnored}},
    {"Ctrl+Del", E + "[3;5~", {kIgnored}},
    {"unknown number", E + "[99~", {kIgnored}},
    {"three parameters", E + "[1;2;3A", {kIgnored}},
    {"private report", E + "[?1;2c", {kIgnored}},
    {"paste start", E + "[200~", {kIgnored}},
    {"with intermediate", E + "[2 q", {kIgnored}},
    {"huge parameter", E + "[123456789012~", {kIgnored}},
    {"unfinished CSI", E + "[1;", {kIgnored}},
    {"unfinished console F", E + "[[", {kIgnored}},
    {"broken by a control byte", E + "[1;\r", {kIgnored, Char(13)}},
    {"broken by a new sequence", E + "[1" + E + "[A", {kIgnored, Named(KeyName::Up)}},
    // The terminal's answers to the start's question, when they come too late for it.
    {"cursor shape answer", E + "P1$r4 q" + E + "\\", {kIgnored}},
    {"shape answer then a digit", E + "P0$r" + E + "\\7", {kIgnored, Char('7')}},
    {"Alt+Shift+P", E + "P", {kAlt}},
    {"answer cut short", E + "P1$r4", {kIgnored}},
    {"answer broken by a key", E + "P1$" + E + "[A", {kIgnored, Named(KeyName::Up)}},
    {"cursor colour answer", E + "]12;rgb:cccc/cccc/cccc" + E + "\\", {kIgnored}},
    {"colour answer ended by BEL, then a digit", E + "]12;rgb:0/0/0\a7", {kIgnored, Char('7')}},
    {"Alt+]", E + "]", {kIgnored}},
    // UTF-8 back to the codes the screen shows.
    {"e acute", "\xc3\xa9", {Char(0x82)}},
    {"n tilde", "\xc3\xb1", {Char(0xA4)}},
    {"light shade", "\xe2\x96\x91", {Char(0xB0)}},
    {"no-break space", "\xc2\xa0", {Char(0xFF)}},
    {"pi", "\xcf\x80", {Char(0xE3)}},
    {"heart is no Ctrl+C", "\xe2\x99\xa5", {kIgnored}},
    // A character without a glyph, and bytes that are not UTF-8, still type something.
    {"euro has no code", "\xe2\x82\xac", {kUnknown}},
    {"four-byte", "\xf0\x9f\x98\x80", {kUnknown}},
    {"surrogate", "\xed\xa0\x80", {kUnknown}},
    {"stray continuation", "\x80", {kUnknown}},
    {"invalid lead", "\xff", {kUnknown}},
    {"Latin-1 e acute between digits",
     "1\xe9"
     "2",
     {Char('1'), kUnknown, Char('2')}},
    {"broken sequence",
     "\xc3"
     "a",
     {kUnknown, Char('a')}},
    {"cut short", "\xe2\x96", {kUnknown}},
    // Keys back to back in one read.
    {"sequence then text", E + "[Ax", {Named(KeyName::Up), Char('x')}},
    {"text then sequence", "1" + E + "[D2", {Char('1'), Named(KeyName::Left), Char('2')}},
};

TEST(KeyDecoder, DecodesEachSequenceInOneRead) {
  for (const Case& c : kCases) {
    EXPECT_EQ(DecodeReads({c.bytes}), c.keys) << c.what;
  }
}

TEST(KeyDecoder, SplitReadsDecodeAsOne) {
  for (const Case& c : kCases) {
    // Splits run from 1 to size - 1, leaving both parts nonempty: the six bytes of "\x1b[1;5D" are
    // cut in five places. A one-byte case has no split and only goes through the byte-by-byte run.
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      EXPECT_EQ(DecodeReads({c.bytes.substr(0, split), c.bytes.substr(split)}), c.keys)
          << c.what << " split at " << split;
    }
    std::vector<Bytes> single_bytes;
    // The decoder is asked again after each byte, so it must answer 0 at each point where the
    // sequence could still go on.
    for (const char byte : c.bytes) single_bytes.emplace_back(1, byte);
    EXPECT_EQ(DecodeReads(single_bytes), c.keys) << c.what << " byte by byte";
  }
}

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  // Several of these are complete keys if nothing follows, as the table shows: "\x1bO" is then
  // Alt+O. Before the timeout they must be held back, since a P would make that one F1.
  const std::vector<Bytes> prefixes = {E,          E + "[", E + "[1",          E + "[1;5",
                                       E + "O",    E + E,   E + "[[",          "\xe2",
                                       "\xe2\x96", E + "P", E + "P1$r2 q" + E, E + "]12;rgb:0"};
  for (const Bytes& prefix : prefixes) {
    const std::vector<std::uint8_t> bytes(prefix.begin(), prefix.end());
    EXPECT_EQ(DecodeKey(bytes, false).consumed, 0u) << prefix.size();
  }
}

// Outside a UTF-8 locale each byte above 127 is the character of that code; a
// terminal that cannot place the cursor may send LF for Enter; the entry's key strings
// come before the built-in forms.
TEST(KeyDecoder, EncodingsAndTheTerminalsKeyStrings) {
  // Both strings also have a built-in meaning, Ins and keypad 7, so the cases below can tell which
  // of the two wins.
  const std::vector<TerminalKeyString> key_strings = {
      {"\x1b[2~", Named(KeyName::Delete)},  // an entry that sends Del where others send Ins
      {"\x1bOw", Named(KeyName::End)},
  };
  const struct {
    const char* what;
    // In the order the cases fill it: whether the bytes are UTF-8, whether LF means Enter, and the
    // key strings of the terminal's entry.
    KeyEncoding encoding;
    Bytes bytes;
    Key key;
    // Checked as well as the key, because a wrong count would spoil the key after it. Outside
    // UTF-8 "\xc3\xa9" is two characters, so only 1 byte may be taken for the first.
    std::size_t consumed;
  } cases[] = {
      {"Latin-1 e acute", {false}, "\xe9", Char(0xE9), 1},
      {"byte 128", {false}, "\x80", Char(0x80), 1},
      {"not UTF-8 there", {false}, "\xc3\xa9", Char(0xC3), 1},
      {"Alt with a byte above 127", {false}, E + "\xe9", kIgnored, 2},
      {"LF as Enter", {true, true}, "\n", Char(13), 1},
      {"LF as Ctrl+J", {}, "\n", Char(10), 1},
      {"entry's Del", {true, false, key_strings}, E + "[2~", Named(KeyName::Delete), 4},
      {"entry's End over keypad 7", {true, false, key_strings}, E + "Ow", Named(KeyName::End), 3},
      {"built-in forms still", {true, false, key_strings}, E + "[3~", Named(KeyName::Delete), 4},
  };
  for (const auto& test : cases) {
    const std::vector<std::uint8_t> bytes(test.bytes.begin(), test.bytes.end());
    // Not timed out, so these keys must be settled at once, without waiting for more bytes.
    const DecodedKey decoded = DecodeKey(bytes, false, test.encoding);
    EXPECT_EQ(decoded.key, test.key) << test.what;
    EXPECT_EQ(decoded.consumed, test.consumed) << test.what;
  }
}

// Bytes of any kind: the decoder always settles them, never reads past them, and
// never turns the inside of an escape sequence into typed characters.
TEST(KeyDecoder, ArbitraryBytesAlwaysSettle) {
  // The fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 random(12345);
  // Esc stands here three times and "[" and ";" twice, which makes escape sequences more frequent
  // than an even choice would.
  const Bytes alphabet = E + E + E + "[[O;;0123456789~^$@ABCDHFPZac\r\t\x7f\x80\xc3\xe2\xa9";
  for (int round = 0; round < 20000; ++round) {
    Bytes bytes;
    const int length = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
    // The checks inside DecodeReads do half the work here: they fail if the decoder stalls after
    // the timeout or claims more bytes than there are.
    const std::vector<Key> keys = DecodeReads({bytes});
    // True only when the bytes begin with Esc and "[". Only the first key is judged, since
    // characters may rightly follow a finished sequence, as in "\x1b[Ax".
    if (bytes.rfind(E + "[", 0) == 0) {
      // An assertion that ends the test, because front() on an empty vector is undefined.
      ASSERT_FALSE(keys.empty());
      EXPECT_NE(keys.front().name, KeyName::Character) << "sequence typed as characters";
    }
  }
}

}  // namespace
