// The device's side of the socket under libFuzzer: any byte stream a local
// program may send, cut into requests as the server cuts it, served to a
// chip stand-in that checks what the session hands it. The stand-in fills
// every read to the count it was given and trusts no handle it did not give,
// so a session that passes a short buffer or a stale handle shows at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ftdi/remote/remote_protocol.h"
#include "virtualboard/device/driver_session.h"

namespace {

class CheckingChip : public ftdi::FtdiDriver {
 public:
  ftdi::FtStatus open(int, ftdi::FtHandle* handle) override {
    if (open_) std::abort();  // the session opened a chip it already holds
    open_ = true;
    *handle = &token_;
    return ftdi::FT_OK;
  }
  ftdi::FtStatus close(ftdi::FtHandle handle) override {
    check(handle);
    open_ = false;
    return ftdi::FT_OK;
  }
  ftdi::FtStatus setBitMode(ftdi::FtHandle handle, std::uint8_t, std::uint8_t) override {
    check(handle);
    return ftdi::FT_OK;
  }
  ftdi::FtStatus setBaudRate(ftdi::FtHandle handle, std::uint32_t rate) override {
    check(handle);
    return rate == 0 ? ftdi::FT_INVALID_BAUD_RATE : ftdi::FT_OK;
  }
  ftdi::FtStatus write(ftdi::FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                       std::uint32_t* written) override {
    check(handle);
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) sum += data[i];
    *written = count - (sum % 2);  // now and then a short write
    return ftdi::FT_OK;
  }
  ftdi::FtStatus read(ftdi::FtHandle handle, std::uint8_t* data, std::uint32_t count,
                      std::uint32_t* got) override {
    check(handle);
    for (std::uint32_t i = 0; i < count; ++i) data[i] = static_cast<std::uint8_t>(i);
    *got = count;
    return ftdi::FT_OK;
  }
  bool open_ = false;

 private:
  void check(ftdi::FtHandle handle) const {
    if (!open_ || handle != &token_) std::abort();
  }
  int token_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckingChip chip;
  {
    vboard::device::DriverSession session(chip, "/dev/pts/0");  // a board with its port
    std::span<const std::uint8_t> rest(data, size);
    bool hungUp = false;
    while (rest.size() >= ftdi::remote::kRequestHeaderBytes) {
      auto request = ftdi::remote::DecodeRequestHeader(rest);
      if (!request) break;  // the server hangs up here
      rest = rest.subspan(ftdi::remote::kRequestHeaderBytes);
      if (rest.size() < request->payloadBytes) break;
      auto reply = session.handle(*request, rest.first(request->payloadBytes));
      rest = rest.subspan(request->payloadBytes);
      if (reply.payload.size() > ftdi::remote::kMaxPayload) std::abort();
      if (request->op == ftdi::remote::Op::kWrite && reply.value > request->payloadBytes) {
        std::abort();
      }
      if (reply.endSession) {
        hungUp = true;
        break;
      }
    }
    // Any other end of the stream is the client going away, perhaps while
    // it holds the chip: the server lets the target go.
    if (!hungUp) session.letTargetGo();
  }
  if (chip.open_) std::abort();  // a session that ends leaves the chip closed
  return 0;
}
