// TORVIK.ini under libFuzzer, through a real file: any bytes at the name, or
// a folder, FIFO or symlink there. Reading never blocks and gives a port of
// 0 to 9 by the 4th-character rule; writing leaves exactly "COM<n>\r\n", a
// symlink's target untouched, and no temp file behind.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "fuzz/support/fuzz_files.h"
#include "shell/common/settings_file.h"

namespace {

namespace fs = std::filesystem;

using fuzz_support::Bytes;
using fuzz_support::Check;
using fuzz_support::Put;

const fs::path& Folder() {
  static const fuzz_support::OwnFolder folder("fuzz-torvik-ini");
  return folder.path();
}

int EntriesIn(const fs::path& folder) {
  int count = 0;
  for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++count;
  return count;
}

int ExpectedPort(const std::string& bytes) {
  if (bytes.size() < 4) return 0;
  for (int i = 0; i < 4; ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') return 0;
  }
  return bytes[3] >= '0' && bytes[3] <= '9' ? bytes[3] - '0' : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fs::path file = Folder() / shell::kSettingsFileName;
  const fs::path target = Folder() / "target";
  fs::remove_all(file);
  fs::remove_all(target);
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const int kind = data[0] % 5;
  switch (kind) {
    case 0:
      Put(file, bytes);
      break;
    case 1:
      Check(::mkfifo(file.c_str(), 0600) == 0);
      break;
    case 2:
      fs::create_directory(file);
      break;
    case 3:
      Put(target, bytes);
      fs::create_symlink(target, file);
      break;
    default:
      break;  // no file at all
  }
  // Leftovers of a killed write, named from the input.
  if (data[0] & 0x80) Put(Folder() / (".TORVIK.ini." + std::string("a1b2c3")), bytes);
  shell::RemoveInterruptedWrites(file);
  Check(!fs::exists(Folder() / ".TORVIK.ini.a1b2c3"));

  const shell::SettingsRead read = shell::ReadSettingsFile(file);
  Check(read.portNumber >= 0 && read.portNumber <= 9);
  if (kind == 0 || kind == 3) {
    Check(!read.ioError);
    Check(read.portNumber == ExpectedPort(bytes));
  } else if (kind == 1 || kind == 2) {
    Check(read.ioError && read.errorText.find(file.string()) != std::string::npos);
  }

  const int port = data[0] % 10;
  const shell::SettingsWrite written = shell::WriteSettingsFile(file, port);
  if (kind == 2) {
    Check(written.outcome == shell::SettingsWriteOutcome::kNotCreated && fs::is_directory(file));
  } else {
    Check(written.outcome == shell::SettingsWriteOutcome::kWritten);
    Check(fs::is_regular_file(fs::symlink_status(file)));
    Check(Bytes(file) == "COM" + std::to_string(port) + "\r\n");
    Check(shell::ReadSettingsFile(file).portNumber == port);
  }
  if (kind == 3) Check(Bytes(target) == bytes);
  Check(EntriesIn(Folder()) == (kind == 3 ? 2 : 1));
  return 0;
}
