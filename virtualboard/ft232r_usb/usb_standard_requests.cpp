// The FT232R's answers to the standard requests; see usb_standard_requests.h.
#include "virtualboard/ft232r_usb/usb_standard_requests.h"

#include <algorithm>
#include <vector>

#include "virtualboard/ft232r_usb/ft232r_descriptors.h"
#include "virtualboard/ft232r_usb/ft232r_usb_device.h"

namespace vboard {
namespace {

// Answers control requests from fixed descriptors and the caller's StandardRequestState, of which
// only remoteWakeup is changed here. AnswerStandardRequest splits them by the direction bit:
// AnswerIn fills the caller's buffer through Send and returns the byte count, AnswerOut returns 0
// for what it accepts. The request type's class or vendor bits are not looked at on that path, so
// IsStandardRequest has to be asked first.
constexpr std::uint8_t kDirectionIn = 0x80;
constexpr std::uint8_t kTypeMask = 0x60;
constexpr std::uint8_t kRecipientMask = 0x1F;
constexpr std::uint8_t kToDevice = 0;
constexpr std::uint8_t kToInterface = 1;
constexpr std::uint8_t kToEndpoint = 2;

enum StandardRequest : std::uint8_t {
  kGetStatus = 0,
  kClearFeature = 1,
  kSetFeature = 3,
  kGetDescriptor = 6,
  kGetConfiguration = 8,
  kSetConfiguration = 9,
  kGetInterface = 10,
  kSetInterface = 11,
};

constexpr std::uint16_t kFeatureEndpointHalt = 0;
constexpr std::uint16_t kFeatureRemoteWakeup = 1;

// Both 0x00 and 0x80 stand for the control endpoint, one per direction. The whole 16-bit index is
// compared, so a nonzero high byte makes an endpoint unknown.
bool KnownEndpoint(std::uint16_t address) {
  return address == 0x00 || address == 0x80 || address == Ft232rUsbDevice::kEndpointIn ||
         address == Ft232rUsbDevice::kEndpointOut;
}

// Returns the bytes really copied, the smaller of the answer's size and wLength: an 18-byte
// descriptor asked for with length 8 gives its first 8 bytes, with length 255 all 18. At length 0
// the buffer is not touched, so it may be null.
template <typename Bytes>
int Send(const Bytes& bytes, std::uint16_t length, std::uint8_t* data) {
  const int n = std::min<int>(length, static_cast<int>(bytes.size()));
  if (n > 0) std::copy_n(bytes.begin(), n, data);
  return n;
}

int Descriptor(const ControlSetup& s, const StandardRequestState& state, std::uint8_t* data) {
  // wValue carries the type in its high byte and the index in its low one: 0x0302 asks for string
  // 2, which is strings[1].
  const std::uint8_t type = static_cast<std::uint8_t>(s.value >> 8);
  const std::uint8_t index = static_cast<std::uint8_t>(s.value & 0xFF);
  switch (type) {
    case kDescriptorDevice:
      return index == 0 ? Send(Ft232rDeviceDescriptor(state.productId), s.length, data)
                        : kUsbErrorPipe;
    case kDescriptorConfiguration:
      return index == 0 ? Send(Ft232rConfigurationDescriptor(), s.length, data) : kUsbErrorPipe;
    case kDescriptorString:
      // Index 0 has to be taken before the next test, which would otherwise read strings[-1].
      if (index == 0) return Send(LanguageListDescriptor(), s.length, data);
      // The chip keeps one set of strings and gives it for any language.
      if (index <= 3) return Send(StringDescriptorBytes(state.strings[index - 1]), s.length, data);
      return kUsbErrorPipe;
    default:
      return kUsbErrorPipe;
  }
}

int AnswerIn(const ControlSetup& s, StandardRequestState& state, std::uint8_t* data) {
  const std::uint8_t recipient = s.requestType & kRecipientMask;
  switch (s.request) {
    case kGetDescriptor:
      return recipient == kToDevice ? Descriptor(s, state, data) : kUsbErrorPipe;
    case kGetStatus: {
      // Status is two bytes, low byte first: with remote wake-up on, 1 << 1 gives 02 00.
      if (recipient == kToDevice) {
        // Bit 0 self-powered (no: the chip runs from the bus), bit 1 remote wake-up.
        const std::vector<std::uint8_t> status{static_cast<std::uint8_t>(state.remoteWakeup << 1),
                                               0};
        return Send(status, s.length, data);
      }
      if (recipient == kToInterface && s.index == 0)
        return Send(std::vector<std::uint8_t>{0, 0}, s.length, data);
      if (recipient == kToEndpoint && KnownEndpoint(s.index)) {
        return Send(std::vector<std::uint8_t>{0, 0}, s.length, data);
      }
      return kUsbErrorPipe;
    }
    case kGetConfiguration:
      return recipient == kToDevice
                 ? Send(std::vector<std::uint8_t>{Ft232rUsbDevice::kConfigurationValue}, s.length,
                        data)
                 : kUsbErrorPipe;
    case kGetInterface:
      return recipient == kToInterface && s.index == 0
                 ? Send(std::vector<std::uint8_t>{0}, s.length, data)
                 : kUsbErrorPipe;
    default:
      return kUsbErrorPipe;
  }
}

int AnswerOut(const ControlSetup& s, StandardRequestState& state) {
  const std::uint8_t recipient = s.requestType & kRecipientMask;
  switch (s.request) {
    case kSetConfiguration:
      // Value 0, which in USB means unconfigured, is refused like any other value but the chip's
      // own; accepting changes no state.
      return recipient == kToDevice && s.value == Ft232rUsbDevice::kConfigurationValue
                 ? 0
                 : kUsbErrorPipe;
    case kSetInterface:
      return recipient == kToInterface && s.index == 0 && s.value == 0 ? 0 : kUsbErrorPipe;
    case kClearFeature:
    case kSetFeature:
      // A feature number has meaning only together with its recipient, so both are compared.
      if (recipient == kToDevice && s.value == kFeatureRemoteWakeup) {
        // Both requests share this case: SET_FEATURE stores true, CLEAR_FEATURE false, and the
        // device's next GET_STATUS shows it.
        state.remoteWakeup = s.request == kSetFeature;
        return 0;
      }
      // The endpoints never halt, so clearing a halt always succeeds; a
      // halt cannot be set.
      if (recipient == kToEndpoint && s.value == kFeatureEndpointHalt && KnownEndpoint(s.index) &&
          s.request == kClearFeature) {
        return 0;
      }
      return kUsbErrorPipe;
    default:
      return kUsbErrorPipe;
  }
}

}  // namespace

bool IsStandardRequest(std::uint8_t requestType) {
  // The type sits in bits 5 and 6: 0x80 & 0x60 is 0, so standard, while 0xC0 & 0x60 leaves 0x40, a
  // vendor request.
  return (requestType & kTypeMask) == 0;
}

int AnswerStandardRequest(const ControlSetup& setup, StandardRequestState& state,
                          std::uint8_t* data) {
  if ((setup.requestType & kDirectionIn) != 0) {
    // Send copies without looking at the pointer, so null is caught here for every IN request,
    // even one that would stall.
    if (data == nullptr && setup.length > 0) return kUsbErrorInvalidParam;
    return AnswerIn(setup, state, data);
  }
  return AnswerOut(setup, state);
}

}  // namespace vboard
