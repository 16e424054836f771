// The `torvik` program on the libusb stand-in (loaded through
// LD_LIBRARY_PATH, as a user runs it) with TORVIK_VIRTUAL_BOARDS: one chip
// per folder of the list, each by the serial number its folder keeps, in
// whatever order the folders are listed; a folder whose serial file is not
// the board's own is left off with a line, and `flash --all` programs the
// others and nothing of it.
#include <sys/stat.h>

#include "tests/cli/board_fixture.h"

namespace {

using namespace cli_test;

std::string ListOf(const std::vector<fs::path>& folders) {
  std::string list;
  for (const fs::path& f : folders) list += (list.empty() ? "" : ":") + f.string();
  return list;
}

TEST(BoardListOnStandin, EachFolderOfTheListIsAChipByTheNumberItKeepsInAnyOrder) {
  test_support::TempFolder root("keldra-board-list");
  const fs::path a = root.path() / "a", b = root.path() / "b", c = root.path() / "c";
  test_support::TempFolder files;
  const fs::path firmware = files.path() / "firmware.hex";
  std::ofstream(firmware, std::ios::binary) << kFirmware;
  ::setenv("TORVIK_FTDI", "libftdi", 1);
  ::setenv("LD_LIBRARY_PATH", USB_STANDIN_DIR, 1);
  ::unsetenv("TORVIK_VIRTUAL_BOARD");
  ::unsetenv("TORVIK_USB_TIMING");

  ::setenv("TORVIK_VIRTUAL_BOARDS", ListOf({a, b, c}).c_str(), 1);
  ToolRun run = RunTool(TORVIK_EXE, {"list"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string listed = run.out + run.err;
  EXPECT_LT(listed.find("VB000001  FTDI FT232R USB UART"),
            listed.find("VB000002  FTDI FT232R USB UART"));
  EXPECT_LT(listed.find("VB000002"), listed.find("VB000003  FTDI FT232R USB UART"));
  EXPECT_EQ(ReadText(c / "serial.txt"), "VB000003\n");

  // Another order, and b's serial file a FIFO someone put there.
  ::unlink((b / "serial.txt").c_str());
  ASSERT_EQ(::mkfifo((b / "serial.txt").c_str(), 0600), 0);
  ::setenv("TORVIK_VIRTUAL_BOARDS", ListOf({c, b, a}).c_str(), 1);
  run = RunTool(TORVIK_EXE, {"flash", "--all", firmware.string()});
  ::unsetenv("TORVIK_VIRTUAL_BOARDS");
  ::unsetenv("LD_LIBRARY_PATH");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(HasLine(run.err, "virtuelles Board: " + (b / "serial.txt").string() +
                                   " ist eine FIFO, keine Datei; bitte entfernen, dann bekommt "
                                   "das Board eine neue; dieses Board fehlt am Bus"))
      << run.err;
  EXPECT_TRUE(HasLine(run.err, "Flash: 2 von 2 Boards ok")) << run.err;
  EXPECT_LT(run.err.find("VB000003: Flash: ok"), std::string::npos) << run.err;
  EXPECT_LT(run.err.find("VB000001: Flash: ok"), std::string::npos) << run.err;
  EXPECT_EQ(ReadBinary(a / "flash.bin"), FirmwareImage());
  EXPECT_EQ(ReadBinary(c / "flash.bin"), FirmwareImage());
  EXPECT_NE(ReadBinary(b / "flash.bin"), FirmwareImage()) << "the left-off board was not touched";
}

}  // namespace
