// Which folder may hold the board. Its flash, EEPROM, fuses and board.lock
// are the user's alone: a folder that another user owns, or that the group or
// others may write to, could hold files planted there, a board.lock that
// keeps the owner's board from ever starting among them. A relative path
// would put the board wherever the program happens to start, and "/" is no
// board's folder. Such a folder is refused with a line that says why, rather
// than used or worked around.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vboard {

// Why `folder` cannot be the board's folder, or nothing when it may be: an
// absolute path other than "/" that is either not there yet or a folder (a
// symlink to one counts as the folder) owned by this user and writable by
// nobody else. Anything that stands in the way of making the folder is left
// to MakePrivateFolder to say. `variable` is the setting the lines name as
// the one that gave the folder.
std::optional<std::string> BoardFolderRefusal(const std::filesystem::path& folder,
                                              const char* variable = "TORVIK_VIRTUAL_BOARD");

// Checks the folder, makes what is missing of it as MakePrivateFolder does,
// and checks it again. False with `error` set when it is refused or cannot
// be made.
bool PrepareBoardFolder(const std::filesystem::path& folder, std::string* error,
                        const char* variable = "TORVIK_VIRTUAL_BOARD");

}  // namespace vboard
