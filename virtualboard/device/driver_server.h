// Serves an FTDI driver (the virtual board's chip) to one socket client at a
// time. Each connection starts with an open request and ends with a close or
// the client going away; a programming command that holds the board closes
// with kKeepConnection and opens again on the same connection. The board's
// handle never leaves this process. A second client while one is connected is told
// the device is in use, as FTDI's library says of a chip another program holds.
//
// While a client is connected, a new connection may still ask where the
// board's serial port is (kSerialPortPath, its first and only request): a
// terminal opened during a flash finds its port. Any other first request is
// told the device is in use, unless the client has gone by then (it is the
// client then); a connection that asks nothing within kRequestTimeMs is
// dropped. At most kMostAskers wait at once; more are told the device is in
// use at once.
//
// One client at a time means a client must not keep the device from others
// by saying nothing: one that holds no chip brings each request whole
// within kRequestTimeMs of connecting or of its last answer, every request
// comes whole within kRequestTimeMs of its first byte, and every answer is
// taken within kRequestTimeMs; otherwise the client is dropped. A client
// that holds the chip may stay silent between requests as long as it likes,
// as a program may keep a USB claim while its error box is up. Nothing
// here waits on a client, so a stop ends the serving at once.
//
// A request whose call changed the board in a way its folder could not store
// is answered with kStatusNotStored and the board's line saying why, so the
// client's command fails where it made the change.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ftdi/ftdi_driver.h"
#include "ftdi/remote/remote_protocol.h"
#include "virtualboard/device/driver_session.h"
#include "virtualboard/virtual_board.h"

namespace vboard::device {

class DriverServer {
 public:
  static constexpr std::chrono::milliseconds kRequestTimeMs{2000};
  static constexpr std::size_t kMostAskers = 8;

  // The clock the time limits are judged on: the monotonic clock in the
  // device; a test steps one of its own, so that a limit is passed by a
  // step, never by waiting. Read from the serving thread only.
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  explicit DriverServer(VirtualBoard& board, Now now = Clock::now);
  ~DriverServer();
  DriverServer(const DriverServer&) = delete;
  DriverServer& operator=(const DriverServer&) = delete;

  // Prepares the folder, refuses a socket another device still answers on,
  // replaces a stale one, and listens with mode 0600. False with `error` set
  // when that is not possible.
  bool listen(const std::filesystem::path& socketPath, std::string* error);
  // After a failed listen: another device answers on the socket (it serves
  // another board folder, since this device holds its own folder's lock).
  bool socketTaken() const { return socketTaken_; }

  // The device of the board's serial port, for clients that ask.
  void setSerialPortPath(std::string path) { serialPortPath_ = std::move(path); }
  // The USB serial number of the board's FT232R (the device hosts its USB
  // side), told with the port's path after a NUL, so that a program that
  // reaches the chip through libusb finds the chip's port by it.
  void setChipSerial(std::string serial) { chipSerial_ = std::move(serial); }

  // A task of the device's own, run between requests a few times a second
  // (at least every kHousekeepingMs of the clock) while serving. The serving
  // loop also looks at the clock at least that often of the wall clock's
  // time, whatever the clock says.
  static constexpr int kHousekeepingMs = 250;
  void setHousekeeping(std::function<void()> task) { housekeeping_ = std::move(task); }

  // The lock every thread of the device holds while it touches the board
  // (the USB side serves on a thread of its own); none in tests that serve
  // the board alone.
  void setBoardLock(std::mutex* lock) { boardLock_ = lock; }

  // Serves clients until `stopFd` becomes readable, leaving what is there
  // unread: a signal descriptor in the device process, a pipe in tests.
  // False with `error` set when waiting itself fails.
  bool serveUntil(int stopFd, std::string* error);

 private:
  // Called when the listening socket is readable.
  void acceptClient();
  // Called when the client socket is readable: takes what has come of the
  // request and answers it once it is whole.
  void receiveRequest();
  void answerRequest();
  // Called when the client socket is writable while an answer waits.
  void sendAnswer();
  // The client is gone or dropped; a chip it held is let go.
  void dropClient();
  // Counts from now for a client that must bring its next request whole.
  void expectRequest();

  // A connection that came while the client was connected: it may ask for
  // the serial port's path, and is answered and closed at once.
  struct Asker {
    int fd = -1;
    std::vector<std::uint8_t> request;  // what has come of its request
    Clock::time_point deadline;
  };
  void takeAsker(int fd);
  // Called when an asker's socket is readable.
  enum class Heard { kWaiting, kDone, kNowTheClient };
  Heard hearAsker(Asker& asker);
  void dropAskersPastTheirTime();

  VirtualBoard& board_;
  ftdi::FtdiDriver& driver_;
  Now now_;
  std::filesystem::path socketPath_;
  std::string serialPortPath_;
  std::string chipSerial_;
  // What a session tells of the port: its path, and the chip's serial.
  std::string portAnswer() const {
    return chipSerial_.empty() || serialPortPath_.empty()
               ? serialPortPath_
               : serialPortPath_ + std::string(1, '\0') + chipSerial_;
  }
  int listenFd_ = -1;
  bool socketTaken_ = false;
  int clientFd_ = -1;
  std::unique_ptr<DriverSession> session_;
  std::function<void()> housekeeping_;
  std::mutex* boardLock_ = nullptr;
  // Holds boardLock_, if any, while it lasts.
  std::unique_lock<std::mutex> lockBoard() const {
    return boardLock_ != nullptr ? std::unique_lock(*boardLock_) : std::unique_lock<std::mutex>();
  }

  std::vector<std::uint8_t> request_;  // what has come of the request so far
  std::optional<ftdi::remote::RequestHeader> header_;
  std::vector<std::uint8_t> answer_;  // the answer not yet taken
  std::size_t answerSent_ = 0;
  bool hangUpAfterAnswer_ = false;
  // The client is dropped when this passes; none while it holds the chip
  // and owes nothing.
  std::optional<Clock::time_point> deadline_;
  std::vector<Asker> askers_;
};

}  // namespace vboard::device
