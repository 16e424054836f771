// One client's session with the board's FTDI driver, as the device serves
// it: requests decoded from the socket go in, the replies to send come out.
// The board's handle stays in here; a session that ends without a close
// request closes the board itself, as the chip is released when a program
// that held it dies.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "isp/ftdi_driver.h"
#include "virtualboard/remote_protocol.h"

namespace vboard::device {

struct Reply {
  isp::FtStatus status = isp::FT_OK;
  std::uint32_t value = 0;
  std::vector<std::uint8_t> payload;
  bool endSession = false;  // hang up after sending this
};

class DriverSession {
 public:
  explicit DriverSession(isp::FtdiDriver& driver) : driver_(driver) {}
  ~DriverSession();
  DriverSession(const DriverSession&) = delete;
  DriverSession& operator=(const DriverSession&) = delete;

  // `payload` holds request.payloadBytes bytes.
  Reply handle(const remote::RequestHeader& request, std::span<const std::uint8_t> payload);

 private:
  isp::FtdiDriver& driver_;
  isp::FtHandle boardHandle_ = nullptr;
  bool boardOpen_ = false;
};

}  // namespace vboard::device
