// The libusb stand-in's memory over whole uploads: all 32 KB through the
// libftdi driver and Debian's libftdi1 onto the emulated FT232R (the chip's
// time not kept, so the run is fast), several times in a row on one claim of
// the bus, with the chip's records off, as the board tool runs on the
// stand-in, and on, as a test or benchmark asks for them.
//
// Counters, in MB of heap in use (malloc's own count) and of resident
// memory: what the first upload left allocated, and what each later upload
// added. With the records off the later uploads add nothing: a long session
// on the stand-in stays flat.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ftdi/libftdi/libftdi_driver.h"
#include "isp/flash_upload.h"
#include "isp/programmer.h"
#include "serialline/serva.h"
#include "shell/common/serva_waits.h"
#include "tests/support/command_recorder.h"
#include "virtualboard/ft232r_usb/emulated_usb_bus.h"

namespace fs = std::filesystem;

namespace {

double HeapInUseMb() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / 1e6;
}

double ResidentMb() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// Keeps the last status only, so that the view itself does not grow.
class LastStatus : public isp::FlashUploadView {
 public:
  void setStatusText(const std::string& text) override { status = text; }
  void setProgressMaximum(int) override {}
  void setProgressPosition(int) override {}
  std::string status;
};

// Argument: whether the chip keeps its records.
void BM_UploadMemoryOnStandin(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "usb-memory-bench-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  ::unsetenv("TORVIK_USB_TIMING");
  vboard::EmulatedUsbBus& bus = vboard::TheEmulatedUsbBus();
  bus.clear();
  bus.plug(folder, "VB000001").keepRecords(state.range(0) != 0);
  TIMEINIT();

  auto driver = ftdi::MakeLibftdiDriver();
  test_support::CommandRecorder ui;
  shell::ServaWaits waits;  // the board tool's own waits, as it runs on the stand-in
  auto programmer = std::make_unique<isp::Programmer>(*driver, ui, waits);
  isp::FlashImage& image = programmer->image();
  for (int a = 0; a < isp::kFlashSize; ++a) {
    image.bytes[a] = static_cast<std::uint8_t>(a * 29 + 3);
    image.loaded.set(a);
  }
  image.highestAddress = isp::kFlashSize - 1;

  const double heapStart = HeapInUseMb();
  const double residentStart = ResidentMb();
  double heapFirst = 0;
  double residentFirst = 0;
  int uploads = 0;
  for (auto _ : state) {
    LastStatus view;
    isp::ProgramFlash(*programmer, view);
    if (view.status != isp::kUploadOk) {
      state.SkipWithError("the upload did not end in \"  ok  \"");
      break;
    }
    if (++uploads == 1) {
      heapFirst = HeapInUseMb();
      residentFirst = ResidentMb();
    }
  }
  if (uploads > 0) {
    state.counters["first_heap_MB"] = heapFirst - heapStart;
    state.counters["first_rss_MB"] = residentFirst - residentStart;
  }
  if (uploads > 1) {
    state.counters["later_heap_MB_per_upload"] = (HeapInUseMb() - heapFirst) / (uploads - 1);
    state.counters["later_rss_MB_per_upload"] = (ResidentMb() - residentFirst) / (uploads - 1);
  }
  programmer.reset();
  driver.reset();
  bus.clear();
  fs::remove_all(folder);
}
BENCHMARK(BM_UploadMemoryOnStandin)
    ->ArgNames({"records"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
