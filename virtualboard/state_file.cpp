// The board's state files; see state_file.h.
#include "virtualboard/state_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/file_kind.h"
#include "base/file_replacement.h"
#include "base/regular_file.h"
#include "base/system_error.h"

namespace vboard {
namespace {

// The board's files are its own: a link at a name could hand it any file of
// the user's (or another user's) to read as its flash.
constexpr const char* kNoLinkFollowed = "; das Board folgt keinem Link";

StateFileRead NotAFile(base::FileKind kind) {
  StateFileRead result;
  result.outcome = StateFileRead::Outcome::kNotAFile;
  result.problem = std::string(base::KindText(kind)) +
                   (kind == base::FileKind::kSymlink ? kNoLinkFollowed : ", keine Datei");
  return result;
}

StateFileRead Unreadable(int error) {
  StateFileRead result;
  result.outcome = StateFileRead::Outcome::kUnreadable;
  result.problem = "lässt sich nicht lesen: " + base::SystemErrorText(error);
  return result;
}

}  // namespace

StateFileRead ReadStateFile(const std::filesystem::path& path, std::size_t limit) {
  const base::OpenedFile opened = base::OpenRegularFile(path, {.followSymlink = false});
  if (opened.notAFile()) return NotAFile(opened.kind);
  if (opened.error == ENOENT || opened.error == ENOTDIR) return StateFileRead{};
  if (!opened.ok()) return Unreadable(opened.error);
  StateFileRead result;
  // The size counts as the open file has it, before a byte is read.
  if (opened.size > limit) {
    result.outcome = StateFileRead::Outcome::kTooLarge;
    result.size = opened.size;
  } else {
    // One byte beyond the limit is asked for, so that a file grown since
    // fstat is caught without reading it all.
    std::string bytes(limit + 1, '\0');
    std::size_t got = 0;
    int failure = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(opened.fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure = errno;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (failure != 0) {
      result = Unreadable(failure);
    } else if (got > limit) {
      result.outcome = StateFileRead::Outcome::kTooLarge;
      result.size = got;
    } else {
      bytes.resize(got);
      result.outcome = StateFileRead::Outcome::kRead;
      result.size = got;
      result.bytes = std::move(bytes);
    }
  }
  ::close(opened.fd);
  return result;
}

bool ReplaceStateFile(const std::filesystem::path& folder, const std::string& name,
                      const void* data, std::size_t size, std::string* error, int* systemError) {
  const std::filesystem::path target = folder / name;
  const base::Replaced replaced = base::ReplaceFile(target, data, size);
  if (replaced.ok()) return true;
  if (systemError != nullptr) *systemError = replaced.error;
  const std::string reason = base::SystemErrorText(replaced.error);
  *error = replaced.failedAt == base::Replaced::Step::kCreate
               ? "in " + folder.string() + " lässt sich nicht schreiben: " + reason
               : target.string() + " lässt sich nicht schreiben: " + reason;
  return false;
}

void RemoveInterruptedWrites(const std::filesystem::path& folder,
                             std::initializer_list<const char*> names) {
  for (const char* name : names) base::RemoveInterruptedReplacements(folder, name);
}

bool MakePrivateFolder(const std::filesystem::path& folder, std::string* error) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = partial.string() + " lässt sich nicht anlegen: " + base::SystemErrorText(errno);
      return false;
    }
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *error = folder.string() + " ist kein Ordner";
    return false;
  }
  return true;
}

}  // namespace vboard
