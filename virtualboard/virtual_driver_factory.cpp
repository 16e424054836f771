#include "virtualboard/virtual_driver_factory.h"

#include "virtualboard/virtual_board.h"

namespace vboard {
namespace {

// An in-process board that lives as long as the driver.
class InProcessDriver : public isp::FtdiDriver {
 public:
  InProcessDriver() : board_(DefaultNvmFolder()) {}
  isp::FtStatus open(int index, isp::FtHandle* handle) override {
    return board_.driver().open(index, handle);
  }
  isp::FtStatus close(isp::FtHandle handle) override { return board_.driver().close(handle); }
  isp::FtStatus setBitMode(isp::FtHandle handle, std::uint8_t mask, std::uint8_t mode) override {
    return board_.driver().setBitMode(handle, mask, mode);
  }
  isp::FtStatus setBaudRate(isp::FtHandle handle, std::uint32_t rate) override {
    return board_.driver().setBaudRate(handle, rate);
  }
  isp::FtStatus write(isp::FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                      std::uint32_t* written) override {
    return board_.driver().write(handle, data, count, written);
  }
  isp::FtStatus read(isp::FtHandle handle, std::uint8_t* data, std::uint32_t count,
                     std::uint32_t* got) override {
    return board_.driver().read(handle, data, count, got);
  }

 private:
  VirtualBoard board_;
};

}  // namespace

std::unique_ptr<isp::FtdiDriver> MakeVirtualFtdiDriver() {
  return std::make_unique<InProcessDriver>();
}

}  // namespace vboard
