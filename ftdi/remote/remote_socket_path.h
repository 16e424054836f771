// Where the virtual-board device listens: a socket in a folder only our user
// can enter, ${XDG_RUNTIME_DIR}/torvik/virtual-board.sock, or
// /tmp/torvik-<uid>/virtual-board.sock when there is no runtime directory.
#pragma once

#include <filesystem>
#include <string>

namespace ftdi::remote {

// The folder for the socket; it is not created or checked here.
std::filesystem::path SocketFolder();
std::filesystem::path SocketPath();

// Creates the folder with mode 0700 when it is missing. False, with the reason
// in `error`, when it is not a real folder, belongs to someone else, or lets
// the group or others in: a socket there could be someone else's.
bool PrepareSocketFolder(const std::filesystem::path& folder, std::string* error);
// The same checks, without creating anything.
bool SocketFolderIsSafe(const std::filesystem::path& folder, std::string* error);

}  // namespace ftdi::remote
