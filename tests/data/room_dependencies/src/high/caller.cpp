#include "low/callee.hpp"
