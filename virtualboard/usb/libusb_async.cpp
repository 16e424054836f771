// libusb's asynchronous transfers and event handling over the emulated bus,
// and the synchronous bulk and control transfers built on them as libusb
// builds its own.
//
// A submitted transfer joins its device's queues (ft232r_fifo_timing.h) and
// moves packet by packet in the frames' slots; its callback runs from an
// event-handling call once the frame that moved its last packet is over.
// With the chip's time kept (TORVIK_USB_TIMING=chip) event handling waits in
// wall time for that, with the bus lock released, so that other threads can
// submit, cancel or handle events meanwhile; without, it waits for no frame
// or latency timer: whatever can finish finishes within the call, and only a
// transfer's own time-out is waited for.
//
// Callbacks run with the bus lock held; it is recursive, so a callback may
// submit again (libftdi1 resubmits its reads from theirs). The event and
// waiter locks are locks of their own and touch no device: they are taken
// without the bus lock, so that a thread blocked on one never holds up the
// bus. There are no file descriptors to poll: libusb_pollfds_handle_timeouts
// says so, and libusb_get_next_timeout tells a program with its own loop when
// to call again.
#include "virtualboard/usb/libusb_async.h"

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "virtualboard/usb/emulated_usb_bus.h"
#include "virtualboard/usb/event_interrupts.h"
#include "virtualboard/usb/usb_frame_clock.h"

namespace vboard {
namespace {

// libusb waits this long when a program handles events without a time-out.
constexpr Nanos kDefaultEventWait = 60'000'000'000;

struct InFlight {
  libusb_transfer* transfer = nullptr;
  Ft232rUsbDevice* usb = nullptr;
  BusTransfer bus;
  Nanos deadline = 0;  // 0: no time-out
};

std::vector<std::unique_ptr<InFlight>>& Flying() {
  // Never destroyed, like the bus: libftdi1 may still end transfers from a
  // static destructor.
  static auto* flying = new std::vector<std::unique_ptr<InFlight>>;
  return *flying;
}

InFlight* Find(const libusb_transfer* transfer) {
  for (const auto& f : Flying()) {
    if (f->transfer == transfer) return f.get();
  }
  return nullptr;
}

std::mutex& EventsLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::atomic<bool> eventsHeld{false};  // read without the lock by other threads

// Counts libusb_interrupt_event_handler calls: event handling that began
// before one returns.
std::atomic<unsigned> interruptions{0};
// Callbacks run on this thread now; libusb refuses event handling from
// within one.
thread_local int inCallbacks = 0;

std::mutex& WaitersLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::condition_variable_any& EventDone() {
  static auto* done = new std::condition_variable_any;
  return *done;
}

Nanos Millis(unsigned int ms) {
  return static_cast<Nanos>(ms) * 1'000'000;
}

Nanos FromTimeval(const timeval* tv) {
  if (tv == nullptr) return 0;
  return static_cast<Nanos>(tv->tv_sec) * 1'000'000'000 + static_cast<Nanos>(tv->tv_usec) * 1000;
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

// Every device with a transfer on its way runs up to now.
void AdvanceAll() {
  std::vector<Ft232rUsbDevice*> seen;
  for (const auto& f : Flying()) {
    if (std::find(seen.begin(), seen.end(), f->usb) != seen.end()) continue;
    seen.push_back(f->usb);
    f->usb->advance();
  }
}

// Ends transfers whose time-out has passed, then hands every finished
// transfer to its callback, oldest first. True if any was finished.
bool Deliver() {
  const Nanos now = UsbNow();
  std::vector<std::unique_ptr<InFlight>> finished;
  auto& flying = Flying();
  for (auto& f : flying) {
    if (!f->bus.done && f->deadline != 0 && now >= f->deadline) {
      f->usb->cancel(f->bus, LIBUSB_ERROR_TIMEOUT);
    }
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
    EventDone().notify_all();
    // Event handling on other threads looks at its `completed` again.
    UsbBusChanged();
  }
  return !finished.empty();
}

// The next moment something can happen to a transfer on its way.
Nanos NextWake(Nanos now) {
  Nanos wake = now + kDefaultEventWait;
  for (const auto& f : Flying()) {
    if (f->bus.done) {
      wake = std::min(wake, f->bus.doneAt);
    } else if (f->usb->chipTimeKept()) {
      wake = std::min(wake, UsbFrameEnd(now));
    }
    if (f->deadline != 0) wake = std::min(wake, f->deadline);
  }
  return wake;
}

// The earliest time-out of a transfer on its way, 0 if none has one.
Nanos EarliestDeadline() {
  Nanos earliest = 0;
  for (const auto& f : Flying()) {
    if (f->deadline != 0 && (earliest == 0 || f->deadline < earliest)) earliest = f->deadline;
  }
  return earliest;
}

bool AnyTimeKept() {
  return std::any_of(Flying().begin(), Flying().end(),
                     [](const auto& f) { return f->usb->chipTimeKept(); });
}

// Handles events until one was handled, as libusb does: a transfer handed to
// its callback, `completed` set, an interruption, or the end of the wait. With
// nothing to handle it waits, as libusb's poll does, so that a thread that
// handles events in a loop does not spin.
int HandleEvents(std::unique_lock<std::recursive_mutex>& lock, Nanos until, int* completed) {
  if (inCallbacks > 0) return LIBUSB_ERROR_BUSY;
  const unsigned interrupted = interruptions;
  for (;;) {
    if (completed != nullptr && *completed != 0) return LIBUSB_SUCCESS;
    AdvanceAll();
    if (Deliver()) return LIBUSB_SUCCESS;
    if (interruptions != interrupted) return LIBUSB_SUCCESS;
    const Nanos now = UsbNow();
    if (now >= until) return LIBUSB_SUCCESS;
    if (!AnyTimeKept()) {
      // Without the chip's time no frame or latency timer is waited for:
      // everything that could move has. Only a transfer's own time-out, the
      // program's choice, and what other threads submit or cancel are still
      // to come.
      const Nanos deadline = EarliestDeadline();
      UsbWaitUntil(lock, deadline == 0 ? until : std::min(until, deadline));
      continue;
    }
    UsbWaitUntil(lock, std::min(until, NextWake(now)));
  }
}

// Waits for one transfer of this thread's own (a synchronous call). Like
// libusb's own synchronous calls, which handle events while they wait, it
// hands the program's finished asynchronous transfers to their callbacks
// meanwhile: a program whose reads are in flight, resubmitted from their
// callbacks, may write synchronously and have its samples read while it does.
int Await(std::unique_lock<std::recursive_mutex>& lock, Ft232rUsbDevice& usb, BusTransfer& bus,
          unsigned int timeoutMs) {
  const Nanos deadline = timeoutMs != 0 ? UsbNow() + Millis(timeoutMs) : 0;
  for (;;) {
    usb.advance();
    AdvanceAll();
    const bool delivered = Deliver();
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
    UsbWaitUntil(lock, wake);
  }
}

}  // namespace

int SyncBulkTransfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                     int length, int* transferred, unsigned int timeoutMs) {
  std::unique_lock lock(UsbBusLock());
  if (transferred != nullptr) *transferred = 0;
  Ft232rUsbDevice* usb = UsbOf(handle);
  if (usb == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (!handle->claimed && usb->present()) return LIBUSB_ERROR_IO;
  BusTransfer bus;
  bus.data = data;
  bus.length = length;
  const int submitted = usb->submitBulk(endpoint, bus);
  if (submitted != LIBUSB_SUCCESS) return submitted;
  const int result = Await(lock, *usb, bus, timeoutMs);
  if (transferred != nullptr) *transferred = bus.moved;
  // What it moved may let another thread's transfer finish.
  UsbBusChanged();
  return result;
}

int SyncControlTransfer(libusb_device_handle* handle, std::uint8_t requestType,
                        std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        unsigned char* data, std::uint16_t length, unsigned int timeoutMs) {
  std::unique_lock lock(UsbBusLock());
  Ft232rUsbDevice* usb = UsbOf(handle);
  if (usb == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  BusTransfer bus;
  bus.data = data;
  bus.length = length;
  const int submitted = usb->submitControl(bus, requestType, request, value, index);
  if (submitted != LIBUSB_SUCCESS) return submitted;
  return Await(lock, *usb, bus, timeoutMs);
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
    std::lock_guard lock(UsbBusLock());
    // Freed while on its way (a program that gave up on it): off the bus
    // first, so that nothing reaches the freed memory.
    auto& flying = vboard::Flying();
    for (auto it = flying.begin(); it != flying.end(); ++it) {
      if ((*it)->transfer != transfer) continue;
      (*it)->usb->cancel((*it)->bus, LIBUSB_ERROR_INTERRUPTED);
      flying.erase(it);
      break;
    }
  }
  if ((transfer->flags & LIBUSB_TRANSFER_FREE_BUFFER) != 0) std::free(transfer->buffer);
  std::free(transfer);
}

int libusb_submit_transfer(libusb_transfer* transfer) {
  std::lock_guard lock(UsbBusLock());
  if (transfer == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (vboard::Find(transfer) != nullptr) return LIBUSB_ERROR_BUSY;
  vboard::Ft232rUsbDevice* usb = vboard::UsbOf(transfer->dev_handle);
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
    submitted =
        usb->submitControl(f->bus, setup->bmRequestType, setup->bRequest,
                           libusb_le16_to_cpu(setup->wValue), libusb_le16_to_cpu(setup->wIndex));
  }
  if (submitted != LIBUSB_SUCCESS) return submitted;
  transfer->actual_length = 0;
  if (transfer->timeout != 0) f->deadline = vboard::UsbNow() + vboard::Millis(transfer->timeout);
  vboard::Flying().push_back(std::move(f));
  vboard::UsbBusChanged();
  return LIBUSB_SUCCESS;
}

int libusb_cancel_transfer(libusb_transfer* transfer) {
  std::lock_guard lock(UsbBusLock());
  vboard::InFlight* f = vboard::Find(transfer);
  if (f == nullptr || f->bus.done) return LIBUSB_ERROR_NOT_FOUND;
  f->usb->cancel(f->bus, LIBUSB_ERROR_INTERRUPTED);
  vboard::UsbBusChanged();
  return LIBUSB_SUCCESS;
}

int libusb_handle_events_timeout_completed(libusb_context*, struct timeval* tv, int* completed) {
  if (vboard::usb::TakeEventInterrupt()) return LIBUSB_ERROR_INTERRUPTED;
  std::unique_lock lock(UsbBusLock());
  return vboard::HandleEvents(lock, vboard::UsbNow() + vboard::FromTimeval(tv), completed);
}

int libusb_handle_events_timeout(libusb_context* ctx, struct timeval* tv) {
  return libusb_handle_events_timeout_completed(ctx, tv, nullptr);
}

int libusb_handle_events_completed(libusb_context*, int* completed) {
  if (vboard::usb::TakeEventInterrupt()) return LIBUSB_ERROR_INTERRUPTED;
  std::unique_lock lock(UsbBusLock());
  return vboard::HandleEvents(lock, vboard::UsbNow() + vboard::kDefaultEventWait, completed);
}

int libusb_handle_events(libusb_context* ctx) {
  return libusb_handle_events_completed(ctx, nullptr);
}

int libusb_handle_events_locked(libusb_context* ctx, struct timeval* tv) {
  return libusb_handle_events_timeout_completed(ctx, tv, nullptr);
}

int libusb_try_lock_events(libusb_context*) {
  if (!vboard::EventsLock().try_lock()) return 1;
  vboard::eventsHeld = true;
  return 0;
}

void libusb_lock_events(libusb_context*) {
  vboard::EventsLock().lock();
  vboard::eventsHeld = true;
}

void libusb_unlock_events(libusb_context*) {
  vboard::eventsHeld = false;
  vboard::EventsLock().unlock();
  // Waiters may take over event handling now.
  vboard::EventDone().notify_all();
}

int libusb_event_handling_ok(libusb_context*) {
  return 1;
}

int libusb_event_handler_active(libusb_context*) {
  return vboard::eventsHeld ? 1 : 0;
}

void libusb_interrupt_event_handler(libusb_context*) {
  ++vboard::interruptions;
  vboard::UsbBusChanged();
}

void libusb_lock_event_waiters(libusb_context*) {
  vboard::WaitersLock().lock();
}

void libusb_unlock_event_waiters(libusb_context*) {
  vboard::WaitersLock().unlock();
}

int libusb_wait_for_event(libusb_context*, struct timeval* tv) {
  // The caller holds the waiters' lock, as libusb requires.
  std::unique_lock<std::mutex> waiters(vboard::WaitersLock(), std::adopt_lock);
  const vboard::Nanos wait = tv != nullptr ? vboard::FromTimeval(tv) : vboard::kDefaultEventWait;
  const bool woken = vboard::EventDone().wait_for(waiters, std::chrono::nanoseconds(wait)) ==
                     std::cv_status::no_timeout;
  waiters.release();
  return woken ? 0 : 1;
}

int libusb_pollfds_handle_timeouts(libusb_context*) {
  return 0;
}

int libusb_get_next_timeout(libusb_context*, struct timeval* tv) {
  std::lock_guard lock(UsbBusLock());
  if (tv == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (vboard::Flying().empty()) return 0;
  const vboard::Nanos now = vboard::UsbNow();
  const vboard::Nanos wake = vboard::AnyTimeKept() ? vboard::NextWake(now) : now;
  const vboard::Nanos left = std::max<vboard::Nanos>(0, wake - now);
  tv->tv_sec = static_cast<time_t>(left / 1'000'000'000);
  tv->tv_usec = static_cast<suseconds_t>(left % 1'000'000'000 / 1000);
  return 1;
}

}  // extern "C"
