// What libusb's opaque types are in the stand-in, shared by the files that
// make up libusb-1.0.so.0 over the emulated bus. Every entry point holds
// vboard::UsbBusLock() while it touches one of these, except where a field
// says otherwise.
#pragma once

#pragma GCC visibility push(default)
#include <libusb.h>
#pragma GCC visibility pop

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "virtualboard/ft232r_usb/emulated_usb_bus.h"

namespace vboard {

// A transfer submitted and not yet handed to its callback.
struct InFlight {
  libusb_transfer* transfer = nullptr;
  UsbChip* usb = nullptr;
  BusTransfer bus;
  Nanos deadline = 0;  // 0: no time-out
};

// The threads in libusb_wait_for_event on one context, and their lock
// (libusb_lock_event_waiters). Shared, so that a wake-up still owed when the
// context ends reaches no freed memory.
struct EventWaiters {
  std::mutex lock;
  std::condition_variable woken;
};

}  // namespace vboard

// A libusb session: as in libusb, each has its own transfers in flight and
// its own event handling. Handling events on one never completes a transfer
// of another, and an interruption reaches only its own.
struct libusb_context {
  // The transfers of this context's devices on their way, oldest first.
  std::vector<std::unique_ptr<vboard::InFlight>> flying;
  // libusb_interrupt_event_handler's flag: it stays until a handle_events
  // call takes it, so that an interruption made before the call is not lost.
  bool interruptPending = false;
  // Every interruption so far: each ends all the calls in progress.
  unsigned interruptions = 0;
  // A transfer finished, or event handling ended, while the thread that saw
  // it held the bus lock: the waiters are woken once a thread lets go of it.
  bool wakeOwed = false;

  // Locks of their own, taken without the bus lock: a thread blocked on one
  // never holds up the bus.
  std::mutex events;  // libusb_lock_events
  std::atomic<bool> eventsHeld{false};
  std::shared_ptr<vboard::EventWaiters> waiters = std::make_shared<vboard::EventWaiters>();
};

struct libusb_device {
  libusb_context* ctx = nullptr;  // the context whose device list it came from
  vboard::UsbChip* usb = nullptr;
  int refs = 1;
  std::uint8_t bus = 1;
  std::uint8_t address = 0;
};

struct libusb_device_handle {
  libusb_device* device = nullptr;
  bool claimed = false;
  bool autoDetach = false;
  bool detachedOnClaim = false;  // re-attach ftdi_sio on release
};

namespace vboard {

inline UsbChip* UsbOf(libusb_device_handle* handle) {
  return handle != nullptr && handle->device != nullptr ? handle->device->usb : nullptr;
}

// The context a call names; libusb's default context for a null one, which
// lasts as long as the process.
libusb_context& ContextOf(libusb_context* ctx);
// Every context not yet ended, the default one included.
std::vector<libusb_context*>& LiveContexts();

// The lock every entry point takes first.
using UsbBusGuard = std::lock_guard<UsbBusMutex>;

}  // namespace vboard
