// The window's side of the programming commands, recorded: every error box
// text in order, how often the commands let the window dispatch events, and
// how often they emptied the terminal's port.
#pragma once

#include <string>
#include <vector>

#include "isp/command_ui.h"

namespace test_support {

class CommandRecorder final : public isp::CommandUi {
 public:
  void showErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
  void pumpMessages() override { ++pumps; }
  void discardTerminalInput() override { ++terminalDiscards; }

  std::vector<std::string> errorBoxes;
  int pumps = 0;
  int terminalDiscards = 0;
};

}  // namespace test_support
