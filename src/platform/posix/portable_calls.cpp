/*
 * Opens pipes and finds the highest signal number, through the system's own call or macro where
 * the build found one, else by portable steps.
 */
#include "platform/posix/portable_calls.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace {

#if !defined(HAVE_PIPE2)
bool SetFlags(int descriptor, bool nonblocking) {
  if (fcntl(descriptor, F_SETFD, FD_CLOEXEC) != 0) return false;
  // F_SETFL replaces the status flags, so the present ones are read first and kept.
  return !nonblocking || fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK) == 0;
}
#endif

}  // namespace

bool OpenPipe(int (&ends)[2], bool nonblocking) {
#if defined(HAVE_PIPE2)
  return pipe2(ends, O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0)) == 0;
#else
  // One thread: no exec can come between the pipe and its flags.
  if (pipe(ends) != 0) return false;
  if (SetFlags(ends[0], nonblocking) && SetFlags(ends[1], nonblocking)) return true;
  // A failed call leaves neither end open.
  close(ends[0]);
  close(ends[1]);
  return false;
#endif
}

int HighestSignal() {
#if defined(HAVE_SIGRTMAX)
  return SIGRTMAX;
#else
  return NSIG - 1;
#endif
}
