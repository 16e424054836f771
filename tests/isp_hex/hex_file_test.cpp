// LoadHexFile end to end: the dialog, opening the file, and a HEX file made
// by a real toolchain compared with srec_cat's reading of the same file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "isp/hex_loader.h"
#include "tests/isp_hex/hex_record_text.h"
#include "tests/support/view_fakes.h"

namespace fs = std::filesystem;

namespace {

// The image this file's loads fill; every load clears it first.
isp::FlashImage loaded;

using isp_test::DataRecord;
using isp_test::kEndRecord;
using isp_test::Lines;

// Gives each test a folder of its own, removed afterwards. The image is not part of the fixture:
// it is shared by the whole file, so a test that relies on its contents loads them first.
class HexFile : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hexfile-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and so needs the string's writable buffer. dir_ is set
    // only once that has worked, so TearDown cannot delete a folder that was not made here.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // remove_all deletes symlinks themselves and does not follow them, so the link to /dev/zero goes
  // and the device stays.
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    // Binary mode keeps the line ends exactly as the test gives them, and the temporary stream is
    // closed before the path is handed on.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  fs::path dir_;
};

// A file that cannot be opened gives an empty vector, so callers check the size before they
// compare.
std::vector<std::uint8_t> ReadBinary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns a copy, which a test can keep and compare after a later load has had its chance to
// change the image.
std::vector<std::uint8_t> Image() {
  return {loaded.bytes.begin(), loaded.bytes.end()};
}

TEST_F(HexFile, LoadsTheChosenFileAndAsksWithStarDotHex) {
  test_support::HexMemoryView view;
  view.dialogAnswer = write("a.hex", Lines({DataRecord(0x0010, {0x5A}), kEndRecord}));
  ASSERT_TRUE(isp::LoadHexFile(loaded, view));
  EXPECT_EQ(view.dialogRequests, std::vector<std::string>{"*.hex"});
  EXPECT_EQ(loaded.bytes[0x10], 0x5A);
  // The listing has a row per record, its address and then its data; the end record has address
  // 0000 and no data.
  EXPECT_EQ(view.lines, (std::vector<std::string>{"0010  5A", "0000 "}));
}

TEST_F(HexFile, CancelOrUnopenableFileChangesNothingAndSaysNothing) {
  test_support::HexMemoryView view;
  view.dialogAnswer = write("a.hex", Lines({DataRecord(0x0010, {0x5A}), kEndRecord}));
  ASSERT_TRUE(isp::LoadHexFile(loaded, view));
  const auto image = Image();
  const auto lines = view.lines;

  // An empty answer stands for the cancelled dialog. The same view is used for all three loads, so
  // its request count reaches 3 and its lines are still those of the first load.
  view.dialogAnswer.reset();
  EXPECT_FALSE(isp::LoadHexFile(loaded, view));
  view.dialogAnswer = (dir_ / "missing.hex").string();
  EXPECT_FALSE(isp::LoadHexFile(loaded, view));

  EXPECT_EQ(view.dialogRequests.size(), 3u);
  EXPECT_EQ(Image(), image);
  EXPECT_EQ(loaded.highestAddress, 0x10);
  EXPECT_EQ(view.lines, lines);
  EXPECT_TRUE(view.messages.empty());
}

// Whatever the chosen path is, the load ends at once: no hang on a FIFO, no
// endless read of /dev/zero, no 2 GB read, and the message names the path.
TEST_F(HexFile, AnythingButARegularFileIsRefusedWithoutReadingIt) {
  // Nobody opens the other end of this FIFO, so simply opening it for reading would block for
  // good.
  const std::string fifo = (dir_ / "pipe.hex").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = (dir_ / "zero.hex").string();
  // The link has an ordinary .hex name; the refusal has to come from the type of what it points
  // to.
  fs::create_symlink("/dev/zero", zero);
  const std::string huge = (dir_ / "huge.hex").string();
  { std::ofstream out(huge, std::ios::binary); }
  // resize_file needs an existing file, hence the empty one made and closed just before. 2 << 30
  // is the 2147483648 in the expected message.
  fs::resize_file(huge, 2ull << 30);  // sparse: costs no disk
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {dir_.string(), dir_.string() + " ist ein Ordner, keine HEX-Datei"},
      {fifo, fifo + " ist eine FIFO, keine HEX-Datei"},
      {"/dev/zero", "/dev/zero ist ein Gerät, keine HEX-Datei"},
      {zero, zero + " ist ein Gerät, keine HEX-Datei"},
      {huge, huge + " ist mit 2147483648 Bytes zu groß für eine HEX-Datei des 32-KB-Flash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A fresh view for each case, so messages and clears start from nothing.
    test_support::HexMemoryView view;
    view.dialogAnswer = c.path;
    const isp::HexLoadResult result = isp::LoadHexFile(loaded, view);
    // The kind is checked, not just failure, because a cancelled dialog also counts as false.
    EXPECT_EQ(result.kind, isp::HexLoadResult::kRefused);
    EXPECT_EQ(view.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(view.clears, 0) << "the listing of the last load stays";
  }
}

TEST_F(HexFile, ASymlinkToAHexFileLoadsIt) {
  const std::string target = write("real.hex", Lines({DataRecord(0x0010, {0x5A}), kEndRecord}));
  const std::string link = (dir_ / "link.hex").string();
  fs::create_symlink(target, link);
  test_support::HexMemoryView view;
  // The counterpart to the link to /dev/zero: links are followed, and a regular file behind one is
  // accepted.
  view.dialogAnswer = link;
  EXPECT_TRUE(isp::LoadHexFile(loaded, view));
  EXPECT_EQ(loaded.bytes[0x10], 0x5A);
}

TEST_F(HexFile, BadFileFailsWithItsMessage) {
  test_support::HexMemoryView view;
  // The record's bytes 01 00 00 00 01 add up to 0x02, so the right checksum would be 0xFE; FF is
  // off by one.
  view.dialogAnswer = write("bad.hex", ":0100000001FF\r\n:00000001FF\r\n");
  EXPECT_FALSE(isp::LoadHexFile(loaded, view));
  EXPECT_EQ(view.messages, std::vector<std::string>{"Zeile 1: Prüfsumme falsch"});
}

// The objcopy output, and srec_cat's rewritings of it with linear (04) and
// segment (02) address records, all load to exactly srec_cat's own image.
class ToolchainHex : public testing::TestWithParam<const char*> {};

TEST_P(ToolchainHex, LoadsToTheImageSrecCatReads) {
  const std::string dir = HEX_FIXTURE_DIR;
  test_support::HexMemoryView view;
  view.dialogAnswer = dir + "/" + GetParam();
  ASSERT_TRUE(isp::LoadHexFile(loaded, view))
      << (view.messages.empty() ? "" : view.messages.front());
  const auto reference = ReadBinary(dir + "/blink_with_boot.ref.bin");
  // Checked first, so that a missing or short reference is reported as such and not as a wrong
  // image.
  ASSERT_EQ(reference.size(), static_cast<std::size_t>(isp::kFlashSize));
  // Compares all 32 KB, including the bytes the HEX file does not set.
  EXPECT_TRUE(Image() == reference);
  EXPECT_EQ(loaded.highestAddress, 0x7FFF);  // the boot block ends at the top of the flash
}

INSTANTIATE_TEST_SUITE_P(Files, ToolchainHex,
                         testing::Values("blink_with_boot.hex", "blink_with_boot.linear.hex",
                                         "blink_with_boot.segment.hex",
                                         "blink_with_boot.lowercase.hex"),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so blink_with_boot.linear.hex becomes
                           // blink_with_boot_linear_hex.
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

}  // namespace
