// Screen texts: a length and 8-bit characters, no terminator. The print items,
// prompts and catalogue rows all pass texts in this form.
#pragma once

#include <string_view>

using CountedText = std::string_view;
