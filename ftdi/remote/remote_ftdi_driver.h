// The board tool's `virtual` FTDI driver: every call goes over a Unix socket
// to the virtual-board device process, which holds the simulated chip. No
// device process means "device not found" at open, like an unplugged board;
// a device that goes away mid-session makes every later call of that session
// fail with FT_IO_ERROR, never hang (each exchange has a time-out). A call
// whose change the device could not store (kStatusNotStored) fails with
// FT_IO_ERROR too, after the device's line saying why is handed to the
// driver's notes.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ftdi/driver_notes.h"
#include "ftdi/ftdi_driver.h"

namespace ftdi::remote {

class RemoteFtdiDriver : public FtdiDriver {
 public:
  // `notes` takes the device's lines (it must outlive the driver). An empty
  // `socketPath` means SocketPath(), looked up at every open, so the
  // environment of the moment decides.
  explicit RemoteFtdiDriver(DriverNotes& notes, std::filesystem::path socketPath = {},
                            int timeoutMs = 5000);
  ~RemoteFtdiDriver() override;
  RemoteFtdiDriver(const RemoteFtdiDriver&) = delete;
  RemoteFtdiDriver& operator=(const RemoteFtdiDriver&) = delete;

  FtStatus open(int index, FtHandle* handle) override;
  FtStatus close(FtHandle handle) override;
  FtStatus setBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) override;
  FtStatus setBaudRate(FtHandle handle, std::uint32_t rate) override;
  FtStatus write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                 std::uint32_t* written) override;
  FtStatus read(FtHandle handle, std::uint8_t* data, std::uint32_t count,
                std::uint32_t* got) override;
  void beginHold() override { holding_ = true; }
  void endHold() override;
  OpenFailure lastOpenFailure() const override { return failure_; }

  // The device of the board's serial port, as the device process offers it
  // (AskSerialPortPath, within the driver's time-out); nullopt when no
  // device answers it.
  std::optional<std::string> serialPortPath();

 private:
  struct Session;
  Session* find(FtHandle handle) const;
  void drop(Session* session);

  DriverNotes& notes_;
  std::filesystem::path socketPath_;
  int timeoutMs_;
  OpenFailure failure_;  // why the last open failed
  std::vector<std::unique_ptr<Session>> sessions_;
  // While a command holds the board: its connection between two transfers.
  bool holding_ = false;
  std::unique_ptr<Session> held_;
};

}  // namespace ftdi::remote
