// The line editor fuzzer's checks without the fuzzing engine, over inputs from a fixed
// pseudo-random source: the suite then goes red wherever the fuzzer's model and the
// editor part, in every build and not only in the fuzzing one. A quarter of the keys are
// named ones.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "fuzz_line_editor_input.hpp"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int kInputs = 3000;

std::vector<std::uint8_t> RandomInput(std::mt19937& random) {
  std::vector<std::uint8_t> input;
  const std::size_t length = kConfigBytes + 1 + random() % 300;
  while (input.size() < length) {
    if (random() % 4 == 0) input.push_back(kNamedPrefix);
    input.push_back(static_cast<std::uint8_t>(random()));
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  std::mt19937 random(37);
  for (int run = 0; run < kInputs; ++run) {
    const std::vector<std::uint8_t> input = RandomInput(random);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  return 0;
}
