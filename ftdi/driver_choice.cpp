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

DriverChoice DriverChoiceFromEnvironment() {
  auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  };
  return {variable("TORVIK_FTDI"), variable("TORVIK_FTDI_DEVICE")};
}

std::unique_ptr<FtdiDriver> ChooseFtdiDriver(const DriverChoice& choice, DriverNotes& notes) {
  if (choice.driver.empty() || choice.driver == "libftdi") return MakeLibftdiDriver(choice.device);
  // The virtual board lives in its own process, like a board on the USB
  // cable: a tool started without it sees no device, one started after it
  // finds the flash and fuses the last session left.
  if (choice.driver == "virtual") return std::make_unique<remote::RemoteFtdiDriver>(notes);
  return std::make_unique<UnknownDriver>(choice.driver);
}

}  // namespace ftdi
