// A full 32 KB HEX file loaded through the window's listing view: the load
// reads every byte into the listing and hands it to Memo1 once at the end.
// It should stay well below 100 ms so the click on "HEX  >  Flash" does not
// freeze the window noticeably before programming starts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "isp/hex_loader.h"
#include "shell/window/qt_hex_loader_view.h"

namespace {

// The window's view with the dialog answered at once.
class ChosenFileView : public shell::QtHexLoaderView {
 public:
  ChosenFileView(QPlainTextEdit* memo, std::string file)
      : QtHexLoaderView(memo, nullptr, QStringLiteral("TORVIK")), file_(std::move(file)) {}
  std::optional<std::string> runOpenDialog(const std::string&) override { return file_; }

 private:
  std::string file_;
};

std::string FullFlashHex(const QTemporaryDir& dir) {
  const std::string path = dir.filePath(QStringLiteral("full.hex")).toStdString();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  for (int address = 0; address < 32000; address += 16) {
    unsigned sum = 16 + (address >> 8) + (address & 0xFF);
    std::fprintf(f, ":10%04X00", address);
    for (int i = 0; i < 16; ++i) {
      const unsigned value = (address + i * 7) & 0xFF;
      sum += value;
      std::fprintf(f, "%02X", value);
    }
    std::fprintf(f, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
  }
  std::fprintf(f, ":00000001FF\r\n");
  std::fclose(f);
  return path;
}

void BM_LoadAndListFullFlash(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string file = FullFlashHex(dir);
  QPlainTextEdit memo;
  memo.resize(441, 249);
  memo.show();
  isp::FlashImage image;
  for (auto _ : state) {
    ChosenFileView view(&memo, file);
    const bool loaded = static_cast<bool>(isp::LoadHexFile(image, view));
    view.flush();
    QApplication::processEvents();  // the memo's repaint is part of what the user waits for
    if (!loaded) state.SkipWithError("the file did not load");
  }
}
BENCHMARK(BM_LoadAndListFullFlash)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
