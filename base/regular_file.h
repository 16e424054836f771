// Opening a file the program reads or writes by name, when the name may
// stand for anything a user's folder can hold: a folder, a FIFO, a device,
// a socket or a symlink. Only a regular file is opened.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <string>

#include "base/file_kind.h"

namespace base {

struct OpenRequest {
  // False: a symlink at the name is not followed but reported (kSymlink).
  // A request that may create the file never follows one.
  bool followSymlink = true;
  // O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT to make a missing file
  // (mode 0600 less the umask).
  int access = O_RDONLY;
};

struct OpenedFile {
  int fd = -1;                         // the open regular file, or -1; the caller closes it
  int error = 0;                       // errno when the name could not be looked at or opened
  FileKind kind = FileKind::kRegular;  // what stands at the name
  std::uintmax_t size = 0;             // the open file's size

  bool ok() const { return fd >= 0; }
  // Something stands at the name, but no regular file.
  bool notAFile() const { return fd < 0 && error == 0; }
};

// Looks at the name before it opens it (opening a FIFO waits for a writer,
// opening a device can act on it: a serial port raises its modem lines),
// opens it without blocking, without becoming its controlling terminal and
// closed on exec, and looks again at what was opened, in case the name was
// swapped in between. Exactly one of: `fd` open, `error` set (ENOENT when
// nothing is there), or `kind` names what stands there instead of a file.
OpenedFile OpenRegularFile(const std::string& path, OpenRequest request = {});

}  // namespace base
