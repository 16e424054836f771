// Serves an FTDI driver (the virtual board's chip) to one socket client at a
// time. Each connection starts with an open request and ends with a close or
// the client going away; a programming command that holds the board closes
// with kKeepConnection and opens again on the same connection. The board's
// handle never leaves this process. A second client while one is connected is told
// the device is in use, as FTDI's library says of a chip another program holds.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "ftdi/ftdi_driver.h"
#include "virtualboard/device/driver_session.h"

namespace vboard::device {

class DriverServer {
 public:
  explicit DriverServer(ftdi::FtdiDriver& driver, int timeoutMs = 5000);
  ~DriverServer();
  DriverServer(const DriverServer&) = delete;
  DriverServer& operator=(const DriverServer&) = delete;

  // Prepares the folder, refuses a socket another device still answers on,
  // replaces a stale one, and listens with mode 0600. False with `error` set
  // when that is not possible.
  bool listen(const std::filesystem::path& socketPath, std::string* error);

  // The device of the board's serial port, for clients that ask.
  void setSerialPortPath(std::string path) { serialPortPath_ = std::move(path); }

  // Serves clients one request at a time until `stopFd` becomes readable,
  // leaving what is there unread: a signal descriptor in the device process,
  // a pipe in tests. False with `error` set when waiting itself fails.
  bool serveUntil(int stopFd, std::string* error);

 private:
  // Called when the listening socket is readable.
  void acceptClient();
  // Called when the client socket is readable: serves one request.
  void serveClient();
  void dropClient();

  ftdi::FtdiDriver& driver_;
  int timeoutMs_;
  std::filesystem::path socketPath_;
  std::string serialPortPath_;
  int listenFd_ = -1;
  int clientFd_ = -1;
  std::unique_ptr<DriverSession> session_;
};

}  // namespace vboard::device
