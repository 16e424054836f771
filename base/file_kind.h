// What stands at a name, and the one way the programs say it when a file
// was expected there.
#pragma once

#include <sys/types.h>

namespace base {

enum class FileKind {
  kRegular,
  kFolder,
  kFifo,
  kDevice,  // character or block
  kSocket,
  kSymlink,  // only where the caller did not follow it
  kOther,
};

FileKind KindOf(mode_t mode);

// "ist ein Ordner", "ist eine FIFO", "ist ein Gerät", "ist ein Socket",
// "ist ein symbolischer Link", else "ist keine gewöhnliche Datei": the
// predicate after a file's name; the caller adds what it wanted instead.
const char* KindText(FileKind kind);

}  // namespace base
