// Which chip a command programs when several FT232R are attached, through
// `RunTorvik` (the very function main calls) and Debian's libftdi1 on two
// emulated boards: --device names it for one command, in the place of the
// TORVIK_FTDI_DEVICE the program read at its start; without --device the
// variable names it; without either, the first chip on the bus is taken.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "shell/torvik_program.h"
#include "tests/usb/emulated_chip.h"

namespace {

TEST(DeviceChoice, DeviceNamesTheChipInThePlaceOfTorvikFtdiDevice) {
  struct Row {
    const char* what;
    const char* variable;  // TORVIK_FTDI_DEVICE; unset when nullptr
    std::vector<std::string> args;
    int status;
    int chip;             // the one opened (0 or 1); -1 for none
    std::string missing;  // the serial number the hint names, when none opened
  };
  const std::vector<Row> rows = {
      {"neither: the first chip", nullptr, {"info"}, 0, 0, ""},
      {"the variable alone", "KELDRA42", {"info"}, 0, 1, ""},
      {"--device over the variable", "VB000001", {"--device", "KELDRA42", "info"}, 0, 1, ""},
      {"--device= after the command", nullptr, {"info", "--device=KELDRA42"}, 0, 1, ""},
      {"--device naming none attached",
       "KELDRA42",
       {"--device", "A12345", "info"},
       1,
       -1,
       "A12345"},
      {"the variable naming none attached", "A12345", {"info"}, 1, -1, "A12345"},
  };
  ::setenv("TORVIK_FTDI", "libftdi", 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    usb_test::EmulatedChips bus({"VB000001", "KELDRA42"});
    if (row.variable != nullptr) {
      ::setenv("TORVIK_FTDI_DEVICE", row.variable, 1);
    } else {
      ::unsetenv("TORVIK_FTDI_DEVICE");
    }
    std::vector<std::string> words = {"torvik"};
    words.insert(words.end(), row.args.begin(), row.args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    testing::internal::CaptureStderr();
    const int status = shell::RunTorvik(static_cast<int>(words.size()), argv.data());
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, row.status) << err;
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(bus.chip(k).kernelDetaches() > 0, k == row.chip) << "chip " << k << ": " << err;
    }
    if (!row.missing.empty()) {
      EXPECT_NE(
          err.find("Hinweis: kein FT232R mit der Seriennummer " + row.missing + " angesteckt"),
          std::string::npos)
          << err;
    }
  }
  ::unsetenv("TORVIK_FTDI_DEVICE");
}

}  // namespace
