// Event handling hit by a signal, for tests: on a real system a signal that
// arrives while libusb polls ends the poll, and libusb_handle_events and its
// variants return LIBUSB_ERROR_INTERRUPTED without handling anything. A
// program stopped with Ctrl+C, SIGTERM or SIGHUP sees exactly that in the
// middle of its transfers. The stand-in's event handling asks
// TakeEventInterrupt at its entry, for any context, so a test can place such
// returns where it wants them. Each call of the arming functions replaces
// what was armed before; a count of 0 disarms.
#pragma once

#include <cstddef>
#include <functional>

namespace vboard::usb {

// The next `count` event-handling calls return LIBUSB_ERROR_INTERRUPTED.
__attribute__((visibility("default"))) void InterruptEventHandling(int count);
// The same, once `handled` more calls have run as usual. A `signal` other
// than 0 is raised on the calling thread at the first interrupted call, before
// it returns: the handler runs inside event handling, as when the signal hit
// the poll.
__attribute__((visibility("default"))) void InterruptEventHandlingAfter(int handled, int count,
                                                                        int signal = 0);
// The same, from the first call at whose entry `when` holds (it is asked at
// every entry until then, on the calling thread, without the bus lock).
__attribute__((visibility("default"))) void InterruptEventHandlingWhen(std::function<bool()> when,
                                                                       int count, int signal = 0);

// At the entry of every event-handling call: true when this call is to
// return LIBUSB_ERROR_INTERRUPTED. Thread-safe; each call takes one step.
__attribute__((visibility("default"))) bool TakeEventInterrupt();
// Event-handling calls so far, interrupted ones included: a test counts the
// calls of a clean run to find the positions it interrupts.
__attribute__((visibility("default"))) long EventHandlingCalls();
// Transfers submitted and not yet handed to their callbacks, in every libusb
// context of the process: 0 once a program has let all of its go.
__attribute__((visibility("default"))) std::size_t TransfersOnTheirWay();

}  // namespace vboard::usb
