// The six serial-line operations the panel talks to its I/O device through.
// In the program they are the library SERVA's, bound at run time; tests put a
// scripted device behind them.
#ifndef IOPANEL_DEVICE_PORT_H
#define IOPANEL_DEVICE_PORT_H

#include <cstdint>

class DevicePort {
 public:
  virtual ~DevicePort() = default;

  // 0 when the port could not be opened and set up; the panel tests for 0 only.
  virtual std::int32_t OPENCOM(const char* description) = 0;
  virtual void TIMEOUTS(std::int32_t milliseconds) = 0;
  virtual void CLOSECOM() = 0;
  virtual void SENDBYTE(std::int32_t value) = 0;
  // 0 to 255, or negative when nothing came within the time-out or no port is held.
  virtual std::int32_t READBYTE() = 0;
  virtual void CLEARBUFFER() = 0;
};

#endif
