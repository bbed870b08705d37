#include "lifecycle/no87.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
extern char** environ;
#endif

namespace {

// The process's own environment, as the system's C library holds it, replaced by these
// entries for one reading through the environment seam.
No87Setting FindIn(char** environment) {
#ifdef _WIN32
  char** const own = _environ;
  _environ = environment;
  const No87Setting setting = FindNo87();
  _environ = own;
#else
  char** const own = environ;
  environ = environment;
  const No87Setting setting = FindNo87();
  environ = own;
#endif
  return setting;
}

No87Setting Find(std::vector<std::string> entries) {
  static std::vector<std::string> kept;
  static std::vector<char*> environment;
  kept = std::move(entries);
  environment.clear();
  for (std::string& entry : kept) environment.push_back(entry.data());
  environment.push_back(nullptr);
  return FindIn(environment.data());
}

TEST(No87, OnlyAnUpperCaseNameAtTheStartOfAnEntryCounts) {
  struct Case {
    std::vector<std::string> environment;
    bool present;
    std::string text;
  };
  const Case kCases[] = {
      {{"HOME=/root", "NO87=Sin coprocesador", "TERM=xterm"}, true, "Sin coprocesador"},
      {{"NO87=   three leading, two trailing  "}, true, "three leading, two trailing  "},
      {{"NO87=     "}, true, ""},
      {{"NO87="}, true, ""},
      // Only code 32 is skipped: a tab is text.
      {{"NO87=\tx"}, true, "\tx"},
      {{"NO87= = "}, true, "= "},
      {{"no87=text"}, false, ""},
      {{"No87=text"}, false, ""},
      {{"XNO87=text"}, false, ""},
      {{" NO87=text"}, false, ""},
      {{"NO87"}, false, ""},
      {{"NO87 =text"}, false, ""},
      {{"NO870=text"}, false, ""},
      {{}, false, ""},
      // The first entry that counts is the one used.
      {{"no87=a", "NO87=b", "NO87=c"}, true, "b"},
  };
  for (const Case& c : kCases) {
    const No87Setting setting = Find(c.environment);
    const std::string label = c.environment.empty() ? "(empty)" : c.environment.front();
    EXPECT_EQ(setting.present, c.present) << label;
    EXPECT_EQ(std::string(setting.text), c.text) << label;
  }
}

TEST(No87, NoEnvironmentAtAll) {
  EXPECT_FALSE(FindIn(nullptr).present);
}

}  // namespace
