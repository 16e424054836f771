// The plain logic of `torvik terminal` and `torvik monitor`: which keys send
// which codes, how awaited texts are matched, and which COM port is chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "shell/cli/expect_list.h"
#include "shell/cli/port_choice.h"
#include "shell/cli/port_origin.h"
#include "shell/cli/received_text.h"
#include "shell/cli/typed_keys.h"

namespace {

using Codes = std::vector<std::uint8_t>;

// Each call starts with a fresh decoder, so a half-read key sequence can't carry over from one
// case to the next. All keys go into one TypedKeys, which therefore holds the whole outcome of the
// string.
cli::TypedKeys Type(const std::u32string& keys, bool quietAfter = true) {
  cli::KeyDecoder decoder;
  cli::TypedKeys typed;
  for (char32_t key : keys) decoder.feed(key, typed);
  // The pause after the last key is reported by hand, so no test has to wait. It gets the same
  // TypedKeys, so whatever it adds lands behind the codes of the keys before it.
  if (quietAfter) decoder.quiet(typed);
  return typed;
}

TEST(TypedKeys, SendWhatTheTabSends) {
  struct Case {
    const char* what;
    std::u32string keys;
    Codes codes;
  };
  // Three escape sequences stand before the x in the arrows row, and only 120 for the x may come
  // out: neither the Escape nor a letter such as the A or P that ends a sequence. An Escape that
  // starts no sequence does go out, as 27. The last literal is in two pieces because a hex escape
  // takes in every hex digit after it, so "\x1Ba" would be one character.
  const std::vector<Case> cases = {
      {"letters and Enter", U"Hi\r", {'H', 'i', 13}},
      {"Windows-1252 letters", U"ä€„", {0xE4, 0x80, 0x84}},
      {"Backspace, as a terminal sends it", U"a\x7F", {'a', 8}},
      {"Ctrl+H, Ctrl+C, Ctrl+Z, Ctrl+V", U"\x08\x03\x1A\x16", {8, 3, 26, 22}},
      {"no code in the code page", U"aΩb", {'a', 'b'}},
      {"arrows and Delete type nothing", U"\x1B[A\x1B[3~\x1BOPx", {'x'}},
      {"Escape alone", U"\x1B", {27}},
      {"Escape and a key",
       U"\x1B"
       U"a",
       {27, 'a'}},
  };
  for (const Case& c : cases) {
    const cli::TypedKeys typed = Type(c.keys);
    EXPECT_EQ(typed.codes, c.codes) << c.what;
    // Checked for every row because Ctrl+C and Ctrl+Z are among the keys: they must go out as 3
    // and 26 and not end the session.
    EXPECT_FALSE(typed.leave) << c.what;
  }
}

// Ctrl+] arrives as 0x1D. Type() goes on feeding after it and even reports the pause, so the
// decoder itself has to drop c, d and the trailing Escape; the caller doesn't stop for it.
TEST(TypedKeys, CtrlRightBracketLeavesAndNothingAfterItGoesOut) {
  const cli::TypedKeys typed = Type(
      U"ab\x1D"
      U"cd\x1B");
  EXPECT_TRUE(typed.leave);
  EXPECT_EQ(typed.codes, (Codes{'a', 'b'}));
}

TEST(ExpectList, SeesEachTextAfterTheOneBefore) {
  struct Case {
    const char* what;
    std::vector<std::u32string> expects;
    std::u32string received;
    std::size_t seen;
  };
  // In "HaHallo" the second H breaks off the match begun by "Ha" but must itself count as a new
  // start, or the text would be missed. In "BA" the B comes while A is still awaited and is lost,
  // so only A counts. In "aba" the first text uses up all three characters, which leaves nothing
  // for "ba".
  const std::vector<Case> cases = {
      {"one, across a partial start", {U"Hallo"}, U"HaHallo", 1},
      {"in order", {U"A", U"B"}, U"xAyB", 2},
      {"out of order counts the first only", {U"A", U"B"}, U"BA", 1},
      {"the same text twice needs it twice", {U"ok", U"ok"}, U"ok", 1},
      {"overlap is not reused", {U"aba", U"ba"}, U"aba", 1},
      {"twice", {U"ok", U"ok"}, U"ok ok", 2},
      {"nothing seen", {U"Hallo"}, U"Hall", 0},
  };
  for (const Case& c : cases) {
    cli::ExpectList list(c.expects);
    // Fed one character at a time, so a text has to be recognised across calls.
    for (char32_t ch : c.received) list.feed(ch);
    EXPECT_EQ(list.seen(), c.seen) << c.what;
    // The expected answer follows from the count: 2 of 2 for "xAyB" is complete, 1 of 2 for "BA"
    // is not.
    EXPECT_EQ(list.allSeen(), c.seen == c.expects.size()) << c.what;
  }
}

TEST(ByteNumbers, AsTheTabShowsThemWithItsLineBreak) {
  cli::ByteNumbers numbers;
  // The received 13 and 10 are shown as numbers like any other byte and break no line.
  EXPECT_EQ(numbers.add({72, 105, 13, 10}), "72 105 13 10 ");
  // finish() ends a line that has numbers on it and gives nothing when called again. The next
  // add() must then count from zero: with the 13 characters above still counted, seven more
  // numbers would already pass 40.
  EXPECT_EQ(numbers.finish(), "\n");
  EXPECT_EQ(numbers.finish(), "");
  // Eleven times 100 pass 40 characters: the line ends after the eleventh.
  const std::string line = numbers.add(Codes(12, 100));
  // Each "100 " takes four characters. Ten make exactly 40, which doesn't end the line yet; eleven
  // fill positions 0 to 43, so the break is at 44 and the twelfth number starts at 45.
  EXPECT_EQ(line.find('\n'), 44u);
  EXPECT_EQ(line.substr(45), "100 ");
}

// A system of ports for ChoosePort: which COM numbers mean which device.
struct FakeSystem {
  // The cases fill these members by position, so their order matters. Without a path here, the
  // board's answer is the one in otherwise.
  std::optional<std::string> board;
  std::int32_t settings = 0;
  std::map<int, std::string> com;
  // What a board that answers no path says instead.
  ftdi::BoardPort::Answer otherwise = ftdi::BoardPort::Answer::kNoBoard;

  // The functions keep a pointer to this object, so it must outlive the lookup and they see its
  // current values.
  cli::PortLookup lookup() const {
    cli::PortLookup l;
    l.boardPort = [this] {
      if (!board) return ftdi::BoardPort{otherwise, {}, {}};
      return ftdi::BoardPort{ftdi::BoardPort::Answer::kFound, *board, "A1"};
    };
    l.settingsPort = [this] { return settings; };
    l.comPath = [this](int n) -> std::optional<std::string> {
      const auto it = com.find(n);
      if (it == com.end()) return std::nullopt;
      return it->second;
    };
    // Both paths are brought to the node's name before they are compared, so the order of the
    // arguments doesn't matter. Other paths match only when they are equal.
    l.sameDevice = [](const std::string& a, const std::string& b) {
      // The by-id link of the board and its ttyUSB node are one device.
      auto node = [](const std::string& p) {
        return p == "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0" ? "/dev/ttyUSB0" : p;
      };
      return std::string(node(a)) == node(b);
    };
    return l;
  }
};

TEST(ChoosePort, NamedElseTheBoardsElseTorvikIniElseCom1) {
  struct Case {
    const char* what;
    // 0 means that no port was named.
    int named;
    FakeSystem system;
    int com;
    // Set only where a number has to be newly mapped to the board's path.
    std::optional<std::string> mapped;
    cli::PortChoice::From from;
  };
  using From = cli::PortChoice::From;
  const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0";
  // In the second row COM1 and COM2 are taken, so the board gets COM3, and the 2 from the settings
  // plays no part. In the by-id row sameDevice finds the board behind COM2, so nothing is mapped.
  // The silent row has 7 in the settings and still yields 0: the settings count only when there is
  // no board, not when one fails to answer.
  const std::vector<Case> cases = {
      {"named wins", 4, {"/dev/pts/3", 2, {}}, 4, std::nullopt, From::kNamed},
      {"the virtual board's port, mapped to the first free number",
       0,
       {"/dev/pts/3", 2, {{1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}}},
       3,
       "/dev/pts/3",
       From::kBoard},
      {"a port already mapped to the board keeps its number",
       0,
       {"/dev/pts/3", 0, {{1, "/dev/ttyS0"}, {5, "/dev/pts/3"}}},
       5,
       std::nullopt,
       From::kBoard},
      {"the FT232R by its by-id name, auto-mapped as ttyUSB0",
       0,
       {byId, 0, {{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB0"}}},
       2,
       std::nullopt,
       From::kBoard},
      {"no board: TORVIK.ini", 0, {std::nullopt, 7, {}}, 7, std::nullopt, From::kSettings},
      {"no board, PortNumber 0: COM1", 0, {std::nullopt, 0, {}}, 1, std::nullopt, From::kFirstPort},
      {"a virtual board that does not answer: no port at all",
       0,
       {std::nullopt, 7, {{1, "/dev/ttyS0"}}, ftdi::BoardPort::Answer::kSilent},
       0,
       std::nullopt,
       From::kNone},
      {"a stop signal while the board was asked: no port either",
       0,
       {std::nullopt, 0, {}, ftdi::BoardPort::Answer::kStopped},
       0,
       std::nullopt,
       From::kNone},
  };
  for (const Case& c : cases) {
    const cli::PortChoice choice = cli::ChoosePort(c.named, c.system.lookup());
    EXPECT_EQ(choice.comNumber, c.com) << c.what;
    EXPECT_EQ(choice.from, c.from) << c.what;
    EXPECT_EQ(choice.mapTo, c.mapped) << c.what;
  }
}

// The system a port comes back in, for JudgeReopening: what COMn names, what
// is there, which pseudo-terminals are named by their own path, what the
// virtual board says and which USB serial number each node has.
struct ComingBack {
  std::map<int, std::string> com;
  std::vector<std::string> present;
  std::vector<std::string> pseudoTerminals;
  std::optional<ftdi::BoardPort> virtualBoard;  // none: TORVIK_FTDI is not virtual
  std::map<std::string, std::string> usbSerials;
  std::map<std::string, std::string> chipPorts;  // serial number to its by-id path now
  std::map<int, std::string> mapped;             // what the judgement mapped

  // Not const, unlike FakeSystem's: the map function writes to this object, which must outlive the
  // lookup.
  cli::OriginLookup lookup() {
    cli::OriginLookup l;
    // Left unset without a virtual board, so the code under test has to check for it before
    // calling.
    if (virtualBoard) l.askVirtualBoard = [this] { return *virtualBoard; };
    auto find = [](const auto& table, const auto& key) -> std::optional<std::string> {
      const auto it = table.find(key);
      if (it == table.end()) return std::nullopt;
      return it->second;
    };
    l.chipPort = [this, find](const std::string& serial) { return find(chipPorts, serial); };
    l.usbSerialOf = [this, find](const std::string& path) { return find(usbSerials, path); };
    l.comPath = [this, find](int n) { return find(com, n); };
    l.present = [this](const std::string& path) {
      return std::find(present.begin(), present.end(), path) != present.end();
    };
    l.sameDevice = [](const std::string& a, const std::string& b) { return a == b; };
    l.isPseudoTerminal = [this](const std::string& path) {
      return std::find(pseudoTerminals.begin(), pseudoTerminals.end(), path) !=
             pseudoTerminals.end();
    };
    // Written to both tables: com, so that a later comPath gives the new path, and mapped, so that
    // the test can tell that a mapping was made.
    l.map = [this](int n, const std::string& path) {
      mapped[n] = path;
      com[n] = path;
    };
    return l;
  }
};

TEST(JudgeReopening, OnlyTheSamePortByWhereItCameFrom) {
  using Verdict = cli::Reopening::Verdict;
  using Kind = cli::PortOrigin::Kind;
  using Answer = ftdi::BoardPort::Answer;
  const ftdi::BoardPort noBoard{Answer::kNoBoard, {}, {}};
  const ftdi::BoardPort boardAt5{Answer::kFound, "/dev/pts/5", {}};
  const ftdi::BoardPort boardAt8{Answer::kFound, "/dev/pts/8", {}};
  const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0";
  const std::string byIdNow = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0.new";
  struct Case {
    const char* what;
    // In the table COMn is mapped only in rows whose third origin value is true. Where it is
    // false, the number keeps the path it names, whatever the verdict.
    cli::PortOrigin origin;
    ComingBack system;
    Verdict verdict;
    std::optional<std::string> mappedTo;  // what COMn was mapped to, if anything
  };
  // With no board answering, the path decides between two verdicts: still present means
  // kNotTheSame, gone means kAbsent. In the first real row COM4 names a path that is gone; serial
  // A1 leads to the new path, whose own serial is A1 too, so COM4 is mapped there. The last two
  // rows differ only in the number and the virtual board: a pseudo-terminal named by its path is
  // refused unless the board reports that very path.
  const std::vector<Case> cases = {
      {"virtual: the device reports the path again",
       {Kind::kVirtualBoard, 3, true, {}},
       {{{3, "/dev/pts/5"}}, {"/dev/pts/5"}, {}, boardAt5, {}, {}, {}},
       Verdict::kOpen,
       "/dev/pts/5"},
      {"virtual: the device stopped, and a pty of another program took its number",
       {Kind::kVirtualBoard, 3, true, {}},
       {{{3, "/dev/pts/5"}}, {"/dev/pts/5"}, {"/dev/pts/5"}, noBoard, {}, {}, {}},
       Verdict::kNotTheSame,
       std::nullopt},
      {"virtual: started anew on another pty, COMn follows it",
       {Kind::kVirtualBoard, 3, true, {}},
       {{{3, "/dev/pts/5"}}, {"/dev/pts/5", "/dev/pts/8"}, {}, boardAt8, {}, {}, {}},
       Verdict::kOpen,
       "/dev/pts/8"},
      {"virtual: the user's COMn names the old pty, the device serves another",
       {Kind::kVirtualBoard, 1, false, {}},
       {{{1, "/dev/pts/5"}}, {"/dev/pts/5", "/dev/pts/8"}, {}, boardAt8, {}, {}, {}},
       Verdict::kNotTheSame,
       std::nullopt},
      {"virtual: nothing there, nothing to say",
       {Kind::kVirtualBoard, 3, true, {}},
       {{{3, "/dev/pts/5"}}, {}, {}, noBoard, {}, {}, {}},
       Verdict::kAbsent,
       std::nullopt},
      {"virtual: the device takes the question and never answers",
       {Kind::kVirtualBoard, 3, true, {}},
       {{{3, "/dev/pts/5"}},
        {"/dev/pts/5"},
        {},
        ftdi::BoardPort{Answer::kSilent, {}, {}},
        {},
        {},
        {}},
       Verdict::kBoardSilent,
       std::nullopt},
      {"virtual: a stop signal while it was asked",
       {Kind::kVirtualBoard, 3, true, {}},
       {{{3, "/dev/pts/5"}},
        {"/dev/pts/5"},
        {},
        ftdi::BoardPort{Answer::kStopped, {}, {}},
        {},
        {},
        {}},
       Verdict::kStopped,
       std::nullopt},
      {"real: the chip's node back under a new number",
       {Kind::kRealBoard, 4, true, "A1"},
       {{{4, byId}}, {byIdNow}, {}, std::nullopt, {{byIdNow, "A1"}}, {{"A1", byIdNow}}, {}},
       Verdict::kOpen,
       byIdNow},
      {"real: the user's ttyUSB0 now belongs to another adapter",
       {Kind::kRealBoard, 2, false, "A1"},
       {{{2, "/dev/ttyUSB0"}},
        {"/dev/ttyUSB0"},
        {},
        std::nullopt,
        {{"/dev/ttyUSB0", "B7"}},
        {},
        {}},
       Verdict::kNotTheSame,
       std::nullopt},
      {"real: a node that is no USB device's",
       {Kind::kRealBoard, 2, false, "A1"},
       {{{2, "/dev/ttyUSB0"}}, {"/dev/ttyUSB0"}, {}, std::nullopt, {}, {}, {}},
       Verdict::kNotTheSame,
       std::nullopt},
      {"mapped: a link its owner points at a new device",
       {Kind::kMapping, 9, false, {}},
       {{{9, "/tmp/board-port"}}, {"/tmp/board-port"}, {}, std::nullopt, {}, {}, {}},
       Verdict::kOpen,
       std::nullopt},
      {"mapped: a ttyUSB named by its path",
       {Kind::kMapping, 3, false, {}},
       {{{3, "/dev/ttyUSB0"}}, {"/dev/ttyUSB0"}, {}, std::nullopt, {}, {}, {}},
       Verdict::kOpen,
       std::nullopt},
      {"mapped: a pty named by its path, its number reused",
       {Kind::kMapping, 7, false, {}},
       {{{7, "/dev/pts/5"}}, {"/dev/pts/5"}, {"/dev/pts/5"}, std::nullopt, {}, {}, {}},
       Verdict::kNotTheSame,
       std::nullopt},
      {"mapped: a pty named by its path that the running virtual board serves",
       {Kind::kMapping, 1, false, {}},
       {{{1, "/dev/pts/5"}}, {"/dev/pts/5"}, {"/dev/pts/5"}, boardAt5, {}, {}, {}},
       Verdict::kOpen,
       std::nullopt},
  };
  for (const Case& c : cases) {
    // A copy, because judging may change the tables and the cases are const.
    ComingBack system = c.system;
    const cli::Reopening judged = cli::JudgeReopening(c.origin, system.lookup());
    EXPECT_EQ(judged.verdict, c.verdict) << c.what;
    const auto mapped = system.mapped.find(c.origin.comNumber);
    // No entry means map was not called for this number. The com table couldn't show that: in the
    // first row COM3 is mapped to the path it already had.
    EXPECT_EQ(mapped == system.mapped.end() ? std::nullopt : std::optional(mapped->second),
              c.mappedTo)
        << c.what;
    // A refusal must also tell the user which port it concerns and that it won't be opened.
    if (c.verdict == Verdict::kNotTheSame) {
      EXPECT_NE(judged.line.find("COM" + std::to_string(c.origin.comNumber) + ": "),
                std::string::npos)
          << c.what << ": " << judged.line;
      EXPECT_NE(judged.line.find("wird nicht geöffnet"), std::string::npos) << c.what;
    }
  }
}

}  // namespace
