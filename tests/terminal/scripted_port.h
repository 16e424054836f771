// A port for the logic tests: bytes queued to arrive, and bytes sent.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "serialline/com_port.h"

namespace shell::testing {

class ScriptedPort : public serva::ComPort {
 public:
  std::deque<std::int32_t> arriving;  // what READBYTE will return, in order
  std::vector<std::int32_t> sent;     // values given to SENDBYTE
  std::vector<std::string> opened;    // descriptions given to OPENCOM
  std::vector<std::int32_t> timeoutsSet;
  std::vector<std::int32_t> rtsSet;
  int purges = 0;
  int closes = 0;
  // A count INBUFFER reports beyond what is queued, e.g. bytes it counted
  // that a read then fails to get.
  std::uint32_t phantom = 0;

  std::uint32_t inBuffer() override {
    return static_cast<std::uint32_t>(arriving.size()) + phantom;
  }
  std::int32_t readByte() override {
    if (arriving.empty()) {
      if (phantom > 0) --phantom;
      return -1;
    }
    const std::int32_t b = arriving.front();
    arriving.pop_front();
    return b;
  }
  void clearBuffer() override {
    arriving.clear();
    phantom = 0;
    ++purges;
  }
  void sendByte(std::int32_t value) override { sent.push_back(value); }
  std::int32_t openCom(const std::string& description) override {
    opened.push_back(description);
    return 1;
  }
  void timeouts(std::int32_t t) override { timeoutsSet.push_back(t); }
  void closeCom() override { ++closes; }
  void rts(std::int32_t on) override { rtsSet.push_back(on); }
};

}  // namespace shell::testing
