// The file descriptors of libusb's event handling, present so that every
// program built against libusb-1.0 loads. The emulated bus has none to poll:
// the list is empty, and a program with its own loop asks
// libusb_get_next_timeout (libusb_async.cpp) when to handle events.
#include <cstdlib>

#include "virtualboard/libusb_standin/libusb_handles.h"

extern "C" {

const libusb_pollfd** libusb_get_pollfds(libusb_context*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  // An empty list, ended by its null entry.
  return static_cast<const libusb_pollfd**>(std::calloc(1, sizeof(libusb_pollfd*)));
}

void libusb_free_pollfds(const libusb_pollfd** pollfds) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  std::free(static_cast<void*>(pollfds));
}

void libusb_set_pollfd_notifiers(libusb_context*, libusb_pollfd_added_cb, libusb_pollfd_removed_cb,
                                 void*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
}

}  // extern "C"
