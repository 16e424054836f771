// Which boards the emulated USB bus carries when no program plugs its own:
// TORVIK_VIRTUAL_BOARDS=DIR:DIR:... (a list like PATH) names one board per
// folder, in that order; unset or empty, TORVIK_VIRTUAL_BOARD's one board
// stays as it always was.
//
// Each folder of the list follows the rules of one board's folder
// (board_folder.h): absolute, not "/", the user's own and writable by nobody
// else, made with mode 0700 when missing; one refused is left off the bus
// with a line that says why, and the others stay. Empty entries ("A::B", a
// colon at either end) name nothing. A folder listed twice, under the same
// or another path, is one board: it counts at its first place.
//
// Serial numbers: a folder keeps the one it got first (board_serial.h), alone
// or in any list. The folders that have none get VB000001, VB000002, ... in
// list order, skipping the numbers the list's other folders keep. Two folders
// of one list that keep the same number (one copied from the other, or
// numbered in different lists) cannot both be on one bus, where a serial
// number picks one board: the later is left off, with a line that says how
// to give it a new number. The one board of TORVIK_VIRTUAL_BOARD shows the
// number its folder keeps, else VB000001, and is never given one.
//
// When both are set the list counts, and a line says so if it leaves
// TORVIK_VIRTUAL_BOARD's folder out.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vboard {

struct ListedBoard {
  std::filesystem::path folder;
  std::string serial;
};

using SayLine = std::function<void(const std::string&)>;

// The boards of a folder list as TORVIK_VIRTUAL_BOARDS holds it, numbering
// the new folders; what is left off is said through `say`.
std::vector<ListedBoard> BoardsOfFolderList(const std::string& list, const SayLine& say);

// The boards of TORVIK_VIRTUAL_BOARDS when it is set and not empty, else the
// one board of TORVIK_VIRTUAL_BOARD (or the user's state folder).
std::vector<ListedBoard> VirtualBoardsFromEnvironment(const SayLine& say);

}  // namespace vboard
