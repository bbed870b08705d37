// The text form of the x87's reference outcomes, one operation a line, the same on
// every processor and byte order:
//   Add 3fff:8000000000000000 bfff:c000000000000000 -> bffe:8000000000000000
//   RoundToSingle 7ffe:ffffffffffffffff -> Overflow
//   WidenSingle 7fa00000 -> InvalidOperation
// An extended operand or result is sign_exponent:significand in hexadecimal, a Single
// its 32 bits, an order -1, 0 or 1; a fault is named. Lines starting with # are comments.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "tests/support/fpu_outcomes.hpp"

// One operation: an Operation on a (and b), or with no operation WidenSingle of single.
struct ReferenceCase {
  // Empty stands for WidenSingle, which reads single alone; otherwise a is read, and b too unless
  // the operation is unary.
  std::optional<Operation> operation;
  Extended a{};
  Extended b{};
  std::uint32_t single = 0;
};

struct ReferenceRecord {
  ReferenceCase operands;
  Outcome outcome;
};

namespace fpu_reference {

// Operation has no enumerator for widening, so its name stands outside kOperationNames and is
// handled apart both in writing and in reading.
constexpr const char* kWidenSingleName = "WidenSingle";

// Both FormatOutcome and ParseRecord go through this table, so a name changed here no longer
// matches records already written.
constexpr struct {
  ArithmeticFault fault;
  const char* name;
} kFaultNames[] = {{ArithmeticFault::InvalidOperation, "InvalidOperation"},
                   {ArithmeticFault::DivisionByZero, "DivisionByZero"},
                   {ArithmeticFault::Overflow, "Overflow"},
                   {ArithmeticFault::StackFault, "StackFault"}};

inline bool IsUnary(Operation operation) {
  return operation == Operation::FloorToWhole || operation == Operation::RoundToSingle;
}

inline std::string FormatExtended(const Extended& value) {
  char text[24];
  // Zero padding fixes the length at 4 + 1 + 16 = 21 characters, which ParseExtended checks; with
  // the terminating null that fits the 24 bytes.
  std::snprintf(text, sizeof text, "%04x:%016" PRIx64, value.sign_exponent, value.significand);
  return text;
}

inline std::string FormatSingle(std::uint32_t single) {
  char text[12];
  std::snprintf(text, sizeof text, "%08" PRIx32, single);
  return text;
}

inline bool ParseExtended(const std::string& text, Extended& value) {
  unsigned sign_exponent = 0;
  std::uint64_t significand = 0;
  int length = 0;
  // %n stores the characters consumed and does not count towards the 2 conversions. A field short
  // of digits is refused by its length: 3fff:8 converts both numbers but consumes only 6. If the
  // scan stops early, length stays 0.
  if (std::sscanf(text.c_str(), "%4x:%16" SCNx64 "%n", &sign_exponent, &significand, &length) !=
          2 ||
      length != 21) {
    return false;
  }
  // The text puts sign_exponent first, Extended puts significand first. value is written only on
  // success.
  value = {significand, static_cast<std::uint16_t>(sign_exponent)};
  return true;
}

inline bool ParseSingle(const std::string& text, std::uint32_t& single) {
  int length = 0;
  // Unlike ParseExtended, this may already have written single when the length check fails, so a
  // caller must drop it on false.
  return std::sscanf(text.c_str(), "%8" SCNx32 "%n", &single, &length) == 1 && length == 8;
}

// The words of a line, split at single spaces.
inline std::optional<std::string> TakeWord(std::string& rest) {
  if (rest.empty()) return std::nullopt;
  const std::size_t space = rest.find(' ');
  std::string word = rest.substr(0, space);
  // Without the npos case, npos + 1 would wrap to 0 and the last word would be handed out again
  // without end. Two spaces in a row give an empty word between them.
  rest = space == std::string::npos ? "" : rest.substr(space + 1);
  return word;
}

}  // namespace fpu_reference

inline std::string FormatOutcome(const ReferenceCase& operands, const Outcome& outcome) {
  using namespace fpu_reference;
  // The fault goes first because a faulting outcome carries no meaningful value.
  if (outcome.fault) {
    for (const auto& entry : kFaultNames) {
      if (entry.fault == *outcome.fault) return entry.name;
    }
  }
  // An empty operation equals neither enumerator, so WidenSingle falls through to the extended
  // form.
  if (operands.operation == Operation::RoundToSingle) return FormatSingle(outcome.single);
  if (operands.operation == Operation::Compare) return std::to_string(outcome.order);
  return FormatExtended(outcome.value);
}

inline std::string FormatRecord(const ReferenceRecord& record) {
  using namespace fpu_reference;
  const ReferenceCase& operands = record.operands;
  std::string line;
  if (!operands.operation) {
    line = std::string(kWidenSingleName) + " " + FormatSingle(operands.single);
  } else {
    line = std::string(OperationName(*operands.operation)) + " " + FormatExtended(operands.a);
    // With a = 1 and b = 2, Compare gives: Compare 3fff:8000000000000000 4000:8000000000000000 ->
    // -1.
    if (!IsUnary(*operands.operation)) line += " " + FormatExtended(operands.b);
  }
  return line + " -> " + FormatOutcome(operands, record.outcome);
}

// The record of a line, or nothing where the line does not hold one.
inline std::optional<ReferenceRecord> ParseRecord(std::string line) {
  using namespace fpu_reference;
  ReferenceRecord record;
  ReferenceCase& operands = record.operands;
  const std::optional<std::string> name = TakeWord(line);
  if (!name) return std::nullopt;
  const std::optional<std::string> first = TakeWord(line);
  if (!first) return std::nullopt;
  if (*name == kWidenSingleName) {
    if (!ParseSingle(*first, operands.single)) return std::nullopt;
  } else {
    for (const auto& entry : kOperationNames) {
      if (*name == entry.name) operands.operation = entry.operation;
    }
    // An unknown name, the # of a comment line included, leaves operation empty and must be
    // refused here, or the record would pass for a WidenSingle.
    if (!operands.operation || !ParseExtended(*first, operands.a)) return std::nullopt;
    if (!IsUnary(*operands.operation)) {
      const std::optional<std::string> second = TakeWord(line);
      if (!second || !ParseExtended(*second, operands.b)) return std::nullopt;
    }
  }
  // A missing word compares unequal to the arrow as well. A second operand after a unary operation
  // is also caught here.
  if (TakeWord(line) != "->") return std::nullopt;
  const std::optional<std::string> result = TakeWord(line);
  if (!result || !line.empty()) return std::nullopt;
  for (const auto& entry : kFaultNames) {
    if (*result == entry.name) {
      // The other fields keep their defaults, as in the outcomes of CurrentModeOutcome and
      // X87Outcome, so the defaulted equality of Outcome holds between them.
      record.outcome = FaultOutcome(entry.fault);
      return record;
    }
  }
  if (operands.operation == Operation::RoundToSingle) {
    if (!ParseSingle(*result, record.outcome.single)) return std::nullopt;
  } else if (operands.operation == Operation::Compare) {
    // Checked before std::stoi, which throws on text that is no number.
    if (*result != "-1" && *result != "0" && *result != "1") return std::nullopt;
    record.outcome.order = std::stoi(*result);
  } else if (!ParseExtended(*result, record.outcome.value)) {
    return std::nullopt;
  }
  return record;
}

// The outcome in the integer arithmetic, faults caught.
inline Outcome SoftwareOutcome(const ReferenceCase& operands) {
  // The mode stays selected after the return, and so does the throwing fault handler that the
  // calls below install.
  SelectArithmeticMode(ArithmeticMode::Software);
  if (!operands.operation) return CurrentModeWidenOutcome(operands.single);
  return CurrentModeOutcome(*operands.operation, operands.a, operands.b);
}

#ifdef ZEPHORIN_X87_REFERENCE
inline Outcome X87ReferenceOutcome(const ReferenceCase& operands) {
  // No mode is selected here: the x87 sequences load their own control word and put the caller's
  // back.
  if (!operands.operation) return X87WidenOutcome(operands.single);
  return X87Outcome(*operands.operation, operands.a, operands.b);
}
#endif
