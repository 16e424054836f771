// The emulated bus's lock; see usb_bus_lock.h.
#include "virtualboard/ft232r_usb/usb_bus_lock.h"

namespace vboard {

UsbBusMutex& UsbBusLock() {
  // Never destroyed: libftdi1 may still close a device or end a transfer
  // from a static destructor after this file's statics are gone.
  static auto* lock = new UsbBusMutex;
  return *lock;
}

}  // namespace vboard
