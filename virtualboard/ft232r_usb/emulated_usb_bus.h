// The USB bus under the libusb stand-in: the emulated FT232R boards plugged
// into it, each a virtual board behind its own USB front end.
//
// A process that never sets the bus up (the board tool started on the
// stand-in) finds one board on it, with the flash and fuses of the virtual
// board's folder (TORVIK_VIRTUAL_BOARD, else the user's state folder): the
// chip a virtual-board process hosts when one serves that folder
// (remote_usb_chip.h), else one in this process. Tests clear the bus and
// plug in the boards and faults they need; those are always in this process.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "virtualboard/ft232r_usb/ft232r_usb_device.h"
#include "virtualboard/ft232r_usb/remote_usb_chip.h"
#include "virtualboard/ft232r_usb/usb_bus_lock.h"
#include "virtualboard/virtual_board.h"

namespace vboard {

class __attribute__((visibility("default"))) EmulatedUsbBus {
 public:
  static constexpr const char* kDefaultSerial = "VB000001";

  // No boards, and no default board later either.
  void clear();
  // A board on `nvmFolder` behind a front end with this serial number.
  Ft232rUsbDevice& plug(const std::filesystem::path& nvmFolder, const std::string& serial,
                        const BoardFaults& faults = {});

  // Every device ever plugged since the last clear, unplugged ones included,
  // in plugging order; the default board first appears here.
  std::vector<Ft232rUsbDevice*> devices();
  // Every chip on the bus as the stand-in lists it: the device's chip for
  // the default board when a device serves its folder, then the devices.
  std::vector<UsbChip*> chips();
  // The device's chip, once the default board was looked for and a device
  // serves its folder; else null.
  RemoteUsbChip* servingDevice() { return remote_.get(); }

 private:
  struct Plugged {
    std::unique_ptr<VirtualBoard> board;
    std::unique_ptr<Ft232rUsbDevice> usb;
  };

  void plugDefault();

  bool configured_ = false;
  std::unique_ptr<RemoteUsbChip> remote_;
  std::vector<std::unique_ptr<RemoteUsbChip>> retiredRemote_;
  std::vector<Plugged> plugged_;
  // Devices from before a clear: a host may still hold a handle on one, which
  // must keep failing rather than reach freed memory.
  std::vector<Plugged> retired_;
};

__attribute__((visibility("default"))) EmulatedUsbBus& TheEmulatedUsbBus();

}  // namespace vboard
