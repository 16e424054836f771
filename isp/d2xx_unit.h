// D2XXUnit: the thin layer between the link and the FTDI driver. It owns the
// device handle, the rate and the two 64 KB buffers, and shows every failed
// chip call in an error box (then carries on: no caller tests a status).
#pragma once

#include <cstdint>

#include "isp/ftdi_driver.h"

namespace isp {

inline constexpr int kD2xxBufferSize = 65536;

extern FtHandle DeviceHandle;  // nullptr while no device is open
extern std::int32_t DeviceRate;
extern std::uint8_t WriteBuffer[kD2xxBufferSize];
extern std::uint8_t ReadBuffer[kD2xxBufferSize];

FtStatus OpenDevice();
FtStatus CloseDevice();
FtStatus SetDeviceBitMode(std::uint8_t mask, std::uint8_t mode);
FtStatus SetDeviceRate(std::int32_t rate);
std::uint32_t WriteDevice(std::uint32_t n);  // bytes written
std::uint32_t ReadDevice(std::uint32_t n);   // bytes read

// Status 0 shows nothing; 1..17 show name + the status's text; above 17 an empty text.
void ReportStatus(const char* name, int status);

// True when any chip call since the last ClearFailedCalls() failed
// (the flash upload must not report "  ok  " after a failed transfer).
bool AnyCallFailed();
void ClearFailedCalls();

// Back to the state at program start: no handle, rate 0, both buffers zero,
// no failed call recorded (tests; the link's ResetLinkState calls it).
void ResetDeviceState();

}  // namespace isp
