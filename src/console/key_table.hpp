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

constexpr std::uint8_t CtrlCode(char key) {
  return static_cast<std::uint8_t>(key & 0x1F);
}

// One row per line, as a diff shows them best.
// clang-format off
constexpr ControlCodeRow kControlCodes[] = {
    {CtrlCode('@'), Edit::Bell},
    {CtrlCode('A'), Edit::Type},
    {CtrlCode('B'), Edit::WordLeft},
    {CtrlCode('C'), Edit::Break},
    {CtrlCode('D'), Edit::Type},
    {CtrlCode('E'), Edit::DeleteToEnd},
    {CtrlCode('F'), Edit::WordRight},
    {CtrlCode('G'), Edit::Bell},
    {CtrlCode('H'), Edit::Backspace},
    {CtrlCode('I'), Edit::Tab},
    {CtrlCode('J'), Edit::InsertOff},
    {CtrlCode('K'), Edit::Home},
    {CtrlCode('L'), Edit::Bell},
    {CtrlCode('M'), Edit::Enter},
    {CtrlCode('N'), Edit::End},
    {CtrlCode('O'), Edit::Type},
    {CtrlCode('P'), Edit::Type},
    {CtrlCode('Q'), Edit::Type},
    {CtrlCode('R'), Edit::ToggleInsert},
    {CtrlCode('S'), Edit::Type},
    {CtrlCode('T'), Edit::ToggleLabels},
    {CtrlCode('U'), Edit::Clear},
    {CtrlCode('V'), Edit::Type},
    {CtrlCode('W'), Edit::Type},
    {CtrlCode('X'), Edit::Type},
    {CtrlCode('Y'), Edit::Type},
    {CtrlCode('Z'), Edit::Type},
    {CtrlCode('['), Edit::Clear},  // Esc
    {CtrlCode('\\'), Edit::Right},
    {CtrlCode(']'), Edit::Left},
    {CtrlCode('^'), Edit::Bell},
    {CtrlCode('_'), Edit::Bell},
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
