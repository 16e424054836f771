// TORVIK_USB_BUSES: how the boards of the emulated bus are wired when the
// chip's time is kept (TORVIK_USB_TIMING=chip). Unset, empty or "shared",
// they share one full-speed segment's frames, 19 packets a frame for all of
// them together, as behind one full-speed or single-TT hub (the worst case);
// "separate" gives each a segment of its own, as on root ports of their own
// or a multi-TT hub (the best case). Any other value is refused with a line
// on stderr, and the boards share one segment. Read when the first board is
// plugged into an empty bus.
#pragma once

namespace vboard {

bool UsbBusesSeparate();

}  // namespace vboard
