// libusb's event handling, present so that every program built against
// libusb-1.0 loads. The stand-in's transfers complete inside the call that
// makes them, so there are no events to wait for or file descriptors to
// poll: the calls return at once.
//
// - libusb_handle_events and libusb_handle_events_locked report
//   LIBUSB_ERROR_NOT_SUPPORTED, so a loop that waits on them for a transfer
//   ends instead of spinning;
// - the *_completed form marks the wait done, as
//   libusb_handle_events_timeout_completed does;
// - the event and waiter locks are free at once, no thread is handling
//   events, nothing times out, and the list of file descriptors is empty.
#include <sys/time.h>

#include <cstdlib>

#include "virtualboard/usb/libusb_handles.h"

extern "C" {

int libusb_handle_events(libusb_context*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return LIBUSB_ERROR_NOT_SUPPORTED;
}

int libusb_handle_events_completed(libusb_context*, int* completed) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (completed != nullptr) *completed = 1;
  return LIBUSB_SUCCESS;
}

int libusb_handle_events_locked(libusb_context*, struct timeval*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return LIBUSB_ERROR_NOT_SUPPORTED;
}

int libusb_try_lock_events(libusb_context*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return 0;  // taken
}

void libusb_lock_events(libusb_context*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
}

void libusb_unlock_events(libusb_context*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
}

int libusb_event_handling_ok(libusb_context*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return 1;
}

int libusb_event_handler_active(libusb_context*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return 0;
}

void libusb_interrupt_event_handler(libusb_context*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
}

void libusb_lock_event_waiters(libusb_context*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
}

void libusb_unlock_event_waiters(libusb_context*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
}

// 1: the time ran out (there is never an event to wake the waiter).
int libusb_wait_for_event(libusb_context*, struct timeval*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return 1;
}

int libusb_get_next_timeout(libusb_context*, struct timeval*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return 0;  // no transfer waits for a time-out
}

int libusb_pollfds_handle_timeouts(libusb_context*) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return 1;
}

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
