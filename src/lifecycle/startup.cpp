#include "lifecycle/startup.hpp"

#include <cstdint>

#include "arithmetic/fpu.hpp"
#include "console/run_endings.hpp"
#include "console/screen_output.hpp"
#include "console/screen_texts.hpp"
#include "dialogue/conversion_dialogue.hpp"
#include "display/video.hpp"
#include "lifecycle/fault_handlers.hpp"
#include "lifecycle/no87.hpp"
#include "platform/process.hpp"
#include "platform/screen.hpp"
#include "platform/signals.hpp"
#include "platform/streams.hpp"
#include "platform/terminal.hpp"

namespace {

constexpr CountedText kLineBreak = "\r\n";
constexpr std::uint8_t kRequiresNewerSystem = 0;

void WriteBytes(CountedText text) {
  WriteStandardOutput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Unbuffered, as the reports are: one write for each character.
void WriteOneByOne(CountedText text) {
  for (std::size_t i = 0; i < text.size(); ++i) WriteBytes(text.substr(i, 1));
}

// Written before the screen is set up. On the console it goes into the display memory,
// where the first clear of the screen wipes it before anything is drawn: it is outside
// input and never reaches the terminal raw.
void WriteNo87Text(CountedText text) {
  if (StandardOutputIsConsole()) {
    for (const char code : text) TeletypeOutput(static_cast<std::uint8_t>(code));
    for (const char code : kLineBreak) TeletypeOutput(static_cast<std::uint8_t>(code));
  } else {
    WriteBytes(text);
    WriteBytes(kLineBreak);
  }
}

void SetUpArithmetic() {
  const No87Setting no87 = FindNo87();
  if (no87.present && !no87.text.empty()) WriteNo87Text(no87.text);
  SelectArithmeticMode(no87.present ? ArithmeticMode::Software : ArithmeticMode::Hardware);
}

}  // namespace

void StartProgram() {
  // The NO87 text may be the first write, so the streams and their device errors are
  // ready before it.
  PrepareStandardStreams();
  SetDeviceErrorHandler(RaiseRunTimeError);
  ResetDialogueValues();
  SetUpArithmetic();
  InstallFaultHandlers();
  // Also takes the console status.
  TakeNoteOfScreen();
  // Break checking off for the run: in the terminal's own line discipline a Ctrl+C
  // typed while the program prints would be a signal, and other keys typed ahead would
  // be echoed or edited. Raw, they wait as keys for the next entry. A job started in
  // the background stops here until it is brought to the foreground.
  if (GetConsoleStatus().input_is_console) EnterRawMode();
  EnterArithmeticEnvironment();
  RunWithFaultRecovery(RunConversionDialogue);
  EndProgram();
}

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

void EndOnStartupFailure() {
  // The screen has not been taken over yet: the text goes straight to standard output.
  const CountedText text = ReportMessage(MessageGroup::StartupFailure, kRequiresNewerSystem);
  WriteOneByOne(kLineBreak);
  WriteOneByOne(text);
  WriteOneByOne(kLineBreak);
  LeaveArithmeticEnvironment();
  EndProcess();
}
