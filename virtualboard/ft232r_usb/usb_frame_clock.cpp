// The emulated bus's time; see usb_frame_clock.h.
#include "virtualboard/ft232r_usb/usb_frame_clock.h"

#include <algorithm>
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

// Each wait in progress, with what it watches; a change marks and wakes the
// ones it concerns. A wait is entered here while its thread still holds the
// bus lock, and every change is made under that lock, so none made after the
// waiter last looked is missed.
struct Waiter {
  const UsbConcerns* watched = nullptr;
  bool changed = false;
  std::condition_variable woken;
};

struct BusChanges {
  std::mutex lock;
  std::vector<Waiter*> waiting;
};

BusChanges& Changes() {
  // Never destroyed, like the bus lock.
  static auto* changes = new BusChanges;
  return *changes;
}

bool Concerns(const UsbConcerns& concerned, const UsbConcerns& watched) {
  if (concerned.empty() || watched.empty()) return true;
  for (const void* c : concerned) {
    if (std::find(watched.begin(), watched.end(), c) != watched.end()) return true;
  }
  return false;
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

void UsbWaitUntil(Nanos until, const UsbConcerns& watched,
                  const std::function<void()>& whileReleased) {
  BusChanges& changes = Changes();
  Waiter me;
  me.watched = &watched;
  {
    std::lock_guard lock(changes.lock);
    changes.waiting.push_back(&me);
  }
  const UsbBusLetGo letGo;
  if (whileReleased) whileReleased();
  std::unique_lock lock(changes.lock);
  const Nanos now = UsbNow();
  if (until > now) {
    me.woken.wait_for(lock, std::chrono::nanoseconds(until - now), [&] { return me.changed; });
  }
  changes.waiting.erase(std::find(changes.waiting.begin(), changes.waiting.end(), &me));
}

void UsbBusChanged(const UsbConcerns& concerned) {
  BusChanges& changes = Changes();
  std::lock_guard lock(changes.lock);
  for (Waiter* waiter : changes.waiting) {
    if (waiter->changed || !Concerns(concerned, *waiter->watched)) continue;
    waiter->changed = true;
    waiter->woken.notify_one();
  }
}

}  // namespace vboard
