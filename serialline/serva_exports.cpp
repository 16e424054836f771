// The twelve operations of libSERVA.so, over the one port and the one clock
// of this process.
#include "serialline/serva.h"

#include "serialline/com_port_table.h"
#include "serialline/precision_clock.h"
#include "serialline/serial_port.h"
#include "serialline/system_port_sources.h"
#include "serialline/termios_device.h"

namespace {

serva::TermiosOpener Opener;

std::optional<std::string> ResolveFromSystem(int comNumber) {
  std::optional<serva::ResolvedPort> port = serva::ResolveComPort(comNumber, serva::SystemPortSources());
  if (!port) return std::nullopt;
  return port->path;
}

serva::SerialPort PortHandle(ResolveFromSystem, Opener);
serva::PrecisionClock Clock(serva::MonotonicCounter());

}  // namespace

extern "C" {

int32_t OPENCOM(const char* description) { return PortHandle.Open(description); }
void TIMEOUTS(int32_t t) { PortHandle.SetTimeouts(t); }
void CLOSECOM(void) { PortHandle.Close(); }
void SENDBYTE(int32_t value) { PortHandle.SendByte(value); }
int32_t READBYTE(void) { return PortHandle.ReadByte(); }
void CLEARBUFFER(void) { PortHandle.ClearBuffer(); }
uint32_t INBUFFER(void) { return PortHandle.InBuffer(); }
void RTS(int32_t on) { PortHandle.SetRts(on); }
void TXD(int32_t on) { PortHandle.SetBreak(on); }

void TIMEINIT(void) { Clock.Init(); }
double TIMEREAD(void) { return Clock.Read(); }
void DELAY(double ms) { Clock.Delay(ms); }

}  // extern "C"
