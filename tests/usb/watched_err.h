// stderr of a command as it comes; once it shows `text`, `then` runs, once:
// the command's own progress is the event a test waits for. Each new piece
// is searched only where a text could first appear, so that a long run of
// progress lines costs no more than its length.
#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <vector>

namespace usb_test {

class WatchedErr : public std::streambuf {
 public:
  void when(std::string text, std::function<void()> then) {
    watches_.push_back({std::move(text), std::move(then), false});
  }
  const std::string& text() const { return seen_; }

 protected:
  int overflow(int c) override {
    if (c != traits_type::eof()) append(std::string(1, static_cast<char>(c)));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    append(std::string(s, static_cast<std::size_t>(n)));
    return n;
  }

 private:
  struct Watch {
    std::string text;
    std::function<void()> then;
    bool done;
  };
  void append(const std::string& more) {
    const std::size_t before = seen_.size();
    seen_ += more;
    for (Watch& w : watches_) {
      const std::size_t from = before >= w.text.size() ? before - w.text.size() + 1 : 0;
      if (w.done || seen_.find(w.text, from) == std::string::npos) continue;
      w.done = true;
      w.then();
    }
  }
  std::string seen_;
  std::vector<Watch> watches_;
};

}  // namespace usb_test
