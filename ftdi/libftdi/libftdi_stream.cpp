// See libftdi_stream.h.
#include "ftdi/libftdi/libftdi_stream.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>

namespace ftdi {
namespace {

// How long one round of event handling may wait before the write's
// deadline is looked at again.
constexpr int kEventWaitUs = 100'000;
// A cancelled transfer comes back within a frame or two. After this many
// rounds of event handling (interrupted ones included) a stream that has
// not settled is parked instead of waited for any longer.
constexpr int kSettleRounds = 100;
// Every bulk IN packet starts with the chip's two status bytes.
constexpr int kStatusBytes = 2;

// One round of event handling; false on an error other than a signal's
// interruption of the poll, which only ends the round early.
bool HandleEventsOnce(libusb_context* usb) {
  timeval wait{0, kEventWaitUs};
  const int handled = libusb_handle_events_timeout_completed(usb, &wait, nullptr);
  return handled >= 0 || handled == LIBUSB_ERROR_INTERRUPTED;
}

}  // namespace

LibftdiStream::LibftdiStream(ftdi_context* context) : context_(context) {
  out_ = libusb_alloc_transfer(0);
  for (libusb_transfer*& in : ins_) in = libusb_alloc_transfer(0);
}

LibftdiStream::~LibftdiStream() {
  libusb_free_transfer(out_);
  for (libusb_transfer* in : ins_) libusb_free_transfer(in);
}

bool LibftdiStream::drain() {
  for (int round = 0; inFlight_ > 0 && round < kSettleRounds; ++round) {
    if (!HandleEventsOnce(context_->usb_ctx)) break;
  }
  return inFlight_ == 0;
}

bool LibftdiStream::submit(libusb_transfer* transfer) {
  if (libusb_submit_transfer(transfer) != 0) return false;
  ++inFlight_;
  return true;
}

void LibftdiStream::OutDone(libusb_transfer* transfer) {
  auto* s = static_cast<LibftdiStream*>(transfer->user_data);
  --s->inFlight_;
  s->outMoved_ = transfer->actual_length;
  s->outDone_ = transfer->status == LIBUSB_TRANSFER_COMPLETED;
  if (transfer->status != LIBUSB_TRANSFER_COMPLETED &&
      transfer->status != LIBUSB_TRANSFER_CANCELLED) {
    s->failed_ = true;
  }
}

void LibftdiStream::InDone(libusb_transfer* transfer) {
  auto* s = static_cast<LibftdiStream*>(transfer->user_data);
  --s->inFlight_;
  if (transfer->status != LIBUSB_TRANSFER_COMPLETED) {
    if (transfer->status != LIBUSB_TRANSFER_CANCELLED) s->failed_ = true;
    return;
  }
  s->collect(*transfer);
  if (s->stopping_ || s->wanted_ == 0) return;
  if (!s->submit(transfer)) s->failed_ = true;
}

void LibftdiStream::collect(const libusb_transfer& transfer) {
  if (samples_ == nullptr) return;
  for (int at = 0; at < transfer.actual_length; at += packetSize_) {
    const int n = std::min(packetSize_, transfer.actual_length - at);
    for (int k = kStatusBytes; k < n && wanted_ > 0; ++k, --wanted_) {
      samples_->push_back(transfer.buffer[at + k]);
    }
  }
}

bool LibftdiStream::write(const std::uint8_t* data, std::uint32_t count,
                          std::vector<std::uint8_t>* samples,
                          std::chrono::steady_clock::time_point deadline, std::uint32_t* written) {
  *written = 0;
  // An earlier write's transfers must be back before theirs are reused.
  if (!drain()) return false;
  if (out_ == nullptr || std::find(ins_.begin(), ins_.end(), nullptr) != ins_.end()) return false;

  samples_ = samples;
  packetSize_ = std::max(static_cast<int>(context_->max_packet_size), kStatusBytes + 1);
  wanted_ = samples != nullptr ? count : 0;
  stopping_ = false;
  outDone_ = false;
  outMoved_ = 0;
  failed_ = false;
  states_.assign(data, data + count);

  libusb_device_handle* handle = context_->usb_dev;
  libusb_fill_bulk_transfer(out_, handle, static_cast<unsigned char>(context_->in_ep),
                            states_.data(), static_cast<int>(count), OutDone, this, 0);
  bool submitted = submit(out_);
  for (int k = 0; submitted && samples != nullptr && k < kReadsInFlight; ++k) {
    libusb_fill_bulk_transfer(ins_[k], handle, static_cast<unsigned char>(context_->out_ep),
                              buffers_[k].data(), kReadTransferBytes, InDone, this, 0);
    submitted = submit(ins_[k]);
  }

  bool inTime = true;
  while (submitted && !failed_ && !(outDone_ && wanted_ == 0)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      inTime = false;
      break;
    }
    if (!HandleEventsOnce(context_->usb_ctx)) failed_ = true;
  }

  // Whatever is still on its way (the reads beyond the last sample, or all
  // of them after a failure) is cancelled and waited for.
  stopping_ = true;
  if (inFlight_ > 0) {
    libusb_cancel_transfer(out_);
    if (samples != nullptr) {
      for (libusb_transfer* in : ins_) libusb_cancel_transfer(in);
    }
  }
  drain();
  // Parked or not, what comes back from now on answers no write.
  samples_ = nullptr;
  *written = static_cast<std::uint32_t>(std::max(outMoved_, 0));
  return submitted && inTime && !failed_ && outDone_ && wanted_ == 0;
}

}  // namespace ftdi
