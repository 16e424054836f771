#include "shell/cli/board_targets.h"

#include <algorithm>
#include <set>

namespace cli {
namespace {

std::string FileTagOf(const std::string& serial) {
  std::string tag = serial;
  for (char& c : tag) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    if (!plain) c = '_';
  }
  return tag;
}

// The k-th (from 0) board of the same name or tag gets " (k+1)" or "-(k+1)".
std::string Numbered(const std::string& text, int k, const char* separator) {
  return k == 0 ? text : text + separator + std::to_string(k + 1);
}

// Every tag once: "A_B" from "A/B" and a chip really named "A_B" would
// otherwise write the same file.
void MakeTagsUnique(std::vector<BoardTarget>& boards) {
  std::set<std::string> used;
  for (BoardTarget& board : boards) {
    std::string tag = board.fileTag;
    for (int k = 1; used.count(tag) > 0; ++k) tag = Numbered(board.fileTag, k, "-");
    board.fileTag = tag;
    used.insert(tag);
  }
}

}  // namespace

std::vector<BoardTarget> BoardTargetsOf(const ftdi::ChipListing& listing,
                                        const ftdi::DriverChoice& choice,
                                        const std::vector<std::string>& named) {
  std::vector<BoardTarget> boards;
  // The virtual board is the one board its device process serves, listed
  // or not: its driver knows no serial numbers, and its own open says best
  // why it is out of reach.
  if (choice.driver == "virtual") return {{"virtuelles Board", "virtuell", {choice.driver, ""}, 0}};
  // A chip's place among those with its serial number, which is how the
  // driver opens it (the ones without a serial number by their place among all).
  auto add = [&](const std::string& serial, int position, int sameBefore) {
    BoardTarget board;
    board.choice = {choice.driver, serial};
    if (serial.empty()) {
      board.name = "FT232R " + std::to_string(position + 1);
      board.fileTag = "FT232R-" + std::to_string(position + 1);
      board.index = position;
    } else {
      board.name = Numbered(serial, sameBefore, " (");
      if (sameBefore > 0) board.name += ")";
      board.fileTag = Numbered(FileTagOf(serial), sameBefore, "-");
      board.index = sameBefore;
    }
    boards.push_back(board);
  };
  std::vector<std::string> wanted;
  for (const std::string& serial : named) {
    if (std::find(wanted.begin(), wanted.end(), serial) == wanted.end()) wanted.push_back(serial);
  }
  if (wanted.empty()) {
    for (std::size_t p = 0; p < listing.chips.size(); ++p) {
      const std::string& serial = listing.chips[p].serial;
      const auto sameBefore =
          std::count_if(listing.chips.begin(), listing.chips.begin() + static_cast<long>(p),
                        [&](const ftdi::AttachedChip& chip) { return chip.serial == serial; });
      add(serial, static_cast<int>(p), static_cast<int>(sameBefore));
    }
  } else {
    for (const std::string& serial : wanted) {
      int found = 0;
      for (std::size_t p = 0; p < listing.chips.size(); ++p) {
        if (listing.chips[p].serial == serial) add(serial, static_cast<int>(p), found++);
      }
      if (found == 0) add(serial, 0, 0);
    }
  }
  MakeTagsUnique(boards);
  return boards;
}

std::string BoardFileName(const std::string& file, const std::string& tag) {
  if (file.empty() || file.back() == '/') return file;
  std::string stem = file;
  const std::size_t slash = stem.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (stem.size() - nameStart > 4) {
    std::string extension = stem.substr(stem.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".hex") stem.resize(stem.size() - 4);
  }
  return stem + "-" + tag + ".hex";
}

}  // namespace cli
