// What a load leaves in FlashImage and HighestAddress, how lines are read,
// and the two digit conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "isp/hex_line_reader.h"
#include "isp/hex_load_lines.h"
#include "tests/isp_hex/hex_record_text.h"
#include "tests/support/view_fakes.h"

namespace {

// The image this file's loads fill; every load clears it first.
isp::FlashImage image;

using isp_test::Bytes;
using isp_test::DataRecord;
using isp_test::kEndRecord;
using isp_test::Lines;
using isp_test::RecordText;

// Passes the loader's verdict back without asserting, so a test can go on to check the listing and
// messages in its own view. The bytes land in the shared image.
bool Load(const std::string& text, test_support::HexMemoryView& view) {
  isp::HexTextReader reader(text);
  return isp::LoadHexLines(reader, image, view);
}

// The ASSERT macros leave only this function, so after a failed load the calling test still runs
// its own expectations. front() is evaluated only when the emptiness check fails, which means
// there is a message to take.
void LoadOrFail(const std::string& text) {
  test_support::HexMemoryView view;
  ASSERT_TRUE(Load(text, view));
  ASSERT_TRUE(view.messages.empty()) << view.messages.front();
}

// A stored 0xFF looks like an untouched byte here and is not counted, so tests that rely on this
// count must load other values.
int BytesOtherThanFF() {
  return static_cast<int>(std::count_if(image.bytes.begin(), image.bytes.end(),
                                        [](std::uint8_t b) { return b != 0xFF; }));
}

TEST(HexImage, OutOfOrderRecordsLaterValueWinsHighestIsTheHighestStored) {
  LoadOrFail(Lines({DataRecord(0x0300, {0x01, 0x02}), DataRecord(0x0000, {0x10}),
                    DataRecord(0x0301, {0x22}), kEndRecord}));
  EXPECT_EQ(image.bytes[0x0000], 0x10);
  EXPECT_EQ(image.bytes[0x0300], 0x01);
  EXPECT_EQ(image.bytes[0x0301], 0x22);
  // The file carries four data bytes but fills three addresses, because 0x0301 is written twice:
  // first 0x02, then 0x22.
  EXPECT_EQ(BytesOtherThanFF(), 3);
  EXPECT_EQ(image.highestAddress, 0x0301);
}

TEST(HexImage, DataAtAddressZeroAloneLeavesHighestAtZero) {
  LoadOrFail(Lines({DataRecord(0x0000, {0x42}), kEndRecord}));
  EXPECT_EQ(image.highestAddress, 0);
  // A load without data also leaves the highest address at 0, so only this byte shows that
  // something was stored.
  EXPECT_EQ(image.bytes[0], 0x42);
}

TEST(HexImage, EveryLoadStartsFromErasedFlash) {
  LoadOrFail(Lines({DataRecord(0x1000, Bytes(64)), kEndRecord}));
  // The first load fills 0x1000 to 0x103F. If any of that survived this one, the count would be
  // above 1, up to 65, or the highest address would still be 0x103F.
  LoadOrFail(Lines({DataRecord(0x0002, {0x00}), kEndRecord}));
  EXPECT_EQ(BytesOtherThanFF(), 1);
  EXPECT_EQ(image.highestAddress, 2);
}

// The verify reads back exactly what a data record stored, 0xFF bytes of the
// file too; a start-address record and the bytes between records are not.
TEST(HexImage, TheLoadRecordsWhichAddressesItStoredFfIncluded) {
  LoadOrFail(Lines({DataRecord(0x0010, {0xFF, 0x00}), RecordText(0x05, 0x0000, {0, 0, 0, 0}),
                    DataRecord(0x7FFE, {0xFF, 0xFF}), kEndRecord}));
  // Three of the four stored bytes are 0xFF, so the byte array alone could not tell them from
  // erased flash. The separate flag for each address can.
  EXPECT_EQ(image.loaded.count(), 4u);
  for (int a : {0x0010, 0x0011, 0x7FFE, 0x7FFF}) EXPECT_TRUE(image.loaded.test(a)) << a;
  LoadOrFail(Lines({DataRecord(0x0100, {0x12}), kEndRecord}));  // a new load forgets the old one
  EXPECT_EQ(image.loaded.count(), 1u);
  EXPECT_TRUE(image.loaded.test(0x0100));
}

TEST(HexImage, TheLastByteOfTheFlashIsStored) {
  // The boot section of the "Bootloader 0x3C00" preset ends at byte 0x7FFF.
  LoadOrFail(Lines({DataRecord(0x7FF0, Bytes(16, 0xA0)), kEndRecord}));
  // The sixteen values run from 0xA0 at 0x7FF0 to 0xAF at 0x7FFF, so the last one sits on the top
  // address.
  EXPECT_EQ(image.bytes[0x7FFF], 0xAF);
  EXPECT_EQ(image.highestAddress, 0x7FFF);
}

// A segment value counts times 16, a linear one times 0x10000, and each base replaces the one
// before instead of adding to it. The last record therefore goes to 0x0080 * 16 + 0x7000 = 0x7800.
TEST(HexImage, BaseRecordsMoveTheDataThatFollows) {
  LoadOrFail(Lines({RecordText(0x02, 0, {0x07, 0x00}),  // segment 0x0700: base 0x7000
                    DataRecord(0x0010, {0xA1}),
                    RecordText(0x04, 0, {0x00, 0x00}),  // linear 0: base 0 again
                    DataRecord(0x0010, {0xB2}),
                    RecordText(0x02, 0, {0x00, 0x80}),  // segment 0x0080: base 0x0800
                    DataRecord(0x7000, {0xC3}), kEndRecord}));
  EXPECT_EQ(image.bytes[0x7010], 0xA1);
  EXPECT_EQ(image.bytes[0x0010], 0xB2);
  EXPECT_EQ(image.bytes[0x7800], 0xC3);
  EXPECT_EQ(BytesOtherThanFF(), 3);
  EXPECT_EQ(image.highestAddress, 0x7800);
}

TEST(HexImage, StartAddressRecordsStoreNothing) {
  LoadOrFail(Lines({RecordText(0x03, 0, {0x00, 0x00, 0x01, 0x00}),
                    RecordText(0x05, 0, {0x00, 0x00, 0x01, 0x00}), kEndRecord}));
  EXPECT_EQ(BytesOtherThanFF(), 0);
  EXPECT_EQ(image.highestAddress, 0);
}

TEST(HexImage, LinesAfterTheEndRecordAreNotRead) {
  // Either line after the end record would show if it were read: the data record would change byte
  // 0, and "garbage" has no record mark, so the load would fail.
  LoadOrFail(Lines({kEndRecord, DataRecord(0x0000, {0x01}), "garbage"}));
  EXPECT_EQ(BytesOtherThanFF(), 0);
}

TEST(HexImage, LowercaseDigitsReadAsTheirValue) {
  // The checksum holds for these bytes: 04 + 01 + AB + CD + FF = 0x27C, and 0x100 - 0x7C = 0x84.
  LoadOrFail(":0400000001abcdff84\r\n:00000001ff\r\n");
  EXPECT_EQ(image.bytes[0], 0x01);
  EXPECT_EQ(image.bytes[1], 0xAB);
  EXPECT_EQ(image.bytes[2], 0xCD);
  EXPECT_EQ(image.bytes[3], 0xFF);
}

class HexLineEnds : public testing::TestWithParam<const char*> {};

TEST_P(HexLineEnds, EveryLineBreakReadsTheSame) {
  const char* end = GetParam();
  test_support::HexMemoryView view;
  std::string text =
      DataRecord(0x0000, {0x01, 0x02}) + end + DataRecord(0x0040, {0x03}) + end + kEndRecord;
  ASSERT_TRUE(Load(text, view));  // no break after the last line
  // A "\r\n" taken as two breaks would put an empty line between the records, and the load refuses
  // those. The end record has no bytes, so its line is just the address and a blank.
  EXPECT_EQ(view.lines, (std::vector<std::string>{"0000  01 02", "0040  03", "0000 "}));
  ASSERT_TRUE(Load(text + end, view));  // with one
  EXPECT_EQ(image.bytes[0x40], 0x03);
}

INSTANTIATE_TEST_SUITE_P(Breaks, HexLineEnds, testing::Values("\r\n", "\n", "\r"),
                         [](const auto& info) {
                           // gtest accepts only letters, digits and underscores in a parameter
                           // name, so the break is spelled out: "\r\n" becomes "CrLf".
                           std::string name;
                           for (const char* c = info.param; *c; ++c)
                             name += *c == '\r' ? "Cr" : "Lf";
                           return name;
                         });

TEST(HexLineReader, KeepsABoundedPartOfAnEndlessLineAndFindsTheNextOne) {
  const std::string text = std::string(100000, 'x') + "\n:00000001FF";
  isp::HexTextReader reader(text);
  std::string line;
  ASSERT_EQ(reader.next(line), isp::LineRead::kLine);
  // What goes beyond the kept part is dropped but still consumed up to the break, or the next call
  // would return more of the x's instead of the end record.
  EXPECT_EQ(line.size(), isp::kHexLineKeep);
  ASSERT_EQ(reader.next(line), isp::LineRead::kLine);
  EXPECT_EQ(line, ":00000001FF");
  EXPECT_EQ(reader.next(line), isp::LineRead::kEnd);
}

TEST(HexLineReader, CrLfIsOneBreakAndLfCrIsTwo) {
  const std::string text = "a\r\nb\n\rc";
  isp::HexTextReader reader(text);
  std::string line;
  std::vector<std::string> got;
  while (reader.next(line) == isp::LineRead::kLine) got.push_back(line);
  // The "\n\r" gives two breaks with nothing between them, hence the empty string between "b" and
  // "c".
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "", "c"}));
}

TEST(HexDigits, HexPairToByteReadsBothCases) {
  struct Case {
    const char* text;
    int value;
  };
  for (const Case& c :
       {Case{"00", 0x00}, Case{"09", 0x09}, Case{"0A", 0x0A}, Case{"9F", 0x9F}, Case{"FF", 0xFF},
        Case{"ff", 0xFF}, Case{"aB", 0xAB}, Case{"c0", 0xC0}, Case{"7e", 0x7E}}) {
    EXPECT_EQ(isp::HexPairToByte(c.text), c.value) << c.text;
  }
}

TEST(HexDigits, ByteToHexPairWritesTwoCapitalDigitsForEveryByte) {
  for (int v = 0; v < 256; ++v) {
    const std::string pair = isp::ByteToHexPair(static_cast<std::uint8_t>(v));
    ASSERT_EQ(pair.size(), 2u);
    // The round trip below would also pass with small letters, since HexPairToByte reads both
    // cases. This check is what pins the capitals.
    EXPECT_EQ(pair.find_first_not_of("0123456789ABCDEF"), std::string::npos) << pair;
    EXPECT_EQ(isp::HexPairToByte(pair.c_str()), v);
  }
  EXPECT_EQ(isp::ByteToHexPair(0x0C), "0C");
  EXPECT_EQ(isp::ByteToHexPair(0xA0), "A0");
}

}  // namespace
