// `torvik flash` and `torvik --paced flash` through `RunTorvik` (the very
// function main calls) and Debian's libftdi1 on an emulated FT232R with an
// 8 MHz target: what reached its pins is the pin stream of the upload the
// pacing names, as the same upload leaves it on a board model of its own.
// The default's pages go at the target's clock rate, --paced's at the
// window's 38400.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "isp/flash_upload.h"
#include "isp/isp_link.h"
#include "isp/read_back_rate.h"
#include "tests/isp_flash/upload_test_support.h"
#include "tests/isp_hex/hex_record_text.h"
#include "tests/usb/emulated_chip.h"
#include "tests/usb/torvik_run.h"

namespace {

using isp_test::TempFolder;

constexpr char kFuses8MHz[] = "low=0xA4\nhigh=0x99\n";

// Pages 0 and 2 carry data, page 1 is blank.
const std::string kTwoPages = isp_test::Lines(
    {isp_test::DataRecord(0x0000, isp_test::Bytes(16, 0x10)),
     isp_test::DataRecord(0x0100, isp_test::Bytes(16, 0x93)), isp_test::kEndRecord});

struct Pin {
  std::uint8_t value;
  std::uint8_t mode;
  std::uint32_t rate;
  bool operator==(const Pin&) const = default;
};

std::vector<Pin> PinStream(const vboard::VirtualBoard& board) {
  std::vector<Pin> pins;
  for (const vboard::PinWrite& w : board.pinWrites()) pins.push_back({w.value, w.mode, w.rate});
  return pins;
}

// The rates the pages were streamed at: asynchronous writes other than the
// single drives of a line.
std::set<std::uint32_t> PageRates(const vboard::VirtualBoard& board) {
  std::set<std::uint32_t> rates;
  for (const vboard::PinWrite& w : board.pinWrites()) {
    if (w.mode == ftdi::kBitModeAsyncBang && w.rate != isp::kSingleStateRate) rates.insert(w.rate);
  }
  return rates;
}

TEST(PacedCommandLine, PacedReachesThePinsAsTheWindowsUploadTheDefaultAsTheFastOne) {
  ::setenv("TORVIK_FTDI", "libftdi", 1);
  ::unsetenv("TORVIK_FTDI_DEVICE");
  TempFolder files;
  const std::string hex = (files.path() / "two-pages.hex").string();
  std::ofstream(hex, std::ios::binary) << kTwoPages;

  struct Row {
    bool paced;
    isp::Pacing pacing;
    std::uint32_t pageRate;
  };
  const auto fast = static_cast<std::uint32_t>(isp::FastestSafeReadRate(8'000'000));
  ASSERT_GT(fast, static_cast<std::uint32_t>(isp::kPageRate));
  for (const Row row : {Row{false, isp::Pacing::kDatasheet, fast},
                        Row{true, isp::Pacing::kWindow, isp::kPageRate}}) {
    SCOPED_TRACE(row.paced ? "--paced" : "the default");
    TempFolder referenceFolder;
    std::ofstream(referenceFolder.path() / "fuses.txt") << kFuses8MHz;
    vboard::VirtualBoard reference(referenceFolder.path());
    {
      isp_test::UploadSession session(reference);
      session.loadHexText(kTwoPages);
      isp_test::UploadRecorder view;
      isp::ProgramFlash(session.programmer(), view, row.pacing);
      ASSERT_EQ(view.status(), "  ok  ");
    }

    usb_test::EmulatedChips bus({"VB000001"}, {}, kFuses8MHz);
    std::vector<std::string> args{"flash", hex};
    if (row.paced) args.insert(args.begin(), "--paced");
    const usb_test::TorvikRun run = usb_test::RunTorvikCommand(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Flash: ok\n"), std::string::npos) << run.err;

    const vboard::VirtualBoard& board = bus.board();
    EXPECT_TRUE(PinStream(board) == PinStream(reference));
    EXPECT_EQ(PageRates(board), std::set<std::uint32_t>{row.pageRate});
    EXPECT_EQ(isp_test::BoardFlashBytes(board), isp_test::BoardFlashBytes(reference));
    EXPECT_EQ(board.violations(), std::vector<std::string>{});
  }
}

}  // namespace
