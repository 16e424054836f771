#include "virtualboard/device/driver_session.h"

namespace vboard::device {

using ftdi::remote::Op;

DriverSession::~DriverSession() {
  if (boardOpen_) driver_.close(boardHandle_);
}

void DriverSession::letTargetGo() {
  if (!holdsChip()) return;
  if (!boardOpen_ && driver_.open(0, &boardHandle_) != ftdi::FT_OK) return;
  driver_.setBitMode(boardHandle_, 0x00, ftdi::kBitModeReset);
  driver_.close(boardHandle_);
  boardHandle_ = nullptr;
  boardOpen_ = false;
  claimed_ = false;
}

Reply DriverSession::handle(const ftdi::remote::RequestHeader& request,
                            std::span<const std::uint8_t> payload) {
  if (request.op == Op::kSerialPortPath) return serialPortPathReply();
  Reply reply;
  // Everything but open needs the board open in this session; a second
  // open is what a program gets for opening a chip it already holds.
  if ((request.op == Op::kOpen) == boardOpen_) {
    reply.status = ftdi::FT_DEVICE_NOT_OPENED;
    return reply;
  }
  switch (request.op) {
    case Op::kOpen:
      reply.status = driver_.open(static_cast<int>(request.arg1), &boardHandle_);
      boardOpen_ = reply.status == ftdi::FT_OK;
      reply.endSession = !boardOpen_;
      break;
    case Op::kClose:
      reply.status = driver_.close(boardHandle_);
      boardOpen_ = false;
      boardHandle_ = nullptr;
      // A command holding the board keeps its connection, so the board
      // stays its own until it hangs up.
      reply.endSession = request.arg1 != ftdi::remote::kKeepConnection;
      claimed_ = !reply.endSession;
      break;
    case Op::kSetBitMode:
      reply.status = driver_.setBitMode(boardHandle_, static_cast<std::uint8_t>(request.arg1),
                                        static_cast<std::uint8_t>(request.arg2));
      break;
    case Op::kSetBaudRate:
      reply.status = driver_.setBaudRate(boardHandle_, request.arg1);
      break;
    case Op::kWrite: {
      std::uint32_t written = 0;
      reply.status = driver_.write(boardHandle_, payload.data(),
                                   static_cast<std::uint32_t>(payload.size()), &written);
      reply.value = written;
      break;
    }
    case Op::kSerialPortPath:
      break;  // answered above
    case Op::kRead: {
      reply.payload.resize(request.arg1);
      std::uint32_t got = 0;
      reply.status = driver_.read(boardHandle_, reply.payload.data(), request.arg1, &got);
      if (got > request.arg1) got = request.arg1;
      reply.payload.resize(got);
      reply.value = got;
      break;
    }
  }
  return reply;
}

Reply DriverSession::serialPortPathReply() const {
  Reply reply;
  if (serialPortPath_.empty()) {
    reply.status = ftdi::FT_OTHER_ERROR;
  } else {
    reply.payload.assign(serialPortPath_.begin(), serialPortPath_.end());
  }
  // A terminal asks and goes; it must not keep the board from the next
  // program. A command that holds the board keeps its connection.
  reply.endSession = !holdsChip();
  return reply;
}

}  // namespace vboard::device
