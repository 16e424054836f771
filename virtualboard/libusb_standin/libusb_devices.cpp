// libusb's calls on devices and handles beyond opening, claiming and the
// transfers (libusb_standin.cpp): where a device sits on the bus, finding
// one by its IDs, resetting it, endpoints and alternate settings.
//
// The emulated bus is one root hub with the chips on its ports 1, 2, ...
// (device address = port + 1); it is full speed throughout.
#include "virtualboard/libusb_standin/libusb_handles.h"

extern "C" {

libusb_device* libusb_get_device(libusb_device_handle* dev_handle) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return dev_handle != nullptr ? dev_handle->device : nullptr;
}

// The root hub is not listed as a device, so no chip has a parent to return.
libusb_device* libusb_get_parent(libusb_device*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return nullptr;
}

uint8_t libusb_get_port_number(libusb_device* dev) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return dev != nullptr && dev->address > 1 ? static_cast<uint8_t>(dev->address - 1) : 0;
}

int libusb_get_port_numbers(libusb_device* dev, uint8_t* port_numbers, int port_numbers_len) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (dev == nullptr || port_numbers == nullptr || port_numbers_len <= 0) {
    return LIBUSB_ERROR_INVALID_PARAM;
  }
  port_numbers[0] = libusb_get_port_number(dev);
  return 1;
}

int libusb_get_port_path(libusb_context*, libusb_device* dev, uint8_t* path, uint8_t path_length) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return libusb_get_port_numbers(dev, path, path_length);
}

int libusb_get_device_speed(libusb_device* dev) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return dev != nullptr ? LIBUSB_SPEED_FULL : LIBUSB_SPEED_UNKNOWN;
}

libusb_device_handle* libusb_open_device_with_vid_pid(libusb_context* ctx, uint16_t vendor_id,
                                                      uint16_t product_id) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  libusb_device** list = nullptr;
  if (libusb_get_device_list(ctx, &list) < 0) return nullptr;
  libusb_device_handle* handle = nullptr;
  for (libusb_device** d = list; *d != nullptr && handle == nullptr; ++d) {
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(*d, &desc) != LIBUSB_SUCCESS) continue;
    if (desc.idVendor != vendor_id || desc.idProduct != product_id) continue;
    // The first match only, as libusb does; its error is lost, as there.
    if (libusb_open(*d, &handle) != LIBUSB_SUCCESS) handle = nullptr;
    break;
  }
  libusb_free_device_list(list, 1);
  return handle;
}

// A bus reset returns the chip to its power-up state; the claim survives,
// as libusb restores it.
int libusb_reset_device(libusb_device_handle* dev_handle) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  vboard::UsbChip* usb = vboard::UsbOf(dev_handle);
  if (usb == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  return usb->busReset();
}

// The endpoints never halt: clearing a halt on one of them succeeds.
int libusb_clear_halt(libusb_device_handle* dev_handle, unsigned char endpoint) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  vboard::UsbChip* usb = vboard::UsbOf(dev_handle);
  if (usb == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (!usb->present()) return LIBUSB_ERROR_NO_DEVICE;
  if (endpoint != vboard::Ft232rUsbDevice::kEndpointIn &&
      endpoint != vboard::Ft232rUsbDevice::kEndpointOut) {
    return LIBUSB_ERROR_NOT_FOUND;
  }
  return LIBUSB_SUCCESS;
}

// Interface 0 has the one alternate setting 0; libusb wants it claimed.
int libusb_set_interface_alt_setting(libusb_device_handle* dev_handle, int interface_number,
                                     int alternate_setting) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  vboard::UsbChip* usb = vboard::UsbOf(dev_handle);
  if (usb == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (!usb->present()) return LIBUSB_ERROR_NO_DEVICE;
  if (interface_number != 0 || !dev_handle->claimed) return LIBUSB_ERROR_NOT_FOUND;
  return alternate_setting == 0 ? LIBUSB_SUCCESS : LIBUSB_ERROR_NOT_FOUND;
}

// The chip has bulk endpoints only; usbfs refuses an interrupt transfer on
// one (EINVAL).
int libusb_interrupt_transfer(libusb_device_handle* dev_handle, unsigned char, unsigned char*, int,
                              int* actual_length, unsigned int) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (actual_length != nullptr) *actual_length = 0;
  vboard::UsbChip* usb = vboard::UsbOf(dev_handle);
  if (usb == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (!usb->present()) return LIBUSB_ERROR_NO_DEVICE;
  return LIBUSB_ERROR_INVALID_PARAM;
}

}  // extern "C"
