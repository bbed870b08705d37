#include "lifecycle/startup.hpp"

extern char** environ;

int main() {
  StartProgram(environ);
}
