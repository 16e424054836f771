#include "shell/cli/typed_keys.h"

#include "shell/terminal/byte_entry.h"
#include "shell/terminal/byte_glyphs.h"

namespace cli {
namespace {

constexpr char32_t kEscape = 0x1B;
// The Backspace key of a terminal sends DEL; the tab sends Backspace as 8.
constexpr char32_t kDelete = 0x7F;

}  // namespace

void KeyDecoder::plain(char32_t character, TypedKeys& out, std::optional<std::uint8_t> byte) {
  if (out.leave) return;
  if (afterCommandKey_) {
    afterCommandKey_ = false;
    if (character == kLeaveAfterCommand) {
      out.leave = true;
      return;
    }
    // Ctrl+A twice is one Ctrl+A for the board; before any other key it
    // goes out too, and the key after it as it would alone.
    out.codes.push_back(static_cast<std::uint8_t>(kCommandKey));
    if (!byte && character == kCommandKey) return;
  }
  if (byte) {
    out.codes.push_back(*byte);
  } else if (character == kCommandKey) {
    afterCommandKey_ = true;
  } else if (character == kLeaveKey) {
    out.leave = true;
  } else if (character == kEscape) {
    state_ = State::kEscape;
  } else if (character == kDelete) {
    out.codes.push_back(shell::kBackspaceCode);
  } else if (character <= 0xFFFF) {
    // A character Windows-1252 has no code for (Ω) sends nothing, as in the tab.
    if (auto code = shell::CodeForTypedCharacter(static_cast<char16_t>(character))) {
      out.codes.push_back(*code);
    }
  }
}

void KeyDecoder::feed(char32_t character, TypedKeys& out) {
  switch (state_) {
    case State::kPlain:
      plain(character, out);
      return;
    case State::kEscape:
      // Arrows, Delete, Home, F-keys: ESC [ ... final, or ESC O letter. They
      // type nothing in the tab either.
      if (character == U'[') {
        state_ = State::kControlSequence;
      } else if (character == U'O') {
        state_ = State::kSingleShift;
      } else {
        // Escape, then a key of its own (Alt+key on many terminals).
        state_ = State::kPlain;
        if (!out.leave) out.codes.push_back(static_cast<std::uint8_t>(kEscape));
        plain(character, out);
      }
      return;
    case State::kControlSequence:
      if (character >= 0x40 && character <= 0x7E) state_ = State::kPlain;
      return;
    case State::kSingleShift:
      state_ = State::kPlain;
      return;
  }
}

void KeyDecoder::feedByte(std::uint8_t byte, TypedKeys& out) {
  if (state_ == State::kEscape && !out.leave) {
    // Escape, then a key of its own.
    out.codes.push_back(static_cast<std::uint8_t>(kEscape));
  }
  // No key's sequence holds such a byte: one that was under way is over.
  state_ = State::kPlain;
  plain(byte, out, byte);
}

void KeyDecoder::quiet(TypedKeys& out) {
  if (state_ != State::kEscape) return;
  state_ = State::kPlain;
  if (!out.leave) out.codes.push_back(static_cast<std::uint8_t>(kEscape));
}

void TypedBytes::feed(const char* bytes, std::size_t count, TypedKeys& out) {
  std::vector<LocaleUnit> units;
  for (std::size_t k = 0; k < count; ++k) locale_.feed(bytes[k], units);
  for (const LocaleUnit& unit : units) {
    if (out.leave) return;
    if (unit.byte) {
      keys_.feedByte(*unit.byte, out);
    } else {
      keys_.feed(unit.character, out);
    }
  }
}

}  // namespace cli
