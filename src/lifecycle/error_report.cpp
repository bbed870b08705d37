#include "lifecycle/error_report.hpp"

#include "arithmetic/fpu.hpp"
#include "console/keys.hpp"
#include "console/run_endings.hpp"
#include "console/screen_output.hpp"
#include "console/screen_texts.hpp"
#include "display/video.hpp"
#include "lifecycle/program_end.hpp"
#include "lifecycle/report_line.hpp"
#include "platform/process.hpp"
#include "platform/screen.hpp"
#include "platform/streams.hpp"
#include "platform/terminal.hpp"

namespace {

// The program's code lies at an address that changes from run to run and it is one
// module, so the base is a constant: every report of every run names a step alike.
constexpr std::uint16_t kCodeBase = 0x0000;

constexpr std::uint8_t kHitAnyKey = 7;
constexpr std::uint8_t kBreak = 13;

// Where each of the latest calls began in standard output: a write that fails is
// found out when the bytes go out, perhaps calls later, and the report names the call
// that wrote the first byte lost. A run makes fewer calls than are kept.
struct CallMark {
  std::uint16_t position;
  std::uint64_t output_before;
};
constexpr std::size_t kCallMarks = 64;

struct ReportState {
  std::uint16_t code_position = 0;
  bool report_begun = false;
  CallMark marks[kCallMarks] = {};
  std::size_t mark_count = 0;  // since the start; the latest kCallMarks are kept
};
ReportState report;

// The latest call that began at or before the first byte not written: the current one
// unless output was lost.
std::uint16_t FailedCallPosition() {
  const std::uint64_t written = StandardOutputWritten();
  const std::size_t kept = report.mark_count < kCallMarks ? report.mark_count : kCallMarks;
  for (std::size_t back = 1; back <= kept; ++back) {
    const CallMark& mark = report.marks[(report.mark_count - back) % kCallMarks];
    if (mark.output_before <= written) return mark.position;
  }
  return report.code_position;
}

// Unbuffered and uncoloured; on the console through the teletype into the display
// memory, so the screen model keeps the text.
void WriteReportCharacter(std::uint8_t code) {
  if (GetConsoleStatus().output_is_console) {
    TeletypeOutput(code);
  } else {
    WriteStandardOutput(&code, 1);
  }
}

void WriteReportText(CountedText text) {
  for (const char code : text) WriteReportCharacter(static_cast<std::uint8_t>(code));
}

void WriteLineBreak() {
  WriteReportCharacter('\r');
  WriteReportCharacter('\n');
  NoteLineBreak();
}

bool BothStreamsConsole() {
  const ConsoleStatus status = GetConsoleStatus();
  return status.input_is_console && status.output_is_console;
}

// Redirected input has no type-ahead; draining it could wait on a pipe.
void DiscardConsoleTypeAhead() {
  if (GetConsoleStatus().input_is_console) DiscardTypeAhead();
}

void ReturnToSystemPrompt() {
  // Raw mode first: a key typed during the pause must not echo.
  EnterRawMode();
  WriteLineBreak();
  WriteReportText(ReportMessage(MessageGroup::ReportText, kHitAnyKey));
  FlushDisplay();
  PauseBriefly();
  DiscardTypeAhead();
  ReadKey();
  // What is left of a key's sequence is not the shell's to read.
  DiscardTypeAhead();
  WriteLineBreak();
}

// Once a report is under way the run is over: a second ending (the report's own
// write failing) ends it at once.
void BeginReport() {
  if (report.report_begun) EndProgram();
  report.report_begun = true;
}

void NoteCodeLocation(std::uint16_t position) {
  report.code_position = position;
  report.marks[report.mark_count % kCallMarks] = {position, StandardOutputWritten()};
  ++report.mark_count;
}

[[noreturn]] void ReportBreak() {
  BeginReport();
  DiscardConsoleTypeAhead();
  WriteReportText(ReportMessage(MessageGroup::ReportText, kBreak));
  if (BothStreamsConsole()) ReturnToSystemPrompt();
  EndProgram();
}

}  // namespace

void InstallRunEndings() {
  SetRunEndings({ReportRunTimeError, ReportBreak, NoteCodeLocation});
  SetDeviceErrorHandler(ReportRunTimeError);
}

void ReportRunTimeError(int number) {
  BeginReport();
  const CodeLocation location{kCodeBase, FailedCallPosition()};
  LeaveArithmeticEnvironment();
  WriteLineBreak();
  WriteReportText(NumberedErrorLine(number, location).View());
  WriteLineBreak();
  if (BothStreamsConsole()) ReturnToSystemPrompt();
  EndProgram();
}
