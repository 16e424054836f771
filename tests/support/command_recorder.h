// The window's side of the programming commands, recorded: every error box
// text in order, and how often the commands let the window dispatch events.
#pragma once

#include <string>
#include <vector>

#include "isp/command_ui.h"

namespace test_support {

class CommandRecorder final : public isp::CommandUi {
 public:
  void showErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
  void pumpMessages() override { ++pumps; }

  std::vector<std::string> errorBoxes;
  int pumps = 0;
};

}  // namespace test_support
