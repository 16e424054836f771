// What the keys typed into `torvik terminal` send: the codes the Terminal
// tab's "Text senden" sends for the same keys. A terminal in raw mode already
// delivers Enter as 13 and Ctrl with a letter as its control code (Ctrl+C is
// 3, not an interruption); what differs is turned into the tab's code here.
#pragma once

#include <cstdint>
#include <vector>

namespace cli {

// Ctrl+], the key that leaves, as telnet's escape character.
inline constexpr char32_t kLeaveKey = 0x1D;

struct TypedKeys {
  std::vector<std::uint8_t> codes;  // to send, in order
  bool leave = false;               // Ctrl+] was typed; what follows it is not sent
};

class KeyDecoder {
 public:
  // One character as the keyboard's bytes decode in the locale.
  void feed(char32_t character, TypedKeys& out);
  // The keyboard has been quiet for a moment: an Escape that no sequence
  // followed was the Escape key itself.
  void quiet(TypedKeys& out);
  bool waitingAfterEscape() const { return state_ == State::kEscape; }

 private:
  enum class State { kPlain, kEscape, kControlSequence, kSingleShift };
  void plain(char32_t character, TypedKeys& out);

  State state_ = State::kPlain;
};

}  // namespace cli
