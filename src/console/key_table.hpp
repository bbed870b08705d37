// The line editor's key table: what each key does to the entry line. The editor acts
// on it, and the fuzzer's model of the editor reads the same table, so that a key added
// here is one edit for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/keyboard.hpp"

// What a key does to the entry line.
enum class Edit : std::uint8_t {
  Type,  // a character of the text
  Enter,
  Backspace,
  Delete,
  Left,
  Right,
  WordLeft,
  WordRight,
  Home,
  End,
  DeleteToEnd,
  Clear,
  ToggleInsert,
  Tab,
  ToggleLabels,
  Break,
  EndOfInput,
  InsertOff,  // switches insert mode off and nothing else
  Bell,
  Nothing,
};

// What each control code does, 0 to 31 in order: the Ctrl key that types it, Ctrl+@
// (Ctrl+2 on most keyboards) to Ctrl+_.
struct ControlCodeRow {
  std::uint8_t code;
  Edit edit;
};

constexpr std::uint8_t Ctrl(char key) {
  return static_cast<std::uint8_t>(key & 0x1F);
}

// One row per line, as a diff shows them best.
// clang-format off
constexpr ControlCodeRow kControlCodes[] = {
    {Ctrl('@'), Edit::Bell},
    {Ctrl('A'), Edit::Type},
    {Ctrl('B'), Edit::WordLeft},
    {Ctrl('C'), Edit::Break},
    {Ctrl('D'), Edit::Type},
    {Ctrl('E'), Edit::DeleteToEnd},
    {Ctrl('F'), Edit::WordRight},
    {Ctrl('G'), Edit::Bell},
    {Ctrl('H'), Edit::Backspace},
    {Ctrl('I'), Edit::Tab},
    {Ctrl('J'), Edit::InsertOff},
    {Ctrl('K'), Edit::Home},
    {Ctrl('L'), Edit::Bell},
    {Ctrl('M'), Edit::Enter},
    {Ctrl('N'), Edit::End},
    {Ctrl('O'), Edit::Type},
    {Ctrl('P'), Edit::Type},
    {Ctrl('Q'), Edit::Type},
    {Ctrl('R'), Edit::ToggleInsert},
    {Ctrl('S'), Edit::Type},
    {Ctrl('T'), Edit::ToggleLabels},
    {Ctrl('U'), Edit::Clear},
    {Ctrl('V'), Edit::Type},
    {Ctrl('W'), Edit::Type},
    {Ctrl('X'), Edit::Type},
    {Ctrl('Y'), Edit::Type},
    {Ctrl('Z'), Edit::Type},
    {Ctrl('['), Edit::Clear},  // Esc
    {Ctrl('\\'), Edit::Right},
    {Ctrl(']'), Edit::Left},
    {Ctrl('^'), Edit::Bell},
    {Ctrl('_'), Edit::Bell},
};
// clang-format on

constexpr bool ControlCodesInOrder() {
  for (std::size_t i = 0; i < std::size(kControlCodes); ++i) {
    if (kControlCodes[i].code != i) return false;
  }
  return std::size(kControlCodes) == 32;
}
static_assert(ControlCodesInOrder(), "one row per control code, 0 to 31 in order");

struct NamedKeyRow {
  KeyName name;
  Edit edit;
};
constexpr NamedKeyRow kNamedKeys[] = {
    {KeyName::Backspace, Edit::Backspace},
    {KeyName::Up, Edit::Bell},
    {KeyName::Down, Edit::Bell},
    {KeyName::Left, Edit::Left},
    {KeyName::Right, Edit::Right},
    {KeyName::Home, Edit::Home},
    {KeyName::End, Edit::End},
    {KeyName::Insert, Edit::ToggleInsert},
    {KeyName::Delete, Edit::Delete},
    {KeyName::PageUp, Edit::Bell},
    {KeyName::PageDown, Edit::Bell},
    {KeyName::CtrlLeft, Edit::WordLeft},
    {KeyName::CtrlRight, Edit::WordRight},
    {KeyName::CtrlHome, Edit::Bell},
    {KeyName::CtrlEnd, Edit::DeleteToEnd},
    {KeyName::CtrlPageUp, Edit::Bell},
    {KeyName::CtrlPageDown, Edit::Bell},
    {KeyName::ShiftTab, Edit::Bell},
    {KeyName::Function, Edit::Nothing},
    {KeyName::ModifiedFunction, Edit::Bell},
    {KeyName::AltBell, Edit::Bell},
    {KeyName::Ignored, Edit::Nothing},
    {KeyName::EndOfInput, Edit::EndOfInput},
};

constexpr Edit EditOf(Key key) {
  if (key.name == KeyName::Character) {
    if (key.code < 32) return kControlCodes[key.code].edit;
    // 127 is no character key (a terminal's 127 has already become Backspace).
    return key.code == 127 ? Edit::Nothing : Edit::Type;
  }
  for (const NamedKeyRow& row : kNamedKeys) {
    if (row.name == key.name) return row.edit;
  }
  return Edit::Nothing;
}
