// The device's rules that need no process: what a rate mismatch does to a
// byte, how many of the terminal's bytes may wait for the chip, the rate
// the port reads from its terminal, where the chip's UART carries the
// target's bytes, the divisor a terminal's rate becomes, the wire format,
// and the socket's folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ftdi/remote/remote_protocol.h"
#include "ftdi/remote/remote_socket_path.h"
#include "tests/support/generous_wait.h"
#include "tests/support/pty_peer.h"
#include "virtualboard/device/chip_uart.h"
#include "virtualboard/device/line_mismatch.h"
#include "virtualboard/device/pty_port.h"
#include "virtualboard/device/terminal_input.h"
#include "virtualboard/ft232r_usb/ft232r_usb_device.h"

namespace {

using namespace vboard::device;
namespace remote = ftdi::remote;

TEST(LineMismatch, AgreeingRatesCarryEveryByte) {
  for (double terminal : {9600.0, 9600.0 * 1.03, 9600.0 / 1.03}) {
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      EXPECT_EQ(ToTerminal(byte, 9600, terminal), byte);
      EXPECT_EQ(ToProgram(byte, 9600, terminal), byte);
    }
  }
  EXPECT_TRUE(RatesAgree(9615, 9600));  // UBRR 51 at 8 MHz: 0.2 % off
  EXPECT_FALSE(RatesAgree(9600 * 1.031, 9600));
  EXPECT_FALSE(RatesAgree(9600, 0));
}

TEST(LineMismatch, TheReceiverSamplesTheSendersLineAtItsOwnBitCentres) {
  // 'H' = 0x48 sent at 9600, read at 19200: the samples fall on the start
  // bit, then on data bits 0 0 1 1 2 2 3 of the sender: 0 0 0 0 0 0 0 1.
  EXPECT_EQ(SampledByte('H', 9600, 19200), 0x80);
  // Read at 4800, the samples fall on sender slots 3, 5, 7 (data bits 2, 4,
  // 6), then on the stop bit and the idle line.
  EXPECT_EQ(SampledByte(0b1010'1010, 9600, 4800), 0xF8);
  EXPECT_EQ(SampledByte(0b0101'0101, 9600, 4800), 0xFF);
  // Whichever side is wrong, the garbling holds in both directions.
  EXPECT_EQ(ToTerminal('H', 9600, 19200), 0x80);
  EXPECT_EQ(ToProgram('H', 19200, 9600), 0x80);
  // A line that never got a rate reads as idle.
  EXPECT_EQ(SampledByte('H', 0, 9600), 0xFF);
}

TEST(TerminalInput, HoldsOneSecondOfTheLineAndCountsTheRestAsDropped) {
  struct Case {
    std::uint32_t rate;
    std::size_t held;
  };
  for (const Case& c : {Case{9600, 960}, Case{115200, 11520}, Case{300, 30}, Case{50, 16}}) {
    SCOPED_TRACE(c.rate);
    TerminalInput input;
    const std::vector<std::uint8_t> burst(100000, 'a');
    input.take(burst.data(), 10, c.rate);
    input.take(burst.data(), burst.size(), c.rate);
    EXPECT_EQ(input.waiting(), c.held);
    EXPECT_EQ(input.dropped(), burst.size() + 10 - c.held);
  }
}

TEST(TerminalInput, BytesLeaveInOrderTenBitTimesApart) {
  TerminalInput input;
  const std::uint8_t sent[] = {'a', 'b'};
  input.take(sent, 2, 9600);
  // 8 MHz at 9600 baud: 8333 cycles to a byte.
  EXPECT_EQ(input.next(0, 8000000, 9600, 9615), 'a');
  EXPECT_EQ(input.next(8332, 8000000, 9600, 9615), std::nullopt);
  EXPECT_EQ(input.next(8333, 8000000, 9600, 9615), 'b');
  EXPECT_EQ(input.next(20000, 8000000, 9600, 9615), std::nullopt);
  // A line with no rate carries nothing; what waited is gone.
  input.take(sent, 2, 9600);
  EXPECT_EQ(input.next(30000, 8000000, 0, 9615), std::nullopt);
  EXPECT_EQ(input.waiting(), 0u);
}

// The port and the terminal read one table of rates: whatever rate the
// terminal sets, the program's UART is compared against that number, the
// fastest ones included.
TEST(PtyPortRate, IsTheRateTheTerminalSet) {
  PtyPort port;
  std::string error;
  ASSERT_TRUE(port.open(&error)) << error;
  EXPECT_EQ(port.terminalRate(), 9600u) << "the chip's rate after power-up";
  for (std::uint32_t baud : {50u, 1200u, 19200u, 115200u, 3000000u, 3500000u, 4000000u}) {
    test_support::PtyPeer terminal(port.slavePath(), baud);
    ASSERT_TRUE(terminal.ok()) << baud;
    EXPECT_EQ(port.terminalRate(), baud);
  }
  // A rate no line runs at is refused, not set as some other one.
  test_support::PtyPeer odd(port.slavePath(), 14400);
  EXPECT_FALSE(odd.ok());
  EXPECT_EQ(port.terminalRate(), 4000000u);
}

// The chip's UART: the terminal's port carries the target's bytes while
// ftdi_sio is bound; once detached they wait for bulk IN as the chip heard
// them at its divisor's rate, 256 at most, and a change of the binding
// empties the line.
TEST(ChipUart, CarriesTheLineOnThePortOrTowardsTheBulkEndpoints) {
  PtyPort port;
  std::string error;
  ASSERT_TRUE(port.open(&error)) << error;
  test_support::PtyPeer terminal(port.slavePath(), 19200);
  ASSERT_TRUE(terminal.ok());
  ChipUart uart(port);
  uart.chipRate(9600);
  EXPECT_TRUE(uart.onTerminal());
  EXPECT_EQ(uart.lineRate(), 19200u);
  uart.fromTarget('H', 19200);
  EXPECT_EQ(terminal.readCount(1, test_support::kGenerousWait), (std::vector<std::uint8_t>{'H'}));

  uart.setKernelDriverBound(false);
  EXPECT_FALSE(uart.onTerminal());
  EXPECT_EQ(uart.lineRate(), 9600u);
  std::uint8_t heard[300] = {};
  uart.fromTarget('H', 9615);  // UBRR 51 at 8 MHz: within 3 %
  uart.chipRate(4800);
  uart.fromTarget('H', 9615);
  ASSERT_EQ(uart.toChip(heard, sizeof heard), 2u);
  EXPECT_EQ(heard[0], 'H');
  EXPECT_EQ(heard[1], SampledByte('H', 9615, 4800));
  for (int k = 0; k < 300; ++k) uart.fromTarget(static_cast<std::uint8_t>(k), 4800);
  ASSERT_EQ(uart.toChip(heard, sizeof heard), ChipUart::kReceiveBufferBytes);
  EXPECT_EQ(heard[255], 255) << "the newer bytes are the ones lost";

  const std::uint8_t sent[] = {'a', 'b'};
  uart.fromChip(sent, sizeof sent);
  EXPECT_EQ(uart.takeForTarget(), (std::vector<std::uint8_t>{'a', 'b'}));
  uart.fromChip(sent, sizeof sent);
  uart.fromTarget('x', 4800);
  uart.setKernelDriverBound(true);
  EXPECT_TRUE(uart.takeForTarget().empty());
  EXPECT_EQ(uart.toChip(heard, sizeof heard), 0u);
}

// ftdi_sio gives the chip the divisor nearest a terminal's rate, which makes
// that rate within the chip's eighth steps.
TEST(Ft232rDivisor, ATerminalsRateBecomesTheDivisorThatMakesIt) {
  for (std::uint32_t rate : {300u, 1200u, 9600u, 19200u, 38400u, 57600u, 115200u, 230400u, 460800u,
                             921600u, 1000000u, 2000000u, 3000000u}) {
    const double made = vboard::DecodedFt232rRate(vboard::EncodedFt232rDivisor(rate));
    EXPECT_NEAR(made, rate, rate * 0.03) << rate;
  }
  EXPECT_EQ(vboard::EncodedFt232rDivisor(9600), 0x4138u);  // 312.5, as libftdi1 sends it
  EXPECT_EQ(vboard::EncodedFt232rDivisor(3000000), 0u);
  EXPECT_EQ(vboard::EncodedFt232rDivisor(2000000), 1u);
  EXPECT_EQ(vboard::DecodedFt232rRate(vboard::EncodedFt232rDivisor(50)), 183u);
}

TEST(RemoteProtocol, HeadersSurviveTheWire) {
  ftdi::remote::RequestHeader request{ftdi::remote::Op::kWrite, 0xC8, 4, 12384};
  auto decoded = ftdi::remote::DecodeRequestHeader(ftdi::remote::EncodeRequestHeader(request));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->op, ftdi::remote::Op::kWrite);
  EXPECT_EQ(decoded->arg1, 0xC8u);
  EXPECT_EQ(decoded->arg2, 4u);
  EXPECT_EQ(decoded->payloadBytes, 12384u);

  ftdi::remote::ResponseHeader response{-7, 25, 25};
  auto back = ftdi::remote::DecodeResponseHeader(ftdi::remote::EncodeResponseHeader(response));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, -7);
  EXPECT_EQ(back->value, 25u);
  EXPECT_EQ(back->payloadBytes, 25u);
}

TEST(RemoteProtocol, RefusesWhatNoHonestPeerSends) {
  auto encode = [](std::uint8_t op, std::uint32_t arg1, std::uint32_t payload) {
    auto bytes = ftdi::remote::EncodeRequestHeader({ftdi::remote::Op::kOpen, arg1, 0, payload});
    bytes[0] = op;
    return bytes;
  };
  EXPECT_FALSE(ftdi::remote::DecodeRequestHeader(encode(0, 0, 0)));  // unknown op
  EXPECT_FALSE(ftdi::remote::DecodeRequestHeader(encode(8, 0, 0)));
  EXPECT_FALSE(ftdi::remote::DecodeRequestHeader(encode(7, 0, 4)));  // payload on a port question
  EXPECT_FALSE(ftdi::remote::DecodeRequestHeader(encode(5, 0, ftdi::remote::kMaxPayload + 1)));
  EXPECT_FALSE(ftdi::remote::DecodeRequestHeader(encode(3, 0, 4)));  // payload on a mode
  EXPECT_FALSE(ftdi::remote::DecodeRequestHeader(encode(6, ftdi::remote::kMaxPayload + 1, 0)));
  EXPECT_TRUE(ftdi::remote::DecodeRequestHeader(encode(6, ftdi::remote::kMaxPayload, 0)));
  auto header = encode(1, 0, 0);
  EXPECT_FALSE(ftdi::remote::DecodeRequestHeader(std::span(header.data(), header.size() - 1)));
  auto response = ftdi::remote::EncodeResponseHeader({0, 0, ftdi::remote::kMaxPayload + 1});
  EXPECT_FALSE(ftdi::remote::DecodeResponseHeader(response));
}

class SocketFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/device-folder-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST_F(SocketFolderTest, LivesInTheRuntimeFolderElseInTmpPerUser) {
  ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
  EXPECT_EQ(ftdi::remote::SocketPath(), root_ / "torvik" / "virtual-board.sock");
  const auto fallback = std::filesystem::path("/tmp") / ("torvik-" + std::to_string(::getuid()));
  ::setenv("XDG_RUNTIME_DIR", "relative/run", 1);
  EXPECT_EQ(ftdi::remote::SocketFolder(), fallback);
  ::setenv("XDG_RUNTIME_DIR", (root_ / "missing").c_str(), 1);
  EXPECT_EQ(ftdi::remote::SocketFolder(), fallback);
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(ftdi::remote::SocketFolder(), fallback);
}

TEST_F(SocketFolderTest, IsCreatedPrivateAndRefusedWhenOthersCouldGetIn) {
  std::string why;
  const auto folder = root_ / "torvik";
  ASSERT_TRUE(ftdi::remote::PrepareSocketFolder(folder, &why)) << why;
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(ftdi::remote::PrepareSocketFolder(folder, &why))
      << "an existing private folder is fine";

  ::chmod(folder.c_str(), 0755);
  EXPECT_FALSE(ftdi::remote::PrepareSocketFolder(folder, &why));
  EXPECT_FALSE(ftdi::remote::SocketFolderIsSafe(folder, &why));
  EXPECT_NE(why.find("0700"), std::string::npos) << why;

  // A link planted where the folder should be is not followed.
  const auto target = root_ / "elsewhere";
  ::mkdir(target.c_str(), 0700);
  const auto planted = root_ / "planted";
  std::filesystem::create_directory_symlink(target, planted);
  EXPECT_FALSE(ftdi::remote::PrepareSocketFolder(planted, &why));
  EXPECT_FALSE(ftdi::remote::SocketFolderIsSafe(root_ / "absent", &why));
}

}  // namespace
