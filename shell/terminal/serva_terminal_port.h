// The terminal's port operations, carried out by the serial-line library.
#pragma once

#include "shell/terminal/terminal_port.h"

namespace shell {

class ServaTerminalPort : public TerminalPort {
 public:
  std::uint32_t inBuffer() override;
  std::int32_t readByte() override;
  void clearBuffer() override;
  void sendByte(std::int32_t value) override;
  std::int32_t openCom(const std::string& description) override;
  void timeouts(std::int32_t t) override;
};

}  // namespace shell
