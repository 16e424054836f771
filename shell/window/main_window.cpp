#include "shell/window/main_window.h"

#include <QCloseEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <cstdio>

#include "isp/flash_upload.h"
#include "isp/hex_loader.h"
#include "serialline/port_diagnosis.h"
#include "serialline/serva.h"
#include "shell/common/port_messages.h"
#include "shell/common/settings_file.h"
#include "shell/terminal/terminal_panel.h"
#include "shell/window/fuses_panel.h"
#include "shell/window/qt_command_ui.h"
#include "shell/window/qt_flash_upload_view.h"
#include "shell/window/qt_hex_loader_view.h"
#include "shell/window/start_panel.h"
#include "shell/window/tab_control.h"
#include "shell/window/upload_panel.h"
#include "shell/window/window_stop.h"

namespace shell {
namespace {

constexpr int kTabStart = 0;
constexpr int kTabFuses = 1;
constexpr int kTabFlash = 2;
constexpr int kTabTerminal = 3;
constexpr int kBaudEntry9600 = 5;

}  // namespace

Form1::Form1(isp::Programmer& programmer)
    : programmer_(programmer), watch_(serva::PortDevicePresent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kWindowCaption));

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  client->setFixedSize(492, 385);
  setCentralWidget(client);
  // A single fixed frame: the window takes the size of menu and client area.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(100);

  TabControl1 = new TabControl(client);
  TabControl1->setObjectName(QStringLiteral("TabControl1"));
  TabControl1->setGeometry(0, 0, 497, 385);

  buildMenu();
  buildPanels();
  move(266, 114);

  FormCreate();
  CloseOnStopSignal(*this);
}

Form1::~Form1() = default;

void Form1::buildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));

  dateiMenu_ = bar->addMenu(QStringLiteral("Datei"));
  dateiMenu_->setObjectName(QStringLiteral("Datei1"));
  QAction* quit = dateiMenu_->addAction(QStringLiteral("Beenden"));
  quit->setObjectName(QStringLiteral("beenden1"));
  connect(quit, &QAction::triggered, this, &Form1::beenden1Click);

  comMenu_ = bar->addMenu(QStringLiteral("COM"));
  comMenu_->setObjectName(QStringLiteral("COM1"));
  using Handler = void (Form1::*)();
  const std::array<Handler, kComItems> handlers = {
      &Form1::Com11Click, &Form1::COM21Click, &Form1::COM31Click,
      &Form1::COM41Click, &Form1::COM51Click, &Form1::COM61Click,
      &Form1::COM71Click, &Form1::COM81Click, &Form1::COM91Click};
  for (int i = 0; i < kComItems; ++i) {
    const QString port = QStringLiteral("COM%1").arg(i + 1);
    QAction* item = comMenu_->addAction(port + QLatin1Char(':'));
    item->setObjectName(port + QStringLiteral("1"));
    item->setCheckable(true);
    // The tick is OpenMenuPort's to set; a click alone must not toggle it.
    connect(item, &QAction::triggered, this, [this, item, handler = handlers[i]] {
      item->setChecked(!item->isChecked());
      (this->*handler)();
    });
    comItems_[i] = item;
  }

  helpMenu_ = bar->addMenu(QStringLiteral("Hilfe"));
  helpMenu_->setObjectName(QStringLiteral("Hilfe1"));
  QAction* about = helpMenu_->addAction(QStringLiteral("über..."));
  about->setObjectName(QStringLiteral("ber1"));
  connect(about, &QAction::triggered, this, &Form1::ber1Click);
}

void Form1::buildPanels() {
  QTabBar* tabs = TabControl1->tabBar();
  for (const char* caption : {"Start", "Fuses", "Flash", "Terminal"})
    tabs->addTab(QString::fromLatin1(caption));
  tabs->setCurrentIndex(kTabStart);

  PanelStart = new StartPanel(TabControl1);
  PanelProgram = new FusesPanel(TabControl1);
  PanelUpload = new UploadPanel(TabControl1);
  PanelTerminal = new TerminalPanel(TabControl1, Timer1, port_, PortNumber);
  PanelTerminal->setObjectName(QStringLiteral("PanelTerminal"));
  PanelTerminal->setGeometry(8, 32, 473, 305);
  PanelTerminal->setFrameStyle(QFrame::Panel | QFrame::Raised);
  TabControl1->raiseTabBar();
  // As laid out, before FormCreate runs: the panels of the other tabs hidden.
  for (QWidget* panel : std::initializer_list<QWidget*>{PanelProgram, PanelUpload, PanelTerminal})
    panel->hide();

  connect(tabs, &QTabBar::currentChanged, this, &Form1::TabControl1Change);
  connect(Timer1, &QTimer::timeout, PanelTerminal, &TerminalPanel::Timer1Timer);
  connect(Timer1, &QTimer::timeout, this, &Form1::watchTerminalPort);
  connect(PanelProgram->ProgramHex, &QPushButton::clicked, this, &Form1::ProgramHexClick);
  connect(PanelProgram->ButtonKal, &QPushButton::clicked, this, &Form1::ButtonKalClick);
  connect(PanelProgram->ProgBoot, &QPushButton::clicked, this, &Form1::ProgBootClick);
  connect(PanelUpload->Upload, &QPushButton::clicked, this, &Form1::UploadClick);
}

void Form1::FormCreate() {
  RemoveInterruptedWrites(kSettingsFileName);
  const SettingsRead settings = ReadSettingsFile(kSettingsFileName);
  PortNumber = settings.portNumber;
  if (settings.ioError) {
    // The rest of the start is skipped; the layout already shows the "Start"
    // panel alone, so the window stays usable with port 0.
    ShowQtErrorBox(settings.errorText);
    return;
  }
  PanelTerminal->selectBaudEntry(kBaudEntry9600);
  TIMEINIT();
  showOnly(PanelStart);
  for (QFrame* panel :
       std::initializer_list<QFrame*>{PanelStart, PanelProgram, PanelUpload, PanelTerminal})
    panel->setFrameStyle(QFrame::NoFrame);
}

void Form1::showOnly(QWidget* panel) {
  for (QWidget* p :
       std::initializer_list<QWidget*>{PanelStart, PanelProgram, PanelUpload, PanelTerminal})
    if (p != panel) p->hide();
  panel->show();
}

void Form1::TabControl1Change(int index) {
  switch (index) {
    case kTabStart:
      showOnly(PanelStart);
      Timer1->stop();
      break;
    case kTabFuses:
      PanelStart->hide();
      port_.closeCom();
      watch_.stop();
      showOnly(PanelProgram);
      Timer1->stop();
      break;
    case kTabFlash:
      PanelStart->hide();
      PanelProgram->hide();
      port_.closeCom();
      watch_.stop();
      showOnly(PanelUpload);
      // The terminal's poll goes on here; with the port closed it finds nothing.
      Timer1->start();
      break;
    case kTabTerminal:
      PanelStart->hide();
      PanelProgram->hide();
      PanelUpload->hide();
      {
        const bool opened = OpenMenuPort();
        PanelTerminal->show();
        PanelTerminal->resetTerminal();
        Timer1->start();
        port_.clearBuffer();
        // An empty tab does not say why nothing arrives: the line does, on
        // the terminal the tool was started from.
        if (!opened) std::fprintf(stderr, "%s\n", TerminalWithoutPortText(PortNumber).c_str());
        // Told once the tab is there, so that the box stands over the panel
        // whose typing would otherwise go nowhere.
        notePortOpened(PortNumber, opened);
      }
      break;
    default:
      break;
  }
}

bool Form1::OpenMenuPort() {
  return shell::OpenMenuPort(port_, PortNumber, *this);
}

void Form1::setComTick(int port, bool ticked) {
  if (port >= 1 && port <= kComItems) comItems_[port - 1]->setChecked(ticked);
}

void Form1::comItem(int port) {
  if (guard_.running()) return;  // the port stays as the running command found it
  notePortOpened(port, ComItemClick(port_, port, PortNumber, *this));
}

void Form1::notePortOpened(int port, bool opened) {
  if (port < 1 || port > kComItems) return;  // port 0: nothing was to open
  if (opened) {
    watch_.watch(port, serva::ComPortPath(port).value_or(std::string()));
    return;
  }
  watch_.stop();
  // A device that opened but refused its settings is still held; the user
  // sees no tick, so the tool lets it go, and the trial below sees it free.
  port_.closeCom();
  showPortMessage(OpenFailureText(port, serva::DiagnoseComPort(port), serva::PortsConfLocation()));
}

void Form1::watchTerminalPort() {
  if (TabControl1->tabBar()->currentIndex() != kTabTerminal) return;
  const std::optional<int> gone = watch_.lost();
  if (!gone) return;
  port_.closeCom();
  setComTick(*gone, false);
  // The port number stays: choosing the item again, or entering the tab
  // again, opens the device once it is back.
  showPortMessage(ConnectionLostText(*gone, watch_.path()));
}

void Form1::showPortMessage(const std::string& text) {
  // The window's plain message box, as "über...": no icon, one OK, the
  // program's title.
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kProgramTitle),
                  QString::fromStdString(text), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("PortBox"));
  box.exec();
}

void Form1::Com11Click() {
  comItem(1);
}
void Form1::COM21Click() {
  comItem(2);
}
void Form1::COM31Click() {
  comItem(3);
}
void Form1::COM41Click() {
  comItem(4);
}
void Form1::COM51Click() {
  comItem(5);
}
void Form1::COM61Click() {
  comItem(6);
}
void Form1::COM71Click() {
  comItem(7);
}
void Form1::COM81Click() {
  comItem(8);
}
void Form1::COM91Click() {
  comItem(9);
}

bool Form1::writeSettings() {
  const SettingsWrite written = WriteSettingsFile(kSettingsFileName, PortNumber);
  if (written.outcome != SettingsWriteOutcome::kIoError) return true;
  ShowQtErrorBox(written.errorText);
  return false;
}

void Form1::beenden1Click() {
  if (guard_.holdClose()) return;
  if (!writeSettings()) return;
  close();
}

void Form1::closeEvent(QCloseEvent* event) {
  // FormClose. A close asked for under a running command waits for its end.
  if (guard_.holdClose() || !writeSettings()) {
    event->ignore();
    return;
  }
  event->accept();
}

void Form1::ber1Click() {
  // The window's plain message box: no icon, one OK, the program's title.
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kProgramTitle),
                  QStringLiteral("KELDRA TORVIK\nVersion V1.3"), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("AboutBox"));
  box.exec();
}

bool Form1::beginCommand(QPushButton* button) {
  if (!guard_.begin()) return false;
  commandButton_ = button;
  setCommandInputEnabled(false);
  return true;
}

void Form1::endCommand() {
  setCommandInputEnabled(true);
  // Disabling the button moved the focus on to the next control, the result
  // field, whose caret would then take the next key press.
  if (commandButton_ != nullptr) commandButton_->setFocus(Qt::OtherFocusReason);
  commandButton_ = nullptr;
  if (guard_.end()) close();
}

void Form1::setCommandInputEnabled(bool enabled) {
  TabControl1->tabBar()->setEnabled(enabled);
  dateiMenu_->menuAction()->setEnabled(enabled);
  comMenu_->menuAction()->setEnabled(enabled);
  helpMenu_->menuAction()->setEnabled(enabled);
  for (QAction* item : comItems_) item->setEnabled(enabled);
  for (QAction* item : helpMenu_->actions()) item->setEnabled(enabled);
  for (QPushButton* button : {PanelProgram->ProgramHex, PanelProgram->ButtonKal,
                              PanelProgram->ProgBoot, PanelUpload->Upload})
    button->setEnabled(enabled);
}

void Form1::fuseCommand(isp::FusePreset preset, QPushButton* button, QLineEdit* ownField) {
  if (!beginCommand(button)) return;
  for (QLineEdit* field : {PanelProgram->Edit4, PanelProgram->Edit5, PanelProgram->Edit7})
    field->setText(QStringLiteral(" "));
  const bool ok = isp::WriteFuses(programmer_, preset);
  ownField->setText(ok ? QStringLiteral(" ok ") : QStringLiteral("Fehler"));
  endCommand();
}

void Form1::ProgramHexClick() {
  fuseCommand(isp::kPresetExternalCrystal, PanelProgram->ProgramHex, PanelProgram->Edit4);
}
void Form1::ButtonKalClick() {
  fuseCommand(isp::kPresetInternal8MHz, PanelProgram->ButtonKal, PanelProgram->Edit5);
}
void Form1::ProgBootClick() {
  fuseCommand(isp::kPresetBootloader, PanelProgram->ProgBoot, PanelProgram->Edit7);
}

void Form1::UploadClick() {
  if (!beginCommand(PanelUpload->Upload)) return;
  QtFlashUploadView upload(PanelUpload->Edit6, PanelUpload->ProgressBar2);
  const auto failed = [&upload] { upload.setStatusText(isp::kUploadFailed); };
  // Each box of the upload (the loader's for a refused file, a chip call, the
  // signature, a verify difference) opens with " Fehler" in Edit6 already,
  // never beside the last "  ok  "; a cancelled dialog leaves the field as it
  // was.
  QtHexLoaderView loader(PanelUpload->Memo1, this, QString::fromLatin1(kProgramTitle), failed);
  const isp::HexLoadResult loaded = isp::LoadHexFile(programmer_.image(), loader);
  loader.flush();
  if (loaded.kind == isp::HexLoadResult::kRefused) failed();
  const isp::BeforeEachBox failedFirst(programmer_.ui(), failed);
  if (loaded) isp::ProgramFlash(programmer_, upload);
  endCommand();
}

}  // namespace shell
