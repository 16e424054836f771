// The read-back's rate: chosen from the low fuse the target answers with,
// safe on an FT232R at the nominal 16 pin bytes per second per unit of rate
// (the board model judges every SCK phase against the fused clock), and on a
// board that misreads at that rate the safe rate has the last word.
#include "isp/read_back_rate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "isp/programming_session.h"
#include "isp/read_program_memory.h"
#include "isp/upload_verify.h"
#include "isp/verify_command.h"
#include "tests/isp_flash/upload_test_support.h"
#include "tests/isp_hex/hex_record_text.h"

namespace {

using isp_test::TempFolder;
using isp_test::UploadRecorder;
using isp_test::UploadSession;

// Bytes whose bits change often, so that a misread bit shows.
std::vector<std::uint8_t> PatternFlash() {
  std::vector<std::uint8_t> flash(vboard::kFlashBytes, 0xFF);
  for (int a = 0; a < 0x400; ++a)
    flash[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a * 37 + 0x5A);
  return flash;
}

void PrepareBoardFolder(const std::filesystem::path& folder, std::uint8_t lowFuse) {
  const std::vector<std::uint8_t> flash = PatternFlash();
  std::ofstream(folder / "flash.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(flash.data()),
             static_cast<std::streamsize>(flash.size()));
  std::ofstream(folder / "fuses.txt") << "low=" << int(lowFuse) << "\nhigh=153\n";
}

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
  for (const auto& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

struct RateCase {
  const char* name;
  std::uint8_t lowFuse;
  vboard::BoardFaults faults;
  std::int32_t rate;
};

class ReadBackRateOnBoard : public testing::TestWithParam<RateCase> {};

TEST_P(ReadBackRateOnBoard, IsAsFastAsTheFusedClockAllowsAtTheNominalPace) {
  const RateCase& c = GetParam();
  TempFolder folder;
  PrepareBoardFolder(folder.path(), c.lowFuse);
  vboard::BoardFaults faults = c.faults;
  faults.pinBytesPerRateUnit = ftdi::kNominalPinPace;
  vboard::VirtualBoard board(folder.path(), faults);
  UploadSession session(board);
  const isp::CommandScope command(session.unit());
  const isp::ProgrammingSession programming(session.programmer());

  EXPECT_EQ(isp::ChooseReadBackRate(session.link()), c.rate);
  if (c.rate == isp::kSafeReadBackRate) return;  // nothing readable to read faster

  const std::vector<std::uint8_t> flash = PatternFlash();
  std::vector<int> addresses;
  std::vector<std::uint8_t> expected;
  for (int a = 0x100; a < 0x140; ++a) {
    addresses.push_back(a);
    expected.push_back(flash[static_cast<std::size_t>(a)]);
  }
  board.clearRecords();
  EXPECT_EQ(isp::ReadFlashBytes(session.link(), addresses, c.rate), expected);
  EXPECT_EQ(board.violations(), std::vector<std::string>{});

  // Twice as fast leaves SCK high for exactly 2 CPU cycles, which the target
  // does not take: the margin is what keeps the chosen rate clear of that.
  EXPECT_NE(isp::ReadFlashBytes(session.link(), addresses, 2 * c.rate), expected);
  EXPECT_TRUE(AnyContains(board.violations(), "SCK")) << board.violations().size();
}

INSTANTIATE_TEST_SUITE_P(
    LowFuses, ReadBackRateOnBoard,
    testing::Values(RateCase{"InternalRc1MHz", 0xE1, {}, 15625},
                    RateCase{"InternalRc2MHz", 0xE2, {}, 31250},
                    RateCase{"InternalRc4MHz", 0xE3, {}, 62500},
                    RateCase{"InternalRc8MHz", 0xA4, {}, 125000},
                    RateCase{"BoardCrystal", 0xBF, {}, 125000},
                    // External clock: the chip has none and cannot be read.
                    RateCase{"DeafSource", 0xE0, {}, isp::kSafeReadBackRate},
                    RateCase{"SilentTarget", 0xE4, {.silentTarget = true}, isp::kSafeReadBackRate},
                    RateCase{"NoBoard", 0xE4, {.noBoard = true}, isp::kSafeReadBackRate}),
    [](const testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

// What the board cannot show, since a chip without its clock answers
// nothing: a fuse read back cleanly that names a source the board lacks, the
// other crystal modes, and clocks other boards have.
TEST(ReadBackRate, FromTheFuseAndTheClock) {
  struct FuseCase {
    std::uint8_t lowFuse;
    std::int32_t rate;
  };
  for (const FuseCase c : {FuseCase{0xE0, isp::kSafeReadBackRate},  // external clock
                           FuseCase{0xE5, isp::kSafeReadBackRate},  // external RC
                           FuseCase{0xE8, isp::kSafeReadBackRate},
                           FuseCase{0xE9, isp::kSafeReadBackRate},  // 32.768 kHz oscillator
                           FuseCase{0xEA, 125000},                  // crystal, the board's 8 MHz
                           FuseCase{0x2E, 125000}}) {
    EXPECT_EQ(isp::FastestSafeReadRate(isp::TargetClockHz(c.lowFuse)), c.rate) << int(c.lowFuse);
  }
  struct ClockCase {
    std::int32_t clockHz;
    std::int32_t rate;
  };
  for (const ClockCase c : {
           // 4 cycles of 5 MHz need a divisor of 38.4: the next eighth, 38.5.
           ClockCase{5'000'000, 77922},
           // From 12 MHz a phase needs 3 cycles: no faster than at 8 MHz.
           ClockCase{12'000'000, 125000},
           ClockCase{16'000'000, 166666},
       }) {
    EXPECT_EQ(isp::FastestSafeReadRate(c.clockHz), c.rate) << c.clockHz;
  }
}

// A board whose MISO line rises slowly (a long cable, a weak driver): a change
// from low to high reads high only after kRiseNs, longer than a bit lasts at
// the fast rate but not at the safe rate. Everything else passes through.
class SlowMisoDriver final : public ftdi::FtdiDriver {
 public:
  static constexpr std::int64_t kRiseNs = 7000;

  explicit SlowMisoDriver(ftdi::FtdiDriver& board) : board_(board) {}

  ftdi::FtStatus open(int index, ftdi::FtHandle* handle) override {
    highSamples_ = 0;
    return board_.open(index, handle);
  }
  ftdi::FtStatus close(ftdi::FtHandle handle) override { return board_.close(handle); }
  ftdi::FtStatus setBitMode(ftdi::FtHandle handle, std::uint8_t mask, std::uint8_t mode) override {
    return board_.setBitMode(handle, mask, mode);
  }
  ftdi::FtStatus setBaudRate(ftdi::FtHandle handle, std::uint32_t rate) override {
    rate_ = rate;
    return board_.setBaudRate(handle, rate);
  }
  ftdi::FtStatus write(ftdi::FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                       std::uint32_t* written) override {
    return board_.write(handle, data, count, written);
  }
  ftdi::FtStatus read(ftdi::FtHandle handle, std::uint8_t* data, std::uint32_t count,
                      std::uint32_t* got) override {
    const ftdi::FtStatus status = board_.read(handle, data, count, got);
    for (std::uint32_t k = 0; got != nullptr && k < *got; ++k) {
      if ((data[k] & isp::kPinMiso) == 0) {
        highSamples_ = 0;
        continue;
      }
      ++highSamples_;
      // One sample per pin byte, 1 / (pace x rate) s apart.
      const std::int64_t highNs =
          highSamples_ * 1'000'000'000LL / (ftdi::kMeasuredPinPace * std::int64_t{rate_});
      if (highNs < kRiseNs) data[k] = static_cast<std::uint8_t>(data[k] & ~isp::kPinMiso);
    }
    return status;
  }
  void beginHold() override { board_.beginHold(); }
  void endHold() override { board_.endHold(); }

 private:
  ftdi::FtdiDriver& board_;
  std::uint32_t rate_ = 9600;
  std::int64_t highSamples_ = 0;
};

// The read-back's rates in the order they reached the chip's pins.
std::vector<std::uint32_t> ReadBackRates(const vboard::VirtualBoard& board) {
  std::vector<std::uint32_t> rates;
  for (const auto& pin : board.pinWrites()) {
    if (pin.mode != ftdi::kBitModeSyncBang || pin.rate == 9600) continue;
    if (rates.empty() || rates.back() != pin.rate) rates.push_back(pin.rate);
  }
  return rates;
}

TEST(ReadBackOnAMarginalBoard, WhatDiffersAtTheFastRateIsReadAgainAtTheSafeRate) {
  const std::vector<std::uint8_t> flash = PatternFlash();
  struct Case {
    const char* name;
    int changedAddress;  // -1: the board holds the file
    std::vector<std::string> statusTexts;
    std::vector<std::string> boxes;
  };
  for (const Case& c : {
           Case{"TheBoardHoldsTheFile", -1, {" prüfen ", "  ok  "}, {}},
           // The box names what the safe rate read, not the fast misreading.
           Case{"AByteReallyDiffers",
                0x0023,
                {" prüfen ", " Fehler"},
                {isp::VerifyMismatchText(0x0023, flash[0x23], flash[0x23] ^ 0x10)}},
       }) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    PrepareBoardFolder(folder.path(), 0xA4);  // internal 8 MHz: the fast rate is 125000
    vboard::VirtualBoard board(folder.path());
    SlowMisoDriver marginal(board.driver());
    UploadSession session(board);
    session.plug(&marginal);
    std::vector<std::uint8_t> file(flash.begin(), flash.begin() + 0x200);
    if (c.changedAddress >= 0) file[static_cast<std::size_t>(c.changedAddress)] ^= 0x10;
    std::string text;
    for (int a = 0; a < 0x200; a += 16) {
      text +=
          isp_test::DataRecord(static_cast<std::uint16_t>(a),
                               std::vector<std::uint8_t>(file.begin() + a, file.begin() + a + 16)) +
          "\n";
    }
    session.loadHexText(text + isp_test::kEndRecord + "\n");

    UploadRecorder view;
    isp::CheckFlash(session.programmer(), view);

    EXPECT_EQ(view.statusTexts, c.statusTexts);
    EXPECT_EQ(session.errorBoxes(), c.boxes);
    // Page 0 at the fast rate, where the board misreads; the safe rate for
    // what differed and for the rest.
    EXPECT_EQ(ReadBackRates(board), (std::vector<std::uint32_t>{125000, isp::kSafeReadBackRate}));
    EXPECT_EQ(board.violations(), std::vector<std::string>{});
  }
}

}  // namespace
