// The POSIX standard streams. Their divisions, in order:
//   the record of the input block, the output block and what the signal handlers share;
//   the system's errors as device errors, and the line that tells of lost output;
//   the output block: sent with the ending signals held, waited for briefly or not;
//   the input block: read from a file, looked at in a socket, copied from a pipe, and
//   the used bytes taken out of a pipe or a socket;
//   the functions of platform/streams.hpp and of standard_streams.hpp.
#include "platform/streams.hpp"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/error_numbers.hpp"
#include "platform/posix/portable_calls.hpp"
#include "platform/posix/standard_streams.hpp"
#include "vt/line_text.hpp"
#include "vt/terminal_capabilities.hpp"

namespace {

// How redirected standard input is read so that whoever reads the stream after the run
// finds exactly the bytes the run did not use: a file in blocks, its offset set back at
// the end; a pipe in blocks copied out with tee, a stream socket in blocks looked at
// without taking them, and in both only the bytes used taken out; a message socket a
// message at a time, each taken out once all of it is used (one that the run used only
// in part stays whole for the next reader, since a message cannot be cut); anything
// else (a terminal, a device), or a pipe where the system has no tee, a byte at a time.
enum class InputKind : std::uint8_t { Unknown, File, Pipe, Socket, Messages, Bytes };
constexpr std::size_t kInputBlock = 64 * 1024;

// What the endings' signal handlers read is atomic, and so whole even where a 64-bit
// offset takes two words.
template <typename T>
using SignalShared = std::atomic<T>;
static_assert(SignalShared<std::size_t>::is_always_lock_free);
static_assert(SignalShared<off_t>::is_always_lock_free);
static_assert(SignalShared<InputKind>::is_always_lock_free);
static_assert(SignalShared<std::uint64_t>::is_always_lock_free);
static_assert(SignalShared<bool>::is_always_lock_free);

struct InputState {
  SignalShared<InputKind> kind{InputKind::Unknown};
  std::uint8_t block[kInputBlock];
  SignalShared<std::size_t> next{0};  // the next byte to use
  SignalShared<std::size_t> count{0};
  SignalShared<off_t> block_offset{0};  // a file's offset of block[0]
  int copy[2] = {-1, -1};               // a pipe's bytes are copied through this one
};

// Standard output is written in blocks: everything held is out before the run waits
// for input and at every end. An ending signal's handler writes what the run had not
// yet; the run writes with signals blocked, so that no byte goes out twice.
constexpr std::size_t kOutputBlock = 64 * 1024;
struct OutputState {
  std::uint8_t block[kOutputBlock];
  SignalShared<std::size_t> held{0};     // bytes in the block
  SignalShared<std::size_t> written{0};  // of those, out already
  SignalShared<std::uint64_t> sent{0};   // bytes out since the start
  SignalShared<std::size_t> chunk{0};    // the most one write takes; 0: not known yet
  signed char to_terminal = -1;          // not asked yet
  LineTextState line_text;               // for a terminal that takes the text as a stream
};

struct StreamsState {
  DeviceErrorHandler device_error_handler = nullptr;
  bool input_closed = false;
  bool output_closed = false;
  signed char input_console = -1;  // not asked yet
  signed char output_console = -1;
  bool output_loss_told = false;
  // The first failure of the output raises the device-error report, which then stands
  // in the output for what is lost; a failure after that is told on standard error.
  bool output_error_raised = false;
  // The lost-output line, kept until the terminal is given back where standard error
  // is the terminal that the run draws on: the screen's next frame would wipe it.
  char loss_line[PIPE_BUF];
  SignalShared<std::size_t> loss_line_length{0};
  SignalShared<bool> error_stream_drawn_on{false};  // as the terminal notes it
  // Where standard output or error is a terminal, the run writes it through a
  // non-blocking descriptor of its own, as the terminal notes it: a blocking write to a
  // terminal waits until all its bytes are taken, however little room poll found, and
  // the output is written with the signals held.
  SignalShared<int> output_descriptor{STDOUT_FILENO};
  SignalShared<int> error_descriptor{STDERR_FILENO};
  InputState input;
  OutputState output;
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
  ErrorNumber number;
  const char* text;  // the system's own words where it has no table of them
};
constexpr DeviceErrorRow kDeviceErrors[] = {
    {EACCES, kPermissionDenied, "Permission denied"},
    {EPERM, kPermissionDenied, "Operation not permitted"},
    {EROFS, kPermissionDenied, "Read-only file system"},  // write-protected medium
    {ETXTBSY, kPermissionDenied, "Text file busy"},       // sharing violation
    {ENXIO, kDeviceUnavailable, "No such device or address"},
    {ENODEV, kDeviceUnavailable, "No such device"},
    {EBADF, kDeviceUnavailable, "Bad file descriptor"},  // the stream is not open: no unit
    {EPIPE, kDeviceFault, "Broken pipe"},  // nobody reads the pipe any more: write fault
    {ENOSPC, kDeviceFault, "No space left on device"},
    {EDQUOT, kDeviceFault, "Disk quota exceeded"},
    {EFBIG, kDeviceFault, "File too large"},
    {ETIMEDOUT, kDeviceTimeout, "Connection timed out"},  // device timeout
#if defined(HAVE_ENOMEDIUM)
    {ENOMEDIUM, kDiskNotReady, "No medium found"},  // disk not ready
#endif
#if defined(HAVE_EMEDIUMTYPE)
    {EMEDIUMTYPE, kDiskMediaError, "Wrong medium type"},
#endif
    {EIO, kDeviceIoError, "Input/output error"},
};

const DeviceErrorRow* DeviceErrorRowOf(int error) {
  for (const DeviceErrorRow& row : kDeviceErrors) {
    if (row.error == error) return &row;
  }
  return nullptr;
}

int DeviceErrorNumber(int error) {
  const DeviceErrorRow* row = DeviceErrorRowOf(error);
  return row != nullptr ? row->number : kDeviceIoError;
}

const char* ErrorText(int error) {
#if defined(HAVE_STRERRORDESC_NP)
  if (const char* text = strerrordesc_np(error)) return text;
#endif
  const DeviceErrorRow* row = DeviceErrorRowOf(error);
  return row != nullptr ? row->text : "unknown error";
}

// Start-up installs the handler before the first use of a stream, and the report it
// installs never comes back; should either fail, the operation still must not return.
// The crash handler then gives the streams and the terminal back, so that the streams
// call neither the terminal nor the end of the process, which both call them.
[[noreturn]] void DeviceError(int error) {
  if (streams.device_error_handler != nullptr) {
    streams.device_error_handler(DeviceErrorNumber(error));
  }
  std::abort();
}

void WaitUntilReady(int descriptor, short events) {
  pollfd ready{descriptor, events, 0};
  while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

// Not an errno: an ending signal gave up waiting for a reader that takes nothing.
constexpr int kReaderStopped = -1;

// The lost-output line says what happened to the stream, where the system's words
// name something else (a pipe's EPIPE, a network's timeout) or name it obscurely.
struct LossReason {
  int error;
  const char* words;
};
constexpr LossReason kLossReasons[] = {
    {kReaderStopped, "its reader stopped reading"},
    {EPIPE, kReaderClosedReason},
    {ENOSPC, kDiskFullReason},
    {EDQUOT, "the disk quota is used up"},
    {EFBIG, kSizeLimitReason},
    {EBADF, kStreamClosedReason},
};

const char* LossWords(int error) {
  for (const LossReason& reason : kLossReasons) {
    if (reason.error == error) return reason.words;
  }
  return ErrorText(error);
}

// An ending signal's handler waits for room only briefly: a reader that has stopped
// reading must not keep the signal from ending the run.
enum class OutputWait { AsLong, Briefly };
constexpr int kBriefWaitMilliseconds = 100;
constexpr int kBriefWaits = 10;

bool Refused(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

// A terminal in which poll found room may still refuse the next byte as it sends it
// (a line feed that becomes two): that is a wait for room too, taken as a pause. False
// when a brief wait has used up its time.
bool PauseAfterRefusal(OutputWait wait, int& waits_left) {
  poll(nullptr, 0, kBriefWaitMilliseconds);
  return wait == OutputWait::AsLong || --waits_left > 0;
}

// Nowhere is left to tell it when the line cannot go out.
void WriteErrorLine(const char* line, std::size_t length, OutputWait wait) {
  const int descriptor = streams.error_descriptor.load();
  const int timeout = wait == OutputWait::AsLong ? -1 : kBriefWaitMilliseconds;
  int waits_left = kBriefWaits;
  std::size_t sent = 0;
  while (sent < length) {
    pollfd ready{descriptor, POLLOUT, 0};
    const int polled = poll(&ready, 1, timeout);
    if (polled < 0 && errno != EINTR) return;
    if (polled <= 0) {
      if (wait == OutputWait::Briefly && --waits_left == 0) return;
      continue;
    }
    const ssize_t written = write(descriptor, line + sent, length - sent);
    if (written > 0) sent += static_cast<std::size_t>(written);
    if (written >= 0 || errno == EINTR) continue;
    if (!Refused(errno) || !PauseAfterRefusal(wait, waits_left)) return;
  }
}

// One line on standard error, once: nothing else of the program goes there, so whoever
// ran it learns there that what it wrote from now on went nowhere. A pipe takes a write
// of less than a pipe whole, after a wait for room (a terminal may take it in parts):
// standard error may be the very pipe whose reader stopped, and an ending signal waits
// no more than a second for it.
void TellOutputLost(const char* reason, OutputWait wait = OutputWait::AsLong) {
  if (streams.output_loss_told) return;
  streams.output_loss_told = true;
  char line[PIPE_BUF];
  std::size_t length = 0;
  for (const char* text : {kOutputLostLead, reason, kOutputLostTail, "\n"}) {
    const std::size_t size = std::min(std::strlen(text), sizeof line - length);
    std::memcpy(line + length, text, size);
    length += size;
  }
  if (streams.error_stream_drawn_on.load()) {
    std::memcpy(streams.loss_line, line, length);
    streams.loss_line_length.store(length);
    return;
  }
  WriteErrorLine(line, length, wait);
}

void TellOutputLost(int error, OutputWait wait = OutputWait::AsLong) {
  TellOutputLost(LossWords(error), wait);
}

// A write to a file never waits for a reader; to anything else it takes no more than
// a pipe takes at once, so that it does not wait once there is room.
std::size_t WriteChunk() {
  if (streams.output.chunk.load() == 0) {
    struct stat status = {};
    const bool file = fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode);
    streams.output.chunk.store(file ? kOutputBlock : PIPE_BUF);
  }
  return streams.output.chunk.load();
}

// Every signal waits until the returned mask is set again.
sigset_t HoldSignals() {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  return previous;
}

// Writes what is held and not out yet: 0, or the error that stopped it. Signals wait
// while a write is under way and until it is counted; the write waits for room first,
// with signals let through.
int SendHeldOutput(OutputWait wait) {
  const std::size_t chunk = WriteChunk();
  const int descriptor = streams.output_descriptor.load();
  OutputState& output = streams.output;
  int waits_left = kBriefWaits;
  for (;;) {
    pollfd ready{descriptor, POLLOUT, 0};
    const int timeout = wait == OutputWait::AsLong ? -1 : kBriefWaitMilliseconds;
    const int polled = poll(&ready, 1, timeout);
    if (polled < 0 && errno != EINTR) return errno;
    if (polled == 0 && --waits_left == 0) return kReaderStopped;
    if (polled <= 0) continue;
    const sigset_t previous = HoldSignals();
    const std::size_t written = output.written.load();
    const std::size_t held = output.held.load();
    const ssize_t sent =
        held > written ? write(descriptor, output.block + written, std::min(held - written, chunk))
                       : 0;
    const int error = errno;
    if (sent > 0) {
      output.written.store(written + static_cast<std::size_t>(sent));
      output.sent.store(output.sent.load() + static_cast<std::uint64_t>(sent));
    }
    const bool done = output.written.load() == held;
    if (done) {
      output.written.store(0);
      output.held.store(0);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (done) return 0;
    if (sent >= 0 || error == EINTR) continue;
    if (!Refused(error)) return error;
    if (!PauseAfterRefusal(wait, waits_left)) return kReaderStopped;
  }
}

// What cannot go out is dropped. Where raise says so the run ends with the
// device-error report, which tells of the failure in the output itself; a failure that
// raises no report, or one of the report's own bytes, is told once on standard error.
void SendOrLose(bool raise, OutputWait wait = OutputWait::AsLong) {
  const int error = SendHeldOutput(wait);
  if (error == 0) return;
  streams.output.written.store(0);
  streams.output.held.store(0);
  const bool reported =
      raise && !streams.output_error_raised && streams.device_error_handler != nullptr;
  if (!reported) TellOutputLost(error, wait);
  if (!raise) return;
  streams.output_error_raised = true;
  DeviceError(error);
}

void HoldOutput(const std::uint8_t* bytes, std::size_t count) {
  OutputState& output = streams.output;
  while (count > 0) {
    if (output.held.load(std::memory_order_relaxed) == kOutputBlock) SendOrLose(true);
    const std::size_t held = output.held.load(std::memory_order_relaxed);
    const std::size_t chunk = std::min(count, kOutputBlock - held);
    std::memcpy(output.block + held, bytes, chunk);
    output.held.store(held + chunk, std::memory_order_release);
    bytes += chunk;
    count -= chunk;
  }
}

bool OutputIsTerminal() {
  if (streams.output.to_terminal < 0) {
    streams.output.to_terminal = !streams.output_closed && isatty(STDOUT_FILENO) == 1;
  }
  return streams.output.to_terminal == 1;
}

void HoldLineText(const std::uint8_t* bytes, std::size_t count) {
  const bool utf8 = TerminalUsesUtf8();
  char shown[kLineTextMost];
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = LineTextBytes(streams.output.line_text, bytes[i], utf8, shown);
    HoldOutput(reinterpret_cast<const std::uint8_t*>(shown), length);
  }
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

// Takes out of the pipe or socket the bytes that were copied and used. They wait there,
// so each read comes back at once; should another reader have taken them, nothing
// waits here.
void TakeFromStream(std::size_t used) {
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
  streams.input.next.store(0);
  streams.input.count.store(0);
}

// An ending signal between taking the used bytes out and emptying the block would take
// them out a second time, from what the next reader is owed: it waits until both are done.
void TakeUsedBlock(std::size_t used) {
  const sigset_t previous = HoldSignals();
  TakeFromStream(used);
  EmptyBlock();
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

int SocketType(int descriptor) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) == 0 ? type : -1;
}

InputKind KindOfInput() {
  struct stat status = {};
  if (fstat(STDIN_FILENO, &status) != 0) return InputKind::Bytes;
  if (S_ISREG(status.st_mode)) {
    const off_t offset = lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (offset < 0) return InputKind::Bytes;
    streams.input.block_offset.store(offset);
    return InputKind::File;
  }
#if defined(HAVE_TEE)
  if (S_ISFIFO(status.st_mode) && OpenPipe(streams.input.copy, false)) return InputKind::Pipe;
#endif
  if (S_ISSOCK(status.st_mode)) {
    const int type = SocketType(STDIN_FILENO);
    if (type == SOCK_STREAM) return InputKind::Socket;
    if (type == SOCK_SEQPACKET || type == SOCK_DGRAM) return InputKind::Messages;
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
  input.block_offset.store(input.block_offset.load() + static_cast<off_t>(input.count.load()));
  return ReadIntoBlock(kInputBlock);
}

// The bytes that the socket holds now, looked at without taking them.
std::size_t PeekSocketBlock() {
  EmptyBlock();
  ssize_t got;
  while ((got = Transferred(recv(STDIN_FILENO, streams.input.block, kInputBlock, MSG_PEEK),
                            STDIN_FILENO)) < 0) {
  }
  return static_cast<std::size_t>(got);
}

// The next message, looked at whole without taking it. One longer than the block cannot
// be read whole: it is refused as a device error, with a line on standard error. An
// empty datagram holds no key and is taken out; a sequenced socket reads 0 at its end.
std::size_t PeekMessage() {
  for (;;) {
    EmptyBlock();
    const ssize_t got = Transferred(
        recv(STDIN_FILENO, streams.input.block, kInputBlock, MSG_PEEK | MSG_TRUNC), STDIN_FILENO);
    if (got < 0) continue;
    const std::size_t length = static_cast<std::size_t>(got);
    if (length > kInputBlock) {
      constexpr char kTooLong[] =
          "zephorin: standard input: a message longer than 64 KiB cannot be read whole\n";
      if (write(STDERR_FILENO, kTooLong, sizeof kTooLong - 1) < 0) {
        // Nowhere left to tell it; the report still follows.
      }
      DeviceError(EMSGSIZE);
    }
    if (length > 0 || SocketType(STDIN_FILENO) != SOCK_DGRAM) return length;
    TakeFromStream(1);
  }
}

#if defined(HAVE_TEE)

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
#endif

std::size_t RefillInput() {
  InputState& input = streams.input;
  if (input.kind.load() == InputKind::Unknown) input.kind.store(KindOfInput());
  switch (input.kind.load()) {
    case InputKind::File:
      return ReadFileBlock();
#if defined(HAVE_TEE)
    case InputKind::Pipe:
      if (const std::optional<std::size_t> copied = CopyPipeBlock()) return *copied;
      input.kind.store(InputKind::Bytes);
      return ReadIntoBlock(1);
#endif
    case InputKind::Socket:
      return PeekSocketBlock();
    case InputKind::Messages:
      return PeekMessage();
    default:
      return ReadIntoBlock(1);
  }
}

bool TakesFromStream(InputKind kind) {
  return kind == InputKind::Pipe || kind == InputKind::Socket || kind == InputKind::Messages;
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
  if (OutputIsTerminal()) {
    HoldLineText(bytes, count);
  } else {
    HoldOutput(bytes, count);
  }
}

std::uint64_t StandardOutputWritten() {
  const OutputState& output = streams.output;
  return output.sent.load() + (output.held.load() - output.written.load());
}

void FlushStandardOutput() {
  char shown[kLineTextMost];
  const std::size_t length = EndLineText(streams.output.line_text, TerminalUsesUtf8(), shown);
  HoldOutput(reinterpret_cast<const std::uint8_t*>(shown), length);
  if (streams.output.held.load() > 0) SendOrLose(true);
}

bool StandardInputByteWaiting() {
  return streams.input.next.load() < streams.input.count.load();
}

int ReadStandardInputByte() {
  if (streams.input_closed) DeviceError(EBADF);
  InputState& input = streams.input;
  std::size_t count = input.count.load(std::memory_order_relaxed);
  std::size_t next = input.next.load(std::memory_order_relaxed);
  if (next == count) {
    // Whoever feeds the input may wait to see the output first.
    FlushStandardOutput();
    count = RefillInput();
    if (count == 0) return -1;
    input.count.store(count, std::memory_order_release);
    next = 0;
  }
  const std::uint8_t byte = input.block[next];
  input.next.store(next + 1, std::memory_order_release);
  // A pipe's or socket's block, all used, is taken out before anything waits for the
  // next one.
  if (next + 1 == count && TakesFromStream(input.kind.load(std::memory_order_relaxed))) {
    TakeUsedBlock(count);
  }
  return byte;
}

void EndOnForeignTerminal() {
  if (StandardOutputIsConsole()) TellOutputLost(kForeignTerminalReason);
  DeviceError(EIO);
}

void NoteErrorStreamDrawnOn(bool drawn_on) {
  streams.error_stream_drawn_on.store(drawn_on);
}

void NoteOwnTerminalDescriptors(int output, int error) {
  streams.output_descriptor.store(output >= 0 ? output : STDOUT_FILENO);
  streams.error_descriptor.store(error >= 0 ? error : STDERR_FILENO);
}

void TellKeptOutputLoss() {
  const std::size_t length = streams.loss_line_length.exchange(0);
  if (length > 0) WriteErrorLine(streams.loss_line, length, OutputWait::Briefly);
}

void HandBackStandardStreams(StreamsEnd end) {
  const int saved_errno = errno;
  if (streams.output.held.load() > 0) {
    SendOrLose(false, end == StreamsEnd::BySignal ? OutputWait::Briefly : OutputWait::AsLong);
  }
  InputState& input = streams.input;
  const sigset_t previous = HoldSignals();
  const InputKind kind = input.kind.load();
  if (kind == InputKind::File) {
    lseek(STDIN_FILENO, input.block_offset.load() + static_cast<off_t>(input.next.load()),
          SEEK_SET);
  } else if (TakesFromStream(kind) && kind != InputKind::Messages) {
    TakeFromStream(input.next.load());
  }
  // Once: a second ending gives back nothing more.
  input.kind.store(InputKind::Bytes);
  EmptyBlock();
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = saved_errno;
}
