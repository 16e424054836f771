// A scripted I/O device behind the panel's port, as the line would join them:
// bytes the panel sends are in transit until the panel waits for a reply (or
// the port is closed), and a purge throws away what is still in transit, as
// the Linux purge of a serial line or a pseudo-terminal does.
#ifndef TESTS_IOPANEL_SCRIPTED_DEVICE_H
#define TESTS_IOPANEL_SCRIPTED_DEVICE_H

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "serialline/com_port.h"

class ScriptedDevice final : public serva::ComPort {
 public:
  static constexpr int kSilent = -1;

  // One event on the wire: a byte that reached the device ('>') or a reply
  // that reached the panel ('<').
  struct WireByte {
    char direction;
    int byte;
    bool operator==(const WireByte&) const = default;
  };

  // Replies to the analog commands 0x38..0x3B, high then low; kSilent = none.
  std::map<int, std::pair<int, int>> analog;
  int digital = kSilent;
  // OPENCOM results by description, in the order the calls come; missing = 1.
  std::map<std::string, std::deque<int>> open_results;
  // A byte already waiting at the panel from some earlier exchange.
  std::deque<int> stale_input;

  std::vector<std::string> calls;
  std::vector<WireByte> wire;
  std::vector<int> outputs_set;                 // every byte that followed 0x10
  std::vector<std::pair<int, int>> analog_set;  // (command, value) of 0x40 / 0x41

  std::int32_t openCom(const std::string& description) override {
    Settle();
    calls.push_back("OPENCOM " + description);
    auto& results = open_results[description];
    int result = 1;
    if (!results.empty()) {
      result = results.front();
      results.pop_front();
    }
    open_ = result != 0;
    return result;
  }
  void timeouts(std::int32_t milliseconds) override {
    calls.push_back("TIMEOUTS " + std::to_string(milliseconds));
  }
  void closeCom() override {
    Settle();
    calls.push_back("CLOSECOM");
    open_ = false;
  }
  void sendByte(std::int32_t value) override {
    if (open_) in_transit_.push_back(value & 0xFF);
  }
  std::int32_t readByte() override {
    Settle();
    std::deque<int>& input = stale_input.empty() ? input_ : stale_input;
    if (input.empty()) return -1;
    const int byte = input.front();
    input.pop_front();
    wire.push_back({'<', byte});
    return byte;
  }
  void clearBuffer() override {
    calls.push_back("CLEARBUFFER");
    in_transit_.clear();
    stale_input.clear();
    input_.clear();
  }
  // The panel never asks how much is waiting, nor drives RTS.
  std::uint32_t inBuffer() override { return 0; }
  void rts(std::int32_t) override {}

  // Lets the line carry what is still in transit.
  void Settle() {
    while (!in_transit_.empty()) {
      const int byte = in_transit_.front();
      in_transit_.pop_front();
      wire.push_back({'>', byte});
      Receive(byte);
    }
  }

 private:
  void Reply(int byte) {
    if (byte != kSilent) input_.push_back(byte);
  }

  void Receive(int byte) {
    if (expect_value_for_ != 0) {
      if (expect_value_for_ == 0x10) {
        outputs_set.push_back(byte);
      } else {
        analog_set.emplace_back(expect_value_for_, byte);
      }
      expect_value_for_ = 0;
      return;
    }
    if (byte == 0x01) {
      Reply(held_low_);
      held_low_ = kSilent;
    } else if (byte == 0x10 || byte == 0x40 || byte == 0x41) {
      expect_value_for_ = byte;
    } else if (byte == 0x20) {
      Reply(digital);
    } else if (byte >= 0x38 && byte <= 0x3B) {
      const auto found = analog.find(byte);
      const auto pair = found == analog.end() ? std::pair{kSilent, kSilent} : found->second;
      Reply(pair.first);
      held_low_ = pair.second;
    }
  }

  bool open_ = true;
  std::deque<int> in_transit_;
  std::deque<int> input_;
  int expect_value_for_ = 0;
  int held_low_ = kSilent;
};

#endif
