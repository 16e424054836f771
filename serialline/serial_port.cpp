#include "serialline/serial_port.h"

#include <utility>

#include "serialline/line_settings.h"
#include "serialline/port_description.h"
#include "serialline/port_timeouts.h"

namespace serva {

SerialPort::SerialPort(PortResolver resolver, DeviceOpener& opener)
    : resolver_(std::move(resolver)), opener_(opener) {}

std::int32_t SerialPort::Open(const char* description) {
  Close();
  if (description == nullptr) return 0;

  SplitDescription split = Split(description);
  std::optional<int> comNumber = ComNumberOf(split.deviceName);
  if (!comNumber) return 0;
  std::optional<std::string> path = resolver_(*comNumber);
  if (!path) return 0;
  device_ = opener_.Open(*path);
  if (!device_) return 0;

  std::optional<LineSettings> settings = ParseLineSettings(split.settingsPart);
  bool applied = settings && device_->ApplyLineSettings(*settings);
  SetTimeouts(kOpenTimeoutMs);
  if (applied) {
    // The kernel raises DTR and RTS when a terminal is opened; the board
    // expects both inactive until the caller asks for RTS.
    device_->SetModemLine(ModemLine::kDtr, false);
    device_->SetModemLine(ModemLine::kRts, false);
  }
  return applied ? 1 : 0;
}

void SerialPort::SetTimeouts(std::int32_t t) {
  if (device_) timeoutMs_ = t;
}

void SerialPort::Close() {
  device_.reset();
  gone_ = false;
  timeoutMs_ = 0;
}

void SerialPort::SendByte(std::int32_t value) {
  if (!Usable()) return;
  NoteTransfer(device_->WriteByte(static_cast<std::uint8_t>(value & 0xFF), WriteTimeoutMs(timeoutMs_)));
}

std::int32_t SerialPort::ReadByte() {
  if (!Usable()) return -1;
  std::uint8_t byte = 0;
  Transfer result = device_->ReadByte(byte, ReadTimeoutMs(timeoutMs_));
  NoteTransfer(result);
  return result == Transfer::kDone ? byte : -1;
}

void SerialPort::ClearBuffer() {
  if (!Usable()) return;
  device_->DiscardOutput();
  device_->DiscardInput();
}

std::uint32_t SerialPort::InBuffer() {
  if (!Usable()) return 0;
  if (device_->HasHungUp()) {
    gone_ = true;
    return 0;
  }
  return device_->BytesWaiting().value_or(0);
}

void SerialPort::SetRts(std::int32_t on) {
  if (Usable()) device_->SetModemLine(ModemLine::kRts, on != 0);
}

void SerialPort::SetBreak(std::int32_t on) {
  if (Usable()) device_->SetBreak(on != 0);
}

void SerialPort::NoteTransfer(Transfer result) {
  if (result == Transfer::kGone) gone_ = true;
}

}  // namespace serva
