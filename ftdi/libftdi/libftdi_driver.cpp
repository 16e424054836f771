// The real chip: an FT232R reached through libftdi1.
//
// libftdi differs from FTDI's own library in three ways this layer hides:
// - it multiplies a bit-bang rate by 4 before it computes the divisor, so the
//   rate is divided by 4 here and the chip gets the divisor (and the pin
//   pace) that FTDI's library would give it for the same rate;
// - its reads and writes are synchronous: one USB round trip (a frame or
//   more) each. In synchronous bit-bang the chip stops clocking once its
//   256-byte read-back FIFO is full, so a write of N states must have its N
//   samples read while it goes out. A write is therefore streamed with
//   libusb's asynchronous transfers on the same context, as FTDI's own
//   library streams it: the states go out as one bulk OUT transfer while a
//   few bulk IN transfers are kept in flight, each resubmitted as it
//   completes, all handled on the calling thread; read() then hands out the
//   samples the write collected (libftdi_stream.h). A page goes out as one
//   OUT transfer too, so the chip's 128-byte write FIFO never runs dry
//   between libftdi's chunks.
//   Every write waits for its own states only: no call lasts longer than
//   the states it was given take at the slowest pace a chip has, plus a
//   second for a chip that has stopped answering.
// Opening detaches the kernel's ftdi_sio driver and closing re-attaches it, so
// the board's /dev/ttyUSB* comes back for the terminal. The link opens and
// closes the chip for every transfer, hundreds of times per command; while a
// command holds the chip (beginHold to endHold) it stays claimed from the
// command's first transfer to its last instead (see close), so the serial
// port does not flicker and no other program can take the chip in the middle
// of a command.
//
// Within one hold the chip keeps its mode and rate, so a transfer that asks
// for the mode and rate the chip already has costs no control transfer; a
// failed call forgets both, and entering synchronous mode still purges the
// chip's buffers, so that no stale sample answers a new write.
//
// tests/usb runs all of this through libftdi1 on an emulated FT232R.
#include "ftdi/libftdi/libftdi_driver.h"

#include <dlfcn.h>
#include <ftdi.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/shown_name.h"
#include "ftdi/libftdi/libftdi_list.h"
#include "ftdi/libftdi/libftdi_stream.h"
#include "ftdi/standin_claim_refusal.h"

namespace ftdi {
namespace {

using Clock = std::chrono::steady_clock;

// libftdi1 reports every refused claim alike. On the libusb stand-in the
// cause may be the board folder rather than another program; the stand-in
// says which (ftdi/standin_claim_refusal.h). On the real libusb-1.0 there is
// nothing to ask, and a refused claim is another program's hold.
std::string StandinClaimRefusalText() {
  auto* ask =
      reinterpret_cast<StandinClaimRefusal>(::dlsym(RTLD_DEFAULT, kStandinClaimRefusalSymbol));
  if (ask == nullptr) return {};
  std::string cause(ask(nullptr, 0), '\0');
  if (cause.empty()) return {};
  cause.resize(std::min(cause.size(), ask(cause.data(), cause.size() + 1)));
  // The line names a folder, which may hold any byte.
  return base::ShownName(cause);
}

// What a write may take beyond its states' own time at the slowest pace,
// before a chip that has stopped answering fails it.
constexpr auto kReadDeadline = std::chrono::milliseconds(1000);
constexpr int kUsbTimeoutMs = 1000;
// libftdi's ftdi_set_baudrate multiplies by this while bit-bang is on.
constexpr std::uint32_t kLibftdiBitbangFactor = 4;
// The slowest pin pace an FT232R has (measured chips; FTDI's note states
// more): a write's deadline allows for it.
constexpr double kSlowestPinPace = kMeasuredPinPace;
// In the UART mode a byte is 10 bit times on TXD.
constexpr double kUartBitsPerByte = 10;
// The states of one page batch as the upload writes it (129 instructions of
// 4 bytes at 24 states each): the longest write a read-back is offered, so
// that Ctrl+C, the progress bar and the window's message pumping stay as
// prompt during it as during the page writes.
constexpr std::uint32_t kPageBatchStates = 129 * 4 * 24;
// Short synchronous exchanges would otherwise wait 16 ms for every packet.
constexpr unsigned char kLatencyMs = 1;

// One open chip. Closing re-attaches ftdi_sio (see module_detach_mode in
// open), so the board's serial port reappears.
struct Device {
  explicit Device(ftdi_context* opened) : context(opened) {}
  ~Device() {
    if (context != nullptr) closeChip();
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The same open chip in a fresh Device, with its stream and what it was
  // told; this one is left closed.
  std::unique_ptr<Device> takeOver() {
    auto device = std::make_unique<Device>(std::exchange(context, nullptr));
    device->stream = std::move(stream);
    device->mode = mode;
    device->rate = rate;
    device->told = told;
    return device;
  }

  // Closes the USB handle and frees the context; false if the close failed.
  // Transfers a write left parked are waited for once more first. Any still
  // on their way then go with the handle: libusb_close takes them off
  // libusb's list, so no callback can reach the stream once it is freed.
  bool closeChip() {
    if (stream != nullptr) stream->drain();
    const bool closed = ftdi_usb_close(context) == 0;
    stream.reset();
    ftdi_free(context);
    context = nullptr;
    return closed;
  }

  // What the chip was last told within this hold; forgotten on any failure.
  struct Settings {
    bool modeKnown = false;
    std::uint8_t mask = 0;
    bool rateKnown = false;
    int asked = 0;  // what ftdi_set_baudrate was given
    bool askedInBitBang = false;
  };

  ftdi_context* context;
  std::unique_ptr<LibftdiStream> stream;  // made at the first write
  std::uint8_t mode = kBitModeReset;
  std::uint32_t rate = 9600;          // as the tool asked for it, for deadlines
  bool failed = false;                // a USB call failed: is the chip still there?
  std::vector<std::uint8_t> samples;  // read-back collected during writes, oldest first
  Settings told;
};

class LibftdiDriver : public FtdiDriver {
 public:
  explicit LibftdiDriver(std::string serial) : serial_(std::move(serial)) {}

  FtStatus open(int index, FtHandle* handle) override {
    if (handle == nullptr) return FT_INVALID_PARAMETER;
    *handle = nullptr;
    if (index < 0) return FT_DEVICE_NOT_FOUND;
    failure_ = {};
    if (held_ != nullptr && heldIndex_ == index) {
      // The command's next transfer: the chip is still claimed. A fresh
      // handle, so that one kept past its close does not reach this session.
      open_.push_back(held_->takeOver());
      held_.reset();
      *handle = open_.back().get();
      return FT_OK;
    }
    release();

    ftdi_context* context = ftdi_new();
    // ftdi_new fails when libusb cannot start, i.e. USB is out of reach.
    if (context == nullptr) return fail(OpenProblem::kNoUsb, {}, FT_DEVICE_NOT_OPENED);
    context->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;

    ftdi_device_list* list = nullptr;
    // The FT232R alone: the board carries one, and another FTDI chip found
    // first (an FT2232 on the same desk) must not be taken for it.
    int found = ftdi_usb_find_all(context, &list, kFt232rVendor, kFt232rProduct);
    if (found < 0) {
      const std::string why = ftdi_get_error_string(context);
      ftdi_free(context);
      return fail(OpenProblem::kNoUsb, why, FT_DEVICE_NOT_OPENED);
    }
    bool unreadable = false;
    ftdi_device_list* entry = list;
    for (int k = 0; entry != nullptr; entry = entry->next) {
      if (!serial_.empty()) {
        char serial[128] = {};
        int read = ftdi_usb_get_strings2(context, entry->dev, nullptr, 0, nullptr, 0, serial,
                                         sizeof serial);
        if (read == -4) unreadable = true;  // libusb_open refused: the same as for opening it
        if (read < 0 || serial_ != serial) continue;
      }
      if (k++ == index) break;
    }
    if (entry == nullptr) {
      ftdi_list_free(&list);
      ftdi_free(context);
      if (unreadable) return fail(OpenProblem::kNoPermission, {}, FT_DEVICE_NOT_OPENED);
      if (!serial_.empty())
        return fail(OpenProblem::kNoChipWithSerial, serial_, FT_DEVICE_NOT_FOUND);
      return fail(OpenProblem::kNoChip, {}, FT_DEVICE_NOT_FOUND);
    }
    int opened = ftdi_usb_open_dev(context, entry->dev);
    ftdi_list_free(&list);
    if (opened < 0) {
      // -4: libusb_open refused, which on Linux means no udev rule; -5: the
      // claim was refused, so another program holds the interface.
      if (opened == -4 || opened == -8) {
        failure_ = {OpenProblem::kNoPermission, {}};
      } else if (opened == -5) {
        const std::string cause = StandinClaimRefusalText();
        failure_ = cause.empty() ? OpenFailure{OpenProblem::kHeldElsewhere, {}}
                                 : OpenFailure{OpenProblem::kClaimRefused, cause};
      } else {
        failure_ = {OpenProblem::kChipFailed, ftdi_get_error_string(context)};
      }
      ftdi_free(context);
      return FT_DEVICE_NOT_OPENED;
    }
    context->usb_read_timeout = kUsbTimeoutMs;
    context->usb_write_timeout = kUsbTimeoutMs;
    if (ftdi_set_latency_timer(context, kLatencyMs) < 0) {
      const std::string why = ftdi_get_error_string(context);
      ftdi_usb_close(context);
      ftdi_free(context);
      return fail(OpenProblem::kChipFailed, why, FT_IO_ERROR);
    }

    open_.push_back(std::make_unique<Device>(context));
    heldIndex_ = index;
    *handle = open_.back().get();
    return FT_OK;
  }

  // While a command holds the chip a close only parks it, still claimed, for
  // the command's next transfer; endHold closes it for real and re-attaches
  // ftdi_sio, once per command, also when the command failed. After a failed
  // USB call the chip is asked for its modem status first: one that no
  // longer answers (unplugged) is closed at once.
  FtStatus close(FtHandle handle) override {
    auto it = std::find_if(open_.begin(), open_.end(), [handle](const std::unique_ptr<Device>& d) {
      return d.get() == handle;
    });
    if (it == open_.end()) return FT_INVALID_HANDLE;
    std::unique_ptr<Device> device = std::move(*it);
    open_.erase(it);
    unsigned short status = 0;
    const bool answers = !device->failed || ftdi_poll_modem_status(device->context, &status) == 0;
    if (holding_ && answers) {
      release();
      held_ = std::move(device);
      return FT_OK;
    }
    return device->closeChip() ? FT_OK : FT_IO_ERROR;
  }

  // Any number of states streams; a caller that reads back in pieces of a
  // page batch keeps every call as short as a page write.
  std::uint32_t synchronousWriteLimit() const override { return kPageBatchStates; }

  // libftdi's own texts say what failed, not what to do; the command or
  // the window turns this into the line that does (ftdi/open_hint.h).
  OpenFailure lastOpenFailure() const override { return failure_; }

  void beginHold() override { holding_ = true; }
  void endHold() override {
    holding_ = false;
    release();
  }

  FtStatus setBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) override {
    Device* device = Find(handle);
    if (device == nullptr) return FT_INVALID_HANDLE;
    if (mode != kBitModeReset && mode != kBitModeAsyncBang && mode != kBitModeSyncBang) {
      return FT_INVALID_PARAMETER;
    }
    device->samples.clear();
    Device::Settings& told = device->told;
    if (told.modeKnown && device->mode == mode && told.mask == mask) return FT_OK;
    told.modeKnown = false;
    if (ftdi_set_bitmode(device->context, mask, mode) < 0) return Failed(*device);
    device->mode = mode;
    // Whatever the chip sampled before the switch is not an answer to
    // anything we are about to write.
    if (mode == kBitModeSyncBang && ftdi_tcioflush(device->context) < 0) return Failed(*device);
    told.modeKnown = true;
    told.mask = mask;
    return FT_OK;
  }

  FtStatus setBaudRate(FtHandle handle, std::uint32_t rate) override {
    Device* device = Find(handle);
    if (device == nullptr) return FT_INVALID_HANDLE;
    std::uint32_t asked = device->mode == kBitModeReset ? rate : rate / kLibftdiBitbangFactor;
    // libftdi judges the range itself (at most 3 MBaud); the bound here only
    // keeps the value within its int.
    if (asked == 0 || asked > 12000000) return FT_INVALID_BAUD_RATE;
    Device::Settings& told = device->told;
    const bool bitBang = device->mode != kBitModeReset;
    if (told.rateKnown && told.asked == static_cast<int>(asked) && told.askedInBitBang == bitBang) {
      device->rate = rate;
      return FT_OK;
    }
    told.rateKnown = false;
    int result = ftdi_set_baudrate(device->context, static_cast<int>(asked));
    if (result == -1) return FT_INVALID_BAUD_RATE;
    if (result < 0) return Failed(*device);
    device->rate = rate;
    told.rateKnown = true;
    told.asked = static_cast<int>(asked);
    told.askedInBitBang = bitBang;
    return FT_OK;
  }

  FtStatus write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                 std::uint32_t* written) override {
    if (written != nullptr) *written = 0;
    Device* device = Find(handle);
    if (device == nullptr) return FT_INVALID_HANDLE;
    if (written == nullptr || (data == nullptr && count > 0)) return FT_INVALID_PARAMETER;

    if (count == 0) return FT_OK;
    if (device->stream == nullptr) {
      device->stream = std::make_unique<LibftdiStream>(device->context);
    }
    std::vector<std::uint8_t>* samples =
        device->mode == kBitModeSyncBang ? &device->samples : nullptr;
    if (!device->stream->write(data, count, samples, Deadline(*device, count), written)) {
      return Failed(*device);
    }
    return FT_OK;
  }

  FtStatus read(FtHandle handle, std::uint8_t* data, std::uint32_t count,
                std::uint32_t* got) override {
    if (got != nullptr) *got = 0;
    Device* device = Find(handle);
    if (device == nullptr) return FT_INVALID_HANDLE;
    if (got == nullptr || (data == nullptr && count > 0)) return FT_INVALID_PARAMETER;

    // The write collected every sample it clocked; none are on their way.
    const bool complete = device->samples.size() >= count;
    std::uint32_t n =
        std::min<std::uint32_t>(count, static_cast<std::uint32_t>(device->samples.size()));
    std::copy_n(device->samples.begin(), n, data);
    device->samples.erase(device->samples.begin(), device->samples.begin() + n);
    *got = n;
    return complete ? FT_OK : Failed(*device);
  }

 private:
  static FtStatus Failed(Device& device) {
    device.failed = true;
    // Whatever the chip was told may not have reached it.
    device.told = Device::Settings{};
    return FT_IO_ERROR;
  }

  // Closes the chip a command left parked (the next command opens afresh).
  void release() { held_.reset(); }

  FtStatus fail(OpenProblem problem, std::string detail, FtStatus status) {
    failure_ = {problem, std::move(detail)};
    return status;
  }

  // Only handles this driver gave out and has not closed are ever dereferenced.
  Device* Find(FtHandle handle) {
    for (const auto& device : open_) {
      if (device.get() == handle) return device.get();
    }
    return nullptr;
  }

  // When a write of `count` states must be over: their own time at the
  // slowest pace a chip has, plus the allowance for a chip that stopped.
  static Clock::time_point Deadline(const Device& device, std::uint32_t count) {
    const double perByte = device.mode == kBitModeReset ? kUartBitsPerByte / device.rate
                                                        : 1.0 / (kSlowestPinPace * device.rate);
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(
               std::chrono::duration<double>(count * perByte)) +
           kReadDeadline;
  }

  std::string serial_;  // empty: the first chip found
  std::vector<std::unique_ptr<Device>> open_;
  bool holding_ = false;
  std::unique_ptr<Device> held_;  // claimed between two transfers of a command
  int heldIndex_ = 0;
  OpenFailure failure_;  // why the last open failed
};

}  // namespace

std::unique_ptr<FtdiDriver> MakeLibftdiDriver(std::string serial) {
  return std::make_unique<LibftdiDriver>(std::move(serial));
}

}  // namespace ftdi
