/*
 * Pauses for a quarter second, and ends the process with status 0.
 */
#include "platform/process.hpp"

#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/standard_streams.hpp"

void PauseBriefly() {
  timespec remaining{0, 250'000'000};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

void EndProcess() {
  HandBackStandardStreams(StreamsEnd::Normal);
  // The hand-back above may itself have kept this line.
  TellKeptOutputLoss();
  _exit(0);
}
