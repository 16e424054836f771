// The flash written as Intel HEX: the exact records for a small image, and
// images of every shape loaded back by the tool's own loader byte for byte.
// (srec_cat and avr-objcopy read the files `torvik read` writes in
// tests/device.)
#include "isp/hex_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "isp/hex_line_reader.h"
#include "isp/hex_load_lines.h"
#include "tests/support/view_fakes.h"

namespace {

using Flash = std::vector<std::uint8_t>;

Flash Erased() {
  return Flash(isp::kFlashSize, 0xFF);
}

TEST(IntelHexText, WritesSixteenByteRecordsUpToTheLastProgrammedByte) {
  Flash flash = Erased();
  for (int a = 0; a < 0x13; ++a) flash[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a);
  flash[0x11] = 0xFF;  // erased bytes before the last programmed one are written
  EXPECT_EQ(isp::IntelHexText(flash),
            ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
            ":03001000"
            "10FF12"
            "CC\r\n"
            ":00000001FF\r\n");
}

struct Shape {
  const char* name;
  std::vector<std::pair<int, std::uint8_t>> bytes;  // everything else 0xFF
  std::size_t dataRecords;
};

class HexRoundTrip : public testing::TestWithParam<Shape> {};

TEST_P(HexRoundTrip, LoadsBackToTheSameFlash) {
  Flash flash = Erased();
  for (const auto& [address, value] : GetParam().bytes)
    flash[static_cast<std::size_t>(address)] = value;
  const std::string text = isp::IntelHexText(flash);

  isp::HexTextReader reader(text);
  test_support::HexMemoryView view;
  isp::FlashImage image;
  ASSERT_TRUE(isp::LoadHexLines(reader, image, view)) << view.messages.front();
  EXPECT_TRUE(Flash(image.bytes.begin(), image.bytes.end()) == flash);

  std::size_t records = 0;
  for (std::size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1)) {
    if (text.compare(at + 7, 2, "00") == 0) ++records;
  }
  EXPECT_EQ(records, GetParam().dataRecords);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HexRoundTrip,
    testing::Values(
        // An erased chip gives the end-of-file record alone, which loads.
        Shape{"Erased", {}, 0}, Shape{"OneByteAtZero", {{0x0000, 0x00}}, 1},
        // The last byte of the flash: the last record ends at 0x7FFF and
        // needs no extended address.
        Shape{"LastByte", {{0x7FFF, 0x12}}, 2048},
        Shape{"BootLoaderAfterAGap", {{0x0000, 0x0C}, {0x7800, 0x0C}, {0x7A05, 0xFE}}, 1953},
        Shape{"EndsMidRecord", {{0x0100, 0x01}, {0x0104, 0x00}}, 17}),
    [](const testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

TEST(IntelHexText, RewritesTheToolchainFixtureAsSrecCatReadsIt) {
  std::ifstream in(HEX_FIXTURE_DIR "/blink_with_boot.ref.bin", std::ios::binary);
  const Flash reference{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(reference.size(), static_cast<std::size_t>(isp::kFlashSize));
  const std::string text = isp::IntelHexText(reference);

  isp::HexTextReader reader(text);
  test_support::HexMemoryView view;
  isp::FlashImage image;
  ASSERT_TRUE(isp::LoadHexLines(reader, image, view)) << view.messages.front();
  EXPECT_TRUE(Flash(image.bytes.begin(), image.bytes.end()) == reference);
}

}  // namespace
