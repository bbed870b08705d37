// The program's terminfo reader against ncurses' own, on every entry that the system's
// database holds, each found and read as the entry of TERM is: the same capabilities,
// standard and extended, and the same bytes for the strings the program expands. ncurses
// is linked into the tests only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/terminal_entry.hpp"
#include "tests/support/scoped_variable.hpp"

extern "C" {
#include <unibilium.h>
}
// term.h defines a macro for every capability name: it comes last, and nothing here is
// named after a capability. Its reader of one entry's file, the one its own infocmp
// uses, is declared for those who ask for the library's internals.
#define NCURSES_INTERNALS 1
#include <curses.h>
#include <term.h>

// The reader's counterpart, which term.h leaves out.
extern "C" void _nc_free_termtype2(TERMTYPE2*);

namespace {

// The folders of the database that the system's terminfo packages fill.
constexpr const char* kDatabaseFolders[] = {"/lib/terminfo", "/usr/share/terminfo",
                                            "/etc/terminfo"};

std::vector<std::filesystem::path> InstalledEntries() {
  std::vector<std::filesystem::path> entries;
  for (const char* folder : kDatabaseFolders) {
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      // An entry is a file in a folder named for its first letter; the top holds notes.
      if (it.depth() == 1 && it->is_regular_file() && !it->is_symlink()) {
        entries.push_back(it->path());
      }
    }
  }
  return entries;
}

// One entry as a table of name to value; a cancelled capability is an absent one.
struct Capabilities {
  std::map<std::string, int> flags;
  std::map<std::string, int> numbers;
  std::map<std::string, std::string> strings;
  std::set<std::string> cancelled_extended_flags;  // as ncurses reads them
};

void AddString(Capabilities& table, const char* name, const char* value) {
  // ncurses marks a cancelled string so.
  const char* const cancelled = reinterpret_cast<const char*>(-1);
  if (value != nullptr && value != cancelled) table.strings[name] = value;
}

// ncurses marks a cancelled flag -2, in a char that is unsigned on some processors.
int FlagValue(NCURSES_SBOOL flag) {
  return static_cast<signed char>(flag);
}

Capabilities ReadByNcurses(const TERMTYPE2& entry) {
  Capabilities table;
  for (int index = 0; index < BOOLCOUNT; ++index) {
    if (FlagValue(entry.Booleans[index]) > 0) table.flags[boolnames[index]] = 1;
  }
  for (int index = 0; index < NUMCOUNT; ++index) {
    if (entry.Numbers[index] >= 0) table.numbers[numnames[index]] = entry.Numbers[index];
  }
  for (int index = 0; index < STRCOUNT; ++index) {
    AddString(table, strnames[index], entry.Strings[index]);
  }
  // The extended names: those of the flags, then of the numbers, then of the strings.
  const char* const* names = entry.ext_Names;
  const int first_flag = entry.num_Booleans - entry.ext_Booleans;
  for (int index = 0; index < entry.ext_Booleans; ++index) {
    const int flag = FlagValue(entry.Booleans[first_flag + index]);
    if (flag > 0) table.flags[*names] = 1;
    if (flag < 0) table.cancelled_extended_flags.insert(*names);
    ++names;
  }
  const int first_number = entry.num_Numbers - entry.ext_Numbers;
  for (int index = 0; index < entry.ext_Numbers; ++index) {
    if (entry.Numbers[first_number + index] >= 0) {
      table.numbers[*names] = entry.Numbers[first_number + index];
    }
    ++names;
  }
  const int first_string = entry.num_Strings - entry.ext_Strings;
  for (int index = 0; index < entry.ext_Strings; ++index) {
    AddString(table, *names, entry.Strings[first_string + index]);
    ++names;
  }
  return table;
}

Capabilities ReadByUnibilium(const unibi_term* entry) {
  Capabilities table;
  for (int index = unibi_boolean_begin_ + 1; index < unibi_boolean_end_; ++index) {
    const auto flag = static_cast<unibi_boolean>(index);
    if (unibi_get_bool(entry, flag) > 0) table.flags[unibi_short_name_bool(flag)] = 1;
  }
  for (int index = unibi_numeric_begin_ + 1; index < unibi_numeric_end_; ++index) {
    const auto number = static_cast<unibi_numeric>(index);
    if (unibi_get_num(entry, number) >= 0) {
      table.numbers[unibi_short_name_num(number)] = unibi_get_num(entry, number);
    }
  }
  for (int index = unibi_string_begin_ + 1; index < unibi_string_end_; ++index) {
    const auto string = static_cast<unibi_string>(index);
    AddString(table, unibi_short_name_str(string), unibi_get_str(entry, string));
  }
  for (std::size_t index = 0; index < unibi_count_ext_bool(entry); ++index) {
    if (unibi_get_ext_bool(entry, index) > 0)
      table.flags[unibi_get_ext_bool_name(entry, index)] = 1;
  }
  for (std::size_t index = 0; index < unibi_count_ext_num(entry); ++index) {
    if (unibi_get_ext_num(entry, index) >= 0) {
      table.numbers[unibi_get_ext_num_name(entry, index)] = unibi_get_ext_num(entry, index);
    }
  }
  for (std::size_t index = 0; index < unibi_count_ext_str(entry); ++index) {
    AddString(table, unibi_get_ext_str_name(entry, index), unibi_get_ext_str(entry, index));
  }
  return table;
}

// The strings the program expands, each with the parameters it gives them.
struct Expansion {
  const char* name;
  std::vector<std::vector<int>> parameters;
};
const Expansion kExpansions[] = {
    {"cup", {{0, 0}, {4, 9}, {23, 79}, {49, 0}}},
    {"hpa", {{0}, {9}, {79}}},
    {"vpa", {{0}, {24}}},
    {"ich", {{1}, {7}}},
    {"dch", {{1}, {80}}},
    {"ech", {{2}}},
    {"indn", {{5}}},
    {"rep", {{'x', 2}, {'x', 80}}},
    {"smkx", {{}}},
    {"rmkx", {{}}},
    {"civis", {{}}},
    {"cnorm", {{}}},
    {"Se", {{}}},
};

// ncurses leaves the padding in for its output routine to act on; the program drops it.
std::string WithoutPadding(std::string_view text) {
  std::string plain;
  while (!text.empty()) {
    const std::size_t end = text.find('>');
    if (text.starts_with("$<") && end != std::string_view::npos) {
      text.remove_prefix(end + 1);
      continue;
    }
    plain += text.front();
    text.remove_prefix(1);
  }
  return plain;
}

// Strings the comparison leaves to the program's own tests: ncurses takes %s and %l
// parameters as pointers, and the program expands no string that divides.
bool Comparable(std::string_view format) {
  for (const std::string_view left_out : {"%s", "%l", "%/", "%m"}) {
    if (format.find(left_out) != std::string_view::npos) return false;
  }
  return true;
}

std::string ExpandByNcurses(const char* format, const std::vector<int>& numbers) {
  int parameters[9] = {};
  for (std::size_t index = 0; index < numbers.size(); ++index) parameters[index] = numbers[index];
  const char* text =
      tiparm(format, parameters[0], parameters[1], parameters[2], parameters[3], parameters[4],
             parameters[5], parameters[6], parameters[7], parameters[8]);
  return text == nullptr ? "(refused)" : WithoutPadding(text);
}

std::string ExpandByUnibilium(const char* format, const std::vector<int>& numbers) {
  unibi_var_t parameters[9] = {};
  for (std::size_t index = 0; index < numbers.size(); ++index) {
    parameters[index] = unibi_var_from_num(numbers[index]);
  }
  char text[512];
  const std::size_t length = unibi_run(format, parameters, text, sizeof text);
  std::string expanded(text, std::min(length, sizeof text));
  // ncurses gives a zero byte as 0x80, as its expansion ends at a zero.
  std::replace(expanded.begin(), expanded.end(), '\0', '\x80');
  return expanded;
}

TEST(TerminalEntryDifferential, EveryInstalledEntryReadsAsNcursesReadsIt) {
  const std::vector<std::filesystem::path> entries = InstalledEntries();
  // The walk reached both packages' folders.
  ASSERT_TRUE(std::any_of(entries.begin(), entries.end(),
                          [](const auto& path) { return path.filename() == "xterm-256color"; }));
  ASSERT_TRUE(std::any_of(entries.begin(), entries.end(),
                          [](const auto& path) { return path.filename() == "adm3a"; }));
  for (const std::filesystem::path& path : entries) {
    SCOPED_TRACE(path.string());
    TERMTYPE2 ncurses_entry = {};
    // 1: read and valid.
    ASSERT_EQ(_nc_read_file_entry(path.c_str(), &ncurses_entry), 1);
    // Its folder first, so that this very file is the one found.
    const ScopedVariable folder("TERMINFO", path.parent_path().parent_path().c_str());
    const std::string compiled = FindTerminalEntry(path.filename().c_str());
    unibi_term* entry = unibi_from_mem(compiled.data(), compiled.size());
    ASSERT_NE(entry, nullptr);
    const Capabilities ncurses_table = ReadByNcurses(ncurses_entry);
    Capabilities unibilium_table = ReadByUnibilium(entry);
    // The library takes an extended flag that the entry cancels (warp's XT@, which tic
    // keeps) for a set one. The program reads no extended flag; a cancelled standard
    // one, which it may read, still fails the comparison.
    for (const std::string& name : ncurses_table.cancelled_extended_flags) {
      unibilium_table.flags.erase(name);
    }
    EXPECT_EQ(unibilium_table.flags, ncurses_table.flags);
    EXPECT_EQ(unibilium_table.numbers, ncurses_table.numbers);
    EXPECT_EQ(unibilium_table.strings, ncurses_table.strings);
    for (const Expansion& expansion : kExpansions) {
      const auto found = unibilium_table.strings.find(expansion.name);
      if (found == unibilium_table.strings.end() || !Comparable(found->second)) continue;
      for (const std::vector<int>& parameters : expansion.parameters) {
        const std::string ours = ExpandByUnibilium(found->second.c_str(), parameters);
        // A padding that the library does not take ($<.2*>) stays in; the program sends no
        // string that holds one.
        if (ours.find("$<") != std::string::npos) continue;
        EXPECT_EQ(ours, ExpandByNcurses(found->second.c_str(), parameters)) << expansion.name;
      }
    }
    unibi_destroy(entry);
    _nc_free_termtype2(&ncurses_entry);
  }
}

}  // namespace
