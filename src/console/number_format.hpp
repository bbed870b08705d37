// The display form of a Single: sign or blank, seven significant digits rounded
// half up on the exact decimal value, fixed or exponent notation.
#pragma once

#include <string>

// 2 to 13 characters, without the trailing blank a printed number gets.
std::string FormatNumber(float value);
