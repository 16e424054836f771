// A claim on the libusb stand-in takes the board folder's board.lock, as the
// virtual-board process does. When it cannot for another reason than a
// holder (a FIFO or a folder planted at board.lock, a read-only folder,
// another user's folder), libftdi1 turns every refused claim into the same
// "unable to claim usb device": the stand-in says the real cause on stderr.
#include <gtest/gtest.h>
#include <libusb.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/odd_files.h"
#include "tests/support/temp_folder.h"
#include "virtualboard/ft232r_usb/emulated_usb_bus.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One chip on the folder, opened as libftdi1 opens it; the claim is the
// test's.
class ClaimOnFolder {
 public:
  explicit ClaimOnFolder(const fs::path& folder) {
    vboard::TheEmulatedUsbBus().clear();
    vboard::TheEmulatedUsbBus().plug(folder, "VB000001");
    if (libusb_init(&ctx_) != 0) return;
    handle_ = libusb_open_device_with_vid_pid(ctx_, 0x0403, 0x6001);
    if (handle_ != nullptr) libusb_set_auto_detach_kernel_driver(handle_, 1);
  }
  ~ClaimOnFolder() {
    if (handle_ != nullptr) libusb_close(handle_);
    if (ctx_ != nullptr) libusb_exit(ctx_);
    vboard::TheEmulatedUsbBus().clear();
  }
  ClaimOnFolder(const ClaimOnFolder&) = delete;
  ClaimOnFolder& operator=(const ClaimOnFolder&) = delete;

  bool opened() const { return handle_ != nullptr; }
  int claim() { return libusb_claim_interface(handle_, 0); }
  int release() { return libusb_release_interface(handle_, 0); }
  bool kernelDriverBound() {
    return vboard::TheEmulatedUsbBus().devices().at(0)->kernelDriverBound();
  }

 private:
  libusb_context* ctx_ = nullptr;
  libusb_device_handle* handle_ = nullptr;
};

TEST(ClaimOnStandin, APlantedLockOrARefusedFolderFailsTheClaimAndStderrSaysWhy) {
  struct Row {
    const char* name;
    std::function<void(const fs::path& folder)> plant;
    std::function<void(const fs::path& folder)> clear;
    // What stderr must say besides the folder's path.
    const char* said;
  };
  const Row rows[] = {
      {"a FIFO at board.lock",
       [](const fs::path& f) {
         test_support::MakeOddFile(f / "board.lock", test_support::OddFile::kFifo);
       },
       [](const fs::path& f) { fs::remove(f / "board.lock"); },
       "board.lock ist eine FIFO; bitte entfernen"},
      {"a folder at board.lock",
       [](const fs::path& f) {
         test_support::MakeOddFile(f / "board.lock", test_support::OddFile::kFolder);
       },
       [](const fs::path& f) { fs::remove(f / "board.lock"); },
       "board.lock ist ein Ordner; bitte entfernen"},
      {"a symlink at board.lock",
       [](const fs::path& f) {
         test_support::MakeOddFile(f / "board.lock", test_support::OddFile::kSymlinkToFile);
       },
       [](const fs::path& f) { fs::remove(f / "board.lock"); },
       "board.lock ist ein symbolischer Link; bitte entfernen"},
      {"a folder the group may write to", [](const fs::path& f) { ::chmod(f.c_str(), 0770); },
       [](const fs::path& f) { ::chmod(f.c_str(), 0700); }, "chmod go-w"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::TempFolder folder;
    ClaimOnFolder chip(folder.path());
    ASSERT_TRUE(chip.opened());
    row.plant(folder.path());

    testing::internal::CaptureStderr();
    const int claimed = chip.claim();
    const std::string said = testing::internal::GetCapturedStderr();
    // Not LIBUSB_ERROR_BUSY: nobody holds the board, and the tool must not
    // be sent looking for a program to end.
    EXPECT_EQ(claimed, LIBUSB_ERROR_IO);
    EXPECT_NE(said.find(folder.path().string()), std::string::npos) << said;
    EXPECT_NE(said.find(row.said), std::string::npos) << said;
    EXPECT_TRUE(chip.kernelDriverBound());  // nothing was taken for the failed claim

    row.clear(folder.path());
    EXPECT_EQ(chip.claim(), LIBUSB_SUCCESS);
    EXPECT_EQ(chip.release(), LIBUSB_SUCCESS);
  }
}

// Read-only for the claiming child alone: a bind mount, so that root (whom
// a mode does not stop) meets it too. The lock file cannot be made there.
TEST(ClaimOnStandin, AReadOnlyFolderFailsTheClaimWithTheSystemsReason) {
  test_support::TempFolder folder;
  test_support::ChildSetUp readOnly;
  readOnly.readOnlyFolders = {folder.path().string()};
  testing::internal::CaptureStderr();
  const test_support::ChildEnd end = test_support::RunInChild(
      [&] {
        ClaimOnFolder chip(folder.path());
        if (!chip.opened()) return 3;
        return chip.claim() == LIBUSB_ERROR_IO ? 0 : 4;
      },
      60s, readOnly);
  const std::string said = testing::internal::GetCapturedStderr();
  if (!end.setUpFail.empty()) GTEST_SKIP() << "no read-only mount here: " << end.setUpFail;
  EXPECT_TRUE(end.returned(0)) << end.exitCode;
  EXPECT_NE(said.find((folder.path() / "board.lock").string()), std::string::npos) << said;
  EXPECT_NE(said.find(std::strerror(EROFS)), std::string::npos) << said;
}

// Someone else's folder: the board is refused there, however the lock might
// be taken, so that a lock file planted in it cannot keep the owner's board
// from starting and nothing of the stranger's is programmed.
TEST(ClaimOnStandin, AnotherUsersFolderIsRefusedWithALineThatSaysSo) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "claiming as another user (nobody) needs root";
  }
  test_support::TempFolder folder;  // root's, mode 0700
  test_support::ChildSetUp asNobody;
  asNobody.asNobody = true;
  testing::internal::CaptureStderr();
  const test_support::ChildEnd end = test_support::RunInChild(
      [&] {
        ClaimOnFolder chip(folder.path());
        if (!chip.opened()) return 3;
        return chip.claim() == LIBUSB_ERROR_IO ? 0 : 4;
      },
      60s, asNobody);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(end.setUpFail.empty()) << end.setUpFail;
  EXPECT_TRUE(end.returned(0)) << end.exitCode;
  EXPECT_NE(said.find("der Board-Ordner " + folder.path().string() +
                      " gehört einem anderen Benutzer (UID 0)"),
            std::string::npos)
      << said;
  EXPECT_FALSE(fs::exists(folder.path() / "board.lock"));
  EXPECT_FALSE(fs::exists(folder.path() / "flash.bin"));
}

}  // namespace
