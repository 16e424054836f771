// COMn of this process mapped to a path through SERVA_COMn for the object's
// life; whatever the variable said before (or its absence) comes back after.
#pragma once

#include <optional>
#include <string>

namespace test_support {

class ComMapping {
 public:
  ComMapping(int comNumber, const std::string& path);
  ~ComMapping();
  ComMapping(const ComMapping&) = delete;
  ComMapping& operator=(const ComMapping&) = delete;

  int comNumber() const { return comNumber_; }

 private:
  int comNumber_;
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace test_support
