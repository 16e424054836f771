// Which folder may hold the board; see board_folder.h.
#include "virtualboard/board_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "virtualboard/state_file.h"

namespace vboard {

std::optional<std::string> BoardFolderRefusal(const std::filesystem::path& folder,
                                              const char* variable) {
  if (!folder.is_absolute()) {
    return "der Board-Ordner " + folder.string() + " ist kein absoluter Pfad; " + variable +
           " muss mit / beginnen";
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  // "/", "//" and "/tmp/.." alike: the same folder as the root.
  struct stat root {};
  if (::stat("/", &root) == 0 && root.st_dev == info.st_dev && root.st_ino == info.st_ino) {
    return std::string("/ ist als Board-Ordner nicht erlaubt; ") + variable +
           " muss einen eigenen Ordner nennen";
  }
  if (info.st_uid != ::geteuid()) {
    return "der Board-Ordner " + folder.string() + " gehört einem anderen Benutzer (UID " +
           std::to_string(info.st_uid) +
           "); das Board nutzt nur einen Ordner des eigenen Benutzers";
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return "der Board-Ordner " + folder.string() + " ist für andere beschreibbar (Modus " + mode +
           "); chmod go-w " + folder.string() + " macht ihn wieder privat";
  }
  return std::nullopt;
}

bool PrepareBoardFolder(const std::filesystem::path& folder, std::string* error,
                        const char* variable) {
  // Checked before anything is made: a relative path must not become a
  // folder below wherever the program was started.
  if (auto refusal = BoardFolderRefusal(folder, variable)) {
    *error = *refusal;
    return false;
  }
  if (!MakePrivateFolder(folder, error)) return false;
  if (auto refusal = BoardFolderRefusal(folder, variable)) {
    *error = *refusal;
    return false;
  }
  return true;
}

}  // namespace vboard
