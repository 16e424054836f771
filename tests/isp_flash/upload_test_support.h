// Shared pieces of the upload tests: a private folder for the board's flash
// and fuses, a recorder in place of the window (error boxes, event pumps and
// the two controls of the upload), and a session that puts a virtual board
// behind the link for the length of one test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "isp/flash_upload.h"
#include "tests/support/temp_folder.h"
#include "virtualboard/virtual_board.h"

namespace isp_test {

using TempFolder = test_support::TempFolder;

// Edit6 and ProgressBar2 as the upload set them, every change kept.
class UploadRecorder : public isp::FlashUploadView {
 public:
  std::vector<std::string> statusTexts;
  std::vector<int> maxima;
  std::vector<int> positions;

  void setStatusText(const std::string& text) override { statusTexts.push_back(text); }
  void setProgressMaximum(int maximum) override { maxima.push_back(maximum); }
  void setProgressPosition(int position) override { positions.push_back(position); }
};

// Puts `board` behind the link, starts the link and the clock from scratch
// and records the window's side (error boxes, pumps); undoes it all on exit.
class UploadSession {
 public:
  explicit UploadSession(vboard::VirtualBoard& board);
  ~UploadSession();
  UploadSession(const UploadSession&) = delete;
  UploadSession& operator=(const UploadSession&) = delete;

  const std::vector<std::string>& errorBoxes() const { return *errorBoxes_; }
  int pumps() const { return *pumps_; }

 private:
  std::shared_ptr<std::vector<std::string>> errorBoxes_;
  std::shared_ptr<int> pumps_;
};

// Writes flash.bin into `folder` before a board is made on it, so a test can
// start from a target whose flash is not erased.
void PresetBoardFlash(const std::filesystem::path& folder, std::uint8_t value);

// FlashImage as it stands, for comparing with the board's flash.
std::vector<std::uint8_t> FlashImageBytes();
std::vector<std::uint8_t> BoardFlashBytes(const vboard::VirtualBoard& board);

// Fills FlashImage and HighestAddress from HEX text, as LoadHexFile would.
void LoadHexText(const std::string& text);

// The instructions the target decoded, each as its four bytes.
std::vector<std::vector<std::uint8_t>> DecodedInstructions(const vboard::VirtualBoard& board);

}  // namespace isp_test
