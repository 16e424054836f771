// The two things the programming commands need from the window: a modal
// error box and a dispatch of the events already waiting. The program hands
// its implementation in; tests hand in recorders.
#pragma once

#include <string>

namespace isp {

class CommandUi {
 public:
  virtual ~CommandUi() = default;
  // Error icon, title "Fehler", one OK button, modal; returns when closed.
  virtual void showErrorBox(const std::string& text) = 0;
  // Dispatches the window events already waiting (paint included) and returns.
  virtual void pumpMessages() = 0;
};

}  // namespace isp
