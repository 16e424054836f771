// The synchronous bulk and control transfers of the libusb stand-in: as in
// libusb itself they are asynchronous ones (libusb_async.cpp) waited for.
// libusb_standin.cpp's libusb_bulk_transfer and libusb_control_transfer
// call them, and libusb_exit ends a context's transfers here.
#pragma once

#include <cstdint>

#include "virtualboard/libusb_standin/libusb_handles.h"

namespace vboard {

int SyncBulkTransfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                     int length, int* transferred, unsigned int timeoutMs);
int SyncControlTransfer(libusb_device_handle* handle, std::uint8_t requestType,
                        std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        unsigned char* data, std::uint16_t length, unsigned int timeoutMs);

// Takes a context's transfers still on their way off the bus, without their
// callbacks: the program ends the context (libusb_exit) without waiting for
// them. Called with the bus lock held.
void EndTransfersOf(libusb_context& ctx);

}  // namespace vboard
