/*
 * Settles where the socket lives and whether its folder may be used. SocketPath builds on
 * SocketFolder, which reads the environment anew on each call, and PrepareSocketFolder ends in the
 * same check that SocketFolderIsSafe offers on its own.
 */
#include "ftdi/remote/remote_socket_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ftdi::remote {

std::filesystem::path SocketFolder() {
  // A relative or empty XDG_RUNTIME_DIR is not a runtime directory; the XDG
  // rules say to ignore it.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    struct stat info {};
    if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
      return std::filesystem::path(runtime) / "torvik";
    }
  }
  // The user id keeps users apart in the shared /tmp: 1000 gives /tmp/torvik-1000.
  return std::filesystem::path("/tmp") / ("torvik-" + std::to_string(::getuid()));
}

std::filesystem::path SocketPath() {
  return SocketFolder() / "virtual-board.sock";
}

bool SocketFolderIsSafe(const std::filesystem::path& folder, std::string* error) {
  struct stat info {};
  // Does not follow a symbolic link, so a link to a folder is refused below as no folder.
  if (::lstat(folder.c_str(), &info) != 0) {
    if (error) *error = folder.string() + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    if (error) *error = folder.string() + " ist kein Ordner";
    return false;
  }
  if (info.st_uid != ::getuid()) {
    if (error) *error = folder.string() + " gehört einem anderen Benutzer";
    return false;
  }
  // Any group or other bit refuses the folder: 0750 leaves 050, 0700 leaves 0.
  if ((info.st_mode & 077) != 0) {
    if (error) {
      *error = folder.string() + " ist für die Gruppe oder andere offen (nötig ist Modus 0700)";
    }
    return false;
  }
  return true;
}

bool PrepareSocketFolder(const std::filesystem::path& folder, std::string* error) {
  // An existing entry is no failure yet; the check below decides whether it will do.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = folder.string() + ": " + std::strerror(errno);
    return false;
  }
  return SocketFolderIsSafe(folder, error);
}

}  // namespace ftdi::remote
