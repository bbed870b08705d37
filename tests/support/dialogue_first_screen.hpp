// The dialogue's first screen as its screen operations draw it, up to the first
// prompt, for the renderer's tests and benchmarks to start from.
#pragma once

#include <cstdint>

#include "console/screen_output.hpp"
#include "console/screen_texts.hpp"

// The column of the first entry's first character, just after the prompt.
constexpr int kFirstEntryColumn = static_cast<int>(kDegreesPrompt.size()) + 1;

inline void DrawDialogueFirstScreen() {
  for (int i = 0; i < 5; ++i) PrintText(kEmptyText, ItemEnd::EndOfLine);
  SetForeground(14);
  PrintText(kTitle, ItemEnd::EndOfLine);
  PrintText(kEmptyText, ItemEnd::EndOfLine);
  PrintText(kEmptyText, ItemEnd::EndOfLine);
  SetForeground(7);
  PrintText(kEntryHeading, ItemEnd::EndOfLine);
  PrintText(kEmptyText, ItemEnd::EndOfLine);
  SetForeground(14);
  for (const char c : kDegreesPrompt) {
    WriteCharacter(static_cast<std::uint8_t>(c));
  }
}
