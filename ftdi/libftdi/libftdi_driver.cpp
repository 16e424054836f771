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
// the board's /dev/ttyUSB* comes back after every transfer for the terminal.
//
// Nothing here can be tested without a chip; change it with care.
#include "ftdi/libftdi/libftdi_driver.h"

#include <ftdi.h>

#include <algorithm>
#include <chrono>
#include <vector>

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
  std::vector<std::uint8_t> samples;  // read-back collected during writes, oldest first
};

class LibftdiDriver : public FtdiDriver {
 public:
  FtStatus open(int index, FtHandle* handle) override {
    if (handle == nullptr) return FT_INVALID_PARAMETER;
    *handle = nullptr;
    if (index < 0) return FT_DEVICE_NOT_FOUND;

    ftdi_context* context = ftdi_new();
    // ftdi_new fails when libusb cannot start, i.e. USB is out of reach.
    if (context == nullptr) return FT_DEVICE_NOT_OPENED;
    context->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;

    ftdi_device_list* list = nullptr;
    // Vendor and product 0 ask for 0x0403 with all the usual product IDs.
    int found = ftdi_usb_find_all(context, &list, 0, 0);
    if (found < 0) {
      ftdi_free(context);
      return FT_DEVICE_NOT_OPENED;
    }
    ftdi_device_list* entry = list;
    for (int k = 0; entry != nullptr && k < index; ++k) entry = entry->next;
    if (entry == nullptr) {
      ftdi_list_free(&list);
      ftdi_free(context);
      return FT_DEVICE_NOT_FOUND;
    }
    int opened = ftdi_usb_open_dev(context, entry->dev);
    ftdi_list_free(&list);
    if (opened < 0) {
      // Mostly permissions (no udev rule) or a claim the kernel would not give up.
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

    open_.push_back(std::make_unique<Device>(context));
    *handle = open_.back().get();
    return FT_OK;
  }

  FtStatus close(FtHandle handle) override {
    auto it = std::find_if(open_.begin(), open_.end(), [handle](const std::unique_ptr<Device>& d) {
      return d.get() == handle;
    });
    if (it == open_.end()) return FT_INVALID_HANDLE;
    Device* device = it->get();
    bool closed = ftdi_usb_close(device->context) == 0;
    ftdi_free(device->context);
    device->context = nullptr;
    open_.erase(it);
    return closed ? FT_OK : FT_IO_ERROR;
  }

  FtStatus setBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) override {
    Device* device = Find(handle);
    if (device == nullptr) return FT_INVALID_HANDLE;
    if (mode != kBitModeReset && mode != kBitModeAsyncBang && mode != kBitModeSyncBang) {
      return FT_INVALID_PARAMETER;
    }
    if (ftdi_set_bitmode(device->context, mask, mode) < 0) return FT_IO_ERROR;
    device->mode = mode;
    device->samples.clear();
    // Whatever the chip sampled before the switch is not an answer to
    // anything we are about to write.
    if (mode == kBitModeSyncBang && ftdi_tcioflush(device->context) < 0) return FT_IO_ERROR;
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
    return result < 0 ? FT_IO_ERROR : FT_OK;
  }

  FtStatus write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                 std::uint32_t* written) override {
    if (written != nullptr) *written = 0;
    Device* device = Find(handle);
    if (device == nullptr) return FT_INVALID_HANDLE;
    if (written == nullptr || (data == nullptr && count > 0)) return FT_INVALID_PARAMETER;

    if (device->mode != kBitModeSyncBang) {
      int sent = count == 0 ? 0 : ftdi_write_data(device->context, data, static_cast<int>(count));
      if (sent < 0) return FT_IO_ERROR;
      *written = static_cast<std::uint32_t>(sent);
      return *written == count ? FT_OK : FT_FAILED_TO_WRITE_DEVICE;
    }

    for (std::uint32_t done = 0; done < count;) {
      std::uint32_t chunk = std::min(kSyncChunk, count - done);
      int sent = ftdi_write_data(device->context, data + done, static_cast<int>(chunk));
      if (sent < 0) return FT_IO_ERROR;
      done += static_cast<std::uint32_t>(sent);
      *written = done;
      if (static_cast<std::uint32_t>(sent) != chunk) return FT_FAILED_TO_WRITE_DEVICE;
      if (!Collect(*device, chunk)) return FT_IO_ERROR;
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
    return complete ? FT_OK : FT_IO_ERROR;
  }

 private:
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

  std::vector<std::unique_ptr<Device>> open_;
};

}  // namespace

std::unique_ptr<FtdiDriver> MakeLibftdiDriver() {
  return std::make_unique<LibftdiDriver>();
}

}  // namespace ftdi
