#include "shell/cli/interruption.h"

#include <signal.h>

namespace cli {
namespace {

volatile std::sig_atomic_t requested = 0;

void OnSignal(int signal) {
  if (requested != 0) {
    // Asked twice: no more waiting for the command to wind down.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  requested = 1;
}

}  // namespace

void CatchInterruptions() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the socket and USB calls carry on; the next one fails
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool InterruptionRequested() {
  return requested != 0;
}

bool InterruptibleDriver::failThisCall() {
  if (failed_ || !InterruptionRequested()) return false;
  failed_ = true;
  return true;
}

ftdi::FtStatus InterruptibleDriver::open(int index, ftdi::FtHandle* handle) {
  if (!failThisCall()) return driver_.open(index, handle);
  if (handle != nullptr) *handle = nullptr;
  return ftdi::FT_OTHER_ERROR;
}

ftdi::FtStatus InterruptibleDriver::setBitMode(ftdi::FtHandle handle, std::uint8_t mask,
                                               std::uint8_t mode) {
  return failThisCall() ? ftdi::FT_OTHER_ERROR : driver_.setBitMode(handle, mask, mode);
}

ftdi::FtStatus InterruptibleDriver::setBaudRate(ftdi::FtHandle handle, std::uint32_t rate) {
  return failThisCall() ? ftdi::FT_OTHER_ERROR : driver_.setBaudRate(handle, rate);
}

ftdi::FtStatus InterruptibleDriver::write(ftdi::FtHandle handle, const std::uint8_t* data,
                                          std::uint32_t count, std::uint32_t* written) {
  if (!failThisCall()) return driver_.write(handle, data, count, written);
  if (written != nullptr) *written = 0;
  return ftdi::FT_OTHER_ERROR;
}

ftdi::FtStatus InterruptibleDriver::read(ftdi::FtHandle handle, std::uint8_t* data,
                                         std::uint32_t count, std::uint32_t* got) {
  if (!failThisCall()) return driver_.read(handle, data, count, got);
  if (got != nullptr) *got = 0;
  return ftdi::FT_OTHER_ERROR;
}

}  // namespace cli
