// Terminal entries made for a test: terminfo source compiled by the system's tic into a
// folder of their own, which TERMINFO can name, removed when the test is done with it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct CompiledEntries {
  std::string folder;  // empty if tic failed
  explicit CompiledEntries(const std::string& source) {
    folder = testing::TempDir() + "terminfo_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
      folder.clear();
      return;
    }
    const std::string source_path = folder + "/entries.src";
    std::ofstream(source_path) << source;
    const std::string command = "tic -x -o '" + folder + "' '" + source_path + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) Remove();
  }
  ~CompiledEntries() { Remove(); }
  CompiledEntries(const CompiledEntries&) = delete;
  CompiledEntries& operator=(const CompiledEntries&) = delete;

  // The compiled bytes of one entry.
  std::string Bytes(const std::string& name) const {
    std::ifstream file(folder + "/" + name.substr(0, 1) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

 private:
  void Remove() {
    if (folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    folder.clear();
  }
};
