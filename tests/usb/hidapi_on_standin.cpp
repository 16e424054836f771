// A program linked with libhidapi-libusb and nothing else of USB, run on the
// libusb stand-in (LD_LIBRARY_PATH names its folder): it must load (the
// library binds every libusb call it uses at load time), enumerate, and find
// no HID device, since the FT232R's one interface is vendor-specific.
//
// Usage: hidapi_on_standin <folder of the stand-in>. Exit 0 when all holds.
#include <dlfcn.h>
#include <hidapi.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: hidapi_on_standin <folder of the libusb stand-in>");
  test_support::TempFolder board("keldra-hidapi");
  ::setenv("TORVIK_VIRTUAL_BOARD", board.path().c_str(), 1);

  if (hid_init() != 0) return Fail("hid_init failed");
  // The libusb that hidapi bound to is the stand-in, not the system's.
  Dl_info where{};
  void* init = ::dlsym(RTLD_DEFAULT, "libusb_init");
  if (init == nullptr || ::dladdr(init, &where) == 0 || where.dli_fname == nullptr) {
    return Fail("libusb_init is not in the process");
  }
  const std::filesystem::path loaded = std::filesystem::canonical(where.dli_fname);
  const std::filesystem::path standin = std::filesystem::canonical(argv[1]);
  if (loaded.parent_path() != standin) {
    return Fail("libusb-1.0 came from " + loaded.string() + ", not from " + standin.string());
  }

  hid_device_info* found = hid_enumerate(0, 0);
  if (found != nullptr) {
    hid_free_enumeration(found);
    return Fail("hid_enumerate found a HID device on a bus with only an FT232R");
  }
  // The enumeration went through the emulated bus: its board is set up.
  if (!std::filesystem::exists(board.path() / "flash.bin")) {
    return Fail("the emulated bus was never enumerated");
  }
  if (hid_open(0x0403, 0x6001, nullptr) != nullptr) return Fail("hid_open opened the FT232R");
  if (hid_exit() != 0) return Fail("hid_exit failed");
  std::puts("hidapi loaded and enumerated on the emulated bus");
  return 0;
}
