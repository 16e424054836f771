// Files read for the command line's EEPROM: an EEPROM file (.eep, from 0,
// or at avr-gcc's 0x810000) and a whole program's HEX file (flash at 0,
// EEPROM at 0x810000). The window's loader keeps its rule: flash only.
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

// The linear base record that puts what follows at 0x810000 (0x0081 << 16).
const std::string kEepromBase = RecordText(0x04, 0, {0x00, 0x81});
// Base 0x0082 << 16 = 0x820000, the region the loader answers with its message about fuses, lock
// bits and signature.
const std::string kFuseBase = RecordText(0x04, 0, {0x00, 0x82});
// Base 0 brings the address back down to the flash after kEepromBase has raised it.
const std::string kFlashBase = RecordText(0x04, 0, {0x00, 0x00});

struct Loaded {
  bool ok = false;
  isp::FlashImage flash;
  isp::EepromImage eeprom;
  std::vector<std::string> messages;
};

// Without withFlash the destination's flash pointer is null, which makes the loader read the text
// as an EEPROM file: data from 0 then goes to the EEPROM. The images and messages are returned by
// value, so a test can look at them after the reader and view are gone.
Loaded Load(const std::string& text, bool withFlash) {
  Loaded loaded;
  isp::HexTextReader reader(text);
  test_support::HexMemoryView view;
  loaded.ok = isp::LoadHexLines(
      reader, isp::HexDestination{withFlash ? &loaded.flash : nullptr, &loaded.eeprom}, view);
  loaded.messages = view.messages;
  return loaded;
}

TEST(HexEeprom, AnEepromFileFromZeroOrFromItsFileBaseFillsTheSameBytes) {
  for (const std::string& text :
       {Lines({DataRecord(0x0010, Bytes(4, 0x41)), kEndRecord}),
        Lines({kEepromBase, DataRecord(0x0010, Bytes(4, 0x41)), kEndRecord})}) {
    const Loaded loaded = Load(text, false);
    ASSERT_TRUE(loaded.ok) << loaded.messages.front();
    EXPECT_EQ(loaded.eeprom.loaded.count(), 4u);
    EXPECT_TRUE(loaded.eeprom.loaded.test(0x10) && loaded.eeprom.loaded.test(0x13));
    // Bytes(4, 0x41) counts up, 0x41 to 0x44, so the last of the four lands at 0x13 and 0x14 keeps
    // the blank value 0xFF.
    EXPECT_EQ(loaded.eeprom.bytes[0x13], 0x44);
    EXPECT_EQ(loaded.eeprom.bytes[0x14], 0xFF);
    // Pages are counted from address 0 and not from the first loaded byte: 0x00 to 0x13 are 20
    // bytes, five pages of four.
    EXPECT_EQ(loaded.eeprom.pageCount(), 5);
  }
}

TEST(HexEeprom, AWholeProgramsFileFillsBothMemories) {
  // The EEPROM record covers 0x8103FE and 0x8103FF, the last two bytes that still have a place
  // there.
  const Loaded loaded = Load(Lines({DataRecord(0x0000, Bytes(16, 0x10)), kEepromBase,
                                    DataRecord(0x03FE, {0xAB, 0xCD}), kEndRecord}),
                             true);
  ASSERT_TRUE(loaded.ok) << loaded.messages.front();
  EXPECT_EQ(loaded.flash.loaded.count(), 16u);
  // Data for the EEPROM must not move the flash's highest address, which stays at the end of the
  // 16 flash bytes.
  EXPECT_EQ(loaded.flash.highestAddress, 0x0F);
  EXPECT_EQ(loaded.eeprom.loaded.count(), 2u);
  EXPECT_EQ(loaded.eeprom.bytes[0x3FF], 0xCD);
}

TEST(HexEeprom, EachByteWithoutAPlaceIsRefusedWithItsLine) {
  struct Row {
    const char* what;
    bool withFlash;
    std::vector<std::string> records;
    const char* message;
  };
  // Each message names the first byte without a place, not the start of its record: 8 bytes from
  // 0x03FC reach 0x0400 with the fifth, 16 bytes from 0x7FF8 reach 0x8000 with the ninth. Base
  // records count as lines too. A file mixing both memories is refused at the record that brings
  // in the second one, whichever comes first.
  const std::vector<Row> rows = {
      {"an EEPROM file beyond 0x3FF",
       false,
       {DataRecord(0x03FC, Bytes(8))},
       "Zeile 1: Adresse 0x0400 liegt außerhalb des EEPROM (0x0000 bis 0x03FF)"},
      {"an EEPROM file far beyond",
       false,
       {DataRecord(0x1000, Bytes(1))},
       "Zeile 1: Adresse 0x1000 liegt außerhalb des EEPROM (0x0000 bis 0x03FF)"},
      {"beyond the EEPROM at its file base",
       false,
       {kEepromBase, DataRecord(0x03FC, Bytes(8))},
       "Zeile 2: Adresse 0x810400 liegt außerhalb des EEPROM (0x810000 bis 0x8103FF)"},
      {"an EEPROM file with a flash part",
       false,
       {DataRecord(0x0000, Bytes(4)), kEepromBase, DataRecord(0x0000, Bytes(4))},
       "Zeile 3: Daten ab 0x0000 und ab 0x810000: Flash und EEPROM in einer Datei, keine "
       "EEPROM-Datei"},
      {"the same the other way round",
       false,
       {kEepromBase, DataRecord(0x0000, Bytes(4)), kFlashBase, DataRecord(0x0000, Bytes(4))},
       "Zeile 4: Daten ab 0x0000 und ab 0x810000: Flash und EEPROM in einer Datei, keine "
       "EEPROM-Datei"},
      {"a whole program beyond the flash",
       true,
       {DataRecord(0x7FF8, Bytes(16))},
       "Zeile 1: Adresse 0x8000 liegt außerhalb des Flash (0x0000 bis 0x7FFF)"},
      {"a whole program beyond the EEPROM",
       true,
       {kEepromBase, DataRecord(0x0400, Bytes(1))},
       "Zeile 2: Adresse 0x810400 liegt außerhalb des EEPROM (0x810000 bis 0x8103FF)"},
      {"a whole program's fuses",
       true,
       {kFuseBase, DataRecord(0x0000, {0xBF, 0xDF})},
       "Zeile 2: Adresse 0x820000: Fuses, Lock-Bits oder Signatur (avr-gcc .fuse, .lock, "
       ".signature) schreibt torvik nicht aus einer Datei (avr-objcopy -R .fuse -R .lock -R "
       ".signature lässt sie weg)"},
  };
  for (const Row& row : rows) {
    // The end record completes each file, so the row's own records are the only reason for a
    // refusal.
    std::vector<std::string> records = row.records;
    records.push_back(kEndRecord);
    const Loaded loaded = Load(Lines(records), row.withFlash);
    EXPECT_FALSE(loaded.ok) << row.what;
    // Comparing the whole list also checks that the load stops at one message.
    EXPECT_EQ(loaded.messages, std::vector<std::string>{row.message}) << row.what;
  }
}

TEST(HexEeprom, TheWindowsLoaderStillTakesOnlyTheFlash) {
  const std::string text = Lines({kEepromBase, DataRecord(0x0000, Bytes(4)), kEndRecord});
  isp::HexTextReader reader(text);
  test_support::HexMemoryView view;
  isp::FlashImage image;
  // The overload that takes a FlashImage has no EEPROM to fill. Only the base record tells this
  // data from flash data: its low 16 bits are 0x0000, so a loader that dropped the upper half
  // would write it to the start of the flash.
  EXPECT_FALSE(isp::LoadHexLines(reader, image, view));
  EXPECT_EQ(view.messages, std::vector<std::string>{"Zeile 2: Adresse 0x810000 liegt außerhalb "
                                                    "des Flash (0x0000 bis 0x7FFF)"});
}

}  // namespace
