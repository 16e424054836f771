// A driver whose next call fails once a stop was asked for from outside (a
// signal): the command it serves ends there as after a pulled cable, and
// the steps that let the target go, which come after, reach the chip as
// usual. Killing the program between two transfers instead would leave the
// target held in reset and, on a real chip, ftdi_sio detached.
#pragma once

#include "ftdi/ftdi_driver.h"

namespace ftdi {

class StoppableDriver : public FtdiDriver {
 public:
  // `stopRequested` is asked before each call; it must be cheap.
  StoppableDriver(FtdiDriver& driver, bool (*stopRequested)())
      : driver_(driver), stopRequested_(stopRequested) {}

  FtStatus open(int index, FtHandle* handle) override {
    openStopped_ = failThisCall();
    if (!openStopped_) return driver_.open(index, handle);
    if (handle != nullptr) *handle = nullptr;
    return FT_OTHER_ERROR;
  }
  FtStatus close(FtHandle handle) override { return driver_.close(handle); }
  FtStatus setBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) override {
    return failThisCall() ? FT_OTHER_ERROR : driver_.setBitMode(handle, mask, mode);
  }
  FtStatus setBaudRate(FtHandle handle, std::uint32_t rate) override {
    return failThisCall() ? FT_OTHER_ERROR : driver_.setBaudRate(handle, rate);
  }
  FtStatus write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                 std::uint32_t* written) override {
    if (!failThisCall()) return driver_.write(handle, data, count, written);
    if (written != nullptr) *written = 0;
    return FT_OTHER_ERROR;
  }
  FtStatus read(FtHandle handle, std::uint8_t* data, std::uint32_t count,
                std::uint32_t* got) override {
    if (!failThisCall()) return driver_.read(handle, data, count, got);
    if (got != nullptr) *got = 0;
    return FT_OTHER_ERROR;
  }
  void beginHold() override { driver_.beginHold(); }
  void endHold() override { driver_.endHold(); }
  std::uint32_t synchronousWriteLimit() const override { return driver_.synchronousWriteLimit(); }
  // An open the stop failed has nothing for the user to check.
  OpenFailure lastOpenFailure() const override {
    return openStopped_ ? OpenFailure{} : driver_.lastOpenFailure();
  }

 private:
  // True once, for the first call after the stop was asked for.
  bool failThisCall() {
    if (failed_ || !stopRequested_()) return false;
    failed_ = true;
    return true;
  }

  FtdiDriver& driver_;
  bool (*stopRequested_)();
  bool failed_ = false;
  bool openStopped_ = false;
};

}  // namespace ftdi
