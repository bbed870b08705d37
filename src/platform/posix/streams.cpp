#include "platform/streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal.hpp"
#include "vt/terminal_capabilities.hpp"

namespace {

struct StreamsState {
  DeviceErrorHandler device_error_handler = nullptr;
  bool input_closed = false;
  bool output_closed = false;
};
StreamsState streams;

// The one table from errno to the number of the device-error report. A write fault
// is anything that stops bytes from reaching their place once the stream is open; a
// unit the system does not know is a stream that is not open or a device that is
// gone; write protection and locks are refused permission. Whatever is not listed
// (EIO, EISDIR, EINVAL, ...) is a device I/O error. EAGAIN is not an error here:
// a non-blocking stream is waited for.
struct DeviceErrorRow {
  int error;
  int number;
};
constexpr int kDeviceIoError = 57;
constexpr DeviceErrorRow kDeviceErrors[] = {
    {EACCES, 70},       // permission denied
    {EPERM, 70},        // permission denied
    {EROFS, 70},        // write-protected medium
    {ETXTBSY, 70},      // sharing violation
    {ENXIO, 68},        // device unavailable
    {ENODEV, 68},       // device unavailable
    {EBADF, 68},        // the stream is not open: no unit to read or write
    {EPIPE, 25},        // nobody reads the pipe any more: write fault
    {ENOSPC, 25},       // device full: write fault
    {EDQUOT, 25},       // quota exhausted: write fault
    {EFBIG, 25},        // file too large: write fault
    {ETIMEDOUT, 24},    // device timeout
    {ENOMEDIUM, 71},    // no medium in the drive: disk not ready
    {EMEDIUMTYPE, 72},  // medium of an unknown type
};

int DeviceErrorNumber(int error) {
  for (const DeviceErrorRow& row : kDeviceErrors) {
    if (row.error == error) return row.number;
  }
  return kDeviceIoError;
}

[[noreturn]] void DeviceError(int error) {
  if (streams.device_error_handler != nullptr) {
    streams.device_error_handler(DeviceErrorNumber(error));
  }
  // No handler (or one that came back): the operation still must not return.
  RestoreTerminal();
  _exit(0);
}

void WaitUntilReady(int descriptor, short events) {
  pollfd ready{descriptor, events, 0};
  while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

bool IsClosed(int descriptor) {
  return fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}

}  // namespace

void PrepareStandardStreams() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // Without this, the terminal that the screen opens would take the lowest free
  // descriptor and so become standard input or output.
  const bool closed[3] = {IsClosed(STDIN_FILENO), IsClosed(STDOUT_FILENO), IsClosed(STDERR_FILENO)};
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (closed[descriptor]) open("/dev/null", O_RDWR);
  }
  streams.input_closed = closed[STDIN_FILENO];
  streams.output_closed = closed[STDOUT_FILENO];
}

// A terminal that cannot place the cursor takes the screen's text as a stream does.
bool StandardOutputIsConsole() {
  return !streams.output_closed && isatty(STDOUT_FILENO) == 1 &&
         CurrentTerminalCapabilities().place_cursor;
}
bool StandardInputIsConsole() {
  return !streams.input_closed && isatty(STDIN_FILENO) == 1;
}

void SetDeviceErrorHandler(DeviceErrorHandler handler) {
  streams.device_error_handler = handler;
}

void WriteStandardOutput(const std::uint8_t* bytes, std::size_t count) {
  if (streams.output_closed && count > 0) DeviceError(EBADF);
  while (count > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitUntilReady(STDOUT_FILENO, POLLOUT);
        continue;
      }
      DeviceError(errno);
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

int ReadStandardInputByte() {
  if (streams.input_closed) DeviceError(EBADF);
  std::uint8_t byte = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got == 0) return -1;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      WaitUntilReady(STDIN_FILENO, POLLIN);
      continue;
    }
    DeviceError(errno);
  }
}
