// The page's process: a pause hands the browser back its thread, and the end tells
// the page, which offers another run.
#include "platform/process.hpp"

#include <emscripten.h>

namespace {

constexpr int kPauseMilliseconds = 250;

// The run never resumes: nothing holds on to it, and the page drops it.
// clang-format off
EM_ASYNC_JS(void, PageEndRun, (), {
  Module.programEnded();
  await new Promise(() => {});
});
// clang-format on

}  // namespace

void PauseBriefly() {
  emscripten_sleep(kPauseMilliseconds);
}

void EndProcess() {
  PageEndRun();
  __builtin_unreachable();
}
