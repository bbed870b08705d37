// The environment the process started with, where every room reads it (only the C
// library's setlocale reads the locale's variables itself). A variable is set where an
// entry begins with its name, exactly and in the same case, followed by "="; the first
// such entry holds its value. The page's environment is the query of its address.
#pragma once

// The value, possibly empty; nullptr where no entry sets the variable.
const char* EnvironmentValue(const char* name);
