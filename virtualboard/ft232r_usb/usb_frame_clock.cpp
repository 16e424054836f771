// The emulated bus's time; see usb_frame_clock.h.
#include "virtualboard/ft232r_usb/usb_frame_clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "virtualboard/ft232r_usb/usb_bus_lock.h"
#include "virtualboard/nvm_store.h"
#include "virtualboard/virtual_clock.h"

namespace vboard {
namespace {

// Bus changes are counted, so that a waiter that looked at the bus under its
// lock can tell whether anything changed since, whenever it starts to wait.
struct BusChanges {
  std::mutex lock;
  std::condition_variable changed;
  std::uint64_t count = 0;
};

BusChanges& Changes() {
  // Never destroyed, like the bus lock.
  static auto* changes = new BusChanges;
  return *changes;
}

}  // namespace

bool UsbChipTimingAsked() {
  const char* timing = std::getenv("TORVIK_USB_TIMING");
  if (timing == nullptr || timing[0] == '\0') return false;
  if (std::strcmp(timing, "chip") == 0) return true;
  SayOnStderr(std::string("TORVIK_USB_TIMING=„") + timing +
              "“ gilt nicht (möglich: chip); der Chip hält keine Zeit.");
  return false;
}

Nanos UsbNow() {
  return SteadyNow();
}

Nanos UsbSlotStart(std::int64_t slot) {
  const std::int64_t frame = slot / kUsbPacketsPerFrame;
  const std::int64_t within = slot % kUsbPacketsPerFrame;
  return frame * kUsbFrameNanos + within * kUsbFrameNanos / kUsbPacketsPerFrame;
}

std::int64_t UsbSlotAtOrAfter(Nanos at) {
  if (at <= 0) return 0;
  std::int64_t slot = at / kUsbFrameNanos * kUsbPacketsPerFrame +
                      (at % kUsbFrameNanos) * kUsbPacketsPerFrame / kUsbFrameNanos;
  while (UsbSlotStart(slot) < at) ++slot;
  return slot;
}

Nanos UsbFrameEnd(Nanos at) {
  return (at / kUsbFrameNanos + 1) * kUsbFrameNanos;
}

void UsbWaitUntil(Nanos until, const std::function<void()>& whileReleased) {
  BusChanges& changes = Changes();
  std::uint64_t seen = 0;
  {
    std::lock_guard lock(changes.lock);
    seen = changes.count;
  }
  UsbBusMutex& bus = UsbBusLock();
  const int levels = bus.levelsHeldHere();
  for (int k = 0; k < levels; ++k) bus.unlock();
  if (whileReleased) whileReleased();
  {
    std::unique_lock lock(changes.lock);
    const Nanos now = UsbNow();
    if (until > now) {
      changes.changed.wait_for(lock, std::chrono::nanoseconds(until - now),
                               [&] { return changes.count != seen; });
    }
  }
  for (int k = 0; k < levels; ++k) bus.lock();
}

void UsbBusChanged() {
  BusChanges& changes = Changes();
  {
    std::lock_guard lock(changes.lock);
    ++changes.count;
  }
  changes.changed.notify_all();
}

}  // namespace vboard
