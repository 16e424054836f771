// The COM port seam over the library SERVA: each operation is bound on its
// first call and called directly from then on, so a routine the panel never
// calls is never looked up.
#ifndef IOPANEL_SERVA_PORT_H
#define IOPANEL_SERVA_PORT_H

#include <cstdint>

#include "iopanel/serva_library.h"
#include "serialline/com_port.h"
#include "serialline/serva.h"

namespace iopanel {

class ServaPort final : public serva::ComPort {
 public:
  explicit ServaPort(ServaLibrary& library) : library_(library) {}

  std::int32_t openCom(const std::string& description) override;
  void timeouts(std::int32_t t) override;
  void closeCom() override;
  void sendByte(std::int32_t value) override;
  std::int32_t readByte() override;
  void clearBuffer() override;
  std::uint32_t inBuffer() override;
  void rts(std::int32_t on) override;

 private:
  template <typename Function>
  Function bound(Function& slot, const char* routineName);

  ServaLibrary& library_;
  decltype(&::OPENCOM) opencom_ = nullptr;
  decltype(&::TIMEOUTS) timeouts_ = nullptr;
  decltype(&::CLOSECOM) closecom_ = nullptr;
  decltype(&::SENDBYTE) sendbyte_ = nullptr;
  decltype(&::READBYTE) readbyte_ = nullptr;
  decltype(&::CLEARBUFFER) clearbuffer_ = nullptr;
  decltype(&::INBUFFER) inbuffer_ = nullptr;
  decltype(&::RTS) rts_ = nullptr;
};

}  // namespace iopanel

#endif
