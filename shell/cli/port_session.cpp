#include "shell/cli/port_session.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "serialline/com_description.h"
#include "serialline/port_diagnosis.h"
#include "shell/cli/console_command_ui.h"
#include "shell/common/port_messages.h"

namespace cli {
namespace {

// The time-outs the tab's port has after it is entered: a byte that cannot
// go out holds the loop for at most this long.
constexpr std::int32_t kTimeoutMs = 300;
// How often a port that went away is looked for again.
constexpr auto kRetryPeriod = std::chrono::milliseconds(500);
// At most this many bytes per call, so that keys still go out while a
// program floods the line.
constexpr std::size_t kMostPerReceive = 4096;

}  // namespace

PortSession::PortSession(serva::MappedComPort& port, Console& console, int comNumber,
                         std::uint32_t baud, std::function<Reopening()> reopening)
    : port_(port),
      console_(console),
      comNumber_(comNumber),
      baud_(baud),
      reopening_(std::move(reopening)),
      watch_(serva::PortDevicePresent) {}

PortSession::~PortSession() {
  if (connected_) port_.closeCom();
}

bool PortSession::openQuietly() {
  if (port_.openCom(serva::ComDescription(comNumber_, std::to_string(baud_))) != 1) {
    // A device that opened but refused its settings is still held.
    port_.closeCom();
    return false;
  }
  port_.timeouts(kTimeoutMs);
  port_.rts(1);
  // What waited on the line before is not this session's, as when the tab
  // is entered.
  port_.clearBuffer();
  watch_.watch(comNumber_, serva::ComPortPath(comNumber_, port_.mapping()).value_or(std::string()));
  connected_ = true;
  return true;
}

bool PortSession::open() {
  if (openQuietly()) return true;
  console_.line(ErrorLine(
      shell::OpenFailureText(comNumber_, serva::DiagnoseComPort(comNumber_, port_.mapping()),
                             serva::PortsConfLocation())));
  return false;
}

void PortSession::tryReopen() {
  const auto now = std::chrono::steady_clock::now();
  if (failed_ || now < nextTry_) return;
  nextTry_ = now + kRetryPeriod;
  Reopening reopening;
  if (reopening_) {
    reopening = reopening_();
  } else if (const auto path = serva::ComPortPath(comNumber_, port_.mapping())) {
    reopening.path = *path;
    if (serva::PortDevicePresent(*path)) reopening.verdict = Reopening::Verdict::kOpen;
  }
  switch (reopening.verdict) {
    case Reopening::Verdict::kOpen:
      if (openQuietly()) {
        notTheSameSaid_.clear();
        console_.line(ReconnectedText(comNumber_, watch_.path()));
      }
      return;
    case Reopening::Verdict::kNotTheSame:
      // Said once for what is there, and again only for something new.
      if (reopening.path != notTheSameSaid_) {
        notTheSameSaid_ = reopening.path;
        console_.line(reopening.line);
      }
      return;
    case Reopening::Verdict::kBoardSilent:
      failed_ = true;
      console_.line(ErrorLine(reopening.line));
      return;
    case Reopening::Verdict::kAbsent:
    case Reopening::Verdict::kStopped:
      return;
  }
}

void PortSession::receive(std::vector<std::uint8_t>& bytes) {
  if (!connected_) {
    tryReopen();
    return;
  }
  std::size_t taken = 0;
  while (taken < kMostPerReceive && port_.inBuffer() > 0) {
    const std::int32_t n = port_.readByte();
    if (n < 0) break;  // counted but not delivered: the next call asks again
    bytes.push_back(static_cast<std::uint8_t>(n));
    ++taken;
  }
  if (const auto gone = watch_.lost()) {
    port_.closeCom();
    connected_ = false;
    console_.line(shell::ConnectionLostText(*gone, watch_.path()));
    nextTry_ = std::chrono::steady_clock::now() + kRetryPeriod;
  }
}

void PortSession::send(std::uint8_t code) {
  if (connected_) port_.sendByte(code);
}

void PortSession::clearInput() {
  // CLEARBUFFER discards both ways; nothing waits to go out before the
  // texts of --send, which follow the reset.
  if (connected_) port_.clearBuffer();
}

std::string PortLine(const PortSession& session, std::uint32_t baud) {
  return "COM" + std::to_string(session.comNumber()) + ": " + session.path() + ", " +
         std::to_string(baud) + " Baud";
}

std::string ReconnectedText(int comNumber, const std::string& path) {
  return "COM" + std::to_string(comNumber) + ": " + path + " wieder verbunden";
}

}  // namespace cli
