// The board tool started through `RunTorvik`, the very function its main
// calls, with its stderr captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/torvik_program.h"

namespace usb_test {

struct TorvikRun {
  int status;
  std::string err;
};

// `args` without the program's name.
inline TorvikRun RunTorvikCommand(const std::vector<std::string>& args) {
  std::vector<std::string> words{"torvik"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  const int status = shell::RunTorvik(static_cast<int>(words.size()), argv.data());
  return {status, testing::internal::GetCapturedStderr()};
}

}  // namespace usb_test
