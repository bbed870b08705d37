#include "platform/streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/posix/standard_streams.hpp"
#include "platform/process.hpp"
#include "platform/terminal.hpp"
#include "vt/terminal_capabilities.hpp"

namespace {

// How redirected standard input is read so that whoever reads the stream after the run
// finds exactly the bytes the run did not use: a file in blocks, its offset set back at
// the end; a pipe in blocks copied out with tee, and only the bytes used taken out of
// it; anything else (a device, a socket) a byte at a time.
enum class InputKind : std::uint8_t { Unknown, File, Pipe, Bytes };
constexpr std::size_t kInputBlock = 64 * 1024;

struct InputState {
  InputKind kind = InputKind::Unknown;
  std::uint8_t block[kInputBlock];
  // Read by the endings' signal handlers.
  volatile std::size_t next = 0;  // the next byte to use
  volatile std::size_t count = 0;
  volatile off_t block_offset = 0;  // a file's offset of block[0]
  int copy[2] = {-1, -1};           // a pipe's bytes are copied through this one
};

struct StreamsState {
  DeviceErrorHandler device_error_handler = nullptr;
  bool input_closed = false;
  bool output_closed = false;
  signed char input_console = -1;  // not asked yet
  signed char output_console = -1;
  bool output_loss_told = false;
  InputState input;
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
  EndProcess();
}

void WaitUntilReady(int descriptor, short events) {
  pollfd ready{descriptor, events, 0};
  while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

// One line on standard error, once: nothing else of the program goes there, so whoever
// ran it learns there that what it wrote from now on went nowhere.
void TellOutputLost(const char* reason) {
  if (streams.output_loss_told) return;
  streams.output_loss_told = true;
  for (const char* text : {kOutputLostLead, reason, kOutputLostTail, "\n"}) {
    if (write(STDERR_FILENO, text, std::strlen(text)) < 0) return;
  }
}

void TellOutputLost(int error) {
  const char* reason = strerrordesc_np(error);
  TellOutputLost(reason != nullptr ? reason : "unknown error");
}

// A byte count from a system call that succeeded, or -1 after a retry is due; errors
// other than an interruption or a stream with nothing yet go to the device-error report.
ssize_t Transferred(ssize_t got, int descriptor) {
  if (got >= 0) return got;
  if (errno == EAGAIN || errno == EWOULDBLOCK) {
    WaitUntilReady(descriptor, POLLIN);
  } else if (errno != EINTR) {
    DeviceError(errno);
  }
  return -1;
}

// Takes out of the pipe the bytes that were copied and used. They wait there, so each
// read comes back at once; should another reader have taken them, nothing waits here.
void TakeFromPipe(std::size_t used) {
  while (used > 0) {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    if (poll(&ready, 1, 0) != 1) return;
    const std::size_t chunk = used < kInputBlock ? used : kInputBlock;
    const ssize_t got = read(STDIN_FILENO, streams.input.block, chunk);
    if (got <= 0 && !(got < 0 && errno == EINTR)) return;
    if (got > 0) used -= static_cast<std::size_t>(got);
  }
}

void EmptyBlock() {
  streams.input.next = 0;
  streams.input.count = 0;
}

InputKind KindOfInput() {
  struct stat status = {};
  if (fstat(STDIN_FILENO, &status) != 0) return InputKind::Bytes;
  if (S_ISREG(status.st_mode)) {
    const off_t offset = lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (offset < 0) return InputKind::Bytes;
    streams.input.block_offset = offset;
    return InputKind::File;
  }
  if (S_ISFIFO(status.st_mode) && pipe2(streams.input.copy, O_CLOEXEC) == 0) {
    return InputKind::Pipe;
  }
  return InputKind::Bytes;
}

// Up to size bytes of standard input at the start of the emptied block: 0 at its end.
std::size_t ReadIntoBlock(std::size_t size) {
  EmptyBlock();
  ssize_t got;
  while ((got = Transferred(read(STDIN_FILENO, streams.input.block, size), STDIN_FILENO)) < 0) {
  }
  return static_cast<std::size_t>(got);
}

// The next block of a file; the bytes before it were all used.
std::size_t ReadFileBlock() {
  InputState& input = streams.input;
  input.block_offset = input.block_offset + static_cast<off_t>(input.count);
  return ReadIntoBlock(kInputBlock);
}

// The bytes that the pipe holds now, copied without taking them out, and read whole
// from the copy. None when the stream is no pipe that tee takes after all.
std::optional<std::size_t> CopyPipeBlock() {
  InputState& input = streams.input;
  EmptyBlock();
  ssize_t copied;
  do {
    copied = tee(STDIN_FILENO, input.copy[1], kInputBlock, 0);
    if (copied < 0 && errno == EINVAL) return std::nullopt;
  } while (Transferred(copied, STDIN_FILENO) < 0);
  std::size_t held = 0;
  while (held < static_cast<std::size_t>(copied)) {
    const ssize_t got =
        read(input.copy[0], input.block + held, static_cast<std::size_t>(copied) - held);
    if (got > 0) held += static_cast<std::size_t>(got);
    if (got == 0 || (got < 0 && errno != EINTR)) DeviceError(got < 0 ? errno : EIO);
  }
  return held;
}

std::size_t RefillInput() {
  InputState& input = streams.input;
  if (input.kind == InputKind::Unknown) input.kind = KindOfInput();
  switch (input.kind) {
    case InputKind::File:
      return ReadFileBlock();
    case InputKind::Pipe:
      if (const std::optional<std::size_t> copied = CopyPipeBlock()) return *copied;
      input.kind = InputKind::Bytes;
      return ReadIntoBlock(1);
    default:
      return ReadIntoBlock(1);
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
  streams.input_console = streams.output_console = -1;
}

// Asked once: the key reads ask for every key. A terminal that cannot place the cursor
// takes the screen's text as a stream does.
bool StandardOutputIsConsole() {
  if (streams.output_console < 0) {
    streams.output_console = !streams.output_closed && isatty(STDOUT_FILENO) == 1 &&
                             CurrentTerminalCapabilities().place_cursor;
  }
  return streams.output_console == 1;
}
bool StandardInputIsConsole() {
  if (streams.input_console < 0) {
    streams.input_console = !streams.input_closed && isatty(STDIN_FILENO) == 1;
  }
  return streams.input_console == 1;
}

void SetDeviceErrorHandler(DeviceErrorHandler handler) {
  streams.device_error_handler = handler;
}

void WriteStandardOutput(const std::uint8_t* bytes, std::size_t count) {
  if (streams.output_closed && count > 0) {
    TellOutputLost(EBADF);
    DeviceError(EBADF);
  }
  while (count > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitUntilReady(STDOUT_FILENO, POLLOUT);
        continue;
      }
      const int error = errno;
      TellOutputLost(error);
      DeviceError(error);
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

// Nothing is held: each write goes out at once.
void FlushStandardOutput() {}

bool StandardInputByteWaiting() {
  return streams.input.next < streams.input.count;
}

int ReadStandardInputByte() {
  if (streams.input_closed) DeviceError(EBADF);
  InputState& input = streams.input;
  if (input.next == input.count) {
    const std::size_t count = RefillInput();
    if (count == 0) return -1;
    input.count = count;
  }
  const std::size_t next = input.next;
  const std::uint8_t byte = input.block[next];
  input.next = next + 1;
  // A pipe's block, all used, is taken out before anything waits for the next one.
  if (input.kind == InputKind::Pipe && input.next == input.count) {
    TakeFromPipe(input.count);
    EmptyBlock();
  }
  return byte;
}

void EndOnForeignTerminal() {
  if (StandardOutputIsConsole()) TellOutputLost("the terminal belongs to another job");
  DeviceError(EIO);
}

void GiveBackUnusedInput() {
  const int saved_errno = errno;
  InputState& input = streams.input;
  if (input.kind == InputKind::File) {
    lseek(STDIN_FILENO, input.block_offset + static_cast<off_t>(input.next), SEEK_SET);
  } else if (input.kind == InputKind::Pipe) {
    TakeFromPipe(input.next);
  }
  // Once: a second ending gives back nothing more.
  input.kind = InputKind::Bytes;
  EmptyBlock();
  errno = saved_errno;
}
