// "TORVIK.ini": one line "COM" + PortNumber, kept from one run to the next.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace shell {

// Opened by its bare name, so it lives in the process's current directory.
inline constexpr char kSettingsFileName[] = "TORVIK.ini";

struct SettingsRead {
  std::int32_t portNumber = 0;
  bool ioError = false;   // the file opened but could not be read
  std::string errorText;  // names the I/O error when ioError
};

// Only the 4th character of the first line counts: a digit gives its value,
// anything else (or a missing, empty or short file) gives 0. A folder, FIFO,
// device or socket of that name is not opened: it is an I/O error whose text
// says what stands there. At most four bytes are read.
SettingsRead ReadSettingsFile(const std::filesystem::path& file);

enum class SettingsWriteOutcome {
  kWritten,
  kNotCreated,  // the file could not be created: nothing written, no message
  kIoError,     // created, but writing or closing it failed
};

struct SettingsWrite {
  SettingsWriteOutcome outcome = SettingsWriteOutcome::kWritten;
  std::string errorText;  // names the I/O error when IoError
};

// Replaces the file's whole content by "COM<n>\r\n": written to a temp file
// beside it, synced, then renamed over it (base::ReplaceFile: an old file's
// mode bits are kept). Whatever stands at the name (a symlink, a FIFO, a
// device) is replaced, never written through; a folder there means the file
// cannot be created.
SettingsWrite WriteSettingsFile(const std::filesystem::path& file, std::int32_t portNumber);

// Removes the temp files a write left when the tool was killed between
// creating and renaming one (".TORVIK.ini.XXXXXX" beside the file).
void RemoveInterruptedWrites(const std::filesystem::path& file);

}  // namespace shell
