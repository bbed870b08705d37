#include "low/callee.hpp"
#include "high/caller.hpp"
