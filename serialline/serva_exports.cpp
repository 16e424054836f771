// The twelve operations of libSERVA.so, over the one port and the one clock
// of this process.
#include "serialline/com_port_table.h"
#include "serialline/precision_clock.h"
#include "serialline/serial_port.h"
#include "serialline/serva.h"
#include "serialline/system_port_sources.h"
#include "serialline/termios_device.h"

namespace {

serva::TermiosOpener Opener;

std::optional<std::string> ResolveFromSystem(int comNumber) {
  std::optional<serva::ResolvedPort> port =
      serva::ResolveComPort(comNumber, serva::SystemPortSources());
  if (!port) return std::nullopt;
  return port->path;
}

serva::SerialPort PortHandle(ResolveFromSystem, Opener);
serva::PrecisionClock Clock(serva::MonotonicCounter());

}  // namespace

extern "C" {

int32_t OPENCOM(const char* description) {
  return PortHandle.open(description);
}
void TIMEOUTS(int32_t t) {
  PortHandle.setTimeouts(t);
}
void CLOSECOM(void) {
  PortHandle.close();
}
void SENDBYTE(int32_t value) {
  PortHandle.sendByte(value);
}
int32_t READBYTE(void) {
  return PortHandle.readByte();
}
void CLEARBUFFER(void) {
  PortHandle.clearBuffer();
}
uint32_t INBUFFER(void) {
  return PortHandle.inBuffer();
}
void RTS(int32_t on) {
  PortHandle.setRts(on);
}
void TXD(int32_t on) {
  PortHandle.setBreak(on);
}

void TIMEINIT(void) {
  Clock.init();
}
double TIMEREAD(void) {
  return Clock.read();
}
void DELAY(double ms) {
  Clock.delay(ms);
}

}  // extern "C"
