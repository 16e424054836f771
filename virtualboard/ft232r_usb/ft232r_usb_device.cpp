// The FT232R's USB front end; the facts it keeps are in docs/emulated-ft232r.md.
#include "virtualboard/ft232r_usb/ft232r_usb_device.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "virtualboard/folder_lock.h"
#include "virtualboard/ft232r_chip.h"
#include "virtualboard/ft232r_usb/usb_frame_clock.h"
#include "virtualboard/nvm_store.h"
#include "virtualboard/virtual_board.h"

namespace vboard {
namespace {

// bmRequestType of FTDI's vendor requests: to the device, from the device.
constexpr std::uint8_t kVendorOut = 0x40;
constexpr std::uint8_t kVendorIn = 0xC0;

enum Request : std::uint8_t {
  kReset = 0x00,
  kModemCtrl = 0x01,
  kFlowCtrl = 0x02,
  kSetBaudRate = 0x03,
  kSetData = 0x04,
  kPollModemStatus = 0x05,
  kSetEventChar = 0x06,
  kSetErrorChar = 0x07,
  kSetLatencyTimer = 0x09,
  kGetLatencyTimer = 0x0A,
  kSetBitMode = 0x0B,
  kReadPins = 0x0C,
  kReadEeprom = 0x90,
  kWriteEeprom = 0x91,
  kEraseEeprom = 0x92,
};

// wValue of the reset request: 0 resets the port; 1 empties the chip's
// receive buffer (host to pins), 2 its transmit buffer (samples to host).
constexpr std::uint16_t kPurgeReceive = 1;
constexpr std::uint16_t kPurgeTransmit = 2;

// Bit mode 0x20: bit-bang on the CBUS pins; the mask's high nibble says
// which of CBUS0..3 are outputs, its low nibble what they drive.
constexpr std::uint8_t kBitModeCbus = 0x20;

// The data pins that are the UART's modem inputs: D3 CTS#, D5 DSR#, D6 DCD#,
// D7 RI#. The chip reads them in every mode.
constexpr std::uint8_t kPinCts = 0x08;
constexpr std::uint8_t kPinDsr = 0x20;
constexpr std::uint8_t kPinDcd = 0x40;
constexpr std::uint8_t kPinRi = 0x80;

// Modem status: bit 0 is always set on this chip; CTS, DSR, RI, DCD above.
constexpr std::uint8_t kModemStatusAlways = 0x01;
constexpr std::uint8_t kStatusCts = 0x10;
constexpr std::uint8_t kStatusDsr = 0x20;
constexpr std::uint8_t kStatusRi = 0x40;
constexpr std::uint8_t kStatusDcd = 0x80;
// Line status: transmitter holding register and transmitter empty.
constexpr std::uint8_t kLineStatus = 0x60;

constexpr std::uint32_t kBaseClock = 3'000'000;
// Eighths of the divisor's fraction, by the 3-bit code in bits 14..16.
constexpr std::array<std::uint32_t, 8> kEighthsByCode = {0, 4, 2, 1, 3, 5, 6, 7};

}  // namespace

std::uint32_t DecodedFt232rRate(std::uint32_t encoded) {
  const std::uint32_t whole = encoded & 0x3FFF;
  const std::uint32_t eighths = whole * 8 + kEighthsByCode[(encoded >> 14) & 7];
  if (eighths == 0) return kBaseClock;          // code 0: the base clock itself
  if (eighths == 8) return kBaseClock * 2 / 3;  // code 1: 2 MBaud, not 3
  return (kBaseClock * 8 + eighths / 2) / eighths;
}

std::uint32_t EncodedFt232rDivisor(std::uint32_t rate) {
  // The code of each eighth, the inverse of kEighthsByCode.
  static constexpr std::array<std::uint32_t, 8> kCodeByEighths = {0, 3, 2, 4, 1, 5, 6, 7};
  if (rate == 0) return 0;
  const std::uint32_t eighths = (kBaseClock * 8 + rate / 2) / rate;
  if ((eighths >> 3) > 0x3FFF) return 0x3FFF;  // below 183 baud: the slowest divisor
  const std::uint32_t encoded = (eighths >> 3) | (kCodeByEighths[eighths & 7] << 14);
  if (encoded == 1) return 0;       // 3 MBaud
  if (encoded == 0x4001) return 1;  // 2 MBaud
  return encoded;
}

Ft232rUsbDevice::Ft232rUsbDevice(VirtualBoard& board, std::string serial)
    : board_(board),
      serial_(std::move(serial)),
      eeprom_(stringDescriptor(1), stringDescriptor(2), serial_),
      fifo_(*this, false) {
  for (int k = 0; k < 3; ++k) {
    standard_.strings[k] = stringDescriptor(static_cast<std::uint8_t>(k + 1));
  }
  // A program on the bus reads mode 1's samples as from a real chip.
  board_.sampleInAsyncMode(true);
  if (UsbChipTimingAsked()) keepChipTime(true);
  keepRecords(false);
}

void Ft232rUsbDevice::keepRecords(bool on) {
  const std::lock_guard held(chipLock_);
  keepRecords_ = on;
  board_.setRecording(on);
}

Ft232rUsbDevice::~Ft232rUsbDevice() {
  const std::lock_guard held(chipLock_);
  if (chip_ != nullptr) board_.driver().close(chip_);
}

std::string Ft232rUsbDevice::stringDescriptor(std::uint8_t index) const {
  switch (index) {
    case 1:
      return "FTDI";
    case 2:
      return "FT232R USB UART";
    case 3:
      return serial_;
    default:
      return {};
  }
}

void Ft232rUsbDevice::unplug() {
  const std::lock_guard held(chipLock_);
  present_ = false;
  fifo_.failAll(kUsbErrorNoDevice, UsbNow());
  // The chip loses power with the cable; the board model forgets the session.
  if (chip_ != nullptr) board_.driver().close(chip_);
  chip_ = nullptr;
  boardLock_.reset();
}

void Ft232rUsbDevice::plugIn() {
  const std::lock_guard held(chipLock_);
  if (chip_ != nullptr) board_.driver().close(chip_);
  chip_ = nullptr;
  boardLock_.reset();
  present_ = true;
  faults_ = UsbFaults{};
  kernelDriverBound_ = true;
  detaches_ = attaches_ = 0;
  latencyMs_ = kPowerUpLatencyMs;
  eventCharacter_ = errorCharacter_ = 0;
  cbusBitBang_ = false;
  cbusMask_ = 0;
  standard_.remoteWakeup = false;
  encodedDivisor_ = decodedRate_ = 0;
  bulkOutSizes_.clear();
  controlRequests_.clear();
}

int Ft232rUsbDevice::busReset() {
  const std::lock_guard held(chipLock_);
  if (!present_) return kUsbErrorNoDevice;
  latencyMs_ = kPowerUpLatencyMs;
  eventCharacter_ = errorCharacter_ = 0;
  standard_.remoteWakeup = false;
  encodedDivisor_ = decodedRate_ = 0;
  return onChip([&](ftdi::FtHandle chip) {
    if (setBitMode(chip, 0) != 0) return static_cast<int>(kUsbErrorIo);
    board_.driver().setBaudRate(chip, Ft232rChip::kPowerUpRate);
    purgeSamples(chip);
    return 0;
  });
}

int Ft232rUsbDevice::openNode() const {
  const std::lock_guard held(chipLock_);
  if (!present_) return kUsbErrorNoDevice;
  // /dev/bus/usb/BBB/DDD belongs to root unless a udev rule hands it over.
  if (faults_.accessDenied) return kUsbErrorAccess;
  return kUsbOk;
}

int Ft232rUsbDevice::claim(bool detachKernelDriver, bool* detached) {
  const std::lock_guard held(chipLock_);
  *detached = false;
  claimRefusal_.clear();
  if (!present_) return kUsbErrorNoDevice;
  // Another program's claim (it has taken the interface from ftdi_sio already).
  if (faults_.claimBusy || chip_ != nullptr) return kUsbErrorBusy;
  // usbfs refuses the claim while ftdi_sio still holds the interface.
  if (kernelDriverBound_ && !detachKernelDriver) return kUsbErrorBusy;
  auto lock = std::make_unique<FolderLock>();
  std::string why;
  if (!hostHoldsFolder_ && !lock->take(board_.nvmFolder(), &why)) {
    if (lock->heldElsewhere()) return kUsbErrorBusy;
    // libftdi1 reports every refused claim alike, as a chip another program
    // holds; what really stands in the way (a FIFO or folder at board.lock,
    // a read-only folder, another user's folder) is said here, as the
    // virtual-board process says it when it refuses to start.
    SayOnStderr(why);
    claimRefusal_ = why;
    return kUsbErrorIo;
  }
  // One chip for every program: what another program on this folder wrote
  // while it held the lock is what this claim finds, not what the folder
  // held when this process first saw the board.
  if (!hostHoldsFolder_) board_.reloadMemory();
  board_.takeSaveFailure();  // an earlier claim's, said then
  ftdi::FtHandle handle = nullptr;
  const ftdi::FtStatus opened = board_.driver().open(0, &handle);
  // The host's other program has the chip (the device's `virtual` client).
  if (opened == ftdi::FT_DEVICE_NOT_OPENED) return kUsbErrorBusy;
  if (opened != ftdi::FT_OK) return kUsbErrorIo;
  chip_ = handle;
  boardLock_ = std::move(lock);
  if (kernelDriverBound_) {
    kernelDriverBound_ = false;
    ++detaches_;
    *detached = true;
  }
  return kUsbOk;
}

int Ft232rUsbDevice::release() {
  const std::lock_guard held(chipLock_);
  if (!present_) return kUsbErrorNoDevice;
  if (chip_ == nullptr) return kUsbErrorNotFound;
  // usbfs cancels what is still on its way when the interface goes.
  fifo_.failAll(kUsbErrorIo, UsbNow());
  board_.driver().close(chip_);
  chip_ = nullptr;
  boardLock_.reset();
  board_.takeSaveFailure();  // said already; it must not fail the next claim
  return kUsbOk;
}

int Ft232rUsbDevice::kernelDriverActive() const {
  const std::lock_guard held(chipLock_);
  if (!present_) return kUsbErrorNoDevice;
  return kernelDriverBound_ ? 1 : 0;
}

int Ft232rUsbDevice::detachKernelDriver() {
  const std::lock_guard held(chipLock_);
  if (!present_) return kUsbErrorNoDevice;
  if (!kernelDriverBound_) return kUsbErrorNotFound;
  kernelDriverBound_ = false;
  ++detaches_;
  return kUsbOk;
}

int Ft232rUsbDevice::attachKernelDriver() {
  const std::lock_guard held(chipLock_);
  if (!present_) return kUsbErrorNoDevice;
  if (kernelDriverBound_) return kUsbErrorBusy;
  if (chip_ != nullptr) return kUsbErrorBusy;  // a program still holds the interface
  kernelDriverBound_ = true;
  ++attaches_;
  return kUsbOk;
}

std::uint8_t Ft232rUsbDevice::modemStatus() const {
  const std::lock_guard held(chipLock_);
  const std::uint8_t pins = board_.pinState();
  std::uint8_t status = kModemStatusAlways;
  if ((pins & kPinCts) == 0) status |= kStatusCts;
  if ((pins & kPinDsr) == 0) status |= kStatusDsr;
  if ((pins & kPinRi) == 0) status |= kStatusRi;
  if ((pins & kPinDcd) == 0) status |= kStatusDcd;
  return status;
}

void Ft232rUsbDevice::purgeSamples(ftdi::FtHandle chip) {
  std::array<std::uint8_t, 256> discard{};
  std::uint32_t got = 0;
  do {
    got = 0;
    // In UART mode the receive buffer also holds what reached RXD and has
    // not been moved into the read FIFO yet.
    board_.receiveUart();
    board_.driver().read(chip, discard.data(), discard.size(), &got);
  } while (got > 0);
}

int Ft232rUsbDevice::setBaudRate(ftdi::FtHandle chip, std::uint32_t encoded) {
  const std::uint32_t rate = DecodedFt232rRate(encoded);
  // A divisor the chip cannot take stalls the request.
  if (board_.driver().setBaudRate(chip, rate) != ftdi::FT_OK) return kUsbErrorPipe;
  encodedDivisor_ = encoded;
  decodedRate_ = rate;
  return 0;
}

int Ft232rUsbDevice::setBitMode(ftdi::FtHandle chip, std::uint16_t value) {
  const auto mask = static_cast<std::uint8_t>(value & 0xFF);
  const auto mode = static_cast<std::uint8_t>(value >> 8);
  // CBUS bit-bang leaves the data pins to their UART functions, as mode 0
  // does: RESET is let go and the target runs.
  const std::uint8_t dataMode = mode == kBitModeCbus ? ftdi::kBitModeReset : mode;
  if (board_.driver().setBitMode(chip, mode == kBitModeCbus ? 0 : mask, dataMode) != ftdi::FT_OK) {
    return kUsbErrorPipe;
  }
  cbusBitBang_ = mode == kBitModeCbus;
  cbusMask_ = cbusBitBang_ ? mask : 0;
  return 0;
}

template <typename Step>
int Ft232rUsbDevice::onChip(Step step) {
  if (chip_ != nullptr) return step(chip_);
  ftdi::FtHandle once = nullptr;
  if (board_.driver().open(0, &once) != ftdi::FT_OK) return kUsbErrorIo;
  // The chip keeps its mode, rate and pins across the close.
  const int result = step(once);
  board_.driver().close(once);
  return result;
}

int Ft232rUsbDevice::vendorOut(std::uint8_t request, std::uint16_t value, std::uint16_t index) {
  switch (request) {
    case kReset:
      if (value > kPurgeTransmit) return kUsbErrorPipe;
      // The bytes not yet on the pins wait in the data path's write FIFO.
      if (value == 0 || value == kPurgeReceive) fifo_.dropUnsent();
      if (value == 0 || value == kPurgeTransmit) {
        return onChip([&](ftdi::FtHandle chip) {
          purgeSamples(chip);
          return 0;
        });
      }
      return 0;
    case kModemCtrl:
    case kFlowCtrl:
    case kSetData:
      return 0;  // the lines they set are not wired on this board
    case kSetEventChar:
      eventCharacter_ = value;
      return 0;
    case kSetErrorChar:
      errorCharacter_ = value;
      return 0;
    case kSetBaudRate:
      // The divisor's bit 16 travels in wIndex bit 0.
      return onChip([&](ftdi::FtHandle chip) {
        return setBaudRate(chip, value | (static_cast<std::uint32_t>(index & 1) << 16));
      });
    case kSetLatencyTimer:
      if (value < 1 || value > 255) return kUsbErrorPipe;
      latencyMs_ = static_cast<std::uint8_t>(value);
      return 0;
    case kSetBitMode:
      return onChip([&](ftdi::FtHandle chip) { return setBitMode(chip, value); });
    case kWriteEeprom:
      eeprom_.write(index, value);
      return 0;
    case kEraseEeprom:  // the FT232R's internal EEPROM cannot be erased
    default:
      return kUsbErrorPipe;
  }
}

int Ft232rUsbDevice::vendorIn(std::uint8_t request, std::uint16_t index, std::uint8_t* data,
                              std::uint16_t length) {
  auto answer = [&](std::initializer_list<std::uint8_t> bytes) {
    const int n = std::min<int>(length, static_cast<int>(bytes.size()));
    if (data != nullptr) std::copy_n(bytes.begin(), n, data);
    return n;
  };
  switch (request) {
    case kPollModemStatus:
      return answer({modemStatus(), kLineStatus});
    case kGetLatencyTimer:
      return answer({latencyMs_});
    case kReadPins:
      if (cbusBitBang_) {
        // CBUS0..3 in the low nibble: an output reads what it drives, an
        // input its pull-up, since nothing is wired to them.
        const auto outputs = static_cast<std::uint8_t>(cbusMask_ >> 4);
        return answer({static_cast<std::uint8_t>(((cbusMask_ & outputs) | ~outputs) & 0x0F)});
      }
      return answer({board_.pinState()});
    case kReadEeprom: {
      const std::uint16_t word = eeprom_.read(index);
      return answer({static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)});
    }
    default:
      return kUsbErrorPipe;
  }
}

int Ft232rUsbDevice::control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                             std::uint16_t index, std::uint8_t* data, std::uint16_t length) {
  const std::lock_guard held(chipLock_);
  if (!present_) return kUsbErrorNoDevice;
  if (IsStandardRequest(requestType)) {
    return AnswerStandardRequest(ControlSetup{requestType, request, value, index, length},
                                 standard_, data);
  }
  if (requestType == kVendorOut) return vendorOut(request, value, index);
  if (requestType == kVendorIn) return vendorIn(request, index, data, length);
  return kUsbErrorPipe;
}

bool Ft232rUsbDevice::countBulk() {
  if (faults_.unplugAfterBulk < 0) return true;
  if (faults_.unplugAfterBulk == 0) {
    unplug();
    return false;
  }
  --faults_.unplugAfterBulk;
  return true;
}

void Ft232rUsbDevice::keepChipTime(bool on) {
  const std::lock_guard held(chipLock_);
  eventTime_ = UsbNow();
  fifo_.keepTime(on, eventTime_);
  if (on) {
    board_.setTimeKeptOutside([this] { return eventTime_; });
  } else {
    board_.setTimeKeptOutside({});
  }
}

bool Ft232rUsbDevice::changeLost() {
  return board_.takeSaveFailure().has_value();
}

int Ft232rUsbDevice::submitBulk(std::uint8_t endpoint, BusTransfer& transfer) {
  const std::lock_guard held(chipLock_);
  if (!present_ || !countBulk()) return kUsbErrorNoDevice;
  if (chip_ == nullptr) return kUsbErrorIo;
  if (changeLost()) return kUsbErrorIo;
  if (transfer.length < 0 || (transfer.data == nullptr && transfer.length > 0)) {
    return kUsbErrorInvalidParam;
  }
  if (endpoint == kEndpointOut) {
    transfer.kind = BusTransfer::kOut;
    if (keepRecords_) bulkOutSizes_.push_back(transfer.length);
  } else if (endpoint == kEndpointIn) {
    transfer.kind = BusTransfer::kIn;
  } else {
    return kUsbErrorPipe;
  }
  fifo_.submit(transfer, UsbNow());
  return kUsbOk;
}

int Ft232rUsbDevice::submitControl(BusTransfer& transfer, std::uint8_t requestType,
                                   std::uint8_t request, std::uint16_t value, std::uint16_t index) {
  const std::lock_guard held(chipLock_);
  if (!present_) return kUsbErrorNoDevice;
  if (changeLost()) return kUsbErrorIo;
  if (keepRecords_) controlRequests_.push_back(request);
  transfer.kind = BusTransfer::kControl;
  transfer.request = [this, &transfer, requestType, request, value, index] {
    return control(requestType, request, value, index, transfer.data,
                   static_cast<std::uint16_t>(transfer.length));
  };
  fifo_.submit(transfer, UsbNow());
  return kUsbOk;
}

void Ft232rUsbDevice::advance() {
  const std::lock_guard held(chipLock_);
  fifo_.advance(UsbNow());
}

void Ft232rUsbDevice::cancel(BusTransfer& transfer, int result) {
  const std::lock_guard held(chipLock_);
  fifo_.cancel(transfer, UsbNow(), result);
}

void Ft232rUsbDevice::clockOut(const std::uint8_t* data, std::size_t count, Nanos at) {
  if (chip_ == nullptr) return;
  eventTime_ = at;
  std::uint32_t written = 0;
  board_.driver().write(chip_, data, static_cast<std::uint32_t>(count), &written);
}

Nanos Ft232rUsbDevice::nanosPerByte(std::size_t ahead) const {
  return board_.nanosPerWrittenByte(ahead);
}

bool Ft232rUsbDevice::sampling() const {
  return board_.bitMode() == ftdi::kBitModeSyncBang;
}

std::size_t Ft232rUsbDevice::samplesWaiting() const {
  return chip_ != nullptr ? board_.samplesWaiting() : 0;
}

void Ft232rUsbDevice::sampleIdlePins(Nanos at, std::size_t atLeast) {
  if (chip_ == nullptr) return;
  // UART mode: what the target sent since the last packet, where a program
  // runs on it (the virtual-board process wires the line).
  board_.receiveUart();
  if (fifo_.timeKept()) {
    board_.sampleIdlePinsUntil(at);
  } else {
    // No clock to sample by: one packet's worth for each IN packet asked
    // for, so that a reader neither waits for ever nor drowns.
    const std::size_t waiting = board_.samplesWaiting();
    if (waiting < atLeast) board_.sampleIdlePins(atLeast - waiting);
  }
}

std::size_t Ft232rUsbDevice::takeSamples(std::uint8_t* data, std::size_t count) {
  if (chip_ == nullptr || count == 0) return 0;
  std::uint32_t got = 0;
  board_.driver().read(chip_, data, static_cast<std::uint32_t>(count), &got);
  if (got > 0 && faults_.shortNextBulkIn) {
    faults_.shortNextBulkIn = false;
    got /= 2;  // the rest of the packet is lost on the bus
  }
  return got;
}

void Ft232rUsbDevice::packetStatus(std::uint8_t* two) const {
  two[0] = modemStatus();
  two[1] = kLineStatus;
}

Nanos Ft232rUsbDevice::latency() const {
  return static_cast<Nanos>(latencyMs_) * 1'000'000;
}

int Ft232rUsbDevice::actOnControl(const std::function<int()>& request, Nanos at) {
  eventTime_ = at;
  return request();
}

}  // namespace vboard
