// A programmer for one test, built as the program builds its own: over the
// driver TORVIK_FTDI chooses, behind a socket the test can plug a board or a
// scripted chip into, with a recorder as the window.
#pragma once

#include <memory>

#include "ftdi/driver_choice.h"
#include "isp/programmer.h"
#include "tests/support/command_recorder.h"
#include "tests/support/pluggable_driver.h"

namespace test_support {

class ProgrammerSession {
 public:
  ProgrammerSession()
      : chosen_(ftdi::FtdiDriverFromEnvironment()),
        socket_(*chosen_),
        programmer_(std::make_unique<isp::Programmer>(socket_, window_)) {}
  ProgrammerSession(const ProgrammerSession&) = delete;
  ProgrammerSession& operator=(const ProgrammerSession&) = delete;

  // Puts a board's (or a scripted chip's) driver behind the link; nullptr
  // goes back to the chosen driver.
  void plug(ftdi::FtdiDriver* driver) { socket_.plug(driver); }
  // A new programmer, as at program start: link, unit and image from scratch.
  void reset() { programmer_ = std::make_unique<isp::Programmer>(socket_, window_); }

  isp::Programmer& programmer() { return *programmer_; }
  isp::IspLink& link() { return programmer_->link(); }
  isp::D2xxUnit& unit() { return programmer_->unit(); }
  isp::FlashImage& image() { return programmer_->image(); }
  CommandRecorder& window() { return window_; }
  const std::vector<std::string>& errorBoxes() const { return window_.errorBoxes; }
  int pumps() const { return window_.pumps; }

 private:
  std::unique_ptr<ftdi::FtdiDriver> chosen_;
  PluggableDriver socket_;
  CommandRecorder window_;
  std::unique_ptr<isp::Programmer> programmer_;
};

}  // namespace test_support
