// Standard input and output as byte streams: the console query, writes (in blocks
// where the system keeps them) and byte reads. A device error does not return to the
// caller: it goes to the handler that the run-time error report installs.
#pragma once

#include <cstddef>
#include <cstdint>

// Start-up, before the first write: a closed pipe and a file grown to its size limit
// become device errors rather than a silent death, and a closed standard stream stays closed for
// the program even when other descriptors are opened later.
void PrepareStandardStreams();

bool StandardOutputIsConsole();
bool StandardInputIsConsole();

using DeviceErrorHandler = void (*)(int error_number);
void SetDeviceErrorHandler(DeviceErrorHandler handler);

// Short writes and interruptions are retried; async-signal-safe. A system may hold the
// bytes: they are out before the run waits for a key and at every end.
void WriteStandardOutput(const std::uint8_t* bytes, std::size_t count);
// Everything held goes out now; a failure is a device error.
void FlushStandardOutput();
// The bytes written so far that have not failed: when a write of held bytes fails, the
// count goes back to the bytes that are out, so that the report names the call that
// wrote the first byte lost.
std::uint64_t StandardOutputWritten();
// The next byte of standard input, or -1 at its end.
int ReadStandardInputByte();
