// The emulated bus's time: whether it keeps a real chip's time at all, what
// time it is, where the USB frames and their packet slots fall, and waiting
// for a moment of that time without holding up the rest of the bus.
//
// USB full speed runs in 1 ms frames. It is half-duplex: IN, OUT and control
// packets share the frame, and at most 19 packets of 64 bytes fit into one
// (about 1.2 MB/s in all). The emulation gives every frame 19 equal packet
// slots, and a transfer is done at the end of the frame that moved its last
// packet.
//
// With TORVIK_USB_TIMING=chip the chip's time is the wall time (the
// monotonic clock): transfers really take as long as on a real chip, for
// benchmarks and demonstrations. Without it no time is kept at all: every
// transfer finishes as soon as the bytes it needs are there, nothing waits
// for a frame or the latency timer, and the tests stay fast.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "virtualboard/board_pins.h"

namespace vboard {

inline constexpr Nanos kUsbFrameNanos = 1'000'000;
inline constexpr int kUsbPacketsPerFrame = 19;

// TORVIK_USB_TIMING=chip, read when a device is plugged in; another value
// is refused with a line on stderr and keeps no time.
bool UsbChipTimingAsked();

// Monotonic wall time of the emulation, in nanoseconds.
Nanos UsbNow();

// Start of packet slot `slot` (slots counted from time 0, 19 per frame).
Nanos UsbSlotStart(std::int64_t slot);
// The first slot that starts at or after `at`.
std::int64_t UsbSlotAtOrAfter(Nanos at);
// The frame boundary that ends the frame holding `at`.
Nanos UsbFrameEnd(Nanos at);

// What a wait watches and what a change concerns, by address: the stand-in's
// contexts and devices. A wait wakes for a change that concerns anything it
// watches, so that one board's traffic does not wake the threads of every
// other; a change that names nothing, or a wait that watches nothing, meets
// every one.
using UsbConcerns = std::vector<const void*>;

// Waits until `until` (UsbNow time) or until something on the bus changes
// that concerns what it watches (UsbBusChanged), whichever is first. The
// caller holds the bus lock, at any depth (a callback's synchronous transfer
// holds it twice); every level is let go while waiting, so that other
// threads may submit, cancel or handle events meanwhile, and taken back
// before it returns. A change made after the caller last looked, under the
// lock, is never missed. `whileReleased`, if given, runs first with the lock
// let go.
void UsbWaitUntil(Nanos until, const UsbConcerns& watched,
                  const std::function<void()>& whileReleased = {});
// Wakes the waits that watch any of `concerned`: a transfer was submitted,
// cancelled or finished. Called with the bus lock held, after the change.
void UsbBusChanged(const UsbConcerns& concerned = {});

}  // namespace vboard
