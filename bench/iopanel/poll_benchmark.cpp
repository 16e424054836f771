// One poll of the panel end to end: the real libSERVA.so over a
// pseudo-terminal to telma-device, which paces its replies as a 19200-baud
// line would. A poll moves 20 bytes, 20 byte times of line: about 10.4 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "iopanel/device/line_pacing.h"
#include "iopanel/panel_view.h"
#include "iopanel/serva_library.h"
#include "iopanel/serva_port.h"
#include "iopanel/telma_panel.h"

// Times pollDevice on a panel that talks through the serial library to a child process at the far
// end of a pseudo-terminal. OnePoll starts the child, takes the terminal's path from its first
// output line and puts it in SERVA_COM1 before it loads the library and the form; the timed polls
// run between FormLoad and FormUnload. The view answers with fixed settings and keeps just the
// messages and the digital input text, by which OnePoll tells a failed load or a silent device
// from a valid figure.
extern char** environ;

using namespace iopanel;

namespace {

constexpr double kPollLineTime = 20 * kByteTime19200;

class QuietView final : public PanelView {
 public:
  bool digitalOutputTicked(int bit) const override { return bit == 0 || bit == 7; }
  int aoutAScroll() const override { return 0; }
  int aoutBScroll() const override { return 0; }
  void showAoutAVolts(const std::string&) override {}
  void showAoutBVolts(const std::string&) override {}
  void showDigitalOutputsValue(const std::string&) override {}
  void showAnalogInputBar(int, float) override {}
  void showAnalogInputVolts(int, const std::string&) override {}
  void showDigitalInputsValue(const std::string& text) override { digital_text = text; }
  void setDigitalInput(int, bool) override {}
  void selectOption2() override {}
  void showMessage(const std::string& text) override { messages.push_back(text); }
  void setTimerPeriod(int) override {}

  std::string digital_text;
  std::vector<std::string> messages;
};

std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the returned length.
  // "/a/b/bench" becomes "/a/b", the folder in which telma-device is then looked up.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string text(path, static_cast<std::size_t>(length));
  return text.substr(0, text.rfind('/'));
}

// telma-device in its own process; its first line names the terminal.
class DeviceProcess {
 public:
  // On failure path_ stays empty, and OnePoll takes that as the sign that the device did not
  // start.
  explicit DeviceProcess(bool paced) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Its reports of changed outputs would only clutter the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = ProgramFolder() + "/telma-device";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    if (!paced) argv.push_back(const_cast<char*>("--no-pace"));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before the read below: while it is open, a child
    // that died early would never give end of file, and the loop would hang.
    close(out[1]);
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') path_.push_back(c);
    close(out[0]);
  }
  ~DeviceProcess() {
    // Without a child pid_ is -1, and kill(-1) would signal every process this user may signal.
    // The waitpid reaps the child, so none is left as a zombie.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& path() const { return path_; }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

void OnePoll(benchmark::State& state, bool paced) {
  DeviceProcess device(paced);
  if (device.path().empty()) {
    state.SkipWithError("telma-device did not start");
    return;
  }
  setenv("SERVA_COM1", device.path().c_str(), 1);
  ServaLibrary library(kServaLibraryName);
  ServaPort port(library);
  QuietView view;
  TelmaPanel panel(port, view);
  panel.FormLoad();
  if (!view.messages.empty()) {
    state.SkipWithError(view.messages.front().c_str());
    return;
  }

  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    panel.pollDevice();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The text is that of the last poll, so an earlier poll without an answer does not show here.
  if (view.digital_text == "-1") state.SkipWithError("the device did not answer");
  panel.FormUnload();

  // Both times are in seconds. A mean poll of 12.5 ms against 10.4 ms of line time gives a ratio
  // of about 1.2.
  const double per_poll = seconds / static_cast<double>(state.iterations());
  state.counters["line_time_ms"] = kPollLineTime * 1e3;
  state.counters["vs_line_time"] = per_poll / kPollLineTime;
}

void BM_PollPacedDevice(benchmark::State& state) {
  OnePoll(state, true);
}
void BM_PollUnpacedDevice(benchmark::State& state) {
  OnePoll(state, false);
}

// A poll mostly waits for the other process, which CPU time would not count, hence real time.
BENCHMARK(BM_PollPacedDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PollUnpacedDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
