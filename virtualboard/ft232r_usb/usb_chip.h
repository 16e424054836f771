// One FT232R on the emulated bus, as the libusb stand-in sees it: the chip
// modelled in this process (Ft232rUsbDevice), or the one a virtual-board
// process hosts for the board folder it serves (RemoteUsbChip). Results are
// numbered as libusb numbers its errors; every call is made under the bus
// lock (UsbBusLock).
#pragma once

#include <cstdint>
#include <string>

#include "virtualboard/ft232r_usb/ft232r_fifo_timing.h"

namespace vboard {

class UsbChip {
 public:
  virtual ~UsbChip() = default;

  virtual bool present() const = 0;
  virtual std::uint16_t productId() const = 0;
  // The device node opens (libusb_open).
  virtual int openNode() const = 0;
  // Claims the interface, with `detachKernelDriver` first taking it from
  // ftdi_sio in the same step; `detached` says whether that happened.
  virtual int claim(bool detachKernelDriver, bool* detached) = 0;
  virtual int release() = 0;
  // Why the last claim was refused when the cause was the board folder
  // rather than another program's hold (said on stderr already); empty
  // otherwise.
  virtual std::string claimRefusal() const { return {}; }
  // libusb_kernel_driver_active: 1 while ftdi_sio is bound; 0 once detached,
  // and 0 while another program holds the interface (usbfs is bound then,
  // which libusb does not count).
  virtual int kernelDriverActive() const = 0;
  virtual int detachKernelDriver() = 0;
  virtual int attachKernelDriver() = 0;
  // usbfs refuses a new configuration while a driver or any program holds
  // the interface.
  virtual bool configurationBusy() const = 0;
  virtual int busReset() = 0;

  // The transfers; see Ft232rUsbDevice.
  virtual int submitBulk(std::uint8_t endpoint, BusTransfer& transfer) = 0;
  virtual int submitControl(BusTransfer& transfer, std::uint8_t requestType, std::uint8_t request,
                            std::uint16_t value, std::uint16_t index) = 0;
  virtual void advance() = 0;
  virtual void cancel(BusTransfer& transfer, int result) = 0;
  // Whether transfers may finish while nothing on this side moves them, so
  // that a wait for them looks again at every frame.
  virtual bool chipTimeKept() const = 0;
};

}  // namespace vboard
