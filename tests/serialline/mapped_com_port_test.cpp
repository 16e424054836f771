// SERVA's port logic linked into a program that maps a COM number itself,
// against pseudo-terminal peers: the mapping decides which device the port
// opens, and what the program asks about that port (its path, why it will
// not open), while the environment and every other COM number stay as they
// were.
#include "serialline/mapped_com_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "serialline/port_diagnosis.h"
#include "tests/support/pty_peer.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using test_support::PtyPeer;

// Only for a line that fails to do what it should.
constexpr auto kDeadline = 60s;

TEST(MappedComPort, TheMappingOpensItsDeviceAndLeavesTheVariableAlone) {
  test_support::TempFolder config;  // no ports.conf of the user's
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  ::unsetenv("SERVA_COM998");
  PtyPeer named(7);  // SERVA_COM7 names this one
  PtyPeer mapped;
  ASSERT_TRUE(named.ok() && mapped.ok());
  const serva::ComMapping mapping{7, mapped.slavePath()};

  serva::MappedComPort port;
  port.map(mapping);
  ASSERT_EQ(port.openCom("COM7:9600,N,8,1"), 1);
  port.timeouts(60'000);
  port.sendByte('A');
  EXPECT_EQ(mapped.readByte(kDeadline), 'A');
  ASSERT_TRUE(mapped.send("B"));
  EXPECT_EQ(port.readByte(), 'B');
  EXPECT_EQ(serva::ComPortPath(7, port.mapping()), mapped.slavePath());
  EXPECT_EQ(serva::DiagnoseComPort(998, port.mapping()).refusal, serva::OpenRefusal::kUnmapped)
      << "no other number is mapped";
  port.closeCom();
  EXPECT_EQ(serva::DiagnoseComPort(7, mapping).path, mapped.slavePath());

  // Nothing of it reached the environment: the variable still names the
  // other line, and without the mapping the port opens that one.
  ASSERT_NE(::getenv("SERVA_COM7"), nullptr);
  EXPECT_EQ(std::string(::getenv("SERVA_COM7")), named.slavePath());
  EXPECT_EQ(serva::ComPortPath(7), named.slavePath());
  port.map(std::nullopt);
  ASSERT_EQ(port.openCom("COM7:9600,N,8,1"), 1);
  port.sendByte('C');
  EXPECT_EQ(named.readByte(kDeadline), 'C');
  port.closeCom();
}

}  // namespace
