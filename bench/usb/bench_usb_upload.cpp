// What a real board takes: the upload (write and read-back apart), the
// boot-loader-only upload, the demo firmware and the read-out of the whole
// flash, each with the window's pacing and the command line's, through the
// libftdi driver and Debian's libftdi1 on the emulated FT232R with the
// chip's time kept (TORVIK_USB_TIMING=chip), at both pin paces a real chip
// may have.
//
// Each phase is set beside its floor: the host's own waits (the time spent
// outside driver calls: DELAY, the sleeps, the window's pumping) plus the
// larger of the pin time (every pin byte at the rate and pace it was
// clocked at) and the bus time (every OUT packet and every IN packet the
// samples need, 19 packets per 1 ms frame). The command line's waits are
// the datasheet's, so its floor is the datasheet's waits the host spent
// plus that larger time. "ratio" is measured over floor:
// what the USB round trips, frames and latency timers add.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ftdi/libftdi/libftdi_driver.h"
#include "isp/eeprom_upload.h"
#include "isp/flash_upload.h"
#include "isp/hex_line_reader.h"
#include "isp/hex_load_lines.h"
#include "isp/isp_link.h"
#include "isp/programmer.h"
#include "isp/read_out_command.h"
#include "serialline/serva.h"
#include "shell/common/serva_waits.h"
#include "tests/support/command_recorder.h"
#include "tests/support/view_fakes.h"
#include "virtualboard/ft232r_usb/emulated_usb_bus.h"
#include "virtualboard/ft232r_usb/usb_frame_clock.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The driver the program uses, with the time spent inside its calls added up.
class StopwatchDriver : public ftdi::FtdiDriver {
 public:
  explicit StopwatchDriver(std::unique_ptr<ftdi::FtdiDriver> inner) : inner_(std::move(inner)) {}
  Clock::duration inside{};

  ftdi::FtStatus open(int index, ftdi::FtHandle* handle) override {
    return timed([&] { return inner_->open(index, handle); });
  }
  ftdi::FtStatus close(ftdi::FtHandle handle) override {
    return timed([&] { return inner_->close(handle); });
  }
  ftdi::FtStatus setBitMode(ftdi::FtHandle handle, std::uint8_t mask, std::uint8_t mode) override {
    return timed([&] { return inner_->setBitMode(handle, mask, mode); });
  }
  ftdi::FtStatus setBaudRate(ftdi::FtHandle handle, std::uint32_t rate) override {
    return timed([&] { return inner_->setBaudRate(handle, rate); });
  }
  ftdi::FtStatus write(ftdi::FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                       std::uint32_t* written) override {
    return timed([&] { return inner_->write(handle, data, count, written); });
  }
  ftdi::FtStatus read(ftdi::FtHandle handle, std::uint8_t* data, std::uint32_t count,
                      std::uint32_t* got) override {
    return timed([&] { return inner_->read(handle, data, count, got); });
  }
  void beginHold() override { inner_->beginHold(); }
  std::uint32_t synchronousWriteLimit() const override { return inner_->synchronousWriteLimit(); }
  void endHold() override {
    const auto start = Clock::now();
    inner_->endHold();
    inside += Clock::now() - start;
  }

 private:
  template <typename Call>
  ftdi::FtStatus timed(Call call) {
    const auto start = Clock::now();
    const ftdi::FtStatus status = call();
    inside += Clock::now() - start;
    return status;
  }
  std::unique_ptr<ftdi::FtdiDriver> inner_;
};

// One board on the emulated bus with its chip's time kept, at a pace and
// with a low fuse of the benchmark's choosing.
class TimedBoard {
 public:
  TimedBoard(int pace, std::uint8_t fuseLow) {
    std::string pattern = (fs::temp_directory_path() / "usb-upload-bench-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    char fuses[32];
    std::snprintf(fuses, sizeof fuses, "low=0x%02X\nhigh=0x99\n", fuseLow);
    std::ofstream(folder_ / "fuses.txt") << fuses;
    ::setenv("TORVIK_USB_TIMING", "chip", 1);
    vboard::TheEmulatedUsbBus().clear();
    usb_ = &vboard::TheEmulatedUsbBus().plug(folder_, "VB000001",
                                             vboard::BoardFaults{.pinBytesPerRateUnit = pace});
    // The floors below are counted from the pin bytes and the OUT transfers.
    usb_->keepRecords(true);
    pace_ = pace;
  }
  // Timing and protocol violations the target recorded.
  std::size_t violations() const { return usb_->board().violations().size(); }
  ~TimedBoard() {
    vboard::TheEmulatedUsbBus().clear();
    fs::remove_all(folder_);
  }

  // Where the board's records stand, to tell one phase from the next.
  struct Mark {
    Clock::time_point at;
    Clock::duration inside;
    std::size_t pinWrites;
    std::size_t outTransfers;
  };
  Mark mark(const StopwatchDriver& driver) const {
    return {Clock::now(), driver.inside, usb_->board().pinWrites().size(),
            usb_->bulkOutSizes().size()};
  }

  struct Phase {
    double measured = 0;
    double floor = 0;
    double pins = 0;
    double bus = 0;
    double waits = 0;
  };
  Phase phase(const Mark& from, const Mark& to) const {
    Phase p;
    p.measured = Seconds(to.at - from.at);
    p.waits = p.measured - Seconds(to.inside - from.inside);
    std::size_t samples = 0;
    const auto& writes = usb_->board().pinWrites();
    for (std::size_t k = from.pinWrites; k < to.pinWrites; ++k) {
      p.pins += 1.0 / (static_cast<double>(pace_) * writes[k].rate);
      if (writes[k].mode == ftdi::kBitModeSyncBang) ++samples;
    }
    double packets = static_cast<double>(samples) / 62.0;
    const auto& outs = usb_->bulkOutSizes();
    for (std::size_t k = from.outTransfers; k < to.outTransfers; ++k) {
      packets += (outs[k] + 63) / 64;
    }
    p.bus = packets / vboard::kUsbPacketsPerFrame * 1e-3;
    p.floor = p.waits + std::max(p.pins, p.bus);
    return p;
  }

 private:
  fs::path folder_;
  vboard::Ft232rUsbDevice* usb_ = nullptr;
  int pace_ = ftdi::kMeasuredPinPace;
};

void Report(benchmark::State& state, const std::string& name, const TimedBoard::Phase& p) {
  state.counters[name + "_s"] = p.measured;
  state.counters[name + "_floor_s"] = p.floor;
  state.counters[name + "_ratio"] = p.measured / p.floor;
  state.counters[name + "_pins_s"] = p.pins;
  state.counters[name + "_bus_s"] = p.bus;
  state.counters[name + "_waits_s"] = p.waits;
}

// Marks the moment the read-back starts.
class PhaseView : public isp::FlashUploadView {
 public:
  PhaseView(const TimedBoard& board, const StopwatchDriver& driver)
      : board_(board), driver_(driver) {}
  void setStatusText(const std::string& text) override {
    status = text;
    if (text == isp::kUploadVerifying) verifying = board_.mark(driver_);
  }
  void setProgressMaximum(int) override {}
  void setProgressPosition(int) override {}
  std::string status;
  TimedBoard::Mark verifying{};

 private:
  const TimedBoard& board_;
  const StopwatchDriver& driver_;
};

isp::Pacing PacingOf(std::int64_t commandLine) {
  return commandLine != 0 ? isp::Pacing::kDatasheet : isp::Pacing::kWindow;
}

// What the image holds: all 32 KB (0), the boot loader's 2 KB at 0x7800
// (1), or the demo firmware (2).
enum ImageChoice { kFullImage = 0, kBootOnly = 1, kDemo = 2 };

bool FillImage(isp::FlashImage& image, std::int64_t choice) {
  if (choice == kDemo) {
    std::FILE* file = std::fopen(DEMO_HEX, "r");
    if (file == nullptr) return false;
    isp::HexFileReader reader(file);
    test_support::HexMemoryView view;
    const bool loaded = isp::LoadHexLines(reader, image, view);
    std::fclose(file);
    return loaded;
  }
  const int first = choice == kBootOnly ? 0x7800 : 0;
  for (int a = first; a < isp::kFlashSize; ++a) {
    image.bytes[a] = static_cast<std::uint8_t>(a * 29 + 3);
    image.loaded.set(a);
  }
  image.highestAddress = isp::kFlashSize - 1;
  return true;
}

// Arguments: pin pace, low fuse, the image (ImageChoice), the command line's
// pacing (1) or the window's (0).
void BM_UploadOnTimedChip(benchmark::State& state) {
  const int pace = static_cast<int>(state.range(0));
  TIMEINIT();
  for (auto _ : state) {
    TimedBoard board(pace, static_cast<std::uint8_t>(state.range(1)));
    StopwatchDriver driver(ftdi::MakeLibftdiDriver());
    test_support::CommandRecorder ui;
    shell::ServaWaits waits;
    isp::Programmer programmer(driver, ui, waits);
    if (!FillImage(programmer.image(), state.range(2))) {
      state.SkipWithError("the demo firmware did not load");
      return;
    }
    PhaseView view(board, driver);
    const TimedBoard::Mark start = board.mark(driver);
    isp::ProgramFlash(programmer, view, PacingOf(state.range(3)));
    const TimedBoard::Mark end = board.mark(driver);
    state.SetIterationTime(Seconds(end.at - start.at));
    if (view.verifying.at == Clock::time_point{}) {
      state.SkipWithError("the upload ended before its read-back");
      return;
    }
    Report(state, "write", board.phase(start, view.verifying));
    Report(state, "readback", board.phase(view.verifying, end));
    state.counters["violations"] = static_cast<double>(board.violations());
    // The window's pages at 38400 are too fast for a factory 1 MHz chip at
    // pace 16: its figures still show what that costs before it fails.
    state.counters["ok"] = view.status == isp::kUploadOk ? 1 : 0;
    if (view.status != isp::kUploadOk) state.SetLabel("the upload did not end in \"  ok  \"");
  }
}
BENCHMARK(BM_UploadOnTimedChip)
    ->ArgNames({"pace", "fuse", "image", "cli"})
    ->Args({ftdi::kMeasuredPinPace, 0xA4, kFullImage, 0})
    ->Args({ftdi::kNominalPinPace, 0xA4, kFullImage, 0})
    ->Args({ftdi::kMeasuredPinPace, 0xE1, kFullImage, 0})
    ->Args({ftdi::kNominalPinPace, 0xE1, kFullImage, 0})
    ->Args({ftdi::kMeasuredPinPace, 0xE1, kDemo, 0})
    ->Args({ftdi::kNominalPinPace, 0xE1, kDemo, 0})
    ->Args({ftdi::kMeasuredPinPace, 0xA4, kBootOnly, 0})
    ->Args({ftdi::kNominalPinPace, 0xA4, kBootOnly, 0})
    ->Args({ftdi::kMeasuredPinPace, 0xA4, kFullImage, 1})
    ->Args({ftdi::kNominalPinPace, 0xA4, kFullImage, 1})
    ->Args({ftdi::kMeasuredPinPace, 0xE1, kFullImage, 1})
    ->Args({ftdi::kNominalPinPace, 0xE1, kFullImage, 1})
    ->Args({ftdi::kMeasuredPinPace, 0xA4, kBootOnly, 1})
    ->Args({ftdi::kNominalPinPace, 0xA4, kBootOnly, 1})
    ->Args({ftdi::kMeasuredPinPace, 0xA4, kDemo, 1})
    ->Args({ftdi::kNominalPinPace, 0xA4, kDemo, 1})
    ->Args({ftdi::kMeasuredPinPace, 0xE1, kDemo, 1})
    ->Args({ftdi::kNominalPinPace, 0xE1, kDemo, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// `torvik read`: the whole flash out of the board. Arguments: pace, low fuse,
// the command line's pacing (1) or the window's (0).
void BM_ReadOutOnTimedChip(benchmark::State& state) {
  TIMEINIT();
  for (auto _ : state) {
    TimedBoard board(static_cast<int>(state.range(0)), static_cast<std::uint8_t>(state.range(1)));
    StopwatchDriver driver(ftdi::MakeLibftdiDriver());
    test_support::CommandRecorder ui;
    shell::ServaWaits waits;
    isp::Programmer programmer(driver, ui, waits);
    PhaseView view(board, driver);
    isp::FlashBytes flash{};
    const TimedBoard::Mark start = board.mark(driver);
    const bool read = isp::ReadOutFlash(programmer, view, &flash, PacingOf(state.range(2)));
    const TimedBoard::Mark end = board.mark(driver);
    state.SetIterationTime(Seconds(end.at - start.at));
    if (!read) {
      state.SkipWithError("the read did not end in \"  ok  \"");
      return;
    }
    Report(state, "read", board.phase(start, end));
    state.counters["violations"] = static_cast<double>(board.violations());
  }
}
BENCHMARK(BM_ReadOutOnTimedChip)
    ->ArgNames({"pace", "fuse", "cli"})
    ->Args({ftdi::kMeasuredPinPace, 0xA4, 0})
    ->Args({ftdi::kNominalPinPace, 0xA4, 0})
    ->Args({ftdi::kMeasuredPinPace, 0xA4, 1})
    ->Args({ftdi::kNominalPinPace, 0xA4, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// One synchronous write of a page's worth of read instructions (12,288
// states at 38400) and its samples, straight on the driver: what the
// driver's streaming gives a caller that writes a page at a time, whatever
// the read-back above writes per call. Argument: pace.
void BM_SyncPageOnTimedChip(benchmark::State& state) {
  TimedBoard board(static_cast<int>(state.range(0)), 0xA4);
  StopwatchDriver driver(ftdi::MakeLibftdiDriver());
  std::vector<std::uint8_t> states(12288);
  for (std::size_t k = 0; k < states.size(); ++k) states[k] = k % 3 == 1 ? 0x48 : 0x08;
  std::vector<std::uint8_t> samples(states.size());
  ftdi::FtHandle handle = nullptr;
  driver.open(0, &handle);
  driver.setBitMode(handle, 0xC8, ftdi::kBitModeSyncBang);
  driver.setBaudRate(handle, isp::kPageRate);
  TimedBoard::Phase total;
  for (auto _ : state) {
    const TimedBoard::Mark start = board.mark(driver);
    std::uint32_t moved = 0;
    const bool whole =
        driver.write(handle, states.data(), static_cast<std::uint32_t>(states.size()), &moved) ==
            ftdi::FT_OK &&
        driver.read(handle, samples.data(), static_cast<std::uint32_t>(samples.size()), &moved) ==
            ftdi::FT_OK;
    const TimedBoard::Mark end = board.mark(driver);
    state.SetIterationTime(Seconds(end.at - start.at));
    if (!whole) {
      state.SkipWithError("the page did not come back whole");
      break;
    }
    const TimedBoard::Phase p = board.phase(start, end);
    total.measured += p.measured;
    total.floor += p.floor;
    total.pins += p.pins;
    total.bus += p.bus;
  }
  driver.close(handle);
  const auto n = static_cast<double>(state.iterations());
  state.counters["page_s"] = total.measured / n;
  state.counters["page_floor_s"] = total.floor / n;
  state.counters["page_ratio"] = total.measured / total.floor;
  state.counters["page_pins_s"] = total.pins / n;
  state.counters["page_bus_s"] = total.bus / n;
}
BENCHMARK(BM_SyncPageOnTimedChip)
    ->ArgNames({"pace"})
    ->Arg(ftdi::kMeasuredPinPace)
    ->Arg(ftdi::kNominalPinPace)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// `torvik eeprom write` of 1 KB on an 8 MHz target: every byte different
// from what the erased EEPROM holds (0), or all 0xFF but 16 bytes (1), each
// written and then read back. Its floor is what the chip cannot do without:
// tWD_EEPROM (9 ms) for every byte that differs, plus the larger of the pin
// time and the bus time of all it sent. Arguments: pace, the image.
void BM_EepromWriteOnTimedChip(benchmark::State& state) {
  TIMEINIT();
  const bool mostlyErased = state.range(1) != 0;
  for (auto _ : state) {
    TimedBoard board(static_cast<int>(state.range(0)), 0xA4);
    StopwatchDriver driver(ftdi::MakeLibftdiDriver());
    test_support::CommandRecorder ui;
    shell::ServaWaits waits;
    isp::Programmer programmer(driver, ui, waits);
    isp::EepromImage image;
    int differing = 0;
    for (int a = 0; a < isp::kEepromSize; ++a) {
      const bool other = !mostlyErased || a % 64 == 5;
      image.bytes[a] = other ? static_cast<std::uint8_t>(a % 251) : 0xFF;
      image.loaded.set(a);
      differing += image.bytes[a] != 0xFF ? 1 : 0;
    }
    PhaseView view(board, driver);
    isp::EepromWriteCount count;
    const TimedBoard::Mark start = board.mark(driver);
    isp::WriteEeprom(programmer, image, view, isp::Pacing::kDatasheet, &count);
    const TimedBoard::Mark end = board.mark(driver);
    state.SetIterationTime(Seconds(end.at - start.at));
    if (view.status != isp::kUploadOk || count.written != differing) {
      state.SkipWithError("the EEPROM write did not end in \"  ok  \" with each byte once");
      return;
    }
    TimedBoard::Phase all = board.phase(start, end);
    const double goal = differing * isp::kEepromWriteNeedMs * 1e-3 + std::max(all.pins, all.bus);
    state.counters["total_s"] = all.measured;
    state.counters["goal_floor_s"] = goal;
    state.counters["goal_ratio"] = all.measured / goal;
    state.counters["bytes_written"] = count.written;
    Report(state, "write", board.phase(start, view.verifying));
    Report(state, "readback", board.phase(view.verifying, end));
    state.counters["violations"] = static_cast<double>(board.violations());
  }
}
BENCHMARK(BM_EepromWriteOnTimedChip)
    ->ArgNames({"pace", "mostly_ff"})
    ->Args({ftdi::kMeasuredPinPace, 0})
    ->Args({ftdi::kNominalPinPace, 0})
    ->Args({ftdi::kMeasuredPinPace, 1})
    ->Args({ftdi::kNominalPinPace, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
