#include "tests/isp_flash/upload_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "isp/command_ui.h"
#include "isp/ftdi_driver.h"
#include "isp/hex_line_reader.h"
#include "isp/hex_load_lines.h"
#include "isp/hex_loader.h"
#include "isp/isp_link.h"
#include "serialline/serva.h"
#include "tests/isp_hex/hex_memory_view.h"

namespace fs = std::filesystem;

namespace isp_test {

UploadSession::UploadSession(vboard::VirtualBoard& board)
    : errorBoxes_(std::make_shared<std::vector<std::string>>()), pumps_(std::make_shared<int>(0)) {
  TIMEINIT();
  isp::ResetLinkState();
  isp::SetFtdiDriver(&board.driver());
  auto boxes = errorBoxes_;
  auto pumps = pumps_;
  isp::SetCommandUi(
      {[boxes](const std::string& text) { boxes->push_back(text); }, [pumps] { ++*pumps; }});
}

UploadSession::~UploadSession() {
  isp::SetCommandUi({});
  isp::SetFtdiDriver(nullptr);
  isp::ResetLinkState();
}

void PresetBoardFlash(const fs::path& folder, std::uint8_t value) {
  const std::string bytes(vboard::kFlashBytes, static_cast<char>(value));
  std::ofstream(folder / "flash.bin", std::ios::binary) << bytes;
}

std::vector<std::uint8_t> FlashImageBytes() {
  return {std::begin(isp::FlashImage), std::end(isp::FlashImage)};
}

std::vector<std::uint8_t> BoardFlashBytes(const vboard::VirtualBoard& board) {
  return {board.flash().begin(), board.flash().end()};
}

void LoadHexText(const std::string& text) {
  isp::HexTextReader reader(text);
  HexMemoryView view;
  ASSERT_TRUE(isp::LoadHexLines(reader, view)) << view.messages.front();
}

std::vector<std::vector<std::uint8_t>> DecodedInstructions(const vboard::VirtualBoard& board) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& instruction : board.instructions()) {
    out.emplace_back(instruction.bytes.begin(), instruction.bytes.end());
  }
  return out;
}

}  // namespace isp_test
