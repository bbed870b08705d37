// The endings other than the normal one: the numbered run-time error report and the
// break ending, the fault handlers that lead to them, and the dialogue's location.
#pragma once

#include <cstdint>

[[noreturn]] void RaiseRunTimeError(int number);
[[noreturn]] void EndOnBreak();

// The step of the dialogue that the next error would be reported at.
void SetCodeLocation(std::uint16_t position);
