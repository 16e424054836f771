// D2XXUnit: one FTDI device handle, its rate and the two transfer buffers.
// Each operation makes at most one driver call and shows a failure in an
// error box, then returns as if nothing happened: the link's callers go on
// with their next call and judge success by the target's echo. Inside a
// programming command a failure also ends the command: later calls are
// skipped, and the sequences stop at their next step. anyCallFailed() keeps a
// quiet record for callers that must not report success after a failed
// transfer.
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

void D2xxUnit::beginCommand() {
  // Nobody else may take the chip between two of the command's transfers.
  driver_.beginHold();
  inCommand_ = true;
  commandFailed_ = false;
  openedInCommand_ = false;
  releasing_ = false;
  transferFailed_ = false;
}

void D2xxUnit::endCommand() {
  inCommand_ = false;
  driver_.endHold();
}

bool D2xxUnit::beginRelease() {
  if (!inCommand_) return true;
  releasing_ = true;
  transferFailed_ = false;
  // A chip that never opened in this command holds no state of ours to undo.
  return openedInCommand_;
}

bool D2xxUnit::skipping() const {
  if (!inCommand_) return false;
  return releasing_ ? transferFailed_ : commandFailed_;
}

void D2xxUnit::noteFailure(const char* name, ftdi::FtStatus status) {
  callFailed_ = true;
  const bool first = !(inCommand_ && commandFailed_);
  if (inCommand_) {
    commandFailed_ = true;
    transferFailed_ = true;
  }
  if (first && status != ftdi::FT_OK) ReportStatus(ui_, name, status);
}

ftdi::FtStatus D2xxUnit::checked(const char* name, ftdi::FtStatus status) {
  if (status != ftdi::FT_OK) noteFailure(name, status);
  return status;
}

ftdi::FtStatus D2xxUnit::openDevice() {
  if (releasing_) transferFailed_ = false;  // each release transfer is tried once
  if (skipping()) return ftdi::FT_DEVICE_NOT_OPENED;
  ftdi::FtHandle handle = nullptr;
  const ftdi::FtStatus status = driver_.open(0, &handle);
  // A failed open leaves no handle, so the rest of the transfer fails in the
  // driver instead of reaching a device that was closed before.
  handle_ = status == ftdi::FT_OK ? handle : nullptr;
  if (status == ftdi::FT_OK && inCommand_) openedInCommand_ = true;
  return checked(kOpenCallName, status);
}

ftdi::FtStatus D2xxUnit::closeDevice() {
  // An open handle is closed even in a failed command: the chip must not
  // stay claimed by a command that has ended.
  if (handle_ == nullptr && skipping()) return ftdi::FT_INVALID_HANDLE;
  const ftdi::FtStatus status = driver_.close(handle_);
  handle_ = nullptr;
  return checked("FT_Close", status);
}

ftdi::FtStatus D2xxUnit::setDeviceBitMode(std::uint8_t mask, std::uint8_t mode) {
  if (skipping()) return ftdi::FT_INVALID_HANDLE;
  return checked("FT_SetBitMode ", driver_.setBitMode(handle_, mask, mode));
}

ftdi::FtStatus D2xxUnit::setDeviceRate(std::int32_t rate) {
  if (skipping()) return ftdi::FT_INVALID_HANDLE;
  rate_ = rate;
  return checked("FT_SetBaudRate", driver_.setBaudRate(handle_, static_cast<std::uint32_t>(rate)));
}

std::uint32_t D2xxUnit::writeDevice(std::uint32_t n) {
  n = WithinBuffer(n);
  if (skipping()) return 0;
  std::uint32_t written = 0;
  const ftdi::FtStatus status = driver_.write(handle_, writeBuffer_.data(), n, &written);
  written = std::min(written, n);
  if (status != ftdi::FT_OK || written < n) noteFailure("FT_Write", status);
  return written;
}

std::uint32_t D2xxUnit::readDevice(std::uint32_t n) {
  n = WithinBuffer(n);
  std::uint32_t got = 0;
  if (!skipping()) {
    const ftdi::FtStatus status = driver_.read(handle_, readBuffer_.data(), n, &got);
    got = std::min(got, n);
    if (status != ftdi::FT_OK || got < n) noteFailure("FT_Read", status);
  }
  if (got < n) {
    // What the chip did not deliver counts as 0: left as it was, the buffer
    // would still hold an earlier answer, and an echo check could then pass
    // on a board that has gone silent.
    std::memset(readBuffer_.data() + got, 0, n - got);
  }
  return got;
}

}  // namespace isp
