// virtual-board: the virtual FT232R + ATmega32 board as a device of its own.
// It keeps the board's flash, EEPROM, fuses and lock bits in
// TORVIK_VIRTUAL_BOARD's folder, serves the board tool's `virtual` FTDI
// driver on a socket in the user's runtime folder, runs the flashed program
// on simavr whenever the link lets go of RESET, and offers the chip's serial
// port as a pseudo-terminal, whose path is the first line on stdout. It
// serves until SIGINT, SIGTERM or SIGHUP, and refuses to start on a board
// folder another device holds. With --unpaced the program's time runs as
// fast as simavr runs it, for tests and for trying firmware quickly.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/shown_name.h"
#include "ftdi/remote/remote_socket_path.h"
#include "serialline/standard_descriptors.h"
#include "virtualboard/board_serial.h"
#include "virtualboard/clock_fuses.h"
#include "virtualboard/device/avr_runner.h"
#include "virtualboard/device/chip_uart.h"
#include "virtualboard/device/driver_server.h"
#include "virtualboard/device/pty_port.h"
#include "virtualboard/device/usb_server.h"
#include "virtualboard/folder_lock.h"
#include "virtualboard/ft232r_usb/emulated_usb_bus.h"
#include "virtualboard/virtual_board.h"

namespace {

// The lines name the board folder and the socket, from TORVIK_VIRTUAL_BOARD
// and XDG_RUNTIME_DIR, which may hold any byte.
int Fail(const std::string& what) {
  std::fprintf(stderr, "virtual-board: %s\n", base::ShownName(what).c_str());
  return 1;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void StopWhileStarting(int) {
  static constexpr char kSaid[] = "virtual-board: beim Start angehalten\n";
  (void)!::write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
  ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  // Before the lock file, the pseudo-terminal and the socket are opened, so
  // that none of them can be stdout or stderr.
  serva::OpenStandardDescriptors();
  vboard::device::Pace pace = vboard::device::Pace::kRealTime;
  if (argc == 2 && std::strcmp(argv[1], "--unpaced") == 0) {
    pace = vboard::device::Pace::kUnpaced;
  } else if (argc > 1) {
    std::fprintf(stderr,
                 "Aufruf: %s [--unpaced]\n"
                 "  Flash, EEPROM und Fuses liegen in $TORVIK_VIRTUAL_BOARD (sonst in\n"
                 "  ${XDG_STATE_HOME:-~/.local/state}/torvik/virtual-board); torvik findet\n"
                 "  das Board mit TORVIK_FTDI=virtual. Die erste Zeile auf stdout nennt\n"
                 "  seinen seriellen Port (COM port: /dev/pts/N).\n"
                 "  --unpaced: das Programm läuft so schnell, wie der Rechner kann, nicht im\n"
                 "  Takt seines Quarzes (Leitung und Timer zählen weiter seine Takte).\n",
                 argv[0]);
    return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
  }

  // Until the serving loop can take them, a stop signal ends the process at
  // once: loading the board or opening the port must never leave a device
  // that only kill -9 stops. Nothing is half done before the loop: the socket
  // does not exist yet, and a save cut short leaves only a temp file that
  // the next start removes.
  struct sigaction atStart {};
  atStart.sa_handler = StopWhileStarting;
  sigemptyset(&atStart.sa_mask);
  for (int signo : kStopSignals) sigaction(signo, &atStart, nullptr);
  signal(SIGPIPE, SIG_IGN);

  const auto nvmFolder = vboard::DefaultNvmFolder();
  vboard::FolderLock folderLock;
  std::string error;
  if (!folderLock.take(nvmFolder, &error)) return Fail(error);

  vboard::device::PtyPort port;
  if (!port.open(&error)) return Fail(error);

  vboard::VirtualBoard board(nvmFolder);
  board.setRecording(false);  // a device runs for hours; nobody reads the records

  // From here signals arrive as readable data on one descriptor, so the
  // serving loop can end cleanly and remove its socket. Blocked before the
  // runner's thread starts, so that every thread leaves them to the loop.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (int signo : kStopSignals) sigaddset(&stopSignals, signo);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (signalFd < 0) return Fail(std::string("signalfd: ") + std::strerror(errno));

  // The chip's UART: the port while ftdi_sio is bound, the bulk endpoints
  // once a program on the stand-in has detached it.
  vboard::device::ChipUart uart(port);
  board.setUartLine(&uart);
  vboard::device::AvrRunner runner(port, pace, &uart);
  // What the program wrote to its EEPROM is the board's once the chip stops:
  // the link reads it, and eeprom.bin keeps it.
  auto stopProgram = [&] {
    if (auto left = runner.stop()) board.keepEeprom(*left);
  };
  auto follow = [&](bool running) {
    if (!running) {
      stopProgram();
      return;
    }
    const auto& flash = board.flash();
    const auto& eeprom = board.eeprom();
    runner.start(std::vector<std::uint8_t>(flash.begin(), flash.end()),
                 vboard::TargetClockHz(board.fuseLow()),
                 std::vector<std::uint8_t>(eeprom.begin(), eeprom.end()));
  };
  board.setRunListener(follow);
  // Power-up: with the chip in its normal mode the board's RESET pull-up
  // lets the program that is already in flash run at once.
  if (board.targetRunning()) follow(true);

  // One lock for every thread that touches the board: the `virtual`
  // driver's server here, the USB side's on its own thread.
  std::mutex boardLock;
  vboard::device::DriverServer server(board);
  server.setBoardLock(&boardLock);
  server.setSerialPortPath(port.slavePath());
  // The chip's serial number: the one the folder keeps when a list of
  // boards gave it one (board_serial.h), so that a program finds this board
  // under the number it had on that bus; else the one board's.
  const vboard::KeptSerial kept = vboard::ReadBoardSerial(nvmFolder);
  const std::string chipSerial = kept.outcome == vboard::KeptSerial::Outcome::kKept
                                     ? kept.serial
                                     : vboard::EmulatedUsbBus::kDefaultSerial;
  server.setChipSerial(chipSerial);
  // A terminal killed while it held the COM port leaves the pty's exclusive
  // flag set; the next turn of the loop makes the port openable again.
  server.setHousekeeping([&port] { port.clearAbandonedExclusive(); });
  const auto socketPath = ftdi::remote::SocketPath();
  // A device on another board folder has the `virtual` driver's socket:
  // this one serves its own folder to the programs on the libusb stand-in
  // only, so that several boards run at once, one per folder.
  const bool servesVirtual = server.listen(socketPath, &error);
  if (!servesVirtual && !server.socketTaken()) return Fail(error);
  if (!servesVirtual) {
    std::fprintf(stderr,
                 "virtual-board: %s; dieses Board bedient nur Programme am libusb-Ersatz mit "
                 "TORVIK_VIRTUAL_BOARD=%s\n",
                 base::ShownName(error).c_str(), base::ShownName(nvmFolder.string()).c_str());
  }

  // The FT232R's USB side over this board, for programs on the libusb
  // stand-in whose TORVIK_VIRTUAL_BOARD is this folder.
  vboard::Ft232rUsbDevice usb(board, chipSerial);
  usb.hostHoldsFolder();
  usb.keepChipTime(false);  // each claim brings its program's own
  board.sampleInAsyncMode(false);
  auto usbServer = std::make_unique<vboard::device::UsbServer>(usb, board, boardLock, &uart);
  if (!usbServer->listen(nvmFolder, &error)) return Fail(error);
  usbServer->start();

  std::printf("COM port: %s\n", port.slavePath().c_str());
  std::fflush(stdout);
  if (servesVirtual) {
    std::fprintf(stderr, "virtual-board: Board in %s, Socket %s\n",
                 base::ShownName(nvmFolder.string()).c_str(),
                 base::ShownName(socketPath.string()).c_str());
  }

  const bool served = server.serveUntil(signalFd, &error);
  usbServer.reset();  // its thread ends before the board is saved below
  // Leaving: the runner stops the chip and the board keeps what its program
  // wrote to the EEPROM, beside the flash and fuses already in the folder;
  // the server removes its socket. No client caused that save, so one that
  // fails (said on stderr by the board) is told by the exit status.
  board.takeSaveFailure();
  stopProgram();
  const bool stored = !board.takeSaveFailure();
  if (!served) return Fail(error);
  ::close(signalFd);
  return stored ? 0 : 1;
}
