// The listing in Memo1 as the loader writes it, over a plain in-memory view.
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

// Uses EXPECT because a function that returns a value cannot contain ASSERT. After a failed load
// the caller still gets whatever was listed. The view is new for each call, while the image stays
// behind for the test to inspect.
std::vector<std::string> ListingOf(const std::vector<std::string>& records) {
  const std::string text = Lines(records);
  isp::HexTextReader reader(text);
  test_support::HexMemoryView view;
  EXPECT_TRUE(isp::LoadHexLines(reader, image, view));
  EXPECT_TRUE(view.messages.empty());
  return view.lines;
}

// "0100  00 01 02 ..." for `count` bytes counting up from `first`.
std::string ByteText(int count, int first) {
  // Each byte brings its own leading blank, so a caller that puts "1230 " in front gets the two
  // blanks between address and first byte.
  std::string text;
  for (int i = 0; i < count; ++i)
    text += " " + isp::ByteToHexPair(static_cast<std::uint8_t>(first + i));
  return text;
}

TEST(HexListing, EndRecordAloneIsListedAsItsHeader) {
  EXPECT_EQ(ListingOf({kEndRecord}), (std::vector<std::string>{"0000 "}));
  EXPECT_EQ(image.highestAddress, 0);
  EXPECT_TRUE(std::all_of(image.bytes.begin(), image.bytes.end(),
                          [](std::uint8_t b) { return b == 0xFF; }));
}

TEST(HexListing, FirstByteOfBothLinesStartsInColumnSeven) {
  EXPECT_EQ(ListingOf({DataRecord(0x0100, {0x0C, 0x94}), kEndRecord}),
            (std::vector<std::string>{"0100  0C 94", "0000 "}));
}

struct SplitCase {
  int count;
  std::vector<std::string> expected;
};

class HexListingSplit : public testing::TestWithParam<SplitCase> {};

// The second line starts with five blanks in place of the address and its blank, so its bytes
// stand under those of the first. It is never wrapped again: 40 bytes give 16 and 24, and 255, the
// most a count byte can state, give 16 and 239.
TEST_P(HexListingSplit, SixteenBytesOnTheHeaderLineTheRestOnOneMore) {
  const SplitCase& c = GetParam();
  std::vector<std::string> expected = c.expected;
  expected.push_back("0000 ");
  EXPECT_EQ(ListingOf({DataRecord(0x1230, Bytes(c.count)), kEndRecord}), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, HexListingSplit,
    testing::Values(SplitCase{16, {"1230 " + ByteText(16, 0)}},
                    SplitCase{17, {"1230 " + ByteText(16, 0), "     " + ByteText(1, 16)}},
                    SplitCase{32, {"1230 " + ByteText(16, 0), "     " + ByteText(16, 16)}},
                    SplitCase{40, {"1230 " + ByteText(16, 0), "     " + ByteText(24, 16)}},
                    SplitCase{255, {"1230 " + ByteText(16, 0), "     " + ByteText(239, 16)}}),
    [](const auto& info) { return "Bytes" + std::to_string(info.param.count); });

TEST(HexListing, SixteenByteLineIs53Characters) {
  const auto lines = ListingOf({DataRecord(0, Bytes(16)), kEndRecord});
  // Four address digits, one blank, then three characters for each byte: 4 + 1 + 16 * 3 = 53.
  EXPECT_EQ(lines.at(0).size(), 53u);
}

TEST(HexListing, AddressRecordsAreListedWithTheirBytes) {
  // The listing does not show the record type, so the first two lines look alike although one is
  // type 04 and the other 02.
  EXPECT_EQ(ListingOf({RecordText(0x04, 0, {0x00, 0x00}), RecordText(0x02, 0, {0x00, 0x00}),
                       RecordText(0x05, 0, {0x00, 0x00, 0x12, 0x34}), kEndRecord}),
            (std::vector<std::string>{"0000  00 00", "0000  00 00", "0000  00 00 12 34", "0000 "}));
}

TEST(HexListing, RecordsAreListedInFileOrder) {
  EXPECT_EQ(ListingOf({DataRecord(0x0200, {0xAA}), DataRecord(0x0000, {0xBB}), kEndRecord}),
            (std::vector<std::string>{"0200  AA", "0000  BB", "0000 "}));
}

TEST(HexListing, EmptyDataRecordIsListedAndTheLoadGoesOn) {
  // A count of zero must not be mistaken for the end of the file; the record after it is still
  // listed and stored.
  EXPECT_EQ(ListingOf({DataRecord(0x0040, {}), DataRecord(0x0000, {0x11}), kEndRecord}),
            (std::vector<std::string>{"0040 ", "0000  11", "0000 "}));
  EXPECT_EQ(image.bytes[0], 0x11);
}

// Each record takes one line and has its own index as address, so the first line left in a listing
// tells which record started it.
std::vector<std::string> OneLineRecords(int n) {
  std::vector<std::string> records;
  for (int k = 0; k < n; ++k) records.push_back(DataRecord(static_cast<std::uint16_t>(k), {0x5A}));
  return records;
}

TEST(HexListing, GrowsTo261LinesAndThe262ndRecordStartsItAgain) {
  // 261 data records fill 261 lines; the end record is the 262nd.
  auto records = OneLineRecords(261);
  records.push_back(kEndRecord);
  // The line count is checked before a record is added. At 261 lines the listing is emptied first,
  // so only the end record remains.
  EXPECT_EQ(ListingOf(records), (std::vector<std::string>{"0000 "}));

  records = OneLineRecords(262);
  records.push_back(kEndRecord);
  // Record 262 has index 261 = 0x0105. It finds 261 lines, starts the listing again, and the end
  // record follows it.
  EXPECT_EQ(ListingOf(records), (std::vector<std::string>{"0105  5A", "0000 "}));

  records = OneLineRecords(260);
  records.push_back(kEndRecord);
  // One record fewer leaves 260 lines when the end record arrives, so nothing is cleared and all
  // 261 stay.
  EXPECT_EQ(ListingOf(records).size(), 261u);
}

TEST(HexListing, TwoLineRecordsCountBothLinesTowardsTheLimit) {
  // 130 records of two lines = 260 lines, the 131st makes 262: the 132nd starts again.
  std::vector<std::string> records;
  // Seventeen bytes are the fewest that need a second line. Steps of 32 keep the records from
  // overlapping.
  for (int k = 0; k < 132; ++k)
    records.push_back(DataRecord(static_cast<std::uint16_t>(32 * k), Bytes(17)));
  records.push_back(kEndRecord);
  const auto lines = ListingOf(records);
  // Two lines of record 132 and one of the end record. The check has to stop the test here,
  // because the next line indexes into the vector.
  ASSERT_EQ(lines.size(), 3u);
  // 32 * 131 = 4192 = 0x1060. Record 131 still found 260 lines and was added whole, so the listing
  // can reach 262 lines before it is cleared.
  EXPECT_EQ(lines[0].substr(0, 5), "1060 ");  // record 132 at 32 * 131
}

}  // namespace
