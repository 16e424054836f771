// A classroom's boards at once: 1, 4, 8, 16 and 30 emulated FT232R boards in
// one process, each programmed with the same image through the libftdi
// driver and Debian's libftdi1 with the chip's time kept
// (TORVIK_USB_TIMING=chip), the command line's path (its datasheet waits),
// at both pin paces, once with every board on one full-speed segment (19
// packets a frame for all of them, TORVIK_USB_BUSES unset) and once with a
// segment each (TORVIK_USB_BUSES=separate).
//
// All boards are programmed by one `torvik flash --all FILE`, through the
// very function main calls (each board on a thread and driver of its own,
// the command's sleeping waits), with verify. Counters: the wall time from the first board's start
// to the last board's end; that over one board's time in the same setting
// ("over_one"); the bus's floor, every packet the busiest segment carried
// at 19 a frame ("bus_floor_s": all boards' packets on the shared segment,
// one board's on separate ones), and the wall time over the larger of that
// floor and one board's time ("over_floor"); the processor time of all
// threads ("cpu_s") and the machine's cores. Every board must end in "  ok  " with no timing
// violation.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ftdi/driver_choice.h"
#include "isp/atmega32.h"
#include "isp/hex_writer.h"
#include "serialline/serva.h"
#include "shell/cli/run_command_line.h"
#include "virtualboard/board_serial.h"
#include "virtualboard/ft232r_usb/emulated_usb_bus.h"
#include "virtualboard/ft232r_usb/usb_frame_clock.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

enum ImageChoice { kDemo = 0, kFullImage = 1 };

// The file the boards are programmed with: the demo firmware, or all 32 KB
// of a pattern written to `folder`.
std::string ImageFile(std::int64_t choice, const fs::path& folder) {
  if (choice == kDemo) return DEMO_HEX;
  std::vector<std::uint8_t> flash(isp::kFlashSize);
  for (std::size_t a = 0; a < flash.size(); ++a) flash[a] = static_cast<std::uint8_t>(a * 29 + 3);
  const fs::path file = folder / "full.hex";
  std::ofstream(file) << isp::IntelHexText(flash);
  return file.string();
}

double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

struct Run {
  double seconds = 0;
  double processor = 0;       // processor time of all threads
  std::uint64_t busiest = 0;  // packets on the busiest segment
  bool failed = false;
  std::size_t violations = 0;
};

// `boards` boards on a freshly set-up bus, each on a folder of its own with
// an 8 MHz target, all programmed at once.
Run ProgramBoardsAtOnce(int boards, std::int64_t image, int pace, bool separate) {
  ::setenv("TORVIK_USB_TIMING", "chip", 1);
  ::setenv("TORVIK_USB_BUSES", separate ? "separate" : "shared", 1);
  std::vector<fs::path> folders;
  vboard::EmulatedUsbBus& bus = vboard::TheEmulatedUsbBus();
  bus.clear();
  std::vector<vboard::Ft232rUsbDevice*> chips;
  for (int k = 0; k < boards; ++k) {
    std::string pattern = (fs::temp_directory_path() / "usb-boards-bench-XXXXXX").string();
    folders.emplace_back(::mkdtemp(pattern.data()));
    std::ofstream(folders.back() / "fuses.txt") << "low=0xA4\nhigh=0x99\n";
    chips.push_back(&bus.plug(folders.back(), vboard::BoardSerial(k + 1),
                              vboard::BoardFaults{.pinBytesPerRateUnit = pace}));
  }
  const std::string file = ImageFile(image, folders.front());
  const auto start = Clock::now();
  const double processorAtStart = ProcessorSeconds();
  std::ostringstream out;
  std::ostringstream err;
  const int status = cli::RunCommandLine({"flash", "--all", file},
                                         ftdi::DriverChoice{"libftdi", ""}, out, err, false);
  Run run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.processor = ProcessorSeconds() - processorAtStart;
  run.failed = status != 0;
  if (run.failed) std::fprintf(stderr, "%s", err.str().c_str());
  std::set<const vboard::UsbSegment*> segments;
  for (auto* chip : chips) {
    segments.insert(chip->segment());
    run.violations += chip->board().violations().size();
  }
  for (const auto* segment : segments) run.busiest = std::max(run.busiest, segment->packets());
  bus.clear();
  for (const auto& folder : folders) fs::remove_all(folder);
  return run;
}

// One board's time in each setting (the same command on a bus with one
// board), measured once per process.
double OneBoardSeconds(std::int64_t image, int pace, bool separate) {
  static std::map<std::tuple<std::int64_t, int, bool>, double> measured;
  const auto key = std::make_tuple(image, pace, separate);
  if (!measured.contains(key))
    measured[key] = ProgramBoardsAtOnce(1, image, pace, separate).seconds;
  return measured[key];
}

// Arguments: boards, image (0 demo, 1 all 32 KB), pin pace, separate buses.
void BM_BoardsAtOnce(benchmark::State& state) {
  const int boards = static_cast<int>(state.range(0));
  const std::int64_t image = state.range(1);
  const int pace = static_cast<int>(state.range(2));
  const bool separate = state.range(3) != 0;
  TIMEINIT();
  for (auto _ : state) {
    const double one = OneBoardSeconds(image, pace, separate);
    const Run run = ProgramBoardsAtOnce(boards, image, pace, separate);
    state.SetIterationTime(run.seconds);
    if (run.failed) {
      state.SkipWithError("not every board ended in \" ok \"");
      return;
    }
    const double busFloor = static_cast<double>(run.busiest) / vboard::kUsbPacketsPerFrame * 1e-3;
    state.counters["wall_s"] = run.seconds;
    state.counters["one_board_s"] = one;
    state.counters["over_one"] = run.seconds / one;
    state.counters["bus_floor_s"] = busFloor;
    state.counters["over_floor"] = run.seconds / std::max(busFloor, one);
    state.counters["cpu_s"] = run.processor;
    state.counters["violations"] = static_cast<double>(run.violations);
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
  }
}
BENCHMARK(BM_BoardsAtOnce)
    ->ArgNames({"boards", "image", "pace", "separate"})
    ->ArgsProduct({{1, 4, 8, 16, 30},
                   {kDemo, kFullImage},
                   {ftdi::kMeasuredPinPace, ftdi::kNominalPinPace},
                   {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
