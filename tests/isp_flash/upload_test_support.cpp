/*
 * Sets up the target's flash for the upload tests, loads HEX text into a session's image, and
 * copies results into plain vectors that compare with ==.
 */
#include "tests/isp_flash/upload_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

#include "isp/hex_line_reader.h"
#include "isp/hex_load_lines.h"

namespace fs = std::filesystem;

namespace isp_test {

UploadSession::UploadSession(vboard::VirtualBoard& board) {
  plugBoard(board);
}

void UploadSession::loadHexText(const std::string& text) {
  isp::HexTextReader reader(text);
  HexMemoryView view;
  // A failed assertion leaves only this helper; the calling test runs on with whatever the image
  // holds.
  ASSERT_TRUE(isp::LoadHexLines(reader, image(), view)) << view.messages.front();
}

std::vector<std::uint8_t> UploadSession::flashImageBytes() {
  return {image().bytes.begin(), image().bytes.end()};
}

void PresetBoardFlash(const fs::path& folder, std::uint8_t value) {
  const std::string bytes(vboard::kFlashBytes, static_cast<char>(value));
  // The temporary stream closes at the end of this statement, so the bytes are on file before a
  // board is made.
  std::ofstream(folder / "flash.bin", std::ios::binary) << bytes;
}

std::vector<std::uint8_t> BoardFlashBytes(const vboard::VirtualBoard& board) {
  return {board.flash().begin(), board.flash().end()};
}

std::vector<std::vector<std::uint8_t>> DecodedInstructions(const vboard::VirtualBoard& board) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& instruction : board.instructions()) {
    out.emplace_back(instruction.bytes.begin(), instruction.bytes.end());
  }
  return out;
}

}  // namespace isp_test
