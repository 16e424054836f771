// D2XXUnit: one FTDI device handle, its rate and the two transfer buffers.
// Each operation makes exactly one driver call and shows a failure in an
// error box, then returns as if nothing happened: the link's callers go on
// with their next call and judge success by the target's echo alone.
// anyCallFailed() keeps a quiet record for callers that must not report
// success after a failed transfer.
#include "isp/d2xx_unit.h"

#include <algorithm>
#include <cstring>

namespace isp {
namespace {

std::uint32_t WithinBuffer(std::uint32_t n) {
  return std::min<std::uint32_t>(n, kD2xxBufferSize);
}

}  // namespace

D2xxUnit::D2xxUnit(ftdi::FtdiDriver& driver, CommandUi& ui)
    : driver_(driver), ui_(ui), writeBuffer_(kD2xxBufferSize), readBuffer_(kD2xxBufferSize) {}

ftdi::FtStatus D2xxUnit::checked(const char* name, ftdi::FtStatus status) {
  if (status != ftdi::FT_OK) {
    callFailed_ = true;
    ReportStatus(ui_, name, status);
  }
  return status;
}

ftdi::FtStatus D2xxUnit::openDevice() {
  ftdi::FtHandle handle = nullptr;
  const ftdi::FtStatus status = driver_.open(0, &handle);
  // A failed open leaves no handle, so the rest of the transfer fails in the
  // driver instead of reaching a device that was closed before.
  handle_ = status == ftdi::FT_OK ? handle : nullptr;
  return checked("FT_Open", status);
}

ftdi::FtStatus D2xxUnit::closeDevice() {
  const ftdi::FtStatus status = driver_.close(handle_);
  handle_ = nullptr;
  return checked("FT_Close", status);
}

ftdi::FtStatus D2xxUnit::setDeviceBitMode(std::uint8_t mask, std::uint8_t mode) {
  return checked("FT_SetBitMode ", driver_.setBitMode(handle_, mask, mode));
}

ftdi::FtStatus D2xxUnit::setDeviceRate(std::int32_t rate) {
  rate_ = rate;
  return checked("FT_SetBaudRate", driver_.setBaudRate(handle_, static_cast<std::uint32_t>(rate)));
}

std::uint32_t D2xxUnit::writeDevice(std::uint32_t n) {
  n = WithinBuffer(n);
  std::uint32_t written = 0;
  checked("FT_Write", driver_.write(handle_, writeBuffer_.data(), n, &written));
  written = std::min(written, n);
  if (written < n) callFailed_ = true;
  return written;
}

std::uint32_t D2xxUnit::readDevice(std::uint32_t n) {
  n = WithinBuffer(n);
  std::uint32_t got = 0;
  checked("FT_Read", driver_.read(handle_, readBuffer_.data(), n, &got));
  got = std::min(got, n);
  if (got < n) {
    callFailed_ = true;
    // What the chip did not deliver counts as 0: left as it was, the buffer
    // would still hold an earlier answer, and an echo check could then pass
    // on a board that has gone silent.
    std::memset(readBuffer_.data() + got, 0, n - got);
  }
  return got;
}

}  // namespace isp
