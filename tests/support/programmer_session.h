// A programmer for one test, built as the program builds its own: over the
// driver TORVIK_FTDI chooses, behind a socket the test can plug a board or a
// scripted chip into, with a recorder as the window and as the driver's
// notes and, unless a test hands in the program's own clock, a stepped clock
// (no wait spins).
#pragma once

#include <memory>

#include "ftdi/driver_choice.h"
#include "isp/programmer.h"
#include "tests/support/command_recorder.h"
#include "tests/support/pluggable_driver.h"
#include "tests/support/recorded_notes.h"
#include "tests/support/stepped_waits.h"

namespace test_support {

class ProgrammerSession {
 public:
  ProgrammerSession() : ProgrammerSession(nullptr) {}
  // `waits` in place of the stepped clock: for a board that keeps its own
  // wall time (the device process, a chip that keeps a real FT232R's time),
  // which a stepped wait would not move on.
  explicit ProgrammerSession(isp::Waits& waits) : ProgrammerSession(&waits) {}
  ProgrammerSession(const ProgrammerSession&) = delete;
  ProgrammerSession& operator=(const ProgrammerSession&) = delete;

  // Puts a board's (or a scripted chip's) driver behind the link; nullptr
  // goes back to the chosen driver.
  void plug(ftdi::FtdiDriver* driver) { socket_.plug(driver); }
  // Puts a virtual board of this process behind the link, its clock moved on
  // by every stepped wait, as if the host had waited.
  template <typename Board>
  void plugBoard(Board& board) {
    board.setWallClock(stepped_.wallClock());
    plug(&board.driver());
  }
  // A new programmer, as at program start: link, unit and image from scratch.
  void reset() { programmer_ = std::make_unique<isp::Programmer>(socket_, window_, waits_); }

  isp::Programmer& programmer() { return *programmer_; }
  isp::IspLink& link() { return programmer_->link(); }
  isp::D2xxUnit& unit() { return programmer_->unit(); }
  isp::FlashImage& image() { return programmer_->image(); }
  CommandRecorder& window() { return window_; }
  // The stepped clock (unused when the program's clock was handed in).
  SteppedWaits& waits() { return stepped_; }
  const std::vector<std::string>& errorBoxes() const { return window_.errorBoxes; }
  // The lines the chosen driver was told beside its statuses.
  const std::vector<std::string>& driverNotes() const { return notes_.lines; }
  int pumps() const { return window_.pumps; }

 private:
  explicit ProgrammerSession(isp::Waits* waits)
      : chosen_(ftdi::ChooseFtdiDriver(ftdi::DriverChoiceFromEnvironment(), notes_)),
        socket_(*chosen_),
        waits_(waits != nullptr ? *waits : stepped_),
        programmer_(std::make_unique<isp::Programmer>(socket_, window_, waits_)) {}

  RecordedNotes notes_;
  std::unique_ptr<ftdi::FtdiDriver> chosen_;
  PluggableDriver socket_;
  CommandRecorder window_;
  SteppedWaits stepped_;
  isp::Waits& waits_;
  std::unique_ptr<isp::Programmer> programmer_;
};

}  // namespace test_support
