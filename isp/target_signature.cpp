#include "isp/target_signature.h"

#include <cstdio>

namespace isp {
namespace {

constexpr std::uint8_t kReadSignature = 0x30;

std::string SignatureText(const Signature& s) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X", s[0], s[1], s[2]);
  return text;
}

}  // namespace

Signature ReadSignature(IspLink& link) {
  Signature signature{};
  for (std::uint8_t b = 0; b < 3; ++b) {
    link.exchangeByte(kReadSignature);
    link.exchangeByte(0x00);
    link.exchangeByte(b);
    link.exchangeByte(0x00);
    signature[b] = static_cast<std::uint8_t>(link.readBackByte());
  }
  return signature;
}

std::string SignatureProblem(const Signature& signature) {
  if (signature == kAtmega32Signature) return {};
  // All zeros or all ones is a line nobody drives: no supply, no wiring, or
  // a target without a clock, not another chip.
  if (signature == Signature{0x00, 0x00, 0x00} || signature == Signature{0xFF, 0xFF, 0xFF}) {
    return "Signatur " + SignatureText(signature) +
           ": keine Antwort vom ATmega32 (Versorgung, Verbindung und Takt prüfen)";
  }
  return "Signatur " + SignatureText(signature) + " ist kein ATmega32";
}

bool CheckTargetSignature(Programmer& programmer) {
  const Signature signature = ReadSignature(programmer.link());
  // A failed chip call has shown its own box; the bytes mean nothing then.
  if (programmer.unit().commandFailed()) return false;
  const std::string problem = SignatureProblem(signature);
  if (problem.empty()) return true;
  programmer.ui().showErrorBox(problem);
  return false;
}

}  // namespace isp
