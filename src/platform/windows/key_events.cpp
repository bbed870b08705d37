#include "platform/windows/key_events.hpp"

#include "display/glyphs.hpp"

namespace {

constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD kShift = SHIFT_PRESSED;

// The keys without a character, plain and with Ctrl.
struct NamedKey {
  WORD virtual_key;
  KeyName plain;
  KeyName with_ctrl;
};
constexpr NamedKey kNamedKeys[] = {
    {VK_UP, KeyName::Up, KeyName::Up},
    {VK_DOWN, KeyName::Down, KeyName::Down},
    {VK_LEFT, KeyName::Left, KeyName::CtrlLeft},
    {VK_RIGHT, KeyName::Right, KeyName::CtrlRight},
    {VK_HOME, KeyName::Home, KeyName::CtrlHome},
    {VK_END, KeyName::End, KeyName::CtrlEnd},
    {VK_PRIOR, KeyName::PageUp, KeyName::CtrlPageUp},
    {VK_NEXT, KeyName::PageDown, KeyName::CtrlPageDown},
    {VK_INSERT, KeyName::Insert, KeyName::Insert},
    {VK_DELETE, KeyName::Delete, KeyName::Delete},
};

constexpr WORD kModifiers[] = {VK_SHIFT,  VK_CONTROL,  VK_MENU,     VK_CAPITAL, VK_NUMLOCK,
                               VK_SCROLL, VK_LWIN,     VK_RWIN,     VK_APPS,    VK_LSHIFT,
                               VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU,   VK_RMENU};

bool IsModifier(WORD virtual_key) {
  for (const WORD modifier : kModifiers) {
    if (modifier == virtual_key) return true;
  }
  return false;
}

// The keys that Alt makes ring: a letter, a digit of the top row, minus or equals.
bool RingsWithAlt(WORD virtual_key) {
  return (virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9') ||
         virtual_key == VK_OEM_MINUS || virtual_key == VK_OEM_PLUS;
}

Key Character(std::uint8_t code) {
  return {KeyName::Character, code};
}

// The typed character as its code: control codes and ASCII as they are, the others as
// the code whose glyph they are; a character without one is the unknown character, as
// a terminal's is, once for the two halves of a character past the Basic Multilingual
// Plane. A glyph of a control code would act as that key.
std::optional<Key> CharacterKey(wchar_t typed) {
  if (typed < 0x80) return Character(static_cast<std::uint8_t>(typed));
  if (typed >= 0xDC00 && typed <= 0xDFFF) return Key{KeyName::Ignored, 0};
  const int code = CodeOfGlyph(static_cast<char32_t>(typed));
  if (code < 0) return Character(kUnknownCharacter);
  if (code < 0x80) return Key{KeyName::Ignored, 0};
  return Character(static_cast<std::uint8_t>(code));
}

}  // namespace

std::optional<Key> KeyOfEvent(const KEY_EVENT_RECORD& event) {
  const WORD virtual_key = event.wVirtualKeyCode;
  const wchar_t typed = event.uChar.UnicodeChar;
  const DWORD state = event.dwControlKeyState;
  if (!event.bKeyDown) {
    if (virtual_key == VK_MENU && typed != 0) return CharacterKey(typed);
    return std::nullopt;
  }
  // A modifier alone types nothing; a console may name a control character's key so too.
  if (IsModifier(virtual_key) && typed == 0) return std::nullopt;
  // Ctrl+Break: the break key itself, read as the Ctrl+C that stands for it.
  if (virtual_key == VK_CANCEL) return Character(3);
  if (virtual_key >= VK_F1 && virtual_key <= VK_F12) {
    if ((state & (kCtrl | kAlt | kShift)) != 0) return Key{KeyName::ModifiedFunction, 0};
    return Key{KeyName::Function, static_cast<std::uint8_t>(virtual_key - VK_F1 + 1)};
  }
  // These keys type nothing: a character is the better witness of what was typed.
  for (const NamedKey& named : kNamedKeys) {
    if (named.virtual_key == virtual_key && typed == 0) {
      return Key{(state & kCtrl) != 0 ? named.with_ctrl : named.plain, 0};
    }
  }
  if (virtual_key == VK_BACK) return Key{KeyName::Backspace, 0};
  if (virtual_key == VK_TAB && (state & kShift) != 0) return Key{KeyName::ShiftTab, 0};
  // Esc carries no character on some consoles.
  if (virtual_key == VK_ESCAPE) return Character(27);
  // Ctrl with Alt is AltGr, which types the characters of its keys.
  if ((state & kAlt) != 0 && (state & kCtrl) == 0) {
    return Key{RingsWithAlt(virtual_key) ? KeyName::AltBell : KeyName::Ignored, 0};
  }
  if (typed != 0) return CharacterKey(typed);
  // Ctrl+2 types code 0.
  if (virtual_key == '2' && (state & kCtrl) != 0) return Character(0);
  return Key{KeyName::Ignored, 0};
}
