#include "ftdi/board_serial_port.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "ftdi/libftdi/libftdi_list.h"
#include "ftdi/remote/remote_ftdi_driver.h"
#include "ftdi/remote/remote_socket_path.h"

namespace ftdi {
namespace {

const std::filesystem::path kByIdFolder = "/dev/serial/by-id";
constexpr int kBusyRetries = 10;
constexpr auto kBusyRetryPause = std::chrono::milliseconds(200);

std::optional<std::string> LibftdiBoardPort(const std::string& device) {
  const ChipListing listing = ListLibftdiChips();
  if (!listing.reached || listing.chips.empty()) return std::nullopt;
  std::string serial = listing.chips.front().serial;
  if (!device.empty()) serial = device;
  if (serial.empty()) return std::nullopt;

  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kByIdFolder, error)) {
    names.push_back(entry.path().filename().string());
  }
  const auto name = ByIdNameOfSerial(names, serial);
  if (!name) return std::nullopt;
  return (kByIdFolder / *name).string();
}

}  // namespace

std::optional<std::string> ByIdNameOfSerial(const std::vector<std::string>& byIdNames,
                                            const std::string& serial) {
  if (serial.empty()) return std::nullopt;
  const std::string tail = "_" + serial + "-if00-port0";
  std::vector<std::string> sorted = byIdNames;
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) {
    if (name.rfind("usb-", 0) == 0 && name.size() > tail.size() &&
        name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
      return name;
    }
  }
  return std::nullopt;
}

std::optional<std::string> BoardSerialPort(const DriverChoice& choice, DriverNotes& notes) {
  if (choice.driver.empty() || choice.driver == "libftdi") return LibftdiBoardPort(choice.device);
  if (choice.driver != "virtual") return std::nullopt;
  remote::RemoteFtdiDriver driver(notes);
  // A device that runs may be serving another program's transfer just then
  // and is free again within a moment; with no socket, none runs.
  for (int attempt = 0;; ++attempt) {
    auto path = driver.serialPortPath();
    if (path || attempt == kBusyRetries || !std::filesystem::exists(remote::SocketPath())) {
      return path;
    }
    std::this_thread::sleep_for(kBusyRetryPause);
  }
}

}  // namespace ftdi
