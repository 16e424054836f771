// One flash page as the ATmega takes it in serial programming: 64 words
// loaded into its page buffer (low byte before high byte, as the datasheet
// asks), then Write Program Memory Page for the page's word address.
#pragma once

#include <array>
#include <cstdint>

#include "isp/flash_image.h"
#include "isp/isp_link.h"

namespace isp {

inline constexpr int kPageInstructionBytes = 64 * 8 + 4;              // 516
inline constexpr int kPagePinStates = kPageInstructionBytes * 3 * 8;  // 12,384

inline constexpr std::uint8_t kLoadPageLow = 0x40;
inline constexpr std::uint8_t kLoadPageHigh = 0x48;
inline constexpr std::uint8_t kWritePage = 0x4C;

// The four bytes of Write Program Memory Page for page p: the word address
// p * 64 as high and low byte. Always for 64-word pages, the ATmega32's.
std::array<std::uint8_t, 4> WritePageInstruction(int page);

// True when all 128 bytes of the page in `image` are 0xFF: after Chip Erase
// the target's page already reads so, and the upload leaves it out.
bool PageIsBlank(const FlashImage& image, int page);

// clearQueue, then the page's 516 instruction bytes from `image` into the
// link's queue. Nothing is transferred.
void QueuePage(IspLink& link, const FlashImage& image, int page);

}  // namespace isp
