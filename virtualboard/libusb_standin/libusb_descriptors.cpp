// libusb's descriptor calls in the stand-in: the structs are parsed from the
// very bytes the chip sends for GET_DESCRIPTOR (ft232r_descriptors.h), so
// the two views of a device cannot disagree.
#include <cstdlib>
#include <new>

#include "virtualboard/ft232r_usb/ft232r_descriptors.h"
#include "virtualboard/libusb_standin/libusb_handles.h"

namespace {

// Joins two bytes sent low byte first, the order USB uses for 16-bit fields, whatever the host's
// own byte order: bytes 0x40 0x00 give 0x0040, which is 64. The pointer need not be aligned, since
// the bytes are read singly.
std::uint16_t Word(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// The descriptor tree of one FT232R: one configuration, one interface, two
// endpoints.
struct ConfigTree {
  // Must stay the first member: libusb_free_config_descriptor casts the pointer the program hands
  // back to a ConfigTree.
  libusb_config_descriptor config{};
  // The descriptors point at their sibling members once ParseConfig has filled them, so a tree
  // must not be copied or moved: the copy would still point into the old one.
  libusb_interface interface {};
  libusb_interface_descriptor altsetting{};
  libusb_endpoint_descriptor endpoints[2]{};
};

// Builds a fresh tree on each call and passes it to the caller, who ends it with
// libusb_free_config_descriptor. When memory runs out, *config is left null.
int ParseConfig(libusb_config_descriptor** config) {
  if (config == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  *config = nullptr;
  // The callers are C functions, so a failed allocation has to come back as an error code and not
  // as an exception.
  auto* tree = new (std::nothrow) ConfigTree;
  if (tree == nullptr) return LIBUSB_ERROR_NO_MEM;
  // Each field is copied out of these bytes, so nothing in the finished tree points into them
  // after the return.
  const auto raw = vboard::Ft232rConfigurationDescriptor();
  const std::uint8_t* c = raw.data();
  libusb_config_descriptor& cd = tree->config;
  cd.bLength = c[0];
  cd.bDescriptorType = c[1];
  cd.wTotalLength = Word(c + 2);
  cd.bNumInterfaces = c[4];
  cd.bConfigurationValue = c[5];
  cd.iConfiguration = c[6];
  cd.bmAttributes = c[7];
  cd.MaxPower = c[8];
  cd.interface = &tree->interface;
  // The descriptors lie back to back and each starts with its own length, so adding that byte
  // leads to the next one. With USB's standard lengths of 9, 9 and 7, the interface starts at
  // offset 9 and the endpoints at 18 and 25.
  const std::uint8_t* i = c + c[0];
  libusb_interface_descriptor& id = tree->altsetting;
  id.bLength = i[0];
  id.bDescriptorType = i[1];
  id.bInterfaceNumber = i[2];
  id.bAlternateSetting = i[3];
  id.bNumEndpoints = i[4];
  id.bInterfaceClass = i[5];
  id.bInterfaceSubClass = i[6];
  id.bInterfaceProtocol = i[7];
  id.iInterface = i[8];
  id.endpoint = tree->endpoints;
  const std::uint8_t* e = i + i[0];
  // Bounded by the array and not by bNumEndpoints. The two counts must agree, because FindEndpoint
  // walks the same array by bNumEndpoints.
  for (libusb_endpoint_descriptor& ed : tree->endpoints) {
    ed.bLength = e[0];
    ed.bDescriptorType = e[1];
    ed.bEndpointAddress = e[2];
    ed.bmAttributes = e[3];
    ed.wMaxPacketSize = Word(e + 4);
    ed.bInterval = e[6];
    e += e[0];
  }
  tree->interface.altsetting = &tree->altsetting;
  tree->interface.num_altsetting = 1;
  // The config descriptor is the tree's first member, so its address is the tree's.
  *config = &tree->config;
  return LIBUSB_SUCCESS;
}

// Compares the whole address, including the direction bit 0x80, so 0x81 and 0x01 are different
// endpoints. The result points into the caller's tree and is valid only until that tree is freed.
const libusb_endpoint_descriptor* FindEndpoint(const libusb_config_descriptor* config,
                                               unsigned char endpoint) {
  const libusb_interface_descriptor& a = config->interface[0].altsetting[0];
  for (int k = 0; k < a.bNumEndpoints; ++k) {
    if (a.endpoint[k].bEndpointAddress == endpoint) return &a.endpoint[k];
  }
  return nullptr;
}

}  // namespace

extern "C" {

int libusb_get_device_descriptor(libusb_device* dev, libusb_device_descriptor* desc) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (dev == nullptr || desc == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  // A device without a chip object is still described, with the default product ID.
  const auto raw = vboard::Ft232rDeviceDescriptor(dev->usb != nullptr ? dev->usb->productId()
                                                                      : vboard::kFt232rProductId);
  const std::uint8_t* d = raw.data();
  *desc = libusb_device_descriptor{};
  desc->bLength = d[0];
  desc->bDescriptorType = d[1];
  desc->bcdUSB = Word(d + 2);
  desc->bDeviceClass = d[4];
  desc->bDeviceSubClass = d[5];
  desc->bDeviceProtocol = d[6];
  desc->bMaxPacketSize0 = d[7];
  desc->idVendor = Word(d + 8);
  desc->idProduct = Word(d + 10);
  desc->bcdDevice = Word(d + 12);
  desc->iManufacturer = d[14];
  desc->iProduct = d[15];
  desc->iSerialNumber = d[16];
  desc->bNumConfigurations = d[17];
  return LIBUSB_SUCCESS;
}

int libusb_get_config_descriptor(libusb_device* dev, uint8_t config_index,
                                 libusb_config_descriptor** config) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (dev == nullptr || config == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  // The index counts from 0 and is not the bConfigurationValue that the by-value call takes. With
  // a single configuration only index 0 exists; for others *config is left untouched.
  if (config_index != 0) return LIBUSB_ERROR_NOT_FOUND;
  return ParseConfig(config);
}

// The kernel configured the chip when it was plugged in, so configuration 1
// is always the active one.
int libusb_get_active_config_descriptor(libusb_device* dev, libusb_config_descriptor** config) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (dev == nullptr || config == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  return ParseConfig(config);
}

int libusb_get_config_descriptor_by_value(libusb_device* dev, uint8_t bConfigurationValue,
                                          libusb_config_descriptor** config) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (dev == nullptr || config == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (bConfigurationValue != vboard::Ft232rUsbDevice::kConfigurationValue) {
    return LIBUSB_ERROR_NOT_FOUND;
  }
  return ParseConfig(config);
}

// One delete ends the whole tree, so pointers taken from it to the interface or its endpoints end
// with it. Null is accepted, as delete ignores it.
void libusb_free_config_descriptor(libusb_config_descriptor* config) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  delete reinterpret_cast<ConfigTree*>(config);
}

int libusb_get_max_packet_size(libusb_device* dev, unsigned char endpoint) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (dev == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  libusb_config_descriptor* config = nullptr;
  // The address passed is never null, so running out of memory is the only way this can fail.
  if (ParseConfig(&config) != LIBUSB_SUCCESS) return LIBUSB_ERROR_NO_MEM;
  const libusb_endpoint_descriptor* e = FindEndpoint(config, endpoint);
  // The size is read before the tree is freed, because e points into it. The braces turn the enum
  // constant into an int, so both branches have the same type.
  const int size = e != nullptr ? static_cast<int>(e->wMaxPacketSize) : int{LIBUSB_ERROR_NOT_FOUND};
  libusb_free_config_descriptor(config);
  return size;
}

// Bulk endpoints: the packet size itself, as libusb gives it for
// non-isochronous endpoints.
int libusb_get_max_iso_packet_size(libusb_device* dev, unsigned char endpoint) {
  // The call below takes the bus lock again, which works because the lock is recursive.
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  return libusb_get_max_packet_size(dev, endpoint);
}

// The endpoints carry no SuperSpeed companion descriptor.
int libusb_get_ss_endpoint_companion_descriptor(libusb_context*,
                                                const libusb_endpoint_descriptor* endpoint,
                                                libusb_ss_endpoint_companion_descriptor** ep_comp) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (endpoint == nullptr || ep_comp == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  *ep_comp = nullptr;
  return LIBUSB_ERROR_NOT_FOUND;
}

void libusb_free_ss_endpoint_companion_descriptor(
    libusb_ss_endpoint_companion_descriptor* ep_comp) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  std::free(ep_comp);
}

// Asked of the chip as libusb asks it: a USB 2.0 full-speed device has no
// BOS descriptor and stalls the request (LIBUSB_ERROR_PIPE).
int libusb_get_bos_descriptor(libusb_device_handle* dev_handle, libusb_bos_descriptor** bos) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (dev_handle == nullptr || bos == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  *bos = nullptr;
  unsigned char header[LIBUSB_DT_BOS_SIZE];
  // This is a control transfer to the chip. While it waits, the bus lock is let go and finished
  // transfers' callbacks may run, so the guard above doesn't keep the bus unchanged across this
  // call. The type and index travel in one word: 0x0F and 0 give 0x0F00.
  const int got = libusb_get_descriptor(dev_handle, LIBUSB_DT_BOS, 0, header, sizeof header);
  // An error such as the stall is passed on as it came. Even a header that did arrive gives an
  // error, so *bos stays null whenever this returns.
  return got < 0 ? got : LIBUSB_ERROR_IO;
}

void libusb_free_bos_descriptor(libusb_bos_descriptor* bos) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  std::free(bos);
}

// Without a BOS descriptor there is no capability to take apart.
int libusb_get_usb_2_0_extension_descriptor(libusb_context*, libusb_bos_dev_capability_descriptor*,
                                            libusb_usb_2_0_extension_descriptor** out) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  // Here a null out is allowed and changes nothing in the result, unlike in the companion and BOS
  // calls, which refuse it.
  if (out != nullptr) *out = nullptr;
  return LIBUSB_ERROR_NOT_SUPPORTED;
}

void libusb_free_usb_2_0_extension_descriptor(libusb_usb_2_0_extension_descriptor* d) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  std::free(d);
}

int libusb_get_ss_usb_device_capability_descriptor(
    libusb_context*, libusb_bos_dev_capability_descriptor*,
    libusb_ss_usb_device_capability_descriptor** out) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (out != nullptr) *out = nullptr;
  return LIBUSB_ERROR_NOT_SUPPORTED;
}

void libusb_free_ss_usb_device_capability_descriptor(
    libusb_ss_usb_device_capability_descriptor* d) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  std::free(d);
}

int libusb_get_container_id_descriptor(libusb_context*, libusb_bos_dev_capability_descriptor*,
                                       libusb_container_id_descriptor** out) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  if (out != nullptr) *out = nullptr;
  return LIBUSB_ERROR_NOT_SUPPORTED;
}

void libusb_free_container_id_descriptor(libusb_container_id_descriptor* d) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  // The getter above leaves null in *out, so a program that frees it without looking at the result
  // does no harm: free ignores null.
  std::free(d);
}

}  // extern "C"
