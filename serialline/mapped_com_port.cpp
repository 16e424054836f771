/*
 * Passes each operation of the seam on to a SerialPort of its own, whose COM numbers are resolved
 * through ComPortPath with the stored mapping.
 */
#include "serialline/mapped_com_port.h"

#include <utility>

#include "serialline/port_diagnosis.h"

namespace serva {

// The lambda reads mapping_ through `this` when called, so map() needs no new port; a copied
// object would still point to the old one.
MappedComPort::MappedComPort()
    : port_([this](int comNumber) { return ComPortPath(comNumber, mapping_); }, opener_) {}

void MappedComPort::map(std::optional<ComMapping> mapping) {
  mapping_ = std::move(mapping);
}

std::int32_t MappedComPort::openCom(const std::string& description) {
  return port_.open(description.c_str());
}
void MappedComPort::timeouts(std::int32_t t) {
  port_.setTimeouts(t);
}
void MappedComPort::closeCom() {
  port_.close();
}
void MappedComPort::sendByte(std::int32_t value) {
  port_.sendByte(value);
}
std::int32_t MappedComPort::readByte() {
  return port_.readByte();
}
void MappedComPort::clearBuffer() {
  port_.clearBuffer();
}
std::uint32_t MappedComPort::inBuffer() {
  return port_.inBuffer();
}
void MappedComPort::rts(std::int32_t on) {
  port_.setRts(on);
}

}  // namespace serva
