#include "serialline/serial_port.h"

#include <chrono>
#include <thread>
#include <utility>

#include "serialline/line_settings.h"
#include "serialline/port_description.h"
#include "serialline/port_timeouts.h"

namespace serva {

void SleepFor(std::int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SerialPort::SerialPort(PortResolver resolver, DeviceOpener& opener, Pause pause)
    : resolver_(std::move(resolver)), opener_(opener), pause_(std::move(pause)) {}

std::int32_t SerialPort::open(const char* description) {
  close();
  if (description == nullptr) return 0;

  SplitDescription split = Split(description);
  std::optional<int> comNumber = ComNumberOf(split.deviceName);
  if (!comNumber) return 0;
  std::optional<std::string> path = resolver_(*comNumber);
  if (!path) return 0;
  device_ = opener_.open(*path).device;
  if (!device_) return 0;

  std::optional<LineSettings> settings = ParseLineSettings(split.settingsPart);
  // A settings part that cannot be read names no rate or framing to set, but
  // the device is held all the same; left in the cooked mode it may have had,
  // it would echo, translate CR and LF and act on control characters. A
  // device that refused readable settings has given back the ones it had.
  if (!settings) device_->makeBinary();
  bool applied = settings && device_->applyLineSettings(*settings);
  setTimeouts(kOpenTimeoutMs);
  if (applied) {
    // The kernel raises DTR and RTS when a terminal is opened; the board
    // expects both inactive until the caller asks for RTS.
    device_->setModemLine(ModemLine::kDtr, false);
    device_->setModemLine(ModemLine::kRts, false);
  }
  return applied ? 1 : 0;
}

void SerialPort::setTimeouts(std::int32_t t) {
  if (device_) timeoutMs_ = t;
}

void SerialPort::close() {
  device_.reset();
  gone_ = false;
  timeoutMs_ = 0;
}

void SerialPort::sendByte(std::int32_t value) {
  if (!usable()) return;
  noteTransfer(
      device_->writeByte(static_cast<std::uint8_t>(value & 0xFF), WriteTimeoutMs(timeoutMs_)));
}

std::int32_t SerialPort::readByte() {
  if (!device_) return -1;
  const std::int64_t timeoutMs = ReadTimeoutMs(timeoutMs_);
  // A hung-up line answers no sooner than a live one that stays silent: a
  // caller that retries until a byte comes keeps its pace, instead of
  // spinning on a line that fails at once.
  if (gone_) {
    pause_(timeoutMs);
    return -1;
  }
  const auto start = std::chrono::steady_clock::now();
  std::uint8_t byte = 0;
  Transfer result = device_->readByte(byte, timeoutMs);
  noteTransfer(result);
  if (result == Transfer::kDone) return byte;
  if (result == Transfer::kGone) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    pause_(timeoutMs - spent.count());
  }
  return -1;
}

void SerialPort::clearBuffer() {
  if (!usable()) return;
  device_->discardOutput();
  device_->discardInput();
}

std::uint32_t SerialPort::inBuffer() {
  if (!usable()) return 0;
  if (device_->hasHungUp()) {
    gone_ = true;
    return 0;
  }
  return device_->bytesWaiting().value_or(0);
}

void SerialPort::setRts(std::int32_t on) {
  if (usable()) device_->setModemLine(ModemLine::kRts, on != 0);
}

void SerialPort::setBreak(std::int32_t on) {
  if (usable()) device_->setBreak(on != 0);
}

void SerialPort::noteTransfer(Transfer result) {
  if (result == Transfer::kGone) gone_ = true;
}

}  // namespace serva
