#include "shell/cli/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "base/file_kind.h"
#include "base/shown_name.h"
#include "isp/hex_load_messages.h"
#include "shell/cli/hex_file_problem.h"
#include "shell/cli/interruption.h"

namespace cli {
namespace {

// In a folder with the sticky bit (/tmp), only the file's owner, the
// folder's owner and root may rename over a name: the kernel's rule, asked
// before the read, since the rename comes only after it.
bool StickyFolderRefuses(const struct stat& folder, const struct stat& file) {
  const uid_t me = ::geteuid();
  return (folder.st_mode & S_ISVTX) != 0 && me != 0 && file.st_uid != me && folder.st_uid != me;
}

}  // namespace

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {
  problem_ = prepare();
}

std::string FileReplacement::prepare() {
  if (path_.empty()) return "\"\": kein Dateiname";
  const std::string name = base::ShownName(path_);
  struct stat existing {};
  const bool exists = ::lstat(path_.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) {
    // ENOTDIR ("x/" after a file), ENAMETOOLONG, ELOOP, EACCES.
    return errno == ENOTDIR && path_.back() == '/' ? name + ": kein Dateiname"
                                                   : FileProblem(path_, errno);
  }
  const base::FileKind kind = base::KindOf(existing.st_mode);
  if (exists && kind != base::FileKind::kRegular && kind != base::FileKind::kSymlink) {
    return isp::NotAFileMessage(name, kind);
  }
  // "x/" names a folder's contents, never a file, even when nothing is there.
  if (path_.back() == '/') return name + ": kein Dateiname";

  const std::filesystem::path target(path_);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  struct stat folderInfo {};
  if (::stat(folder.c_str(), &folderInfo) != 0) {
    return errno == ENOENT ? name + ": den Ordner gibt es nicht" : FileProblem(path_, errno);
  }
  if (exists && StickyFolderRefuses(folderInfo, existing)) {
    return name + ": gehört einem anderen Benutzer, und der Ordner erlaubt das Ersetzen nicht";
  }

  int failure = 0;
  {
    const StopSignalsDeferred deferred;
    failure = replacement_.create(target);
    if (failure == 0) removal_ = RemoveOnSecondSignal(replacement_.temporaryPath());
  }
  if (failure == 0) return {};
  return failure == ENOENT ? name + ": den Ordner gibt es nicht" : FileProblem(path_, failure);
}

void FileReplacement::discard() {
  const StopSignalsDeferred deferred;
  ForgetOnSecondSignal(std::exchange(removal_, -1));
  replacement_.discard();
}

FileReplacement::~FileReplacement() {
  discard();
}

std::string FileReplacement::commit(const std::string& contents) {
  if (!problem_.empty()) return problem_;
  int failure = replacement_.write(contents.data(), contents.size());
  if (failure == 0) {
    const StopSignalsDeferred deferred;
    failure = replacement_.rename();
    if (failure == 0) {
      ForgetOnSecondSignal(std::exchange(removal_, -1));
      return {};
    }
  }
  discard();
  return FileProblem(path_, failure);
}

}  // namespace cli
