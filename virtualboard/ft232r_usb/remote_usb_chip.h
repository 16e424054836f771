// The FT232R that a virtual-board process hosts for the board folder it
// serves, as the libusb stand-in reaches it over the USB-level channel
// (usb_channel.h). Every claim, ftdi_sio's binding and every transfer goes
// to the device, so that all programs on one folder meet one chip: vendor
// requests from any of them reach it, a claim is exclusive, and the board's
// program runs on simavr there. The chip's time, its pin pace and the
// records of violations are the device's: this side passes
// TORVIK_USB_TIMING and TORVIK_USB_PACE on at connecting.
//
// A thread of its own reads the device's answers, so that a transfer
// finishes while the program waits for it with the bus lock let go; it
// never takes the bus lock, so that a call that waits for its answer with
// the lock held (a claim) cannot keep it from reading.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "virtualboard/ft232r_usb/usb_channel.h"
#include "virtualboard/ft232r_usb/usb_chip.h"

namespace vboard {

class __attribute__((visibility("default"))) RemoteUsbChip : public UsbChip {
 public:
  // The chip of the device that serves `folder`; null when none does (no
  // socket there, a socket nobody answers on, or one not to be trusted: not
  // our user's, a peer of another user, or a device of another folder).
  static std::unique_ptr<RemoteUsbChip> Connect(const std::filesystem::path& folder);
  ~RemoteUsbChip() override;
  RemoteUsbChip(const RemoteUsbChip&) = delete;
  RemoteUsbChip& operator=(const RemoteUsbChip&) = delete;

  bool present() const override {
    const std::lock_guard held(chipLock_);
    return present_;
  }
  std::uint16_t productId() const override;
  int openNode() const override;
  int claim(bool detachKernelDriver, bool* detached) override;
  int release() override;
  int kernelDriverActive() const override;
  int detachKernelDriver() override;
  int attachKernelDriver() override;
  bool configurationBusy() const override;
  int busReset() override;
  int submitBulk(std::uint8_t endpoint, BusTransfer& transfer) override;
  int submitControl(BusTransfer& transfer, std::uint8_t requestType, std::uint8_t request,
                    std::uint16_t value, std::uint16_t index) override;
  void advance() override;
  void cancel(BusTransfer& transfer, int result) override;
  // The device keeps the time; a wait looks for its answers at every frame.
  bool chipTimeKept() const override { return true; }

  // The device's board: its timing and protocol violations so far.
  std::vector<std::string> violations();
  // Off the bus (the bus was cleared): every call fails as unplugged.
  void unplug();

 private:
  struct Message {
    usbchannel::Header header;
    std::vector<std::uint8_t> payload;
  };

  explicit RemoteUsbChip(int fd);
  void readAnswers();
  bool send(const usbchannel::Header& header, std::span<const std::uint8_t> payload = {}) const;
  // Sends a request and waits for its answer; empty once the device is gone.
  std::optional<Message> call(usbchannel::Op op, std::int32_t a = 0) const;
  int resultOf(usbchannel::Op op, std::int32_t a = 0) const;
  void endFlying(int result);

  int fd_;
  // The chip's own lock, as an emulated chip in this process has one: the
  // stand-in calls a chip with the bus lock let go, so that boards driven
  // from other threads run meanwhile. Never held by the reading thread.
  mutable std::recursive_mutex chipLock_;
  bool present_ = true;
  mutable std::uint32_t nextId_ = 1;
  // The transfers on their way, by number.
  std::map<std::uint32_t, BusTransfer*> flying_;

  // Filled by the reading thread.
  mutable std::mutex inboxLock_;
  mutable std::condition_variable inboxChanged_;
  mutable std::map<std::uint32_t, Message> answers_;
  std::deque<Message> finished_;
  bool gone_ = false;
  std::thread reader_;
};

}  // namespace vboard
