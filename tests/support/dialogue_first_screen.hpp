// The dialogue's first screen as its screen operations draw it, up to the first
// prompt, for the renderer's tests and benchmarks to start from.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/screen_output.hpp"

inline void DrawDialogueFirstScreen() {
  for (int i = 0; i < 5; ++i) PrintText("", ItemEnd::EndOfLine);
  SetForeground(14);
  PrintText("          CONVERSION LONGITUD DE GRADOS A HORAS", ItemEnd::EndOfLine);
  PrintText("", ItemEnd::EndOfLine);
  PrintText("", ItemEnd::EndOfLine);
  SetForeground(7);
  PrintText("          VALOR EN GRADOS, MINUTOS y SEGUNDOS DE ARCO ", ItemEnd::EndOfLine);
  PrintText("", ItemEnd::EndOfLine);
  SetForeground(14);
  for (const char c : std::string_view("          grados..... ")) {
    WriteCharacter(static_cast<std::uint8_t>(c));
  }
}
