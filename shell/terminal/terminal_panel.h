// The "Terminal" tab's panel: a byte and text terminal on the COM port.
#pragma once

#include <QFrame>
#include <cstdint>
#include <memory>

#include "serialline/com_port.h"

class QTimer;

namespace shell {

class TerminalPanel : public QFrame {
  Q_OBJECT
 public:
  // `timer1` is the window's Timer1: the panel starts it on a baud change;
  // the window connects its tick to Timer1Timer(). The port and the port
  // number are the window's: a baud change reopens the port the COM menu
  // chose last, so the panel reads the number when the rate changes.
  TerminalPanel(QWidget* parent, QTimer* timer1, serva::ComPort& port,
                const std::int32_t& portNumber);
  ~TerminalPanel() override;

  // Window creation: select an entry of BaudSel by index without running
  // BaudSelChange (nothing is reopened).
  void selectBaudEntry(int index);

  // Entering the tab, after OpenMenuPort: BinOutValue := 0, empty the four
  // fields, BinInLine := 0, TextInLine := 0. (The window shows the panel.)
  void resetTerminal();

 public slots:
  void Timer1Timer();  // the receive poll

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
