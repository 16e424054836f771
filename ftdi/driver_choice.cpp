#include "ftdi/driver_choice.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "ftdi/libftdi/libftdi_driver.h"
#include "ftdi/remote/remote_ftdi_driver.h"

namespace ftdi {
namespace {

class UnknownDriver : public FtdiDriver {
 public:
  explicit UnknownDriver(std::string value) : value_(std::move(value)) {}

  FtStatus open(int, FtHandle* handle) override {
    if (handle != nullptr) *handle = nullptr;
    return FT_OTHER_ERROR;
  }
  OpenFailure lastOpenFailure() const override { return {OpenProblem::kUnknownDriver, value_}; }
  FtStatus close(FtHandle) override { return FT_INVALID_HANDLE; }
  FtStatus setBitMode(FtHandle, std::uint8_t, std::uint8_t) override { return FT_INVALID_HANDLE; }
  FtStatus setBaudRate(FtHandle, std::uint32_t) override { return FT_INVALID_HANDLE; }
  FtStatus write(FtHandle, const std::uint8_t*, std::uint32_t, std::uint32_t* written) override {
    if (written != nullptr) *written = 0;
    return FT_INVALID_HANDLE;
  }
  FtStatus read(FtHandle, std::uint8_t*, std::uint32_t, std::uint32_t* got) override {
    if (got != nullptr) *got = 0;
    return FT_INVALID_HANDLE;
  }

 private:
  std::string value_;
};

}  // namespace

std::unique_ptr<FtdiDriver> ChooseFtdiDriver(DriverNotes& notes, const char* value,
                                             const char* device) {
  const std::string choice = value != nullptr ? value : "";
  if (choice.empty() || choice == "libftdi")
    return MakeLibftdiDriver(device != nullptr ? device : "");
  // The virtual board lives in its own process, like a board on the USB
  // cable: a tool started without it sees no device, one started after it
  // finds the flash and fuses the last session left.
  if (choice == "virtual") return std::make_unique<remote::RemoteFtdiDriver>(notes);
  return std::make_unique<UnknownDriver>(choice);
}

std::unique_ptr<FtdiDriver> FtdiDriverFromEnvironment(DriverNotes& notes) {
  return ChooseFtdiDriver(notes, std::getenv("TORVIK_FTDI"), std::getenv("TORVIK_FTDI_DEVICE"));
}

}  // namespace ftdi
