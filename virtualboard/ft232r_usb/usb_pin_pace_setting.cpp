// TORVIK_USB_PACE; see usb_pin_pace_setting.h.
#include "virtualboard/ft232r_usb/usb_pin_pace_setting.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "virtualboard/nvm_store.h"

namespace vboard {
namespace {

// Turns the setting's text into changes to the caller's BoardFaults. A plain number sets the pace
// and drops any seed, the jitter forms set the seed and leave the pace number alone, and refused
// text changes neither.
constexpr std::string_view kJitter = "jitter";

bool ParsedSeed(std::string_view text, std::uint64_t* seed) {
  if (text.empty()) return false;
  // from_chars takes no sign or leading space and reports overflow; comparing the end as well
  // refuses trailing text such as "12x".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *seed);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

void ApplyUsbPinPaceSetting(BoardFaults& faults) {
  const char* set = std::getenv("TORVIK_USB_PACE");
  if (set == nullptr || set[0] == '\0') return;  // empty counts as unset, as for TORVIK_USB_TIMING
  const std::string_view value = set;
  std::uint64_t seed = kDefaultJitterSeed;
  if (value == "4" || value == "16") {
    faults.pinBytesPerRateUnit = value == "4" ? ftdi::kMeasuredPinPace : ftdi::kNominalPinPace;
    faults.unevenPaceSeed.reset();
  } else if (value == kJitter || (value.starts_with("jitter:") &&
                                  ParsedSeed(value.substr(kJitter.size() + 1), &seed))) {
    // For "jitter:7" the text from position 7 on is parsed, giving 7; plain "jitter" keeps the
    // default.
    faults.unevenPaceSeed = seed;
  } else {
    SayOnStderr("TORVIK_USB_PACE=„" + std::string(value) +
                "“ gilt nicht (möglich: 4, 16, jitter oder jitter:ZAHL); der Chip bleibt beim "
                "Pin-Takt " +
                std::to_string(faults.pinBytesPerRateUnit) + ".");
  }
}

}  // namespace vboard
