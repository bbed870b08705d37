// Damaged terminal entries: real entries of the system's database, mutated with a fixed
// seed the way a disk, a transfer or a hostile hand damages a file, each read as the
// entry of TERM is read. Run under the sanitizers, a fault in the reader is a report.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/terminal_entry.hpp"

extern "C" {
#include <unibilium.h>
}

namespace {

// Entries of every shape: the two number formats, extended capabilities or none, long
// and short string tables, addressing by sequence and by characters.
constexpr const char* kSources[] = {
    "x/xterm-256color",
    "x/xterm-direct",
    "l/linux",
    "v/vt100",
    "v/vt52",
    "a/adm3a",
    "s/screen",
    "t/tmux-256color",
    "k/kitty",
    "d/dumb",
    "r/rxvt-unicode-256color",
    "w/wy75ap",
};
constexpr const char* kDatabaseFolders[] = {"/lib/terminfo/", "/usr/share/terminfo/",
                                            "/etc/terminfo/"};

std::string InstalledEntry(const std::string& path) {
  for (const char* folder : kDatabaseFolders) {
    std::ifstream file(folder + path, std::ios::binary);
    if (file) return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  return {};
}

// Values that sizes and offsets go wrong with.
constexpr std::uint16_t kEdges[] = {0, 1, 0x7fff, 0x8000, 0xfffe, 0xffff, 4096, 32768};

void PutWord(std::string& entry, std::size_t at, std::uint16_t value) {
  if (at + 1 >= entry.size()) return;
  entry[at] = static_cast<char>(value & 0xff);
  entry[at + 1] = static_cast<char>(value >> 8);
}

// One damage of several kinds, picked and placed by the generator.
std::string Damaged(const std::string& entry, const std::string& other, std::mt19937& random) {
  std::string damaged = entry;
  const auto anywhere = [&](std::size_t size) {
    return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
  };
  const auto edge = [&] { return kEdges[anywhere(std::size(kEdges))]; };
  switch (anywhere(7)) {
    case 0:  // bytes changed here and there
      for (std::size_t count = 1 + anywhere(8); count > 0; --count) {
        damaged[anywhere(damaged.size())] = static_cast<char>(random());
      }
      break;
    case 1:  // cut short
      damaged.resize(anywhere(damaged.size()));
      break;
    case 2:  // a size of the header: names, flags, numbers, strings, string table
      PutWord(damaged, 2 + 2 * anywhere(5), random() % 2 == 0 ? edge() : random());
      break;
    case 3:  // a number or string offset of the body, the extended header's included
      PutWord(damaged, 12 + 2 * anywhere((damaged.size() - 12) / 2), edge());
      break;
    case 4:  // the end of every string lost
      for (std::size_t at = damaged.size() / 2; at < damaged.size(); ++at) {
        if (damaged[at] == '\0') damaged[at] = 'A';
      }
      break;
    case 5: {  // a piece of another entry in its place
      const std::size_t from = anywhere(other.size());
      const std::size_t at = anywhere(damaged.size());
      damaged.replace(at, std::min(other.size() - from, 1 + anywhere(256)), other, from);
      break;
    }
    default:  // the header of the other entry on this body
      damaged.replace(0, std::min<std::size_t>(12, other.size()), other, 0, 12);
      break;
  }
  return damaged;
}

TEST(TerminalEntryCorpus, NoDamagedEntryBreaksTheReader) {
  std::vector<std::string> sources;
  for (const char* path : kSources) {
    sources.push_back(InstalledEntry(path));
    ASSERT_FALSE(sources.back().empty()) << path;
  }
  constexpr int kPerSource = 100;
  std::mt19937 random(19);
  int refused = 0;
  int entries = 0;
  for (std::size_t source = 0; source < sources.size(); ++source) {
    for (int made = 0; made < kPerSource; ++made) {
      const std::string& other = sources[(source + 1 + made) % sources.size()];
      const std::string damaged = Damaged(sources[source], other, random);
      ++entries;
      unibi_term* entry = unibi_from_mem(damaged.data(), damaged.size());
      if (entry == nullptr) {
        ++refused;
      } else {
        unibi_destroy(entry);
      }
      const TerminalCapabilities found = ReadTerminalEntry(damaged);
      // What is sent stays within what the renderer sends of its own.
      for (const std::string* sent : {&found.keypad_on, &found.keypad_off}) {
        EXPECT_LE(sent->size(), 24u);
        EXPECT_EQ(sent->find("$<"), std::string::npos);
      }
      for (const TerminalKeyString& key : found.keys) {
        EXPECT_GT(key.bytes.size(), 1u);
        EXPECT_EQ(key.bytes[0], '\x1b');
      }
    }
  }
  std::cout << entries << " damaged entries read, " << refused << " refused as invalid\n";
}

}  // namespace
