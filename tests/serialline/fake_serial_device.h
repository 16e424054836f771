// A serial device in memory for the port logic: it keeps the state of its
// lines and a log of what reached it, and outlives the port's handle on it.
#ifndef TESTS_SERIALLINE_FAKE_SERIAL_DEVICE_H
#define TESTS_SERIALLINE_FAKE_SERIAL_DEVICE_H

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serialline/serial_device.h"

namespace serva::testing {

// What a test sees of the device. The opener, the handle and the test share it through shared_ptr,
// so it can be set up before the port opens and examined after the port has destroyed its handle.
struct FakeLine {
  // The kernel raises both when a terminal is opened.
  bool dtr = true;
  bool rts = true;
  bool breakOn = false;
  bool open = true;
  // When false, applyLineSettings fails and settings keeps its former value, though the call is
  // still logged.
  bool acceptsSettings = true;
  bool hungUp = false;
  std::optional<LineSettings> settings;
  std::deque<std::uint8_t> incoming;
  std::vector<std::uint8_t> sent;
  std::vector<std::string> log;  // every call that reached the device
  std::vector<std::int64_t> readTimeouts;
  std::vector<std::int64_t> writeTimeouts;
};

class FakeSerialDevice final : public SerialDevice {
 public:
  explicit FakeSerialDevice(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
  // Clearing the flag is how a test can tell that the port let go of its handle.
  ~FakeSerialDevice() override { line_->open = false; }

  bool applyLineSettings(const LineSettings& settings) override {
    line_->log.push_back("settings");
    if (line_->acceptsSettings) line_->settings = settings;
    return line_->acceptsSettings;
  }
  void makeBinary() override { line_->log.push_back("binary"); }
  // Does not wait: an empty queue gives kTimedOut at once, and the timeout asked for is only
  // recorded. A hang-up is tested first, so bytes still queued are not delivered after it, and
  // byte is written only with kDone.
  Transfer readByte(std::uint8_t& byte, std::int64_t timeoutMs) override {
    line_->log.push_back("read");
    line_->readTimeouts.push_back(timeoutMs);
    if (line_->hungUp) return Transfer::kGone;
    if (line_->incoming.empty()) return Transfer::kTimedOut;
    byte = line_->incoming.front();
    line_->incoming.pop_front();
    return Transfer::kDone;
  }
  // Never times out; a byte refused by a hang-up is logged but does not get into sent.
  Transfer writeByte(std::uint8_t byte, std::int64_t timeoutMs) override {
    line_->log.push_back("write");
    line_->writeTimeouts.push_back(timeoutMs);
    if (line_->hungUp) return Transfer::kGone;
    line_->sent.push_back(byte);
    return Transfer::kDone;
  }
  void discardOutput() override { line_->log.push_back("discard output"); }
  void discardInput() override {
    line_->log.push_back("discard input");
    line_->incoming.clear();
  }
  std::optional<std::uint32_t> bytesWaiting() override {
    line_->log.push_back("bytes waiting");
    return static_cast<std::uint32_t>(line_->incoming.size());
  }
  // Leaves no entry in the log, so a sequence compared against it does not show these queries.
  bool hasHungUp() override { return line_->hungUp; }
  void setModemLine(ModemLine line, bool active) override {
    line_->log.push_back(line == ModemLine::kDtr ? "dtr" : "rts");
    (line == ModemLine::kDtr ? line_->dtr : line_->rts) = active;
  }
  void setBreak(bool on) override {
    line_->log.push_back("break");
    line_->breakOn = on;
  }

 private:
  std::shared_ptr<FakeLine> line_;
};

// Devices by path; a path not listed cannot be opened.
class FakeOpener final : public DeviceOpener {
 public:
  // Adding a path again puts a fresh line in its place; handles already open keep the old one.
  std::shared_ptr<FakeLine> Add(const std::string& path) {
    auto line = std::make_shared<FakeLine>();
    lines_[path] = line;
    return line;
  }
  // The path is recorded before the lookup, so refused attempts show in opened too. Opening a path
  // again gives a new handle on the same FakeLine: only open is set, while log, queues and modem
  // lines carry over.
  OpenedDevice open(const std::string& path) override {
    opened.push_back(path);
    auto found = lines_.find(path);
    if (found == lines_.end()) return OpenedDevice{nullptr, OpenRefusal::kMissing};
    found->second->open = true;
    return OpenedDevice{std::make_unique<FakeSerialDevice>(found->second), OpenRefusal::kNone};
  }
  std::vector<std::string> opened;

 private:
  std::map<std::string, std::shared_ptr<FakeLine>> lines_;
};

}  // namespace serva::testing

#endif
