// What the keys typed into `torvik terminal` send: the codes the Terminal
// tab's "Text senden" sends for the same keys. A terminal in raw mode already
// delivers Enter as 13 and Ctrl with a letter as its control code (Ctrl+C is
// 3, not an interruption); what differs is turned into the tab's code here.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shell/cli/locale_text.h"

namespace cli {

// Ctrl+], the key that leaves, as telnet's escape character. Not every
// keyboard layout gives it a key a terminal turns into 0x1D (on a German one
// "]" itself needs AltGr), so Ctrl+A then Ctrl+Q leaves too, as serial
// terminals commonly do: Ctrl+A is held until the next key, and Ctrl+A twice
// sends one 1.
inline constexpr char32_t kLeaveKey = 0x1D;
inline constexpr char32_t kCommandKey = 0x01;         // Ctrl+A
inline constexpr char32_t kLeaveAfterCommand = 0x11;  // Ctrl+Q

struct TypedKeys {
  std::vector<std::uint8_t> codes;  // to send, in order
  bool leave = false;               // a way out was typed; what follows it is not sent
};

class KeyDecoder {
 public:
  // One character as the keyboard's bytes decode in the locale.
  void feed(char32_t character, TypedKeys& out);
  // One byte the locale has no character for: a key that sends itself.
  void feedByte(std::uint8_t byte, TypedKeys& out);
  // The keyboard has been quiet for a moment: an Escape that no sequence
  // followed was the Escape key itself.
  void quiet(TypedKeys& out);
  bool waitingAfterEscape() const { return state_ == State::kEscape; }
  // Ctrl+A came, and the key after it decides what it means.
  bool waitingAfterCommandKey() const { return afterCommandKey_; }

 private:
  enum class State { kPlain, kEscape, kControlSequence, kSingleShift };
  // `byte`: the key is a byte of its own, sent as it is.
  void plain(char32_t character, TypedKeys& out, std::optional<std::uint8_t> byte = std::nullopt);

  State state_ = State::kPlain;
  bool afterCommandKey_ = false;
};

// The keyboard's bytes as keys: decoded in the locale, a byte that is no
// character there a key of its own that sends itself, each key then as
// KeyDecoder has it.
class TypedBytes {
 public:
  void feed(const char* bytes, std::size_t count, TypedKeys& out);
  KeyDecoder& keys() { return keys_; }

 private:
  LocaleDecoder locale_;
  KeyDecoder keys_;
};

}  // namespace cli
