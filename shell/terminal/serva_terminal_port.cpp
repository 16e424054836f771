/*
 * Passes each terminal port operation to one serial-line library call, holding no state between
 * calls.
 */
#include "shell/terminal/serva_terminal_port.h"

#include "serialline/serva.h"

namespace shell {

std::uint32_t ServaTerminalPort::inBuffer() {
  return INBUFFER();
}
std::int32_t ServaTerminalPort::readByte() {
  return READBYTE();
}
void ServaTerminalPort::clearBuffer() {
  CLEARBUFFER();
}
void ServaTerminalPort::sendByte(std::int32_t value) {
  SENDBYTE(value);
}
std::int32_t ServaTerminalPort::openCom(const std::string& description) {
  // The pointer handed over stays valid only while the caller's string lives unchanged.
  return OPENCOM(description.c_str());
}
void ServaTerminalPort::timeouts(std::int32_t t) {
  TIMEOUTS(t);
}

}  // namespace shell
