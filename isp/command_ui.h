// What the programming commands need from the window: a modal error box, a
// dispatch of the events already waiting, and emptying the terminal's port.
// The program hands its implementation in; tests hand in recorders.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace isp {

class CommandUi {
 public:
  virtual ~CommandUi() = default;
  // Error icon, title "Fehler", one OK button, modal; returns when closed.
  virtual void showErrorBox(const std::string& text) = 0;
  // Dispatches the window events already waiting (paint included) and returns.
  virtual void pumpMessages() = 0;
  // Drops what the terminal's COM port holds, both ways, after each page of
  // an upload: what came in while the target was held in reset is no output
  // of the program being written.
  virtual void discardTerminalInput() = 0;

  // Runs just before each error box while set (see BeforeEachBox); an
  // implementation that shows boxes calls runBeforeBox() first.
  void setBeforeBox(std::function<void()> beforeBox) { beforeBox_ = std::move(beforeBox); }

 protected:
  void runBeforeBox() const {
    if (beforeBox_) beforeBox_();
  }

 private:
  std::function<void()> beforeBox_;
};

// For a command's length, `beforeBox` runs before each of its error boxes:
// the window's outcome field says the command failed before the box opens,
// so that no earlier "  ok  " stands beside it.
class BeforeEachBox {
 public:
  BeforeEachBox(CommandUi& ui, std::function<void()> beforeBox) : ui_(ui) {
    ui_.setBeforeBox(std::move(beforeBox));
  }
  ~BeforeEachBox() { ui_.setBeforeBox({}); }
  BeforeEachBox(const BeforeEachBox&) = delete;
  BeforeEachBox& operator=(const BeforeEachBox&) = delete;

 private:
  CommandUi& ui_;
};

}  // namespace isp
