// The two things the programming commands need from the window: a modal
// error box and a dispatch of the events already waiting. The window installs
// them at start; tests install recorders. Unset operations do nothing.
#pragma once

#include <functional>
#include <string>

namespace isp {

struct CommandUi {
  // Error icon, title "Fehler", one OK button, modal; returns when closed.
  std::function<void(const std::string& text)> showErrorBox;
  // Dispatches the window events already waiting (paint included) and returns.
  std::function<void()> pumpMessages;
};

void SetCommandUi(CommandUi ui);
void ShowErrorBox(const std::string& text);
void PumpMessages();

}  // namespace isp
