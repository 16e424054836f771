// D2XXUnit: the thin layer between the link and the FTDI driver. It owns the
// device handle, the rate and the two 64 KB buffers, and shows a failed chip
// call in an error box. Outside a programming command every call is made and
// every failure shown; inside one, the first failure ends the command (see
// beginCommand).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ftdi/ftdi_driver.h"
#include "isp/command_ui.h"

namespace isp {

inline constexpr int kD2xxBufferSize = 65536;

// Shows the box for a failed call: status 0 shows nothing; 1..17 show the
// call's name and the status's text; any other status an empty text.
void ReportStatus(CommandUi& ui, const char* name, int status);

// The call's name in the box of a failed open ("FT_Open - Device not
// found..."): a program that can say what to check does so after it.
inline constexpr char kOpenCallName[] = "FT_Open";
inline bool IsOpenFailureBox(const std::string& text) {
  return text.rfind(kOpenCallName, 0) == 0;
}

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
  // States one synchronous write may carry before its samples are read
  // (the driver's limit, within the buffers).
  std::uint32_t synchronousWriteLimit() const {
    return std::min<std::uint32_t>(driver_.synchronousWriteLimit(), kD2xxBufferSize);
  }

  // True when any chip call since the last clearFailedCalls() failed
  // (the flash upload must not report "  ok  " after a failed transfer).
  bool anyCallFailed() const { return callFailed_; }
  void clearFailedCalls() { callFailed_ = false; }

  // A programming command (a fuse preset, the upload) from begin to end: the
  // first failed call shows its box and every later call is skipped without
  // reaching the driver, so one failure gives one box and a chip in an
  // unknown state is not driven on. An open handle is still closed, quietly,
  // so that the chip is not left claimed.
  void beginCommand();
  void endCommand();
  bool commandFailed() const;
  // The steps that let the target go, inside a command: tried once even
  // after a failure, but only when an open succeeded earlier in the command;
  // each of their transfers stops at its own failure, which adds no box
  // after the command's first. False: there is nothing to release.
  bool beginRelease();
  void endRelease();

 private:
  // Where the unit stands in a programming command. Outside one every call
  // is made; inside, the phase says whether a device was opened (so there is
  // something to release), whether a call failed (so later calls are
  // skipped), and, in the release steps, whether the transfer at hand failed.
  enum class Phase {
    kFree,                   // no command: every call made, every failure shown
    kStarted,                // in a command, nothing opened yet, nothing failed
    kOpened,                 // in a command, a device opened, nothing failed
    kFailed,                 // failed before any open succeeded: nothing to release
    kOpenedFailed,           // failed after an open: the release is still tried
    kReleasing,              // the release steps, nothing failed
    kReleasingAfterFailure,  // the release steps of a failed command
    kReleaseTransferFailed,  // a release transfer failed: its further calls skipped
  };

  ftdi::FtStatus checked(const char* name, ftdi::FtStatus status);
  void noteFailure(const char* name, ftdi::FtStatus status);
  bool skipping() const;
  bool releasing() const;

  ftdi::FtdiDriver& driver_;
  CommandUi& ui_;
  ftdi::FtHandle handle_ = nullptr;
  std::int32_t rate_ = 0;
  std::vector<std::uint8_t> writeBuffer_;
  std::vector<std::uint8_t> readBuffer_;
  Phase phase_ = Phase::kFree;
  // A quiet record across commands, kept apart from the phase: cleared only
  // by clearFailedCalls().
  bool callFailed_ = false;
};

// Holds the unit in a programming command for a scope.
class CommandScope {
 public:
  explicit CommandScope(D2xxUnit& unit) : unit_(unit) { unit_.beginCommand(); }
  ~CommandScope() { unit_.endCommand(); }
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

 private:
  D2xxUnit& unit_;
};

// The release steps of a command for a scope; active() tells whether they run.
class ReleaseScope {
 public:
  explicit ReleaseScope(D2xxUnit& unit) : unit_(unit), active_(unit_.beginRelease()) {}
  ~ReleaseScope() { unit_.endRelease(); }
  ReleaseScope(const ReleaseScope&) = delete;
  ReleaseScope& operator=(const ReleaseScope&) = delete;
  bool active() const { return active_; }

 private:
  D2xxUnit& unit_;
  bool active_;
};

}  // namespace isp
