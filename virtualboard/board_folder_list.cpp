// The boards of TORVIK_VIRTUAL_BOARDS; see board_folder_list.h.
#include "virtualboard/board_folder_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <utility>

#include "virtualboard/board_folder.h"
#include "virtualboard/board_serial.h"
#include "virtualboard/virtual_board.h"

namespace vboard {
namespace {

// Turns the folder list from the environment into boards with distinct folders and serial numbers.
// A first pass checks each folder and reads the serial it keeps; a second gives the lowest free
// numbers to folders without one. A folder that cannot be used is reported through `say` and left
// out, while the others carry on. Without a list, the single default folder gives the one board.
constexpr const char* kListVariable = "TORVIK_VIRTUAL_BOARDS";
constexpr const char* kLeftOff = "; dieses Board fehlt am Bus";

using FolderId = std::pair<dev_t, ino_t>;

// Device and inode name the folder itself, so a symlink or another spelling of the path compares
// equal.
std::optional<FolderId> IdOf(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
  return FolderId{info.st_dev, info.st_ino};
}

// Empty entries are dropped: "/a::/b:" gives "/a" and "/b". A colon always separates, so a path
// containing one cannot be listed.
std::vector<std::string> Entries(const std::string& list) {
  std::vector<std::string> entries;
  std::size_t from = 0;
  for (;;) {
    const std::size_t colon = list.find(':', from);
    std::string entry = list.substr(from, colon == std::string::npos ? colon : colon - from);
    if (!entry.empty()) entries.push_back(std::move(entry));
    if (colon == std::string::npos) return entries;
    from = colon + 1;
  }
}

struct Candidate {
  std::filesystem::path folder;
  KeptSerial kept;
};

}  // namespace

std::vector<ListedBoard> BoardsOfFolderList(const std::string& list, const SayLine& say) {
  std::vector<Candidate> candidates;
  // Runs parallel to `candidates`: both are appended together, because the duplicate message uses
  // a position in `seen` as an index into `candidates`.
  std::vector<FolderId> seen;
  std::set<int> taken;
  for (const std::string& entry : Entries(list)) {
    const std::filesystem::path folder = entry;
    std::string why;
    if (!PrepareBoardFolder(folder, &why, kListVariable)) {
      say(why + kLeftOff);
      continue;
    }
    // Taken only after PrepareBoardFolder, since a folder just made has no inode before that.
    const std::optional<FolderId> id = IdOf(folder);
    if (!id) {
      say(folder.string() + " ist kein Ordner" + kLeftOff);
      continue;
    }
    const auto earlier = std::find(seen.begin(), seen.end(), *id);
    if (earlier != seen.end()) {
      say(folder.string() + " steht schon weiter vorn in " + kListVariable + " (als " +
          candidates[static_cast<std::size_t>(earlier - seen.begin())].folder.string() +
          "); es ist dasselbe Board und zählt einmal");
      continue;
    }
    KeptSerial kept = ReadBoardSerial(folder);
    if (kept.outcome == KeptSerial::Outcome::kRefused) {
      say(kept.problem + kLeftOff);
      continue;
    }
    if (kept.outcome == KeptSerial::Outcome::kKept) {
      const int number = BoardNumber(kept.serial);
      // The earlier folder in the list keeps the number; the later one is left out, not
      // renumbered.
      if (taken.contains(number)) {
        const auto first = std::find_if(candidates.begin(), candidates.end(), [&](const auto& c) {
          return c.kept.serial == kept.serial;
        });
        say("der Board-Ordner " + folder.string() + " trägt dieselbe Seriennummer " + kept.serial +
            " wie " + first->folder.string() + "; ohne " + (folder / kBoardSerialFile).string() +
            " bekommt er eine neue" + kLeftOff);
        continue;
      }
      taken.insert(number);
    }
    seen.push_back(*id);
    candidates.push_back({folder, std::move(kept)});
  }

  // Numbers are given out only once all kept ones are known. If "/a" has no serial and "/b" keeps
  // number 1, "/a" gets 2 although it comes first.
  std::vector<ListedBoard> boards;
  int next = 1;
  for (Candidate& c : candidates) {
    if (c.kept.outcome == KeptSerial::Outcome::kMissing) {
      while (taken.contains(next)) ++next;
      if (next > kHighestBoardNumber) {
        say("für " + c.folder.string() + " ist keine Seriennummer mehr frei" + kLeftOff);
        continue;
      }
      const std::string serial = BoardSerial(next);
      std::string why;
      // The call may also change `c.kept`, so the code below goes by its outcome and serial rather
      // than by the proposed one.
      if (!KeepBoardSerial(c.folder, serial, &c.kept, &why)) {
        // A board without a disk is still a board, for this run.
        say(why + "; das Board ist nur für dieses Mal " + serial);
        c.kept.outcome = KeptSerial::Outcome::kKept;
        c.kept.serial = serial;
      }
      if (c.kept.outcome == KeptSerial::Outcome::kRefused) {
        say(c.kept.problem + kLeftOff);
        continue;
      }
      // Another program numbered it meanwhile: its number counts, unless
      // a folder of this list keeps that one already.
      const int number = BoardNumber(c.kept.serial);
      // The proposed number was free when chosen, so only a different serial needs checking
      // against `taken`.
      if (c.kept.serial != serial && taken.contains(number)) {
        say("der Board-Ordner " + c.folder.string() + " trägt dieselbe Seriennummer " +
            c.kept.serial + " wie ein anderer der Liste" + kLeftOff);
        continue;
      }
      // Enters the number actually kept. If that is not the proposed one, the proposed number
      // stays free for the next folder.
      taken.insert(number);
    }
    boards.push_back({c.folder, c.kept.serial});
  }
  return boards;
}

std::vector<ListedBoard> VirtualBoardsFromEnvironment(const SayLine& say) {
  const char* list = std::getenv(kListVariable);
  const char* single = std::getenv("TORVIK_VIRTUAL_BOARD");
  // An empty variable counts as unset. A list whose folders are all left out still returns here
  // with no boards, without falling back to the single folder.
  if (list != nullptr && list[0] != '\0') {
    std::vector<ListedBoard> boards = BoardsOfFolderList(list, say);
    if (single != nullptr && single[0] != '\0') {
      // Compared by identity, not by text. A single folder that does not exist has no identity and
      // counts as not listed, as does one that was left out above.
      const std::optional<FolderId> id = IdOf(single);
      const bool listed = std::any_of(boards.begin(), boards.end(), [&](const ListedBoard& b) {
        return id && IdOf(b.folder) == id;
      });
      if (!listed) {
        say(std::string("TORVIK_VIRTUAL_BOARD=") + single + " gilt hier nicht: " + kListVariable +
            " nennt die Boards am Bus");
      }
    }
    return boards;
  }
  // Number 1 stands unless the folder keeps a serial of its own; this path does not store it in
  // the folder.
  ListedBoard board{DefaultNvmFolder(), BoardSerial(1)};
  // A refused folder is the board store's to say; nothing is read from it.
  if (!BoardFolderRefusal(board.folder)) {
    const KeptSerial kept = ReadBoardSerial(board.folder);
    if (kept.outcome == KeptSerial::Outcome::kRefused) {
      say(kept.problem + kLeftOff);
      return {};
    }
    if (kept.outcome == KeptSerial::Outcome::kKept) board.serial = kept.serial;
  }
  return {board};
}

}  // namespace vboard
