// The terminfo reader. Its divisions, in order:
//   the entry's key strings;
//   reading a capability: its lookup, a safe expansion, and whether it speaks the ANSI
//   form the renderer sends for each of its parameters;
//   an entry's forms (FromEntry), the locale's codeset and tmux;
//   the functions of vt/terminal_capabilities.hpp that read TERM's entry.
#include "vt/terminal_capabilities.hpp"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/environment.hpp"
#include "platform/posix/terminal_entry.hpp"

extern "C" {
#include <unibilium.h>
}

namespace {

constexpr std::string_view kEscape = "\x1b";

struct KeyCapability {
  const char* name;
  Key key;
};

constexpr KeyCapability kKeyCapabilities[] = {
    {"kcuu1", {KeyName::Up, 0}},           {"kcud1", {KeyName::Down, 0}},
    {"kcuf1", {KeyName::Right, 0}},        {"kcub1", {KeyName::Left, 0}},
    {"khome", {KeyName::Home, 0}},         {"kend", {KeyName::End, 0}},
    {"kich1", {KeyName::Insert, 0}},       {"kdch1", {KeyName::Delete, 0}},
    {"kpp", {KeyName::PageUp, 0}},         {"knp", {KeyName::PageDown, 0}},
    {"kcbt", {KeyName::ShiftTab, 0}},      {"kLFT5", {KeyName::CtrlLeft, 0}},
    {"kRIT5", {KeyName::CtrlRight, 0}},    {"kHOM5", {KeyName::CtrlHome, 0}},
    {"kEND5", {KeyName::CtrlEnd, 0}},      {"kPRV5", {KeyName::CtrlPageUp, 0}},
    {"kNXT5", {KeyName::CtrlPageDown, 0}}, {"kf1", {KeyName::Function, 1}},
    {"kf2", {KeyName::Function, 2}},       {"kf3", {KeyName::Function, 3}},
    {"kf4", {KeyName::Function, 4}},       {"kf5", {KeyName::Function, 5}},
    {"kf6", {KeyName::Function, 6}},       {"kf7", {KeyName::Function, 7}},
    {"kf8", {KeyName::Function, 8}},       {"kf9", {KeyName::Function, 9}},
    {"kf10", {KeyName::Function, 10}},     {"kf11", {KeyName::Function, 11}},
    {"kf12", {KeyName::Function, 12}},
};

// The string of a capability by its name, standard or an extension of the entry's own.
const char* Lookup(const unibi_term* entry, std::string_view name) {
  for (int index = unibi_string_begin_ + 1; index < unibi_string_end_; ++index) {
    const auto capability = static_cast<unibi_string>(index);
    if (name == unibi_short_name_str(capability)) return unibi_get_str(entry, capability);
  }
  for (std::size_t index = 0; index < unibi_count_ext_str(entry); ++index) {
    const char* extension = unibi_get_ext_str_name(entry, index);
    if (extension != nullptr && name == extension) return unibi_get_ext_str(entry, index);
  }
  return nullptr;
}

// The library's expansion divides by whatever the string says, zero included: a
// string that divides at all is never expanded.
bool SafeToExpand(std::string_view format) {
  for (std::size_t at = 0; at + 1 < format.size(); ++at) {
    if (format[at] != '%') continue;
    if (format[at + 1] == '/' || format[at + 1] == 'm') return false;
    ++at;  // the character after a % is never the start of another
  }
  return true;
}

// The string expanded with these parameters, without its padding (the renderer never
// waits); false where it cannot be expanded or is longer than any sequence the renderer
// sends.
constexpr std::size_t kLongestExpansion = 64;
using Parameters = std::array<unibi_var_t, 9>;

bool ExpandWith(const char* format, Parameters parameters, std::string& text) {
  if (format == nullptr || !SafeToExpand(format)) return false;
  std::array<char, kLongestExpansion> buffer;
  const std::size_t length = unibi_run(format, parameters.data(), buffer.data(), buffer.size());
  text.assign(buffer.data(), std::min(length, buffer.size()));
  // A padding that the library does not take as one ($<.5>) is left in as text.
  return length <= buffer.size() && text.find("$<") == std::string::npos;
}

bool Expand(const char* format, std::initializer_list<int> numbers, std::string& text) {
  Parameters parameters = {};
  std::size_t count = 0;
  for (const int number : numbers) parameters[count++] = unibi_var_from_num(number);
  return ExpandWith(format, parameters, text);
}

std::string Csi(std::initializer_list<int> numbers, char final_byte) {
  std::string text = "\x1b[";
  for (const int number : numbers) {
    if (text.size() > 2) text += ';';
    text += std::to_string(number);
  }
  return text + final_byte;
}

// How the renderer gives a capability its parameters, and so which forms it expects.
enum class Given {
  Position,  // row and column from 0: CSI row;column final, from 1
  Region,    // the top row and a bottom row, from 0: CSI 1;bottom final
  Place,     // row or column from 0: CSI n final, from 1
  Count,     // a count from 1: CSI n final
  Repeat,    // a character and how often it shows: the character, then CSI count-1 final
};

struct AnsiForm {
  Given parameters;
  char final_byte;
};

bool Expands(const char* format, std::initializer_list<int> numbers, const std::string& wanted) {
  std::string text;
  return Expand(format, numbers, text) && text == wanted;
}

// Whether the string gives, for every parameter the renderer may send, the ANSI form
// that the renderer sends in its place.
bool SpeaksAnsi(const char* format, const AnsiForm& ansi) {
  const char final_byte = ansi.final_byte;
  switch (ansi.parameters) {
    case Given::Position:
      for (int row = 0; row < kRenderedMaxRows; ++row) {
        for (int column = 0; column < kRenderedMaxColumns; ++column) {
          if (!Expands(format, {row, column}, Csi({row + 1, column + 1}, final_byte))) return false;
        }
      }
      return true;
    case Given::Region:
      for (int bottom = 0; bottom < kRenderedMaxRows; ++bottom) {
        if (!Expands(format, {0, bottom}, Csi({1, bottom + 1}, final_byte))) return false;
      }
      return true;
    case Given::Place:
      for (int place = 0; place < kRenderedMaxColumns; ++place) {
        if (!Expands(format, {place}, Csi({place + 1}, final_byte))) return false;
      }
      return true;
    case Given::Count:
      for (int count = 1; count <= kRenderedMaxColumns; ++count) {
        if (!Expands(format, {count}, Csi({count}, final_byte))) return false;
      }
      return true;
    case Given::Repeat:
      for (int count = 2; count <= kRenderedMaxColumns; ++count) {
        std::string wanted = "x";
        wanted += Csi({count - 1}, final_byte);
        if (!Expands(format, {'x', count}, wanted)) return false;
      }
      return true;
  }
  return false;
}

// The renderer's cursor addressing: a terminal whose entry gives another is never drawn on.
constexpr AnsiForm kCursorAddress = {Given::Position, 'H'};

bool Speaks(const unibi_term* entry, const char* name, const AnsiForm& ansi) {
  const char* format = Lookup(entry, name);
  return format != nullptr && SpeaksAnsi(format, ansi);
}

// A string the renderer sends as the entry gives it: expanded without parameters, and
// not at all where it takes any (it comes out otherwise with them), or where it is longer
// than any terminal's would be, so that the restore keeps to its buffer.
std::string ControlString(const unibi_term* entry, const char* name) {
  constexpr std::size_t kLongest = 24;
  static char one[] = "1";
  Parameters strings = {};
  strings.fill(unibi_var_from_str(one));
  const char* format = Lookup(entry, name);
  std::string plain;
  std::string with_numbers;
  std::string with_strings;
  if (!Expand(format, {}, plain) || !Expand(format, {1, 1, 1, 1, 1, 1, 1, 1, 1}, with_numbers) ||
      !ExpandWith(format, strings, with_strings) || with_numbers != plain ||
      with_strings != plain || plain.size() > kLongest) {
    return {};
  }
  return plain;
}

// Contains a form the renderer sends on its own, as the entry sends it with more.
bool Contains(const unibi_term* entry, const char* name, std::string_view form) {
  return ControlString(entry, name).find(form) != std::string::npos;
}

// Is, padding aside, exactly the form the renderer sends.
bool Gives(const unibi_term* entry, const char* name, std::string_view form) {
  return ControlString(entry, name) == form;
}

TerminalCapabilities FromEntry(const unibi_term* entry) {
  TerminalCapabilities found = {};
  found.erase_line = Gives(entry, "el", "\x1b[K");
  found.erase_below = Gives(entry, "ed", "\x1b[J");
  // A terminal whose cursor addressing is not the renderer's, or that cannot be cleared
  // as the renderer clears, is written to as a stream.
  found.place_cursor = Speaks(entry, "cup", kCursorAddress) &&
                       (found.erase_below || Contains(entry, "clear", "\x1b[2J"));
  found.background_erase = unibi_get_bool(entry, unibi_back_color_erase) > 0;
  found.colours = unibi_get_num(entry, unibi_max_colors) >= 8 && Lookup(entry, "setaf") != nullptr;
  found.move_to_column = Speaks(entry, "hpa", {Given::Place, 'G'});
  found.move_to_row = Speaks(entry, "vpa", {Given::Place, 'd'});
  found.move_relative =
      Speaks(entry, "cuf", {Given::Count, 'C'}) && Speaks(entry, "cub", {Given::Count, 'D'});
  found.scroll_region = Speaks(entry, "csr", {Given::Region, 'r'});
  found.insert_delete =
      Speaks(entry, "ich", {Given::Count, '@'}) && Speaks(entry, "dch", {Given::Count, 'P'});
  found.erase_characters = Speaks(entry, "ech", {Given::Count, 'X'});
  found.repeat_character = Speaks(entry, "rep", {Given::Repeat, 'b'});
  found.scroll_count = Speaks(entry, "indn", {Given::Count, 'S'});
  found.cursor_visibility =
      Contains(entry, "civis", "\x1b[?25l") && Contains(entry, "cnorm", "\x1b[?25h");
  found.keypad_on = ControlString(entry, "smkx");
  found.keypad_off = ControlString(entry, "rmkx");
  // The Linux console keeps its cursor forms in cnorm, CSI ? 0 c being its default.
  found.linux_cursor_forms = Contains(entry, "cnorm", "\x1b[?0c");
  // A shape reset that takes no parameters shows the entry means the shapes (the reset
  // itself is never sent: CSI 0 SP q gives the user's own shape back instead).
  found.cursor_shapes = found.linux_cursor_forms ||
                        (Lookup(entry, "Ss") != nullptr && !ControlString(entry, "Se").empty());
  if (Lookup(entry, "Cs") != nullptr && Lookup(entry, "Cr") != nullptr) {
    SetDynamicCursorColour(found);
  }
  for (const KeyCapability& capability : kKeyCapabilities) {
    const char* bytes = Lookup(entry, capability.name);
    // A key string that is not a sequence would take a typed character's place.
    if (bytes != nullptr && std::strlen(bytes) > 1 &&
        std::string_view(bytes).starts_with(kEscape)) {
      found.keys.push_back({bytes, capability.key});
    }
  }
  return found;
}

TerminalCapabilities FromValidEntry(unibi_term* entry) {
  if (entry == nullptr) return XtermCapabilities();
  TerminalCapabilities found = FromEntry(entry);
  unibi_destroy(entry);
  return found;
}

bool NameSaysUtf8(const char* name) {
  return strcasestr(name, "utf-8") != nullptr || strcasestr(name, "utf8") != nullptr;
}

// tmux speaks UTF-8 to every pane, whatever the locale, and converts for its clients:
// its TERM names tmux or screen, and TMUX is set in the panes.
bool InsideTmux() {
  const char* term = EnvironmentValue("TERM");
  const std::string_view name = term != nullptr ? term : "";
  return EnvironmentValue("TMUX") != nullptr &&
         (name.starts_with("tmux") || name.starts_with("screen"));
}

}  // namespace

const TerminalCapabilities& CurrentTerminalCapabilities() {
  // Where neither stream is a terminal nothing is drawn, and no entry is read.
  static const TerminalCapabilities current =
      isatty(STDIN_FILENO) == 1 || isatty(STDOUT_FILENO) == 1 ? ReadTerminalCapabilities(nullptr)
                                                              : XtermCapabilities();
  return current;
}

bool TerminalUsesUtf8() {
  static const bool utf8 = [] {
    if (InsideTmux()) return true;
    // The first of these that is set names the locale of the character set.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* name = EnvironmentValue(variable);
      if (name == nullptr || *name == '\0') continue;
      if (NameSaysUtf8(name)) return true;
      break;
    }
    std::setlocale(LC_CTYPE, "");
    return NameSaysUtf8(nl_langinfo(CODESET));
  }();
  return utf8;
}

TerminalCapabilities ReadTerminalCapabilities(const char* term) {
  if (term == nullptr) term = EnvironmentValue("TERM");
  TerminalCapabilities found = term == nullptr || *term == '\0'
                                   ? XtermCapabilities()
                                   : ReadTerminalEntry(FindTerminalEntry(term));
  AddTerminalKindForms(found, term);
  return found;
}

TerminalCapabilities ReadTerminalEntry(std::string_view compiled) {
  return FromValidEntry(unibi_from_mem(compiled.data(), compiled.size()));
}
