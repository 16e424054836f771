#include "ftdi/chip_list.h"

#include <string>

#include "ftdi/libftdi/libftdi_list.h"
#include "ftdi/remote/remote_ftdi_driver.h"
#include "ftdi/remote/remote_socket_path.h"

namespace ftdi {
namespace {

// The virtual board is one chip when its device process answers: an open
// and a close, no bit mode, so the program it runs goes on undisturbed.
ChipListing ListVirtualBoard() {
  ChipListing listing;
  listing.reached = true;
  remote::RemoteFtdiDriver driver;
  FtHandle handle = nullptr;
  if (driver.open(0, &handle) != FT_OK) return listing;
  driver.close(handle);
  listing.chips.push_back(
      {"KELDRA", "virtuelles Board (" + remote::SocketPath().string() + ")", ""});
  return listing;
}

}  // namespace

ChipListing ListFtdiChips(const char* value) {
  const std::string choice = value != nullptr ? value : "";
  if (choice.empty() || choice == "libftdi") return ListLibftdiChips();
  if (choice == "virtual") return ListVirtualBoard();
  ChipListing listing;
  listing.problem = "TORVIK_FTDI=" + choice + " is not a known driver (use libftdi or virtual)";
  return listing;
}

}  // namespace ftdi
