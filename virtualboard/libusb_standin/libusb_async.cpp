// libusb's asynchronous transfers and event handling over the emulated bus,
// and the synchronous bulk and control transfers built on them as libusb
// builds its own.
//
// A submitted transfer joins its device's queues (ft232r_fifo_timing.h) and
// moves packet by packet in the frames' slots; its callback runs from an
// event-handling call on its own context once the frame that moved its last
// packet is over. Each context has its own transfers in flight, as in libusb:
// handling events on one never hands another's transfers to their callbacks,
// and a synchronous call handles the events of its handle's context only.
// With the chip's time kept (TORVIK_USB_TIMING=chip) event handling waits in
// wall time for that, with the bus lock let go wholly, so that other threads
// can submit, cancel or handle events meanwhile; without, it waits for no
// frame or latency timer: whatever can finish finishes within the call, and
// only a transfer's own time-out is waited for.
//
// Callbacks run with the bus lock held; it is recursive, so a callback may
// submit again (libftdi1 resubmits its reads from theirs). The event and
// waiter locks are per context and locks of their own that touch no device:
// they are taken without the bus lock, so that a thread blocked on one never
// holds up the bus. Waiters (libusb_wait_for_event) are woken under their
// lock, as libusb wakes them, but never by a thread that holds the bus lock:
// a program may hold the waiters' lock while it calls into libusb, so that
// order would deadlock. A thread that finishes a transfer under the bus lock
// owes the wake-up and pays it as soon as it lets go of the lock.
//
// There are no file descriptors to poll: libusb_pollfds_handle_timeouts says
// so, and libusb_get_next_timeout tells a program with its own loop when to
// call again.
#include "virtualboard/libusb_standin/libusb_async.h"

#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "virtualboard/ft232r_usb/usb_frame_clock.h"
#include "virtualboard/libusb_standin/event_interrupts.h"

namespace vboard {
namespace {

// libusb waits this long when a program handles events without a time-out.
constexpr Nanos kDefaultEventWait = 60'000'000'000;

// Callbacks run on this thread now; libusb refuses event handling from
// within one.
thread_local int inCallbacks = 0;

InFlight* FindIn(libusb_context& ctx, const libusb_transfer* transfer) {
  for (const auto& f : ctx.flying) {
    if (f->transfer == transfer) return f.get();
  }
  return nullptr;
}

// The context that has `transfer` on its way, if any: a program may free a
// transfer whose handle it has closed already.
libusb_context* HolderOf(const libusb_transfer* transfer) {
  for (libusb_context* ctx : LiveContexts()) {
    if (FindIn(*ctx, transfer) != nullptr) return ctx;
  }
  return nullptr;
}

Nanos Millis(unsigned int ms) {
  return static_cast<Nanos>(ms) * 1'000'000;
}

Nanos FromTimeval(const timeval* tv) {
  if (tv == nullptr) return 0;
  return static_cast<Nanos>(tv->tv_sec) * 1'000'000'000 + static_cast<Nanos>(tv->tv_usec) * 1000;
}

using OwedWakeUps = std::vector<std::shared_ptr<EventWaiters>>;

// With the bus lock held: the waiters owed a wake-up, taken from their
// contexts, to be woken once the lock is let go.
OwedWakeUps TakeOwedWakeUps() {
  OwedWakeUps owed;
  for (libusb_context* ctx : LiveContexts()) {
    if (!ctx->wakeOwed) continue;
    ctx->wakeOwed = false;
    owed.push_back(ctx->waiters);
  }
  return owed;
}

// Without the bus lock: under each waiters' lock, so that a waiter between
// its look at its transfers and its wait cannot miss it.
void Wake(const OwedWakeUps& owed) {
  for (const auto& waiters : owed) {
    std::lock_guard lock(waiters->lock);
    waiters->woken.notify_all();
  }
}

// Holds the bus lock for one entry point, and pays the wake-ups owed when it
// lets go of the last level this thread holds.
class BusEntry {
 public:
  BusEntry() : lock_(UsbBusLock()) {}
  ~BusEntry() {
    OwedWakeUps owed;
    if (UsbBusLock().levelsHeldHere() == 1) owed = TakeOwedWakeUps();
    lock_.unlock();
    Wake(owed);
  }
  BusEntry(const BusEntry&) = delete;
  BusEntry& operator=(const BusEntry&) = delete;

 private:
  std::unique_lock<UsbBusMutex> lock_;
};

// What a wait on this context watches: the context and every device with a
// transfer of it on its way, and `also`.
UsbConcerns WatchedBy(const libusb_context& ctx, const UsbChip* also = nullptr) {
  UsbConcerns watched{&ctx};
  if (also != nullptr) watched.push_back(also);
  for (const auto& f : ctx.flying) {
    if (std::find(watched.begin(), watched.end(), f->usb) == watched.end()) {
      watched.push_back(f->usb);
    }
  }
  return watched;
}

// Waits in the bus's time with the bus lock let go wholly, paying what this
// thread's or any other's deliveries owe the waiters meanwhile.
void WaitOnBus(Nanos until, const UsbConcerns& watched) {
  const OwedWakeUps owed = TakeOwedWakeUps();
  UsbWaitUntil(until, watched, [&owed] { Wake(owed); });
}

libusb_transfer_status StatusOf(const BusTransfer& bus) {
  if (bus.result >= 0) return LIBUSB_TRANSFER_COMPLETED;
  switch (bus.result) {
    case LIBUSB_ERROR_INTERRUPTED:
      return LIBUSB_TRANSFER_CANCELLED;
    case LIBUSB_ERROR_TIMEOUT:
      return LIBUSB_TRANSFER_TIMED_OUT;
    case LIBUSB_ERROR_NO_DEVICE:
      return LIBUSB_TRANSFER_NO_DEVICE;
    case LIBUSB_ERROR_PIPE:
      return LIBUSB_TRANSFER_STALL;
    default:
      return LIBUSB_TRANSFER_ERROR;
  }
}

// Every device with a transfer of this context on its way (and `also`, if
// given) runs up to now. The chips' pins and board models are the heavy part
// of the bus's work: they run with the bus lock let go, each under its own
// chip's lock, so that boards driven from other threads run meanwhile.
void AdvanceAll(libusb_context& ctx, UsbChip* also = nullptr) {
  std::vector<UsbChip*> seen;
  if (also != nullptr) seen.push_back(also);
  for (const auto& f : ctx.flying) {
    if (std::find(seen.begin(), seen.end(), f->usb) == seen.end()) seen.push_back(f->usb);
  }
  // Devices are never freed (the bus retires them), so the pointers hold.
  const UsbBusLetGo letGo;
  for (UsbChip* usb : seen) usb->advance();
}

// Ends this context's transfers whose time-out has passed, then hands every
// finished one to its callback, oldest first. True if any was finished.
//
// Without the chip's time nothing on the bus takes time, so a transfer is
// late only when nothing can move: while another of the context's transfers
// has finished (a read whose callback submits the next, which lets a write
// go on), no time-out is taken. Otherwise a program that got no processor
// for a second (a loaded machine) would find its writes timed out though
// the chip never kept them waiting.
bool Deliver(libusb_context& ctx) {
  const Nanos now = UsbNow();
  std::vector<std::unique_ptr<InFlight>> finished;
  auto& flying = ctx.flying;
  const bool anyFinished = std::any_of(flying.begin(), flying.end(), [now](const auto& f) {
    return f->bus.done && now >= f->bus.doneAt;
  });
  for (auto& f : flying) {
    const bool late =
        f->deadline != 0 && now >= f->deadline && (f->usb->chipTimeKept() || !anyFinished);
    if (!f->bus.done && late) f->usb->cancel(f->bus, LIBUSB_ERROR_TIMEOUT);
    if (f->bus.done && now >= f->bus.doneAt) finished.push_back(std::move(f));
  }
  flying.erase(std::remove(flying.begin(), flying.end(), nullptr), flying.end());
  for (auto& f : finished) {
    libusb_transfer* t = f->transfer;
    t->actual_length = f->bus.moved;
    t->status = StatusOf(f->bus);
    if (t->status == LIBUSB_TRANSFER_COMPLETED && (t->flags & LIBUSB_TRANSFER_SHORT_NOT_OK) != 0 &&
        f->bus.moved < f->bus.length) {
      t->status = LIBUSB_TRANSFER_ERROR;
    }
    const bool freeIt = (t->flags & LIBUSB_TRANSFER_FREE_TRANSFER) != 0;
    ++inCallbacks;
    if (t->callback != nullptr) t->callback(t);
    --inCallbacks;
    if (freeIt) libusb_free_transfer(t);
  }
  if (!finished.empty()) {
    ctx.wakeOwed = true;
    // Event handling on other threads looks at its `completed` again.
    UsbBusChanged({&ctx});
  }
  return !finished.empty();
}

// The next moment something can happen to a transfer of this context.
Nanos NextWake(const libusb_context& ctx, Nanos now) {
  Nanos wake = now + kDefaultEventWait;
  for (const auto& f : ctx.flying) {
    if (f->bus.done) {
      wake = std::min(wake, f->bus.doneAt);
    } else if (f->usb->chipTimeKept()) {
      wake = std::min(wake, UsbFrameEnd(now));
    }
    if (f->deadline != 0) wake = std::min(wake, f->deadline);
  }
  return wake;
}

// The earliest time-out of a transfer of this context, 0 if none has one.
Nanos EarliestDeadline(const libusb_context& ctx) {
  Nanos earliest = 0;
  for (const auto& f : ctx.flying) {
    if (f->deadline != 0 && (earliest == 0 || f->deadline < earliest)) earliest = f->deadline;
  }
  return earliest;
}

bool AnyTimeKept(const libusb_context& ctx) {
  return std::any_of(ctx.flying.begin(), ctx.flying.end(),
                     [](const auto& f) { return f->usb->chipTimeKept(); });
}

// Handles this context's events until one was handled, as libusb does: a
// transfer handed to its callback, `completed` set, an interruption, or the
// end of the wait. With nothing to handle it waits, as libusb's poll does, so
// that a thread that handles events in a loop does not spin.
//
// An interruption ends every call in progress on the context; one made while
// none was in progress ends the next call. Either way the call first hands
// over what has finished, as libusb's poll reports the interruption together
// with whatever else is ready, and takes the flag.
int HandleEvents(libusb_context& ctx, Nanos until, int* completed) {
  if (inCallbacks > 0) return LIBUSB_ERROR_BUSY;
  const unsigned interruptions = ctx.interruptions;
  for (;;) {
    if (completed != nullptr && *completed != 0) return LIBUSB_SUCCESS;
    AdvanceAll(ctx);
    const bool delivered = Deliver(ctx);
    if (ctx.interruptPending || ctx.interruptions != interruptions) {
      ctx.interruptPending = false;
      return LIBUSB_SUCCESS;
    }
    if (delivered) return LIBUSB_SUCCESS;
    const Nanos now = UsbNow();
    if (now >= until) return LIBUSB_SUCCESS;
    if (!AnyTimeKept(ctx)) {
      // Without the chip's time no frame or latency timer is waited for:
      // everything that could move has. Only a transfer's own time-out, the
      // program's choice, and what other threads submit or cancel are still
      // to come.
      const Nanos deadline = EarliestDeadline(ctx);
      WaitOnBus(deadline == 0 ? until : std::min(until, deadline), WatchedBy(ctx));
      continue;
    }
    WaitOnBus(std::min(until, NextWake(ctx, now)), WatchedBy(ctx));
  }
}

// The one entry of every handle_events call, whichever variant the program
// chose: `wait` is how long it may wait for something to handle, `completed`
// (if not null) ends it as soon as it is set.
int HandleEventsOn(libusb_context* ctx, Nanos wait, int* completed) {
  if (usb::TakeEventInterrupt()) return LIBUSB_ERROR_INTERRUPTED;
  const BusEntry entry;
  return HandleEvents(ContextOf(ctx), UsbNow() + wait, completed);
}

// Waits for one transfer of this thread's own (a synchronous call). Like
// libusb's own synchronous calls, which handle events on the handle's context
// while they wait, it hands that context's finished asynchronous transfers to
// their callbacks meanwhile: a program whose reads are in flight, resubmitted
// from their callbacks, may write synchronously and have its samples read
// while it does. It never ends early for an interruption: libusb's
// synchronous calls handle events again until their own transfer is over.
int Await(libusb_context& ctx, UsbChip& usb, BusTransfer& bus, unsigned int timeoutMs) {
  const Nanos deadline = timeoutMs != 0 ? UsbNow() + Millis(timeoutMs) : 0;
  for (;;) {
    AdvanceAll(ctx, &usb);
    const bool delivered = Deliver(ctx);
    const Nanos now = UsbNow();
    if (bus.done && now >= bus.doneAt) return bus.result;
    // A callback may have submitted again: see what moves now.
    if (delivered) continue;
    // A transfer that cannot finish now waits for its own time-out, with or
    // without the chip's time: another thread may yet read what stops it
    // (a synchronous write beside a reader thread), as on a real chip.
    const bool expired = deadline != 0 && now >= deadline;
    if (!bus.done && expired) {
      usb.cancel(bus, LIBUSB_ERROR_TIMEOUT);
      return LIBUSB_ERROR_TIMEOUT;
    }
    Nanos wake = bus.done ? bus.doneAt : UsbFrameEnd(now);
    if (deadline != 0) wake = std::min(wake, deadline);
    WaitOnBus(wake, WatchedBy(ctx, &usb));
  }
}

}  // namespace

int SyncBulkTransfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                     int length, int* transferred, unsigned int timeoutMs) {
  const BusEntry entry;
  if (transferred != nullptr) *transferred = 0;
  UsbChip* usb = UsbOf(handle);
  if (usb == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (!handle->claimed && usb->present()) return LIBUSB_ERROR_IO;
  BusTransfer bus;
  bus.data = data;
  bus.length = length;
  int submitted = 0;
  {
    // The chip runs up to now first: its own lock is enough for that.
    const UsbBusLetGo letGo;
    submitted = usb->submitBulk(endpoint, bus);
  }
  if (submitted != LIBUSB_SUCCESS) return submitted;
  const int result = Await(*handle->device->ctx, *usb, bus, timeoutMs);
  if (transferred != nullptr) *transferred = bus.moved;
  // What it moved may let another thread's transfer on the chip finish.
  UsbBusChanged({usb});
  return result;
}

int SyncControlTransfer(libusb_device_handle* handle, std::uint8_t requestType,
                        std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        unsigned char* data, std::uint16_t length, unsigned int timeoutMs) {
  const BusEntry entry;
  UsbChip* usb = UsbOf(handle);
  if (usb == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  BusTransfer bus;
  bus.data = data;
  bus.length = length;
  int submitted = 0;
  {
    const UsbBusLetGo letGo;
    submitted = usb->submitControl(bus, requestType, request, value, index);
  }
  if (submitted != LIBUSB_SUCCESS) return submitted;
  return Await(*handle->device->ctx, *usb, bus, timeoutMs);
}

void EndTransfersOf(libusb_context& ctx) {
  for (const auto& f : ctx.flying) f->usb->cancel(f->bus, LIBUSB_ERROR_INTERRUPTED);
  ctx.flying.clear();
  ctx.wakeOwed = false;
}

}  // namespace vboard

using vboard::UsbBusLock;

extern "C" {

libusb_transfer* libusb_alloc_transfer(int iso_packets) {
  if (iso_packets < 0) return nullptr;
  const std::size_t size = sizeof(libusb_transfer) + sizeof(libusb_iso_packet_descriptor) *
                                                         static_cast<std::size_t>(iso_packets);
  return static_cast<libusb_transfer*>(std::calloc(1, size));
}

void libusb_free_transfer(libusb_transfer* transfer) {
  if (transfer == nullptr) return;
  {
    const vboard::UsbBusGuard lock(UsbBusLock());
    // Freed while on its way (a program that gave up on it): off the bus
    // first, so that nothing reaches the freed memory.
    if (libusb_context* ctx = vboard::HolderOf(transfer)) {
      auto& flying = ctx->flying;
      for (auto it = flying.begin(); it != flying.end(); ++it) {
        if ((*it)->transfer != transfer) continue;
        (*it)->usb->cancel((*it)->bus, LIBUSB_ERROR_INTERRUPTED);
        flying.erase(it);
        break;
      }
    }
  }
  if ((transfer->flags & LIBUSB_TRANSFER_FREE_BUFFER) != 0) std::free(transfer->buffer);
  std::free(transfer);
}

int libusb_submit_transfer(libusb_transfer* transfer) {
  const vboard::UsbBusGuard lock(UsbBusLock());
  if (transfer == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (vboard::HolderOf(transfer) != nullptr) return LIBUSB_ERROR_BUSY;
  vboard::UsbChip* usb = vboard::UsbOf(transfer->dev_handle);
  if (usb == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (!usb->present()) return LIBUSB_ERROR_NO_DEVICE;
  auto f = std::make_unique<vboard::InFlight>();
  f->transfer = transfer;
  f->usb = usb;
  // usbfs refuses interrupt and isochronous transfers on bulk endpoints; a
  // full-speed chip has no bulk streams.
  int submitted = transfer->type == LIBUSB_TRANSFER_TYPE_BULK_STREAM ? LIBUSB_ERROR_NOT_SUPPORTED
                                                                     : LIBUSB_ERROR_INVALID_PARAM;
  if (transfer->type == LIBUSB_TRANSFER_TYPE_BULK) {
    if (!transfer->dev_handle->claimed) return LIBUSB_ERROR_IO;
    f->bus.data = transfer->buffer;
    f->bus.length = transfer->length;
    // Not yet on the context's list: the chip's own lock is enough while it
    // runs up to now and queues the transfer.
    const vboard::UsbBusLetGo letGo;
    submitted = usb->submitBulk(transfer->endpoint, f->bus);
  } else if (transfer->type == LIBUSB_TRANSFER_TYPE_CONTROL) {
    if (transfer->buffer == nullptr ||
        transfer->length < static_cast<int>(LIBUSB_CONTROL_SETUP_SIZE)) {
      return LIBUSB_ERROR_INVALID_PARAM;
    }
    const libusb_control_setup* setup = libusb_control_transfer_get_setup(transfer);
    const std::uint16_t length = libusb_le16_to_cpu(setup->wLength);
    if (transfer->length < static_cast<int>(LIBUSB_CONTROL_SETUP_SIZE) + length)
      return LIBUSB_ERROR_INVALID_PARAM;
    f->bus.data = libusb_control_transfer_get_data(transfer);
    f->bus.length = length;
    const vboard::UsbBusLetGo letGo;
    submitted =
        usb->submitControl(f->bus, setup->bmRequestType, setup->bRequest,
                           libusb_le16_to_cpu(setup->wValue), libusb_le16_to_cpu(setup->wIndex));
  }
  if (submitted != LIBUSB_SUCCESS) return submitted;
  transfer->actual_length = 0;
  if (transfer->timeout != 0) f->deadline = vboard::UsbNow() + vboard::Millis(transfer->timeout);
  libusb_context* ctx = transfer->dev_handle->device->ctx;
  ctx->flying.push_back(std::move(f));
  vboard::UsbBusChanged({ctx, usb});
  return LIBUSB_SUCCESS;
}

int libusb_cancel_transfer(libusb_transfer* transfer) {
  const vboard::UsbBusGuard lock(UsbBusLock());
  libusb_context* ctx = vboard::HolderOf(transfer);
  vboard::InFlight* f = ctx != nullptr ? vboard::FindIn(*ctx, transfer) : nullptr;
  if (f == nullptr || f->bus.done) return LIBUSB_ERROR_NOT_FOUND;
  f->usb->cancel(f->bus, LIBUSB_ERROR_INTERRUPTED);
  vboard::UsbBusChanged({ctx, f->usb});
  return LIBUSB_SUCCESS;
}

int libusb_handle_events_timeout_completed(libusb_context* ctx, struct timeval* tv,
                                           int* completed) {
  return vboard::HandleEventsOn(ctx, vboard::FromTimeval(tv), completed);
}

int libusb_handle_events_timeout(libusb_context* ctx, struct timeval* tv) {
  return vboard::HandleEventsOn(ctx, vboard::FromTimeval(tv), nullptr);
}

int libusb_handle_events_completed(libusb_context* ctx, int* completed) {
  return vboard::HandleEventsOn(ctx, vboard::kDefaultEventWait, completed);
}

int libusb_handle_events(libusb_context* ctx) {
  return vboard::HandleEventsOn(ctx, vboard::kDefaultEventWait, nullptr);
}

int libusb_handle_events_locked(libusb_context* ctx, struct timeval* tv) {
  return vboard::HandleEventsOn(ctx, vboard::FromTimeval(tv), nullptr);
}

int libusb_try_lock_events(libusb_context* ctx) {
  libusb_context& c = vboard::ContextOf(ctx);
  if (!c.events.try_lock()) return 1;
  c.eventsHeld = true;
  return 0;
}

void libusb_lock_events(libusb_context* ctx) {
  libusb_context& c = vboard::ContextOf(ctx);
  c.events.lock();
  c.eventsHeld = true;
}

void libusb_unlock_events(libusb_context* ctx) {
  libusb_context& c = vboard::ContextOf(ctx);
  c.eventsHeld = false;
  c.events.unlock();
  // Waiters may take over event handling now; from a callback, the bus lock
  // is held and the wake-up is owed.
  if (UsbBusLock().levelsHeldHere() > 0) {
    c.wakeOwed = true;
    return;
  }
  vboard::Wake({c.waiters});
}

int libusb_event_handling_ok(libusb_context*) {
  return 1;
}

int libusb_event_handler_active(libusb_context* ctx) {
  return vboard::ContextOf(ctx).eventsHeld ? 1 : 0;
}

void libusb_interrupt_event_handler(libusb_context* ctx) {
  const vboard::UsbBusGuard lock(UsbBusLock());
  libusb_context& c = vboard::ContextOf(ctx);
  c.interruptPending = true;
  ++c.interruptions;
  vboard::UsbBusChanged({&c});
}

void libusb_lock_event_waiters(libusb_context* ctx) {
  vboard::ContextOf(ctx).waiters->lock.lock();
}

void libusb_unlock_event_waiters(libusb_context* ctx) {
  vboard::ContextOf(ctx).waiters->lock.unlock();
}

int libusb_wait_for_event(libusb_context* ctx, struct timeval* tv) {
  vboard::EventWaiters& waiters = *vboard::ContextOf(ctx).waiters;
  // The caller holds the waiters' lock, as libusb requires.
  std::unique_lock<std::mutex> lock(waiters.lock, std::adopt_lock);
  const vboard::Nanos wait = tv != nullptr ? vboard::FromTimeval(tv) : vboard::kDefaultEventWait;
  const bool woken =
      waiters.woken.wait_for(lock, std::chrono::nanoseconds(wait)) == std::cv_status::no_timeout;
  lock.release();
  return woken ? 0 : 1;
}

int libusb_pollfds_handle_timeouts(libusb_context*) {
  return 0;
}

int libusb_get_next_timeout(libusb_context* ctx, struct timeval* tv) {
  const vboard::UsbBusGuard lock(UsbBusLock());
  if (tv == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  const libusb_context& c = vboard::ContextOf(ctx);
  if (c.flying.empty()) return 0;
  const vboard::Nanos now = vboard::UsbNow();
  const vboard::Nanos wake = vboard::AnyTimeKept(c) ? vboard::NextWake(c, now) : now;
  const vboard::Nanos left = std::max<vboard::Nanos>(0, wake - now);
  tv->tv_sec = static_cast<time_t>(left / 1'000'000'000);
  tv->tv_usec = static_cast<suseconds_t>(left % 1'000'000'000 / 1000);
  return 1;
}

}  // extern "C"

std::size_t vboard::usb::TransfersOnTheirWay() {
  const vboard::UsbBusGuard lock(UsbBusLock());
  std::size_t count = 0;
  for (const libusb_context* ctx : vboard::LiveContexts()) count += ctx->flying.size();
  return count;
}
