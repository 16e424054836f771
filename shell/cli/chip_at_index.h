// One of several chips a driver reaches by the same serial number: cheap
// FT232R boards often all carry the same one, and a chip without any is
// reached only by its place on the bus. The link always opens chip 0; this
// driver opens the chip at `index` instead and passes every other call on.
#pragma once

#include "ftdi/ftdi_driver.h"

namespace cli {

class ChipAtIndex final : public ftdi::FtdiDriver {
 public:
  ChipAtIndex(ftdi::FtdiDriver& driver, int index) : driver_(driver), index_(index) {}

  ftdi::FtStatus open(int index, ftdi::FtHandle* handle) override {
    return driver_.open(index + index_, handle);
  }
  ftdi::FtStatus close(ftdi::FtHandle handle) override { return driver_.close(handle); }
  ftdi::FtStatus setBitMode(ftdi::FtHandle handle, std::uint8_t mask, std::uint8_t mode) override {
    return driver_.setBitMode(handle, mask, mode);
  }
  ftdi::FtStatus setBaudRate(ftdi::FtHandle handle, std::uint32_t rate) override {
    return driver_.setBaudRate(handle, rate);
  }
  ftdi::FtStatus write(ftdi::FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                       std::uint32_t* written) override {
    return driver_.write(handle, data, count, written);
  }
  ftdi::FtStatus read(ftdi::FtHandle handle, std::uint8_t* data, std::uint32_t count,
                      std::uint32_t* got) override {
    return driver_.read(handle, data, count, got);
  }
  void beginHold() override { driver_.beginHold(); }
  void endHold() override { driver_.endHold(); }
  std::uint32_t synchronousWriteLimit() const override { return driver_.synchronousWriteLimit(); }
  ftdi::OpenFailure lastOpenFailure() const override { return driver_.lastOpenFailure(); }

 private:
  ftdi::FtdiDriver& driver_;
  int index_;
};

}  // namespace cli
