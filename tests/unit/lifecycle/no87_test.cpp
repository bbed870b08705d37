#include "lifecycle/no87.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

No87Setting Find(std::vector<std::string> entries) {
  static std::vector<std::string> kept;
  static std::vector<char*> environment;
  kept = std::move(entries);
  environment.clear();
  for (std::string& entry : kept) environment.push_back(entry.data());
  environment.push_back(nullptr);
  return FindNo87(environment.data());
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
  EXPECT_FALSE(FindNo87(nullptr).present);
}

}  // namespace
