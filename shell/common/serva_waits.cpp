/*
 * sleep() blocks the calling thread for at least ms, while busyWait() hands fractions of a
 * millisecond on to DELAY.
 */
#include "shell/common/serva_waits.h"

#include <chrono>
#include <thread>

#include "serialline/serva.h"

namespace shell {

void ServaWaits::busyWait(double ms) {
  DELAY(ms);
}

void ServaWaits::sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace shell
