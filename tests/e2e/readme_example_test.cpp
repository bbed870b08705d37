// The redirected example of the README, run as a reader pastes it: the file it makes
// must be what the README shows, and the manual page must show the same run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "program_runs.hpp"

namespace {

const std::string kSourceDirectory = ZEPHORIN_SOURCE_DIR;
const std::string kResultMarker = "zephorin > result.txt";

struct FencedBlock {
  std::string language;
  std::string text;  // every line ended by a line feed
};

std::vector<FencedBlock> FencedBlocks(const std::string& markdown) {
  std::vector<FencedBlock> blocks;
  bool inside = false;
  for (const std::string& line : SplitRows(markdown)) {
    if (line.starts_with("```")) {
      if (!inside) blocks.push_back({line.substr(3), ""});
      inside = !inside;
    } else if (inside) {
      blocks.back().text += line + "\n";
    }
  }
  return blocks;
}

std::string WithCarriageReturns(const std::string& text) {
  std::string converted;
  for (const char character : text) {
    if (character == '\n') converted += '\r';
    converted += character;
  }
  return converted;
}

struct ReadmeExample {
  std::string command;
  std::string first_screen;  // the screen before the first entry
  std::string result;        // the file the command makes
};

// The sh block with the redirected command, the text block before it (the first screen)
// and the one after it (the file).
ReadmeExample FindReadmeExample() {
  const std::vector<FencedBlock> blocks = FencedBlocks(ReadFile(kSourceDirectory + "/README.md"));
  ReadmeExample example;
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    const FencedBlock& block = blocks[index];
    if (block.language == "text" && example.command.empty()) example.first_screen = block.text;
    if (block.language == "sh" && block.text.find(kResultMarker) != std::string::npos) {
      example.command = block.text.substr(0, block.text.size() - 1);
      if (index + 1 < blocks.size() && blocks[index + 1].language == "text") {
        example.result = blocks[index + 1].text;
      }
      break;
    }
  }
  return example;
}

// Runs a command line in a directory of its own, without a terminal, with `zephorin` on
// PATH standing for the program under test; gives the exit code and result.txt.
std::pair<int, std::string> RunInScratchDirectory(const std::string& command) {
  std::string directory = testing::TempDir() + "readme_example_XXXXXX";
  if (mkdtemp(directory.data()) == nullptr) return {-1, ""};
  const std::string bin = directory + "/bin";
  const std::string program = bin + "/zephorin";
  if (mkdir(bin.c_str(), 0700) != 0 || symlink(ZEPHORIN_BINARY, program.c_str()) != 0) {
    return {-1, ""};
  }
  const char* inherited_path = std::getenv("PATH");
  const std::string path = bin + ":" + (inherited_path != nullptr ? inherited_path : "");
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    if (chdir(directory.c_str()) != 0) _exit(127);
    setenv("PATH", path.c_str(), 1);
    unsetenv("NO87");
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string result_path = directory + "/result.txt";
  const std::string result = ReadFile(result_path);
  unlink(result_path.c_str());
  unlink(program.c_str());
  rmdir(bin.c_str());
  rmdir(directory.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, result};
}

TEST(ReadmeExample, TheFileIsWhatTheReadmeShows) {
  const ReadmeExample example = FindReadmeExample();
  ASSERT_FALSE(example.command.empty()) << "no sh block with " << kResultMarker;
  ASSERT_FALSE(example.result.empty()) << "no text block after " << example.command;
  ASSERT_FALSE(example.first_screen.empty()) << "no first screen before " << example.command;

  const auto [exit_code, file] = RunInScratchDirectory(example.command);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(file, WithCarriageReturns(example.result));
  // The first screen ends at the cursor, after the first prompt.
  const std::string screen =
      WithCarriageReturns(example.first_screen.substr(0, example.first_screen.size() - 1));
  EXPECT_EQ(file.substr(0, screen.size()), screen)
      << "the first screen of the README is not how the run begins";
}

// The manual page's example, with the roff escapes of its quotes and backslashes read.
TEST(ReadmeExample, TheManualPageShowsTheSameRunAndResult) {
  const ReadmeExample example = FindReadmeExample();
  const std::vector<std::string> page = SplitRows(ReadFile(kSourceDirectory + "/doc/zephorin.1"));
  std::string command;
  std::string result_line;
  for (std::size_t index = 0; index + 1 < page.size(); ++index) {
    if (page[index] != ".EX") continue;
    const std::string& shown = page[index + 1];
    if (shown.find(kResultMarker) != std::string::npos && command.empty()) command = shown;
    if (shown.find(" Hs. ") != std::string::npos) result_line = shown;
  }
  for (const auto& [escape, character] :
       std::vector<std::pair<std::string, std::string>>{{"\\(aq", "'"}, {"\\e", "\\"}}) {
    for (std::size_t at = command.find(escape); at != std::string::npos;
         at = command.find(escape, at + 1)) {
      command.replace(at, escape.size(), character);
    }
  }
  EXPECT_EQ(command, example.command);
  ASSERT_FALSE(result_line.empty()) << "no result line in the manual page's examples";
  EXPECT_NE(example.result.find("\n" + result_line + "\n"), std::string::npos) << result_line;
}

}  // namespace
