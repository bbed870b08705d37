// Any terminal entry, read as the entry of TERM is read: no crash, and what is sent of
// it stays within what the renderer sends. The input is either the entry's bytes, or
// changes to one of a few real entries (a byte at an offset, then a cut), so that short
// inputs reach the strings and their expansion as well as the header checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/terminal_entry.hpp"

namespace {

std::vector<std::string> real_entries;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string InstalledEntry(const char* path) {
  for (const char* folder : {"/lib/terminfo/", "/usr/share/terminfo/", "/etc/terminfo/"}) {
    std::ifstream file(std::string(folder) + path, std::ios::binary);
    if (file) return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  return {};
}

// The first byte picks a real entry to change (0: none, the rest is the entry); then
// each three bytes put a byte at an offset of it, and a last one or two cut it.
std::string EntryOf(const std::uint8_t* data, std::size_t size) {
  const std::size_t pick = data[0] % (real_entries.size() + 1);
  if (pick == 0) return std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string entry = real_entries[pick - 1];
  std::size_t at = 1;
  for (; at + 3 <= size; at += 3) {
    const std::size_t offset = (data[at] | data[at + 1] << 8) % entry.size();
    entry[offset] = static_cast<char>(data[at + 2]);
  }
  if (at < size) entry.resize(entry.size() * data[at] / 256);
  return entry;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* path : {"x/xterm-256color", "x/xterm-direct", "l/linux", "v/vt52", "s/screen"}) {
    std::string entry = InstalledEntry(path);
    if (!entry.empty()) real_entries.push_back(std::move(entry));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const TerminalCapabilities found = ReadTerminalEntry(EntryOf(data, size));
  for (const std::string* sent : {&found.keypad_on, &found.keypad_off}) {
    Check(sent->size() <= 24 && sent->find("$<") == std::string::npos);
  }
  for (const TerminalKeyString& key : found.keys) {
    Check(key.bytes.size() > 1 && key.bytes[0] == '\x1b');
  }
  return 0;
}
