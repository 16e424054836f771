// Ctrl+C during a board command. Killing the tool between two transfers
// would leave the target held in reset and, on a real chip, the kernel's
// serial driver detached until the board is plugged in again. So the first
// SIGINT or SIGTERM only asks the command to stop: the next chip call fails,
// the unit ends the command there as after a pulled cable, and the steps that
// let the target go still run. A second signal ends the tool at once.
#pragma once

#include <csignal>

#include "ftdi/ftdi_driver.h"

namespace cli {

inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as shells report it

// Installs the handlers for SIGINT and SIGTERM in this process.
void CatchInterruptions();
bool InterruptionRequested();

// The chosen driver, with a requested interruption turned into the failure
// of one chip call (FT_OTHER_ERROR); every other call is passed on.
class InterruptibleDriver final : public ftdi::FtdiDriver {
 public:
  explicit InterruptibleDriver(ftdi::FtdiDriver& driver) : driver_(driver) {}

  ftdi::FtStatus open(int index, ftdi::FtHandle* handle) override;
  ftdi::FtStatus close(ftdi::FtHandle handle) override { return driver_.close(handle); }
  ftdi::FtStatus setBitMode(ftdi::FtHandle handle, std::uint8_t mask, std::uint8_t mode) override;
  ftdi::FtStatus setBaudRate(ftdi::FtHandle handle, std::uint32_t rate) override;
  ftdi::FtStatus write(ftdi::FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                       std::uint32_t* written) override;
  ftdi::FtStatus read(ftdi::FtHandle handle, std::uint8_t* data, std::uint32_t count,
                      std::uint32_t* got) override;
  void beginHold() override { driver_.beginHold(); }
  void endHold() override { driver_.endHold(); }
  std::uint32_t synchronousWriteLimit() const override { return driver_.synchronousWriteLimit(); }

 private:
  // True once, for the first call after the interruption was asked for.
  bool failThisCall();

  ftdi::FtdiDriver& driver_;
  bool failed_ = false;
};

}  // namespace cli
