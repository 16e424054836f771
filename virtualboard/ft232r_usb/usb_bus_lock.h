// The one lock of the emulated bus. libusb promises its calls are safe from
// any thread (hidapi runs an event thread of its own), so every entry of the
// stand-in holds this while it touches a device, a handle or a transfer.
//
// Recursive, since a transfer's callback runs with it held and may call back
// into libusb (libftdi1 resubmits its reads from theirs, and a callback may
// even make a synchronous transfer). It counts the levels its owner holds, so
// that a wait in the bus's time can let go of all of them: a level left held
// across a wait would keep every other thread off the bus until it ends.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace vboard {

class UsbBusMutex {
 public:
  void lock() {
    mutex_.lock();
    took();
  }
  bool try_lock() {
    if (!mutex_.try_lock()) return false;
    took();
    return true;
  }
  void unlock() {
    if (--levels_ == 0) owner_.store(std::thread::id());
    mutex_.unlock();
  }
  // The levels the calling thread holds: 0 if it holds none.
  int levelsHeldHere() const { return owner_.load() == std::this_thread::get_id() ? levels_ : 0; }

 private:
  void took() {
    if (levels_++ == 0) owner_.store(std::this_thread::get_id());
  }

  std::recursive_mutex mutex_;
  // Written only by the owner, and read by a thread only once owner_ says
  // that it is the owner.
  int levels_ = 0;
  std::atomic<std::thread::id> owner_{};
};

__attribute__((visibility("default"))) UsbBusMutex& UsbBusLock();

// Lets go of every level of the bus lock the calling thread holds (none is
// fine) for as long as it lasts, and takes them back at its end: for a wait,
// and for the work on one chip that its own lock guards, so that the other
// boards' threads are on the bus meanwhile. What the bus lock guards may
// change in between.
class UsbBusLetGo {
 public:
  UsbBusLetGo() : levels_(UsbBusLock().levelsHeldHere()) {
    for (int k = 0; k < levels_; ++k) UsbBusLock().unlock();
  }
  ~UsbBusLetGo() {
    for (int k = 0; k < levels_; ++k) UsbBusLock().lock();
  }
  UsbBusLetGo(const UsbBusLetGo&) = delete;
  UsbBusLetGo& operator=(const UsbBusLetGo&) = delete;

 private:
  const int levels_;
};

}  // namespace vboard
