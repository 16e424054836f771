// The device process's own life: it says where its port is, serves until it
// is told to stop, leaves no socket behind, never serves twice on one
// socket, and no client keeps it from others or from stopping by staying
// silent.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "ftdi/ftdi_driver.h"
#include "ftdi/remote/remote_ftdi_driver.h"
#include "ftdi/remote/remote_protocol.h"
#include "tests/support/device_process.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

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

  ftdi::remote::RemoteFtdiDriver driver;
  ftdi::FtHandle handle = nullptr;
  ASSERT_EQ(driver.open(0, &handle), ftdi::FT_OK);
  EXPECT_EQ(driver.close(handle), ftdi::FT_OK);

  const int status = device.stop();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(socket()));
  EXPECT_EQ(driver.open(0, &handle), ftdi::FT_DEVICE_NOT_FOUND);
}

TEST_F(DeviceLifecycle, ASecondDeviceOnTheSameSocketRefusesToStart) {
  test_support::DeviceProcess first(VIRTUAL_BOARD_EXE);
  ASSERT_TRUE(first.started());
  test_support::TempFolder otherBoard;  // so that only the socket is shared
  ::setenv("TORVIK_VIRTUAL_BOARD", otherBoard.path().c_str(), 1);
  testing::internal::CaptureStderr();
  test_support::DeviceProcess second(VIRTUAL_BOARD_EXE);
  EXPECT_FALSE(second.started());
  EXPECT_NE(WEXITSTATUS(second.stop()), 0);
  testing::internal::GetCapturedStderr();

  // The first one still serves.
  ftdi::remote::RemoteFtdiDriver driver;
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
  ftdi::remote::RemoteFtdiDriver driver;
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

// A client of the socket that speaks the protocol by hand, or not at all.
class RawClient {
 public:
  explicit RawClient(const std::filesystem::path& socket) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(const std::vector<std::uint8_t>& bytes) {
    return ftdi::remote::SendAll(fd_, bytes.data(), bytes.size());
  }
  static std::vector<std::uint8_t> Request(ftdi::remote::Op op, std::uint32_t arg1,
                                           std::uint32_t arg2, std::uint32_t payloadBytes) {
    const auto header = ftdi::remote::EncodeRequestHeader({op, arg1, arg2, payloadBytes});
    return {header.begin(), header.end()};
  }
  // The status of the next answer, its payload read and dropped; nullopt
  // when none comes within 10 s.
  std::optional<std::int32_t> answer() {
    ftdi::remote::SetSocketTimeouts(fd_, 10'000);
    std::array<std::uint8_t, ftdi::remote::kResponseHeaderBytes> raw{};
    if (!ftdi::remote::ReceiveAll(fd_, raw.data(), raw.size())) return std::nullopt;
    auto header = ftdi::remote::DecodeResponseHeader(raw);
    if (!header) return std::nullopt;
    std::vector<std::uint8_t> payload(header->payloadBytes);
    if (!payload.empty() && !ftdi::remote::ReceiveAll(fd_, payload.data(), payload.size()))
      return std::nullopt;
    return header->status;
  }
  // True when the device hangs up within `limit` (what it still sent is read
  // and dropped).
  bool hungUpWithin(std::chrono::milliseconds limit) {
    ftdi::remote::SetSocketTimeouts(fd_, static_cast<int>(limit.count()));
    std::uint8_t sink[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n < 0) return false;  // the time-out: still connected
    }
  }

 private:
  int fd_ = -1;
};

// Another program's command on the board: the link's first steps.
bool AnotherProgramsCommandRuns() {
  ftdi::remote::RemoteFtdiDriver driver;
  ftdi::FtHandle handle = nullptr;
  return driver.open(0, &handle) == ftdi::FT_OK &&
         driver.setBitMode(handle, 0xC8, ftdi::kBitModeSyncBang) == ftdi::FT_OK &&
         driver.setBitMode(handle, 0x00, ftdi::kBitModeReset) == ftdi::FT_OK &&
         driver.close(handle) == ftdi::FT_OK;
}

TEST_F(DeviceLifecycle, AClientThatHoldsNoChipAndStallsIsHungUpAndTheNextCommandRuns) {
  using ftdi::remote::Op;
  test_support::DeviceProcess device(VIRTUAL_BOARD_EXE);
  ASSERT_TRUE(device.started());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> sent;
    bool answered;  // the request it sent is answered before the silence
  };
  std::vector<std::uint8_t> halfWrite = RawClient::Request(Op::kWrite, 0, 0, 1000);
  halfWrite.resize(halfWrite.size() + 100, 0x08);
  const Case cases[] = {
      {"silent from the start", {}, false},
      {"five bytes of a header", {0x01, 0x00, 0x00, 0x00, 0x00}, false},
      {"a write with 100 of its 1000 bytes", halfWrite, false},
      // A read without an open is refused, and the client holds no chip.
      {"silent after a refused request", RawClient::Request(Op::kRead, 16, 0, 0), true},
  };
  for (const Case& c : cases) {
    RawClient stalled(socket());
    ASSERT_TRUE(stalled.connected()) << c.name;
    if (!c.sent.empty()) {
      ASSERT_TRUE(stalled.send(c.sent)) << c.name;
    }
    if (c.answered) {
      EXPECT_EQ(stalled.answer(), ftdi::FT_DEVICE_NOT_OPENED) << c.name;
    }
    EXPECT_TRUE(stalled.hungUpWithin(10s)) << c.name << ": still connected after 10 s";
    EXPECT_TRUE(AnotherProgramsCommandRuns()) << c.name;
  }
}

TEST_F(DeviceLifecycle, AClientThatHoldsTheChipMayStaySilentAsLongAsItLikes) {
  test_support::DeviceProcess device(VIRTUAL_BOARD_EXE);
  ASSERT_TRUE(device.started());
  for (const bool betweenTransfers : {false, true}) {
    ftdi::remote::RemoteFtdiDriver holder;
    ftdi::FtHandle handle = nullptr;
    ASSERT_EQ(holder.open(0, &handle), ftdi::FT_OK);
    if (betweenTransfers) {
      // A command that keeps the chip from one transfer to the next.
      holder.beginHold();
      ASSERT_EQ(holder.close(handle), ftdi::FT_OK);
    }
    std::this_thread::sleep_for(3s);  // longer than a client without a chip may stay silent
    if (betweenTransfers) {
      ASSERT_EQ(holder.open(0, &handle), ftdi::FT_OK);
    }
    EXPECT_EQ(holder.setBitMode(handle, 0xC8, ftdi::kBitModeSyncBang), ftdi::FT_OK)
        << betweenTransfers;
    ftdi::remote::RemoteFtdiDriver other;
    ftdi::FtHandle otherHandle = nullptr;
    EXPECT_EQ(other.open(0, &otherHandle), ftdi::FT_DEVICE_NOT_OPENED) << "the chip is still held";
    EXPECT_EQ(holder.setBitMode(handle, 0x00, ftdi::kBitModeReset), ftdi::FT_OK);
    holder.endHold();
    EXPECT_EQ(holder.close(handle), ftdi::FT_OK);
  }
}

TEST_F(DeviceLifecycle, AStopSignalEndsTheDeviceWhateverItsClientDoes) {
  using ftdi::remote::Op;
  enum class Client { kSilent, kDribbling, kNotReadingItsAnswers };
  for (const Client behaviour :
       {Client::kSilent, Client::kDribbling, Client::kNotReadingItsAnswers}) {
    test_support::DeviceProcess device(VIRTUAL_BOARD_EXE);
    ASSERT_TRUE(device.started());
    RawClient client(socket());
    ASSERT_TRUE(client.connected());
    std::atomic<bool> done{false};
    std::thread talker;
    if (behaviour == Client::kDribbling) {
      // A byte of a write's payload every half second: the frame never ends.
      ASSERT_TRUE(client.send(RawClient::Request(Op::kWrite, 0, 0, 1000)));
      talker = std::thread([&] {
        while (!done) {
          client.send({0x08});
          std::this_thread::sleep_for(500ms);
        }
      });
    } else if (behaviour == Client::kNotReadingItsAnswers) {
      // Holds the chip and asks for the largest reads, never taking one.
      ASSERT_TRUE(client.send(RawClient::Request(Op::kOpen, 0, 0, 0)));
      ASSERT_EQ(client.answer(), ftdi::FT_OK);
      for (int i = 0; i < 64; ++i) client.send(RawClient::Request(Op::kRead, 1u << 16, 0, 0));
    }
    std::this_thread::sleep_for(500ms);  // the device is busy with the client by now
    const int status = device.stop(10s);
    done = true;
    if (talker.joinable()) talker.join();
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << static_cast<int>(behaviour) << ": not ended within 10 s of SIGTERM, or not cleanly";
  }
}

}  // namespace
