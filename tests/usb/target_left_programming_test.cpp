// `torvik read` and `torvik verify` through `RunTorvik` and Debian's libftdi1
// on an emulated FT232R whose lines another program lets go halfway through
// (BoardFaults::releasedAfterWrites): the target leaves programming mode and
// the rest reads as the undriven line. The command must fail with the line
// that says so, not end in "ok" with a file of 0xFF.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "isp/target_identity.h"
#include "tests/isp_hex/hex_record_text.h"
#include "tests/support/temp_folder.h"
#include "tests/usb/emulated_chip.h"
#include "tests/usb/torvik_run.h"

namespace {

namespace fs = std::filesystem;

bool HasLine(const std::string& text, const std::string& line) {
  return text.find(line + "\n") != std::string::npos;
}

TEST(TargetLeftProgrammingMode, ReadAndVerifyEndInFehlerWithTheReason) {
  ::setenv("TORVIK_FTDI", "libftdi", 1);
  ::unsetenv("TORVIK_FTDI_DEVICE");
  test_support::TempFolder files;
  // A file of 0xFF that an erased flash holds: compared with the undriven
  // line it would pass.
  std::string erased;
  for (int a = 0; a < 0x800; a += 16) {
    erased +=
        isp_test::DataRecord(static_cast<std::uint16_t>(a), std::vector<std::uint8_t>(16, 0xFF)) +
        "\n";
  }
  const fs::path erasedHex = files.path() / "erased.hex";
  std::ofstream(erasedHex, std::ios::binary) << erased + isp_test::kEndRecord + "\n";
  const fs::path out = files.path() / "out.hex";

  struct Row {
    std::vector<std::string> args;
    const char* last;
  };
  const std::string changed =
      "Fehler: " + isp::TargetChangedText({{0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
                                          {isp::kAtmega32Signature, {0xE1, 0x99, 0xFF}});
  for (const Row& row : {Row{{"read", out.string()}, "Lesen: Fehler"},
                         Row{{"verify", erasedHex.string()}, "Prüfen: Fehler"}}) {
    SCOPED_TRACE(row.args.front());
    std::size_t writes = 0;
    {
      usb_test::EmulatedChips bus;
      const usb_test::TorvikRun clean = usb_test::RunTorvikCommand(row.args);
      ASSERT_EQ(clean.status, 0) << clean.err;
      const auto& calls = bus.board().calls();
      writes = static_cast<std::size_t>(std::count_if(
          calls.begin(), calls.end(), [](const vboard::ChipCall& c) { return c.name == "write"; }));
      ASSERT_GT(writes, 100u);
    }
    fs::remove(out);

    usb_test::EmulatedChips bus({"VB000001"},
                                {.releasedAfterWrites = static_cast<int>(writes / 2)});
    const usb_test::TorvikRun run = usb_test::RunTorvikCommand(row.args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(HasLine(run.err, changed)) << run.err;
    EXPECT_TRUE(HasLine(run.err, row.last)) << run.err;
    EXPECT_EQ(run.err.find(": ok"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out)) << "no file from a read that failed";
    EXPECT_TRUE(bus.board().targetRunning());
  }
}

}  // namespace
