// Its divisions, in order:
//   the tables of keys: the finals that CSI and SS3 share, those of each alone, the
//   keypad, and the numbered CSI ~ keys;
//   settling a key or waiting for more, and the bytes a sequence is made of;
//   the decoders: CSI, SS3, UTF-8, the entry's own key strings, control strings, Esc;
//   DecodeKey.
#include "vt/key_decoder.hpp"

#include <algorithm>
#include <string_view>

#include "display/glyphs.hpp"

namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kBellByte = 0x07;

// How a modifier parameter reads for the key table: only Ctrl has keys of its own.
enum class Modifier { None, Ctrl, Other };

// One key the terminals have sequences for. A function key rings with any modifier;
// other keys have at most a Ctrl form, and any other modifier makes them unused keys.
struct KeyRow {
  KeyName plain;
  KeyName with_ctrl;
  std::uint8_t function;  // 1 to 12 for a function key, else 0
  bool shifted;           // a function key that comes only with Shift
};

constexpr KeyRow Plain(KeyName plain, KeyName with_ctrl = KeyName::Ignored) {
  return {plain, with_ctrl, 0, false};
}
constexpr KeyRow FunctionKey(std::uint8_t number) {
  return {KeyName::Function, KeyName::Ignored, number, false};
}
// rxvt and the Linux console send Shift+F3 to Shift+F10 as F13 to F20.
constexpr KeyRow ShiftedFunction(std::uint8_t number) {
  return {KeyName::ModifiedFunction, KeyName::Ignored, number, true};
}

struct FinalRow {
  std::uint8_t final;
  KeyRow row;
};

// The finals CSI [1;m] and SS3 [m] share: xterm's cursor and PC-style keys (SS3 in
// application cursor mode) and F1-F4 (konsole puts a modifier digit before SS3's).
constexpr FinalRow kCursorFinals[] = {
    {'A', Plain(KeyName::Up)},
    {'B', Plain(KeyName::Down)},
    {'C', Plain(KeyName::Right, KeyName::CtrlRight)},
    {'D', Plain(KeyName::Left, KeyName::CtrlLeft)},
    {'H', Plain(KeyName::Home, KeyName::CtrlHome)},
    {'F', Plain(KeyName::End, KeyName::CtrlEnd)},
    {'P', FunctionKey(1)},
    {'Q', FunctionKey(2)},
    {'R', FunctionKey(3)},
    {'S', FunctionKey(4)},
};

// CSI Z is Shift+Tab everywhere.
constexpr FinalRow kCsiOnlyFinals[] = {
    {'Z', Plain(KeyName::ShiftTab)},
};

// rxvt's Ctrl+arrows as lower-case SS3 finals.
constexpr FinalRow kSs3OnlyFinals[] = {
    {'a', Plain(KeyName::Ignored)},
    {'b', Plain(KeyName::Ignored)},
    {'c', Plain(KeyName::CtrlRight)},
    {'d', Plain(KeyName::CtrlLeft)},
};

// The keypad in application mode types its characters.
struct KeypadRow {
  std::uint8_t final;
  std::uint8_t code;
};
constexpr KeypadRow kKeypad[] = {
    {'M', 13},  {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'},
    {'n', '.'}, {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'},
    {'t', '4'}, {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

struct NumberRow {
  int number;
  KeyRow row;
};

// CSI n [;m] ~ (and rxvt's CSI n ^ for Ctrl, n $ for Shift, n @ for Ctrl+Shift).
// 1/4 are Home/End on the Linux console, screen and tmux; 7/8 on rxvt.
constexpr NumberRow kNumberedKeys[] = {
    {1, Plain(KeyName::Home, KeyName::CtrlHome)},
    {2, Plain(KeyName::Insert)},
    {3, Plain(KeyName::Delete)},
    {4, Plain(KeyName::End, KeyName::CtrlEnd)},
    {5, Plain(KeyName::PageUp, KeyName::CtrlPageUp)},
    {6, Plain(KeyName::PageDown, KeyName::CtrlPageDown)},
    {7, Plain(KeyName::Home, KeyName::CtrlHome)},
    {8, Plain(KeyName::End, KeyName::CtrlEnd)},
    {11, FunctionKey(1)},
    {12, FunctionKey(2)},
    {13, FunctionKey(3)},
    {14, FunctionKey(4)},
    {15, FunctionKey(5)},
    {17, FunctionKey(6)},
    {18, FunctionKey(7)},
    {19, FunctionKey(8)},
    {20, FunctionKey(9)},
    {21, FunctionKey(10)},
    {23, FunctionKey(11)},
    {24, FunctionKey(12)},
    {25, ShiftedFunction(3)},
    {26, ShiftedFunction(4)},
    {28, ShiftedFunction(5)},
    {29, ShiftedFunction(6)},
    {31, ShiftedFunction(7)},
    {32, ShiftedFunction(8)},
    {33, ShiftedFunction(9)},
    {34, ShiftedFunction(10)},
};

constexpr Key kIgnored{KeyName::Ignored, 0};
constexpr Key kAltBell{KeyName::AltBell, 0};

// Parameters above this are no key of any terminal; capping keeps the count bounded.
constexpr int kLargestParameter = 9999;

DecodedKey Settled(Key key, std::size_t consumed) {
  return {key, consumed};
}
DecodedKey NeedMore() {
  return {kIgnored, 0};
}
// An unfinished sequence: wait for the rest, or swallow what came once nothing follows.
DecodedKey Unfinished(std::size_t length, bool timed_out, Key settled = kIgnored) {
  return timed_out ? Settled(settled, length) : NeedMore();
}

bool IsFinalByte(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
bool IsParameterByte(std::uint8_t byte) {
  return byte >= 0x30 && byte <= 0x3F;
}
bool IsIntermediateByte(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x2F;
}

Modifier ModifierOf(int parameter) {
  if (parameter <= 1) return Modifier::None;  // 0 stands for an absent parameter
  return parameter == 5 ? Modifier::Ctrl : Modifier::Other;
}

Key KeyOf(const KeyRow& row, Modifier modifier) {
  if (row.function != 0) {
    const bool modified = row.shifted || modifier != Modifier::None;
    return {modified ? KeyName::ModifiedFunction : KeyName::Function, row.function};
  }
  switch (modifier) {
    case Modifier::None:
      return {row.plain, 0};
    case Modifier::Ctrl:
      return {row.with_ctrl, 0};
    case Modifier::Other:
      break;
  }
  return kIgnored;
}

template <typename Row>
const Row* FindFinal(std::span<const Row> rows, std::uint8_t final) {
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [final](const Row& row) { return row.final == final; });
  return found == rows.end() ? nullptr : &*found;
}

// The row of a final among the keys CSI and SS3 share, or among those of its own.
const FinalRow* FindCursorFinal(std::span<const FinalRow> own_finals, std::uint8_t final) {
  if (const FinalRow* row = FindFinal<FinalRow>(kCursorFinals, final)) return row;
  return FindFinal<FinalRow>(own_finals, final);
}

// The parameter part of a control sequence: up to two decimal numbers. Anything else
// in it (private markers, sub-parameters, more numbers) makes the sequence unknown.
struct Parameters {
  int values[2] = {0, 0};
  int count = 0;
  bool understood = true;
};

Parameters ReadParameters(std::span<const std::uint8_t> bytes) {
  Parameters parameters;
  bool in_number = false;
  for (const std::uint8_t byte : bytes) {
    if (byte >= '0' && byte <= '9') {
      if (!in_number) {
        if (parameters.count == 2) {
          parameters.understood = false;
          break;
        }
        ++parameters.count;
        in_number = true;
      }
      int& value = parameters.values[parameters.count - 1];
      value = std::min(value * 10 + (byte - '0'), kLargestParameter);
    } else if (byte == ';') {
      if (!in_number) {
        if (parameters.count == 2) {
          parameters.understood = false;
          break;
        }
        ++parameters.count;  // an empty parameter reads as its default
      }
      in_number = false;
    } else {
      parameters.understood = false;
      break;
    }
  }
  return parameters;
}

// The key of a complete CSI sequence, its parameters already read.
Key CsiKey(const Parameters& parameters, std::uint8_t final, bool intermediates) {
  if (!parameters.understood || intermediates) return kIgnored;
  const int first = parameters.values[0];
  const int second = parameters.values[1];
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    const auto found = std::find_if(std::begin(kNumberedKeys), std::end(kNumberedKeys),
                                    [first](const NumberRow& row) { return row.number == first; });
    if (found == std::end(kNumberedKeys)) return kIgnored;
    if (final != '~' && parameters.count > 1) return kIgnored;
    const Modifier modifier = final == '~'   ? ModifierOf(second)
                              : final == '^' ? Modifier::Ctrl
                                             : Modifier::Other;
    return KeyOf(found->row, modifier);
  }
  // st sends these for Del and Ins until keypad transmit mode is on.
  if (final == 'P' && parameters.count == 0) return {KeyName::Delete, 0};
  if (final == 'h' && parameters.count == 1 && first == 4) return {KeyName::Insert, 0};
  const FinalRow* row = FindCursorFinal(kCsiOnlyFinals, final);
  if (row == nullptr || first > 1) return kIgnored;
  return KeyOf(row->row, ModifierOf(second));
}

// bytes starts with ESC [.
DecodedKey DecodeCsi(std::span<const std::uint8_t> bytes, bool timed_out) {
  const std::size_t length = bytes.size();
  // The Linux console's F1-F5: CSI [ A to CSI [ E.
  if (length > 2 && bytes[2] == '[') {
    if (length == 3) return Unfinished(3, timed_out);
    const std::uint8_t final = bytes[3];
    if (final < 0x20 || final > 0x7E) return Settled(kIgnored, 3);
    if (final >= 'A' && final <= 'E') {
      return Settled({KeyName::Function, static_cast<std::uint8_t>(final - 'A' + 1)}, 4);
    }
    return Settled(kIgnored, 4);
  }
  std::size_t index = 2;
  while (index < length && IsParameterByte(bytes[index])) ++index;
  const std::size_t parameters_end = index;
  // rxvt ends Shift+key sequences in '$', which is otherwise an intermediate byte.
  if (index < length && bytes[index] == '$') {
    return Settled(CsiKey(ReadParameters(bytes.subspan(2, parameters_end - 2)), '$', false),
                   index + 1);
  }
  while (index < length && IsIntermediateByte(bytes[index])) ++index;
  if (index == length) return Unfinished(length, timed_out);
  const std::uint8_t final = bytes[index];
  // A byte that cannot stand in a sequence breaks it off; that byte is a key of its own.
  if (!IsFinalByte(final)) return Settled(kIgnored, index);
  return Settled(
      CsiKey(ReadParameters(bytes.subspan(2, parameters_end - 2)), final, index > parameters_end),
      index + 1);
}

// bytes starts with ESC O.
DecodedKey DecodeSs3(std::span<const std::uint8_t> bytes, bool timed_out) {
  const std::size_t length = bytes.size();
  // Taken alone, ESC O is Alt+O.
  if (length == 2) return Unfinished(2, timed_out, kAltBell);
  if (bytes[2] < 0x20 || bytes[2] > 0x7E) return Settled(kAltBell, 2);
  std::size_t index = 2;
  while (index < length && IsParameterByte(bytes[index])) ++index;
  const std::size_t parameters_end = index;
  while (index < length && IsIntermediateByte(bytes[index])) ++index;
  if (index == length) return Unfinished(length, timed_out);
  const std::uint8_t final = bytes[index];
  if (!IsFinalByte(final)) return Settled(kIgnored, index);
  const std::size_t consumed = index + 1;
  const Parameters parameters = ReadParameters(bytes.subspan(2, parameters_end - 2));
  if (!parameters.understood || index > parameters_end || parameters.count > 1) {
    return Settled(kIgnored, consumed);
  }
  const Modifier modifier = ModifierOf(parameters.values[0]);
  if (const KeypadRow* keypad = FindFinal<KeypadRow>(kKeypad, final)) {
    return Settled(modifier == Modifier::None ? Key{KeyName::Character, keypad->code} : kIgnored,
                   consumed);
  }
  const FinalRow* row = FindCursorFinal(kSs3OnlyFinals, final);
  return Settled(row == nullptr ? kIgnored : KeyOf(row->row, modifier), consumed);
}

constexpr Key kUnknown{KeyName::Character, kUnknownCharacter};

// bytes starts with a byte of 0x80 or above. UTF-8 typed or pasted from the screen
// comes back as the code whose glyph it is; any other character, and bytes that are
// not UTF-8, as the unknown character.
DecodedKey DecodeUtf8(std::span<const std::uint8_t> bytes, bool timed_out) {
  const std::uint8_t lead = bytes[0];
  std::size_t sequence_length = 0;
  char32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    sequence_length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    sequence_length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    sequence_length = 4;
    point = lead & 0x07;
  } else {
    return Settled(kUnknown, 1);
  }
  for (std::size_t index = 1; index < sequence_length; ++index) {
    if (index == bytes.size()) return Unfinished(index, timed_out, kUnknown);
    if ((bytes[index] & 0xC0) != 0x80) return Settled(kUnknown, index);
    point = (point << 6) | (bytes[index] & 0x3F);
  }
  const int code = CodeOfGlyph(point);
  if (code < 0) return Settled(kUnknown, sequence_length);
  // A glyph of a control code would act as that key.
  if (code < 128) return Settled(kIgnored, sequence_length);
  return Settled({KeyName::Character, static_cast<std::uint8_t>(code)}, sequence_length);
}

// The entry's key string that the bytes start with.
const TerminalKeyString* FindKeyString(std::span<const std::uint8_t> bytes,
                                       std::span<const TerminalKeyString> key_strings) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (const TerminalKeyString& key_string : key_strings) {
    if (text.starts_with(key_string.bytes)) return &key_string;
  }
  return nullptr;
}

bool IsAltBellKey(std::uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '=';
}

// bytes starts with ESC P or ESC ]: a device control string or an operating system
// command, up to ST (or BEL, for the command), which only a terminal sends (an answer to
// the start's question that came too late); never typed. Taken alone, ESC P is Alt+P
// and ESC ] Alt with punctuation.
DecodedKey DecodeControlString(std::span<const std::uint8_t> bytes, bool timed_out) {
  const std::size_t length = bytes.size();
  const bool command = bytes[1] == ']';
  if (length == 2) return Unfinished(2, timed_out, command ? kIgnored : kAltBell);
  for (std::size_t index = 2; index < length; ++index) {
    const std::uint8_t byte = bytes[index];
    if (byte == kEscape) {
      if (index + 1 == length) return Unfinished(length, timed_out);
      // Another ESC breaks the string off and starts a key of its own.
      return Settled(kIgnored, bytes[index + 1] == '\\' ? index + 2 : index);
    }
    if (command && byte == kBellByte) return Settled(kIgnored, index + 1);
    if (byte < 0x20 || byte > 0x7E) return Settled(kIgnored, index);
  }
  return Unfinished(length, timed_out);
}

// bytes starts with ESC.
DecodedKey DecodeEscape(std::span<const std::uint8_t> bytes, bool timed_out) {
  if (bytes.size() == 1) return Unfinished(1, timed_out, {KeyName::Character, kEscape});
  const std::uint8_t next = bytes[1];
  if (next == '[') return DecodeCsi(bytes, timed_out);
  if (next == 'O') return DecodeSs3(bytes, timed_out);
  if (next == 'P' || next == ']') return DecodeControlString(bytes, timed_out);
  if (next == kEscape) {
    // ESC before a sequence is Alt with that key (rxvt); otherwise the first ESC is Esc.
    if (bytes.size() == 2 && !timed_out) return NeedMore();
    if (bytes.size() > 2 && (bytes[2] == '[' || bytes[2] == 'O')) {
      const DecodedKey inner = DecodeEscape(bytes.subspan(1), timed_out);
      if (inner.consumed == 0) return inner;
      const bool function =
          inner.key.name == KeyName::Function || inner.key.name == KeyName::ModifiedFunction;
      return Settled(function ? Key{KeyName::ModifiedFunction, inner.key.code} : kIgnored,
                     inner.consumed + 1);
    }
    return Settled({KeyName::Character, kEscape}, 1);
  }
  if (IsAltBellKey(next)) return Settled(kAltBell, 2);
  if (next == kTab) return Settled({KeyName::ShiftTab, 0}, 2);  // the Linux console's back-tab
  // Esc quickly followed by a control key is the two keys: a Ctrl+C or an Enter typed
  // right after Esc must not be lost as an Alt combination.
  if (next < 0x20) return Settled({KeyName::Character, kEscape}, 1);
  if (next >= 0x80) {
    const DecodedKey inner = DecodeUtf8(bytes.subspan(1), timed_out);
    if (inner.consumed == 0) return inner;
    return Settled(kIgnored, inner.consumed + 1);
  }
  return Settled(kIgnored, 2);  // Alt with punctuation: no use here
}

}  // namespace

DecodedKey DecodeKey(std::span<const std::uint8_t> bytes, bool timed_out,
                     const KeyEncoding& encoding) {
  const std::uint8_t first = bytes[0];
  if (const TerminalKeyString* found = FindKeyString(bytes, encoding.key_strings)) {
    return Settled(found->key, found->bytes.size());
  }
  if (first == kEscape) {
    // Alt with a character beyond ASCII has no use; its bytes go with it.
    if (!encoding.utf8 && bytes.size() > 1 && bytes[1] >= 0x80) return Settled(kIgnored, 2);
    return DecodeEscape(bytes, timed_out);
  }
  if (first == 0x7F || first == 0x08) return Settled({KeyName::Backspace, 0}, 1);
  if (first == '\n' && encoding.line_feed_is_enter) return Settled({KeyName::Character, 13}, 1);
  if (first >= 0x80 && encoding.utf8) return DecodeUtf8(bytes, timed_out);
  return Settled({KeyName::Character, first}, 1);
}
