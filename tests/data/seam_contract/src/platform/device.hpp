// A seam of two functions, one of which no room above calls.
#pragma once

int ReadDevice();
[[noreturn]] void ResetDevice();
