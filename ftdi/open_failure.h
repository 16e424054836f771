// Why a driver's last open failed, as far as the driver can tell. The box
// says only "FT_Open - Device not found..." or "... not opened...", as it
// always has; what the user has to check (the cable, the udev rule, another
// program, the virtual board's process) differs, and only the driver knows
// which it is.
#pragma once

#include <string>

namespace ftdi {

enum class OpenProblem {
  kNone,                // the driver cannot tell (or its last open went through)
  kNoChip,              // no FT232R on USB
  kNoChipWithSerial,    // none with the serial number asked for; detail: it
  kNoPermission,        // the USB device may not be opened (no udev rule, not in plugdev)
  kHeldElsewhere,       // another program has claimed its interface
  kClaimRefused,        // the libusb stand-in refused the claim for its board folder; detail: why
  kNoUsb,               // USB cannot be searched; detail: libusb's or libftdi's words
  kChipFailed,          // found, but it would not open; detail: libftdi's words
  kNoVirtualBoard,      // no virtual-board process answers
  kVirtualBoardBusy,    // the virtual board serves another program
  kUnsafeSocketFolder,  // the socket's folder is not ours alone; detail: why
  kUnknownDriver,       // TORVIK_FTDI names no driver; detail: its value
};

struct OpenFailure {
  OpenProblem problem = OpenProblem::kNone;
  std::string detail;
};

}  // namespace ftdi
