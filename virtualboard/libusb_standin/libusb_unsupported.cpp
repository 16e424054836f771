// The libusb calls that have no meaning on the emulated bus: they exist so
// that every program built against libusb-1.0 loads, and answer as libusb
// does on a system without the feature (LIBUSB_ERROR_NOT_SUPPORTED, or
// nothing to do).
//
// - Bulk streams are USB 3 only; the chip is full speed.
// - Device memory for zero-copy transfers needs usbfs's mmap.
// - Hotplug events: the bus changes only when a test plugs or unplugs a
//   chip, so libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) says no.
// - Wrapping a file descriptor of usbfs: there is no usbfs node here.
#include "virtualboard/libusb_standin/libusb_handles.h"

extern "C" {

int libusb_alloc_streams(libusb_device_handle*, uint32_t, unsigned char*, int) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return LIBUSB_ERROR_NOT_SUPPORTED;
}

int libusb_free_streams(libusb_device_handle*, unsigned char*, int) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return LIBUSB_ERROR_NOT_SUPPORTED;
}

// Without streams every transfer is on stream 0.
void libusb_transfer_set_stream_id(libusb_transfer*, uint32_t) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
}

uint32_t libusb_transfer_get_stream_id(libusb_transfer*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return 0;
}

unsigned char* libusb_dev_mem_alloc(libusb_device_handle*, size_t) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return nullptr;
}

int libusb_dev_mem_free(libusb_device_handle*, unsigned char*, size_t) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return LIBUSB_ERROR_NOT_SUPPORTED;
}

int libusb_hotplug_register_callback(libusb_context*, int, int, int, int, int,
                                     libusb_hotplug_callback_fn, void*,
                                     libusb_hotplug_callback_handle* callback_handle) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (callback_handle != nullptr) *callback_handle = 0;
  return LIBUSB_ERROR_NOT_SUPPORTED;
}

void libusb_hotplug_deregister_callback(libusb_context*, libusb_hotplug_callback_handle) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
}

void* libusb_hotplug_get_user_data(libusb_context*, libusb_hotplug_callback_handle) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return nullptr;
}

int libusb_wrap_sys_device(libusb_context*, intptr_t, libusb_device_handle** dev_handle) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (dev_handle != nullptr) *dev_handle = nullptr;
  return LIBUSB_ERROR_NOT_SUPPORTED;
}

}  // extern "C"
