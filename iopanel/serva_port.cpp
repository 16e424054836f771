/*
 * Forwards each port operation to its library routine through one helper, which looks the address
 * up once and keeps it in that operation's slot.
 */
#include "iopanel/serva_port.h"

namespace iopanel {

template <typename Function>
Function ServaPort::bound(Function& slot, const char* routineName) {
  // When routine() throws, the slot stays null, so the next call asks again and gets the library's
  // stored failure.
  if (slot == nullptr) slot = reinterpret_cast<Function>(library_.routine(routineName));
  return slot;
}

std::int32_t ServaPort::openCom(const std::string& description) {
  return bound(opencom_, "OPENCOM")(description.c_str());
}

void ServaPort::timeouts(std::int32_t t) {
  bound(timeouts_, "TIMEOUTS")(t);
}

void ServaPort::closeCom() {
  bound(closecom_, "CLOSECOM")();
}

void ServaPort::sendByte(std::int32_t value) {
  bound(sendbyte_, "SENDBYTE")(value);
}

std::int32_t ServaPort::readByte() {
  return bound(readbyte_, "READBYTE")();
}

void ServaPort::clearBuffer() {
  bound(clearbuffer_, "CLEARBUFFER")();
}

std::uint32_t ServaPort::inBuffer() {
  return bound(inbuffer_, "INBUFFER")();
}

void ServaPort::rts(std::int32_t on) {
  bound(rts_, "RTS")(on);
}

}  // namespace iopanel
