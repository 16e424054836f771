// Programs on the libusb stand-in while a virtual-board process serves their
// board folder: they meet the device's one chip (its flash and fuses, its
// program on simavr, its serial port), a claim is exclusive across programs
// and against the `virtual` driver, the others see what Linux shows them,
// and their vendor requests reach the chip under the holder. The stand-in
// trusts only the device of the very folder it names.
//
// This process is one of the programs: its bus is looked at first in each
// test, after the device has started, so that it finds the device.
#include <fcntl.h>
#include <ftdi.h>
#include <gtest/gtest.h>
#include <libusb.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ftdi/remote/remote_ftdi_driver.h"
#include "tests/support/child_process.h"
#include "tests/support/device_process.h"
#include "tests/support/generous_wait.h"
#include "tests/support/odd_files.h"
#include "tests/support/pty_peer.h"
#include "tests/support/recorded_notes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"
#include "virtualboard/ft232r_usb/emulated_usb_bus.h"
#include "virtualboard/ft232r_usb/usb_bus_lock.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kVendorOut = 0x40;
constexpr std::uint8_t kVendorIn = 0xC0;
constexpr std::uint8_t kReset = 0x00;
constexpr std::uint8_t kSetBitMode = 0x0B;
constexpr std::uint8_t kReadPins = 0x0C;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class ServingDevice : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    for (const char* name :
         {"TORVIK_USB_TIMING", "TORVIK_USB_PACE", "TORVIK_FTDI_DEVICE", "TORVIK_VIRTUAL_BOARDS"}) {
      ::unsetenv(name);
    }
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    // The commands below are programs on the stand-in, as a user starts them.
    ::setenv("LD_LIBRARY_PATH", KELDRA_USB_STANDIN_DIR, 1);
    ::setenv("TORVIK_FTDI", "libftdi", 1);
  }
  void TearDown() override {
    if (handle_ != nullptr) libusb_close(handle_);
    if (ctx_ != nullptr) libusb_exit(ctx_);
  }

  void serve(const fs::path& folder) {
    ::setenv("TORVIK_VIRTUAL_BOARD", folder.c_str(), 1);
    device_.emplace(VIRTUAL_BOARD_EXE, "COM port: ", std::vector<std::string>{"--unpaced"});
    ASSERT_TRUE(device_->started());
  }

  // This process's own handle on the chip, unclaimed.
  void openHere() {
    ASSERT_EQ(libusb_init(&ctx_), 0);
    handle_ = libusb_open_device_with_vid_pid(ctx_, 0x0403, 0x6001);
    ASSERT_NE(handle_, nullptr);
    ASSERT_EQ(libusb_set_auto_detach_kernel_driver(handle_, 1), 0);
  }

  int vendorOut(std::uint8_t request, std::uint16_t value) {
    return libusb_control_transfer(handle_, kVendorOut, request, value, 0, nullptr, 0, 5000);
  }
  int readPins() {
    unsigned char pins = 0;
    const int got = libusb_control_transfer(handle_, kVendorIn, kReadPins, 0, 0, &pins, 1, 5000);
    return got == 1 ? pins : -1;
  }

  test_support::ToolRun torvik(const std::vector<std::string>& args) {
    return test_support::RunTool(TORVIK_EXE, args);
  }

  test_support::TempFolder runtime_;
  test_support::TempFolder board_;
  test_support::TempFolder files_;
  std::optional<test_support::DeviceProcess> device_;
  libusb_context* ctx_ = nullptr;
  libusb_device_handle* handle_ = nullptr;
};

// The journey of a user with a real board, on the real-hardware driver's
// path: fuses and a flash through libftdi1, the program's greeting on the
// board's port, and a second flash while a terminal has the port open.
TEST_F(ServingDevice, FusesFlashGreetingAndASecondFlashWithTheTerminalOpen) {
  serve(board_.path());
  const auto fuses = torvik({"fuses", "intern8"});
  ASSERT_EQ(fuses.status, 0) << fuses.out << fuses.err;
  // The device keeps them: the folder it holds has them.
  EXPECT_TRUE(Contains(ReadText(board_.path() / "fuses.txt"), "low=0xA4")) << fuses.err;

  const auto flash = torvik({"flash", DEMO_HEX});
  ASSERT_EQ(flash.status, 0) << flash.out << flash.err;
  // The flashed program runs on the device as soon as the tool lets go. The
  // board's port is found by the chip's serial number, which the device
  // names with its pseudo-terminal (no pty is in /dev/serial/by-id).
  const auto heard = torvik({"monitor", "--expect", "Hallo von TORVIK", "--for", "60"});
  EXPECT_EQ(heard.status, 0) << heard.out << heard.err;
  EXPECT_TRUE(Contains(heard.err, device_->comPort())) << heard.err;

  test_support::StartedTool terminal(
      TORVIK_EXE, {"monitor", "--expect", "Hallo von TORVIK", "--for", "60"}, "");
  ASSERT_TRUE(terminal.started());
  terminal.waitForErr("9600 Baud");
  const auto again = torvik({"flash", DEMO_HEX});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  const auto listened = terminal.wait();
  EXPECT_EQ(listened.status, 0) << listened.err;
}

// What a libftdi1 program reads of the chip's UART until `done` holds of it
// or the generous deadline has passed.
template <typename Done>
std::string ReadUartUntil(ftdi_context* ftdi, Done done) {
  std::string heard;
  const auto end = std::chrono::steady_clock::now() + test_support::kGenerousWait;
  unsigned char chunk[256];
  while (!done(heard) && std::chrono::steady_clock::now() < end) {
    const int got = ftdi_read_data(ftdi, chunk, sizeof chunk);
    if (got < 0) break;
    heard.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(got));
  }
  return heard;
}

// The chip's UART on the bulk endpoints, as a program that detached ftdi_sio
// and claimed the chip in mode 0 has it: the program's greeting at the rate
// the chip was given, and its echo of what the program writes; at half the
// program's rate every byte is heard as another. Also with the chip's time
// kept, where short packets wait for the latency timer.
class UartOnTheBulkEndpoints : public ServingDevice,
                               public testing::WithParamInterface<const char*> {};

TEST_P(UartOnTheBulkEndpoints, RunsAtTheChipsRate) {
  serve(board_.path());
  ASSERT_EQ(torvik({"fuses", "intern8"}).status, 0);
  const auto flash = torvik({"flash", DEMO_HEX});
  ASSERT_EQ(flash.status, 0) << flash.out << flash.err;
  if (*GetParam() != '\0') ::setenv("TORVIK_USB_TIMING", GetParam(), 1);

  ftdi_context* ftdi = ftdi_new();
  ASSERT_NE(ftdi, nullptr);
  ASSERT_EQ(ftdi_usb_open(ftdi, 0x0403, 0x6001), 0) << ftdi_get_error_string(ftdi);
  EXPECT_EQ(ftdi_set_bitmode(ftdi, 0, BITMODE_RESET), 0);
  EXPECT_EQ(ftdi_set_baudrate(ftdi, 4800), 0);
  EXPECT_EQ(ftdi_tcioflush(ftdi), 0);
  const std::string greeting = "Hallo von TORVIK! Echo bereit.\r\n";
  const std::string garbled =
      ReadUartUntil(ftdi, [&](const std::string& h) { return h.size() >= 3 * greeting.size(); });
  EXPECT_GE(garbled.size(), 3 * greeting.size());
  EXPECT_FALSE(Contains(garbled, "Hallo")) << garbled;

  EXPECT_EQ(ftdi_set_baudrate(ftdi, 9600), 0);
  EXPECT_EQ(ftdi_tcioflush(ftdi), 0);
  const std::string heard =
      ReadUartUntil(ftdi, [&](const std::string& h) { return Contains(h, greeting); });
  EXPECT_TRUE(Contains(heard, greeting)) << heard;

  const std::string asked = "Echo 1234";
  EXPECT_EQ(ftdi_write_data(ftdi, reinterpret_cast<const unsigned char*>(asked.data()),
                            static_cast<int>(asked.size())),
            static_cast<int>(asked.size()));
  const std::string echoed =
      ReadUartUntil(ftdi, [&](const std::string& h) { return Contains(h, asked); });
  EXPECT_TRUE(Contains(echoed, asked)) << echoed;
  ftdi_usb_close(ftdi);
  ftdi_free(ftdi);
}

INSTANTIATE_TEST_SUITE_P(Timing, UartOnTheBulkEndpoints, testing::Values("", "chip"),
                         [](const auto& info) {
                           return std::string(*info.param != '\0' ? "ChipTime" : "NoTime");
                         });

// Sets the rate of the board's port as a terminal on /dev/ttyUSBn does.
bool SetTerminalRate(const std::string& port, speed_t rate) {
  const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios tio{};
  const bool set = ::tcgetattr(fd, &tio) == 0 && ::cfsetispeed(&tio, rate) == 0 &&
                   ::cfsetospeed(&tio, rate) == 0 && ::tcsetattr(fd, TCSANOW, &tio) == 0;
  ::close(fd);
  return set;
}

// What a plain libusb program reads of the chip's UART on bulk IN, the two
// status bytes of each 64-byte packet left out, until `done` holds of it or
// the generous deadline has passed.
template <typename Done>
std::string ReadBulkUartUntil(libusb_device_handle* handle, Done done) {
  std::string heard;
  const auto end = std::chrono::steady_clock::now() + test_support::kGenerousWait;
  unsigned char packets[512];
  while (!done(heard) && std::chrono::steady_clock::now() < end) {
    int moved = 0;
    if (libusb_bulk_transfer(handle, 0x81, packets, sizeof packets, &moved, 5000) != 0) break;
    for (int at = 0; at < moved; at += 64) {
      const int data = std::min(64, moved - at) - 2;
      if (data > 0) heard.append(reinterpret_cast<const char*>(packets + at + 2), data);
    }
  }
  return heard;
}

// While ftdi_sio is bound the rate a terminal sets on the board's port is
// the divisor the chip is given: a program that detaches ftdi_sio and reads
// in mode 0 without setting a rate of its own (libftdi1's open sets 9600)
// finds the terminal's, garbled at half the program's rate and clear at its
// own.
TEST_F(ServingDevice, TheTerminalsRateIsTheDivisorAProgramThatDetachesFinds) {
  serve(board_.path());
  ASSERT_EQ(torvik({"fuses", "intern8"}).status, 0);
  const auto flash = torvik({"flash", DEMO_HEX});
  ASSERT_EQ(flash.status, 0) << flash.out << flash.err;
  const std::string greeting = "Hallo von TORVIK! Echo bereit.\r\n";
  openHere();
  for (const speed_t rate : {B4800, B9600}) {
    ASSERT_TRUE(SetTerminalRate(device_->comPort(), rate));
    ASSERT_EQ(libusb_claim_interface(handle_, 0), 0);
    EXPECT_EQ(vendorOut(kSetBitMode, 0x0000), 0);
    const std::string heard = ReadBulkUartUntil(handle_, [&](const std::string& h) {
      return Contains(h, greeting) || h.size() >= 3 * greeting.size();
    });
    EXPECT_EQ(Contains(heard, greeting), rate == B9600) << heard;
    // Released, ftdi_sio is bound again (auto-detach), and detached anew at
    // the next claim.
    ASSERT_EQ(libusb_release_interface(handle_, 0), 0);
    EXPECT_EQ(libusb_kernel_driver_active(handle_, 0), 1);
  }
}

// One chip for every program: while another program holds the interface,
// this one is refused the claim and sees usbfs bound, as Linux shows it; its
// vendor requests reach the holder's chip; the `virtual` driver is told the
// device is not opened, as a second program on a real board would be.
TEST_F(ServingDevice, AClaimIsExclusiveAndOthersSeeTheHoldersChip) {
  serve(board_.path());
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  test_support::ChildEnd held;
  // The holder: a program of its own, forked before this one's bus exists.
  std::thread holder([&] {
    held = test_support::RunInChild(
        [&] {
          libusb_context* ctx = nullptr;
          if (libusb_init(&ctx) != 0) return 10;
          libusb_device_handle* h = libusb_open_device_with_vid_pid(ctx, 0x0403, 0x6001);
          if (h == nullptr) return 11;
          libusb_set_auto_detach_kernel_driver(h, 1);
          if (libusb_claim_interface(h, 0) != 0) return 12;
          // Asynchronous bit-bang, all pins outputs, 0x55 on them.
          if (libusb_control_transfer(h, kVendorOut, kSetBitMode, 0x01FF, 0, nullptr, 0, 5000) != 0)
            return 13;
          unsigned char pins = 0x55;
          int moved = 0;
          if (libusb_bulk_transfer(h, 0x02, &pins, 1, &moved, 5000) != 0 || moved != 1) return 14;
          char byte = 'c';
          if (::write(ready[1], &byte, 1) != 1) return 15;
          if (::read(release[0], &byte, 1) != 1) return 16;
          libusb_release_interface(h, 0);
          libusb_close(h);
          libusb_exit(ctx);
          return 0;
        },
        test_support::kGenerousWait);
    char end = 'e';
    (void)!::write(ready[1], &end, 1);  // wakes the reader below if the child failed early
  });
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ASSERT_EQ(said, 'c');

  openHere();
  EXPECT_EQ(libusb_kernel_driver_active(handle_, 0), 0);
  EXPECT_EQ(libusb_detach_kernel_driver(handle_, 0), LIBUSB_ERROR_NOT_FOUND);
  EXPECT_EQ(libusb_claim_interface(handle_, 0), LIBUSB_ERROR_BUSY);
  EXPECT_EQ(libusb_set_configuration(handle_, 1), LIBUSB_ERROR_BUSY);
  EXPECT_EQ(readPins(), 0x55);
  ::setenv("TORVIK_FTDI", "virtual", 1);
  const auto info = torvik({"info"});
  ::setenv("TORVIK_FTDI", "libftdi", 1);
  EXPECT_EQ(info.status, 1);
  EXPECT_TRUE(Contains(info.err, "FT_Open - Device not opened")) << info.err;

  char go = 'g';
  ASSERT_EQ(::write(release[1], &go, 1), 1);
  holder.join();
  EXPECT_TRUE(held.returned(0)) << held.exitCode << " " << held.setUpFail;
  // Once the holder has let go, the claim is this program's.
  int claimed = LIBUSB_ERROR_BUSY;
  const auto end = std::chrono::steady_clock::now() + test_support::kGenerousWait;
  while (claimed == LIBUSB_ERROR_BUSY && std::chrono::steady_clock::now() < end) {
    claimed = libusb_claim_interface(handle_, 0);
  }
  EXPECT_EQ(claimed, 0);
  EXPECT_EQ(libusb_release_interface(handle_, 0), 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

// A reset, purges and bit mode 0 from another program in the middle of a
// command change the chip under the tool, as on a real board (pyftdi's open
// sends them before it claims): the command must never report a success
// that is not true. `read` fails; `flash` fails or mends the flash in its
// second pass, and then the flash holds the file.
struct Disturbed {
  const char* name;
  std::vector<std::string> command;
  const char* midway;   // the progress bar's text once the command is under way
  const char* verdict;  // how its last line starts
  // The command writes everything again from a new reset pulse when its
  // verify differs (the flash's second pass).
  bool mends;
};

// The board tool with stdout and stderr on a terminal, as a user starts it
// there (its progress bar shows then); stdin /dev/null.
pid_t StartOnTerminal(const std::vector<std::string>& args, const std::string& terminal) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  std::vector<char*> argv{const_cast<char*>(TORVIK_EXE)};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, TORVIK_EXE, &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  return spawned == 0 ? pid : -1;
}

class DisturbedCommand : public ServingDevice, public testing::WithParamInterface<Disturbed> {};

TEST_P(DisturbedCommand, EndsInFehlerNeverOk) {
  serve(board_.path());
  // An 8 MHz target, and the chip's own time: the command lasts long enough
  // to be met in its middle.
  ASSERT_EQ(torvik({"fuses", "intern8"}).status, 0);
  openHere();
  ::setenv("TORVIK_USB_TIMING", "chip", 1);
  std::vector<std::string> args = GetParam().command;
  for (auto& arg : args) {
    if (arg == "OUT") arg = (files_.path() / "read.hex").string();
  }
  // On a terminal, so that the progress bar tells how far it has come.
  test_support::PtyPeer terminal;
  const pid_t command = StartOnTerminal(args, terminal.slavePath());
  ::unsetenv("TORVIK_USB_TIMING");
  ASSERT_GT(command, 0);
  const std::string shown =
      test_support::Text(terminal.readUntil(GetParam().midway, test_support::kGenerousWait));
  ASSERT_TRUE(Contains(shown, GetParam().midway)) << shown;
  EXPECT_EQ(vendorOut(kReset, 1), 0);  // purge what waits for the pins
  EXPECT_EQ(vendorOut(kReset, 2), 0);  // purge the samples
  EXPECT_EQ(vendorOut(kReset, 0), 0);
  EXPECT_EQ(vendorOut(kSetBitMode, 0x0000), 0);  // back to UART: RESET let go
  // The verdict is the command's last line.
  std::string said =
      test_support::Text(terminal.readUntil(GetParam().verdict, test_support::kGenerousWait));
  said += test_support::Text(terminal.readUntil('\n', test_support::kGenerousWait));
  int status = 0;
  ASSERT_TRUE(test_support::EndsWithin(command, test_support::kGenerousWait, &status));
  ASSERT_TRUE(WIFEXITED(status)) << status << said;
  if (GetParam().mends && WEXITSTATUS(status) == 0) {
    // The flash's second pass starts from a new reset pulse and writes
    // everything again: its "ok" must be true of the flash.
    EXPECT_TRUE(Contains(said, std::string(GetParam().verdict) + "ok")) << said;
    const auto verify = torvik({"verify", DEMO_HEX});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    return;
  }
  EXPECT_EQ(WEXITSTATUS(status), 1) << said;
  EXPECT_TRUE(Contains(said, std::string(GetParam().verdict) + "Fehler")) << said;
  EXPECT_FALSE(Contains(said, ": ok")) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DisturbedCommand,
    testing::Values(Disturbed{"Read", {"read", "OUT"}, " 1/256 Seiten", "Lesen: ", false},
                    Disturbed{"Flash", {"flash", DEMO_HEX}, " 1/4 Seiten", "Flash: ", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The pin pace a program asks for reaches the device's chip, and the
// device's records say what it did to the target: at pace 16 a factory
// 1 MHz target misses SCK phases of the window's pacing, at pace 4 it sees
// none.
struct PaceCase {
  const char* pace;
  bool violations;
};

class PaceOnTheDevice : public ServingDevice, public testing::WithParamInterface<PaceCase> {};

TEST_P(PaceOnTheDevice, IsTheProgramsAndItsViolationsAreTheDevicesRecord) {
  serve(board_.path());
  ::setenv("TORVIK_USB_PACE", GetParam().pace, 1);
  openHere();  // this program's connection brings the pace
  ASSERT_NE(vboard::TheEmulatedUsbBus().servingDevice(), nullptr);
  // The window's pacing writes at 38400, which a factory 1 MHz target takes
  // at pace 4 and not at pace 16; the command line's own pacing would take
  // its clock-safe rate and record nothing at either pace.
  const auto flash = torvik({"--paced", "flash", DEMO_HEX});
  EXPECT_EQ(flash.status == 0, !GetParam().violations) << flash.err;
  std::vector<std::string> violations;
  {
    const std::lock_guard lock(vboard::UsbBusLock());
    violations = vboard::TheEmulatedUsbBus().servingDevice()->violations();
  }
  EXPECT_EQ(!violations.empty(), GetParam().violations) << violations.size();
}

INSTANTIATE_TEST_SUITE_P(Paces, PaceOnTheDevice,
                         testing::Values(PaceCase{"4", false}, PaceCase{"16", true}),
                         [](const auto& info) { return std::string("Pace") + info.param.pace; });

// The socket found in the folder named is trusted only when the device on
// it serves that very folder: a link to another folder's socket reaches
// another board, so the chip stays in this process.
TEST_F(ServingDevice, ADeviceOfAnotherFolderIsNeverReached) {
  serve(board_.path());
  test_support::TempFolder other;
  ASSERT_EQ(::chmod(other.path().c_str(), 0700), 0);
  ASSERT_EQ(::link((board_.path() / "usb.sock").c_str(), (other.path() / "usb.sock").c_str()), 0);
  ::setenv("TORVIK_VIRTUAL_BOARD", other.path().c_str(), 1);
  openHere();
  EXPECT_EQ(vboard::TheEmulatedUsbBus().servingDevice(), nullptr);
  ASSERT_EQ(vboard::TheEmulatedUsbBus().devices().size(), 1u);
  EXPECT_EQ(vboard::TheEmulatedUsbBus().devices()[0]->board().nvmFolder(), other.path());
}

TEST_F(ServingDevice, ASymlinkedSocketIsNeverFollowed) {
  serve(board_.path());
  test_support::TempFolder other;
  ASSERT_EQ(::chmod(other.path().c_str(), 0700), 0);
  fs::create_symlink(board_.path() / "usb.sock", other.path() / "usb.sock");
  ::setenv("TORVIK_VIRTUAL_BOARD", other.path().c_str(), 1);
  openHere();
  EXPECT_EQ(vboard::TheEmulatedUsbBus().servingDevice(), nullptr);
}

// A folder whose path is longer than a socket's name may be is served and
// reached all the same.
TEST_F(ServingDevice, AFolderWithALongPathIsServedToo) {
  fs::path folder = board_.path();
  while (folder.string().size() < 200) folder /= std::string(40, 'f');
  fs::create_directories(folder);
  serve(folder);
  openHere();
  ASSERT_NE(vboard::TheEmulatedUsbBus().servingDevice(), nullptr);
  EXPECT_EQ(libusb_claim_interface(handle_, 0), 0);
  EXPECT_EQ(libusb_release_interface(handle_, 0), 0);
}

// Once the device has stopped, the chip is unplugged for a program that
// reached it; a program started then has the chip in its own process.
TEST_F(ServingDevice, ADeviceThatStopsUnplugsItsChip) {
  serve(board_.path());
  openHere();
  ASSERT_EQ(libusb_claim_interface(handle_, 0), 0);
  EXPECT_EQ(WEXITSTATUS(device_->stop()), 0);
  EXPECT_EQ(readPins(), -1);
  EXPECT_EQ(libusb_kernel_driver_active(handle_, 0), LIBUSB_ERROR_NO_DEVICE);
  const auto info = torvik({"info"});
  EXPECT_EQ(info.status, 0) << info.err;
}

}  // namespace

namespace {

// Several boards at once, one device per folder: the first has the
// `virtual` driver's socket, and each serves its own folder's chip to the
// programs on the stand-in.
TEST_F(ServingDevice, TwoDevicesServeTheirOwnFoldersAtOnce) {
  serve(board_.path());
  test_support::TempFolder second;
  ::setenv("TORVIK_VIRTUAL_BOARD", second.path().c_str(), 1);
  testing::internal::CaptureStderr();
  test_support::DeviceProcess other(VIRTUAL_BOARD_EXE, "COM port: ", {"--unpaced"});
  ASSERT_TRUE(other.started());
  openHere();
  ASSERT_NE(vboard::TheEmulatedUsbBus().servingDevice(), nullptr);
  const auto fuses = torvik({"fuses", "intern8"});
  EXPECT_EQ(fuses.status, 0) << fuses.err;
  EXPECT_TRUE(Contains(ReadText(second.path() / "fuses.txt"), "low=0xA4"));
  EXPECT_FALSE(Contains(ReadText(board_.path() / "fuses.txt"), "low=0xA4"));
  EXPECT_EQ(WEXITSTATUS(other.stop()), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Contains(said, "dieses Board bedient nur Programme am libusb-Ersatz")) << said;
}

// In a list of boards, a folder a device serves is that device's chip,
// named by the number the folder keeps; the list's other folders are chips
// of the program's own process. A chip of its own on the served folder
// could not be claimed (the device holds board.lock), so both boards taking
// the fuses shows whose chip each was.
TEST_F(ServingDevice, AListedFolderADeviceServesIsTheDevicesChipUnderItsNumber) {
  std::ofstream(board_.path() / "serial.txt") << "VB000002\n";
  serve(board_.path());
  test_support::TempFolder second;
  ASSERT_EQ(::chmod(second.path().c_str(), 0700), 0);
  ::setenv("TORVIK_VIRTUAL_BOARDS", (board_.path().string() + ":" + second.path().string()).c_str(),
           1);
  const auto listed = torvik({"list"});
  const auto fuses = torvik({"fuses", "--all", "intern8"});
  ::unsetenv("TORVIK_VIRTUAL_BOARDS");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_TRUE(Contains(listed.err, "VB000002")) << listed.err;
  EXPECT_TRUE(Contains(listed.err, "VB000001")) << listed.err;
  EXPECT_EQ(fuses.status, 0) << fuses.err;
  EXPECT_TRUE(Contains(ReadText(board_.path() / "fuses.txt"), "low=0xA4")) << fuses.err;
  EXPECT_TRUE(Contains(ReadText(second.path() / "fuses.txt"), "low=0xA4")) << fuses.err;
  EXPECT_EQ(ReadText(second.path() / "serial.txt"), "VB000001\n");
}

}  // namespace

namespace {

// A change the device's folder cannot take (a full disk, for the device
// alone) fails the command that made it, with the board's line on the
// command's stderr, as with the chip in the command's own process.
TEST_F(ServingDevice, AChangeTheFolderCannotStoreFailsTheCommandWithTheBoardsLine) {
  serve(board_.path());  // the factory files, stored
  ASSERT_EQ(WEXITSTATUS(device_->stop()), 0);
  device_.reset();
  {
    // Room for the EEPROM Chip Erase clears, none for the flash; the device
    // keeps the limit it started with.
    test_support::FileSizeLimit fullDisk(4096);
    serve(board_.path());
  }
  const auto flash = torvik({"flash", DEMO_HEX});
  EXPECT_EQ(flash.status, 1) << flash.out << flash.err;
  EXPECT_TRUE(Contains(flash.err, "virtuelles Board: Flash nicht gespeichert: flash.bin in " +
                                      board_.path().string() + " lässt sich nicht schreiben (" +
                                      std::strerror(EFBIG) + ")"))
      << flash.err;
}

}  // namespace

namespace {

// The `virtual` driver's client holds the chip: a claim on the stand-in is
// refused, as another program's would be, until the client lets go.
TEST_F(ServingDevice, TheVirtualDriversOpenChipMakesTheClaimBusy) {
  serve(board_.path());
  test_support::RecordedNotes notes;
  ftdi::remote::RemoteFtdiDriver driver(notes);
  ftdi::FtHandle chip = nullptr;
  ASSERT_EQ(driver.open(0, &chip), ftdi::FT_OK);
  openHere();
  EXPECT_EQ(libusb_claim_interface(handle_, 0), LIBUSB_ERROR_BUSY);
  EXPECT_EQ(driver.close(chip), ftdi::FT_OK);
  EXPECT_EQ(libusb_claim_interface(handle_, 0), 0);
  EXPECT_EQ(libusb_release_interface(handle_, 0), 0);
}

// A program that ends while it holds the claim (without releasing or
// closing) gives the chip back, as usbfs does when its descriptor closes.
TEST_F(ServingDevice, AProgramThatEndsHoldingTheClaimGivesItBack) {
  serve(board_.path());
  const auto held = test_support::RunInChild(
      [] {
        libusb_context* ctx = nullptr;
        if (libusb_init(&ctx) != 0) return 10;
        libusb_device_handle* h = libusb_open_device_with_vid_pid(ctx, 0x0403, 0x6001);
        if (h == nullptr) return 11;
        libusb_set_auto_detach_kernel_driver(h, 1);
        return libusb_claim_interface(h, 0) == 0 ? 0 : 12;
      },
      test_support::kGenerousWait);
  ASSERT_TRUE(held.returned(0)) << held.exitCode << held.setUpFail;
  openHere();
  int claimed = LIBUSB_ERROR_BUSY;
  const auto end = std::chrono::steady_clock::now() + test_support::kGenerousWait;
  while (claimed == LIBUSB_ERROR_BUSY && std::chrono::steady_clock::now() < end) {
    claimed = libusb_claim_interface(handle_, 0);
  }
  EXPECT_EQ(claimed, 0);
}

}  // namespace
