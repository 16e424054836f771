// libusb's calls about the library itself in the stand-in: its version, its
// capabilities, logging, options and the error texts.
//
// The stand-in speaks libusb 1.0.26's interface (Debian 12's), logs nothing,
// has no hotplug events, and can detach the kernel's driver. Its error texts
// are libusb's English ones; the languages libusb knows are accepted, the
// texts stay English.
#include <cstring>

#include "virtualboard/libusb_standin/libusb_handles.h"

extern "C" {

const libusb_version* libusb_get_version(void) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  static const libusb_version kVersion = {1, 0, 26, 11724, "", "emulated FT232R bus"};
  return &kVersion;
}

int libusb_has_capability(uint32_t capability) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  switch (capability) {
    case LIBUSB_CAP_HAS_CAPABILITY:
    case LIBUSB_CAP_SUPPORTS_DETACH_KERNEL_DRIVER:
      return 1;
    default:
      return 0;
  }
}

void libusb_set_debug(libusb_context*, int) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
}

void libusb_set_log_cb(libusb_context*, libusb_log_cb, int) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
}

// The log level is taken (there is nothing to log); UsbDk is Windows only,
// and a process that asks for no device discovery would need
// libusb_wrap_sys_device, which has nothing to wrap here.
int libusb_set_option(libusb_context*, enum libusb_option option, ...) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  switch (option) {
    case LIBUSB_OPTION_LOG_LEVEL:
      return LIBUSB_SUCCESS;
    case LIBUSB_OPTION_USE_USBDK:
    case LIBUSB_OPTION_NO_DEVICE_DISCOVERY:
      return LIBUSB_ERROR_NOT_SUPPORTED;
    default:
      return LIBUSB_ERROR_INVALID_PARAM;
  }
}

int libusb_setlocale(const char* locale) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (locale == nullptr || std::strlen(locale) < 2) return LIBUSB_ERROR_INVALID_PARAM;
  for (const char* known : {"en", "nl", "fr", "ru", "de", "hu"}) {
    if (std::strncmp(locale, known, 2) == 0) return LIBUSB_SUCCESS;
  }
  return LIBUSB_ERROR_NOT_FOUND;
}

const char* libusb_strerror(int errcode) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  switch (errcode) {
    case LIBUSB_SUCCESS:
      return "Success";
    case LIBUSB_ERROR_IO:
      return "Input/Output Error";
    case LIBUSB_ERROR_INVALID_PARAM:
      return "Invalid parameter";
    case LIBUSB_ERROR_ACCESS:
      return "Access denied (insufficient permissions)";
    case LIBUSB_ERROR_NO_DEVICE:
      return "No such device (it may have been disconnected)";
    case LIBUSB_ERROR_NOT_FOUND:
      return "Entity not found";
    case LIBUSB_ERROR_BUSY:
      return "Resource busy";
    case LIBUSB_ERROR_TIMEOUT:
      return "Operation timed out";
    case LIBUSB_ERROR_OVERFLOW:
      return "Overflow";
    case LIBUSB_ERROR_PIPE:
      return "Pipe error";
    case LIBUSB_ERROR_INTERRUPTED:
      return "System call interrupted (perhaps due to signal)";
    case LIBUSB_ERROR_NO_MEM:
      return "Insufficient memory";
    case LIBUSB_ERROR_NOT_SUPPORTED:
      return "Operation not supported or unimplemented on this platform";
    case LIBUSB_ERROR_OTHER:
      return "Other error";
    default:
      return "Unknown error";
  }
}

}  // extern "C"
