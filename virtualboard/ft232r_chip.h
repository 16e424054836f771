// The FT232R as its D2XX library shows it, in the three modes the link uses.
//
// Mode 0 is the normal UART: the data pins are not bit-banged at all, so the
// chip drives none of them (the board's pull-up releases RESET and the target
// runs) and written bytes leave on TXD. Modes 1 (asynchronous) and 4
// (synchronous bit-bang) put every written byte on the pins, `byte & mask` on
// the outputs, at a pace of 4 pin bytes per second per unit of the rate (what
// FT232R chips measure, a quarter of the 16x the application note claims).
//
// In mode 4 the chip samples all eight pins JUST BEFORE it drives each new
// byte, so read-back k is the state written byte k-1 left (pins at 0xFF, write
// 55 AA, read FF 55). The samples wait in the chip's 256-byte read FIFO; when
// it is full the chip stops clocking, so a long synchronous write that nobody
// reads stops short instead of losing samples.
//
// In mode 1 a real chip samples the pins into the same FIFO at the pace, one
// sample per pin state, whether or not anything is written; a full FIFO
// keeps what it holds and the newer samples are lost (nothing stalls). The
// USB front end turns this on (sampleInAsyncMode); the D2XX-like calls alone
// leave a mode-1 read empty.
//
// In mode 0 the bytes written leave on TXD and what the chip's UART hears
// on RXD waits in the read FIFO, when a front end wires a line to the
// target's UART (uart_line.h); without one TXD reaches nothing and a read
// finds nothing.
//
// One device, one handle at a time. Calls with any other handle get
// FT_INVALID_HANDLE and change nothing; a second open of an open device fails
// as D2XX's does (FT_DEVICE_NOT_OPENED). The pins, the mode and the rate
// survive close and open, as they do on a powered chip.
#pragma once

#include <array>
#include <cstdint>

#include "ftdi/ftdi_driver.h"
#include "virtualboard/board_pins.h"
#include "virtualboard/board_records.h"
#include "virtualboard/pin_pace.h"
#include "virtualboard/uart_line.h"
#include "virtualboard/virtual_clock.h"

namespace vboard {

class Ft232rChip {
 public:
  static constexpr std::size_t kReadFifoBytes = 256;
  static constexpr std::uint32_t kPowerUpRate = 9600;
  static constexpr std::uint32_t kMinRate = 183;      // largest divisor of the 3 MHz base
  static constexpr std::uint32_t kMaxRate = 3000000;  // the base clock itself

  Ft232rChip(PinPeer& peer, VirtualClock& clock, BoardRecords& records);

  // How long each pin state lasts in bit-bang mode: 4 per second per unit of
  // rate as FT232R chips measure (the default), 16 as the application note
  // states, or uneven (pin_pace.h).
  void setPace(const PinPace& pace) { pace_ = pace; }

  void sampleInAsyncMode(bool on) { asyncSampling_ = on; }
  // Mode 1, sampling on: the samples due from the last one up to `until`
  // (the pins' present state, as nothing is written meanwhile).
  void sampleIdleUntil(Nanos until);
  // The same without a clock: `count` samples of the present state.
  void sampleIdle(std::size_t count);

  // The target's UART pins, or none (nullptr).
  void setUartLine(UartLine* line);
  // Mode 0: what reached RXD moves into the read FIFO, as far as it has room
  // (a full FIFO loses the newer bytes, as the chip's UART overruns).
  void receiveUart();

  ftdi::FtStatus open(int index, ftdi::FtHandle* handle);
  ftdi::FtStatus close(ftdi::FtHandle handle);
  ftdi::FtStatus setBitMode(ftdi::FtHandle handle, std::uint8_t mask, std::uint8_t mode);
  ftdi::FtStatus setBaudRate(ftdi::FtHandle handle, std::uint32_t rate);
  ftdi::FtStatus write(ftdi::FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                       std::uint32_t* written);
  ftdi::FtStatus read(ftdi::FtHandle handle, std::uint8_t* data, std::uint32_t count,
                      std::uint32_t* got);

  bool isOpen() const { return openHandle_ != nullptr; }
  bool owns(ftdi::FtHandle handle) const { return handle != nullptr && handle == openHandle_; }
  // Forgets the open handle without touching the pins (the board was unplugged).
  void dropHandle() { openHandle_ = nullptr; }

  std::uint8_t bitMode() const { return mode_; }
  std::uint32_t rate() const { return rate_; }
  std::uint8_t pins() const;  // the level every pin shows now
  std::size_t samplesWaiting() const { return fifoCount_; }
  // How long the written byte `ahead` places after the next one takes: a pin
  // state in bit-bang mode, ten bit times on TXD in the UART mode.
  Nanos nanosPerWrittenByte(std::size_t ahead = 0) const {
    return bitBang() ? pace_.stateNanos(statesClocked_ + ahead, rate_)
                     : Nanos{10'000'000'000} / rate_;
  }

 private:
  bool bitBang() const {
    return mode_ == ftdi::kBitModeAsyncBang || mode_ == ftdi::kBitModeSyncBang;
  }
  std::uint8_t drivenMask() const { return bitBang() ? mask_ : 0; }
  void drivePins(Nanos at);
  void pushSample(std::uint8_t sample);
  bool asyncSamplingOn() const { return asyncSampling_ && mode_ == ftdi::kBitModeAsyncBang; }

  PinPeer& peer_;
  VirtualClock& clock_;
  BoardRecords& records_;

  ftdi::FtHandle openHandle_ = nullptr;
  std::uintptr_t nextHandle_ = 0x1000;

  std::uint8_t mode_ = ftdi::kBitModeReset;
  std::uint8_t mask_ = 0;
  // The output latch: what the outputs show in bit-bang mode. Power-up leaves
  // it at 0xFF, so entering bit-bang does not pull RESET low by itself.
  std::uint8_t latch_ = 0xFF;
  std::uint32_t rate_ = kPowerUpRate;
  PinPace pace_ = PinPace::Fixed(ftdi::kMeasuredPinPace);
  std::uint64_t statesClocked_ = 0;  // pin states so far, which the pace counts by

  std::array<std::uint8_t, kReadFifoBytes> fifo_{};
  std::size_t fifoHead_ = 0;
  std::size_t fifoCount_ = 0;
  bool asyncSampling_ = false;
  Nanos nextAsyncSample_ = 0;
  UartLine* uart_ = nullptr;
};

}  // namespace vboard
