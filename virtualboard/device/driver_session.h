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

 private:
  // The answer to kSerialPortPath, with the board open or not.
  Reply serialPortPathReply() const;

  ftdi::FtdiDriver& driver_;
  std::string serialPortPath_;
  ftdi::FtHandle boardHandle_ = nullptr;
  bool boardOpen_ = false;
};

}  // namespace vboard::device
