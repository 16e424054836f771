/*
 * Finds the serial port belonging to a board, and the USB serial number behind a given device
 * node. The driver choice leads either to a by-id lookup, with the virtual board's process asked
 * second, or straight to that process. A default BoardPort means kNoBoard, so the plain empty
 * returns report that no port was found.
 */
#include "ftdi/board_serial_port.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "ftdi/libftdi/libftdi_list.h"
#include "ftdi/remote/remote_socket_path.h"
#include "ftdi/remote/serial_port_question.h"

namespace ftdi {
namespace {

const std::filesystem::path kByIdFolder = "/dev/serial/by-id";

BoardPort LibftdiBoardPort(const std::string& device, const std::function<bool()>& stopped) {
  std::string serial = device;
  if (serial.empty()) {
    const ChipListing listing = ListLibftdiChips();
    if (!listing.reached || listing.chips.empty()) return {};
    serial = listing.chips.front().serial;
  }
  // Without a serial number no port can be tied to this chip.
  if (serial.empty()) return {};
  if (const auto path = ChipSerialPortNow(serial, kByIdFolder)) {
    return {BoardPort::Answer::kFound, *path, serial};
  }
  // The emulated chip a virtual-board process hosts (a program on the libusb
  // stand-in reaches it): its port is the device's pseudo-terminal, which is
  // never in /dev/serial/by-id. The device names the chip's serial number.
  const remote::PortAnswer answer =
      remote::AskSerialPortPath(remote::SocketPath(), kBoardPortLimit, stopped);
  if (answer.kind == remote::PortAnswer::Kind::kStopped) {
    return {BoardPort::Answer::kStopped, {}, {}};
  }
  // The process may host a different chip than the one chosen, so its path counts only when the
  // serial numbers agree. Silent and busy answers end as kNoBoard here, while VirtualBoardPort
  // reports them separately.
  if (answer.kind == remote::PortAnswer::Kind::kPath && answer.chipSerial == serial) {
    return {BoardPort::Answer::kFound, answer.path, serial};
  }
  return {};
}

BoardPort VirtualBoardPort(const std::function<bool()>& stopped) {
  using Kind = remote::PortAnswer::Kind;
  const remote::PortAnswer answer =
      remote::AskSerialPortPath(remote::SocketPath(), kBoardPortLimit, stopped);
  switch (answer.kind) {
    case Kind::kPath:
      return {BoardPort::Answer::kFound, answer.path, {}};
    case Kind::kSilent:
      return {BoardPort::Answer::kSilent, {}, {}};
    case Kind::kBusy:
      return {BoardPort::Answer::kBusy, {}, {}};
    case Kind::kStopped:
      return {BoardPort::Answer::kStopped, {}, {}};
    case Kind::kNoDevice:
    case Kind::kNoPort:
      break;
  }
  return {};
}

// Drops the line's newline; an unreadable file gives an empty string.
std::string FirstLineOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::optional<std::string> ByIdNameOfSerial(const std::vector<std::string>& byIdNames,
                                            const std::string& serial) {
  if (serial.empty()) return std::nullopt;
  // Serial "A5" gives "_A5-if00-port0". The leading underscore keeps it from matching a chip whose
  // serial is "XA5".
  const std::string tail = "_" + serial + "-if00-port0";
  std::vector<std::string> sorted = byIdNames;
  // Directory order is unspecified; sorting makes the choice repeatable when several names match.
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) {
    // The size test comes before compare, because the subtraction would wrap around for a name
    // shorter than the tail.
    if (name.rfind("usb-", 0) == 0 && name.size() > tail.size() &&
        name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
      return name;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ChipSerialPortNow(const std::string& serial,
                                             const std::filesystem::path& byIdFolder) {
  std::vector<std::string> names;
  std::error_code error;
  // If the folder cannot be opened, as when no serial device is attached, the loop has no entries
  // and the result is nullopt.
  for (const auto& entry : std::filesystem::directory_iterator(byIdFolder, error)) {
    names.push_back(entry.path().filename().string());
  }
  const auto name = ByIdNameOfSerial(names, serial);
  if (!name) return std::nullopt;
  return (byIdFolder / *name).string();
}

std::optional<std::string> UsbSerialOfNode(const std::string& path,
                                           const std::filesystem::path& sysRoot) {
  struct stat node {};
  if (::stat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return std::nullopt;
  // A node with major 188 and minor 0 leads to dev/char/188:0 under sysRoot.
  const std::filesystem::path link =
      sysRoot / "dev" / "char" /
      (std::to_string(major(node.st_rdev)) + ":" + std::to_string(minor(node.st_rdev)));
  std::error_code error;
  // The entry is a symbolic link; it must be resolved so that parent_path climbs the device tree
  // and not dev/char.
  std::filesystem::path at = std::filesystem::canonical(link, error);
  if (error) return std::nullopt;
  // Resolved as well, so the loop's comparison with root holds even if sysRoot is itself a link.
  const std::filesystem::path root = std::filesystem::canonical(sysRoot, error);
  if (error) return std::nullopt;
  // Up from the tty to the USB device it hangs off: the first folder with an
  // idVendor is the device (its interfaces have none); its serial file is
  // the number the chip reports.
  for (; at.has_relative_path() && at != root; at = at.parent_path()) {
    if (std::filesystem::exists(at / "idVendor", error)) {
      // The search ends at this device even without a serial file: climbing on could reach a hub
      // and return its number instead.
      if (!std::filesystem::exists(at / "serial", error)) return std::nullopt;
      return FirstLineOf(at / "serial");
    }
  }
  return std::nullopt;
}

BoardPort FindBoardSerialPort(const DriverChoice& choice, const std::function<bool()>& stopped) {
  // An empty driver name means libftdi; an unknown one gives kNoBoard without asking any device.
  if (choice.driver.empty() || choice.driver == "libftdi")
    return LibftdiBoardPort(choice.device, stopped);
  if (choice.driver != "virtual") return {};
  return VirtualBoardPort(stopped);
}

}  // namespace ftdi
