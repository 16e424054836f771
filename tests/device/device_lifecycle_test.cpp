// The device process's own life: it says where its port is, serves until it
// is told to stop, leaves no socket behind, never serves twice on one
// socket, and no client keeps it from others or from stopping by staying
// silent. Each wait is for the device to do something (answer, hang up,
// end), never a pause that lets time pass.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "ftdi/ftdi_driver.h"
#include "ftdi/remote/remote_ftdi_driver.h"
#include "ftdi/remote/remote_protocol.h"
#include "tests/device/socket_clients.h"
#include "tests/support/device_process.h"
#include "tests/support/recorded_notes.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using device_test::AnotherProgramsCommandRuns;
using device_test::RawClient;

class DeviceLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    ::setenv("TORVIK_VIRTUAL_BOARD", nvm_.path().c_str(), 1);
  }
  std::filesystem::path socket() const { return runtime_.path() / "torvik" / "virtual-board.sock"; }
  test_support::TempFolder runtime_;
  test_support::TempFolder nvm_;
};

TEST_F(DeviceLifecycle, ServesOnAPrivateSocketUntilStoppedAndLeavesNothingBehind) {
  test_support::DeviceProcess device(VIRTUAL_BOARD_EXE);
  ASSERT_TRUE(device.started());
  EXPECT_EQ(device.comPort().rfind("/dev/pts/", 0), 0u) << device.comPort();
  EXPECT_TRUE(std::filesystem::exists(device.comPort()));

  struct stat info {};
  ASSERT_EQ(::lstat(socket().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(socket().parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The board's memory is where TORVIK_VIRTUAL_BOARD says.
  EXPECT_TRUE(std::filesystem::exists(nvm_.path() / "flash.bin"));

  test_support::RecordedNotes notes;
  ftdi::remote::RemoteFtdiDriver driver(notes);
  ftdi::FtHandle handle = nullptr;
  ASSERT_EQ(driver.open(0, &handle), ftdi::FT_OK);
  EXPECT_EQ(driver.close(handle), ftdi::FT_OK);

  const int status = device.stop();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(socket()));
  EXPECT_EQ(driver.open(0, &handle), ftdi::FT_DEVICE_NOT_FOUND);
}

// A device on another board folder leaves the socket to the one that has it
// and serves its own folder on the libusb stand-in only; leaving, it takes
// nothing of the first one's with it.
TEST_F(DeviceLifecycle, ASecondDeviceOnTheSameSocketServesItsFolderOnTheStandInOnly) {
  test_support::DeviceProcess first(VIRTUAL_BOARD_EXE);
  ASSERT_TRUE(first.started());
  test_support::TempFolder otherBoard;  // so that only the socket is shared
  ::setenv("TORVIK_VIRTUAL_BOARD", otherBoard.path().c_str(), 1);
  testing::internal::CaptureStderr();
  test_support::DeviceProcess second(VIRTUAL_BOARD_EXE);
  EXPECT_TRUE(second.started());
  EXPECT_EQ(WEXITSTATUS(second.stop()), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("läuft schon ein virtuelles Board; dieses Board bedient nur Programme am "
                      "libusb-Ersatz mit TORVIK_VIRTUAL_BOARD=" +
                      otherBoard.path().string()),
            std::string::npos)
      << said;

  // The first one still serves.
  test_support::RecordedNotes notes;
  ftdi::remote::RemoteFtdiDriver driver(notes);
  ftdi::FtHandle handle = nullptr;
  ASSERT_EQ(driver.open(0, &handle), ftdi::FT_OK);
  EXPECT_EQ(driver.close(handle), ftdi::FT_OK);
}

// Two devices on one board folder would each keep their own copy of the
// flash, and the last to save would undo the other's upload.
TEST_F(DeviceLifecycle, ASecondDeviceOnTheSameBoardFolderRefusesToStart) {
  test_support::DeviceProcess first(VIRTUAL_BOARD_EXE);
  ASSERT_TRUE(first.started());
  test_support::TempFolder otherRuntime;  // so that only the board is shared
  ::setenv("XDG_RUNTIME_DIR", otherRuntime.path().c_str(), 1);
  testing::internal::CaptureStderr();
  test_support::DeviceProcess second(VIRTUAL_BOARD_EXE);
  EXPECT_FALSE(second.started());
  EXPECT_NE(WEXITSTATUS(second.stop()), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("ein anderes virtual-board oder ein Programm am libusb-Ersatz benutzt das "
                      "Board in " +
                      nvm_.path().string() + " schon"),
            std::string::npos)
      << said;
  EXPECT_FALSE(std::filesystem::exists(otherRuntime.path() / "torvik" / "virtual-board.sock"));

  // The lock goes with the process, however it ends: a killed device's
  // folder is free for the next.
  first.kill();
  test_support::DeviceProcess next(VIRTUAL_BOARD_EXE);
  EXPECT_TRUE(next.started());
}

TEST_F(DeviceLifecycle, ASocketLeftByAKilledDeviceIsTakenOverByTheNext) {
  {
    test_support::DeviceProcess killed(VIRTUAL_BOARD_EXE);
    ASSERT_TRUE(killed.started());
    killed.kill();
  }
  ASSERT_TRUE(std::filesystem::exists(socket())) << "SIGKILL leaves the socket";
  test_support::RecordedNotes notes;
  ftdi::remote::RemoteFtdiDriver driver(notes);
  ftdi::FtHandle handle = nullptr;
  EXPECT_EQ(driver.open(0, &handle), ftdi::FT_DEVICE_NOT_FOUND);

  test_support::DeviceProcess next(VIRTUAL_BOARD_EXE);
  ASSERT_TRUE(next.started());
  ASSERT_EQ(driver.open(0, &handle), ftdi::FT_OK);
  EXPECT_EQ(driver.close(handle), ftdi::FT_OK);
}

TEST_F(DeviceLifecycle, RefusesARuntimeFolderOthersCanEnter) {
  std::filesystem::create_directory(runtime_.path() / "torvik");
  ::chmod((runtime_.path() / "torvik").c_str(), 0755);
  testing::internal::CaptureStderr();
  test_support::DeviceProcess device(VIRTUAL_BOARD_EXE);
  EXPECT_FALSE(device.started());
  EXPECT_NE(WEXITSTATUS(device.stop()), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("0700"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(socket()));
}

// The limits themselves are judged on a stepped clock (time_limits_test);
// here the device as it ships keeps them on the monotonic clock: a client
// that says nothing is hung up on, and the next program's command runs.
TEST_F(DeviceLifecycle, AClientThatHoldsNoChipAndStaysSilentIsHungUpAndTheNextCommandRuns) {
  test_support::DeviceProcess device(VIRTUAL_BOARD_EXE);
  ASSERT_TRUE(device.started());
  RawClient stalled(socket());
  ASSERT_TRUE(stalled.connected());
  EXPECT_TRUE(stalled.hungUpWithin(60s)) << "still connected after a minute";
  EXPECT_TRUE(AnotherProgramsCommandRuns());
}

TEST_F(DeviceLifecycle, AStopSignalEndsTheDeviceWhateverItsClientDoes) {
  using ftdi::remote::Op;
  enum class Client { kSilent, kDribbling, kNotReadingItsAnswers };
  for (const Client behaviour :
       {Client::kSilent, Client::kDribbling, Client::kNotReadingItsAnswers}) {
    SCOPED_TRACE(static_cast<int>(behaviour));
    test_support::DeviceProcess device(VIRTUAL_BOARD_EXE);
    ASSERT_TRUE(device.started());
    RawClient client(socket());
    ASSERT_TRUE(client.connected());
    std::mutex mutex;
    std::condition_variable stopped;
    bool done = false;
    std::thread talker;
    if (behaviour == Client::kDribbling) {
      // A byte of a write's payload now and then: the frame never ends.
      ASSERT_TRUE(client.send(RawClient::Request(Op::kWrite, 0, 0, 1000)));
      talker = std::thread([&] {
        std::unique_lock lock(mutex);
        while (!done) {
          client.send({0x08});
          stopped.wait_for(lock, 500ms, [&] { return done; });
        }
      });
    } else if (behaviour == Client::kNotReadingItsAnswers) {
      // Holds the chip and asks for the largest reads, never taking one.
      ASSERT_TRUE(client.send(RawClient::Request(Op::kOpen, 0, 0, 0)));
      ASSERT_EQ(client.answer(), ftdi::FT_OK);
      for (int i = 0; i < 64; ++i) client.send(RawClient::Request(Op::kRead, 1u << 16, 0, 0));
    }
    // Another program that connects is answered only once the device has
    // taken the client above (told it is in use, or, should the device have
    // hung up on a client that kept it too long, served itself).
    device_test::ToldInUse(socket());
    const int status = device.stop(60s);
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    stopped.notify_all();
    if (talker.joinable()) talker.join();
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "not ended within a minute of SIGTERM, or not cleanly";
  }
}

}  // namespace
