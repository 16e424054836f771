// The receive poll on real QPlainTextEdits (offscreen).
//
// BM_ReceivePerByte: one tick's bytes through the batch into fields that
// already hold 10 or 1,000,000 lines; the time per byte should not depend on
// how much the fields hold.
// BM_BurstTick: one Timer1 tick of the panel itself, handling 500 bytes that a
// pseudo-terminal peer sent, through SERVA.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <deque>
#include <thread>

#include "serialline/serva.h"
#include "shell/terminal/memo_batch.h"
#include "shell/terminal/plain_text_memo.h"
#include "shell/terminal/receive_poll.h"
#include "shell/terminal/terminal_panel.h"
#include "shell/window/linked_serva_port.h"
#include "tests/support/pty_peer.h"

namespace {

// Hands out one tick's worth of bytes per refill.
class BenchPort : public serva::ComPort {
 public:
  std::deque<std::int32_t> waiting;
  std::uint32_t inBuffer() override { return static_cast<std::uint32_t>(waiting.size()); }
  std::int32_t readByte() override {
    const std::int32_t b = waiting.front();
    waiting.pop_front();
    return b;
  }
  void clearBuffer() override { waiting.clear(); }
  void sendByte(std::int32_t) override {}
  std::int32_t openCom(const std::string&) override { return 1; }
  void timeouts(std::int32_t) override {}
  void closeCom() override {}
  void rts(std::int32_t) override {}
};

// A typical stream: text lines ended by CR LF, now and then a long run.
std::vector<std::int32_t> tickBytes(std::size_t count) {
  std::vector<std::int32_t> bytes;
  const char* text = "Temperatur 21.5 C, Spannung 4.98 V";
  for (std::size_t i = 0; bytes.size() < count; ++i) {
    for (const char* c = text; *c != 0 && bytes.size() < count; ++c) bytes.push_back(*c);
    if (bytes.size() < count) bytes.push_back(13);
    if (bytes.size() < count) bytes.push_back(10);
  }
  return bytes;
}

void fill(QPlainTextEdit& field, int lines, const QString& line) {
  QString text;
  text.reserve(static_cast<qsizetype>(lines) * (line.size() + 1));
  for (int i = 0; i < lines; ++i) {
    if (i > 0) text += '\n';
    text += line;
  }
  field.setPlainText(text);
}

void BM_ReceivePerByte(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  constexpr std::size_t kBytesPerTick = 100;

  QPlainTextEdit binIn, textIn;
  for (QPlainTextEdit* f : {&binIn, &textIn}) {
    f->resize(273, 121);
    f->setReadOnly(true);
    f->setLineWrapMode(QPlainTextEdit::NoWrap);
    f->setUndoRedoEnabled(false);
    f->show();
  }
  fill(binIn, lines, QString("84 101 109 112 101 114 97 116 117 114 32 "));
  fill(textIn, lines, QString("Temperatur 21.5 C\u240D"));
  shell::PlainTextMemo binMemo(binIn), textMemo(textIn);
  shell::TerminalState terminal;
  terminal.BinInLine = binMemo.lineCount() - 1;
  terminal.TextInLine = textMemo.lineCount() - 1;
  QCoreApplication::processEvents();

  const std::vector<std::int32_t> bytes = tickBytes(kBytesPerTick);
  BenchPort port;
  for (auto _ : state) {
    port.waiting.assign(bytes.begin(), bytes.end());
    shell::MemoBatch bin(binMemo), text(textMemo);
    shell::ReceivePoll(terminal, port, bin, text);
    bin.apply();
    text.apply();
    binMemo.showEnd();
    textMemo.showEnd();
    // Let the fields lay out and paint what came, as the window would.
    QCoreApplication::processEvents();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBytesPerTick));
  // Seconds per received byte.
  state.counters["per_byte"] = benchmark::Counter(
      static_cast<double>(kBytesPerTick),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReceivePerByte)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_BurstTick(benchmark::State& state) {
  constexpr int kCom = 7;
  constexpr std::uint32_t kBurst = 500;
  test_support::PtyPeer peer(kCom);
  if (!peer.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  const std::int32_t portNumber = kCom;
  QTimer timer1;
  shell::LinkedServaPort port;
  shell::TerminalPanel panel(nullptr, &timer1, port, portNumber);
  panel.show();
  OPENCOM("COM7:9600,N,8,1");
  TIMEOUTS(300);
  panel.resetTerminal();
  CLEARBUFFER();

  const std::vector<std::uint8_t> burst = [] {
    std::vector<std::uint8_t> b;
    for (std::int32_t v : tickBytes(kBurst)) b.push_back(static_cast<std::uint8_t>(v));
    return b;
  }();
  for (auto _ : state) {
    state.PauseTiming();
    peer.send(burst);
    // The bytes reach the port's input a moment after the peer wrote them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (INBUFFER() < kBurst && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    state.ResumeTiming();
    panel.Timer1Timer();
    QCoreApplication::processEvents();
  }
  CLOSECOM();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBurst));
}
BENCHMARK(BM_BurstTick)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
