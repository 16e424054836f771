// The USB bus under the libusb stand-in: the emulated FT232R boards plugged
// into it, each a virtual board behind its own USB front end.
//
// A process that never sets the bus up (the board tool started on the
// stand-in) finds the boards TORVIK_VIRTUAL_BOARDS lists, one per folder, or
// else one board with the flash and fuses of the virtual board's folder
// (TORVIK_VIRTUAL_BOARD, else the user's state folder); see
// board_folder_list.h. For a folder a virtual-board process serves, the
// board is the chip that process hosts (remote_usb_chip.h), else one in this
// process. Tests clear the bus and plug in the boards and faults they need;
// those are always in this process.
//
// With the chip's time kept, the boards in this process share one full-speed
// segment's frames, or each has its own (TORVIK_USB_BUSES, usb_bus_setting.h,
// read when the first board is plugged into an empty bus).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "virtualboard/ft232r_usb/ft232r_usb_device.h"
#include "virtualboard/ft232r_usb/remote_usb_chip.h"
#include "virtualboard/ft232r_usb/usb_bus_lock.h"
#include "virtualboard/ft232r_usb/usb_segment.h"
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
  // in plugging order; the default boards first appear here.
  std::vector<Ft232rUsbDevice*> devices();
  // Every chip on the bus as the stand-in lists it: the boards the
  // environment names (a device's chip where one serves the folder), then
  // the devices plugged since.
  std::vector<UsbChip*> chips();
  // The first device's chip among the boards the environment names, once
  // they were looked for; else null.
  RemoteUsbChip* servingDevice();

 private:
  struct Plugged {
    std::unique_ptr<VirtualBoard> board;
    std::unique_ptr<Ft232rUsbDevice> usb;
  };

  void plugDefault();

  bool configured_ = false;
  // The boards the environment names, in its order: a device's chip or one
  // of plugged_.
  std::vector<UsbChip*> listed_;
  std::vector<std::unique_ptr<RemoteUsbChip>> remotes_;
  std::vector<std::unique_ptr<RemoteUsbChip>> retiredRemotes_;
  bool separate_ = false;  // as of the first board plugged since the last clear
  // The segments the devices' packets take their slots on: kept as long as
  // the devices that point to them, retired ones included.
  std::vector<std::unique_ptr<UsbSegment>> segments_;
  std::vector<Plugged> plugged_;
  // Devices from before a clear: a host may still hold a handle on one, which
  // must keep failing rather than reach freed memory.
  std::vector<Plugged> retired_;
};

__attribute__((visibility("default"))) EmulatedUsbBus& TheEmulatedUsbBus();

}  // namespace vboard
