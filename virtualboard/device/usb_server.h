// The device's side of the USB-level channel (virtualboard/ft232r_usb/
// usb_channel.h): programs on the libusb stand-in whose board folder this
// device serves reach the board's FT232R through it, as programs on one real
// board reach its one chip through usbfs. It runs on a thread of its own
// beside the `virtual` driver's server; both take the device's board lock
// before they touch the board.
//
// Several connections at once, none dropped for being silent: a program may
// keep the chip open and unclaimed as long as it likes. Vendor requests from
// any of them reach the chip, with or without a claim; a claim is exclusive
// (another program's claim, or the `virtual` driver's open chip, makes it
// BUSY), and while one program holds the interface the others see usbfs
// bound to it, as Linux shows it: no kernel driver active, nothing to
// detach. A claim brings its program's TORVIK_USB_TIMING and TORVIK_USB_PACE
// to the chip for as long as it lasts. A program that goes away has its
// transfers cancelled and its claim released, as usbfs does when the
// program's descriptor closes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "virtualboard/device/chip_uart.h"
#include "virtualboard/ft232r_usb/ft232r_usb_device.h"
#include "virtualboard/ft232r_usb/usb_channel.h"
#include "virtualboard/virtual_board.h"

namespace vboard::device {

class UsbServer {
 public:
  // At most this many programs at once; more are hung up on.
  static constexpr std::size_t kMostConnections = 32;

  // `usb` is the chip's USB side over `board`; `boardLock` the lock every
  // thread of the device holds while it touches the board; `uart` the
  // chip's UART, told whether ftdi_sio is bound (none: nothing to tell).
  UsbServer(Ft232rUsbDevice& usb, VirtualBoard& board, std::mutex& boardLock,
            ChipUart* uart = nullptr);
  ~UsbServer();
  UsbServer(const UsbServer&) = delete;
  UsbServer& operator=(const UsbServer&) = delete;

  // Listens on usb.sock in `folder` (which this device holds by its
  // board.lock, so a socket found there is one a killed device left). False
  // with `error` set when that is not possible.
  bool listen(const std::filesystem::path& folder, std::string* error);
  // Serves on its own thread until this object ends.
  void start();

 private:
  struct Pending {
    std::uint32_t id = 0;
    bool in = false;  // data flows to the host
    std::vector<std::uint8_t> buffer;
    BusTransfer bus;
  };
  struct Connection {
    int fd = -1;
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> toSend;
    bool timing = false;
    int pace = ftdi::kMeasuredPinPace;
    std::optional<std::uint64_t> paceSeed;
    std::vector<std::unique_ptr<Pending>> pending;
    bool broken = false;
  };

  void serve();
  void accept();
  void receive(Connection& connection);
  void handle(Connection& connection, const usbchannel::Header& header,
              std::span<const std::uint8_t> payload);
  void answer(Connection& connection, usbchannel::Header header,
              std::span<const std::uint8_t> payload = {});
  int claim(Connection& connection, bool detach, bool* detached);
  int release(Connection& connection);
  void submit(Connection& connection, const usbchannel::Header& header,
              std::span<const std::uint8_t> payload);
  // Answers the transfers that are done; returns the moment the next one may
  // be, 0 for none known.
  Nanos answerFinished();
  void flush(Connection& connection);
  void drop(Connection& connection);
  // ftdi_sio gives the chip the divisor of the terminal's rate when it lets
  // the chip go and when it is bound again, as it does at every change of
  // the port's settings and at the port's open.
  void terminalRateToChip();
  void followKernelDriver();

  Ft232rUsbDevice& usb_;
  VirtualBoard& board_;
  std::mutex& boardLock_;
  ChipUart* uart_;
  std::filesystem::path socketPath_;
  int folderFd_ = -1;
  usbchannel::FolderIdentity folder_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  std::vector<std::unique_ptr<Connection>> connections_;
  Connection* claimedBy_ = nullptr;
  std::thread thread_;
};

}  // namespace vboard::device
