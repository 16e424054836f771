// The serial-line operations the terminal uses, as a seam: the panel binds it
// to SERVA, tests to a scripted port.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

class TerminalPort {
 public:
  virtual ~TerminalPort() = default;
  virtual std::uint32_t inBuffer() = 0;
  virtual std::int32_t readByte() = 0;
  virtual void clearBuffer() = 0;
  virtual void sendByte(std::int32_t value) = 0;
  virtual std::int32_t openCom(const std::string& description) = 0;
  virtual void timeouts(std::int32_t t) = 0;
};

}  // namespace shell
