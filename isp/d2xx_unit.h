// D2XXUnit: the thin layer between the link and the FTDI driver. It owns the
// device handle, the rate and the two 64 KB buffers, and shows every failed
// chip call in an error box (then carries on: no caller tests a status).
#pragma once

#include <cstdint>
#include <vector>

#include "ftdi/ftdi_driver.h"
#include "isp/command_ui.h"

namespace isp {

inline constexpr int kD2xxBufferSize = 65536;

// Shows the box for a failed call: status 0 shows nothing; 1..17 show the
// call's name and the status's text; any other status an empty text.
void ReportStatus(CommandUi& ui, const char* name, int status);

class D2xxUnit {
 public:
  D2xxUnit(ftdi::FtdiDriver& driver, CommandUi& ui);
  D2xxUnit(const D2xxUnit&) = delete;
  D2xxUnit& operator=(const D2xxUnit&) = delete;

  ftdi::FtStatus openDevice();
  ftdi::FtStatus closeDevice();
  ftdi::FtStatus setDeviceBitMode(std::uint8_t mask, std::uint8_t mode);
  ftdi::FtStatus setDeviceRate(std::int32_t rate);
  std::uint32_t writeDevice(std::uint32_t n);  // bytes written, from writeBuffer()
  std::uint32_t readDevice(std::uint32_t n);   // bytes read, into readBuffer()

  std::uint8_t* writeBuffer() { return writeBuffer_.data(); }
  const std::uint8_t* readBuffer() const { return readBuffer_.data(); }
  ftdi::FtHandle deviceHandle() const { return handle_; }  // nullptr while no device is open
  std::int32_t deviceRate() const { return rate_; }

  // True when any chip call since the last clearFailedCalls() failed
  // (the flash upload must not report "  ok  " after a failed transfer).
  bool anyCallFailed() const { return callFailed_; }
  void clearFailedCalls() { callFailed_ = false; }

 private:
  ftdi::FtStatus checked(const char* name, ftdi::FtStatus status);

  ftdi::FtdiDriver& driver_;
  CommandUi& ui_;
  ftdi::FtHandle handle_ = nullptr;
  std::int32_t rate_ = 0;
  std::vector<std::uint8_t> writeBuffer_;
  std::vector<std::uint8_t> readBuffer_;
  bool callFailed_ = false;
};

}  // namespace isp
