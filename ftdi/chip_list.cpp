#include "ftdi/chip_list.h"

#include <string>

#include "ftdi/libftdi/libftdi_list.h"
#include "ftdi/open_hint.h"
#include "ftdi/remote/remote_ftdi_driver.h"
#include "ftdi/remote/remote_socket_path.h"

namespace ftdi {
namespace {

// The virtual board is one chip when its device process answers: an open
// and a close, no bit mode, so the program it runs goes on undisturbed.
ChipListing ListVirtualBoard(DriverNotes& notes) {
  ChipListing listing;
  listing.reached = true;
  remote::RemoteFtdiDriver driver(notes);
  FtHandle handle = nullptr;
  if (driver.open(0, &handle) != FT_OK) {
    // A socket folder others may enter is no board, but the user should
    // know why the one that runs is not listed.
    if (driver.lastOpenFailure().problem == OpenProblem::kUnsafeSocketFolder) {
      listing.note = OpenHintLine(driver.lastOpenFailure());
    }
    return listing;
  }
  driver.close(handle);
  listing.chips.push_back(
      {"KELDRA", "virtuelles Board (" + remote::SocketPath().string() + ")", ""});
  return listing;
}

}  // namespace

ChipListing ListFtdiChips(const DriverChoice& choice, DriverNotes& notes) {
  if (choice.driver.empty() || choice.driver == "libftdi") return ListLibftdiChips();
  if (choice.driver == "virtual") return ListVirtualBoard(notes);
  ChipListing listing;
  listing.problem = "TORVIK_FTDI=" + choice.driver + " ist kein Treiber (libftdi oder virtual)";
  return listing;
}

}  // namespace ftdi
