/*
 * Hands the whole run to start-up, which does not return.
 */
#include "lifecycle/startup.hpp"

int main() {
  StartProgram();
}
