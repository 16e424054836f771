// The terminal's receive poll under libFuzzer: any byte stream the port may
// deliver, cut into ticks, with reads that fail and counts that lie. The
// poll always ends, every line stays within its break, a NUL or line feed
// never reaches the text field, and a tick through the batch leaves the
// field exactly as a tick straight on it does.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/terminal/memo_batch.h"
#include "shell/terminal/receive_poll.h"
#include "tests/terminal/line_memo.h"
#include "tests/terminal/scripted_port.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

using StreamPort = shell::testing::ScriptedPort;

struct Terminal {
  shell::TerminalState state;
  shell::testing::LineMemo binIn;
  shell::testing::LineMemo textIn;
  StreamPort port;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Terminal straight;
  Terminal batched;
  std::size_t at = 0;
  while (at < size) {
    // A tick: a header byte says how many bytes arrived before it and
    // whether the port counts some it cannot deliver.
    const std::uint8_t header = data[at++];
    const std::size_t count = std::min<std::size_t>(size - at, (header & 0x3F) * 16u);
    for (Terminal* t : {&straight, &batched}) {
      for (std::size_t i = 0; i < count; ++i) t->port.arriving.push_back(data[at + i]);
      if (header & 0x40) t->port.phantom += 1 + (header >> 7);
    }
    at += count;

    const std::size_t waiting = straight.port.arriving.size() + straight.port.phantom;
    const int handled =
        shell::ReceivePoll(straight.state, straight.port, straight.binIn, straight.textIn);
    Check(handled >= 0 && static_cast<std::size_t>(handled) <= waiting);

    shell::MemoBatch bin(batched.binIn);
    shell::MemoBatch text(batched.textIn);
    Check(shell::ReceivePoll(batched.state, batched.port, bin, text) == handled);
    bin.apply();
    text.apply();

    Check(batched.binIn.lines == straight.binIn.lines);
    Check(batched.textIn.lines == straight.textIn.lines);
    Check(batched.state.BinInLine == straight.state.BinInLine);
    Check(batched.state.TextInLine == straight.state.TextInLine);
    Check(straight.state.BinInLine == straight.binIn.lineCount() - 1);
    Check(straight.state.TextInLine < straight.textIn.lineCount());
  }
  for (const std::string& line : straight.binIn.lines) {
    Check(line.size() <= shell::kBinLineBreak + 4);  // "255 " past the break
  }
  for (const std::string& line : straight.textIn.lines) {
    Check(line.size() <= shell::kTextLineBreak + 1);
    Check(line.find('\0') == std::string::npos && line.find('\n') == std::string::npos);
  }
  return 0;
}
