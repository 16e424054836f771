// What the link puts on the pins and how it reads the target's answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "isp/d2xx_unit.h"
#include "isp/isp_link.h"
#include "tests/isp_link/link_test_support.h"

namespace {

using isp_test::LinkSession;
using isp_test::ScriptedChip;
using isp_test::TempFolder;

// Checks the exact pin states, chip calls and decoded answers of the link, where 0x80 is MOSI,
// 0x40 is SCK and 0x08 is RESET. Tests on this fixture compare the pin writes and calls recorded
// by a virtual board, often clearing the records first so that only the step in question is seen.
// The queue test looks into the unit's write buffer without any chip, and the decoding tests use a
// scripted chip to choose the samples. The pin image carries over from one operation to the next,
// so the order of calls within a test matters.
class LinkOnVirtualBoard : public ::testing::Test {
 protected:
  LinkOnVirtualBoard() : board(folder.path()) { session.plugBoard(board); }

  std::vector<std::uint8_t> pinValues() const {
    std::vector<std::uint8_t> values;
    for (const auto& write : board.pinWrites()) values.push_back(write.value);
    return values;
  }
  std::vector<std::string> callNames() const {
    std::vector<std::string> names;
    for (const auto& call : board.calls()) names.push_back(call.name);
    return names;
  }

  // The order matters: members are built from top to bottom, and the board takes the path of the
  // folder. They go in reverse, so the board is gone before the session and the folder.
  TempFolder folder;
  LinkSession session;
  vboard::VirtualBoard board;
};

// Each operation opens, sets up and closes the chip itself. Only an exchange reads; a drive or a
// batch wants no answer.
const std::vector<std::string> kExchangeCalls = {"open",  "setBitMode", "setBaudRate",
                                                 "write", "read",       "close"};
const std::vector<std::string> kSingleStateCalls = {"open", "setBitMode", "setBaudRate", "write",
                                                    "close"};

TEST_F(LinkOnVirtualBoard, ExchangeOfAcWritesTheWholeStreamSynchronouslyAndReadsItBack) {
  session.link().exchangeByte(0xAC);

  // After one all-low state each bit takes three: MOSI set with SCK low, SCK high, SCK low again.
  // A 1 is 80 C0 80 and a 0 is 00 40 00, which makes 1 + 8 * 3 = 25 states.
  const std::vector<std::uint8_t> expected = {
      0x00,                                                  //
      0x80, 0xC0, 0x80, 0x00, 0x40, 0x00, 0x80, 0xC0, 0x80,  // 1 0 1
      0x00, 0x40, 0x00, 0x80, 0xC0, 0x80, 0x80, 0xC0, 0x80,  // 0 1 1
      0x00, 0x40, 0x00, 0x00, 0x40, 0x00};                   // 0 0
  EXPECT_EQ(pinValues(), expected);
  for (const auto& write : board.pinWrites()) {
    EXPECT_EQ(write.mode, ftdi::kBitModeSyncBang);
    EXPECT_EQ(write.rate, 9600u);
  }
  ASSERT_EQ(callNames(), kExchangeCalls);
  const auto& calls = board.calls();
  // 0xC8 is 0x80 + 0x40 + 0x08, the mask that makes the three driven lines outputs.
  EXPECT_EQ(calls[1].a, 0xC8u);
  EXPECT_EQ(calls[1].b, ftdi::kBitModeSyncBang);
  EXPECT_EQ(calls[2].a, 9600u);
  EXPECT_EQ(calls[3].a, 25u);
  // Synchronous bit-bang returns one sample for each state written, so the read asks for as many
  // bytes as the write sent.
  EXPECT_EQ(calls[4].a, 25u);
  for (const auto& call : calls) EXPECT_EQ(call.status, 0) << call.name;
  // MOSI keeps the last bit sent; SCK and RESET low.
  EXPECT_EQ(session.link().pinImage(), 0x00);
  EXPECT_EQ(session.link().queueFill(), 25);
  EXPECT_TRUE(session.window().errorBoxes.empty());
}

TEST_F(LinkOnVirtualBoard, FirstDriveAfterStartCarriesMosiHigh) {
  session.link().driveReset(1);
  EXPECT_EQ(pinValues(), std::vector<std::uint8_t>{0x88});
  EXPECT_EQ(callNames(), kSingleStateCalls);
  EXPECT_EQ(board.calls()[1].a, 0xC8u);
  EXPECT_EQ(board.calls()[1].b, ftdi::kBitModeAsyncBang);
  EXPECT_EQ(board.calls()[2].a, 9600u);
  EXPECT_EQ(board.calls()[3].a, 1u);

  board.clearRecords();
  // The reset brings back the start image 0x80. Without it the image would still be 0x88 from the
  // drive above, and lowering SCK would write 0x88.
  session.reset();
  session.link().driveSck(0);
  EXPECT_EQ(pinValues(), std::vector<std::uint8_t>{0x80});
}

TEST_F(LinkOnVirtualBoard, EachDriveChangesOnlyItsOwnLine) {
  for (std::int32_t start : {0x00, 0x80, 0x40, 0x08, 0x48, 0xC8}) {
    SCOPED_TRACE(start);
    board.clearRecords();
    session.link().setPinImage(start);
    session.link().driveReset(1);
    session.link().driveSck(1);
    session.link().driveMosi(1);
    // RESET, SCK and MOSI go high one after the other, each on top of the last. From 0x40 the
    // writes are 0x48, 0x48 and 0xC8: a line that is already high is still written.
    std::vector<std::uint8_t> expected = {static_cast<std::uint8_t>(start | 0x08),
                                          static_cast<std::uint8_t>(start | 0x48), 0xC8};
    EXPECT_EQ(pinValues(), expected);
    EXPECT_EQ(session.link().pinImage(), 0xC8);
  }
  board.clearRecords();
  session.link().driveMosi(0);
  session.link().driveReset(0);
  EXPECT_EQ(pinValues(), (std::vector<std::uint8_t>{0x48, 0x40}));
}

TEST_F(LinkOnVirtualBoard, ExchangeAfterADriveStartsAllLow) {
  session.link().driveReset(1);
  session.link().driveSck(1);
  board.clearRecords();
  session.link().exchangeByte(0xFF);
  ASSERT_EQ(board.pinWrites().size(), 25u);
  // The drives left the image at 0xC8, yet the stream opens with 0x00, so an exchange pulls RESET
  // and SCK low by itself. The final 0x80 is MOSI holding the last 1 of 0xFF.
  EXPECT_EQ(board.pinWrites()[0].value, 0x00);
  EXPECT_EQ(board.pinWrites()[1].value, 0x80);
  EXPECT_EQ(session.link().pinImage(), 0x80);
}

TEST_F(LinkOnVirtualBoard, QueueingTouchesNoChipUntilTheBatchIsSent) {
  session.link().clearQueue();
  session.link().shiftOutQueued(0x40);
  session.link().shiftOutQueued(0x00);
  session.link().shiftOutQueued(0x7F);
  EXPECT_EQ(session.link().queueFill(), 72);
  EXPECT_TRUE(board.calls().empty());

  session.link().sendQueued(isp::kPageRate);
  ASSERT_EQ(callNames(), kSingleStateCalls);
  // The batch goes out asynchronously and without a read, so there are no answers to decode from
  // it.
  EXPECT_EQ(board.calls()[1].b, ftdi::kBitModeAsyncBang);
  EXPECT_EQ(board.calls()[2].a, 38400u);
  EXPECT_EQ(board.calls()[3].a, 72u);
  ASSERT_EQ(board.pinWrites().size(), 72u);
  for (int k = 0; k < 72; ++k) {
    EXPECT_EQ(board.pinWrites()[k].value, session.unit().writeBuffer()[k]) << k;
    EXPECT_EQ(board.pinWrites()[k].rate, 38400u);
  }
  // Each batch byte is 24 states, read back here as an exchange without its
  // leading all-low state.
  auto batchByte = [this](int k) {
    // ByteFromExchangeStream takes the 25 states of an exchange, so the leading 0x00 is put in
    // front of the 24 states of byte k.
    std::vector<std::uint8_t> stream = {0x00};
    stream.insert(stream.end(), session.unit().writeBuffer() + 24 * k,
                  session.unit().writeBuffer() + 24 * k + 24);
    return isp_test::ByteFromExchangeStream(stream.data());
  };
  EXPECT_EQ(batchByte(0), 0x40);
  EXPECT_EQ(batchByte(1), 0x00);
  EXPECT_EQ(batchByte(2), 0x7F);
  for (int k = 0; k < 72; ++k)
    EXPECT_EQ(session.unit().writeBuffer()[k] & 0x08, 0) << k;  // RESET held low
  EXPECT_EQ(session.link().queueFill(), 72);  // the caller clears it before the next batch
}

// Each bit is QueueMosi, QueueSck(1), QueueSck(0) on whatever PinImage
// holds, also when a queue starts with SCK high and when it runs into the end
// of the buffer, where the surplus states are dropped.
TEST(LinkQueue, ShiftOutQueuedIsThreeStatesPerBitFromThePinImageAsItStands) {
  // The last two fills are the edge: with 24 places left the byte just fits, with 10 left the
  // first 10 states are kept and 14 dropped.
  const std::int32_t ends[] = {0, 100, isp::kD2xxBufferSize - 24, isp::kD2xxBufferSize - 10};
  for (std::int32_t start : {0x00, 0x80, 0x40, 0x48, 0xC8, 0x08}) {
    for (std::int32_t fill : ends) {
      SCOPED_TRACE(testing::Message() << "PinImage " << start << ", QueueFill " << fill);
      LinkSession session;
      session.link().setPinImage(start);
      session.link().setQueueFill(fill);
      session.link().shiftOutQueued(0x5A);

      std::vector<std::uint8_t> expected;
      std::int32_t pins = start;
      for (int bit = 7; bit >= 0; --bit) {
        // The expected stream is built here without the link's code: MOSI first while SCK is as it
        // was, then SCK high, then low. If the start has SCK high, the very first state still
        // shows it.
        pins = (0x5A >> bit) & 1 ? pins | 0x80 : pins & ~0x80;
        expected.push_back(static_cast<std::uint8_t>(pins));
        pins |= 0x40;
        expected.push_back(static_cast<std::uint8_t>(pins));
        pins &= ~0x40;
        expected.push_back(static_cast<std::uint8_t>(pins));
      }
      const std::int32_t kept = std::min<std::int32_t>(24, isp::kD2xxBufferSize - fill);
      expected.resize(static_cast<std::size_t>(kept));
      EXPECT_EQ(std::vector<std::uint8_t>(session.unit().writeBuffer() + fill,
                                          session.unit().writeBuffer() + fill + kept),
                expected);
      EXPECT_EQ(session.link().queueFill(), fill + kept);
      // The image runs through all eight bits even when their states no longer fit. Only RESET
      // survives from the start: 0xC8 ends as 0x08.
      EXPECT_EQ(session.link().pinImage(), start & ~0x40 & ~0x80);  // last bit of 0x5A is 0
    }
  }
}

TEST_F(LinkOnVirtualBoard, ReleaseLinkOnlySetsTheNormalMode) {
  session.link().setPinImage(0x48);
  session.link().releaseLink();
  // Release makes no write and sets no baud rate, and the pin image stays at 0x48, so a later
  // drive builds on that value.
  EXPECT_EQ(callNames(), (std::vector<std::string>{"open", "setBitMode", "close"}));
  EXPECT_EQ(board.calls()[1].a, 0xC8u);
  EXPECT_EQ(board.calls()[1].b, ftdi::kBitModeReset);
  EXPECT_EQ(board.bitMode(), ftdi::kBitModeReset);
  EXPECT_TRUE(board.pinWrites().empty());
  EXPECT_EQ(session.link().pinImage(), 0x48);
}

// The answer is read only from the samples of the clock-low bytes; a decoder
// that looks one position off reads the opposite bit there.
TEST(LinkDecoding, ReadsMisoAtTheEightClockLowSamples) {
  // 0x80 and 0x01 each rest on a single sample, the first and the last of the eight, which shows
  // up a shift or a reversed bit order at either end.
  for (int value : {0x53, 0xA8, 0x00, 0xFF, 0x01, 0x80}) {
    SCOPED_TRACE(value);
    LinkSession session;
    ScriptedChip chip;
    chip.answers = {value};
    session.plug(&chip);
    session.link().exchangeByte(0x00);
    EXPECT_EQ(session.link().readBackByte(), value);
  }
}

TEST(LinkDecoding, IgnoresWhateverTheOtherSamplesHold) {
  // The fills form two complementary pairs, so each bit of the ignored samples is tried as 0 and
  // as 1.
  for (int fill : {0x00, 0xFF, 0x20, 0xDF}) {
    SCOPED_TRACE(fill);
    LinkSession session;
    ScriptedChip chip;
    chip.answers = {0x53};
    chip.ignoredFill = fill;
    session.plug(&chip);
    session.link().exchangeByte(0xAC);
    EXPECT_EQ(session.link().readBackByte(), 0x53);
    EXPECT_EQ(chip.sent, std::vector<std::uint8_t>{0xAC});
  }
}

}  // namespace
