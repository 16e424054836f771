/*
 * Sends the four-byte read instructions one after another over the link and gathers the answers.
 */
#include "isp/fuse_read.h"

#include <array>

namespace isp {
namespace {

std::uint8_t ReadOne(IspLink& link, const std::array<std::uint8_t, 3>& instruction) {
  for (std::uint8_t b : instruction) link.exchangeByte(b);
  // The clocks of this last byte bring the answer, so readBackByte has to follow it directly.
  link.exchangeByte(0x00);
  return static_cast<std::uint8_t>(link.readBackByte());
}

}  // namespace

FuseBytes ReadFuseBytes(IspLink& link) {
  FuseBytes bytes{};
  bytes.low = ReadOne(link, {0x50, 0x00, 0x00});
  bytes.high = ReadOne(link, {0x58, 0x08, 0x00});
  bytes.lock = ReadLockBits(link);
  return bytes;
}

std::uint8_t ReadLockBits(IspLink& link) {
  return ReadOne(link, {0x58, 0x00, 0x00});
}

}  // namespace isp
