#include "vt/terminal_query.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kBell = 0x07;

struct Found {
  std::size_t length;  // 0: not an answer
  bool unfinished;     // may be the start of one; more is to come
};

constexpr Found kNoAnswer = {0, false};
constexpr Found kUnfinished = {0, true};

bool IsDigit(std::uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

bool IsHexDigit(std::uint8_t byte) {
  return IsDigit(byte) || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
}

// "12;rgb:" and three groups of 1 to 4 hex digits parted by slashes: the colour, which is
// sent back at the end, so nothing else is taken.
std::optional<std::string> CursorColourOf(std::span<const std::uint8_t> report) {
  constexpr std::string_view kLead = "12;rgb:";
  if (report.size() < kLead.size() || !std::equal(kLead.begin(), kLead.end(), report.begin())) {
    return std::nullopt;
  }
  int groups = 1;
  int digits = 0;
  for (const std::uint8_t byte : report.subspan(kLead.size())) {
    if (byte == '/' && digits > 0 && groups < 3) {
      ++groups;
      digits = 0;
    } else if (IsHexDigit(byte) && digits < 4) {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (groups != 3 || digits == 0) return std::nullopt;
  return std::string(report.begin() + 3, report.end());
}

// "1$r" (or DEC's "0$r") with the style and " q": the terminal knows the shapes.
std::optional<int> CursorStyleOf(std::span<const std::uint8_t> report) {
  if (report.size() < 5 || !IsDigit(report[0]) || report[1] != '$' || report[2] != 'r') {
    return std::nullopt;
  }
  const std::span<const std::uint8_t> style = report.subspan(3);
  if (style.size() != 3 || !IsDigit(style[0]) || style[1] != ' ' || style[2] != 'q') {
    return std::nullopt;
  }
  const int value = style[0] - '0';
  return value <= 6 ? std::optional<int>(value) : std::nullopt;
}

// An empty report, "0$r": the question was not understood, as no shape setting exists.
bool ShapesRefused(std::span<const std::uint8_t> report) {
  return report.size() == 3 && report[0] == '0' && report[1] == '$' && report[2] == 'r';
}

// The report of a control string, taken where it is one of the answers asked for.
void TakeReport(std::span<const std::uint8_t> report, bool command, TerminalAnswers& answers) {
  if (!command) {
    if (const std::optional<int> style = CursorStyleOf(report)) answers.cursor_style = *style;
    if (ShapesRefused(report)) answers.shapes_refused = true;
  } else if (std::optional<std::string> colour = CursorColourOf(report)) {
    answers.cursor_colour = std::move(*colour);
  }
}

// DCS ... ST, or OSC ... ST or BEL, at bytes[0] = ESC and bytes[1] = 'P' or ']'.
Found ControlString(std::span<const std::uint8_t> bytes, TerminalAnswers& answers) {
  const bool command = bytes[1] == ']';
  for (std::size_t index = 2; index < bytes.size(); ++index) {
    const std::uint8_t byte = bytes[index];
    const bool bell = command && byte == kBell;
    if (byte == kEscape || bell) {
      if (!bell && index + 1 == bytes.size()) return kUnfinished;
      if (!bell && bytes[index + 1] != '\\') return kNoAnswer;
      TakeReport(bytes.subspan(2, index - 2), command, answers);
      return {index + (bell ? 1 : 2), false};
    }
    if (byte < 0x20 || byte > 0x7E) return kNoAnswer;
  }
  return kUnfinished;
}

// CSI ? digits and semicolons c, at bytes[0] = ESC, bytes[1] = '['.
Found DeviceAttributes(std::span<const std::uint8_t> bytes, TerminalAnswers& answers) {
  if (bytes.size() == 2) return kUnfinished;
  if (bytes[2] != '?') return kNoAnswer;
  for (std::size_t index = 3; index < bytes.size(); ++index) {
    const std::uint8_t byte = bytes[index];
    if (byte == 'c') {
      answers.complete = true;
      return {index + 1, false};
    }
    if (!IsDigit(byte) && byte != ';') return kNoAnswer;
  }
  return kUnfinished;
}

Found AnswerAt(std::span<const std::uint8_t> bytes, TerminalAnswers& answers) {
  if (bytes[0] != kEscape) return kNoAnswer;
  if (bytes.size() == 1) return kUnfinished;
  if (bytes[1] == 'P' || bytes[1] == ']') return ControlString(bytes, answers);
  if (bytes[1] == '[') return DeviceAttributes(bytes, answers);
  return kNoAnswer;
}

}  // namespace

std::string TerminalQuestion(const TerminalCapabilities& can) {
  // A terminal that reports a shape takes shapes, whatever its entry says.
  const bool shapes = !can.linux_cursor_forms && !can.draws_cursor;
  const bool colour = !can.cursor_colour_set.empty();
  if (!can.place_cursor || (!shapes && !colour)) return {};
  std::string question;
  if (shapes) question += kCursorShapeQuery;
  if (colour) question += kCursorColourQuery;
  question += kAttributesQuery;
  return question;
}

CursorForms CursorFormsFor(const TerminalCapabilities& can, const TerminalAnswers& answers) {
  if (can.linux_cursor_forms) return {false, true};
  if (can.draws_cursor && can.cursor_visibility && can.colours) return {true, false};
  if (answers.cursor_style >= 0) return {false, true};
  const bool silent = answers.complete && answers.cursor_colour.empty() && !can.cursor_passed_on;
  // Without colours the drawn cursor is still an underline or a reversed cell: the one
  // way the modes differ on a terminal without shapes.
  if ((answers.shapes_refused || silent) && can.cursor_visibility) return {true, false};
  return {false, can.cursor_shapes && !answers.shapes_refused};
}

void TakeTerminalAnswers(TerminalAnswers& answers, KeyBytes& pending) {
  std::size_t kept = 0;
  std::size_t index = 0;
  while (index < pending.count) {
    const std::span<const std::uint8_t> rest(pending.bytes.data() + index, pending.count - index);
    const Found found = AnswerAt(rest, answers);
    if (found.unfinished) {
      // Kept whole at the end: the rest of it comes with the next read.
      std::copy(rest.begin(), rest.end(),
                pending.bytes.begin() + static_cast<std::ptrdiff_t>(kept));
      kept += rest.size();
      break;
    }
    if (found.length > 0) {
      index += found.length;
      continue;
    }
    pending.bytes[kept++] = pending.bytes[index++];
  }
  pending.count = kept;
}
