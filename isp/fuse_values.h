// Which fuse values the board tool writes besides its presets. Serial
// programming is clocked by the chip's own clock: a low fuse that selects a
// source this board lacks (an external clock or RC network, the watch-crystal
// oscillator), or sets the crystal oscillator up for a range its 8 MHz
// crystal lies outside, can leave the chip without a clock and deaf to every
// later command until one is supplied. Such a pair is refused unless the
// user insists. SPIEN is another matter: the serial interface cannot change
// the bit that enables it, so a pair with SPIEN unprogrammed never reads back
// as written and is refused always.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace isp {

enum class FuseRefusalKind {
  kDeafToTheBoard,  // the user may still insist
  kNeverReadsBack,  // no write can give it: SPIEN
};

struct FuseRefusal {
  FuseRefusalKind kind;
  std::string reason;  // in the words the board tool shows
};

// Every reason against writing this pair on this board; empty when there is
// none.
std::vector<FuseRefusal> FuseValueRefusals(std::uint8_t low, std::uint8_t high);

}  // namespace isp
