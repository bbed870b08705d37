// The integer arithmetic against the x87's recorded outcomes, on every processor; on
// x86 the x87 itself must still give each recorded outcome, so the set cannot go stale.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fpu_reference_records.hpp"
#include "tests/support/fpu_test_support.hpp"

namespace {

// Loads the recorded x87 outcomes into one shared list and checks it from several sides: that it
// covers the operations, that the software arithmetic reproduces it, and that its text form
// survives a round trip. Where ZEPHORIN_X87_REFERENCE is defined, the x87 is run against the same
// records. A line that does not parse is reported with its number and left out, so the loops over
// the list see parsed records only.
std::vector<ReferenceRecord> ReadReference() {
  std::ifstream file(ZEPHORIN_FPU_REFERENCE);
  EXPECT_TRUE(file.is_open()) << ZEPHORIN_FPU_REFERENCE;
  std::vector<ReferenceRecord> records;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const std::optional<ReferenceRecord> record = ParseRecord(line);
    EXPECT_TRUE(record) << ZEPHORIN_FPU_REFERENCE << ":" << number << ": " << line;
    if (record) records.push_back(*record);
  }
  return records;
}

// Read once; a line that does not parse fails the first test that reads the file.
const std::vector<ReferenceRecord>& Records() {
  static const std::vector<ReferenceRecord> records = ReadReference();
  return records;
}

class FpuReferenceTest : public testing::Test {
 protected:
  // The selected mode outlives a test, so it is put back to Hardware here, even after an ASSERT
  // has left the test body early.
  void TearDown() override { SelectArithmeticMode(ArithmeticMode::Hardware); }
};

TEST_F(FpuReferenceTest, EveryOperationIsRecordedWithValuesAndFaults) {
  bool widens = false;
  bool faults = false;
  std::vector<Operation> seen;
  for (const ReferenceRecord& record : Records()) {
    if (record.operands.operation) seen.push_back(*record.operands.operation);
    // A record without an operation is a widening: WidenSingle is not among the Operation values,
    // so it needs a flag of its own beside the list of operations seen.
    widens = widens || !record.operands.operation;
    faults = faults || record.outcome.fault.has_value();
  }
  for (const auto& entry : kOperationNames) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), entry.operation), seen.end()) << entry.name;
  }
  EXPECT_TRUE(widens) << "WidenSingle";
  EXPECT_TRUE(faults);
}

TEST_F(FpuReferenceTest, IntegerArithmeticReproducesTheX87BitForBit) {
  for (const ReferenceRecord& record : Records()) {
    const Outcome software = SoftwareOutcome(record.operands);
    EXPECT_EQ(software, record.outcome) << FormatRecord(record) << "\n   software gives "
                                        << FormatOutcome(record.operands, software);
  }
}

TEST_F(FpuReferenceTest, RecordsReadBackAsWritten) {
  for (const ReferenceRecord& record : Records()) {
    const std::optional<ReferenceRecord> again = ParseRecord(FormatRecord(record));
    ASSERT_TRUE(again) << FormatRecord(record);
    EXPECT_EQ(again->outcome, record.outcome);
  }
  // In order: an Add with one operand, a record without an outcome, an operation name that is not
  // known, a Single of seven hex digits instead of eight, a comparison outcome of 2, and text
  // after a complete record.
  for (const char* malformed :
       {"Add 3fff:8000000000000000 -> 3fff:8000000000000000", "Add 3fff:8000000000000000",
        "Sqrt 3fff:8000000000000000 -> 3fff:8000000000000000",
        "WidenSingle 3f80000 -> 3fff:8000000000000000",
        "Compare 3fff:8000000000000000 3fff:8000000000000000 -> 2",
        "FloorToWhole 3fff:8000000000000000 -> 3fff:8000000000000000 extra"}) {
    EXPECT_FALSE(ParseRecord(malformed)) << malformed;
  }
}

#ifdef ZEPHORIN_X87_REFERENCE
TEST_F(FpuReferenceTest, TheX87StillGivesEveryRecordedOutcome) {
  for (const ReferenceRecord& record : Records()) {
    const Outcome x87 = X87ReferenceOutcome(record.operands);
    EXPECT_EQ(x87, record.outcome)
        << FormatRecord(record) << "\n   the x87 gives " << FormatOutcome(record.operands, x87);
  }
}
#endif

}  // namespace
