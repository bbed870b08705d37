// Shared by the arithmetic tests: each mode in turn under the run's control word,
// and software faults turned into exceptions a test can catch.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fpu_outcomes.hpp"
#include "platform/fpu.hpp"

inline std::string ModeName(const testing::TestParamInfo<ArithmeticMode>& info) {
  return info.param == ArithmeticMode::Hardware ? "Hardware" : "Software";
}

// Runs each test once per arithmetic mode; hardware mode only where there is one.
class EachArithmeticMode : public testing::TestWithParam<ArithmeticMode> {
 protected:
  void SetUp() override {
    if (GetParam() == ArithmeticMode::Hardware && !HardwareArithmeticPresent()) {
      GTEST_SKIP() << "this build has no hardware arithmetic";
    }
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
  INSTANTIATE_TEST_SUITE_P(                         \
      Modes, suite, testing::Values(ArithmeticMode::Hardware, ArithmeticMode::Software), ModeName)

constexpr Extended MakeExtended(std::uint16_t sign_exponent, std::uint64_t significand) {
  return {significand, sign_exponent};
}

inline void PrintTo(const Extended& value, std::ostream* out) {
  *out << std::hex << std::showbase << value.sign_exponent << ":" << value.significand << std::dec
       << std::noshowbase;
}
