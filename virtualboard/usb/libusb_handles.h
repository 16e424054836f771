// What libusb's opaque types are in the stand-in, shared by the files that
// make up libusb-1.0.so.0 over the emulated bus. Every entry point holds
// vboard::UsbBusLock() while it touches one of these.
#pragma once

#pragma GCC visibility push(default)
#include <libusb.h>
#pragma GCC visibility pop

#include <cstdint>

#include "virtualboard/usb/emulated_usb_bus.h"

struct libusb_context {
  int unused = 0;
};

struct libusb_device {
  vboard::Ft232rUsbDevice* usb = nullptr;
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

inline Ft232rUsbDevice* UsbOf(libusb_device_handle* handle) {
  return handle != nullptr && handle->device != nullptr ? handle->device->usb : nullptr;
}

// The lock every entry point takes first.
using UsbBusGuard = std::lock_guard<std::recursive_mutex>;

}  // namespace vboard
