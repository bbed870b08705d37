/*
 * Checks that console key records become the line editor's keys. A table pairs the fields of a
 * press with the expected key; Event packs them into a KEY_EVENT_RECORD, and KeyOfEvent must
 * answer with that key or with none. Releases are tested apart, since only Alt's release can carry
 * a character there.
 */
#include "platform/windows/key_events.hpp"

#include <gtest/gtest.h>

namespace {

// The left-hand keys stand for Ctrl and Alt in most cases; a few cases use the right-hand flags
// instead, so that both sides are covered.
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;

// One press and its expected result. Both the virtual key and the typed character matter: VK_BACK
// with 8 is Backspace, but 'H' with 8 and Ctrl is the typed code 8.
struct EventCase {
  const char* what;
  WORD virtual_key;
  // A UTF-16 unit, 0 when the press types nothing. The expected code is in code page 437, so
  // 0x2551 here is matched by Typed(186).
  wchar_t typed;
  DWORD state;
  // Empty means that the event is no key at all, as for Shift alone. That differs from
  // KeyName::Ignored, which is a key that was pressed but has no use.
  std::optional<Key> key;
};

// The code matters for function keys, where it is the number: F12 is Function with 12. Other named
// keys leave it 0.
Key Named(KeyName name, std::uint8_t code = 0) {
  return {name, code};
}
Key Typed(std::uint8_t code) {
  return {KeyName::Character, code};
}

// The events a console delivers (wine's from a terminal's bytes, and a Windows
// keyboard's), and the key of the line editor each must be.
const EventCase kPresses[] = {
    {"Up", VK_UP, 0, 0, Named(KeyName::Up)},
    {"Down", VK_DOWN, 0, 0, Named(KeyName::Down)},
    {"Left", VK_LEFT, 0, 0, Named(KeyName::Left)},
    {"Right", VK_RIGHT, 0, ENHANCED_KEY, Named(KeyName::Right)},
    {"Ctrl+Left", VK_LEFT, 0, kCtrl, Named(KeyName::CtrlLeft)},
    {"Ctrl+Right", VK_RIGHT, 0, RIGHT_CTRL_PRESSED, Named(KeyName::CtrlRight)},
    {"Home", VK_HOME, 0, 0, Named(KeyName::Home)},
    {"Ctrl+Home", VK_HOME, 0, kCtrl, Named(KeyName::CtrlHome)},
    {"End", VK_END, 0, 0, Named(KeyName::End)},
    {"Ctrl+End", VK_END, 0, kCtrl, Named(KeyName::CtrlEnd)},
    {"PgUp", VK_PRIOR, 0, 0, Named(KeyName::PageUp)},
    {"Ctrl+PgDn", VK_NEXT, 0, kCtrl, Named(KeyName::CtrlPageDown)},
    {"Ins", VK_INSERT, 0, 0, Named(KeyName::Insert)},
    {"Del", VK_DELETE, 0, 0, Named(KeyName::Delete)},
    {"Backspace (a terminal's 127)", VK_BACK, 8, 0, Named(KeyName::Backspace)},
    {"Ctrl+Backspace", VK_BACK, 127, kCtrl, Named(KeyName::Backspace)},
    {"Ctrl+H (a terminal's 8)", 'H', 8, kCtrl, Typed(8)},
    {"F1", VK_F1, 0, 0, Named(KeyName::Function, 1)},
    {"F12", VK_F12, 0, 0, Named(KeyName::Function, 12)},
    {"Shift+F1", VK_F1, 0, SHIFT_PRESSED, Named(KeyName::ModifiedFunction)},
    {"Alt+F4", VK_F4, 0, kAlt, Named(KeyName::ModifiedFunction)},
    {"Esc without its character", VK_ESCAPE, 0, 0, Typed(27)},
    {"Esc with it", VK_ESCAPE, 27, 0, Typed(27)},
    {"Tab", VK_TAB, 9, 0, Typed(9)},
    {"Shift+Tab", VK_TAB, 0, SHIFT_PRESSED, Named(KeyName::ShiftTab)},
    {"Enter", VK_RETURN, 13, 0, Typed(13)},
    {"Ctrl+J", 'J', 10, kCtrl, Typed(10)},
    {"Ctrl+T", 'T', 0x14, kCtrl, Typed(20)},
    {"Ctrl+]", VK_OEM_6, 0x1d, kCtrl, Typed(29)},
    {"Ctrl+T as wine under X names it", VK_SCROLL, 0x14, 0, Typed(20)},
    {"a character on a key that types none", VK_DELETE, '.', 0, Typed('.')},
    {"Ctrl+2", '2', 0, kCtrl, Typed(0)},
    {"Ctrl+Break", VK_CANCEL, 0, kCtrl, Typed(3)},
    {"Alt+q", 'Q', 'q', kAlt, Named(KeyName::AltBell)},
    {"Alt+7", '7', '7', kAlt, Named(KeyName::AltBell)},
    {"Alt+minus", VK_OEM_MINUS, '-', RIGHT_ALT_PRESSED, Named(KeyName::AltBell)},
    {"Alt+comma", VK_OEM_COMMA, ',', kAlt, Named(KeyName::Ignored)},
    {"AltGr+Q types its @", 'Q', '@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, Typed('@')},
    {"a digit", '7', '7', 0, Typed('7')},
    {"a keypad digit", VK_NUMPAD7, '7', NUMLOCK_ON, Typed('7')},
    {"a letter with Shift", 'A', 'A', SHIFT_PRESSED, Typed('A')},
    {"a-acute: its code page 437 code", 0, 0xE1, 0, Typed(160)},
    {"a box character", 0, 0x2551, 0, Typed(186)},
    {"a character that code page 437 lacks: the unknown one", 0, 0x20AC, 0, Typed(0xFE)},
    {"the first half of a character past the BMP: the unknown one", 0, 0xD83D, 0, Typed(0xFE)},
    {"its second half: nothing more", 0, 0xDE00, 0, Named(KeyName::Ignored)},
    {"the glyph of a control code, which would act as that key", 0, 0x263A, 0,
     Named(KeyName::Ignored)},
    {"a key with nothing to type", VK_APPS + 1, 0, 0, Named(KeyName::Ignored)},
    {"Shift alone", VK_SHIFT, 0, SHIFT_PRESSED, std::nullopt},
    {"Ctrl alone", VK_CONTROL, 0, kCtrl, std::nullopt},
    {"Alt alone", VK_MENU, 0, kAlt, std::nullopt},
};

// Builds the record as the console would deliver it for one press or release. Fields not set here,
// such as the scan code, stay zero, so no case can depend on them.
KEY_EVENT_RECORD Event(bool down, WORD virtual_key, wchar_t typed, DWORD state) {
  KEY_EVENT_RECORD event = {};
  event.bKeyDown = down ? TRUE : FALSE;
  // One event stands for one press here; held keys that repeat within a record are not covered.
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = virtual_key;
  event.uChar.UnicodeChar = typed;
  event.dwControlKeyState = state;
  return event;
}

TEST(KeyEvents, EachPressIsTheKeyATerminalGivesForIt) {
  for (const EventCase& c : kPresses) {
    EXPECT_EQ(KeyOfEvent(Event(true, c.virtual_key, c.typed, c.state)), c.key) << c.what;
  }
}

TEST(KeyEvents, ReleasesAreNoKeysButAltReleasedAfterKeypadDigitsTypesItsCharacter) {
  // The record still carries 'a', yet gives no key: otherwise a letter would be typed twice, once
  // going down and once coming up.
  EXPECT_EQ(KeyOfEvent(Event(false, 'A', 'a', 0)), std::nullopt);
  EXPECT_EQ(KeyOfEvent(Event(false, VK_RETURN, 13, 0)), std::nullopt);
  // Alt's release with character 0 is the plain case, with no digits entered; a nonzero character,
  // as in the last check, is what makes it a key.
  EXPECT_EQ(KeyOfEvent(Event(false, VK_MENU, 0, 0)), std::nullopt);
  // Alt+1, 3, 0 on the keypad: e-acute, code 130.
  EXPECT_EQ(KeyOfEvent(Event(false, VK_MENU, 0xE9, 0)), Typed(130));
}

}  // namespace
