// Where the entry of TERM is found, and that it is read whole, however long.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/terminal_entry.hpp"
#include "tests/support/scoped_variable.hpp"
#include "tests/support/terminfo_entries.hpp"

namespace {

// An entry past 4096 bytes, as ncurses 6.5 writes xterm-direct16: its keypad string,
// which no other entry here gives, shows it was read.
TEST(TerminalEntrySearch, AnEntryLongerThan4096BytesIsReadWhole) {
  std::string source = "zlong|made for the test: long,\n\tsmkx=\\E[?1hL, rmkx=\\E[?1lL,\n";
  for (int i = 0; i < 120; ++i) {
    source += "\tXx" + std::to_string(i) + "=\\E[" + std::string(30, 'x') + "m,\n";
  }
  const CompiledEntries entries(source);
  ASSERT_FALSE(entries.folder.empty());
  ASSERT_GT(entries.Bytes("zlong").size(), 4096u);
  const ScopedVariable terminfo("TERMINFO", entries.folder.c_str());
  EXPECT_EQ(FindTerminalEntry("zlong"), entries.Bytes("zlong"));
  EXPECT_EQ(ReadTerminalCapabilities("zlong").keypad_on, "\x1b[?1hL");
}

CompiledEntries EntryWithKeypad(char letter) {
  return CompiledEntries(std::string("zwhere|made for the test,\n\tsmkx=\\E[?1h") + letter + ",\n");
}

// TERMINFO first, then ~/.terminfo, then the folders of TERMINFO_DIRS in their order
// (an empty one skipped, a folder by the letter's code as macOS keeps them), then the
// system's; the first file found is the entry, and a damaged one is refused whole.
TEST(TerminalEntrySearch, TheFirstPlaceThatHoldsTheEntryGivesIt) {
  const CompiledEntries first = EntryWithKeypad('A');
  const CompiledEntries home = EntryWithKeypad('B');
  const CompiledEntries listed = EntryWithKeypad('C');
  const CompiledEntries by_code = EntryWithKeypad('D');
  const CompiledEntries damaged = EntryWithKeypad('E');
  for (const CompiledEntries* entries : {&first, &home, &listed, &by_code, &damaged}) {
    ASSERT_FALSE(entries->folder.empty());
  }
  namespace fs = std::filesystem;
  fs::rename(by_code.folder + "/z", by_code.folder + "/7a");
  const std::string entry = damaged.Bytes("zwhere");
  std::ofstream(damaged.folder + "/z/zwhere", std::ios::binary)
      << entry.substr(0, entry.size() - 8);
  const std::string home_folder = first.folder + "/home";
  fs::create_directory(home_folder);
  fs::create_directory_symlink(home.folder, home_folder + "/.terminfo");
  const std::string list = "/nonexistent::" + by_code.folder + ":" + listed.folder;

  ScopedVariable terminfo("TERMINFO", first.folder.c_str());
  ScopedVariable home_variable("HOME", home_folder.c_str());
  ScopedVariable folders("TERMINFO_DIRS", list.c_str());
  const auto keypad = [] { return ReadTerminalCapabilities("zwhere").keypad_on; };
  EXPECT_EQ(keypad(), "\x1b[?1hA");
  terminfo.Set(nullptr);
  EXPECT_EQ(keypad(), "\x1b[?1hB");
  home_variable.Set("/nonexistent");
  EXPECT_EQ(keypad(), "\x1b[?1hD");
  folders.Set((":" + listed.folder).c_str());
  EXPECT_EQ(keypad(), "\x1b[?1hC");
  folders.Set(nullptr);
  EXPECT_EQ(keypad(), XtermCapabilities().keypad_on);  // no such terminal on the system
  terminfo.Set(damaged.folder.c_str());
  home_variable.Set(home_folder.c_str());
  EXPECT_EQ(keypad(), XtermCapabilities().keypad_on);
}

// A name that would lead out of the folders finds nothing, even where it reaches an entry.
TEST(TerminalEntrySearch, ANameWithAPathFindsNothing) {
  const CompiledEntries entries = EntryWithKeypad('A');
  ASSERT_FALSE(entries.folder.empty());
  const ScopedVariable terminfo("TERMINFO", entries.folder.c_str());
  ASSERT_FALSE(FindTerminalEntry("zwhere").empty());
  // Each of these names, put after the folder and its first letter, is the entry's path.
  std::filesystem::create_directory(entries.folder + "/z/z");
  const std::string folder_name = std::filesystem::path(entries.folder).filename().string();
  EXPECT_EQ(FindTerminalEntry(("../" + folder_name + "/z/zwhere").c_str()), "");
  EXPECT_EQ(FindTerminalEntry("z/../zwhere"), "");
  EXPECT_EQ(FindTerminalEntry(""), "");
}

}  // namespace
