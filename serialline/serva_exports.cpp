// The twelve operations of libSERVA.so, over the one port and the one clock
// of this process.
//
// serva.h promises that nothing here ends the calling process, and an
// exception that reached a C caller would (std::terminate): every operation
// catches whatever the C++ underneath raises, an allocation that failed
// above all, and gives the result it gives on no port.
#include "serialline/com_port_table.h"
#include "serialline/precision_clock.h"
#include "serialline/serial_port.h"
#include "serialline/serva.h"
#include "serialline/system_port_sources.h"
#include "serialline/termios_device.h"

namespace {

std::optional<std::string> ResolveFromSystem(int comNumber) {
  std::optional<serva::ResolvedPort> port =
      serva::ResolveComPort(comNumber, serva::SystemPortSources());
  if (!port) return std::nullopt;
  return port->path;
}

// Made on first use rather than while the library loads, so that a failure
// to make them is raised inside an operation, where it is caught, and the
// next call tries again.
serva::SerialPort& PortHandle() {
  static serva::TermiosOpener opener;
  static serva::SerialPort port(ResolveFromSystem, opener);
  return port;
}

serva::PrecisionClock Clock(serva::MonotonicCounter());

}  // namespace

extern "C" {

int32_t OPENCOM(const char* description) {
  try {
    return PortHandle().open(description);
  } catch (...) {
    // Whatever was half opened is let go: a failed OPENCOM holds no port.
    try {
      PortHandle().close();
    } catch (...) {
    }
    return 0;
  }
}
void TIMEOUTS(int32_t t) {
  try {
    PortHandle().setTimeouts(t);
  } catch (...) {
  }
}
void CLOSECOM(void) {
  try {
    PortHandle().close();
  } catch (...) {
  }
}
void SENDBYTE(int32_t value) {
  try {
    PortHandle().sendByte(value);
  } catch (...) {
  }
}
int32_t READBYTE(void) {
  try {
    return PortHandle().readByte();
  } catch (...) {
    return -1;
  }
}
void CLEARBUFFER(void) {
  try {
    PortHandle().clearBuffer();
  } catch (...) {
  }
}
uint32_t INBUFFER(void) {
  try {
    return PortHandle().inBuffer();
  } catch (...) {
    return 0;
  }
}
void RTS(int32_t on) {
  try {
    PortHandle().setRts(on);
  } catch (...) {
  }
}
void TXD(int32_t on) {
  try {
    PortHandle().setBreak(on);
  } catch (...) {
  }
}

void TIMEINIT(void) {
  try {
    Clock.init();
  } catch (...) {
  }
}
double TIMEREAD(void) {
  try {
    return Clock.read();
  } catch (...) {
    return 0.0;
  }
}
void DELAY(double ms) {
  try {
    Clock.delay(ms);
  } catch (...) {
  }
}

}  // extern "C"
