#include "platform/streams.hpp"

#include <unistd.h>

#include <cerrno>

namespace {

struct StreamsState {
  DeviceErrorHandler device_error_handler = nullptr;
};
StreamsState streams;

// Conditions of the device-error report, by errno; anything else is an I/O error.
struct DeviceErrorRow {
  int error;
  int number;
};
constexpr DeviceErrorRow kDeviceErrors[] = {
    {EACCES, 70},  // permission denied
    {EPERM, 70},   // permission denied
    {EROFS, 70},   // write-protected medium
    {ENXIO, 68},   // device unavailable
    {ENODEV, 68},  // device unavailable
    {EBADF, 68},   // the stream is not open: no unit to write to
    {EPIPE, 25},   // nobody reads the pipe any more: write fault
    {ENOSPC, 25},  // device full: write fault
    {EDQUOT, 25},  // quota exhausted: write fault
    {EFBIG, 25},   // file too large: write fault
    {EAGAIN, 24},  // not ready
    {ETIMEDOUT, 24},
};

[[noreturn]] void DeviceError(int error) {
  int number = 57;
  for (const DeviceErrorRow& row : kDeviceErrors) {
    if (row.error == error) number = row.number;
  }
  if (streams.device_error_handler != nullptr) streams.device_error_handler(number);
  _exit(0);
}

}  // namespace

bool StandardOutputIsConsole() {
  return isatty(STDOUT_FILENO) == 1;
}
bool StandardInputIsConsole() {
  return isatty(STDIN_FILENO) == 1;
}

void SetDeviceErrorHandler(DeviceErrorHandler handler) {
  streams.device_error_handler = handler;
}

void WriteStandardOutput(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      DeviceError(errno);
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

int ReadStandardInputByte() {
  std::uint8_t byte = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got == 0) return -1;
    if (errno != EINTR) DeviceError(errno);
  }
}
