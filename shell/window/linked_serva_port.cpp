/*
 * Forwards each ComPort call to the matching SERVA library function. The class adds no fields, so
 * a temporary instance reaches the same port as the one the window keeps.
 */
#include "shell/window/linked_serva_port.h"

#include "serialline/serva.h"

namespace shell {

std::int32_t LinkedServaPort::openCom(const std::string& description) {
  return OPENCOM(description.c_str());
}
void LinkedServaPort::timeouts(std::int32_t t) {
  TIMEOUTS(t);
}
void LinkedServaPort::closeCom() {
  CLOSECOM();
}
void LinkedServaPort::sendByte(std::int32_t value) {
  SENDBYTE(value);
}
std::int32_t LinkedServaPort::readByte() {
  return READBYTE();
}
void LinkedServaPort::clearBuffer() {
  CLEARBUFFER();
}
std::uint32_t LinkedServaPort::inBuffer() {
  return INBUFFER();
}
void LinkedServaPort::rts(std::int32_t on) {
  RTS(on);
}

}  // namespace shell
