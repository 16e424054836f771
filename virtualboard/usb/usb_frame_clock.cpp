// The emulated bus's time; see usb_frame_clock.h.
#include "virtualboard/usb/usb_frame_clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>

#include "virtualboard/virtual_clock.h"

namespace vboard {
namespace {

// Divides steady time into USB frames and packet slots, and lets a thread that holds the bus lock
// sleep until a given time or until UsbBusChanged() wakes it. Waiter and waker share one condition
// variable.
std::condition_variable_any& BusChange() {
  // Never destroyed, like the bus lock it waits with.
  static auto* change = new std::condition_variable_any;
  return *change;
}

}  // namespace

bool UsbChipTimingAsked() {
  const char* timing = std::getenv("TORVIK_USB_TIMING");
  return timing != nullptr && std::strcmp(timing, "chip") == 0;
}

Nanos UsbNow() {
  return SteadyNow();
}

// Multiplies before dividing, so rounding does not build up from slot to slot and a frame's first
// slot starts exactly on the frame.
Nanos UsbSlotStart(std::int64_t slot) {
  const std::int64_t frame = slot / kUsbPacketsPerFrame;
  const std::int64_t within = slot % kUsbPacketsPerFrame;
  return frame * kUsbFrameNanos + within * kUsbFrameNanos / kUsbPacketsPerFrame;
}

std::int64_t UsbSlotAtOrAfter(Nanos at) {
  if (at <= 0) return 0;
  // Both divisions round down, so this slot never starts after `at`; the loop then moves on if it
  // starts before.
  std::int64_t slot = at / kUsbFrameNanos * kUsbPacketsPerFrame +
                      (at % kUsbFrameNanos) * kUsbPacketsPerFrame / kUsbFrameNanos;
  while (UsbSlotStart(slot) < at) ++slot;
  return slot;
}

// A time exactly on a boundary belongs to the frame it opens: 0 gives kUsbFrameNanos, not 0.
Nanos UsbFrameEnd(Nanos at) {
  return (at / kUsbFrameNanos + 1) * kUsbFrameNanos;
}

void UsbWaitUntil(std::unique_lock<std::recursive_mutex>& lock, Nanos until) {
  const Nanos now = UsbNow();
  if (until <= now) return;
  // May return early, on a notify or spuriously, so callers must check their condition again. It
  // gives up one level of the recursive lock: a caller holding it twice would keep other threads
  // out.
  BusChange().wait_for(lock, std::chrono::nanoseconds(until - now));
}

void UsbBusChanged() {
  BusChange().notify_all();
}

}  // namespace vboard
