// What the other POSIX modules share with the streams: the streams handed back at every
// end (what was written out, and the input that the run did not use left
// so that whoever reads the stream next starts just after the last byte used), the
// terminal's note of where it draws, and the end of a run whose terminal can never be its
// own. The streams call neither the terminal nor the end of the process.
#pragma once

// At every end of the process: what was written is out (a failure told on standard
// error), a file's offset set back, a pipe's or socket's used bytes taken out.
// Async-signal-safe; once. An end by a signal waits no more than a second for a reader
// to take the output.
enum class StreamsEnd { Normal, BySignal };
void HandBackStandardStreams(StreamsEnd end);
// Whether the run holds, and draws on, the terminal that standard error is, as the
// terminal notes it at every change: the lost-output line waits until that terminal is
// given back, as the screen's next frame would wipe it. Async-signal-safe.
void NoteErrorStreamDrawnOn(bool drawn_on);
// The run's own non-blocking descriptors of the terminals that standard output and
// standard error are, as the terminal finds them (-1: none, the stream is written).
void NoteOwnTerminalDescriptors(int output, int error);
// Once the terminal is given back for good: the lost-output line that was kept while
// the run drew on the terminal that standard error is. Async-signal-safe.
void TellKeptOutputLoss();
// The terminal belongs to another job for good: the device-error report ends the run,
// and where the screen is standard output, one line on standard error tells that the
// output is lost.
[[noreturn]] void EndOnForeignTerminal();
// The reasons that line gives for the terminal that belongs to another job and for a
// file at the size limit of the process, which no other system has.
inline constexpr char kForeignTerminalReason[] = "the terminal belongs to another job";
inline constexpr char kSizeLimitReason[] = "the file reached its size limit";
