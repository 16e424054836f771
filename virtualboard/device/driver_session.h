// One client's session with the board's FTDI driver, as the device serves
// it: requests decoded from the socket go in, the replies to send come out.
// The board's handle stays in here; a session that ends without a close
// request closes the board itself, as the chip is released when a program
// that held it dies.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ftdi/ftdi_driver.h"
#include "ftdi/remote/remote_protocol.h"

namespace vboard::device {

struct Reply {
  ftdi::FtStatus status = ftdi::FT_OK;
  std::uint32_t value = 0;
  std::vector<std::uint8_t> payload;
  bool endSession = false;  // hang up after sending this
};

class DriverSession {
 public:
  // `serialPortPath`: the device of the chip's own serial port, told to a
  // client that asks; empty when this board offers none.
  explicit DriverSession(ftdi::FtdiDriver& driver, std::string serialPortPath = {})
      : driver_(driver), serialPortPath_(std::move(serialPortPath)) {}
  ~DriverSession();
  DriverSession(const DriverSession&) = delete;
  DriverSession& operator=(const DriverSession&) = delete;

  // `payload` holds request.payloadBytes bytes.
  Reply handle(const ftdi::remote::RequestHeader& request, std::span<const std::uint8_t> payload);

  // The client holds the chip: it has it open, or closed it keeping the
  // connection, between two transfers of one command.
  bool holdsChip() const { return boardOpen_ || claimed_; }

  // The client went away while it held the chip (killed, hung up, or dropped
  // for a request that never came whole). Its release steps will not run, so
  // the device takes them: the pins go back to the chip's normal mode, as
  // bit mode 0 leaves them, RESET is let go and the board runs its program
  // again instead of staying held and silent.
  void letTargetGo();

 private:
  // The answer to kSerialPortPath, with the board open or not.
  Reply serialPortPathReply() const;

  ftdi::FtdiDriver& driver_;
  std::string serialPortPath_;
  ftdi::FtHandle boardHandle_ = nullptr;
  bool boardOpen_ = false;
  bool claimed_ = false;  // closed with kKeepConnection
};

}  // namespace vboard::device
