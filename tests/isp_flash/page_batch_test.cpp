// How many pages an image needs, and what one page's batch carries, read
// back from the pin states queued for it. No chip is involved.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "isp/d2xx_unit.h"
#include "isp/flash_page.h"
#include "isp/flash_upload.h"
#include "isp/hex_loader.h"
#include "isp/isp_link.h"
#include "tests/support/programmer_session.h"

namespace {

TEST(PageCount, CoversEveryPageUpToTheOneHoldingTheHighestAddress) {
  struct Case {
    int highest;
    int pages;
  };
  for (const Case& c : {Case{0, 1}, Case{127, 1}, Case{128, 2}, Case{255, 2}, Case{256, 3},
                        Case{31999, 250}, Case{32000, 251}, Case{32767, 256}}) {
    isp::FlashImage image;
    image.highestAddress = static_cast<std::uint16_t>(c.highest);
    EXPECT_EQ(isp::PageCount(image), c.pages) << "HighestAddress " << c.highest;
  }
}

TEST(WritePageInstruction, CarriesThePagesWordAddress) {
  using Bytes = std::array<std::uint8_t, 4>;
  EXPECT_EQ(isp::WritePageInstruction(0), (Bytes{0x4C, 0x00, 0x00, 0x00}));
  EXPECT_EQ(isp::WritePageInstruction(5), (Bytes{0x4C, 0x01, 0x40, 0x00}));
  EXPECT_EQ(isp::WritePageInstruction(250), (Bytes{0x4C, 0x3E, 0x80, 0x00}));
  EXPECT_EQ(isp::WritePageInstruction(255), (Bytes{0x4C, 0x3F, 0xC0, 0x00}));
}

// The bytes a stream of three-state bits carries, checking the clock pattern
// (data with SCK low, SCK high, SCK low) and that MOSI holds for the bit.
std::vector<std::uint8_t> BytesOfQueue(test_support::ProgrammerSession& session) {
  std::vector<std::uint8_t> bytes;
  const int fill = session.link().queueFill();
  EXPECT_EQ(fill % 24, 0);
  for (int at = 0; at + 24 <= fill; at += 24) {
    std::uint8_t value = 0;
    for (int bit = 0; bit < 8; ++bit) {
      const std::uint8_t* s = session.unit().writeBuffer() + at + 3 * bit;
      EXPECT_EQ(s[0] & isp::kPinSck, 0);
      EXPECT_EQ(s[1] & isp::kPinSck, isp::kPinSck);
      EXPECT_EQ(s[2] & isp::kPinSck, 0);
      EXPECT_EQ(s[0] & isp::kPinMosi, s[1] & isp::kPinMosi);
      EXPECT_EQ(s[0] & isp::kPinMosi, s[2] & isp::kPinMosi);
      value = static_cast<std::uint8_t>(value << 1 | ((s[0] & isp::kPinMosi) ? 1 : 0));
    }
    bytes.push_back(value);
  }
  return bytes;
}

class QueuePage : public testing::TestWithParam<int> {};

TEST_P(QueuePage, LoadsLowThenHighByteOfEveryWordThenWritesThePage) {
  const int page = GetParam();
  test_support::ProgrammerSession session;
  for (int a = 0; a < isp::kFlashSize; ++a) {
    session.image().bytes[a] = static_cast<std::uint8_t>(a * 7 + (a >> 7));
  }
  // A batch always starts from an empty queue.
  for (int k = 0; k < 99; ++k) session.link().queuePinImage();
  isp::QueuePage(session.link(), session.image(), page);
  EXPECT_EQ(session.link().queueFill(), isp::kPagePinStates);

  std::vector<std::uint8_t> expected;
  for (int w = 0; w < 64; ++w) {
    const int low = 128 * page + 2 * w;
    for (std::uint8_t b : {std::uint8_t{0x40}, std::uint8_t{0x00}, static_cast<std::uint8_t>(w),
                           session.image().bytes[low], std::uint8_t{0x48}, std::uint8_t{0x00},
                           static_cast<std::uint8_t>(w), session.image().bytes[low + 1]}) {
      expected.push_back(b);
    }
  }
  for (std::uint8_t b : isp::WritePageInstruction(page)) expected.push_back(b);
  EXPECT_EQ(BytesOfQueue(session), expected);
}

// 255 is the last page, the top of the boot section at word 0x3C00.
INSTANTIATE_TEST_SUITE_P(Pages, QueuePage, testing::Values(0, 1, 5, 250, 255),
                         [](const auto& info) { return "Page" + std::to_string(info.param); });

}  // namespace
