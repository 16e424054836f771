// TORVIK_FTDI=virtual: a programmer over the chosen driver reaches a virtual
// board served on the socket of the device process, here served by a thread
// of the test over a private runtime folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ftdi/remote/remote_socket_path.h"
#include "isp/fuse_presets.h"
#include "tests/isp_link/link_test_support.h"
#include "tests/support/served_board.h"

namespace {

TEST(VirtualDriverChoice, AFuseCommandReachesTheServedBoard) {
  isp_test::TempFolder runtime;
  isp_test::TempFolder nvm;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  setenv("TORVIK_FTDI", "virtual", 1);
  isp_test::LinkSession session;
  test_support::ServedBoard served(ftdi::remote::SocketPath(), nvm.path());
  ASSERT_TRUE(served.listening()) << served.error();
  served.board().setWallClock(session.waits().wallClock());

  bool written = isp::WriteFuses(session.programmer(), isp::kPresetInternal8MHz);
  served.shutDown();

  EXPECT_TRUE(written);
  EXPECT_TRUE(session.window().errorBoxes.empty());
  EXPECT_EQ(served.board().fuseHigh(), 0xDF);
  EXPECT_EQ(served.board().fuseLow(), 0xA4);
}

}  // namespace
