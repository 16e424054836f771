/*
 * Turns the options of the fuse and lock commands into checked values or a usage error, without
 * touching a board. FindFuseLockOption looks an argument up in one table, TakeFuseLockOption
 * collects it with its value in `seen`, and FuseValueArguments or LockArguments then reads that
 * list together with the plain words. Values are checked in this last step, so collecting them
 * does not depend on which command was named, and an option of the other command can be refused by
 * name.
 */
#include "shell/cli/fuse_lock_options.h"

#include <algorithm>
#include <optional>

namespace cli {
namespace {

// Entries in `seen` point into this table, which works because it lives as long as the program.
constexpr FuseLockOption kOptions[] = {
    {"--low", true},    {"--high", true}, {"--explain", false},
    {"--force", false}, {"--blb0", true}, {"--blb1", true},
};

ParsedCommandLine Usage(std::string error) {
  return {std::nullopt, std::move(error)};
}

// 0xNN as avr-gcc's and the datasheet's tables write a fuse byte: "0x" or
// "0X" and one or two hex digits.
std::optional<std::uint8_t> FuseByteOf(const std::string& text) {
  // The length limit of two digits keeps the value at 255 or less, so the cast at the end loses
  // nothing. "0xE1" gives 14, then 14 * 16 + 1 = 225; "0x" alone and "0x100" are refused.
  if (text.size() < 3 || text.size() > 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    return std::nullopt;
  }
  int value = 0;
  for (std::size_t k = 2; k < text.size(); ++k) {
    const char c = text[k];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  return static_cast<std::uint8_t>(value);
}

// Takes exactly one digit from 1 to `last`, which must itself be a single digit. With `last` 3,
// "3" gives 3, while "0", "4", "12" and an empty text give nothing.
std::optional<int> ModeOf(const std::string& text, int last) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '0' + last) return std::nullopt;
  return text[0] - '0';
}

bool Has(const std::vector<SeenFuseLockOption>& seen, const char* name) {
  return std::any_of(seen.begin(), seen.end(), [&](const SeenFuseLockOption& o) {
    return std::string(o.option->name) == name;
  });
}

// The last one wins when an option is repeated: --low 0xE1 --low 0xFF gives "0xFF". An option not
// given yields nothing, which differs from the empty text of "--low=".
std::optional<std::string> ValueOf(const std::vector<SeenFuseLockOption>& seen, const char* name) {
  std::optional<std::string> value;
  for (const SeenFuseLockOption& o : seen) {
    if (std::string(o.option->name) == name) value = o.value;
  }
  return value;
}

// The first option `command` does not take, or null.
const SeenFuseLockOption* Foreign(const std::vector<SeenFuseLockOption>& seen,
                                  std::initializer_list<const char*> taken) {
  for (const SeenFuseLockOption& o : seen) {
    if (std::none_of(taken.begin(), taken.end(),
                     [&](const char* name) { return std::string(o.option->name) == name; })) {
      return &o;
    }
  }
  return nullptr;
}

constexpr char kBothValues[] = "fuses: beide Werte angeben: --low 0xNN --high 0xNN";

}  // namespace

const FuseLockOption* FindFuseLockOption(const std::string& arg) {
  // Without '=' find returns npos, and substr then keeps the whole argument.
  const std::string name = arg.substr(0, arg.find('='));
  const auto* found = std::find_if(std::begin(kOptions), std::end(kOptions),
                                   [&](const FuseLockOption& o) { return name == o.name; });
  return found == std::end(kOptions) ? nullptr : found;
}

bool TakeFuseLockOption(const FuseLockOption& option, const std::vector<std::string>& args,
                        std::size_t& k, std::vector<SeenFuseLockOption>& seen, std::string* error) {
  const std::string& arg = args[k];
  const std::size_t equals = arg.find('=');
  // A switch refuses any '=', even "--force=" with nothing after it.
  if (!option.takesValue) {
    if (equals != std::string::npos) {
      *error = std::string(option.name) + ": ohne Wert";
      return false;
    }
    seen.push_back({&option, {}});
  } else if (equals != std::string::npos) {
    seen.push_back({&option, arg.substr(equals + 1)});
  } else {
    if (k + 1 >= args.size()) {
      *error = std::string(option.name) + ": der Wert fehlt";
      return false;
    }
    // Moves the caller's index onto the value, so that it is not read again as a word. The next
    // argument is taken whatever it looks like: in "--low --high", "--high" becomes the value and
    // fails later as a fuse byte.
    seen.push_back({&option, args[++k]});
  }
  return true;
}

std::optional<ParsedCommandLine> FuseValueArguments(Invocation invocation,
                                                    const std::vector<std::string>& words,
                                                    const std::vector<SeenFuseLockOption>& seen) {
  if (seen.empty()) return std::nullopt;
  if (const SeenFuseLockOption* o = Foreign(seen, {"--low", "--high", "--explain", "--force"})) {
    return Usage(std::string("fuses: ") + o->option->name + " gibt es nur für lock");
  }
  // Refers into this function's own copy of the invocation, so what is set here travels back in
  // the result.
  FuseValuesChoice& choice = invocation.fuseValues;
  choice.given = true;
  choice.explain = Has(seen, "--explain");
  choice.force = Has(seen, "--force");
  auto low = ValueOf(seen, "--low");
  auto high = ValueOf(seen, "--high");
  // words[0] is the command itself, so `words` must not be empty here.
  const std::vector<std::string> values(words.begin() + 1, words.end());
  bool positional = false;  // --explain LOW HIGH
  if (choice.explain && choice.force) {
    return Usage("fuses: --explain schreibt nichts, --force gilt dort nicht");
  }
  // --explain without --low and --high takes its values from the words: one word is a preset's
  // name, two are LOW and HIGH.
  if (choice.explain && !low && !high) {
    if (values.size() == 1) {
      // A preset's values, in words.
      const auto& presets = FusePresetChoices();
      const auto preset = std::find_if(presets.begin(), presets.end(),
                                       [&](const auto& c) { return values[0] == c.name; });
      if (preset == presets.end()) {
        return Usage("fuses --explain: LOW HIGH oder eine Voreinstellung angeben, nicht " +
                     values[0]);
      }
      choice.values = preset->preset;
      return ParsedCommandLine{invocation, {}};
    }
    if (values.size() < 2) {
      return Usage("fuses --explain: die Werte fehlen (LOW HIGH, zum Beispiel 0xE1 0x99)");
    }
    if (values.size() > 2) return Usage("fuses: zu viele Argumente: " + values[2]);
    // From here on both spellings share the same checks; `positional` just picks the name shown in
    // an error.
    low = values[0];
    high = values[1];
    positional = true;
  } else if (!values.empty()) {
    if (choice.explain) return Usage("fuses: zu viele Argumente: " + values.front());
    return Usage("fuses: eine Voreinstellung oder --low und --high, nicht beides (" + values[0] +
                 ")");
  }
  // With neither value, only --force can have been given, since --explain alone was dealt with
  // above.
  if (!low || !high) {
    if (!low && !high) return Usage("fuses: --force nur mit --low und --high");
    return Usage(kBothValues);
  }
  const auto lowByte = FuseByteOf(*low);
  const std::string what = positional ? "fuses --explain" : "--low";
  if (!lowByte) return Usage(what + ": kein Fuse-Byte: " + *low + " (0x00 bis 0xFF)");
  const auto highByte = FuseByteOf(*high);
  if (!highByte) {
    return Usage((positional ? what : "--high") + ": kein Fuse-Byte: " + *high +
                 " (0x00 bis 0xFF)");
  }
  // The high byte goes first here, the reverse of the order on the command line.
  choice.values = {*highByte, *lowByte};
  return ParsedCommandLine{invocation, {}};
}

ParsedCommandLine LockArguments(Invocation invocation, const std::vector<std::string>& words,
                                const std::vector<SeenFuseLockOption>& seen) {
  if (const SeenFuseLockOption* o = Foreign(seen, {"--blb0", "--blb1", "--force"})) {
    return Usage(std::string("lock: ") + o->option->name + " gibt es nur für fuses");
  }
  if (words.size() < 2) return Usage("lock: der Lock-Modus fehlt (1, 2 oder 3)");
  if (words.size() > 2) return Usage("lock: zu viele Argumente: " + words[2]);
  LockChoice& lock = invocation.lock;
  // The words are checked before the boot lock options, so a wrong mode is the error reported when
  // both are wrong.
  const auto mode = ModeOf(words[1], 3);
  if (!mode) return Usage("lock: kein Lock-Modus: " + words[1] + " (1, 2 oder 3)");
  lock.mode = *mode;
  lock.force = Has(seen, "--force");
  for (const char* name : {"--blb0", "--blb1"}) {
    const auto value = ValueOf(seen, name);
    // An option not given leaves its field at 0. "lock 2 --blb1 3" ends with mode 2, bootMode 3
    // and applicationMode 0.
    if (!value) continue;
    const auto bootMode = ModeOf(*value, 4);
    if (!bootMode) {
      return Usage(std::string(name) + ": kein Boot-Lock-Modus: " + *value + " (1 bis 4)");
    }
    (std::string(name) == "--blb0" ? lock.applicationMode : lock.bootMode) = *bootMode;
  }
  return {invocation, {}};
}

}  // namespace cli
