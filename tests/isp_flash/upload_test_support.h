// Shared pieces of the upload tests: a private folder for the board's flash
// and fuses, a recorder in place of the window (error boxes, event pumps and
// the two controls of the upload), and a session that puts a virtual board
// behind a programmer of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/programmer_session.h"
#include "tests/support/temp_folder.h"
#include "tests/support/view_fakes.h"
#include "virtualboard/virtual_board.h"

namespace isp_test {

using TempFolder = test_support::TempFolder;
using test_support::HexMemoryView;
using test_support::UploadRecorder;

// A programmer with `board` behind its link and the clock started from
// scratch; the window's side (error boxes, pumps) is recorded.
class UploadSession : public test_support::ProgrammerSession {
 public:
  explicit UploadSession(vboard::VirtualBoard& board);

  // Fills the image from HEX text, as LoadHexFile would.
  void loadHexText(const std::string& text);
  // The image as it stands, for comparing with the board's flash.
  std::vector<std::uint8_t> flashImageBytes();
};

// Writes flash.bin into `folder` before a board is made on it, so a test can
// start from a target whose flash is not erased.
void PresetBoardFlash(const std::filesystem::path& folder, std::uint8_t value);

std::vector<std::uint8_t> BoardFlashBytes(const vboard::VirtualBoard& board);

// The instructions the target decoded, each as its four bytes.
std::vector<std::vector<std::uint8_t>> DecodedInstructions(const vboard::VirtualBoard& board);

}  // namespace isp_test
