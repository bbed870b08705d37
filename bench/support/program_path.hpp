// Where the benchmarks that run the whole program find it.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

// ZEPHORIN_BINARY in the environment, else the program built beside bench/.
inline std::string ProgramPath() {
  if (const char* path = std::getenv("ZEPHORIN_BINARY")) return path;
  char self[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string directory(self, length > 0 ? static_cast<std::size_t>(length) : 0);
  directory.erase(directory.rfind('/') + 1);
  return directory + "../zephorin";
}
