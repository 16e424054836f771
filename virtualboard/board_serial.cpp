// A board's serial number in its folder; see board_serial.h.
#include "virtualboard/board_serial.h"

#include <cerrno>
#include <cstdio>

#include "base/file_replacement.h"
#include "base/system_error.h"
#include "virtualboard/state_file.h"

namespace vboard {
namespace {

// Reads a board's number from its folder's file and writes one where none stands. Nothing is held
// between calls: the file is the only shared state, so a writer that finds the name taken goes
// back through the reading path and reports what is on disk. Text from the file counts as a number
// only after the form check, which the conversion to an integer relies on.
constexpr std::string_view kPrefix = "VB";
constexpr std::size_t kDigits = 6;
// "VB000001\n": nothing longer is read.
constexpr std::size_t kLineBytes = 2 + kDigits + 1;

KeptSerial Refused(const std::filesystem::path& path, const std::string& what) {
  KeptSerial kept;
  kept.outcome = KeptSerial::Outcome::kRefused;
  kept.problem = path.string() + " " + what + "; bitte entfernen, dann bekommt das Board eine neue";
  return kept;
}

}  // namespace

bool IsBoardSerial(std::string_view text) {
  if (text.size() != kPrefix.size() + kDigits || !text.starts_with(kPrefix)) return false;
  for (const char c : text.substr(kPrefix.size())) {
    if (c < '0' || c > '9') return false;
  }
  // Board numbers start at 1, so all zeros has the right form but names no board.
  return text != "VB000000";
}

std::string BoardSerial(int number) {
  char text[16];
  // Pads to six digits: 7 gives "VB000007". From 1000000 on the text would have seven digits,
  // which IsBoardSerial rejects.
  std::snprintf(text, sizeof text, "VB%06d", number);
  return text;
}

// Checks nothing itself, so pass only what IsBoardSerial accepts; "VB000042" gives 42.
int BoardNumber(std::string_view serial) {
  int number = 0;
  for (const char c : serial.substr(kPrefix.size())) number = number * 10 + (c - '0');
  return number;
}

KeptSerial ReadBoardSerial(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kBoardSerialFile;
  const StateFileRead read = ReadStateFile(path, kLineBytes);
  switch (read.outcome) {
    case StateFileRead::Outcome::kMissing:
      return {};
    case StateFileRead::Outcome::kNotAFile:
    case StateFileRead::Outcome::kUnreadable:
      return Refused(path, read.problem);
    case StateFileRead::Outcome::kTooLarge:
      return Refused(path, "ist länger als eine Seriennummer");
    case StateFileRead::Outcome::kRead:
      break;
  }
  std::string_view line = read.bytes;
  // The line end is optional, but only one is dropped: "VB000007\n\n" is already too long to be
  // read.
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (!IsBoardSerial(line)) return Refused(path, "enthält keine Seriennummer der Form VB000001");
  KeptSerial kept;
  kept.outcome = KeptSerial::Outcome::kKept;
  kept.serial = line;
  return kept;
}

bool KeepBoardSerial(const std::filesystem::path& folder, const std::string& serial,
                     KeptSerial* kept, std::string* error) {
  const std::filesystem::path path = folder / kBoardSerialFile;
  // A program killed between writing and renaming left its temp file.
  RemoveInterruptedWrites(folder, {kBoardSerialFile});
  const std::string line = serial + "\n";
  base::FileReplacement replacement;
  int failure = replacement.create(path);
  // Each step runs only if the one before succeeded, so `failure` keeps the first error.
  if (failure == 0) failure = replacement.write(line.data(), line.size());
  if (failure == 0) failure = replacement.renameIfAbsent();
  if (failure == EEXIST) {
    // Another program was first, or something else stands at the name.
    replacement.discard();
    *kept = ReadBoardSerial(folder);
    // True here does not promise a number: the caller must look at `kept->outcome`, which may be
    // kRefused.
    return true;
  }
  if (failure != 0) {
    replacement.discard();
    *error = path.string() + " lässt sich nicht schreiben: " + base::SystemErrorText(failure);
    return false;
  }
  kept->outcome = KeptSerial::Outcome::kKept;
  kept->serial = serial;
  kept->problem.clear();
  return true;
}

}  // namespace vboard
