// The form TELMA's event handlers as plain logic: start-up, the option
// clicks, the scroll changes and the poll, over the COM port and the view.
// The panel keeps no state of its own; the controls and the library hold it.
#ifndef IOPANEL_TELMA_PANEL_H
#define IOPANEL_TELMA_PANEL_H

#include "iopanel/panel_view.h"
#include "serialline/com_port.h"

namespace iopanel {

// The device's line: 19200 baud, no parity, 8 data bits, 1 stop bit.
inline constexpr char kDeviceRate[] = "19200";
inline constexpr int kReadTimeoutMs = 300;
inline constexpr int kPollPeriodMs = 500;

class TelmaPanel {
 public:
  TelmaPanel(serva::ComPort& port, PanelView& view) : port_(port), view_(view) {}

  void FormLoad();
  void FormUnload();
  void Option1Click();
  void Option2Click();
  void HScroll1Change();
  void HScroll2Change();
  void Timer1Timer() { pollDevice(); }
  void pollDevice();

 private:
  serva::ComPort& port_;
  PanelView& view_;
};

}  // namespace iopanel

#endif
