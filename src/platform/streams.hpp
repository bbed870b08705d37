// Standard input and output as byte streams: the console query, unbuffered writes
// and byte reads. A device error does not return to the caller: it goes to the
// handler that the run-time error report installs.
#pragma once

#include <cstddef>
#include <cstdint>

bool StandardOutputIsConsole();
bool StandardInputIsConsole();

using DeviceErrorHandler = void (*)(int error_number);
void SetDeviceErrorHandler(DeviceErrorHandler handler);

void WriteStandardOutput(const std::uint8_t* bytes, std::size_t count);
// The next byte of standard input, or -1 at its end.
int ReadStandardInputByte();
