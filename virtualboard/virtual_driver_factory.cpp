#include "virtualboard/virtual_driver_factory.h"

#include "virtualboard/remote_ftdi_driver.h"

namespace vboard {

// The virtual board lives in its own process (`virtual-board`), like a board
// on the USB cable: the board tool reaches it through the socket, so that a
// board tool started without it sees no device, and one started after it
// finds the flash and fuses the last session left.
std::unique_ptr<isp::FtdiDriver> MakeVirtualFtdiDriver() {
  return std::make_unique<RemoteFtdiDriver>();
}

}  // namespace vboard
