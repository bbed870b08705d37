// Shared by the arithmetic tests: each mode in turn under the run's control word,
// and software faults turned into exceptions a test can catch.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arithmetic/fpu.hpp"
#include "tests/support/fpu_outcomes.hpp"

inline std::string ModeName(const testing::TestParamInfo<ArithmeticMode>& info) {
  return info.param == ArithmeticMode::Hardware ? "Hardware" : "Software";
}

inline std::vector<ArithmeticMode> ArithmeticModesOfThisBuild() {
  if (!HardwareArithmeticPresent()) return {ArithmeticMode::Software};
  return {ArithmeticMode::Hardware, ArithmeticMode::Software};
}

// Runs each test once per arithmetic mode; hardware mode only where there is one.
class EachArithmeticMode : public testing::TestWithParam<ArithmeticMode> {
 protected:
  void SetUp() override {
    SelectArithmeticMode(GetParam());
    SetArithmeticFaultHandler(ThrowArithmeticFault);
    EnterArithmeticEnvironment();
  }
  void TearDown() override {
    LeaveArithmeticEnvironment();
    SelectArithmeticMode(ArithmeticMode::Hardware);
  }
};

#define INSTANTIATE_FOR_EACH_ARITHMETIC_MODE(suite) \
  INSTANTIATE_TEST_SUITE_P(Modes, suite, testing::ValuesIn(ArithmeticModesOfThisBuild()), ModeName)

constexpr Extended MakeExtended(std::uint16_t sign_exponent, std::uint64_t significand) {
  return {significand, sign_exponent};
}

inline void PrintTo(const Extended& value, std::ostream* out) {
  *out << std::hex << std::showbase << value.sign_exponent << ":" << value.significand << std::dec
       << std::noshowbase;
}
