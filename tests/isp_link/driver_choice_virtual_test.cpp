// TORVIK_FTDI=virtual: the link reaches the virtual board kept in the folder
// of TORVIK_VIRTUAL_BOARD, with no override installed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "isp/fuse_presets.h"
#include "serialline/serva.h"
#include "tests/isp_link/link_test_support.h"

namespace {

TEST(VirtualDriverChoice, AFuseCommandReachesTheVirtualTarget) {
  isp_test::TempFolder folder;
  setenv("TORVIK_FTDI", "virtual", 1);
  setenv("TORVIK_VIRTUAL_BOARD", folder.path().c_str(), 1);
  TIMEINIT();
  isp_test::LinkSession session;

  EXPECT_TRUE(isp::WriteFuses(isp::kPresetInternal8MHz));
  EXPECT_TRUE(session.window().errorBoxes.empty());
}

}  // namespace
