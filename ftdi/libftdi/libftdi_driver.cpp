// The real chip: an FT232R reached through libftdi1.
//
// libftdi differs from FTDI's own library in three ways this layer hides:
// - it multiplies a bit-bang rate by 4 before it computes the divisor, so the
//   rate is divided by 4 here and the chip gets the divisor (and the pin
//   pace) that FTDI's library would give it for the same rate;
// - its reads return whatever has arrived, often nothing, so reads loop up to
//   a deadline and never hang on a silent chip;
// - in synchronous bit-bang the chip stops clocking out pins once its
//   read-back FIFO (256 bytes) is full, so writes go in chunks of one USB
//   packet and each chunk's samples are collected before the next; read()
//   hands out the collected samples.
// Opening detaches the kernel's ftdi_sio driver and closing re-attaches it, so
// the board's /dev/ttyUSB* comes back for the terminal. The link opens and
// closes the chip for every transfer, hundreds of times per command; while a
// command holds the chip (beginHold to endHold) it stays claimed from the
// command's first transfer to its last instead (see close), so the serial
// port does not flicker and no other program can take the chip in the middle
// of a command.
//
// tests/usb runs all of this through libftdi1 on an emulated FT232R.
#include "ftdi/libftdi/libftdi_driver.h"

#include <ftdi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ftdi/libftdi/libftdi_list.h"

namespace ftdi {
namespace {

using Clock = std::chrono::steady_clock;

// Longest wait for samples a write has clocked out; a page at the slowest
// rate the link uses takes well under a tenth of this.
constexpr auto kReadDeadline = std::chrono::milliseconds(1000);
constexpr int kUsbTimeoutMs = 1000;
// One USB packet; the chip's read-back FIFO holds four of them.
constexpr std::uint32_t kSyncChunk = 64;
// libftdi's ftdi_set_baudrate multiplies by this while bit-bang is on.
constexpr std::uint32_t kLibftdiBitbangFactor = 4;
// Short synchronous exchanges would otherwise wait 16 ms for every packet.
constexpr unsigned char kLatencyMs = 1;

// One open chip. Closing re-attaches ftdi_sio (see module_detach_mode in
// open), so the board's serial port reappears.
struct Device {
  explicit Device(ftdi_context* opened) : context(opened) {}
  ~Device() {
    if (context == nullptr) return;  // closed already
    ftdi_usb_close(context);
    ftdi_free(context);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  ftdi_context* context;
  std::uint8_t mode = kBitModeReset;
  bool failed = false;                // a USB call failed: is the chip still there?
  std::vector<std::uint8_t> samples;  // read-back collected during writes, oldest first
};

constexpr const char* kNoPermission =
    "no permission to open the FTDI chip's USB device: install the udev rule "
    "60-torvik-ftdi.rules, join the group plugdev and log in again (README, \"Using real "
    "hardware\")";
constexpr const char* kHeldElsewhere =
    "the FTDI chip is held by another program (its USB interface cannot be claimed); "
    "end that program and try again";

class LibftdiDriver : public FtdiDriver {
 public:
  explicit LibftdiDriver(std::string serial) : serial_(std::move(serial)) {}

  FtStatus open(int index, FtHandle* handle) override {
    if (handle == nullptr) return FT_INVALID_PARAMETER;
    *handle = nullptr;
    if (index < 0) return FT_DEVICE_NOT_FOUND;
    if (held_ != nullptr && heldIndex_ == index) {
      // The command's next transfer: the chip is still claimed. A fresh
      // handle, so that one kept past its close does not reach this session.
      auto device = std::make_unique<Device>(std::exchange(held_->context, nullptr));
      device->mode = held_->mode;
      held_.reset();
      open_.push_back(std::move(device));
      *handle = open_.back().get();
      return FT_OK;
    }
    release();

    ftdi_context* context = ftdi_new();
    // ftdi_new fails when libusb cannot start, i.e. USB is out of reach.
    if (context == nullptr) return FT_DEVICE_NOT_OPENED;
    context->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;

    ftdi_device_list* list = nullptr;
    // The FT232R alone: the board carries one, and another FTDI chip found
    // first (an FT2232 on the same desk) must not be taken for it.
    int found = ftdi_usb_find_all(context, &list, kFt232rVendor, kFt232rProduct);
    if (found < 0) {
      ftdi_free(context);
      return FT_DEVICE_NOT_OPENED;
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
      if (unreadable) {
        tell(kNoPermission);
        return FT_DEVICE_NOT_OPENED;
      }
      if (!serial_.empty()) tell("no FTDI chip with the serial number " + serial_);
      return FT_DEVICE_NOT_FOUND;
    }
    int opened = ftdi_usb_open_dev(context, entry->dev);
    ftdi_list_free(&list);
    if (opened < 0) {
      // -4: libusb_open refused, which on Linux means no udev rule; -5: the
      // claim was refused, so another program holds the interface.
      if (opened == -4 || opened == -8) {
        tell(kNoPermission);
      } else if (opened == -5) {
        tell(kHeldElsewhere);
      } else {
        tell(std::string("cannot open the FTDI chip: ") + ftdi_get_error_string(context));
      }
      ftdi_free(context);
      return FT_DEVICE_NOT_OPENED;
    }
    context->usb_read_timeout = kUsbTimeoutMs;
    context->usb_write_timeout = kUsbTimeoutMs;
    if (ftdi_set_latency_timer(context, kLatencyMs) < 0) {
      ftdi_usb_close(context);
      ftdi_free(context);
      return FT_IO_ERROR;
    }

    told_.clear();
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
    bool closed = ftdi_usb_close(device->context) == 0;
    ftdi_free(device->context);
    device->context = nullptr;
    return closed ? FT_OK : FT_IO_ERROR;
  }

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
    if (ftdi_set_bitmode(device->context, mask, mode) < 0) return Failed(*device);
    device->mode = mode;
    device->samples.clear();
    // Whatever the chip sampled before the switch is not an answer to
    // anything we are about to write.
    if (mode == kBitModeSyncBang && ftdi_tcioflush(device->context) < 0) return Failed(*device);
    return FT_OK;
  }

  FtStatus setBaudRate(FtHandle handle, std::uint32_t rate) override {
    Device* device = Find(handle);
    if (device == nullptr) return FT_INVALID_HANDLE;
    std::uint32_t asked = device->mode == kBitModeReset ? rate : rate / kLibftdiBitbangFactor;
    // libftdi judges the range itself (at most 3 MBaud); the bound here only
    // keeps the value within its int.
    if (asked == 0 || asked > 12000000) return FT_INVALID_BAUD_RATE;
    int result = ftdi_set_baudrate(device->context, static_cast<int>(asked));
    if (result == -1) return FT_INVALID_BAUD_RATE;
    return result < 0 ? Failed(*device) : FT_OK;
  }

  FtStatus write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                 std::uint32_t* written) override {
    if (written != nullptr) *written = 0;
    Device* device = Find(handle);
    if (device == nullptr) return FT_INVALID_HANDLE;
    if (written == nullptr || (data == nullptr && count > 0)) return FT_INVALID_PARAMETER;

    if (device->mode != kBitModeSyncBang) {
      int sent = count == 0 ? 0 : ftdi_write_data(device->context, data, static_cast<int>(count));
      if (sent < 0) return Failed(*device);
      *written = static_cast<std::uint32_t>(sent);
      return *written == count ? FT_OK : FT_FAILED_TO_WRITE_DEVICE;
    }

    for (std::uint32_t done = 0; done < count;) {
      std::uint32_t chunk = std::min(kSyncChunk, count - done);
      int sent = ftdi_write_data(device->context, data + done, static_cast<int>(chunk));
      if (sent < 0) return Failed(*device);
      done += static_cast<std::uint32_t>(sent);
      *written = done;
      if (static_cast<std::uint32_t>(sent) != chunk) return FT_FAILED_TO_WRITE_DEVICE;
      if (!Collect(*device, chunk)) return Failed(*device);
    }
    return FT_OK;
  }

  FtStatus read(FtHandle handle, std::uint8_t* data, std::uint32_t count,
                std::uint32_t* got) override {
    if (got != nullptr) *got = 0;
    Device* device = Find(handle);
    if (device == nullptr) return FT_INVALID_HANDLE;
    if (got == nullptr || (data == nullptr && count > 0)) return FT_INVALID_PARAMETER;

    bool complete = true;
    if (device->samples.size() < count) {
      complete = Collect(*device, count - static_cast<std::uint32_t>(device->samples.size()));
    }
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
    return FT_IO_ERROR;
  }

  // Closes the chip a command left parked (the next command opens afresh).
  void release() { held_.reset(); }

  // libftdi's own texts say what failed, not what to do; say that once per
  // kind of failure rather than at each of a command's hundreds of opens.
  void tell(const std::string& text) {
    if (text == told_) return;
    told_ = text;
    std::fprintf(stderr, "libftdi: %s\n", text.c_str());
  }

  // Only handles this driver gave out and has not closed are ever dereferenced.
  Device* Find(FtHandle handle) {
    for (const auto& device : open_) {
      if (device.get() == handle) return device.get();
    }
    return nullptr;
  }

  // Reads until `count` more bytes sit in device.samples or the deadline
  // passes; false on a USB error or a chip that delivered too little.
  static bool Collect(Device& device, std::uint32_t count) {
    std::size_t target = device.samples.size() + count;
    auto deadline = Clock::now() + kReadDeadline;
    unsigned char buffer[512];
    while (device.samples.size() < target) {
      int want =
          static_cast<int>(std::min<std::size_t>(sizeof buffer, target - device.samples.size()));
      int got = ftdi_read_data(device.context, buffer, want);
      if (got < 0) return false;
      device.samples.insert(device.samples.end(), buffer, buffer + got);
      if (got == 0 && Clock::now() >= deadline) return false;
    }
    return true;
  }

  std::string serial_;  // empty: the first chip found
  std::vector<std::unique_ptr<Device>> open_;
  bool holding_ = false;
  std::unique_ptr<Device> held_;  // claimed between two transfers of a command
  int heldIndex_ = 0;
  std::string told_;
};

}  // namespace

std::unique_ptr<FtdiDriver> MakeLibftdiDriver(std::string serial) {
  return std::make_unique<LibftdiDriver>(std::move(serial));
}

}  // namespace ftdi
