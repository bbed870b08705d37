// The calls that not every POSIX system has, each with its portable fallback: the
// build's feature checks (cmake/PosixFeatures.cmake) set HAVE_* where the system has
// the call, and ZEPHORIN_PORTABLE_FALLBACKS forces every fallback.
#pragma once

// A pipe whose ends are closed on exec, and do not block where nonblocking says so.
bool OpenPipe(int (&ends)[2], bool nonblocking);
// The highest signal number the running system has, real-time signals included.
int HighestSignal();
