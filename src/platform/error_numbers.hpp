// The numbers of the run-time error reports, each named once. The console's catalogue
// holds a text for every name and for nothing else (checked as console/screen_texts.cpp
// compiles), and each system maps its own errors onto these in one table, in its
// streams. They stand in the seam because no system folder reaches the console.
#pragma once

#include <cstdint>

// Unscoped, so that a name is the number wherever a report takes one.
enum ErrorNumber : std::uint8_t {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kDeviceIoError = 57,
  kInputPastEndOfFile = 62,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kUnprintableError = 255,  // what a report shows for a number without a row
};
