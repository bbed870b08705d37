#include "platform/terminal.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

struct TerminalState {
  bool opened = false;
  int descriptor = -1;
};
TerminalState terminal;

void EnsureOpened() {
  if (terminal.opened) return;
  terminal.opened = true;
  terminal.descriptor = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

bool TerminalPresent() {
  return TerminalDescriptor() >= 0;
}

int TerminalDescriptor() {
  EnsureOpened();
  return terminal.descriptor;
}

TerminalSize GetTerminalSize() {
  winsize size{};
  if (!TerminalPresent() || ioctl(terminal.descriptor, TIOCGWINSZ, &size) != 0) return {0, 0};
  return {size.ws_row, size.ws_col};
}
