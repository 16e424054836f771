// The virtual board's FT232R as the USB bus shows it: descriptors, the vendor
// control requests, and the two bulk endpoints, over the board's chip model.
// What a host sees is what a real FT232R gives libftdi1: docs/emulated-ft232r.md.
// Results are numbered as libusb numbers its errors. One caller at a time:
// every call holds the chip's own lock, so that the boards of one bus run on
// their threads side by side while each chip's model sees one caller.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ftdi/ftdi_driver.h"
#include "virtualboard/ft232r_usb/ft232r_descriptors.h"
#include "virtualboard/ft232r_usb/ft232r_eeprom.h"
#include "virtualboard/ft232r_usb/ft232r_fifo_timing.h"
#include "virtualboard/ft232r_usb/usb_chip.h"
#include "virtualboard/ft232r_usb/usb_standard_requests.h"

namespace vboard {

class FolderLock;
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

class __attribute__((visibility("default"))) Ft232rUsbDevice : public UsbChip,
                                                               private Ft232rPinEnd {
 public:
  static constexpr std::uint16_t kVendorId = kFt232rVendorId;
  static constexpr std::uint16_t kProductId = kFt232rProductId;
  static constexpr std::uint16_t kBcdDevice = kFt232rBcdDevice;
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
  std::uint16_t productId() const override { return productId_; }
  void setProductId(std::uint16_t id) {
    const std::lock_guard held(chipLock_);
    productId_ = id;
    standard_.productId = id;
  }
  // String descriptor 1 maker, 2 product, 3 serial number; empty for others.
  std::string stringDescriptor(std::uint8_t index) const;
  const Ft232rEeprom& eeprom() const { return eeprom_; }

  // On the bus at all (false once unplugged).
  bool present() const override {
    const std::lock_guard held(chipLock_);
    return present_;
  }
  void unplug();
  // Back on the bus as a freshly plugged device: ftdi_sio bound, nothing
  // claimed, no faults, its counts from zero. The board keeps its flash and
  // fuses.
  void plugIn();

  UsbFaults& faults() { return faults_; }

  // A reset on the bus: the chip back in UART mode at 9600 baud with its
  // power-up latency and empty buffers; a claim stays.
  int busReset() override;

  // The device node opens (libusb_open).
  int openNode() const override;
  // Claims the interface, with `detachKernelDriver` first taking it from
  // ftdi_sio in the same step (libusb's auto-detach); `detached` says whether
  // that happened, so that release knows to give it back. The claim holds
  // the board folder's board.lock, as the virtual-board process does: while
  // either has it, a claim on the same folder gets kUsbErrorBusy, so that
  // two programs never program one flash.bin at once.
  int claim(bool detachKernelDriver, bool* detached) override;
  int release() override;
  std::string claimRefusal() const override {
    const std::lock_guard held(chipLock_);
    return claimRefusal_;
  }
  // A host that holds the board folder's board.lock itself (the
  // virtual-board process, whose board this is): a claim takes no lock of
  // its own and finds the board as the host keeps it.
  void hostHoldsFolder() { hostHoldsFolder_ = true; }
  // Whether any program holds the interface (this one, or another by the
  // claimBusy fault).
  bool claimed() const {
    const std::lock_guard held(chipLock_);
    return chip_ != nullptr || faults_.claimBusy;
  }

  bool kernelDriverBound() const {
    const std::lock_guard held(chipLock_);
    return kernelDriverBound_;
  }
  int kernelDriverActive() const override;
  int detachKernelDriver() override;
  int attachKernelDriver() override;
  bool configurationBusy() const override {
    const std::lock_guard held(chipLock_);
    return kernelDriverBound_ || chip_ != nullptr || faults_.claimBusy;
  }
  int kernelDetaches() const { return detaches_; }
  int kernelAttaches() const { return attaches_; }

  // Returns the bytes moved in the data stage, or a UsbResult.
  int control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
              std::uint16_t index, std::uint8_t* data, std::uint16_t length);

  // The bulk and control transfers on their way through the chip's FIFOs
  // (see ft232r_fifo_timing.h). A transfer the device refuses at once gets
  // its UsbResult here; an accepted one is done when `transfer.done` says so
  // and UsbNow() has reached `transfer.doneAt`.
  int submitBulk(std::uint8_t endpoint, BusTransfer& transfer) override;
  int submitControl(BusTransfer& transfer, std::uint8_t requestType, std::uint8_t request,
                    std::uint16_t value, std::uint16_t index) override;
  // Runs the bus up to now (with the chip's time kept) or as far as it goes.
  void advance() override;
  // Takes a transfer off the bus with what it moved so far.
  void cancel(BusTransfer& transfer, int result) override;
  bool busy() const {
    const std::lock_guard held(chipLock_);
    return fifo_.busy();
  }

  // Whether the chip's time is kept (TORVIK_USB_TIMING=chip when plugged).
  // With it, the board model's clock is this emulation's wall time: the
  // board books nothing of its own for the time its writes take.
  bool chipTimeKept() const override {
    const std::lock_guard held(chipLock_);
    return fifo_.timeKept();
  }
  void keepChipTime(bool on);
  // The segment of the emulated bus whose frames this chip's packets share
  // while its time is kept (usb_segment.h); none: its own, uncounted.
  void plugInto(UsbSegment* segment) {
    const std::lock_guard held(chipLock_);
    fifo_.shareSlots(segment);
  }
  const UsbSegment* segment() const { return fifo_.segment(); }

  // Bits 4..7 CTS, DSR, RI, DCD, each set while its pin is low (the chip's
  // inputs are inverted); bit 0 is always set on this chip.
  std::uint8_t modemStatus() const;

  // What the chip was last told.
  std::uint8_t latencyMs() const { return latencyMs_; }
  // wValue of the last set event / error character request: the character,
  // and bit 8 set while it is enabled.
  std::uint16_t eventCharacter() const { return eventCharacter_; }
  std::uint16_t errorCharacter() const { return errorCharacter_; }
  // Bit mode 0x20 drives the CBUS pins, which this board leaves unconnected;
  // the data pins are back on their UART functions meanwhile.
  bool cbusBitBang() const { return cbusBitBang_; }
  std::uint32_t encodedDivisor() const { return encodedDivisor_; }
  std::uint32_t decodedRate() const { return decodedRate_; }
  // What a test or a benchmark reads of the traffic: the board's records
  // (its chip calls, every pin byte, the target's instructions) and the two
  // lists below. Off from plugging on, so that a long session's memory stays
  // flat (a 32 KB upload puts about 50 MB of pin bytes on record); only a
  // test or a benchmark turns it on. The board's violations are kept either
  // way.
  void keepRecords(bool on);
  // Sizes of every bulk OUT transfer, in order, while records are kept.
  const std::vector<int>& bulkOutSizes() const { return bulkOutSizes_; }
  // bRequest of every control transfer that reached the bus, in order, while
  // records are kept.
  const std::vector<std::uint8_t>& controlRequests() const { return controlRequests_; }

 private:
  // The chip's end of the data path, over the board model.
  void clockOut(const std::uint8_t* data, std::size_t count, Nanos at) override;
  Nanos nanosPerByte(std::size_t ahead) const override;
  bool sampling() const override;
  std::size_t samplesWaiting() const override;
  void sampleIdlePins(Nanos at, std::size_t atLeast) override;
  std::size_t takeSamples(std::uint8_t* data, std::size_t count) override;
  void packetStatus(std::uint8_t* two) const override;
  Nanos latency() const override;
  int actOnControl(const std::function<int()>& request, Nanos at) override;
  int vendorOut(std::uint8_t request, std::uint16_t value, std::uint16_t index);
  int vendorIn(std::uint8_t request, std::uint16_t index, std::uint8_t* data, std::uint16_t length);
  // Runs `step` on the chip's open handle; without a claim, on a handle
  // opened for this one request.
  template <typename Step>
  int onChip(Step step);
  int setBaudRate(ftdi::FtHandle chip, std::uint32_t encoded);
  int setBitMode(ftdi::FtHandle chip, std::uint16_t value);
  void purgeSamples(ftdi::FtHandle chip);
  bool countBulk();  // false once the unplug fault has struck
  // True once after a change the board could not store.
  bool changeLost();

  VirtualBoard& board_;
  std::string serial_;
  std::uint16_t productId_ = kProductId;
  bool present_ = true;
  UsbFaults faults_;

  ftdi::FtHandle chip_ = nullptr;          // open while the interface is claimed
  std::unique_ptr<FolderLock> boardLock_;  // held while the interface is claimed
  bool hostHoldsFolder_ = false;
  std::string claimRefusal_;
  bool kernelDriverBound_ = true;
  int detaches_ = 0;
  int attaches_ = 0;

  // Not reset by plugIn: the EEPROM keeps its words without power.
  Ft232rEeprom eeprom_;
  StandardRequestState standard_;

  std::uint8_t latencyMs_ = kPowerUpLatencyMs;
  std::uint16_t eventCharacter_ = 0;
  std::uint16_t errorCharacter_ = 0;
  bool cbusBitBang_ = false;
  std::uint8_t cbusMask_ = 0;
  std::uint32_t encodedDivisor_ = 0;
  std::uint32_t decodedRate_ = 0;
  bool keepRecords_ = false;
  std::vector<int> bulkOutSizes_;
  std::vector<std::uint8_t> controlRequests_;

  Ft232rFifoTiming fifo_;
  Nanos eventTime_ = 0;
  // Recursive: a control request acts on the chip from within the data
  // path's run, and an unplug fault strikes from within a submission.
  mutable std::recursive_mutex
      chipLock_;  // the moment the data path acts at, for the board's clock
};

// The rate an encoded FT232R divisor gives (3 MHz base, eighth steps, the
// codes 0 and 1 meaning 3 and 2 MBaud), rounded to the nearest whole baud.
std::uint32_t DecodedFt232rRate(std::uint32_t encoded);
// The divisor a host (ftdi_sio, libftdi1) sends for `rate`: the nearest
// eighth step, 3 and 2 MBaud as the codes 0 and 1.
std::uint32_t EncodedFt232rDivisor(std::uint32_t rate);

}  // namespace vboard
