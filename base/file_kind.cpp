/*
 * Sorts the type bits of a stat mode into a FileKind and gives a kind its German predicate for a
 * message; both are pure lookups that share no state.
 */
#include "base/file_kind.h"

#include <sys/stat.h>

namespace base {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  if (S_ISLNK(mode)) return FileKind::kSymlink;
  return FileKind::kOther;
}

const char* KindText(FileKind kind) {
  switch (kind) {
    case FileKind::kFolder:
      return "ist ein Ordner";
    case FileKind::kFifo:
      return "ist eine FIFO";
    case FileKind::kDevice:
      return "ist ein Gerät";
    case FileKind::kSocket:
      return "ist ein Socket";
    case FileKind::kSymlink:
      return "ist ein symbolischer Link";
    case FileKind::kRegular:
    case FileKind::kOther:
      break;
  }
  // kRegular lands here too, so a caller must rule it out before it asks.
  return "ist keine gewöhnliche Datei";
}

}  // namespace base
