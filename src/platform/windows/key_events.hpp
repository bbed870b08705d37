// Console key events as the line editor's keys: the virtual key, its character and the
// state of the control keys mapped to the keys that a terminal's bytes give elsewhere.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/keyboard.hpp"

// The key one press stands for; none for a press that is no key of its own (a
// modifier alone, a release). A release of Alt that carries a character is the
// character typed as Alt with digits of the keypad.
std::optional<Key> KeyOfEvent(const KEY_EVENT_RECORD& event);
