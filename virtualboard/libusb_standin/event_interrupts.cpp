// See event_interrupts.h.
#include "virtualboard/libusb_standin/event_interrupts.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <utility>

namespace vboard::usb {
namespace {

// What is armed, in one word so that every call takes its step atomically:
// the calls still to run as usual (high half), then the calls to interrupt
// (low half).
std::atomic<std::uint64_t> armed{0};
std::atomic<int> signalToRaise{0};
std::atomic<long> calls{0};

// A condition that arms `count` once it holds; asked outside any lock, since
// it may call into the stand-in.
std::atomic<bool> waiting{false};
std::mutex& ConditionLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
struct Condition {
  std::function<bool()> when;
  std::uint32_t count = 0;
  int signal = 0;
};
Condition& Pending() {
  static auto* pending = new Condition;
  return *pending;
}

constexpr std::uint64_t Pack(std::uint32_t handled, std::uint32_t count) {
  return static_cast<std::uint64_t>(handled) << 32 | count;
}

std::uint32_t NonNegative(int n) {
  return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

void ForgetCondition() {
  const std::lock_guard lock(ConditionLock());
  waiting = false;
  Pending() = Condition{};
}

// Arms the pending condition's interruptions once it holds.
void CheckCondition() {
  std::function<bool()> when;
  {
    const std::lock_guard lock(ConditionLock());
    if (!waiting) return;
    when = Pending().when;
  }
  if (!when()) return;
  const std::lock_guard lock(ConditionLock());
  if (!waiting) return;  // disarmed or replaced meanwhile
  waiting = false;
  signalToRaise = Pending().signal;
  armed = Pack(0, Pending().count);
  Pending() = Condition{};
}

}  // namespace

void InterruptEventHandling(int count) {
  InterruptEventHandlingAfter(0, count);
}

void InterruptEventHandlingAfter(int handled, int count, int signal) {
  ForgetCondition();
  signalToRaise = signal;
  armed = Pack(NonNegative(handled), NonNegative(count));
}

void InterruptEventHandlingWhen(std::function<bool()> when, int count, int signal) {
  InterruptEventHandling(0);
  if (!when || count <= 0) return;
  const std::lock_guard lock(ConditionLock());
  Pending() = Condition{std::move(when), NonNegative(count), signal};
  waiting = true;
}

bool TakeEventInterrupt() {
  ++calls;
  if (waiting) CheckCondition();
  std::uint64_t now = armed.load();
  for (;;) {
    const auto handled = static_cast<std::uint32_t>(now >> 32);
    const auto count = static_cast<std::uint32_t>(now);
    if (count == 0) return false;
    const std::uint64_t next = handled > 0 ? Pack(handled - 1, count) : Pack(0, count - 1);
    if (!armed.compare_exchange_weak(now, next)) continue;
    if (handled > 0) return false;
    const int signal = signalToRaise.exchange(0);
    if (signal != 0) std::raise(signal);
    return true;
  }
}

long EventHandlingCalls() {
  return calls;
}

}  // namespace vboard::usb
