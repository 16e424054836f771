// The standard requests of chapter 9 of USB 2.0 as the FT232R answers them
// on its control endpoint: at any time, whether or not a program has claimed
// the interface or the kernel's driver holds it.
//
// - GET_DESCRIPTOR: device, configuration (its interface and endpoints
//   follow), string 0 (the language list, 0x0409) and strings 1..3 in any
//   language asked for; cut to wLength as on the wire. Other descriptors
//   (device qualifier, other speed, BOS) stall: a full-speed USB 2.0 device
//   has none.
// - GET_STATUS: device (bus-powered; remote wake-up as last set), interface
//   (0), the endpoints 0x00, 0x81, 0x02 (never halted).
// - GET_CONFIGURATION 1, GET_INTERFACE 0; SET_CONFIGURATION 1,
//   SET_INTERFACE 0/0, CLEAR_FEATURE of an endpoint halt, SET_FEATURE and
//   CLEAR_FEATURE of remote wake-up are accepted.
// - Everything else stalls (kUsbErrorPipe).
#pragma once

#include <cstdint>
#include <string>

#include "virtualboard/ft232r_usb/ft232r_descriptors.h"

namespace vboard {

struct ControlSetup {
  std::uint8_t requestType = 0;
  std::uint8_t request = 0;
  std::uint16_t value = 0;
  std::uint16_t index = 0;
  std::uint16_t length = 0;
};

// What the standard requests read or change on the device.
struct StandardRequestState {
  // String descriptors 1..3: maker, product, serial number.
  std::string strings[3];
  std::uint16_t productId = kFt232rProductId;
  bool remoteWakeup = false;
};

// bmRequestType's type bits say "standard".
bool IsStandardRequest(std::uint8_t requestType);

// Answers one standard request: the bytes of the data stage (at most
// setup.length into `data`, which may be null only for length 0), or a
// UsbResult.
int AnswerStandardRequest(const ControlSetup& setup, StandardRequestState& state,
                          std::uint8_t* data);

}  // namespace vboard
