// Preloaded into the program by the tests: the system answers a write on standard
// output once with a device error (EIO), at the byte ZEPHORIN_OUTPUT_ERROR_AT (counted
// from 0); the bytes before it are written, and every write after the error succeeds.
#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

namespace {

long long failing_byte = -1;
long long bytes_out = 0;
bool failed = false;

__attribute__((constructor)) void ReadFailingByte() {
  if (const char* at = std::getenv("ZEPHORIN_OUTPUT_ERROR_AT")) failing_byte = std::atoll(at);
}

ssize_t SystemWrite(int descriptor, const void* bytes, size_t count) {
  return syscall(SYS_write, descriptor, bytes, count);
}

}  // namespace

extern "C" ssize_t write(int descriptor, const void* bytes, size_t count) {
  if (descriptor != STDOUT_FILENO || failed || failing_byte < 0 || count == 0) {
    return SystemWrite(descriptor, bytes, count);
  }
  const long long before = failing_byte - bytes_out;
  if (before == 0) {
    failed = true;
    errno = EIO;
    return -1;
  }
  const size_t allowed = static_cast<unsigned long long>(before) < count ? before : count;
  const ssize_t written = SystemWrite(descriptor, bytes, allowed);
  if (written > 0) bytes_out += written;
  return written;
}
