// The board tool's COM port: the seam over the SERVA library it links.
#pragma once

#include "serialline/com_port.h"

namespace shell {

class LinkedServaPort final : public serva::ComPort {
 public:
  std::int32_t openCom(const std::string& description) override;
  void timeouts(std::int32_t t) override;
  void closeCom() override;
  void sendByte(std::int32_t value) override;
  std::int32_t readByte() override;
  void clearBuffer() override;
  std::uint32_t inBuffer() override;
  void rts(std::int32_t on) override;
};

}  // namespace shell
