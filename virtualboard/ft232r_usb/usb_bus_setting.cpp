// TORVIK_USB_BUSES; see usb_bus_setting.h.
#include "virtualboard/ft232r_usb/usb_bus_setting.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "virtualboard/nvm_store.h"

namespace vboard {

// Reads the environment afresh on each call and compares exactly, so case and spaces count:
// "Separate" is reported on stderr and gives false, while unset, empty and "shared" give false
// silently.
bool UsbBusesSeparate() {
  const char* set = std::getenv("TORVIK_USB_BUSES");
  if (set == nullptr || set[0] == '\0') return false;  // empty counts as unset
  const std::string_view value = set;
  if (value == "separate") return true;
  if (value != "shared") {
    SayOnStderr("TORVIK_USB_BUSES=„" + std::string(value) +
                "“ gilt nicht (möglich: shared oder separate); die Boards teilen sich einen Bus.");
  }
  return false;
}

}  // namespace vboard
