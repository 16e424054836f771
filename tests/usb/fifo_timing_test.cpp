// The FT232R's data path in time, on explicit times and a stand-in for the
// chip's pins: when OUT, IN and control transfers are done, when each pin
// byte is clocked, and the synchronous stall when nobody reads. The
// expected times follow from the chip's rules by hand: 1 ms frames of 19
// slots (slot k of a frame starts at k/19 ms), a 128-byte write FIFO, a
// 256-byte read FIFO, 62 samples per IN packet, the latency timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "virtualboard/ft232r_usb/ft232r_fifo_timing.h"
#include "virtualboard/ft232r_usb/usb_frame_clock.h"
#include "virtualboard/ft232r_usb/usb_segment.h"

namespace {

using vboard::BusTransfer;
using vboard::Nanos;

constexpr Nanos kUs = 1000;
constexpr Nanos kMs = 1'000'000;

Nanos Slot(int k) {
  return vboard::UsbSlotStart(k);
}

class FakePins : public vboard::Ft232rPinEnd {
 public:
  Nanos perByte = 10 * kUs;
  bool sync = false;
  std::size_t waiting = 0;
  std::vector<Nanos> clocked;  // when each byte reached the pins
  std::vector<Nanos> controls;

  void clockOut(const std::uint8_t*, std::size_t count, Nanos at) override {
    for (std::size_t k = 0; k < count; ++k) clocked.push_back(at + static_cast<Nanos>(k) * perByte);
    if (sync) waiting += count;
  }
  Nanos nanosPerByte(std::size_t) const override { return perByte; }
  bool sampling() const override { return sync; }
  std::size_t samplesWaiting() const override { return waiting; }
  void sampleIdlePins(Nanos, std::size_t) override {}
  std::size_t takeSamples(std::uint8_t* data, std::size_t count) override {
    const std::size_t n = std::min(count, waiting);
    std::fill_n(data, n, 0x5A);
    waiting -= n;
    return n;
  }
  void packetStatus(std::uint8_t* two) const override { two[0] = two[1] = 0; }
  Nanos latency() const override { return 1 * kMs; }
  int actOnControl(const std::function<int()>& request, Nanos at) override {
    controls.push_back(at);
    return request();
  }
};

struct TimingCase {
  const char* caption;
  bool timeKept;
  bool sync;
  Nanos perByte;
  int outBytes;         // 0: no OUT transfer
  bool withIn;          // a 4096-byte IN transfer beside it
  Nanos controlAt;      // < 0: no control transfer
  Nanos runTo;          // the bus runs up to here
  Nanos outDone;        // expected; < 0: not done
  Nanos inDone;         // expected; < 0: not done
  int inMoved;          // bytes the IN transfer got, status bytes included
  std::size_t clocked;  // pin bytes clocked by runTo
  Nanos lastPinByte;    // when the last of them was clocked; < 0: the chip's own clock says
};

class DataPathTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(DataPathTiming, TransfersAndPinsKeepTheChipsTime) {
  const TimingCase& c = GetParam();
  FakePins pins;
  pins.perByte = c.perByte;
  pins.sync = c.sync;
  vboard::Ft232rFifoTiming path(pins, false);
  path.keepTime(c.timeKept, 0);

  std::vector<std::uint8_t> outData(static_cast<std::size_t>(c.outBytes), 0x11);
  std::vector<std::uint8_t> inData(4096);
  BusTransfer out{
      .kind = BusTransfer::kOut, .data = outData.data(), .length = c.outBytes, .request = {}};
  BusTransfer in{.kind = BusTransfer::kIn, .data = inData.data(), .length = 4096, .request = {}};
  BusTransfer control{.kind = BusTransfer::kControl, .request = [] { return 0; }};
  if (c.outBytes > 0) path.submit(out, 0);
  if (c.withIn) path.submit(in, 0);
  if (c.controlAt >= 0) path.submit(control, c.controlAt);
  path.advance(c.runTo);

  if (c.outBytes > 0) {
    EXPECT_EQ(out.done ? out.doneAt : -1, c.outDone);
    if (out.done) {
      EXPECT_EQ(out.moved, c.outBytes);
    }
  }
  if (c.withIn) {
    EXPECT_EQ(in.done ? in.doneAt : -1, c.inDone);
    EXPECT_EQ(in.moved, c.inMoved);
  }
  if (c.controlAt >= 0) {
    ASSERT_TRUE(control.done);
    EXPECT_EQ(control.doneAt, vboard::UsbFrameEnd(pins.controls.at(0)));
    EXPECT_GE(pins.controls.at(0), c.controlAt);
    EXPECT_LT(pins.controls.at(0), c.controlAt + vboard::kUsbFrameNanos / 19 + 1);
  }
  EXPECT_EQ(pins.clocked.size(), c.clocked);
  if (c.lastPinByte >= 0 && !pins.clocked.empty()) {
    EXPECT_EQ(pins.clocked.back(), c.lastPinByte);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataPathTiming,
    ::testing::Values(
        // One packet in slot 0; the host hears of it at the frame's end while
        // the pins are still busy with it.
        TimingCase{"OnePacket", true, false, 10 * kUs, 64, false, -1, 5 * kMs, 1 * kMs, -1, 0, 64,
                   630 * kUs},
        // Pins slower than the bus: the last packet waits until the write
        // FIFO has room (1152 bytes clocked, at 1152 us), i.e. slot 22.
        TimingCase{"FifoPaced", true, false, 1 * kUs, 1280, false, -1, 5 * kMs, 2 * kMs, -1, 0,
                   1280, 1279 * kUs},
        // Pins faster than the bus: 19 packets a frame, 57 packets in three.
        TimingCase{"BusPaced", true, false, 1, 57 * 64, false, -1, 5 * kMs, 3 * kMs, -1, 0, 57 * 64,
                   Slot(56) + 63},
        // A control transfer takes the next slot and ends with its frame.
        TimingCase{"Control", true, false, 10 * kUs, 0, false, kMs / 2, 5 * kMs, -1, -1, 0, 0, 0},
        // Synchronous: 62 samples wait at 610 us, so a full packet leaves in
        // slot 12; the other 38 wait for the latency timer (1 ms after that
        // packet, slot 31) and end the transfer at 2 ms.
        TimingCase{"SyncRead", true, true, 10 * kUs, 100, true, -1, 5 * kMs, 1 * kMs, 2 * kMs,
                   2 + 62 + 2 + 38, 100, 990 * kUs},
        // An idle chip answers with a bare status packet once the latency
        // timer has run out.
        TimingCase{"BareStatus", true, false, 10 * kUs, 0, true, -1, 5 * kMs, -1, 2 * kMs, 2, 0, 0},
        // Nobody reads: the chip stops after 256 samples, 128 more bytes wait
        // in the write FIFO, and the write never ends.
        TimingCase{"SyncStall", true, true, 10 * kUs, 1000, false, -1, 100 * kMs, -1, -1, 0, 256,
                   2550 * kUs},
        // Without the chip's time everything is done at once: 16 full
        // packets and one with the last 8 samples.
        TimingCase{"NoTime", false, true, 10 * kUs, 1000, true, -1, 0, 0, 0, 1000 + 17 * 2, 1000,
                   -1}),
    [](const ::testing::TestParamInfo<TimingCase>& info) {
      return std::string(info.param.caption);
    });

// Chips on one full-speed segment share its 19 packet slots a frame; chips
// on segments of their own have 19 each. Each chip runs in its own time, one
// after the other up to the end of each frame, as the boards' threads do; a
// slot one chip leaves free is the next one's. The chip whose thread always
// comes second is not starved: once the first is a frame's worth ahead, it
// leaves the next frame to the one that waits. Pins that take a byte a
// nanosecond keep an OUT packet ready in every slot.
TEST(SharedSegment, ChipsOnOneSegmentShareItsSlotsAndChipsOnTheirOwnHaveAFrameEach) {
  struct Case {
    bool shared;
    int firstPackets;                               // the first chip's OUT transfer, in packets
    std::vector<std::pair<int, int>> movedByFrame;  // packets each chip moved by the frame's end
  };
  const std::vector<Case> cases = {
      {true, 100, {{19, 0}, {19, 19}, {38, 19}, {38, 38}}},
      {true, 5, {{5, 14}, {5, 33}, {5, 52}}},
      {false, 100, {{19, 19}, {38, 38}, {57, 57}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.shared ? "shared, " : "separate, ") << c.firstPackets);
    vboard::UsbSegment one;
    vboard::UsbSegment other;
    FakePins pinsA;
    FakePins pinsB;
    pinsA.perByte = pinsB.perByte = 1;
    vboard::Ft232rFifoTiming a(pinsA, false);
    vboard::Ft232rFifoTiming b(pinsB, false);
    a.keepTime(true, 0);
    b.keepTime(true, 0);
    a.shareSlots(&one);
    b.shareSlots(c.shared ? &one : &other);
    std::vector<std::uint8_t> dataA(static_cast<std::size_t>(c.firstPackets) * 64, 0x11);
    std::vector<std::uint8_t> dataB(100 * 64, 0x22);
    BusTransfer outA{.kind = BusTransfer::kOut,
                     .data = dataA.data(),
                     .length = static_cast<int>(dataA.size()),
                     .request = {}};
    BusTransfer outB{.kind = BusTransfer::kOut,
                     .data = dataB.data(),
                     .length = static_cast<int>(dataB.size()),
                     .request = {}};
    a.submit(outA, 0);
    b.submit(outB, 0);
    for (std::size_t frame = 0; frame < c.movedByFrame.size(); ++frame) {
      const Nanos end = static_cast<Nanos>(frame + 1) * kMs - 1;
      a.advance(end);
      b.advance(end);
      const auto [first, second] = c.movedByFrame[frame];
      EXPECT_EQ(outA.moved / 64, first) << "frame " << frame;
      EXPECT_EQ(outB.moved / 64, second) << "frame " << frame;
      if (c.shared) {
        EXPECT_EQ(one.packets(), static_cast<std::uint64_t>(first + second));
      } else {
        EXPECT_EQ(one.packets(), static_cast<std::uint64_t>(first));
        EXPECT_EQ(other.packets(), static_cast<std::uint64_t>(second));
      }
    }
  }
}

}  // namespace
