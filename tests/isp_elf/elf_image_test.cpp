// avr-gcc's ELF files as the board tool reads them: the flash is byte for
// byte what avr-objcopy's HEX file of the same build gives, .eeprom goes to
// the EEPROM, and a file that is no ATmega32 program is refused with its
// reason before anything is stored.
#include "isp/elf_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "isp/hex_line_reader.h"
#include "isp/hex_load_lines.h"
#include "tests/support/view_fakes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, not an error; the tests notice it when the
// reader refuses the empty input or the size check fails.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// EXPECT is used because GoogleTest's ASSERT macros need a function returning void; after a failed
// load the image is still returned and the comparison goes on.
isp::FlashImage HexFlash(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  const std::string text(bytes.begin(), bytes.end());
  isp::HexTextReader reader(text);
  test_support::HexMemoryView view;
  isp::FlashImage image;
  EXPECT_TRUE(isp::LoadHexLines(reader, image, view)) << path;
  return image;
}

struct Read {
  bool ok = false;
  isp::FlashImage flash;
  isp::EepromImage eeprom;
  isp::ElfNotes notes;
  std::string error;
};

// Each call starts from a fresh Read, so no bytes, notes or error text carry over from an earlier
// file.
Read ReadElf(const Bytes& file) {
  Read read;
  read.ok = isp::ReadElfImage(file, read.flash, read.eeprom, &read.notes, &read.error);
  return read;
}

TEST(ElfImage, TheFlashIsByteForByteWhatTheHexFileOfTheSameBuildGives) {
  for (const auto& [elf, hex] : {std::pair{DEMO_ELF, DEMO_HEX}, std::pair{ECHO_ELF, ECHO_HEX}}) {
    const Read read = ReadElf(ReadFile(elf));
    ASSERT_TRUE(read.ok) << elf << ": " << read.error;
    const isp::FlashImage fromHex = HexFlash(hex);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole image.
    EXPECT_TRUE(read.flash.bytes == fromHex.bytes) << elf;
    // Equal bytes alone would not tell a stored byte from an untouched one of the same value, so
    // the loaded marks must agree too.
    EXPECT_TRUE(read.flash.loaded == fromHex.loaded) << elf;
    EXPECT_EQ(read.flash.highestAddress, fromHex.highestAddress) << elf;
    EXPECT_TRUE(read.notes.flash);
  }
}

TEST(ElfImage, EepromSectionGoesToTheEepromFromAddressZero) {
  const Read demo = ReadElf(ReadFile(DEMO_ELF));
  EXPECT_FALSE(demo.notes.eeprom);
  EXPECT_TRUE(demo.eeprom.empty());

  const Read echo = ReadElf(ReadFile(ECHO_ELF));
  ASSERT_TRUE(echo.ok) << echo.error;
  EXPECT_TRUE(echo.notes.eeprom);
  const std::string text = "Hallo aus dem EEPROM";
  // The text has 20 characters and its closing NUL is stored as well, so 21 bytes count as loaded:
  // 0 to 19 the text, 20 the NUL. Byte 21 is the first one left at 0xFF.
  EXPECT_EQ(echo.eeprom.loaded.count(), text.size() + 1);
  EXPECT_EQ(std::string(echo.eeprom.bytes.begin(), echo.eeprom.bytes.begin() + 20), text);
  EXPECT_EQ(echo.eeprom.bytes[20], 0x00);
  EXPECT_EQ(echo.eeprom.bytes[21], 0xFF);
}

TEST(ElfImage, DataLoadsAfterTheCodeAndTheFusesAreNamedNotWritten) {
  const Read read = ReadElf(ReadFile(FUSE_ELF));
  ASSERT_TRUE(read.ok) << read.error;
  // .data (7, 8, 9 and a byte that makes it even) is stored in the flash
  // right after .text, from where the start-up code copies it to the RAM.
  const int last = read.flash.highestAddress;
  // The padding byte sits at the highest address, so 7, 8 and 9 are found 3, 2 and 1 below it.
  EXPECT_EQ(read.flash.bytes[last - 3], 7);
  EXPECT_EQ(read.flash.bytes[last - 2], 8);
  EXPECT_EQ(read.flash.bytes[last - 1], 9);
  // As many loaded bytes as addresses from 0 to the highest means that there is no gap between
  // code and data.
  EXPECT_EQ(read.flash.loaded.count(), static_cast<std::size_t>(last + 1));
  EXPECT_EQ(read.eeprom.loaded.count(), 4u);
  EXPECT_EQ(read.eeprom.bytes[3], 4);
  // The list must match exactly: the signature section is in this file too, but is not reported as
  // unwritten.
  EXPECT_EQ(read.notes.unwritten, std::vector<std::string>{".fuse"});
}

// The ELF32 header's and program headers' fields the table changes.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  // Bytes are promoted to int before the shift; the cast keeps a top byte of 0x80 or more out of
  // the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  // Lowest byte first, as in the file: 0x7F80 becomes 80 7F 00 00.
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The program header whose segment runs at `vaddr`: its offset in the file.
std::size_t SegmentAt(const Bytes& b, std::uint32_t vaddr) {
  // ELF32 header fields: 0x1C holds the offset of the program header table, 0x2A the size of one
  // entry and 0x2C their number.
  const std::uint32_t phoff = Get32(b, 0x1C);
  const std::size_t size = b[0x2A] | b[0x2B] << 8;
  const std::size_t count = b[0x2C] | b[0x2D] << 8;
  for (std::size_t k = 0; k < count; ++k) {
    // Offset 8 in an entry is the virtual address. The load address follows at offset 12, which is
    // why the table below writes to the result plus 12.
    if (Get32(b, phoff + k * size + 8) == vaddr) return phoff + k * size;
  }
  // The failure is recorded without stopping, so the caller still patches, then near the start of
  // the file; the test has failed by then.
  ADD_FAILURE() << "no segment at " << vaddr;
  return 0;
}

// Overwrites the first match in place. Both texts must have the same length, since a longer one
// would run over the bytes behind it and a shorter one would leave a tail. The ASSERT leaves only
// this function, not the calling test.
void ReplaceText(Bytes& b, const std::string& fromText, const std::string& toText) {
  const Bytes from(fromText.begin(), fromText.end());
  const Bytes to(toText.begin(), toText.end());
  const auto at = std::search(b.begin(), b.end(), from.begin(), from.end());
  ASSERT_NE(at, b.end()) << fromText;
  std::copy(to.begin(), to.end(), at);
}

TEST(ElfImage, RefusesWhatIsNoAtmega32ProgramWithItsReason) {
  const Bytes echo = ReadFile(ECHO_ELF);
  const Bytes fused = ReadFile(FUSE_ELF);
  ASSERT_GT(echo.size(), 0x40u);
  struct Row {
    const char* what;
    // Damages a private copy of the file in one respect, so the refusal can be traced to that
    // change.
    std::function<void(Bytes&)> change;
    // Null where the full message is not compared; those two rows are checked by a part of their
    // text further down.
    const char* error;
    // Set for the row that needs a signature to replace; it starts from the fuse build instead of
    // the echo build.
    bool withSignature = false;
  };
  // Writing to a segment's offset 12 moves only where it is loaded, not where it runs. Code moved
  // to 0x7F80 has 128 bytes left before the flash ends at 0x7FFF. The 21 EEPROM bytes moved to
  // 0x8103F0 reach 0x810404, past the last address 0x8103FF. The signature lies in the file lowest
  // byte first, so 02 95 1E is the chip 1E 95 02.
  const std::vector<Row> rows = {
      {"another machine", [](Bytes& b) { Put16(b, 18, 3); },
       "ein Programm für eine andere Maschine (ELF e_machine 3), nicht für AVR"},
      {"64-bit", [](Bytes& b) { b[4] = 2; },
       "keine 32-Bit-ELF-Datei in Little-Endian, wie avr-gcc sie schreibt"},
      {"big-endian", [](Bytes& b) { b[5] = 2; },
       "keine 32-Bit-ELF-Datei in Little-Endian, wie avr-gcc sie schreibt"},
      {"an object file", [](Bytes& b) { Put16(b, 16, 1); },
       "kein gelinktes Programm (eine Objektdatei? avr-gcc ohne -c aufrufen)"},
      {"another AVR core", [](Bytes& b) { Put32(b, 36, 6); },
       "für die AVR-Familie avr6 gebaut; der ATmega32 ist ein avr5 (avr-gcc -mmcu=atmega32)"},
      {"another device", [](Bytes& b) { ReplaceText(b, "atmega32", "atmega16"); },
       "für den atmega16 gebaut (avr-gcc -mmcu=atmega16), nicht für den ATmega32 "
       "(-mmcu=atmega32)"},
      {"code beyond the flash", [](Bytes& b) { Put32(b, SegmentAt(b, 0) + 12, 0x7F80); }, nullptr},
      {"data over the code", [](Bytes& b) { Put32(b, SegmentAt(b, 0x800060) + 12, 0x10); },
       nullptr},
      {"data without a place in the flash",
       [](Bytes& b) { Put32(b, SegmentAt(b, 0x800060) + 12, 0x800060); },
       "Abschnitt .data liegt im RAM (0x800060) und hat keine Ladeadresse im Flash"},
      {"EEPROM data beyond the EEPROM",
       [](Bytes& b) { Put32(b, SegmentAt(b, 0x810000) + 12, 0x8103F0); },
       "Abschnitt .eeprom (0x8103F0 bis 0x810404) passt nicht ins EEPROM (0x810000 bis "
       "0x8103FF)"},
      {"truncated before its section headers", [](Bytes& b) { b.resize(b.size() / 2); },
       "die Datei endet vor ihren Abschnittsköpfen (abgeschnitten?)"},
      {"truncated in its code", [](Bytes& b) { b.resize(0x100); },
       "die Datei endet vor ihren Abschnittsköpfen (abgeschnitten?)"},
      {"no ELF at all", [](Bytes& b) { b[1] = 'X'; }, "keine ELF-Datei"},
      {"another chip's signature", [](Bytes& b) { ReplaceText(b, "\x02\x95\x1E", "\x0F\x95\x1E"); },
       "für einen Chip mit der Signatur 1E 95 0F gebaut, nicht für den ATmega32 (1E 95 02)", true},
  };
  for (const Row& row : rows) {
    Bytes file = row.withSignature ? fused : echo;
    row.change(file);
    const Read read = ReadElf(file);
    EXPECT_FALSE(read.ok) << row.what;
    // Checked for each row, so a refusal without a reason fails even where no full text is given.
    EXPECT_FALSE(read.error.empty()) << row.what;
    if (row.error != nullptr) {
      EXPECT_EQ(read.error, row.error) << row.what;
    }
    // These two checks find their row by its name; renaming the row in the table without changing
    // it here would skip the check silently.
    if (std::string(row.what) == "code beyond the flash") {
      EXPECT_NE(read.error.find("passt nicht in den Flash (0x0000 bis 0x7FFF)"), std::string::npos)
          << read.error;
    }
    if (std::string(row.what) == "data over the code") {
      EXPECT_NE(read.error.find("Abschnitt .data überdeckt bei 0x0010 einen anderen"),
                std::string::npos)
          << read.error;
    }
  }
}

}  // namespace
