// A board's serial number, kept in its folder once it has one, so that the
// board shows the same number on the bus however the folders are listed:
// "serial.txt" holds "VB" and six digits and a line end ("VB000007\n").
//
// It is written once and never replaced: through a temp file beside it,
// written whole and synced, and renamed to the name only while nothing
// stands there, so that two programs numbering the same new folder at once
// both end with the number the first one kept. It is read as the board's
// other files are: only a regular file, never through a symlink, never more
// than the line can hold; anything else at the name (a folder, a FIFO, a
// link, a longer file, another text) is refused, never taken as a number
// and never replaced, since a number changed behind the user's back would
// put one board's firmware onto another.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vboard {

inline constexpr const char* kBoardSerialFile = "serial.txt";
inline constexpr int kHighestBoardNumber = 999'999;

// "VB" and six digits, the form the emulation gives its boards.
bool IsBoardSerial(std::string_view text);
// The serial number of board number `number` (1 to kHighestBoardNumber).
std::string BoardSerial(int number);
// The number of a serial IsBoardSerial accepts.
int BoardNumber(std::string_view serial);

struct KeptSerial {
  enum class Outcome {
    kKept,     // `serial` holds it
    kMissing,  // the folder has none yet
    kRefused,  // `problem` says what stands there instead
  };
  Outcome outcome = Outcome::kMissing;
  std::string serial;
  std::string problem;  // the whole line: the path, what it is, what to do
};

// The serial number `folder` keeps.
KeptSerial ReadBoardSerial(const std::filesystem::path& folder);

// Keeps `serial` in `folder`, which had none when it was read. When another
// program kept one first, that one is read back instead. False with `error`
// set when nothing could be written (a read-only folder, a full disk).
bool KeepBoardSerial(const std::filesystem::path& folder, const std::string& serial,
                     KeptSerial* kept, std::string* error);

}  // namespace vboard
