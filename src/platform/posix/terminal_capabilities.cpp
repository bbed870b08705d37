#include "vt/terminal_capabilities.hpp"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

// term.h defines a macro for every capability name: it comes last, and nothing here
// is named after a capability.
#include <curses.h>
#include <term.h>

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

// The string without its padding ($<5> and the like): the renderer never waits.
std::string StringCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string text;
  for (std::string_view rest = value; !rest.empty();) {
    if (rest.starts_with("$<")) {
      const std::size_t end = rest.find('>');
      if (end != std::string_view::npos) {
        rest.remove_prefix(end + 1);
        continue;
      }
    }
    text += rest.front();
    rest.remove_prefix(1);
  }
  return text;
}

// A string the restore sends: longer ones than any terminal's would not fit its buffer,
// and are dropped rather than cut.
std::string ControlString(const char* name) {
  constexpr std::size_t kLongest = 24;
  std::string text = StringCapability(name);
  if (text.size() > kLongest) text.clear();
  return text;
}

bool HasString(const char* name) {
  return !StringCapability(name).empty();
}

TerminalCapabilities FromEntry() {
  TerminalCapabilities found = {};
  found.place_cursor = HasString("cup");
  found.background_erase = tigetflag("bce") > 0;
  found.colours = tigetnum("colors") >= 8 && HasString("setaf");
  found.move_to_column = HasString("hpa");
  found.move_to_row = HasString("vpa");
  found.insert_delete = HasString("ich") && HasString("dch");
  found.erase_characters = HasString("ech");
  found.repeat_character = HasString("rep");
  found.scroll_count = HasString("indn");
  found.cursor_visibility = HasString("civis") && HasString("cnorm");
  found.keypad_on = ControlString("smkx");
  found.keypad_off = ControlString("rmkx");
  // The Linux console keeps its cursor forms in cnorm: CSI ? 0 c is its default.
  constexpr std::string_view kLinuxDefaultCursor = "\x1b[?0c";
  if (StringCapability("cnorm").find(kLinuxDefaultCursor) != std::string::npos) {
    found.linux_cursor_forms = true;
    found.cursor_reset = kLinuxDefaultCursor;
  } else {
    found.cursor_reset = ControlString("Se");
  }
  found.cursor_shapes =
      found.linux_cursor_forms || (HasString("Ss") && !found.cursor_reset.empty());
  if (HasString("Cs") && HasString("Cr")) SetDynamicCursorColour(found);
  for (const KeyCapability& capability : kKeyCapabilities) {
    std::string bytes = StringCapability(capability.name);
    // A key string that is not a sequence would take a typed character's place.
    if (bytes.size() > 1 && bytes.starts_with(kEscape)) {
      found.keys.push_back({std::move(bytes), capability.key});
    }
  }
  return found;
}

bool NameSaysUtf8(const char* name) {
  return strcasestr(name, "utf-8") != nullptr || strcasestr(name, "utf8") != nullptr;
}

}  // namespace

const TerminalCapabilities& CurrentTerminalCapabilities() {
  static const TerminalCapabilities current = ReadTerminalCapabilities(nullptr);
  return current;
}

bool TerminalUsesUtf8() {
  static const bool utf8 = [] {
    // The first of these that is set names the locale of the character set.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* name = std::getenv(variable);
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
  int status = 0;
  TerminalCapabilities found = XtermCapabilities();
  if (setupterm(term, STDOUT_FILENO, &status) == OK) {
    found = FromEntry();
    del_curterm(cur_term);
  }
  AddTerminalKindForms(found, term != nullptr ? term : std::getenv("TERM"));
  return found;
}
