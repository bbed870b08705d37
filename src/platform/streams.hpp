// Standard input and output as byte streams: the console query, writes (in blocks
// where the system keeps them) and byte reads. A device error does not return to the
// caller: it goes to the handler that the run-time error report installs, and where
// that returns or none is installed, the process ends all the same with the terminal
// given back (on POSIX by the crash handler, as the streams there lie below the terminal).
#pragma once

#include <cstddef>
#include <cstdint>

// Start-up, before the first write: a closed pipe and a file grown to its size limit
// become device errors rather than a silent death, and a closed standard stream stays closed for
// the program even when other descriptors are opened later.
void PrepareStandardStreams();

bool StandardOutputIsConsole();
bool StandardInputIsConsole();

// The one line on standard error when standard output fails, around the system's words
// for the reason; each system ends it as its text files end a line.
inline constexpr char kOutputLostLead[] = "zephorin: standard output failed: ";
inline constexpr char kOutputLostTail[] = "; the rest of the output is lost";
// The reasons for which the system's own words name something else (a pipe's EPIPE) or
// name it obscurely, told alike by every system.
inline constexpr char kReaderClosedReason[] = "its reader closed it";
inline constexpr char kDiskFullReason[] = "the disk is full";
inline constexpr char kStreamClosedReason[] = "it is closed";

using DeviceErrorHandler = void (*)(int error_number);
void SetDeviceErrorHandler(DeviceErrorHandler handler);

// Short writes and interruptions are retried; async-signal-safe. A system may hold the
// bytes for a block of its own, sent before every wait for input and at every end; a
// failure to send them is a device error, met by the call that finds it.
void WriteStandardOutput(const std::uint8_t* bytes, std::size_t count);
// Sends what is held of standard output now; a failure is a device error.
void FlushStandardOutput();
// The bytes written so far that have not failed: when a write of held bytes fails, the
// count goes back to the bytes that are out, so that the report names the call that
// wrote the first byte lost.
std::uint64_t StandardOutputWritten();
// A byte read ahead and not used yet: the next read returns it without a wait.
bool StandardInputByteWaiting();
// The next byte of standard input, or -1 at its end.
int ReadStandardInputByte();
