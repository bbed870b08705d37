// The console window's title while the program runs: the program's name rather than the
// path it was started by. Apart from console.hpp, so that the tests that run the program
// under wine read it without the system's headers.
#pragma once

inline constexpr wchar_t kConsoleTitle[] = L"zephorin";
