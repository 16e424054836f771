// The virtual board's FT232R as the USB bus shows it: descriptors, the vendor
// control requests, and the two bulk endpoints, over the board's chip model.
//
// What a host sees here is what a real FT232R gives libftdi1:
// - VID 0403, PID 6001, bcdDevice 0600 (the chip type R), one configuration
//   with one interface, bulk OUT 0x02 and bulk IN 0x81, 64-byte packets, and
//   string descriptors for maker, product and serial number;
// - the baud rate arrives as an encoded divisor of the 3 MHz base clock
//   (eighth steps); the chip model is given the rate that divisor really
//   makes, so a host that asks for the wrong divisor gets the wrong pin pace;
// - every bulk IN packet starts with two status bytes and carries at most 62
//   samples; a packet with fewer leaves only when the latency timer runs out;
// - the kernel's ftdi_sio driver is bound to the interface until a host
//   detaches it, and comes back only when a host re-attaches it.
//
// Results are numbered as libusb numbers its errors, so the libusb stand-in
// passes them on unchanged. One host at a time; not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ftdi/ftdi_driver.h"

namespace vboard {

class VirtualBoard;

// libusb's error numbers.
enum UsbResult : int {
  kUsbOk = 0,
  kUsbErrorIo = -1,
  kUsbErrorInvalidParam = -2,
  kUsbErrorAccess = -3,
  kUsbErrorNoDevice = -4,
  kUsbErrorNotFound = -5,
  kUsbErrorBusy = -6,
  kUsbErrorTimeout = -7,
  kUsbErrorPipe = -9,
};

// Faults a test chooses per device.
struct UsbFaults {
  bool accessDenied = false;     // opening fails as without the udev rule
  bool claimBusy = false;        // another program holds the interface
  int unplugAfterBulk = -1;      // >= 0: gone after this many more bulk transfers
  bool shortNextBulkIn = false;  // the next bulk IN with samples loses half of them
};

class __attribute__((visibility("default"))) Ft232rUsbDevice {
 public:
  static constexpr std::uint16_t kVendorId = 0x0403;
  static constexpr std::uint16_t kProductId = 0x6001;
  static constexpr std::uint16_t kBcdDevice = 0x0600;
  static constexpr std::uint8_t kEndpointOut = 0x02;
  static constexpr std::uint8_t kEndpointIn = 0x81;
  static constexpr int kPacketSize = 64;
  static constexpr int kStatusBytes = 2;
  static constexpr std::uint8_t kConfigurationValue = 1;
  static constexpr std::uint8_t kPowerUpLatencyMs = 16;

  Ft232rUsbDevice(VirtualBoard& board, std::string serial);
  ~Ft232rUsbDevice();
  Ft232rUsbDevice(const Ft232rUsbDevice&) = delete;
  Ft232rUsbDevice& operator=(const Ft232rUsbDevice&) = delete;

  VirtualBoard& board() { return board_; }
  const std::string& serial() const { return serial_; }
  // The product ID the descriptor reports: kProductId, or another FTDI
  // chip's (an FT2232's 0x6010) for a bus on which the tool must pass it by.
  std::uint16_t productId() const { return productId_; }
  void setProductId(std::uint16_t id) { productId_ = id; }
  // String descriptor 1 maker, 2 product, 3 serial number; empty for others.
  std::string stringDescriptor(std::uint8_t index) const;

  // On the bus at all (false once unplugged).
  bool present() const { return present_; }
  void unplug();
  // Back on the bus as a freshly plugged device: ftdi_sio bound, nothing
  // claimed, no faults, its counts from zero. The board keeps its flash and
  // fuses.
  void plugIn();

  UsbFaults& faults() { return faults_; }

  // The device node opens (libusb_open).
  int openNode() const;
  // Claims the interface, with `detachKernelDriver` first taking it from
  // ftdi_sio in the same step (libusb's auto-detach); `detached` says whether
  // that happened, so that release knows to give it back.
  int claim(bool detachKernelDriver, bool* detached);
  int release();

  bool kernelDriverBound() const { return kernelDriverBound_; }
  int detachKernelDriver();
  int attachKernelDriver();
  int kernelDetaches() const { return detaches_; }
  int kernelAttaches() const { return attaches_; }

  // Returns the bytes moved in the data stage, or a UsbResult.
  int control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
              std::uint16_t index, std::uint8_t* data, std::uint16_t length);
  int bulkTransfer(std::uint8_t endpoint, std::uint8_t* data, int length, int* transferred);

  // What the chip was last told.
  std::uint8_t latencyMs() const { return latencyMs_; }
  std::uint32_t encodedDivisor() const { return encodedDivisor_; }
  std::uint32_t decodedRate() const { return decodedRate_; }
  // Sizes of every bulk OUT transfer, in order.
  const std::vector<int>& bulkOutSizes() const { return bulkOutSizes_; }

 private:
  int bulkOut(const std::uint8_t* data, int length, int* transferred);
  int bulkIn(std::uint8_t* data, int length, int* transferred);
  int setBaudRate(std::uint32_t encoded);
  void purgeSamples();
  bool countBulk();  // false once the unplug fault has struck

  VirtualBoard& board_;
  std::string serial_;
  std::uint16_t productId_ = kProductId;
  bool present_ = true;
  UsbFaults faults_;

  ftdi::FtHandle chip_ = nullptr;  // open while the interface is claimed
  bool kernelDriverBound_ = true;
  int detaches_ = 0;
  int attaches_ = 0;

  std::uint8_t latencyMs_ = kPowerUpLatencyMs;
  std::uint32_t encodedDivisor_ = 0;
  std::uint32_t decodedRate_ = 0;
  std::vector<int> bulkOutSizes_;
};

// The rate an encoded FT232R divisor gives (3 MHz base, eighth steps, the
// codes 0 and 1 meaning 3 and 2 MBaud), rounded to the nearest whole baud.
std::uint32_t DecodedFt232rRate(std::uint32_t encoded);

}  // namespace vboard
