/*
 * Passes ReadDevice's result up unchanged, so high depends on platform's header alone.
 */
#include "platform/device.hpp"

int Caller() {
  return ReadDevice();
}
