/*
 * Checks how a COM number is resolved to a device path. ResolveComPort gets its environment
 * lookup, ports.conf text and device list as callbacks, and FakeSystem answers them from plain
 * fields, so the results depend neither on the real environment nor on the devices of the machine.
 * One test lays a program's own mapping over the same sources; the last two call the ports.conf
 * parser and the device ordering directly.
 */
#include "serialline/com_port_table.h"

#include <gtest/gtest.h>

#include <map>

namespace serva {
namespace {

struct FakeSystem {
  std::map<std::string, std::string> environment;
  std::optional<std::string> portsConf;
  std::vector<std::string> devices;

  // The callbacks capture this rather than copies, so the FakeSystem must outlive the PortSources,
  // and a field changed later is seen by the next lookup. A variable set to an empty string is
  // passed on as empty, not as nullopt.
  PortSources Sources() const {
    return PortSources{[this](const std::string& name) -> std::optional<std::string> {
                         auto found = environment.find(name);
                         if (found == environment.end()) return std::nullopt;
                         return found->second;
                       },
                       [this] { return portsConf; }, [this] { return devices; }};
  }
};

TEST(ComPortTable, EnvironmentThenPortsConfThenTheDevicesPresent) {
  FakeSystem system;
  system.environment = {{"SERVA_COM1", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
                        {"SERVA_COM3", ""},  // empty counts as unset
                        {"SERVA_COM12", "/dev/pts/7"}};
  system.portsConf = "COM1=/dev/ttyS9\nCOM2=/dev/ttyUSB4\nCOM3=/dev/ttyACM2\n";
  system.devices = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyACM1"};
  PortSources sources = system.Sources();

  struct Expected {
    int comNumber;
    const char* path;
    PortSource source;
  };
  // COM1 stands in all three sources and the environment wins. COM2 would be /dev/ttyUSB0 by
  // position, but ports.conf goes before the device list. COM4 is named nowhere, so it takes the
  // fourth device, index 3.
  const Expected cases[] = {
      {1, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", PortSource::kEnvironment},
      {2, "/dev/ttyUSB4", PortSource::kPortsConf},
      {3, "/dev/ttyACM2", PortSource::kPortsConf},
      {4, "/dev/ttyACM1", PortSource::kAutomatic},
      {12, "/dev/pts/7", PortSource::kEnvironment},
  };
  for (const Expected& e : cases) {
    std::optional<ResolvedPort> port = ResolveComPort(e.comNumber, sources);
    ASSERT_TRUE(port) << e.comNumber;
    EXPECT_EQ(port->path, e.path) << e.comNumber;
    EXPECT_EQ(port->source, e.source) << e.comNumber;
  }
  // Four devices are present, so 5 is already one past the list; numbers below 1 must not index it
  // either.
  for (int unmapped : {0, 5, 13, 999, 1000, -1})
    EXPECT_FALSE(ResolveComPort(unmapped, sources)) << unmapped;
}

TEST(ComPortTable, WithoutPortsConfTheNthDevicePresentIsTaken) {
  FakeSystem system;
  system.devices = {"/dev/ttyUSB0", "/dev/ttyUSB1"};
  EXPECT_EQ(ResolveComPort(2, system.Sources())->path, "/dev/ttyUSB1");
  EXPECT_FALSE(ResolveComPort(3, system.Sources()));
}

// A program's own mapping is read where SERVA_COMn of its number is, and
// nowhere else.
TEST(ComPortTable, AProgramsMappingStandsInThePlaceOfItsVariable) {
  FakeSystem system;
  system.environment = {{"SERVA_COM2", "/dev/pts/7"}};
  system.portsConf = "COM3=/dev/ttyACM2\n";
  system.devices = {"/dev/ttyS0", "/dev/ttyUSB0"};
  struct Case {
    const char* what;
    std::optional<ComMapping> mapping;
    int comNumber;
    const char* path;
    PortSource source;
  };
  // A mapping reports kEnvironment as its source, just as the variable would. In the last case the
  // empty path also hides SERVA_COM2: the lookup does not fall back to /dev/pts/7 but goes on to
  // ports.conf and then to the second device.
  const Case cases[] = {
      {"none", std::nullopt, 2, "/dev/pts/7", PortSource::kEnvironment},
      {"over the variable", ComMapping{2, "/dev/pts/9"}, 2, "/dev/pts/9", PortSource::kEnvironment},
      {"over ports.conf", ComMapping{3, "/dev/pts/9"}, 3, "/dev/pts/9", PortSource::kEnvironment},
      {"a number nothing names", ComMapping{5, "/dev/pts/9"}, 5, "/dev/pts/9",
       PortSource::kEnvironment},
      {"another number keeps its variable", ComMapping{5, "/dev/pts/9"}, 2, "/dev/pts/7",
       PortSource::kEnvironment},
      {"another number keeps its device", ComMapping{5, "/dev/pts/9"}, 1, "/dev/ttyS0",
       PortSource::kAutomatic},
      {"an empty path counts as unset", ComMapping{2, ""}, 2, "/dev/ttyUSB0",
       PortSource::kAutomatic},
  };
  for (const Case& c : cases) {
    std::optional<ResolvedPort> port =
        ResolveComPort(c.comNumber, MappedPortSources(system.Sources(), c.mapping));
    ASSERT_TRUE(port) << c.what;
    EXPECT_EQ(port->path, c.path) << c.what;
    EXPECT_EQ(port->source, c.source) << c.what;
  }
  EXPECT_FALSE(ResolveComPort(6, MappedPortSources(system.Sources(), ComMapping{5, "/dev/pts/9"})));
}

TEST(ComPortTable, PortsConfLines) {
  const char* text =
      "# the bench adapters\n"
      "\n"
      "COM10=/dev/ttyUSB3\r\n"
      "  COM1 =  /dev/serial/by-id/usb-demo  \n"
      "COM1=/dev/ttyS1\n"
      "com2=/dev/ttyACM0\n"
      "COM3=\n"
      "COM3 /dev/ttyS3\n"
      "COM04=/dev/ttyS4\n"
      "#COM5=/dev/ttyS5\n"
      "COM6=/dev/path with blank";
  // COM10 shows that the carriage return is cut off, COM1 that blanks around name and path are
  // too, while blanks inside a path stay (COM6, whose line also lacks a final newline). COM3 has
  // one line without a path and one without an equals sign, and COM04 does not count as COM4.
  const std::pair<int, std::optional<std::string>> cases[] = {
      {1, "/dev/serial/by-id/usb-demo"},  // the first line for a port counts
      {2, "/dev/ttyACM0"},
      {3, std::nullopt},
      {4, std::nullopt},
      {5, std::nullopt},
      {6, "/dev/path with blank"},
      {10, "/dev/ttyUSB3"},
  };
  for (const auto& [number, path] : cases) EXPECT_EQ(PortsConfEntry(text, number), path) << number;
}

TEST(ComPortTable, RealUartsFirstThenUsbThenAcmEachByNumber) {
  std::vector<std::string> asked;
  auto isPlaceholder = [&](const std::string& name) {
    asked.push_back(name);
    return name == "ttyS0" || name == "ttyS3";
  };
  // Numbers must sort by value, ttyS2 before ttyS10, where plain string order would reverse them.
  // A known prefix needs digits and nothing after them, so ttyUSB and ttyS1x drop out; ttyS0 and
  // ttyS3 go as placeholders.
  std::vector<std::string> names = {"ttyACM0", "ttyS10",   "ttyUSB10", "ttyS3",   "ttyUSB2",
                                    "tty1",    "ttyS2",    "ttyS0",    "ttySAC0", "ttyS1x",
                                    "ttyUSB",  "null",     "ttyAMA0",  "pts",     "ttyUSB0",
                                    "ttyS1",   "ttyACM12", "ttyACM3"};
  EXPECT_EQ(OrderSerialDevices(names, isPlaceholder),
            (std::vector<std::string>{"ttyS1", "ttyS2", "ttyS10", "ttyUSB0", "ttyUSB2", "ttyUSB10",
                                      "ttyACM0", "ttyACM3", "ttyACM12"}));
  // USB and ACM names must be taken without asking the placeholder check.
  for (const std::string& name : asked) EXPECT_TRUE(name.starts_with("ttyS")) << name;
}

}  // namespace
}  // namespace serva
