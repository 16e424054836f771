// What the two halves of the libusb stand-in share: libusb_standin.cpp (the
// devices, handles and descriptors) and libusb_async.cpp (transfers and
// event handling). As in libusb itself, the synchronous bulk and control
// transfers are asynchronous ones waited for.
#pragma once

#pragma GCC visibility push(default)
#include <libusb.h>
#pragma GCC visibility pop

#include "virtualboard/usb/ft232r_usb_device.h"

namespace vboard {

// The emulated device behind a handle, or nullptr.
Ft232rUsbDevice* HandleDevice(libusb_device_handle* handle);
bool HandleClaimed(libusb_device_handle* handle);

int SyncBulkTransfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                     int length, int* transferred, unsigned int timeoutMs);
int SyncControlTransfer(libusb_device_handle* handle, std::uint8_t requestType,
                        std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        unsigned char* data, std::uint16_t length, unsigned int timeoutMs);

}  // namespace vboard
