// The real-chip driver through the real libftdi1, on an emulated FT232R: what
// reached the chip over USB (divisor, latency, bit mode, bulk transfers, the
// kernel driver's state) and what came back to the caller.
#include "ftdi/libftdi/libftdi_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "isp/isp_link.h"
#include "tests/support/temp_folder.h"
#include "tests/usb/emulated_chip.h"

namespace {

using usb_test::EmulatedChips;

// A pattern that keeps RESET high (the target stays out of programming mode)
// and walks the two clock and data lines through every combination.
std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t k = 0; k < n; ++k) {
    bytes[k] = static_cast<std::uint8_t>(((k * 37) & 0xC0) | isp::kPinReset);
  }
  return bytes;
}

TEST(LibftdiDriverOnEmulatedChip, OpenTakesTheChipFromFtdiSioAndCloseGivesItBack) {
  EmulatedChips bus;
  auto driver = ftdi::MakeLibftdiDriver();
  ftdi::FtHandle handle = nullptr;
  ASSERT_EQ(driver->open(0, &handle), ftdi::FT_OK);
  ASSERT_NE(handle, nullptr);
  EXPECT_FALSE(bus.chip().kernelDriverBound());
  // Short synchronous exchanges must not wait out the chip's 16 ms default.
  EXPECT_EQ(bus.chip().latencyMs(), 1);

  ASSERT_EQ(driver->close(handle), ftdi::FT_OK);
  EXPECT_TRUE(bus.chip().kernelDriverBound());
  EXPECT_EQ(bus.chip().kernelDetaches(), 1);
  EXPECT_EQ(bus.chip().kernelAttaches(), 1);
  // A closed handle is not the driver's any more.
  EXPECT_EQ(driver->setBaudRate(handle, 9600), ftdi::FT_INVALID_HANDLE);
}

struct RateCase {
  const char* caption;
  std::uint8_t mode;
  std::uint32_t asked;
  std::uint32_t encoded;  // what the chip must receive: FTDI's library's divisor for `asked`
};

class LibftdiRate : public ::testing::TestWithParam<RateCase> {};

// libftdi1 multiplies a bit-bang rate by 4 before it picks the divisor; the
// driver cancels that, so the chip gets the divisor (and the pin pace) the
// rate asks for, in bit-bang and UART mode alike.
TEST_P(LibftdiRate, TheChipDecodesTheRateTheToolAskedFor) {
  const RateCase& c = GetParam();
  EmulatedChips bus;
  auto driver = ftdi::MakeLibftdiDriver();
  ftdi::FtHandle handle = nullptr;
  ASSERT_EQ(driver->open(0, &handle), ftdi::FT_OK);
  ASSERT_EQ(driver->setBitMode(handle, isp::kDirectionMask, c.mode), ftdi::FT_OK);
  ASSERT_EQ(driver->setBaudRate(handle, c.asked), ftdi::FT_OK);

  EXPECT_EQ(bus.chip().encodedDivisor(), c.encoded);
  // Within the chip's eighth-step rounding of 3 MHz / rate.
  const double decoded = bus.chip().decodedRate();
  EXPECT_NEAR(decoded, c.asked, c.asked * 0.005);
  EXPECT_EQ(bus.board().bitMode(), c.mode);
  EXPECT_EQ(driver->close(handle), ftdi::FT_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, LibftdiRate,
    ::testing::Values(
        // 3e6 / 9600 = 312.5: 312 plus the half step (code 1).
        RateCase{"Exchanges9600", ftdi::kBitModeSyncBang, 9600, 312 | 1u << 14},
        RateCase{"SingleStates9600", ftdi::kBitModeAsyncBang, 9600, 312 | 1u << 14},
        // 3e6 / 38400 = 78.125: 78 plus the eighth step (code 3).
        RateCase{"Pages38400", ftdi::kBitModeAsyncBang, 38400, 78 | 3u << 14},
        // 3e6 / 57600 = 52.08, nearest eighth 52.125.
        RateCase{"Sync57600", ftdi::kBitModeSyncBang, 57600, 52 | 3u << 14},
        // No bit-bang: libftdi1 takes the rate as it is.
        RateCase{"Uart9600", ftdi::kBitModeReset, 9600, 312 | 1u << 14}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.caption); });

// One write of many states, far more than the chip's two FIFOs hold: the
// driver reads the samples while the states go out, so the pins get exactly
// the written stream and the samples reach the caller with the two status
// bytes of every USB packet taken out, byte for byte what the chip model
// itself gives for the same states (written there in FIFO-sized parts).
// With the chip's time kept as well, where the read FIFO would fill within
// a few frames if nobody read.
class StreamedWrite : public ::testing::TestWithParam<bool> {};

TEST_P(StreamedWrite, ComesBackSampleForSample) {
  const std::vector<std::uint8_t> bytes = Pattern(5000);

  test_support::TempFolder referenceFolder;
  vboard::VirtualBoard reference(referenceFolder.path());
  ftdi::FtdiDriver& model = reference.driver();
  ftdi::FtHandle direct = nullptr;
  ASSERT_EQ(model.open(0, &direct), ftdi::FT_OK);
  model.setBitMode(direct, isp::kDirectionMask, ftdi::kBitModeSyncBang);
  model.setBaudRate(direct, 9600);
  std::vector<std::uint8_t> expected;
  for (std::size_t at = 0; at < bytes.size(); at += 200) {
    std::uint32_t moved = 0;
    model.write(direct, bytes.data() + at, 200, &moved);
    std::vector<std::uint8_t> part(200);
    model.read(direct, part.data(), 200, &moved);
    expected.insert(expected.end(), part.begin(), part.end());
  }

  EmulatedChips bus;
  bus.chip().keepChipTime(GetParam());
  auto driver = ftdi::MakeLibftdiDriver();
  ftdi::FtHandle handle = nullptr;
  ASSERT_EQ(driver->open(0, &handle), ftdi::FT_OK);
  ASSERT_EQ(driver->setBitMode(handle, isp::kDirectionMask, ftdi::kBitModeSyncBang), ftdi::FT_OK);
  ASSERT_EQ(driver->setBaudRate(handle, 9600), ftdi::FT_OK);
  bus.board().clearRecords();
  std::uint32_t written = 0;
  ASSERT_EQ(driver->write(handle, bytes.data(), 5000, &written), ftdi::FT_OK);
  EXPECT_EQ(written, 5000u);
  std::vector<std::uint8_t> samples(5000);
  std::uint32_t got = 0;
  ASSERT_EQ(driver->read(handle, samples.data(), 5000, &got), ftdi::FT_OK);
  EXPECT_EQ(got, 5000u);
  EXPECT_EQ(driver->close(handle), ftdi::FT_OK);

  EXPECT_EQ(samples, expected);
  std::vector<std::uint8_t> pins;
  for (const vboard::PinWrite& w : bus.board().pinWrites()) pins.push_back(w.value);
  EXPECT_EQ(pins, bytes);
  EXPECT_TRUE(bus.board().violations().empty()) << bus.board().violations().front();
}

INSTANTIATE_TEST_SUITE_P(Timing, StreamedWrite, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ChipTime" : "NoTime");
                         });

// Within one hold the transfers after the first ask for the mode and rate
// the chip has already: no control transfer reaches the bus for them. A
// change of mode is sent again, entering synchronous mode purges again, and
// after a failed call the next transfer tells the chip everything anew.
TEST(LibftdiDriverOnEmulatedChip, AHoldTellsTheChipOnlyWhatChanged) {
  EmulatedChips bus;
  auto driver = ftdi::MakeLibftdiDriver();
  const std::vector<std::uint8_t> bytes = Pattern(25);
  std::vector<std::uint8_t> samples(25);
  auto transfer = [&](std::uint8_t mode, std::uint32_t rate) {
    ftdi::FtHandle handle = nullptr;
    std::uint32_t moved = 0;
    EXPECT_EQ(driver->open(0, &handle), ftdi::FT_OK);
    const std::size_t before = bus.chip().controlRequests().size();
    driver->setBitMode(handle, isp::kDirectionMask, mode);
    driver->setBaudRate(handle, rate);
    const ftdi::FtStatus wrote = driver->write(handle, bytes.data(), 25, &moved);
    if (mode == ftdi::kBitModeSyncBang) driver->read(handle, samples.data(), 25, &moved);
    driver->close(handle);
    const auto& all = bus.chip().controlRequests();
    return std::make_pair(wrote, std::vector<std::uint8_t>(all.begin() + before, all.end()));
  };
  using Requests = std::vector<std::uint8_t>;
  constexpr std::uint8_t kReset = 0x00, kBaud = 0x03, kBitMode = 0x0B;
  const Requests enterSync = {kBitMode, kReset, kReset, kBaud};

  driver->beginHold();
  EXPECT_EQ(transfer(ftdi::kBitModeSyncBang, 9600).second, enterSync);
  EXPECT_EQ(transfer(ftdi::kBitModeSyncBang, 9600).second, Requests{});
  EXPECT_EQ(transfer(ftdi::kBitModeAsyncBang, 38400).second, (Requests{kBitMode, kBaud}));
  EXPECT_EQ(transfer(ftdi::kBitModeAsyncBang, 38400).second, Requests{});
  EXPECT_EQ(transfer(ftdi::kBitModeSyncBang, 9600).second, enterSync);
  bus.chip().faults().shortNextBulkIn = true;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(transfer(ftdi::kBitModeSyncBang, 9600).first, ftdi::FT_IO_ERROR);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(transfer(ftdi::kBitModeSyncBang, 9600).second, enterSync);
  driver->endHold();
  EXPECT_EQ(bus.chip().kernelDetaches(), 1);
}

struct OpenFaultCase {
  const char* caption;
  bool noChip;
  bool accessDenied;
  bool busy;
  ftdi::FtStatus status;
  ftdi::OpenProblem why;  // for the line that tells the user what to check
};

class LibftdiOpenFault : public ::testing::TestWithParam<OpenFaultCase> {};

TEST_P(LibftdiOpenFault, OpenFailsSaysWhyAndLeavesTheChipToFtdiSio) {
  const OpenFaultCase& c = GetParam();
  EmulatedChips bus(c.noChip ? std::vector<std::string>{} : std::vector<std::string>{"VB000001"});
  if (!c.noChip) {
    bus.chip().faults().accessDenied = c.accessDenied;
    bus.chip().faults().claimBusy = c.busy;
  }
  auto driver = ftdi::MakeLibftdiDriver();
  ftdi::FtHandle handle = reinterpret_cast<ftdi::FtHandle>(0x1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(driver->open(0, &handle), c.status);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the driver itself says nothing";
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(driver->lastOpenFailure().problem, c.why);
  if (c.noChip) return;
  EXPECT_TRUE(bus.chip().kernelDriverBound());

  // Once the fault is gone the same driver opens the chip.
  bus.chip().faults() = vboard::UsbFaults{};
  ASSERT_EQ(driver->open(0, &handle), ftdi::FT_OK);
  EXPECT_EQ(driver->close(handle), ftdi::FT_OK);
  EXPECT_TRUE(bus.chip().kernelDriverBound());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LibftdiOpenFault,
    ::testing::Values(OpenFaultCase{"NoChip", true, false, false, ftdi::FT_DEVICE_NOT_FOUND,
                                    ftdi::OpenProblem::kNoChip},
                      OpenFaultCase{"NoPermission", false, true, false, ftdi::FT_DEVICE_NOT_OPENED,
                                    ftdi::OpenProblem::kNoPermission},
                      OpenFaultCase{"Busy", false, false, true, ftdi::FT_DEVICE_NOT_OPENED,
                                    ftdi::OpenProblem::kHeldElsewhere}),
    [](const ::testing::TestParamInfo<OpenFaultCase>& info) {
      return std::string(info.param.caption);
    });

// Unplugged while a synchronous write streams: the write fails at once (no
// wait for samples that will never come) with what went out before, and so
// does close; the chip plugged in again opens as new.
TEST(LibftdiDriverOnEmulatedChip, UnpluggedMidWriteFailsPromptlyAndComesBackOnReplug) {
  EmulatedChips bus;
  auto driver = ftdi::MakeLibftdiDriver();
  ftdi::FtHandle handle = nullptr;
  ASSERT_EQ(driver->open(0, &handle), ftdi::FT_OK);
  ASSERT_EQ(driver->setBitMode(handle, isp::kDirectionMask, ftdi::kBitModeSyncBang), ftdi::FT_OK);
  const std::vector<std::uint8_t> bytes = Pattern(2000);
  bus.chip().faults().unplugAfterBulk = 1;  // the states go out, the first read unplugs
  std::uint32_t written = 0;
  EXPECT_EQ(driver->write(handle, bytes.data(), 2000, &written), ftdi::FT_IO_ERROR);
  EXPECT_LT(written, 2000u);
  EXPECT_FALSE(bus.chip().present());
  EXPECT_EQ(driver->close(handle), ftdi::FT_IO_ERROR);
  EXPECT_EQ(driver->open(0, &handle), ftdi::FT_DEVICE_NOT_FOUND);

  bus.chip().plugIn();
  ASSERT_EQ(driver->open(0, &handle), ftdi::FT_OK);
  ASSERT_EQ(driver->setBitMode(handle, isp::kDirectionMask, ftdi::kBitModeSyncBang), ftdi::FT_OK);
  EXPECT_EQ(driver->write(handle, bytes.data(), 2000, &written), ftdi::FT_OK);
  EXPECT_EQ(driver->setBitMode(handle, isp::kDirectionMask, ftdi::kBitModeReset), ftdi::FT_OK);
  EXPECT_EQ(driver->close(handle), ftdi::FT_OK);
  EXPECT_TRUE(bus.chip().kernelDriverBound());
}

// The transfers of one command share one claim: closed while the command
// holds it the chip stays claimed, so another program cannot slip in between
// two transfers; when the command ends it goes back to ftdi_sio, once.
TEST(LibftdiDriverOnEmulatedChip, TheChipStaysClaimedUntilTheCommandEnds) {
  EmulatedChips bus;
  auto tool = ftdi::MakeLibftdiDriver();
  auto otherProgram = ftdi::MakeLibftdiDriver();
  ftdi::FtHandle handle = nullptr;
  tool->beginHold();
  for (int transfer = 0; transfer < 5; ++transfer) {
    ASSERT_EQ(tool->open(0, &handle), ftdi::FT_OK);
    ASSERT_EQ(tool->setBitMode(handle, isp::kDirectionMask, ftdi::kBitModeAsyncBang), ftdi::FT_OK);
    ASSERT_EQ(tool->close(handle), ftdi::FT_OK);
    EXPECT_FALSE(bus.chip().kernelDriverBound());
    ftdi::FtHandle other = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(otherProgram->open(0, &other), ftdi::FT_DEVICE_NOT_OPENED);
    ::testing::internal::GetCapturedStderr();
  }
  ASSERT_EQ(tool->open(0, &handle), ftdi::FT_OK);
  ASSERT_EQ(tool->setBitMode(handle, isp::kDirectionMask, ftdi::kBitModeReset), ftdi::FT_OK);
  ASSERT_EQ(tool->close(handle), ftdi::FT_OK);
  tool->endHold();
  EXPECT_TRUE(bus.chip().kernelDriverBound());
  EXPECT_EQ(bus.chip().kernelDetaches(), 1);
  EXPECT_EQ(bus.chip().kernelAttaches(), 1);

  ftdi::FtHandle other = nullptr;
  EXPECT_EQ(otherProgram->open(0, &other), ftdi::FT_OK);
  EXPECT_EQ(otherProgram->close(other), ftdi::FT_OK);
}

// TORVIK_FTDI_DEVICE's serial number picks one of several chips.
TEST(LibftdiDriverOnEmulatedChip, ASerialNumberPicksItsChip) {
  EmulatedChips bus({"VB000001", "VB000002"});
  auto driver = ftdi::MakeLibftdiDriver("VB000002");
  ftdi::FtHandle handle = nullptr;
  ASSERT_EQ(driver->open(0, &handle), ftdi::FT_OK);
  EXPECT_FALSE(bus.chip(1).kernelDriverBound());
  EXPECT_TRUE(bus.chip(0).kernelDriverBound());
  EXPECT_EQ(driver->close(handle), ftdi::FT_OK);

  auto missing = ftdi::MakeLibftdiDriver("VB000009");
  EXPECT_EQ(missing->open(0, &handle), ftdi::FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(missing->lastOpenFailure().problem, ftdi::OpenProblem::kNoChipWithSerial);
  EXPECT_EQ(missing->lastOpenFailure().detail, "VB000009");
  EXPECT_EQ(bus.chip(0).kernelDetaches() + bus.chip(1).kernelDetaches(), 1);
}

// A bulk IN that loses samples: the read ends with what arrived and an IO
// error (after the driver's deadline, not never), and the next exchange is
// whole again.
TEST(LibftdiDriverOnEmulatedChip, ALostHalfPacketFailsThatReadOnly) {
  EmulatedChips bus;
  auto driver = ftdi::MakeLibftdiDriver();
  ftdi::FtHandle handle = nullptr;
  ASSERT_EQ(driver->open(0, &handle), ftdi::FT_OK);
  ASSERT_EQ(driver->setBitMode(handle, isp::kDirectionMask, ftdi::kBitModeSyncBang), ftdi::FT_OK);
  const std::vector<std::uint8_t> bytes = Pattern(25);
  std::vector<std::uint8_t> samples(25);
  std::uint32_t moved = 0;
  bus.chip().faults().shortNextBulkIn = true;
  EXPECT_EQ(driver->write(handle, bytes.data(), 25, &moved), ftdi::FT_IO_ERROR);
  EXPECT_EQ(driver->read(handle, samples.data(), 25, &moved), ftdi::FT_IO_ERROR);
  EXPECT_LT(moved, 25u);

  EXPECT_EQ(driver->write(handle, bytes.data(), 25, &moved), ftdi::FT_OK);
  EXPECT_EQ(driver->read(handle, samples.data(), 25, &moved), ftdi::FT_OK);
  EXPECT_EQ(moved, 25u);
  EXPECT_EQ(driver->close(handle), ftdi::FT_OK);
}

}  // namespace
