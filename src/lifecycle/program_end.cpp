#include "lifecycle/program_end.hpp"

#include "arithmetic/fpu.hpp"
#include "console/screen_output.hpp"
#include "platform/process.hpp"
#include "platform/screen.hpp"
#include "platform/streams.hpp"
#include "platform/terminal.hpp"

void EndProgram() {
  // Output held since the last entry (all of it, with the input typed ahead) goes out
  // while a failure can still raise its report.
  FlushStandardOutput();
  if (KeyLabelsShown()) ShowKeyLabels(false);
  FlushDisplay();
  // Cursor shape and visibility, colours, scroll region and termios; the cursor stays
  // below the last line the run wrote, where the shell goes on.
  RestoreTerminal();
  LeaveArithmeticEnvironment();
  EndProcess();
}
