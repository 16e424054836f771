#include "shell/terminal/memo_batch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "line_memo.h"
#include "scripted_port.h"
#include "shell/terminal/receive_poll.h"

namespace shell {
namespace {

using testing::LineMemo;
using testing::ScriptedPort;

// One tick through batches must leave the fields exactly as the same bytes
// applied one by one to the fields themselves.
TEST(MemoBatch, PollsEndAsTheBytewiseRulesLeaveTheFields) {
  std::mt19937 random(20261231);
  // Mostly printable, with many 13s, 10s and 0s so that breaks of every kind
  // meet the batch boundaries.
  std::discrete_distribution<int> kind({6, 1, 1, 1, 1});
  auto nextByte = [&]() -> std::int32_t {
    switch (kind(random)) {
      case 0:
        return 32 + static_cast<int>(random() % 223);
      case 1:
        return 13;
      case 2:
        return 10;
      case 3:
        return 0;
      default:
        return static_cast<int>(random() % 1000);  // values a read cannot give
    }
  };

  TerminalState direct, batched;
  LineMemo directBin, directText, batchedBin, batchedText;
  for (int tick = 0; tick < 300; ++tick) {
    std::vector<std::int32_t> bytes(random() % 60);
    for (auto& b : bytes) b = nextByte();
    if (tick % 50 == 0) bytes.clear();

    ScriptedPort p1, p2;
    p1.arriving.assign(bytes.begin(), bytes.end());
    p2.arriving.assign(bytes.begin(), bytes.end());
    ReceivePoll(direct, p1, directBin, directText);

    MemoBatch bin(batchedBin), text(batchedText);
    ReceivePoll(batched, p2, bin, text);
    bin.apply();
    text.apply();

    ASSERT_EQ(batchedBin.lines, directBin.lines) << "tick " << tick;
    ASSERT_EQ(batchedText.lines, directText.lines) << "tick " << tick;
    ASSERT_EQ(batched.BinInLine, direct.BinInLine);
    ASSERT_EQ(batched.TextInLine, direct.TextInLine);
  }
  EXPECT_GT(directText.lineCount(), 100);
}

TEST(MemoBatch, WritesOnlyTheLinesThatChangedAndThoseAppended) {
  LineMemo field;
  field.lines.assign(100000, "old ");
  MemoBatch batch(field);
  EXPECT_EQ(batch.line(99999), "old ");
  batch.replaceLine(99999, "old 1 ");
  batch.appendLine();
  batch.replaceLine(100000, "2 ");
  batch.appendLine();
  EXPECT_EQ(batch.lineCount(), 100002);
  EXPECT_TRUE(batch.apply());
  // One replacement, then each appended line with its text, if it has any.
  EXPECT_EQ(field.writes, 4);
  EXPECT_EQ(field.lines[99998], "old ");
  EXPECT_EQ(field.lines[99999], "old 1 ");
  EXPECT_EQ(field.lines[100000], "2 ");
  EXPECT_EQ(field.lines[100001], "");
  EXPECT_EQ(field.lineCount(), 100002);
}

TEST(MemoBatch, ReadOnlyUseChangesNothing) {
  LineMemo field;
  field.lines = {"a", "b"};
  MemoBatch batch(field);
  EXPECT_EQ(batch.line(1), "b");
  EXPECT_EQ(batch.line(2), "");
  EXPECT_EQ(batch.line(-1), "");
  batch.replaceLine(5, "beyond the last line");
  EXPECT_FALSE(batch.apply());
  EXPECT_EQ(field.writes, 0);
  EXPECT_EQ(field.lines, (std::vector<std::string>{"a", "b"}));
}

TEST(MemoBatch, EmptyingInsideABatchStartsFromOneEmptyLine) {
  LineMemo field;
  field.lines = {"a", "b", "c"};
  MemoBatch batch(field);
  batch.replaceLine(2, "c!");
  batch.empty();
  EXPECT_EQ(batch.line(0), "");
  EXPECT_EQ(batch.lineCount(), 1);
  batch.replaceLine(0, "x");
  batch.appendLine();
  batch.apply();
  EXPECT_EQ(field.lines, (std::vector<std::string>{"x", ""}));
}

}  // namespace
}  // namespace shell
