// The FT232R's UART between the target's program on simavr and whoever has
// the chip's serial side, as on the board: TXD and RXD of the chip are wired
// to the target's RXD and TXD.
//
// While the kernel's ftdi_sio is bound, the board's pseudo-terminal stands
// for /dev/ttyUSBn and carries the line at the rate the terminal set on it
// (termios), which is the divisor ftdi_sio gives the chip for that rate.
// Once a program has detached ftdi_sio, the pseudo-terminal carries nothing
// (a /dev/ttyUSBn is gone then) and the bulk endpoints carry the line at the
// rate of the divisor the chip was given: what the chip puts on TXD reaches
// the target's RXD, and what the target sends waits in the chip's 256-byte
// receive buffer for bulk IN, each byte as the chip's UART hears it (beyond
// 3 % apart the rates garble it, line_mismatch.h). A buffer nobody reads
// loses the newer bytes, as the chip's UART overruns.
//
// Two threads meet here: the runner's, on the target's side, and the one
// that holds the device's board lock, on the chip's side (UartLine, and the
// USB side's binding). It keeps a lock of its own and never takes the board's,
// which a thread may hold while it waits for the runner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "virtualboard/device/pty_port.h"
#include "virtualboard/uart_line.h"

namespace vboard::device {

class ChipUart : public UartLine {
 public:
  static constexpr std::size_t kReceiveBufferBytes = 256;

  explicit ChipUart(PtyPort& port) : port_(port) {}

  // The chip's side. Whether ftdi_sio holds the interface; a change empties
  // what waits on the line, as ftdi_sio's open and a program's reset purge.
  void setKernelDriverBound(bool bound);
  void chipRate(std::uint32_t rate) override;
  void fromChip(const std::uint8_t* data, std::size_t count) override;
  std::size_t toChip(std::uint8_t* data, std::size_t room) override;

  // The rate the terminal set on the pseudo-terminal (0 for B0).
  std::uint32_t terminalRate() const { return port_.terminalRate(); }

  // The target's side. Whether the pseudo-terminal carries the line.
  bool onTerminal() const;
  // The rate of the line's far end: the terminal's, or the chip's divisor.
  std::uint32_t lineRate() const;
  // A byte the target's UART sent at `programRate`.
  void fromTarget(std::uint8_t byte, std::uint32_t programRate);
  // What the chip put on TXD since the last call, in order.
  std::vector<std::uint8_t> takeForTarget();

 private:
  PtyPort& port_;
  mutable std::mutex mutex_;
  bool bound_ = true;
  std::uint32_t chipRate_ = 9600;
  std::deque<std::uint8_t> forChip_;
  std::vector<std::uint8_t> forTarget_;
};

}  // namespace vboard::device
