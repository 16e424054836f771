#include "iopanel/serva_port.h"

template <typename Function>
Function ServaPort::Bound(Function& slot, const char* routine_name) {
  if (slot == nullptr) slot = reinterpret_cast<Function>(library_.Routine(routine_name));
  return slot;
}

std::int32_t ServaPort::OPENCOM(const char* description) {
  return Bound(opencom_, "OPENCOM")(description);
}

void ServaPort::TIMEOUTS(std::int32_t milliseconds) {
  Bound(timeouts_, "TIMEOUTS")(milliseconds);
}

void ServaPort::CLOSECOM() {
  Bound(closecom_, "CLOSECOM")();
}

void ServaPort::SENDBYTE(std::int32_t value) {
  Bound(sendbyte_, "SENDBYTE")(value);
}

std::int32_t ServaPort::READBYTE() {
  return Bound(readbyte_, "READBYTE")();
}

void ServaPort::CLEARBUFFER() {
  Bound(clearbuffer_, "CLEARBUFFER")();
}
