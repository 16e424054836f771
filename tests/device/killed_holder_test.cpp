// The virtual board and telma-device own the pseudo-terminals they offer as
// COM ports. A program killed while it holds such a port through SERVA
// leaves the kernel's exclusive flag on it; the device clears it, so the
// next OPENCOM succeeds, for root (whom SERVA refuses on the flag) and for
// an unprivileged user (whom the kernel refuses on it).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "serialline/serva.h"
#include "tests/support/child_process.h"
#include "tests/support/device_process.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

class KilledHolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    ::setenv("TORVIK_VIRTUAL_BOARD", nvm_.path().c_str(), 1);
  }
  test_support::TempFolder runtime_;
  test_support::TempFolder nvm_;
};

TEST_F(KilledHolder, LeavesThePortOfEitherDeviceOpenableAgain) {
  struct Device {
    const char* name;
    const char* executable;
    const char* portPrefix;
  };
  const Device devices[] = {{"virtual-board", VIRTUAL_BOARD_EXE, "COM port: "},
                            {"telma-device", TELMA_DEVICE_EXE, ""}};
  for (const Device& device : devices) {
    for (const bool asNobody : {false, true}) {
      SCOPED_TRACE(std::string(device.name) + (asNobody ? ", as nobody" : ", as this user"));
      if (asNobody && ::geteuid() != 0) {
        std::printf("%s as nobody: skipped, becoming another user needs root\n", device.name);
        continue;
      }
      test_support::DeviceProcess process(device.executable, device.portPrefix);
      ASSERT_TRUE(process.started());
      ::setenv("SERVA_COM7", process.comPort().c_str(), 1);
      // The pty belongs to the device's user (root here); another user gets
      // it as a member of its group would.
      if (asNobody) {
        ASSERT_EQ(::chmod(process.comPort().c_str(), 0666), 0);
      }
      test_support::ChildSetUp as;
      as.asNobody = asNobody;

      const test_support::ChildEnd holder = test_support::RunInChild(
          [] {
            if (OPENCOM("COM7:9600,N,8,1") != 1) return 1;
            ::raise(SIGKILL);  // killed while it holds the port
            return 2;
          },
          10s, as);
      ASSERT_EQ(holder.signal, SIGKILL)
          << "the holder could not open the port: " << holder.exitCode << " " << holder.setUpFail;

      const test_support::ChildEnd next = test_support::RunInChild(
          [] {
            const auto giveUp = std::chrono::steady_clock::now() + 10s;
            while (std::chrono::steady_clock::now() < giveUp) {
              if (OPENCOM("COM7:9600,N,8,1") == 1) {
                CLOSECOM();
                return 0;
              }
              std::this_thread::sleep_for(50ms);
            }
            return 1;
          },
          20s, as);
      EXPECT_TRUE(next.returned(0)) << "the port stayed refused (exit " << next.exitCode << ")";
    }
  }
}

}  // namespace
