// USB presence, faults and the call record in front of the chip; see board_driver.h.
#include "virtualboard/board_driver.h"

#include <utility>

namespace vboard {

// Stands between the host's FTDI calls and the chip, adding the board's presence and two countdown
// faults. While the board is present a call goes on to the chip; otherwise gone() picks the error,
// except that open reports no device. Each call ends in done(), which records it before running
// the hook. Successful opens use up opensLeft_, but the board vanishes only in close; successful
// writes use up writesLeft_, and the write after the last one carries out the release. An unplug
// count of 0 means the board is absent from the start.
BoardDriver::BoardDriver(Ft232rChip& chip, BoardRecords& records, bool present,
                         int unplugAfterTransfers, int releasedAfterWrites,
                         std::function<void()> afterCall)
    : chip_(chip),
      records_(records),
      present_(present && unplugAfterTransfers != 0),
      opensLeft_(unplugAfterTransfers),
      writesLeft_(releasedAfterWrites),
      afterCall_(std::move(afterCall)) {}

ftdi::FtStatus BoardDriver::gone(ftdi::FtHandle handle) const {
  return chip_.owns(handle) ? ftdi::FT_IO_ERROR : ftdi::FT_INVALID_HANDLE;
}

ftdi::FtStatus BoardDriver::done(const char* name, std::uint32_t a, std::uint32_t b,
                                 ftdi::FtStatus status, std::uint32_t transferred) {
  if (records_.enabled) records_.calls.push_back(ChipCall{name, a, b, status, transferred});
  if (afterCall_) afterCall_();
  return status;
}

ftdi::FtStatus BoardDriver::open(int index, ftdi::FtHandle* handle) {
  const auto arg = static_cast<std::uint32_t>(index);
  if (!present_) {
    if (handle != nullptr) *handle = nullptr;
    return done("open", arg, 0, ftdi::FT_DEVICE_NOT_FOUND);
  }
  const ftdi::FtStatus status = chip_.open(index, handle);
  // With a count of 2, two successful opens take it to 0, and the next successful close removes
  // the board. A negative count is never touched, so it never reaches 0.
  if (status == ftdi::FT_OK && opensLeft_ > 0) --opensLeft_;
  return done("open", arg, 0, status);
}

ftdi::FtStatus BoardDriver::close(ftdi::FtHandle handle) {
  if (!present_) return done("close", 0, 0, gone(handle));
  const ftdi::FtStatus status = chip_.close(handle);
  if (status == ftdi::FT_OK && opensLeft_ == 0) {
    present_ = false;  // the last session it was good for is over
  }
  return done("close", 0, 0, status);
}

ftdi::FtStatus BoardDriver::setBitMode(ftdi::FtHandle handle, std::uint8_t mask,
                                       std::uint8_t mode) {
  const ftdi::FtStatus status = present_ ? chip_.setBitMode(handle, mask, mode) : gone(handle);
  // Only a mask the chip accepted is kept, because write() drives the lines with it again after a
  // release.
  if (status == ftdi::FT_OK) maskSet_ = mask;
  return done("setBitMode", mask, mode, status);
}

ftdi::FtStatus BoardDriver::setBaudRate(ftdi::FtHandle handle, std::uint32_t rate) {
  const ftdi::FtStatus status = present_ ? chip_.setBaudRate(handle, rate) : gone(handle);
  return done("setBaudRate", rate, 0, status);
}

ftdi::FtStatus BoardDriver::write(ftdi::FtHandle handle, const std::uint8_t* data,
                                  std::uint32_t count, std::uint32_t* written) {
  std::uint32_t moved = 0;
  ftdi::FtStatus status;
  if (present_) {
    // A write with a handle the chip does not own leaves the release pending for the next valid
    // one.
    if (releaseDue_ && chip_.owns(handle)) {
      // The lines let go for a moment and driven again as they were.
      releaseDue_ = false;
      // Read the mode before the reset below replaces it. Both calls go straight to the chip, so
      // they leave no call record and maskSet_ stays as it was.
      const std::uint8_t mode = chip_.bitMode();
      chip_.setBitMode(handle, 0, ftdi::kBitModeReset);
      chip_.setBitMode(handle, maskSet_, mode);
    }
    status = chip_.write(handle, data, count, written);
    if (written != nullptr) moved = *written;
    // With a count of 2, the second successful write sets the flag and the third write releases
    // the lines first. The count then rests at 0, so this happens once.
    if (status == ftdi::FT_OK && writesLeft_ > 0 && --writesLeft_ == 0) releaseDue_ = true;
  } else {
    status = gone(handle);
    if (written != nullptr) *written = 0;
  }
  return done("write", count, 0, status, moved);
}

ftdi::FtStatus BoardDriver::read(ftdi::FtHandle handle, std::uint8_t* data, std::uint32_t count,
                                 std::uint32_t* got) {
  std::uint32_t moved = 0;
  ftdi::FtStatus status;
  if (present_) {
    status = chip_.read(handle, data, count, got);
    if (got != nullptr) moved = *got;
  } else {
    status = gone(handle);
    if (got != nullptr) *got = 0;
  }
  return done("read", count, 0, status, moved);
}

}  // namespace vboard
