// The compiled entry of TERM, looked for in the reader's own places but read here, whole:
// the reader's search keeps only an entry's first 4096 bytes in its versions up to
// Debian 13's, and ncurses 6.5 writes longer entries (xterm-direct16).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.hpp"
#include "platform/posix/terminal_entry.hpp"

extern "C" {
#include <unibilium.h>
}

namespace {

// ncurses's own bound on a compiled entry: a longer file is none.
constexpr std::size_t kLongestEntry = 32768;

// A file that cannot be opened for these reasons is not there, and the search goes on.
bool NotThere(int error) {
  return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM;
}

// The whole file; empty where it cannot be read or is longer than any entry.
std::string ReadWhole(int descriptor) {
  std::string bytes(kLongestEntry + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t count = read(descriptor, bytes.data() + got, bytes.size() - got);
    if (count == 0) break;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return {};
    got += static_cast<std::size_t>(count);
  }
  if (got > kLongestEntry) return {};
  bytes.resize(got);
  return bytes;
}

// The entry in one folder, under its first letter or, as macOS keeps them, under that
// letter's code in hexadecimal; nothing where it is in neither.
std::optional<std::string> FromFolder(std::string_view folder, const char* term) {
  char code[3];
  std::snprintf(code, sizeof code, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string_view letter : {std::string_view(term, 1), std::string_view(code)}) {
    std::string path(folder);
    path.append("/").append(letter).append("/").append(term);
    // Not held up by a pipe put in an entry's place.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0 && NotThere(errno)) continue;
    if (descriptor < 0) return std::string();
    std::string bytes = ReadWhole(descriptor);
    close(descriptor);
    return bytes;
  }
  return std::nullopt;
}

// The entry in the first folder of a colon-separated list that holds it.
std::optional<std::string> FromFolders(std::string_view list, const char* term) {
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view folder = list.substr(0, colon);
    if (!folder.empty()) {
      if (std::optional<std::string> found = FromFolder(folder, term)) return found;
    }
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

}  // namespace

std::string FindTerminalEntry(const char* term) {
  // A name that would reach outside the folders is no terminal's.
  if (term == nullptr || *term == '\0' || *term == '.' || std::strchr(term, '/') != nullptr) {
    return {};
  }
  std::optional<std::string> found;
  const char* folder = EnvironmentValue("TERMINFO");
  if (folder != nullptr && *folder != '\0') found = FromFolder(folder, term);
  const char* home = EnvironmentValue("HOME");
  if (!found && home != nullptr && *home != '\0') {
    found = FromFolder(std::string(home) + "/.terminfo", term);
  }
  const char* list = EnvironmentValue("TERMINFO_DIRS");
  if (!found && list != nullptr) found = FromFolders(list, term);
  if (!found) found = FromFolders(unibi_terminfo_dirs, term);
  return found.value_or(std::string());
}
