// Why the libusb stand-in (virtualboard/libusb_standin/) last refused a
// claim, when the cause was the board folder and not another program's hold
// on the chip: a FIFO, folder or symlink at board.lock, a folder board.lock
// cannot be made in, a board folder others may write to. libusb has no call
// for it, and libftdi1 reports every refused claim alike (-5, "unable to
// claim usb device"), so the stand-in exports this C function beside
// libusb's and the libftdi driver looks it up in its own process. On the
// real libusb-1.0 there is no such function, and a refused claim means what
// it means on a real board: another program holds the interface.
#pragma once

#include <cstddef>

namespace ftdi {

inline constexpr char kStandinClaimRefusalSymbol[] = "torvik_standin_claim_refusal";

// Copies the cause (UTF-8, one line; empty when the last claim went through
// or another program holds the chip) into `text`, at most `size` - 1 bytes
// and a NUL; returns the cause's whole length.
using StandinClaimRefusal = std::size_t (*)(char* text, std::size_t size);

}  // namespace ftdi
