// D2XXUnit: one FTDI device handle, its rate and the two transfer buffers,
// once per process. Each operation makes exactly one driver call and shows a
// failure in an error box, then returns as if nothing happened: the link's
// callers go on with their next call and judge success by the target's echo
// alone. AnyCallFailed() keeps a quiet record for callers that must not
// report success after a failed transfer.
#include "isp/d2xx_unit.h"

#include <algorithm>
#include <cstring>

namespace isp {

FtHandle DeviceHandle = nullptr;
std::int32_t DeviceRate = 0;
std::uint8_t WriteBuffer[kD2xxBufferSize];
std::uint8_t ReadBuffer[kD2xxBufferSize];

namespace {

bool CallFailed = false;

FtStatus Checked(const char* name, FtStatus status) {
  if (status != FT_OK) {
    CallFailed = true;
    ReportStatus(name, status);
  }
  return status;
}

std::uint32_t WithinBuffer(std::uint32_t n) {
  return std::min<std::uint32_t>(n, kD2xxBufferSize);
}

}  // namespace

FtStatus OpenDevice() {
  FtHandle handle = nullptr;
  FtStatus status = ActiveFtdiDriver().open(0, &handle);
  // A failed open leaves no handle, so the rest of the transfer fails in the
  // driver instead of reaching a device that was closed before.
  DeviceHandle = status == FT_OK ? handle : nullptr;
  return Checked("FT_Open", status);
}

FtStatus CloseDevice() {
  FtStatus status = ActiveFtdiDriver().close(DeviceHandle);
  DeviceHandle = nullptr;
  return Checked("FT_Close", status);
}

FtStatus SetDeviceBitMode(std::uint8_t mask, std::uint8_t mode) {
  return Checked("FT_SetBitMode ", ActiveFtdiDriver().setBitMode(DeviceHandle, mask, mode));
}

FtStatus SetDeviceRate(std::int32_t rate) {
  DeviceRate = rate;
  return Checked("FT_SetBaudRate",
                 ActiveFtdiDriver().setBaudRate(DeviceHandle, static_cast<std::uint32_t>(rate)));
}

std::uint32_t WriteDevice(std::uint32_t n) {
  n = WithinBuffer(n);
  std::uint32_t written = 0;
  Checked("FT_Write", ActiveFtdiDriver().write(DeviceHandle, WriteBuffer, n, &written));
  written = std::min(written, n);
  if (written < n) CallFailed = true;
  return written;
}

std::uint32_t ReadDevice(std::uint32_t n) {
  n = WithinBuffer(n);
  std::uint32_t got = 0;
  Checked("FT_Read", ActiveFtdiDriver().read(DeviceHandle, ReadBuffer, n, &got));
  got = std::min(got, n);
  if (got < n) {
    CallFailed = true;
    // What the chip did not deliver counts as 0: left as it was, the buffer
    // would still hold an earlier answer, and an echo check could then pass
    // on a board that has gone silent.
    std::memset(ReadBuffer + got, 0, n - got);
  }
  return got;
}

bool AnyCallFailed() {
  return CallFailed;
}
void ClearFailedCalls() {
  CallFailed = false;
}

void ResetDeviceState() {
  DeviceHandle = nullptr;
  DeviceRate = 0;
  std::memset(WriteBuffer, 0, sizeof WriteBuffer);
  std::memset(ReadBuffer, 0, sizeof ReadBuffer);
  CallFailed = false;
}

}  // namespace isp
