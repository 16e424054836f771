// The bus of emulated FT232R boards; see emulated_usb_bus.h.
#include "virtualboard/ft232r_usb/emulated_usb_bus.h"

#include <utility>

#include "virtualboard/ft232r_usb/usb_pin_pace_setting.h"

namespace vboard {

void EmulatedUsbBus::clear() {
  for (auto& p : plugged_) {
    p.usb->unplug();
    retired_.push_back(std::move(p));
  }
  plugged_.clear();
  if (remote_) {
    remote_->unplug();
    retiredRemote_.push_back(std::move(remote_));
  }
  configured_ = true;
}

Ft232rUsbDevice& EmulatedUsbBus::plug(const std::filesystem::path& nvmFolder,
                                      const std::string& serial, const BoardFaults& faults) {
  configured_ = true;
  BoardFaults chosen = faults;
  ApplyUsbPinPaceSetting(chosen);
  Plugged p;
  p.board = std::make_unique<VirtualBoard>(nvmFolder, chosen);
  p.usb = std::make_unique<Ft232rUsbDevice>(*p.board, serial);
  plugged_.push_back(std::move(p));
  return *plugged_.back().usb;
}

void EmulatedUsbBus::plugDefault() {
  configured_ = true;
  remote_ = RemoteUsbChip::Connect(DefaultNvmFolder());
  if (!remote_) plug(DefaultNvmFolder(), kDefaultSerial);
}

std::vector<UsbChip*> EmulatedUsbBus::chips() {
  if (!configured_) plugDefault();
  std::vector<UsbChip*> out;
  if (remote_) out.push_back(remote_.get());
  for (auto& p : plugged_) out.push_back(p.usb.get());
  return out;
}

std::vector<Ft232rUsbDevice*> EmulatedUsbBus::devices() {
  if (!configured_) plugDefault();
  std::vector<Ft232rUsbDevice*> out;
  for (auto& p : plugged_) out.push_back(p.usb.get());
  return out;
}

EmulatedUsbBus& TheEmulatedUsbBus() {
  // Never destroyed: libftdi1 may still close a device from a static
  // destructor after this file's statics are gone.
  static auto* bus = new EmulatedUsbBus;
  return *bus;
}

}  // namespace vboard
