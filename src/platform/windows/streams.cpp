// Standard input and output as the system's handles, read and written as bytes with
// nothing translated: no carriage return added or taken away, no Ctrl+Z as an end. A
// standard stream is the console when the console takes its modes.
#include "platform/streams.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/terminal.hpp"

namespace {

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
  std::uint64_t written = 0;  // bytes out
};
StreamsState streams;

// The one table from the system's error codes to the number of the device-error
// report, read as the POSIX table reads errno: a write fault stops bytes from reaching
// an open stream, an unknown unit is a handle that is not open or a device that is
// gone, write protection, sharing and locks are refused permission. Whatever is not
// listed is a device I/O error.
struct DeviceErrorRow {
  DWORD error;
  int number;
};
constexpr int kDeviceIoError = 57;
constexpr DeviceErrorRow kDeviceErrors[] = {
    {ERROR_ACCESS_DENIED, 70},       // permission denied
    {ERROR_WRITE_PROTECT, 70},       // write-protected medium
    {ERROR_SHARING_VIOLATION, 70},   // sharing violation
    {ERROR_LOCK_VIOLATION, 70},      // lock violation
    {ERROR_INVALID_HANDLE, 68},      // the stream is not open: no unit to read or write
    {ERROR_BAD_UNIT, 68},            // device unavailable
    {ERROR_DEV_NOT_EXIST, 68},       // device unavailable
    {ERROR_BROKEN_PIPE, 25},         // nobody reads the pipe any more: write fault
    {ERROR_NO_DATA, 25},             // the pipe is being closed: write fault
    {ERROR_DISK_FULL, 25},           // device full: write fault
    {ERROR_HANDLE_DISK_FULL, 25},    // device full: write fault
    {ERROR_WRITE_FAULT, 25},         // write fault
    {ERROR_OUT_OF_PAPER, 27},        // out of paper
    {ERROR_SEM_TIMEOUT, 24},         // device timeout
    {ERROR_NOT_READY, 71},           // no medium in the drive: disk not ready
    {ERROR_WRONG_DISK, 72},          // medium of an unknown type
    {ERROR_NOT_DOS_DISK, 72},        // medium of an unknown type
    {ERROR_UNRECOGNIZED_MEDIA, 72},  // medium of an unknown type
};

int DeviceErrorNumber(DWORD error) {
  for (const DeviceErrorRow& row : kDeviceErrors) {
    if (row.error == error) return row.number;
  }
  return kDeviceIoError;
}

[[noreturn]] void DeviceError(DWORD error) {
  if (streams.device_error_handler != nullptr) {
    streams.device_error_handler(DeviceErrorNumber(error));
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

}  // namespace

// The C library's descriptors are set to binary as well, for anything that writes
// through them.
void PrepareStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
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
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (count > 0 && !IsOpen(output)) DeviceError(ERROR_INVALID_HANDLE);
  while (count > 0) {
    DWORD written = 0;
    const DWORD chunk = count > 0x10000 ? 0x10000 : static_cast<DWORD>(count);
    if (!WriteFile(output, bytes, chunk, &written, nullptr)) DeviceError(GetLastError());
    if (written == 0) DeviceError(ERROR_WRITE_FAULT);
    bytes += written;
    count -= written;
    streams.written += written;
  }
}

// Nothing is held: every write goes out at once.
void FlushStandardOutput() {}
std::uint64_t StandardOutputWritten() {
  return streams.written;
}

// A pipe whose writer has gone reads as its end.
int ReadStandardInputByte() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!IsOpen(input)) DeviceError(ERROR_INVALID_HANDLE);
  std::uint8_t byte = 0;
  DWORD got = 0;
  if (!ReadFile(input, &byte, 1, &got, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return -1;
    DeviceError(error);
  }
  return got == 1 ? byte : -1;
}
