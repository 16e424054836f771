// The bus of emulated FT232R boards; see emulated_usb_bus.h.
#include "virtualboard/ft232r_usb/emulated_usb_bus.h"

#include <algorithm>
#include <utility>

#include "virtualboard/board_folder_list.h"
#include "virtualboard/ft232r_usb/usb_bus_setting.h"
#include "virtualboard/ft232r_usb/usb_pin_pace_setting.h"
#include "virtualboard/nvm_store.h"

namespace vboard {

// Only the owning pointers move to the retired lists, so a device keeps its address. segments_ is
// left alone because retired devices still point into it.
void EmulatedUsbBus::clear() {
  for (auto& p : plugged_) {
    p.usb->unplug();
    retired_.push_back(std::move(p));
  }
  plugged_.clear();
  for (auto& remote : remotes_) {
    remote->unplug();
    retiredRemotes_.push_back(std::move(remote));
  }
  remotes_.clear();
  listed_.clear();
  configured_ = true;
}

Ft232rUsbDevice& EmulatedUsbBus::plug(const std::filesystem::path& nvmFolder,
                                      const std::string& serial, const BoardFaults& faults) {
  configured_ = true;
  // The setting is read for the first board only and holds until the next clear. Three boards
  // plugged in a row share one new segment, or get three when separate.
  if (plugged_.empty()) {
    separate_ = UsbBusesSeparate();
    segments_.push_back(std::make_unique<UsbSegment>());
  } else if (separate_) {
    segments_.push_back(std::make_unique<UsbSegment>());
  }
  BoardFaults chosen = faults;
  ApplyUsbPinPaceSetting(chosen);
  Plugged p;
  // The front end works on this board, so the board is built first and, as the earlier member of
  // Plugged, destroyed last.
  p.board = std::make_unique<VirtualBoard>(nvmFolder, chosen);
  p.usb = std::make_unique<Ft232rUsbDevice>(*p.board, serial);
  p.usb->plugInto(segments_.back().get());
  plugged_.push_back(std::move(p));
  return *plugged_.back().usb;
}

void EmulatedUsbBus::plugDefault() {
  // Set before the search, so a search that finds no board is not repeated.
  configured_ = true;
  for (const ListedBoard& listed : VirtualBoardsFromEnvironment(SayOnStderr)) {
    // A virtual-board process that serves the folder hosts its chip: every
    // program on the folder then meets that one chip.
    if (auto remote = RemoteUsbChip::Connect(listed.folder)) {
      listed_.push_back(remote.get());
      remotes_.push_back(std::move(remote));
      continue;
    }
    listed_.push_back(&plug(listed.folder, listed.serial));
  }
}

// Boards found by plugDefault can be in both listed_ and plugged_, and the search keeps them from
// appearing twice. With A remote, B local and C plugged later, listed_ is A, B and plugged_ is B,
// C, which gives A, B, C.
std::vector<UsbChip*> EmulatedUsbBus::chips() {
  if (!configured_) plugDefault();
  std::vector<UsbChip*> out = listed_;
  for (auto& p : plugged_) {
    if (std::find(out.begin(), out.end(), p.usb.get()) == out.end()) out.push_back(p.usb.get());
  }
  return out;
}

RemoteUsbChip* EmulatedUsbBus::servingDevice() {
  return remotes_.empty() ? nullptr : remotes_.front().get();
}

// Chips hosted by another process are in remotes_ and do not appear here.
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
