// In the page both standard streams are the console, the terminal of the page. The
// program writes to standard output only when it is not the console, so what reaches
// it here goes to the browser's console log, and it reads bytes of standard input only
// when that is not the console, which here it never is.
#include "platform/streams.hpp"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(void, PageConsoleLog, (const std::uint8_t* bytes, std::size_t count), {
  console.log(new TextDecoder("latin1").decode(HEAPU8.subarray(bytes, bytes + count)));
});
// clang-format on

std::uint64_t written_to_log = 0;

}  // namespace

void PrepareStandardStreams() {}

bool StandardOutputIsConsole() {
  return true;
}
bool StandardInputIsConsole() {
  return true;
}

// The page's terminal takes every write; there is no device to fail.
void SetDeviceErrorHandler(DeviceErrorHandler) {}

void WriteStandardOutput(const std::uint8_t* bytes, std::size_t count) {
  if (count > 0) PageConsoleLog(bytes, count);
  written_to_log += count;
}

// Nothing is held: each write reaches the page at once.
void FlushStandardOutput() {}
std::uint64_t StandardOutputWritten() {
  return written_to_log;
}

bool StandardInputByteWaiting() {
  return false;
}
int ReadStandardInputByte() {
  return -1;
}
