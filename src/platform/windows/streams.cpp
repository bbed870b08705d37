// Standard input and output as the system's handles, read and written as bytes with
// nothing translated: no carriage return added or taken away, no Ctrl+Z as an end. A
// standard stream is the console when the console takes its modes.
//
// Its divisions, in order:
//   the record of the input block, the console queries and the output block;
//   the system's errors as device errors, and the line that tells of lost output;
//   the input block: read from a file, or looked into in a pipe and taken from it;
//   the functions of platform/streams.hpp and of standard_streams.hpp.
#include "platform/streams.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/error_numbers.hpp"
#include "platform/terminal.hpp"
#include "platform/windows/standard_streams.hpp"

namespace {

// How redirected standard input is read so that whoever reads the stream after the run
// finds exactly the bytes the run did not use: a file in blocks, its pointer set back
// at the end; a pipe in blocks looked at without taking them, and only the bytes used
// taken out of it; anything else (a device, a pipe that cannot be looked into) a byte
// at a time.
enum class InputKind : std::uint8_t { Unknown, File, Pipe, Bytes };
constexpr DWORD kBlock = 64 * 1024;

struct InputState {
  InputKind kind = InputKind::Unknown;
  std::uint8_t block[kBlock];
  DWORD next = 0;  // the next byte to use
  DWORD count = 0;
  DWORD taken = 0;            // a pipe's bytes of the block already out of the pipe
  LONGLONG block_offset = 0;  // a file's offset of block[0]
  HANDLE reader = nullptr;    // the thread that reads, for a break to end its wait
  volatile LONG waiting = 0;  // the reader is in a read that may wait
  volatile LONG break_typed = 0;
};

// Whether a standard handle is the console, asked of the console again only when the
// handle changes: the line editor asks before every key.
struct ConsoleQuery {
  HANDLE handle = nullptr;
  bool console = false;
  bool asked = false;
};

struct StreamsState {
  DeviceErrorHandler device_error_handler = nullptr;
  ConsoleQuery input;
  ConsoleQuery output;
  std::uint8_t held[kBlock];  // standard output not sent yet
  DWORD held_count = 0;
  std::uint64_t sent = 0;  // bytes out since the start
  bool output_loss_told = false;
  InputState reading;
};
StreamsState streams;

// The one table from the system's error codes to the number of the device-error
// report, read as the POSIX table reads errno: a write fault stops bytes from reaching
// an open stream, an unknown unit is a handle that is not open or a device that is
// gone, write protection, sharing and locks are refused permission. Whatever is not
// listed is a device I/O error. The reasons are told in the words the POSIX program
// uses for the same fault.
struct DeviceErrorRow {
  DWORD error;
  ErrorNumber number;
  const char* reason;
};
constexpr DeviceErrorRow kDeviceErrors[] = {
    {ERROR_ACCESS_DENIED, kPermissionDenied, "Permission denied"},
    {ERROR_WRITE_PROTECT, kPermissionDenied, "Read-only file system"},
    {ERROR_SHARING_VIOLATION, kPermissionDenied, "Text file busy"},
    {ERROR_LOCK_VIOLATION, kPermissionDenied, "Permission denied"},
    {ERROR_INVALID_HANDLE, kDeviceUnavailable, kStreamClosedReason},  // no unit to read or write
    {ERROR_BAD_UNIT, kDeviceUnavailable, "No such device"},
    {ERROR_DEV_NOT_EXIST, kDeviceUnavailable, "No such device"},
    {ERROR_BROKEN_PIPE, kDeviceFault, kReaderClosedReason},  // nobody reads the pipe any more
    {ERROR_NO_DATA, kDeviceFault, kReaderClosedReason},      // the pipe is being closed
    {ERROR_PIPE_NOT_CONNECTED, kDeviceFault, kReaderClosedReason},
    {ERROR_DISK_FULL, kDeviceFault, kDiskFullReason},
    {ERROR_HANDLE_DISK_FULL, kDeviceFault, kDiskFullReason},
    {ERROR_WRITE_FAULT, kDeviceFault, "Input/output error"},
    {ERROR_OUT_OF_PAPER, kOutOfPaper, "Input/output error"},
    {ERROR_SEM_TIMEOUT, kDeviceTimeout, "Connection timed out"},
    {ERROR_NOT_READY, kDiskNotReady, "No medium found"},
    {ERROR_WRONG_DISK, kDiskMediaError, "Wrong medium type"},
    {ERROR_NOT_DOS_DISK, kDiskMediaError, "Wrong medium type"},
    {ERROR_UNRECOGNIZED_MEDIA, kDiskMediaError, "Wrong medium type"},
};
constexpr DeviceErrorRow kUnlisted = {0, kDeviceIoError, "Input/output error"};

const DeviceErrorRow& DeviceErrorOf(DWORD error) {
  for (const DeviceErrorRow& row : kDeviceErrors) {
    if (row.error == error) return row;
  }
  return kUnlisted;
}

[[noreturn]] void DeviceError(DWORD error) {
  if (streams.device_error_handler != nullptr) {
    streams.device_error_handler(DeviceErrorOf(error).number);
  }
  // No handler (or one that came back): the operation still must not return.
  RestoreTerminal();
  ExitProcess(0);
}

bool IsOpen(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return IsOpen(handle) && GetConsoleMode(handle, &mode);
}

bool IsConsoleStream(DWORD stream, ConsoleQuery& query) {
  const HANDLE handle = GetStdHandle(stream);
  if (!query.asked || handle != query.handle) query = {handle, IsConsole(handle), true};
  return query.console;
}

// One line on standard error, once: nothing else of the program goes there, so whoever
// ran it learns there that what it wrote from now on went nowhere.
void TellOutputLost(DWORD error) {
  if (streams.output_loss_told) return;
  streams.output_loss_told = true;
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  if (!IsOpen(errors)) return;
  for (const char* text : {kOutputLostLead, DeviceErrorOf(error).reason, kOutputLostTail, "\r\n"}) {
    DWORD written = 0;
    if (!WriteFile(errors, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr)) return;
  }
}

[[noreturn]] void OutputFailed(DWORD error) {
  TellOutputLost(error);
  DeviceError(error);
}

// A read of standard input into the block from at, which a break may end: then it
// reads nothing and the break key comes next.
DWORD ReadInto(DWORD at, DWORD size) {
  InputState& input = streams.reading;
  const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  DWORD got = 0;
  InterlockedExchange(&input.waiting, 1);
  const bool ok = input.break_typed == 0 && ReadFile(handle, input.block + at, size, &got, nullptr);
  const DWORD error = ok ? 0 : GetLastError();
  InterlockedExchange(&input.waiting, 0);
  if (ok || input.break_typed != 0) return got;
  // A pipe whose writer has gone reads as its end.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  DeviceError(error);
}

void EmptyBlock() {
  streams.reading.next = 0;
  streams.reading.count = 0;
  streams.reading.taken = 0;
}

// Takes out of the pipe the bytes of the block that were looked at and used.
void TakeFromPipe(DWORD used) {
  InputState& input = streams.reading;
  const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  while (used > input.taken) {
    DWORD got = 0;
    std::uint8_t scratch[4096];
    const DWORD left = used - input.taken;
    if (!ReadFile(handle, scratch, left < sizeof scratch ? left : sizeof scratch, &got, nullptr) ||
        got == 0) {
      return;
    }
    input.taken += got;
  }
}

InputKind KindOfInput() {
  const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      LARGE_INTEGER offset = {};
      if (!SetFilePointerEx(handle, {}, &offset, FILE_CURRENT)) return InputKind::Bytes;
      streams.reading.block_offset = offset.QuadPart;
      return InputKind::File;
    }
    case FILE_TYPE_PIPE: {
      DWORD available = 0;
      if (PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) ||
          GetLastError() == ERROR_BROKEN_PIPE) {
        return InputKind::Pipe;
      }
      return InputKind::Bytes;
    }
    default:
      return InputKind::Bytes;
  }
}

// The bytes that the pipe holds now, looked at without taking them out; when it holds
// none, the wait for the next one takes that one out.
DWORD PipeBlock() {
  InputState& input = streams.reading;
  DWORD got = 0;
  DWORD available = 0;
  if (!PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), input.block, kBlock, &got, &available,
                     nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE) return 0;
    DeviceError(error);
  }
  if (got > 0) return got;
  input.taken = ReadInto(0, 1);
  return input.taken;
}

DWORD RefillInput() {
  InputState& input = streams.reading;
  if (input.kind == InputKind::Unknown) input.kind = KindOfInput();
  switch (input.kind) {
    case InputKind::File:
      input.block_offset += input.count;
      EmptyBlock();
      return ReadInto(0, kBlock);
    case InputKind::Pipe:
      TakeFromPipe(input.count);
      EmptyBlock();
      return PipeBlock();
    default:
      EmptyBlock();
      return ReadInto(0, 1);
  }
}

}  // namespace

// The C library's descriptors are set to binary as well, for anything that writes
// through them. The thread that reads is known to a break from the control handler.
void PrepareStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                  &streams.reading.reader, 0, FALSE, DUPLICATE_SAME_ACCESS);
}

bool StandardOutputIsConsole() {
  return IsConsoleStream(STD_OUTPUT_HANDLE, streams.output);
}
bool StandardInputIsConsole() {
  return IsConsoleStream(STD_INPUT_HANDLE, streams.input);
}

void SetDeviceErrorHandler(DeviceErrorHandler handler) {
  streams.device_error_handler = handler;
}

void WriteStandardOutput(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    if (streams.held_count == kBlock) FlushStandardOutput();
    const std::size_t room = kBlock - streams.held_count;
    const std::size_t part = count < room ? count : room;
    std::memcpy(streams.held + streams.held_count, bytes, part);
    streams.held_count += static_cast<DWORD>(part);
    bytes += part;
    count -= part;
  }
}

// What was held is let go before a failure is told: the report that follows writes
// again, and its own failure ends the run without a second try of these bytes.
void FlushStandardOutput() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const DWORD count = streams.held_count;
  streams.held_count = 0;
  if (count > 0 && !IsOpen(output)) OutputFailed(ERROR_INVALID_HANDLE);
  for (DWORD sent = 0; sent < count;) {
    DWORD written = 0;
    if (!WriteFile(output, streams.held + sent, count - sent, &written, nullptr)) {
      OutputFailed(GetLastError());
    }
    if (written == 0) OutputFailed(ERROR_WRITE_FAULT);
    sent += written;
    streams.sent += written;
  }
}

std::uint64_t StandardOutputWritten() {
  return streams.sent + streams.held_count;
}

bool StandardInputByteWaiting() {
  return streams.reading.next < streams.reading.count || streams.reading.break_typed != 0;
}

int ReadStandardInputByte() {
  InputState& input = streams.reading;
  if (!IsOpen(GetStdHandle(STD_INPUT_HANDLE))) DeviceError(ERROR_INVALID_HANDLE);
  if (input.next == input.count && input.break_typed == 0) input.count = RefillInput();
  if (InterlockedExchange(&input.break_typed, 0) != 0) return 3;
  if (input.count == 0) return -1;
  return input.block[input.next++];
}

void GiveBackUnusedInput() {
  InputState& input = streams.reading;
  if (input.kind == InputKind::File) {
    LARGE_INTEGER offset = {};
    offset.QuadPart = input.block_offset + input.next;
    SetFilePointerEx(GetStdHandle(STD_INPUT_HANDLE), offset, nullptr, FILE_BEGIN);
  } else if (input.kind == InputKind::Pipe) {
    TakeFromPipe(input.next);
  }
  // Once: a second ending gives back nothing more.
  input.kind = InputKind::Bytes;
  EmptyBlock();
}

// The read may not have begun when the break comes: it is ended when it has.
bool BreakRedirectedInput() {
  InputState& input = streams.reading;
  InterlockedExchange(&input.break_typed, 1);
  for (int tries = 0; tries < 50 && input.waiting != 0; ++tries) {
    if (CancelSynchronousIo(input.reader)) return true;
    Sleep(10);
  }
  return input.waiting == 0;
}
