// Which FTDI driver the link uses: chosen once per process by TORVIK_FTDI,
// unless a test or an in-process board has put its own in place. A value we
// do not know is refused at the first open, loudly, rather than quietly
// falling back to a real chip the user did not ask for.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "isp/ftdi_driver.h"
#include "isp/ftdi_libftdi.h"
#include "virtualboard/virtual_driver_factory.h"

namespace isp {
namespace {

class UnknownDriver : public FtdiDriver {
 public:
  explicit UnknownDriver(std::string value) : value_(std::move(value)) {}

  FtStatus open(int, FtHandle* handle) override {
    if (handle != nullptr) *handle = nullptr;
    if (!told_) {
      std::fprintf(stderr, "TORVIK_FTDI=%s is not a known driver (use libftdi or virtual)\n",
                   value_.c_str());
      told_ = true;
    }
    return FT_OTHER_ERROR;
  }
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
  bool told_ = false;
};

std::unique_ptr<FtdiDriver> ChosenDriver;
FtdiDriver* OverrideDriver = nullptr;

std::unique_ptr<FtdiDriver> DriverByEnvironment() {
  const char* value = std::getenv("TORVIK_FTDI");
  std::string choice = value != nullptr ? value : "";
  if (choice.empty() || choice == "libftdi") return MakeLibftdiDriver();
  if (choice == "virtual") return vboard::MakeVirtualFtdiDriver();
  return std::make_unique<UnknownDriver>(choice);
}

}  // namespace

FtdiDriver& ActiveFtdiDriver() {
  if (OverrideDriver != nullptr) return *OverrideDriver;
  if (!ChosenDriver) ChosenDriver = DriverByEnvironment();
  return *ChosenDriver;
}

void SetFtdiDriver(FtdiDriver* driver) {
  OverrideDriver = driver;
}

}  // namespace isp
