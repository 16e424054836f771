// Files the loader must refuse: the load fails, the message names the line
// and the fault, and nothing of the bad line reaches FlashImage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isp/hex_line_reader.h"
#include "isp/hex_load_lines.h"
#include "tests/isp_hex/hex_record_text.h"
#include "tests/support/view_fakes.h"

namespace {

using isp_test::Bytes;
using isp_test::DataRecord;
using isp_test::kEndRecord;
using isp_test::Lines;
using isp_test::RecordText;

// A good first line, so that every bad line below is line 2.
const std::string kGood = DataRecord(0x0000, {0x0C, 0x94});

// The name becomes part of the test's name, and the message is compared in full, so any change to
// the loader's wording has to be made here too.
struct BadFile {
  const char* name;
  std::string text;
  std::string message;
};

std::vector<BadFile> BadFiles() {
  std::string checksum = DataRecord(0x0010, Bytes(16));
  // Swaps the last checksum digit for one that surely differs and is still a hex digit, so the
  // checksum is the only fault in the line.
  checksum.back() = checksum.back() == '0' ? '1' : '0';
  std::string lowerG = DataRecord(0x0010, {0x12, 0x34});
  // Index 9 is the first data digit, after the mark, two count, four address and two type digits.
  // The message counts characters from 1 and so says 10.
  lowerG[9] = 'g';
  // All zeros state a count of 00, which calls for ten digits after the mark; everything beyond
  // those is too much.
  const std::string longLine = ":" + std::string(5000, '0');
  return {
      {"BadChecksum", Lines({kGood, checksum, kEndRecord}), "Zeile 2: Prüfsumme falsch"},
      {"NoRecordMark", Lines({kGood, DataRecord(0x10, {1}).substr(1), kEndRecord}),
       "Zeile 2: Satz beginnt nicht mit \":\""},
      {"SemicolonMark", Lines({kGood, ";" + DataRecord(0x10, {1}).substr(1), kEndRecord}),
       "Zeile 2: Satz beginnt nicht mit \":\""},
      {"NotAHexDigit", Lines({kGood, lowerG, kEndRecord}),
       "Zeile 2: Zeichen 10 ist keine Hexziffer"},
      {"TrailingBlank", Lines({kGood, DataRecord(0x10, {1}) + " ", kEndRecord}),
       "Zeile 2: Zeichen 14 ist keine Hexziffer"},
      {"EmptyLine", Lines({kGood, "", kEndRecord}), "Zeile 2: Satz zu kurz für seine Felder"},
      {"ShorterThanTheFixedFields", Lines({kGood, ":0000", kEndRecord}),
       "Zeile 2: Satz zu kurz für seine Felder"},
      {"CountBeyondTheLine", Lines({kGood, ":10001000000102030405060708FF", kEndRecord}),
       "Zeile 2: Satz zu kurz für seine Felder"},
      {"CountBelowTheLine", Lines({kGood, DataRecord(0x10, {1, 2}) + "00", kEndRecord}),
       "Zeile 2: Satz länger als seine Byteanzahl"},
      {"LineOfThousandsOfCharacters", Lines({kGood, longLine, kEndRecord}),
       "Zeile 2: Satz länger als seine Byteanzahl"},
      {"UnknownType", Lines({kGood, RecordText(0x06, 0, {1}), kEndRecord}),
       "Zeile 2: unbekannte Satzart 06"},
      {"EndRecordWithData", Lines({kGood, RecordText(0x01, 0, {0}), kEndRecord}),
       "Zeile 2: falsche Byteanzahl für Satzart 01"},
      {"BaseRecordOfThreeBytes", Lines({kGood, RecordText(0x04, 0, {0, 0, 0}), kEndRecord}),
       "Zeile 2: falsche Byteanzahl für Satzart 04"},
      {"DataAtTheFirstAddressBeyondFlash", Lines({kGood, DataRecord(0x8000, {1}), kEndRecord}),
       "Zeile 2: Adresse 0x8000 liegt außerhalb des Flash (0x0000 bis 0x7FFF)"},
      {"DataRunningOverTheTop", Lines({kGood, DataRecord(0x7FF8, Bytes(16)), kEndRecord}),
       "Zeile 2: Adresse 0x8000 liegt außerhalb des Flash (0x0000 bis 0x7FFF)"},
      {"DataRunningOverTheTopOf16Bits", Lines({kGood, DataRecord(0xFFF8, Bytes(16)), kEndRecord}),
       "Zeile 2: Adresse 0xFFF8 liegt außerhalb des Flash (0x0000 bis 0x7FFF)"},
      {"LinearBaseAbove64K",
       Lines({kGood, RecordText(0x04, 0, {0x00, 0x01}), DataRecord(0x0000, {1}), kEndRecord}),
       "Zeile 3: Adresse 0x10000 liegt außerhalb des Flash (0x0000 bis 0x7FFF)"},
      {"LinearBaseNearTheTopOf32Bits",
       Lines({kGood, RecordText(0x04, 0, {0xFF, 0xFF}), DataRecord(0xFFFF, {1, 2}), kEndRecord}),
       "Zeile 3: Adresse 0xFFFFFFFF liegt außerhalb des Flash (0x0000 bis 0x7FFF)"},
      {"SegmentBaseBeyondFlash",
       Lines({kGood, RecordText(0x02, 0, {0x08, 0x00}), DataRecord(0x0000, {1}), kEndRecord}),
       "Zeile 3: Adresse 0x8000 liegt außerhalb des Flash (0x0000 bis 0x7FFF)"},
      {"NoEndRecord", Lines({kGood}), "Die Datei endet nach Zeile 1 ohne Ende-Satz (:00000001FF)"},
  };
}

// gtest finds this by argument-dependent lookup and prints the case name in its reports; without
// it the struct would appear as a dump of raw bytes.
void PrintTo(const BadFile& file, std::ostream* out) {
  *out << file.name;
}

class HexMalformed : public testing::TestWithParam<BadFile> {};

TEST_P(HexMalformed, FailsWithAMessageNamingTheLineAndStoresNothingOfIt) {
  const BadFile& file = GetParam();
  isp::HexTextReader reader(file.text);
  test_support::HexMemoryView view;
  isp::FlashImage image;
  EXPECT_FALSE(isp::LoadHexLines(reader, image, view));
  // Comparing with a one-element vector also checks that the loader reports once, not a second
  // time for the same file.
  EXPECT_EQ(view.messages, std::vector<std::string>{file.message});
  // Only the good first line got into the image.
  EXPECT_EQ(image.bytes[0], 0x0C);
  EXPECT_EQ(image.bytes[1], 0x94);
  // Starts behind the two good bytes. It also catches a record that is stored in part: of the
  // sixteen bytes from 0x7FF8, eight would still fit. ASSERT ends the loop at the first wrong byte
  // instead of reporting thousands.
  for (int a = 2; a < isp::kFlashSize; ++a) ASSERT_EQ(image.bytes[a], 0xFF) << "address " << a;
  // The good line reaches address 1, so a higher value would mean that a refused record had been
  // counted.
  EXPECT_LE(image.highestAddress, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, HexMalformed, testing::ValuesIn(BadFiles()),
                         [](const testing::TestParamInfo<BadFile>& info) {
                           // These names must be unique and made of letters, digits or
                           // underscores, or gtest refuses to register the cases.
                           return info.param.name;
                         });

TEST(HexMalformedEmpty, EmptyFileFails) {
  const std::string text;
  isp::HexTextReader reader(text);
  test_support::HexMemoryView view;
  isp::FlashImage image;
  EXPECT_FALSE(isp::LoadHexLines(reader, image, view));
  // With no line read there is no number to give, so the text differs from that of a file that has
  // lines but lacks its end record.
  EXPECT_EQ(view.messages,
            std::vector<std::string>{"Die Datei ist leer: kein Ende-Satz (:00000001FF)"});
  EXPECT_EQ(image.highestAddress, 0);
}

TEST(HexMalformed, ReadingStopsAtTheFirstBadLine) {
  // Data after the bad line is never read into the image.
  std::string bad = DataRecord(0x0020, {1});
  // The same digit swap as in BadFiles, so the record is sound except for its checksum.
  bad.back() = bad.back() == '0' ? '1' : '0';
  const std::string text = Lines({kGood, bad, DataRecord(0x0100, {0x77}), kEndRecord});
  isp::HexTextReader reader(text);
  test_support::HexMemoryView view;
  isp::FlashImage image;
  EXPECT_FALSE(isp::LoadHexLines(reader, image, view));
  // The record for 0x0100 is well formed and would have stored 0x77 here had the loader skipped
  // the bad line and gone on.
  EXPECT_EQ(image.bytes[0x0100], 0xFF);
  // The refused record is not listed either, and the failure leaves the lines listed before it in
  // place.
  EXPECT_EQ(view.lines, std::vector<std::string>{"0000  0C 94"});
}

}  // namespace
