// The port operations of SERVA as one C++ seam. The board tool binds it to
// the library it links, the I/O panel to the library it loads by name, and
// tests to a scripted line. Header only: a program may use the seam without
// linking the library.
#ifndef SERIALLINE_COM_PORT_H
#define SERIALLINE_COM_PORT_H

#include <cstdint>
#include <string>

namespace serva {

class ComPort {
 public:
  virtual ~ComPort() = default;

  // OPENCOM: 1 when the port was opened and took its line settings, else 0.
  virtual std::int32_t openCom(const std::string& description) = 0;
  // TIMEOUTS: the read time-out in milliseconds.
  virtual void timeouts(std::int32_t t) = 0;
  virtual void closeCom() = 0;
  virtual void sendByte(std::int32_t value) = 0;
  // READBYTE: 0 to 255, or -1 when nothing came within the time-out.
  virtual std::int32_t readByte() = 0;
  virtual void clearBuffer() = 0;
  virtual std::uint32_t inBuffer() = 0;
  virtual void rts(std::int32_t on) = 0;
};

}  // namespace serva

#endif
