// The device port over the library SERVA: each operation is bound on its
// first call and called directly from then on.
#ifndef IOPANEL_SERVA_PORT_H
#define IOPANEL_SERVA_PORT_H

#include <cstdint>

#include "iopanel/device_port.h"
#include "iopanel/serva_library.h"
#include "serialline/serva.h"

class ServaPort final : public DevicePort {
 public:
  explicit ServaPort(ServaLibrary& library) : library_(library) {}

  std::int32_t OPENCOM(const char* description) override;
  void TIMEOUTS(std::int32_t milliseconds) override;
  void CLOSECOM() override;
  void SENDBYTE(std::int32_t value) override;
  std::int32_t READBYTE() override;
  void CLEARBUFFER() override;

 private:
  template <typename Function>
  Function Bound(Function& slot, const char* routine_name);

  ServaLibrary& library_;
  decltype(&::OPENCOM) opencom_ = nullptr;
  decltype(&::TIMEOUTS) timeouts_ = nullptr;
  decltype(&::CLOSECOM) closecom_ = nullptr;
  decltype(&::SENDBYTE) sendbyte_ = nullptr;
  decltype(&::READBYTE) readbyte_ = nullptr;
  decltype(&::CLEARBUFFER) clearbuffer_ = nullptr;
};

#endif
