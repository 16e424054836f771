// The board as the host's FTDI driver reaches it over USB: the chip's six
// calls, plus the board being there or not. Every call is recorded with its
// arguments and status.
//
// Faults: with no board, open fails FT_DEVICE_NOT_FOUND. A board unplugged
// after N transfers works for N open..close sessions and is gone when the Nth
// closes; from then on open fails FT_DEVICE_NOT_FOUND and every other call
// FT_INVALID_HANDLE, since no handle is open any more (a handle still open at
// the moment the board went would get FT_IO_ERROR, as D2XX gives it). A board
// released after N writes lets its lines go for a moment before the next
// write (the chip put in its normal mode and back, as another program's
// requests would): RESET pulled high is enough for the target to leave
// programming mode, while the host's driver sees nothing of it.
#pragma once

#include <functional>

#include "ftdi/ftdi_driver.h"
#include "virtualboard/board_records.h"
#include "virtualboard/ft232r_chip.h"

namespace vboard {

class BoardDriver : public ftdi::FtdiDriver {
 public:
  // `afterCall` runs after every call (the board re-checks its run state there).
  BoardDriver(Ft232rChip& chip, BoardRecords& records, bool present, int unplugAfterTransfers,
              int releasedAfterWrites, std::function<void()> afterCall);

  bool present() const { return present_; }

  ftdi::FtStatus open(int index, ftdi::FtHandle* handle) override;
  ftdi::FtStatus close(ftdi::FtHandle handle) override;
  ftdi::FtStatus setBitMode(ftdi::FtHandle handle, std::uint8_t mask, std::uint8_t mode) override;
  ftdi::FtStatus setBaudRate(ftdi::FtHandle handle, std::uint32_t rate) override;
  ftdi::FtStatus write(ftdi::FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                       std::uint32_t* written) override;
  ftdi::FtStatus read(ftdi::FtHandle handle, std::uint8_t* data, std::uint32_t count,
                      std::uint32_t* got) override;

 private:
  ftdi::FtStatus gone(ftdi::FtHandle handle) const;
  ftdi::FtStatus done(const char* name, std::uint32_t a, std::uint32_t b, ftdi::FtStatus status,
                      std::uint32_t transferred = 0);

  Ft232rChip& chip_;
  BoardRecords& records_;
  bool present_;
  int opensLeft_;   // < 0: never unplugged
  int writesLeft_;  // < 0: never released
  bool releaseDue_ = false;
  std::uint8_t maskSet_ = 0;  // the direction mask of the last bit mode set
  std::function<void()> afterCall_;
};

}  // namespace vboard
