// The form TELMA's event handlers as plain logic: start-up, the option
// clicks, the scroll changes and the poll, over the device port and the view.
// The panel keeps no state of its own; the controls and the library hold it.
#ifndef IOPANEL_TELMA_PANEL_H
#define IOPANEL_TELMA_PANEL_H

#include "iopanel/device_port.h"
#include "iopanel/panel_view.h"

inline constexpr char kCom1Description[] = "COM1:19200,N,8,1";
inline constexpr char kCom2Description[] = "COM2:19200,N,8,1";
inline constexpr int kReadTimeoutMs = 300;
inline constexpr int kPollPeriodMs = 500;

class TelmaPanel {
 public:
  TelmaPanel(DevicePort& port, PanelView& view) : port_(port), view_(view) {}

  void FormLoad();
  void FormUnload();
  void Option1Click();
  void Option2Click();
  void HScroll1Change();
  void HScroll2Change();
  void Timer1Timer() { PollDevice(); }
  void PollDevice();

 private:
  DevicePort& port_;
  PanelView& view_;
};

#endif
