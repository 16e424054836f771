// `torvik flash --all` and its kin on several emulated FT232R boards through
// Debian's libftdi1, in this process (the very function main calls, with
// the driver choice passed as a value): each board on its own thread and
// driver, its own faults, its own result in the closing table; what one
// board is sent never reaches another; a stop signal lets every target go.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ftdi/driver_choice.h"
#include "isp/atmega32.h"
#include "isp/flash_upload.h"
#include "isp/hex_writer.h"
#include "isp/read_out_command.h"
#include "shell/cli/run_command_line.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/usb/emulated_chip.h"
#include "tests/usb/watched_err.h"
#include "virtualboard/ft232r_usb/usb_bus_lock.h"
#include "virtualboard/libusb_standin/event_interrupts.h"

namespace {

using usb_test::EmulatedChips;
using usb_test::WatchedErr;

constexpr int kImagePages = 64;
constexpr int kPageBytes = 2 * isp::PageWords;

// A flash whose every byte tells which board it belongs to.
std::vector<std::uint8_t> BoardPattern(int board) {
  std::vector<std::uint8_t> flash(isp::kFlashSize);
  for (std::size_t a = 0; a < flash.size(); ++a) {
    flash[a] = static_cast<std::uint8_t>((a * 13 + static_cast<std::size_t>(board) * 71) ^ 0x5A);
  }
  return flash;
}

// The file the boards are programmed with: 64 pages, the rest erased.
std::vector<std::uint8_t> Image() {
  std::vector<std::uint8_t> flash(isp::kFlashSize, 0xFF);
  for (std::size_t a = 0; a < std::size_t{kImagePages * kPageBytes}; ++a) {
    flash[a] = static_cast<std::uint8_t>(a * 7 + 3);
  }
  return flash;
}

std::vector<std::uint8_t> FlashOf(vboard::VirtualBoard& board) {
  return {board.flash().begin(), board.flash().end()};
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ToolRun {
  int status = -1;
  std::string err;
};

// The command as main runs it on the emulated bus; `terminal`: stderr
// redraws the boards' lines in place.
ToolRun Torvik(const std::vector<std::string>& args, bool terminal = false,
               const std::function<void(WatchedErr&)>& watch = {}) {
  WatchedErr watched;
  if (watch) watch(watched);
  std::ostream err(&watched);
  std::ostringstream out;
  ToolRun run;
  run.status = cli::RunCommandLine(args, ftdi::DriverChoice{"libftdi", ""}, out, err, terminal);
  run.err = watched.text();
  return run;
}

// The closing table's rows, by the board they begin with.
std::string TableRow(const std::string& err, const std::string& board) {
  const std::size_t table = err.rfind("Board ");
  if (table == std::string::npos) return {};
  std::istringstream rows(err.substr(table));
  for (std::string row; std::getline(rows, row);) {
    if (!row.empty() && row.back() == '\r') row.pop_back();
    if (row.rfind(board + " ", 0) == 0) return row;
  }
  return {};
}

// Under the bus's lock, as the stand-in itself touches a device.
void Unplug(vboard::Ft232rUsbDevice& chip) {
  const std::lock_guard<vboard::UsbBusMutex> lock(vboard::UsbBusLock());
  chip.unplug();
}

class AllBoards : public ::testing::Test {
 protected:
  std::string writeImage() {
    const std::vector<std::uint8_t> image = Image();
    const std::filesystem::path file = files_.path() / "klasse.hex";
    std::ofstream(file, std::ios::binary) << isp::IntelHexText(image);
    return file.string();
  }
  test_support::TempFolder files_{"keldra-all"};
};

// Four boards: one whose target never answers, one unplugged halfway
// through its pages. The other two are programmed whole, the table names
// both failures, the silent board's flash is as it was, and the unplugged
// one holds nothing but the file's pages and erased ones.
TEST_F(AllBoards, TwoBoardsFailTheirOwnWayAndTheOtherTwoAreProgrammed) {
  vboard::BoardFaults silent;
  silent.silentTarget = true;
  const auto chips = EmulatedChips::WithBoards({{"VB000001", {}, BoardPattern(1)},
                                                {"VB000002", silent, BoardPattern(2)},
                                                {"VB000003", {}, BoardPattern(3)},
                                                {"VB000004", {}, BoardPattern(4)}});
  EmulatedChips& bus = *chips;
  const std::string file = writeImage();
  // A quarter of its bar drawn: the third board is pulled out.
  const ToolRun run = Torvik({"flash", "--all", file}, true, [&](WatchedErr& err) {
    err.when("VB000003  schreiben [####", [&] { Unplug(bus.chip(2)); });
  });

  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(TableRow(run.err, "VB000001").rfind("VB000001   ok ", 0), 0u) << run.err;
  EXPECT_EQ(TableRow(run.err, "VB000004").rfind("VB000004   ok ", 0), 0u) << run.err;
  EXPECT_NE(TableRow(run.err, "VB000002").find("Fehler: keine Antwort vom ATmega32"),
            std::string::npos)
      << run.err;
  EXPECT_NE(TableRow(run.err, "VB000003").find("Fehler: FT_"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Flash: 2 von 4 Boards ok"), std::string::npos) << run.err;

  const std::vector<std::uint8_t> image = Image();
  EXPECT_TRUE(FlashOf(bus.board(0)) == image);
  EXPECT_TRUE(FlashOf(bus.board(3)) == image);
  EXPECT_TRUE(FlashOf(bus.board(1)) == BoardPattern(2)) << "the silent board was written";
  const std::vector<std::uint8_t> pulled = FlashOf(bus.board(2));
  int written = 0;
  for (int page = 0; page < isp::kFlashPages; ++page) {
    const auto at = pulled.begin() + page * kPageBytes;
    const bool erased = std::all_of(at, at + kPageBytes, [](std::uint8_t b) { return b == 0xFF; });
    const bool file = std::equal(at, at + kPageBytes, image.begin() + page * kPageBytes);
    EXPECT_TRUE(erased || file) << "page " << page << " of the unplugged board";
    if (file && page < kImagePages) ++written;
  }
  EXPECT_GT(written, 0);
  EXPECT_LT(written, kImagePages) << "the unplug came after the last page";
  for (int k : {0, 1, 3}) {
    EXPECT_TRUE(bus.chip(k).kernelDriverBound()) << "board " << k << ": ftdi_sio back";
    EXPECT_TRUE(bus.board(k).targetRunning()) << "board " << k << ": the target is let go";
  }
}

// read --all: each board's flash in a file named after it, never another's.
TEST_F(AllBoards, ReadPutsEachBoardsFlashIntoAFileNamedAfterIt) {
  const auto bus = EmulatedChips::WithBoards({{"VB000001", {}, BoardPattern(1)},
                                              {"KELDRA/42", {}, BoardPattern(2)},
                                              {"VB000003", {}, BoardPattern(3)}});
  const std::string file = (files_.path() / "klasse.hex").string();
  const ToolRun run = Torvik({"read", "--all", file});
  ASSERT_EQ(run.status, 0) << run.err;
  const char* files[] = {"klasse-VB000001.hex", "klasse-KELDRA_42.hex", "klasse-VB000003.hex"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(ReadText(files_.path() / files[k]), isp::IntelHexText(BoardPattern(k + 1)))
        << files[k];
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_NE(run.err.find("KELDRA/42: Lesen: ok\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Lesen: 3 von 3 Boards ok\n"), std::string::npos) << run.err;
}

// --device names the boards --all serves, in the order named (a name given
// twice once); one not attached fails its own row with the usual hint.
// Without --all a repeated --device is a usage error that opens nothing.
TEST_F(AllBoards, DeviceChoosesTheBoards) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<bool> opened;
    std::vector<std::string> rows;  // the table's boards, in order
  };
  const std::vector<Row> rows = {
      {"every board",
       {"info", "--all"},
       0,
       {true, true, true},
       {"VB000001", "VB000002", "VB000003"}},
      {"two named",
       {"info", "--all", "--device", "VB000003", "--device=VB000001", "--device", "VB000003"},
       0,
       {true, false, true},
       {"VB000003", "VB000001"}},
      {"one not attached",
       {"--device", "VB000002", "fuses", "--all", "intern8", "--device", "NOPE"},
       1,
       {false, true, false},
       {"VB000002", "NOPE"}},
      {"repeated without --all",
       {"info", "--device", "VB000001", "--device", "VB000002"},
       2,
       {false, false, false},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EmulatedChips bus(std::vector<std::string>{"VB000001", "VB000002", "VB000003"});
    const ToolRun run = Torvik(row.args);
    EXPECT_EQ(run.status, row.status) << run.err;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(bus.chip(k).kernelDetaches() > 0, row.opened[static_cast<std::size_t>(k)])
          << "chip " << k << ": " << run.err;
      EXPECT_TRUE(bus.chip(k).kernelDriverBound());
    }
    std::size_t at = run.err.rfind("Board ");
    for (const std::string& board : row.rows) {
      at = run.err.find("\n" + board + " ", at);
      EXPECT_NE(at, std::string::npos) << board << ": " << run.err;
    }
    if (row.status == 1) {
      EXPECT_NE(run.err.find("NOPE: Hinweis: kein FT232R mit der Seriennummer NOPE angesteckt"),
                std::string::npos)
          << run.err;
      EXPECT_NE(TableRow(run.err, "NOPE").find("Fehler: FT_Open"), std::string::npos) << run.err;
      EXPECT_EQ(bus.board(1).fuseLow(), 0xA4) << "the attached board got its fuses";
    }
    if (row.status == 2) {
      EXPECT_NE(run.err.find("--device mehrmals gibt es nur mit --all"), std::string::npos)
          << run.err;
    }
  }
}

TEST_F(AllBoards, AnEmptyBusHasNoBoardToServe) {
  EmulatedChips bus(std::vector<std::string>{});
  const ToolRun run = Torvik({"fuses", "--all", "boot"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("Fehler: kein FT232R gefunden\nHinweis: kein FT232R am USB gefunden"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("\nFuses: Bootloader 0x3C00: Fehler\n"), std::string::npos) << run.err;
}

// Ctrl+C (and every other stop signal) while all four write their pages:
// each board stops at its next chip call and lets its target go, ftdi_sio
// gets every chip back, and the tool ends with 128 + the signal's number.
// In a child of its own: the stop signals' handlers and their note stay for
// the life of a process.
TEST_F(AllBoards, AStopSignalLetsEveryTargetGo) {
  const std::string file = writeImage();
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const test_support::ChildEnd end = test_support::RunInChild(
        [&] {
          EmulatedChips bus(
              std::vector<std::string>{"VB000001", "VB000002", "VB000003", "VB000004"});
          const ToolRun run = Torvik({"flash", "--all", file}, true, [&](WatchedErr& err) {
            err.when("VB000002  schreiben [####", [signal] { std::raise(signal); });
          });
          EXPECT_EQ(run.status, 128 + signal) << run.err;
          EXPECT_NE(run.err.find("Fehler: abgebrochen"), std::string::npos) << run.err;
          EXPECT_NE(TableRow(run.err, "VB000002").find("Fehler: abgebrochen"), std::string::npos)
              << run.err;
          EXPECT_EQ(vboard::usb::TransfersOnTheirWay(), 0u);
          for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(bus.chip(k).kernelDriverBound()) << "board " << k << ": " << run.err;
            EXPECT_TRUE(bus.board(k).targetRunning()) << "board " << k << ": " << run.err;
          }
          return ::testing::Test::HasFailure() ? 1 : 0;
        },
        std::chrono::minutes(3));
    EXPECT_TRUE(end.setUpFail.empty()) << end.setUpFail;
    EXPECT_FALSE(end.hung);
    EXPECT_EQ(end.signal, 0) << "the child ended by a signal";
    EXPECT_EQ(end.exitCode, 0) << "the child's checks failed (its output above)";
  }
}

// A second Ctrl+C ends the tool at once: every board's temporary file of
// read --all goes with it, not only the last one made.
TEST_F(AllBoards, ASecondCtrlCLeavesNoBoardsTemporaryFile) {
  const std::string file = (files_.path() / "klasse.hex").string();
  const test_support::ChildEnd end = test_support::RunInChild(
      [&] {
        EmulatedChips bus(std::vector<std::string>{"VB000001", "VB000002", "VB000003"});
        Torvik({"read", "--all", file}, true, [](WatchedErr& err) {
          err.when("VB000002  lesen     [####", [] { std::raise(SIGINT); });
          err.when("Fehler: abgebrochen", [] { std::raise(SIGINT); });
        });
        return 0;
      },
      std::chrono::minutes(3));
  EXPECT_TRUE(end.setUpFail.empty()) << end.setUpFail;
  EXPECT_EQ(end.signal, SIGINT) << "exit code " << end.exitCode;
  for (const auto& entry : std::filesystem::directory_iterator(files_.path())) {
    ADD_FAILURE() << "left behind: " << entry.path();
  }
}

}  // namespace
