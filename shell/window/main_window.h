// The board tool's window: frame, menus, the tab control and its four panels.
#pragma once

#include <QMainWindow>
#include <array>

#include "isp/fuse_presets.h"
#include "isp/programmer.h"
#include "shell/common/port_watch.h"
#include "shell/window/command_guard.h"
#include "shell/window/linked_serva_port.h"
#include "shell/window/port_menu.h"

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class QTimer;

namespace shell {

class FusesPanel;
class StartPanel;
class TabControl;
class TerminalPanel;
class UploadPanel;

inline constexpr char kWindowCaption[] = "KELDRA  TORVIK    V1.3";
inline constexpr char kProgramTitle[] = "TORVIK";

class Form1 : public QMainWindow, private ComTicks {
  Q_OBJECT
 public:
  // Builds the window from its layout and runs FormCreate. The programming
  // commands run on `programmer`, which the program created for this window.
  explicit Form1(isp::Programmer& programmer);
  ~Form1() override;

  bool OpenMenuPort();
  bool commandRunning() const { return guard_.running(); }

 public slots:
  void TabControl1Change(int index);
  void Com11Click();
  void COM21Click();
  void COM31Click();
  void COM41Click();
  void COM51Click();
  void COM61Click();
  void COM71Click();
  void COM81Click();
  void COM91Click();
  void beenden1Click();
  void ber1Click();
  void ProgramHexClick();
  void ButtonKalClick();
  void ProgBootClick();
  void UploadClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenu();
  void buildPanels();
  void FormCreate();
  // True when the file was written or could not be created; false after an
  // I/O error, which has then been shown.
  bool writeSettings();
  void comItem(int port);
  // After a COM item or the Terminal tab opened, or failed to open, port
  // `port`: watch it, or tell the user why it would not open.
  void notePortOpened(int port, bool opened);
  // Timer1 on the Terminal tab: a port whose device went away is closed,
  // its tick removed, and the user told once.
  void watchTerminalPort();
  void showPortMessage(const std::string& text);
  void setComTick(int port, bool ticked) override;
  void showOnly(QWidget* panel);
  void fuseCommand(isp::FusePreset preset, QPushButton* button, QLineEdit* ownField);
  // `button` started the command; it has the focus again once the command
  // has ended, as it had when it was pressed.
  bool beginCommand(QPushButton* button);
  void endCommand();
  void setCommandInputEnabled(bool enabled);

  isp::Programmer& programmer_;
  CommandGuard guard_;
  LinkedServaPort port_;
  PortWatch watch_;
  // The board tool's COM port number: 1..9 for COM1..COM9, 0 for none. Set
  // at window creation (from TORVIK.ini) and by the COM items; the terminal
  // reads it when its rate changes.
  std::int32_t PortNumber = 0;
  QTimer* Timer1;
  TabControl* TabControl1;
  StartPanel* PanelStart;
  FusesPanel* PanelProgram;
  UploadPanel* PanelUpload;
  TerminalPanel* PanelTerminal;
  QMenu* dateiMenu_;
  QMenu* comMenu_;
  QMenu* helpMenu_;
  std::array<QAction*, kComItems> comItems_{};
  QPushButton* commandButton_ = nullptr;
};

}  // namespace shell
