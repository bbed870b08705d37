// Shared by the arithmetic tests: each mode in turn under the run's control word,
// and software faults turned into exceptions a test can catch.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/fpu.hpp"

struct ArithmeticFaultRaised : std::runtime_error {
  explicit ArithmeticFaultRaised(ArithmeticFault raised)
      : std::runtime_error("arithmetic fault"), fault(raised) {}
  ArithmeticFault fault;
};

inline void ThrowArithmeticFault(ArithmeticFault fault) {
  throw ArithmeticFaultRaised(fault);
}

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
