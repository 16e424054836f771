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
  phase_ = Phase::kStarted;
}

void D2xxUnit::endCommand() {
  phase_ = Phase::kFree;
  driver_.endHold();
}

bool D2xxUnit::commandFailed() const {
  switch (phase_) {
    case Phase::kFailed:
    case Phase::kOpenedFailed:
    case Phase::kReleasingAfterFailure:
    case Phase::kReleaseTransferFailed:
      return true;
    default:
      return false;
  }
}

bool D2xxUnit::releasing() const {
  return phase_ == Phase::kReleasing || phase_ == Phase::kReleasingAfterFailure ||
         phase_ == Phase::kReleaseTransferFailed;
}

bool D2xxUnit::beginRelease() {
  switch (phase_) {
    case Phase::kFree:
      return true;
    case Phase::kStarted:
    case Phase::kFailed:
      // A chip that never opened in this command holds no state of ours to
      // undo.
      return false;
    case Phase::kOpened:
    case Phase::kReleasing:
      phase_ = Phase::kReleasing;
      return true;
    default:
      phase_ = Phase::kReleasingAfterFailure;
      return true;
  }
}

void D2xxUnit::endRelease() {
  if (phase_ == Phase::kReleasing) {
    phase_ = Phase::kOpened;
  } else if (releasing()) {
    phase_ = Phase::kOpenedFailed;
  }
}

bool D2xxUnit::skipping() const {
  return phase_ == Phase::kFailed || phase_ == Phase::kOpenedFailed ||
         phase_ == Phase::kReleaseTransferFailed;
}

void D2xxUnit::noteFailure(const char* name, ftdi::FtStatus status) {
  callFailed_ = true;
  const bool first = !commandFailed();
  switch (phase_) {
    case Phase::kStarted:
      phase_ = Phase::kFailed;
      break;
    case Phase::kOpened:
      phase_ = Phase::kOpenedFailed;
      break;
    case Phase::kReleasing:
    case Phase::kReleasingAfterFailure:
      phase_ = Phase::kReleaseTransferFailed;
      break;
    default:  // outside a command, or failed already
      break;
  }
  if (first && status != ftdi::FT_OK) ReportStatus(ui_, name, status);
}

ftdi::FtStatus D2xxUnit::checked(const char* name, ftdi::FtStatus status) {
  if (status != ftdi::FT_OK) noteFailure(name, status);
  return status;
}

ftdi::FtStatus D2xxUnit::openDevice() {
  // Each release transfer is tried once, whatever the one before it did.
  if (phase_ == Phase::kReleaseTransferFailed) phase_ = Phase::kReleasingAfterFailure;
  if (skipping()) return ftdi::FT_DEVICE_NOT_OPENED;
  ftdi::FtHandle handle = nullptr;
  const ftdi::FtStatus status = driver_.open(0, &handle);
  // A failed open leaves no handle, so the rest of the transfer fails in the
  // driver instead of reaching a device that was closed before.
  handle_ = status == ftdi::FT_OK ? handle : nullptr;
  if (status == ftdi::FT_OK && phase_ == Phase::kStarted) phase_ = Phase::kOpened;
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
