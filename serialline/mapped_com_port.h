// The COM port seam over SERVA's own port logic, linked into the program,
// instead of the library's one port: a program that maps a COM number for
// its own opens (ComMapping) hands the mapping in as a value, and neither
// its environment nor the library's port is touched. The board tool's
// commands `terminal` and `monitor` use it.
#ifndef SERIALLINE_MAPPED_COM_PORT_H
#define SERIALLINE_MAPPED_COM_PORT_H

#include <optional>

#include "serialline/com_port.h"
#include "serialline/com_port_table.h"
#include "serialline/serial_port.h"
#include "serialline/termios_device.h"

namespace serva {

class MappedComPort final : public ComPort {
 public:
  MappedComPort();
  MappedComPort(const MappedComPort&) = delete;
  MappedComPort& operator=(const MappedComPort&) = delete;

  // The opens that follow resolve COMn as OPENCOM does, with `mapping` in
  // the place of SERVA_COMn; nullopt for none.
  void map(std::optional<ComMapping> mapping);
  const std::optional<ComMapping>& mapping() const { return mapping_; }

  std::int32_t openCom(const std::string& description) override;
  void timeouts(std::int32_t t) override;
  void closeCom() override;
  void sendByte(std::int32_t value) override;
  std::int32_t readByte() override;
  void clearBuffer() override;
  std::uint32_t inBuffer() override;
  void rts(std::int32_t on) override;

 private:
  std::optional<ComMapping> mapping_;
  TermiosOpener opener_;
  SerialPort port_;
};

}  // namespace serva

#endif
