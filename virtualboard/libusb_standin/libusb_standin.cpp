// libusb-1.0 as libftdi1 uses it, over the emulated USB bus of virtual
// FT232R boards instead of the kernel's usbfs. Built as libusb-1.0.so.0 in a
// folder of its own that only the tests' RUNPATH and an explicit
// LD_LIBRARY_PATH name, so the real library stays the one every installed
// program loads.
//
// Here: the context, the device list, opening and claiming; the rest of
// libusb.h's calls are in the other libusb_*.cpp files of this folder, the
// transfers and event handling in libusb_async.cpp.
#include <sys/time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "virtualboard/libusb_standin/claim_refusal.h"
#include "virtualboard/libusb_standin/libusb_async.h"
#include "virtualboard/libusb_standin/libusb_handles.h"

namespace {

// Creates and ends libusb sessions, lists the emulated chips and opens and claims them, and passes
// synchronous transfers on. A caller gets a context from libusb_init, a device from the list and a
// handle from libusb_open; claim, configuration and driver calls then go from the handle through
// its device to the chip. Devices are counted by reference, so an open handle keeps its own alive
// after the list is freed. Functions that touch this state hold the bus lock, and since they call
// one another while holding it, that lock must be re-entrant for its thread. The default context
// is built on first use and outlives every libusb_exit.
libusb_context& DefaultContext() {
  // Never destroyed, like the bus: libftdi1 may still end transfers from a
  // static destructor.
  static auto* ctx = [] {
    auto* made = new libusb_context;
    vboard::LiveContexts().push_back(made);
    return made;
  }();
  return *ctx;
}

// Null for a null handle or one without a device, so callers turn a null result into
// LIBUSB_ERROR_INVALID_PARAM before they read the handle's fields.
vboard::UsbChip* Usb(libusb_device_handle* handle) {
  return vboard::UsbOf(handle);
}

}  // namespace

namespace vboard {

// Returns a reference in both cases, so callers need no null check. A null context creates the
// default one if nothing has done so yet.
libusb_context& ContextOf(libusb_context* ctx) {
  return ctx != nullptr ? *ctx : DefaultContext();
}

// Allocated once and never freed, since the default context stays in it up to the end of the
// process and may be looked up during static destruction. libusb_init adds to it and libusb_exit
// removes from it, both under the bus lock.
std::vector<libusb_context*>& LiveContexts() {
  static auto* live = new std::vector<libusb_context*>;
  return *live;
}

}  // namespace vboard

extern "C" {

// A null ctx asks for the default context: the first such call builds and registers it, later ones
// change nothing. Otherwise each call makes a separate session, which the caller ends with
// libusb_exit.
int libusb_init(libusb_context** ctx) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (ctx == nullptr) {
    DefaultContext();
    return LIBUSB_SUCCESS;
  }
  *ctx = new (std::nothrow) libusb_context;
  if (*ctx == nullptr) return LIBUSB_ERROR_NO_MEM;
  vboard::LiveContexts().push_back(*ctx);
  return LIBUSB_SUCCESS;
}

void libusb_exit(libusb_context* ctx) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  // The default context is shared by everyone who passes null, so one user's exit must not take it
  // from the others.
  if (ctx == nullptr || ctx == &DefaultContext()) return;
  // The transfers have to end while the context is still whole, because its list of transfers in
  // flight goes with it. Only then may it leave the live list and be deleted; a deleted context
  // left in that list would be a dangling pointer.
  vboard::EndTransfersOf(*ctx);
  auto& live = vboard::LiveContexts();
  live.erase(std::remove(live.begin(), live.end(), ctx), live.end());
  delete ctx;
}

// Lists the chips plugged in at this moment and returns their number. Every call makes new device
// objects, so two lists hold different pointers for the same chip; compare bus and address
// instead.
ssize_t libusb_get_device_list(libusb_context* ctx, libusb_device*** list) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (list == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  std::vector<vboard::UsbChip*> present;
  for (auto* usb : vboard::TheEmulatedUsbBus().chips()) {
    if (usb->present()) present.push_back(usb);
  }
  // One entry more than there are chips: calloc's zero leaves it null, which is the end mark
  // libusb_free_device_list stops at. With no chip present the result is a valid list with just
  // that entry.
  auto** out =
      static_cast<libusb_device**>(std::calloc(present.size() + 1, sizeof(libusb_device*)));
  if (out == nullptr) return LIBUSB_ERROR_NO_MEM;
  // Addresses follow the position among the chips present, not among all chips. With three chips
  // and the second unplugged, the first gets address 2 and the third gets 3; replugging the second
  // makes the third 4 in the next list.
  for (std::size_t k = 0; k < present.size(); ++k) {
    out[k] = new libusb_device;
    out[k]->ctx = &vboard::ContextOf(ctx);
    out[k]->usb = present[k];
    // Address 1 is the root hub's.
    out[k]->address = static_cast<std::uint8_t>(2 + k);
  }
  *list = out;
  return static_cast<ssize_t>(present.size());
}

libusb_device* libusb_ref_device(libusb_device* dev) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (dev != nullptr) ++dev->refs;
  return dev;
}

// Drops one reference and deletes the device with the last. A new device starts at one, which
// belongs to the list it came in.
void libusb_unref_device(libusb_device* dev) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (dev != nullptr && --dev->refs == 0) delete dev;
}

// With unref_devices zero only the array is freed, and the caller still owes one
// libusb_unref_device for each device in it.
void libusb_free_device_list(libusb_device** list, int unref_devices) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (list == nullptr) return;
  if (unref_devices != 0) {
    for (libusb_device** d = list; *d != nullptr; ++d) libusb_unref_device(*d);
  }
  // The array comes from calloc and the devices from new, so each is given back its own way.
  std::free(list);
}

uint8_t libusb_get_bus_number(libusb_device* dev) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return dev != nullptr ? dev->bus : 0;
}

uint8_t libusb_get_device_address(libusb_device* dev) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return dev != nullptr ? dev->address : 0;
}

// The output is null on every failure after the parameter check, so a caller can't mistake an old
// handle for a new one. The chip's own refusal is returned unchanged.
int libusb_open(libusb_device* dev, libusb_device_handle** dev_handle) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (dev == nullptr || dev_handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  *dev_handle = nullptr;
  const int opened = dev->usb->openNode();
  if (opened != LIBUSB_SUCCESS) return opened;
  auto* handle = new (std::nothrow) libusb_device_handle;
  if (handle == nullptr) return LIBUSB_ERROR_NO_MEM;
  // This reference lets the caller free the device list right after opening; libusb_close gives it
  // back.
  handle->device = libusb_ref_device(dev);
  *dev_handle = handle;
  return LIBUSB_SUCCESS;
}

// Undoes libusb_claim_interface, including the driver detach that the claim may have done.
int libusb_release_interface(libusb_device_handle* dev_handle, int interface_number) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  vboard::UsbChip* usb = Usb(dev_handle);
  if (usb == nullptr || interface_number != 0) return LIBUSB_ERROR_INVALID_PARAM;
  if (!dev_handle->claimed) return LIBUSB_ERROR_NOT_FOUND;
  // Cleared before the chip is asked, so the handle counts as unclaimed even if the chip reports
  // an error. In that case the kernel driver is not re-attached either.
  dev_handle->claimed = false;
  const int released = usb->release();
  if (released != LIBUSB_SUCCESS) return released;
  // True only if this handle's claim detached the driver. One detached through
  // libusb_detach_kernel_driver stays off until it is attached explicitly.
  if (dev_handle->detachedOnClaim) {
    dev_handle->detachedOnClaim = false;
    usb->attachKernelDriver();
  }
  return LIBUSB_SUCCESS;
}

void libusb_close(libusb_device_handle* dev_handle) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (dev_handle == nullptr) return;
  // Closing usbfs releases the interface but leaves ftdi_sio detached: only
  // an explicit release re-attaches it.
  if (dev_handle->claimed && dev_handle->device->usb->present()) dev_handle->device->usb->release();
  libusb_unref_device(dev_handle->device);
  delete dev_handle;
}

int libusb_get_configuration(libusb_device_handle* dev_handle, int* config) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  vboard::UsbChip* usb = Usb(dev_handle);
  if (usb == nullptr || config == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (!usb->present()) return LIBUSB_ERROR_NO_DEVICE;
  *config = vboard::Ft232rUsbDevice::kConfigurationValue;  // the kernel configured it at plug-in
  return LIBUSB_SUCCESS;
}

// Nothing is switched, as the chip has a single configuration: the call only checks that the value
// is that one and that no one holds an interface.
int libusb_set_configuration(libusb_device_handle* dev_handle, int configuration) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  vboard::UsbChip* usb = Usb(dev_handle);
  if (usb == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (!usb->present()) return LIBUSB_ERROR_NO_DEVICE;
  if (configuration != vboard::Ft232rUsbDevice::kConfigurationValue) return LIBUSB_ERROR_NOT_FOUND;
  // usbfs refuses while a driver or a program holds an interface, the
  // caller's own claim included.
  return usb->configurationBusy() ? LIBUSB_ERROR_BUSY : LIBUSB_SUCCESS;
}

// Only records the wish; the next successful or refused claim on this handle is what hands it to
// the chip.
int libusb_set_auto_detach_kernel_driver(libusb_device_handle* dev_handle, int enable) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (dev_handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  dev_handle->autoDetach = enable != 0;
  return LIBUSB_SUCCESS;
}

int libusb_kernel_driver_active(libusb_device_handle* dev_handle, int interface_number) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  vboard::UsbChip* usb = Usb(dev_handle);
  if (usb == nullptr || interface_number != 0) return LIBUSB_ERROR_INVALID_PARAM;
  return usb->kernelDriverActive();
}

int libusb_detach_kernel_driver(libusb_device_handle* dev_handle, int interface_number) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  vboard::UsbChip* usb = Usb(dev_handle);
  if (usb == nullptr || interface_number != 0) return LIBUSB_ERROR_INVALID_PARAM;
  return usb->detachKernelDriver();
}

int libusb_attach_kernel_driver(libusb_device_handle* dev_handle, int interface_number) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  vboard::UsbChip* usb = Usb(dev_handle);
  if (usb == nullptr || interface_number != 0) return LIBUSB_ERROR_INVALID_PARAM;
  // Looks at this handle's claim alone; whatever else may stand in the way is left to the chip to
  // answer.
  if (dev_handle->claimed) return LIBUSB_ERROR_BUSY;
  return usb->attachKernelDriver();
}

int libusb_claim_interface(libusb_device_handle* dev_handle, int interface_number) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  // Cleared first, so that a refusal text left from an earlier claim is never read as the reason
  // for this one. Only a refusal by the chip itself fills it again; the parameter and unplugged
  // errors leave it empty.
  vboard::LastClaimRefusal().clear();
  vboard::UsbChip* usb = Usb(dev_handle);
  if (usb == nullptr || interface_number != 0) return LIBUSB_ERROR_INVALID_PARAM;
  // Claiming twice succeeds without asking the chip, which also keeps detachedOnClaim from the
  // first claim. The test comes before the one for presence, so a claimed handle gets success even
  // after its chip is unplugged.
  if (dev_handle->claimed) return LIBUSB_SUCCESS;
  if (!usb->present()) return LIBUSB_ERROR_NO_DEVICE;
  bool detached = false;
  const int claimed = usb->claim(dev_handle->autoDetach, &detached);
  if (claimed != LIBUSB_SUCCESS) vboard::LastClaimRefusal() = usb->claimRefusal();
  if (claimed != LIBUSB_SUCCESS) return claimed;
  dev_handle->claimed = true;
  dev_handle->detachedOnClaim = detached;
  return LIBUSB_SUCCESS;
}

int libusb_get_string_descriptor_ascii(libusb_device_handle* dev_handle, uint8_t desc_index,
                                       unsigned char* data, int length) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  vboard::UsbChip* usb = Usb(dev_handle);
  // Index 0 is refused because that descriptor holds the language table, not text. A length of at
  // least 1 leaves room for the closing zero.
  if (usb == nullptr || data == nullptr || length <= 0 || desc_index == 0) {
    return LIBUSB_ERROR_INVALID_PARAM;
  }
  // As libusb does it: the first language of string 0, then the string in
  // that language, each a GET_DESCRIPTOR on the control endpoint.
  unsigned char buffer[255];
  int got = libusb_get_string_descriptor(dev_handle, 0, 0, buffer, sizeof buffer);
  if (got < 0) return got;
  // Two header bytes and one two-byte language ID are the least that is usable.
  if (got < 4) return LIBUSB_ERROR_IO;
  // Little-endian: the bytes 0x09 0x04 give 0x0409.
  const std::uint16_t language = static_cast<std::uint16_t>(buffer[2] | buffer[3] << 8);
  got = libusb_get_string_descriptor(dev_handle, desc_index, language, buffer, sizeof buffer);
  if (got < 0) return got;
  // The first byte is the length the descriptor claims for itself; if it exceeds what arrived, the
  // loop below would read bytes that were never received.
  if (buffer[1] != LIBUSB_DT_STRING || buffer[0] > got) return LIBUSB_ERROR_IO;
  int n = 0;
  // Takes one UTF-16 unit, two bytes, per character. "FT" arrives as 6, 3, 'F', 0, 'T', 0, so at
  // runs over 2 and 4 and n ends at 2. A short buffer cuts the text: length 2 yields "F" and the
  // zero.
  for (int at = 2; at + 1 < buffer[0] && n < length - 1; at += 2) {
    // Not ASCII: '?', as libusb writes it.
    data[n++] = buffer[at + 1] != 0 || (buffer[at] & 0x80) != 0 ? '?' : buffer[at];
  }
  data[n] = 0;
  return n;
}

// Takes no bus lock here, unlike its neighbours; locking is left to SyncControlTransfer.
int libusb_control_transfer(libusb_device_handle* dev_handle, uint8_t request_type,
                            uint8_t bRequest, uint16_t wValue, uint16_t wIndex, unsigned char* data,
                            uint16_t wLength, unsigned int timeout) {
  return vboard::SyncControlTransfer(dev_handle, request_type, bRequest, wValue, wIndex, data,
                                     wLength, timeout);
}

int libusb_bulk_transfer(libusb_device_handle* dev_handle, unsigned char endpoint,
                         unsigned char* data, int length, int* actual_length,
                         unsigned int timeout) {
  return vboard::SyncBulkTransfer(dev_handle, endpoint, data, length, actual_length, timeout);
}

// Errors are negative and transfer states positive, so one switch serves both.
// LIBUSB_TRANSFER_COMPLETED is 0 like LIBUSB_SUCCESS and comes out under that name; a case of its
// own would be a duplicate.
const char* libusb_error_name(int error_code) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  switch (error_code) {
    case LIBUSB_SUCCESS:
      return "LIBUSB_SUCCESS";
    case LIBUSB_ERROR_IO:
      return "LIBUSB_ERROR_IO";
    case LIBUSB_ERROR_ACCESS:
      return "LIBUSB_ERROR_ACCESS";
    case LIBUSB_ERROR_NO_DEVICE:
      return "LIBUSB_ERROR_NO_DEVICE";
    case LIBUSB_ERROR_BUSY:
      return "LIBUSB_ERROR_BUSY";
    case LIBUSB_ERROR_TIMEOUT:
      return "LIBUSB_ERROR_TIMEOUT";
    case LIBUSB_ERROR_PIPE:
      return "LIBUSB_ERROR_PIPE";
    case LIBUSB_ERROR_INVALID_PARAM:
      return "LIBUSB_ERROR_INVALID_PARAM";
    case LIBUSB_ERROR_NOT_FOUND:
      return "LIBUSB_ERROR_NOT_FOUND";
    case LIBUSB_ERROR_OVERFLOW:
      return "LIBUSB_ERROR_OVERFLOW";
    case LIBUSB_ERROR_INTERRUPTED:
      return "LIBUSB_ERROR_INTERRUPTED";
    case LIBUSB_ERROR_NO_MEM:
      return "LIBUSB_ERROR_NO_MEM";
    case LIBUSB_ERROR_NOT_SUPPORTED:
      return "LIBUSB_ERROR_NOT_SUPPORTED";
    case LIBUSB_ERROR_OTHER:
      return "LIBUSB_ERROR_OTHER";
    // libusb names the transfer states by the same call.
    case LIBUSB_TRANSFER_ERROR:
      return "LIBUSB_TRANSFER_ERROR";
    case LIBUSB_TRANSFER_TIMED_OUT:
      return "LIBUSB_TRANSFER_TIMED_OUT";
    case LIBUSB_TRANSFER_CANCELLED:
      return "LIBUSB_TRANSFER_CANCELLED";
    case LIBUSB_TRANSFER_STALL:
      return "LIBUSB_TRANSFER_STALL";
    case LIBUSB_TRANSFER_NO_DEVICE:
      return "LIBUSB_TRANSFER_NO_DEVICE";
    case LIBUSB_TRANSFER_OVERFLOW:
      return "LIBUSB_TRANSFER_OVERFLOW";
    default:
      return "**UNKNOWN**";
  }
}

}  // extern "C"
