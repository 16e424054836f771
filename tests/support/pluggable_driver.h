// An FTDI driver socket for tests that keep one programmer while boards come
// and go: with a board plugged in every call reaches that board's driver,
// with none it reaches `unplugged` (the driver the program would choose).
#pragma once

#include "ftdi/ftdi_driver.h"

namespace test_support {

class PluggableDriver final : public ftdi::FtdiDriver {
 public:
  explicit PluggableDriver(ftdi::FtdiDriver& unplugged) : unplugged_(unplugged) {}

  void plug(ftdi::FtdiDriver* board) { board_ = board; }

  ftdi::FtStatus open(int index, ftdi::FtHandle* handle) override {
    return active().open(index, handle);
  }
  ftdi::FtStatus close(ftdi::FtHandle handle) override { return active().close(handle); }
  ftdi::FtStatus setBitMode(ftdi::FtHandle handle, std::uint8_t mask, std::uint8_t mode) override {
    return active().setBitMode(handle, mask, mode);
  }
  ftdi::FtStatus setBaudRate(ftdi::FtHandle handle, std::uint32_t rate) override {
    return active().setBaudRate(handle, rate);
  }
  ftdi::FtStatus write(ftdi::FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                       std::uint32_t* written) override {
    return active().write(handle, data, count, written);
  }
  ftdi::FtStatus read(ftdi::FtHandle handle, std::uint8_t* data, std::uint32_t count,
                      std::uint32_t* got) override {
    return active().read(handle, data, count, got);
  }
  void beginHold() override { active().beginHold(); }
  void endHold() override { active().endHold(); }
  std::uint32_t synchronousWriteLimit() const override {
    return board_ != nullptr ? board_->synchronousWriteLimit() : unplugged_.synchronousWriteLimit();
  }
  ftdi::OpenFailure lastOpenFailure() const override {
    return board_ != nullptr ? board_->lastOpenFailure() : unplugged_.lastOpenFailure();
  }

 private:
  ftdi::FtdiDriver& active() { return board_ != nullptr ? *board_ : unplugged_; }

  ftdi::FtdiDriver& unplugged_;
  ftdi::FtdiDriver* board_ = nullptr;
};

}  // namespace test_support
