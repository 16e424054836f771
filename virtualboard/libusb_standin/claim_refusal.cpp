// The stand-in's one export beyond libusb's: why its last claim was refused;
// see ftdi/standin_claim_refusal.h, whose kStandinClaimRefusalSymbol names
// it (the test of the hint finds it under that name).
#include "virtualboard/libusb_standin/claim_refusal.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "ftdi/standin_claim_refusal.h"
#include "virtualboard/libusb_standin/libusb_handles.h"

namespace vboard {

std::string& LastClaimRefusal() {
  static auto* cause = new std::string;  // never destroyed, like the bus
  return *cause;
}

}  // namespace vboard

extern "C" __attribute__((visibility("default"))) std::size_t torvik_standin_claim_refusal(
    char* text, std::size_t size) {
  const vboard::UsbBusGuard lock(vboard::UsbBusLock());
  const std::string& cause = vboard::LastClaimRefusal();
  if (text != nullptr && size > 0) {
    const std::size_t n = std::min(cause.size(), size - 1);
    std::memcpy(text, cause.data(), n);
    text[n] = '\0';
  }
  return cause.size();
}

// The driver calls it through this type.
static_assert(std::is_same_v<decltype(&torvik_standin_claim_refusal), ftdi::StandinClaimRefusal>);
