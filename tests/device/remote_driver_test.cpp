// The board tool's `virtual` driver against a device server holding a board
// in this process: what reaches the board, and what the tool sees when there
// is no device, a busy one, or one that goes away.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "ftdi/remote/remote_ftdi_driver.h"
#include "ftdi/remote/remote_protocol.h"
#include "ftdi/remote/serial_port_question.h"
#include "tests/support/recorded_notes.h"
#include "tests/support/served_board.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace ftdi;
using test_support::ServedBoard;
using test_support::TempFolder;

class RemoteDriverTest : public ::testing::Test {
 protected:
  std::filesystem::path socketPath() const { return runtime_.path() / "torvik" / "board.sock"; }
  TempFolder runtime_;
  TempFolder nvm_;
  test_support::RecordedNotes notes_;
};

std::vector<std::uint8_t> ExchangeStream(std::uint8_t value) {
  std::vector<std::uint8_t> stream{0x00};
  for (int bit = 7; bit >= 0; --bit) {
    const std::uint8_t data = (value >> bit) & 1 ? 0x80 : 0x00;
    stream.insert(stream.end(), {data, static_cast<std::uint8_t>(data | 0x40), data});
  }
  return stream;
}

TEST_F(RemoteDriverTest, WithoutADeviceTheBoardIsNotFound) {
  ftdi::remote::RemoteFtdiDriver driver(notes_, socketPath());
  FtHandle handle = reinterpret_cast<FtHandle>(0x1);
  EXPECT_EQ(driver.open(0, &handle), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(handle, nullptr);

  // A socket left behind by a device that was killed: nobody answers.
  ::mkdir(socketPath().parent_path().c_str(), 0700);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socketPath().c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  EXPECT_EQ(driver.open(0, &handle), FT_DEVICE_NOT_FOUND);
  // ... and a device started later replaces it.
  ServedBoard device(socketPath(), nvm_.path());
  ASSERT_TRUE(device.listening()) << device.error();
  ASSERT_EQ(driver.open(0, &handle), FT_OK);
  EXPECT_EQ(driver.close(handle), FT_OK);
}

TEST_F(RemoteDriverTest, EveryCallReachesTheBoardAndTheSamplesComeBack) {
  ServedBoard device(socketPath(), nvm_.path());
  ASSERT_TRUE(device.listening()) << device.error();
  ftdi::remote::RemoteFtdiDriver driver(notes_, socketPath());
  FtHandle handle = nullptr;
  ASSERT_EQ(driver.open(0, &handle), FT_OK);
  EXPECT_EQ(driver.setBitMode(handle, 0xC8, kBitModeSyncBang), FT_OK);
  EXPECT_EQ(driver.setBaudRate(handle, 9600), FT_OK);
  const auto stream = ExchangeStream(0xAC);
  std::uint32_t written = 0;
  EXPECT_EQ(driver.write(handle, stream.data(), 25, &written), FT_OK);
  EXPECT_EQ(written, 25u);
  std::vector<std::uint8_t> samples(25, 0xEE);
  std::uint32_t got = 0;
  EXPECT_EQ(driver.read(handle, samples.data(), 25, &got), FT_OK);
  EXPECT_EQ(got, 25u);
  EXPECT_EQ(driver.close(handle), FT_OK);

  // The chip reads the pins before it drives each new byte: sample k is the
  // state written byte k-1 left, with MISO, an input, as the board holds it.
  const auto& pins = device.board().pinWrites();
  ASSERT_EQ(pins.size(), 25u);
  for (std::size_t k = 0; k < 25; ++k) {
    EXPECT_EQ(pins[k].value, stream[k]);
    EXPECT_EQ(pins[k].mode, kBitModeSyncBang);
    if (k > 0) {
      EXPECT_EQ(samples[k] & 0xC8, stream[k - 1]) << k;
    }
  }
  std::vector<std::string> names;
  for (const auto& call : device.board().calls()) names.push_back(call.name);
  EXPECT_EQ(names, (std::vector<std::string>{"open", "setBitMode", "setBaudRate", "write", "read",
                                             "close"}));
}

TEST_F(RemoteDriverTest, ASecondClientFindsTheDeviceInUseUntilTheFirstCloses) {
  ServedBoard device(socketPath(), nvm_.path());
  ASSERT_TRUE(device.listening()) << device.error();
  ftdi::remote::RemoteFtdiDriver first(notes_, socketPath());
  ftdi::remote::RemoteFtdiDriver second(notes_, socketPath());
  FtHandle a = nullptr;
  FtHandle b = nullptr;
  ASSERT_EQ(first.open(0, &a), FT_OK);
  EXPECT_EQ(second.open(0, &b), FT_DEVICE_NOT_OPENED);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(first.setBitMode(a, 0xC8, kBitModeAsyncBang), FT_OK) << "the first keeps working";
  EXPECT_EQ(first.close(a), FT_OK);
  EXPECT_EQ(second.open(0, &b), FT_OK);
  EXPECT_EQ(second.close(b), FT_OK);
}

// A terminal asks where the board's serial port is and goes: the board is
// neither opened nor kept from the next program by it.
TEST_F(RemoteDriverTest, TheDeviceTellsItsSerialPortWithoutClaimingTheBoard) {
  ftdi::remote::RemoteFtdiDriver driver(notes_, socketPath());
  EXPECT_EQ(driver.serialPortPath(), std::nullopt) << "no device runs";
  {
    ServedBoard silent(socketPath(), nvm_.path());
    ASSERT_TRUE(silent.listening()) << silent.error();
    EXPECT_EQ(driver.serialPortPath(), std::nullopt) << "a board without a port";
  }
  ServedBoard device(socketPath(), nvm_.path(), "/dev/pts/77");
  ASSERT_TRUE(device.listening()) << device.error();
  EXPECT_EQ(driver.serialPortPath(), "/dev/pts/77");
  EXPECT_EQ(driver.serialPortPath(), "/dev/pts/77") << "asked again";
  FtHandle handle = nullptr;
  ftdi::remote::RemoteFtdiDriver programmer(notes_, socketPath());
  ASSERT_EQ(programmer.open(0, &handle), FT_OK);
  // A terminal opened during a flash: the question is answered while the
  // chip is held, and a second program is still told it is in use.
  EXPECT_EQ(driver.serialPortPath(), "/dev/pts/77") << "while another program holds the chip";
  ftdi::remote::RemoteFtdiDriver other(notes_, socketPath());
  FtHandle otherHandle = nullptr;
  EXPECT_EQ(other.open(0, &otherHandle), FT_DEVICE_NOT_OPENED);
  EXPECT_EQ(programmer.setBitMode(handle, 0xC8, kBitModeAsyncBang), FT_OK) << "still the holder's";
  EXPECT_EQ(programmer.close(handle), FT_OK);
  for (const auto& call : device.board().calls()) {
    EXPECT_TRUE(call.name == "open" || call.name == "close" || call.name == "setBitMode")
        << call.name;
  }
}

// A device that takes the question and says nothing (stopped, hung) holds
// the asker no longer than its limit, and a stop ends the wait sooner.
TEST_F(RemoteDriverTest, TheQuestionOfThePortEndsAtItsLimitOrAtAStop) {
  using Kind = ftdi::remote::PortAnswer::Kind;
  EXPECT_EQ(ftdi::remote::AskSerialPortPath(socketPath(), std::chrono::seconds(60), {}).kind,
            Kind::kNoDevice)
      << "no device runs";
  ::mkdir(socketPath().parent_path().c_str(), 0700);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 64), 0);  // takes connections, never answers
  EXPECT_EQ(ftdi::remote::AskSerialPortPath(socketPath(), std::chrono::milliseconds(200), {}).kind,
            Kind::kSilent);
  int asked = 0;
  const auto stopped = [&asked] { return ++asked > 3; };
  EXPECT_EQ(ftdi::remote::AskSerialPortPath(socketPath(), std::chrono::hours(1), stopped).kind,
            Kind::kStopped)
      << "a stop ends an hour's limit";
  ::close(fd);
}

TEST_F(RemoteDriverTest, AClientThatVanishesLeavesTheBoardClosedForTheNext) {
  ServedBoard device(socketPath(), nvm_.path());
  ASSERT_TRUE(device.listening()) << device.error();
  {
    ftdi::remote::RemoteFtdiDriver crashing(notes_, socketPath());
    FtHandle handle = nullptr;
    ASSERT_EQ(crashing.open(0, &handle), FT_OK);
    ASSERT_EQ(crashing.setBitMode(handle, 0xC8, kBitModeAsyncBang), FT_OK);
  }  // gone without a close, as when the board tool is killed
  ftdi::remote::RemoteFtdiDriver next(notes_, socketPath());
  FtHandle handle = nullptr;
  ASSERT_EQ(next.open(0, &handle), FT_OK);
  EXPECT_EQ(next.close(handle), FT_OK);
  device.shutDown();
  int closes = 0;
  for (const auto& call : device.board().calls()) closes += call.name == "close";
  EXPECT_EQ(closes, 2);
  // Its pins were let go as mode 0 leaves them: the target runs again.
  EXPECT_EQ(device.board().bitMode(), kBitModeReset);
  EXPECT_TRUE(device.board().targetRunning());
}

TEST_F(RemoteDriverTest, ADeviceThatGoesAwayFailsEveryLaterCallWithoutHanging) {
  ServedBoard device(socketPath(), nvm_.path());
  ASSERT_TRUE(device.listening()) << device.error();
  ftdi::remote::RemoteFtdiDriver driver(notes_, socketPath());
  FtHandle handle = nullptr;
  ASSERT_EQ(driver.open(0, &handle), FT_OK);
  device.shutDown();

  const auto stream = ExchangeStream(0x53);
  std::uint32_t count = 99;
  EXPECT_EQ(driver.write(handle, stream.data(), 25, &count), FT_IO_ERROR);
  EXPECT_EQ(count, 0u);
  std::vector<std::uint8_t> samples(25);
  EXPECT_EQ(driver.read(handle, samples.data(), 25, &count), FT_IO_ERROR);
  EXPECT_EQ(driver.setBitMode(handle, 0xC8, 0), FT_IO_ERROR);
  EXPECT_EQ(driver.close(handle), FT_IO_ERROR);
  EXPECT_EQ(driver.setBaudRate(handle, 9600), FT_INVALID_HANDLE) << "closed is closed";
  EXPECT_EQ(driver.open(0, &handle), FT_DEVICE_NOT_FOUND);
}

TEST_F(RemoteDriverTest, ADeviceThatNeverAnswersIsGivenUpAfterTheTimeOut) {
  // Something listens on the socket but never answers (a stopped process).
  ::mkdir(socketPath().parent_path().c_str(), 0700);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socketPath().c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  ftdi::remote::RemoteFtdiDriver driver(notes_, socketPath(), 200);
  FtHandle handle = nullptr;
  EXPECT_EQ(driver.open(0, &handle), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(handle, nullptr);
  ::close(fd);
}

TEST_F(RemoteDriverTest, ASocketFolderOthersCanEnterIsNotTrusted) {
  ServedBoard device(socketPath(), nvm_.path());
  ASSERT_TRUE(device.listening()) << device.error();
  ::chmod(socketPath().parent_path().c_str(), 0777);
  ftdi::remote::RemoteFtdiDriver driver(notes_, socketPath());
  FtHandle handle = nullptr;
  EXPECT_EQ(driver.open(0, &handle), FT_DEVICE_NOT_FOUND);
  // The driver says why to whoever shows the failure (ftdi/open_hint.h).
  EXPECT_EQ(driver.lastOpenFailure().problem, ftdi::OpenProblem::kUnsafeSocketFolder);
  EXPECT_NE(driver.lastOpenFailure().detail.find("0700"), std::string::npos);
  EXPECT_TRUE(device.board().calls().empty());
}

TEST_F(RemoteDriverTest, AHandleItDidNotGiveIsRefusedWithoutReachingTheDevice) {
  ServedBoard device(socketPath(), nvm_.path());
  ASSERT_TRUE(device.listening()) << device.error();
  ftdi::remote::RemoteFtdiDriver driver(notes_, socketPath());
  int somewhere = 0;
  FtHandle bogus = &somewhere;
  std::uint8_t byte = 0;
  std::uint32_t count = 0;
  EXPECT_EQ(driver.setBitMode(bogus, 0xC8, 1), FT_INVALID_HANDLE);
  EXPECT_EQ(driver.setBaudRate(nullptr, 9600), FT_INVALID_HANDLE);
  EXPECT_EQ(driver.write(bogus, &byte, 1, &count), FT_INVALID_HANDLE);
  EXPECT_EQ(driver.read(bogus, &byte, 1, &count), FT_INVALID_HANDLE);
  EXPECT_EQ(driver.close(bogus), FT_INVALID_HANDLE);
  EXPECT_EQ(driver.open(0, nullptr), FT_INVALID_PARAMETER);
  EXPECT_TRUE(device.board().calls().empty());
}

}  // namespace
