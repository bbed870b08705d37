/*
 * Keeps one copy of the installed handlers and passes errors, breaks and steps on to them; until
 * SetRunEndings has run the pointers are null, and a reached step is simply ignored.
 */
#include "console/run_endings.hpp"

#include "platform/process.hpp"
#include "platform/terminal.hpp"

namespace {

RunEndings endings = {};

[[noreturn]] void EndUnreported() {
  RestoreTerminal();
  EndProcess();
}

}  // namespace

void SetRunEndings(const RunEndings& installed) {
  endings = installed;
}

void RaiseRunTimeError(int number) {
  if (endings.run_time_error != nullptr) endings.run_time_error(number);
  EndUnreported();
}

void EndOnBreak() {
  if (endings.break_typed != nullptr) endings.break_typed();
  EndUnreported();
}

void SetCodeLocation(std::uint16_t position) {
  if (endings.step_reached != nullptr) endings.step_reached(position);
}
