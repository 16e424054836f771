// The board tool's commands against a virtual-board device process of
// their own: the `torvik` program itself with TORVIK_FTDI=virtual, no
// display and no Qt platform, a firmware file, and the flash and fuses the
// board keeps in its folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/isp_hex/hex_record_text.h"
#include "tests/support/device_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace cli_test {

namespace fs = std::filesystem;

using isp_test::Bytes;
using isp_test::DataRecord;
using isp_test::kEndRecord;
using isp_test::Lines;
using test_support::LinesOf;
using test_support::RunTool;
using test_support::StartedTool;
using test_support::ToolOptions;
using test_support::ToolRun;

using Flash = std::vector<std::uint8_t>;

inline Flash ReadBinary(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool HasLine(const std::string& text, const std::string& line) {
  const auto lines = LinesOf(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline bool HasLineStarting(const std::string& text, const std::string& start) {
  const auto lines = LinesOf(text);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// Two pages of program and a few bytes of boot loader at 0x7800. The
// program starts with "rjmp ." (0xCFFF), so the board runs it quietly.
inline std::vector<std::uint8_t> FirstPage() {
  std::vector<std::uint8_t> bytes = Bytes(16, 0x10);
  bytes[0] = 0xFF;
  bytes[1] = 0xCF;
  return bytes;
}

inline const std::string kFirmware =
    Lines({DataRecord(0x0000, FirstPage()), DataRecord(0x0080, Bytes(16, 0x90)),
           DataRecord(0x7800, Bytes(8, 0xC0)), kEndRecord});

inline Flash FirmwareImage() {
  Flash flash(32768, 0xFF);
  const auto first = FirstPage();
  std::copy(first.begin(), first.end(), flash.begin());
  for (int k = 0; k < 16; ++k)
    flash[static_cast<std::size_t>(0x80 + k)] = static_cast<std::uint8_t>(0x90 + k);
  for (int k = 0; k < 8; ++k)
    flash[static_cast<std::size_t>(0x7800 + k)] = static_cast<std::uint8_t>(0xC0 + k);
  return flash;
}

class BoardCommands : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    ::setenv("TORVIK_VIRTUAL_BOARD", board_.path().c_str(), 1);
    ::setenv("TORVIK_FTDI", "virtual", 1);
    // A command must not need a display: nothing Qt could use is left.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    startDevice();
    firmware_ = write("firmware.hex", kFirmware);
  }

  void startDevice() {
    device_.emplace(VIRTUAL_BOARD_EXE);
    ASSERT_TRUE(device_->started());
  }
  void stopDevice() { device_.reset(); }

  ToolRun torvik(const std::vector<std::string>& args, bool onTerminal = false,
                 const std::string& interruptAt = {}) {
    return RunTool(TORVIK_EXE, args, onTerminal, interruptAt);
  }
  ToolRun torvik(const std::vector<std::string>& args, const ToolOptions& options) {
    return RunTool(TORVIK_EXE, args, options);
  }
  std::string write(const std::string& name, const std::string& text) {
    const fs::path path = files_.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  fs::path file(const std::string& name) const { return files_.path() / name; }
  Flash boardFlash() const { return ReadBinary(board_.path() / "flash.bin"); }
  std::string boardFuses() const { return ReadText(board_.path() / "fuses.txt"); }

  test_support::TempFolder runtime_;
  test_support::TempFolder board_;
  test_support::TempFolder files_;
  std::optional<test_support::DeviceProcess> device_;
  std::string firmware_;
};

}  // namespace cli_test
