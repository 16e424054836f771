// The emulated FT232R as a program that speaks libusb-1.0 itself sees it:
// standard requests before any claim, the EEPROM through libftdi1's own
// decoder, the vendor requests a real chip accepts, and the modem-status
// byte following the pins.
#include <ftdi.h>
#include <gtest/gtest.h>
#include <libusb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/usb/emulated_chip.h"
#include "virtualboard/board_pins.h"

namespace {

using usb_test::EmulatedChips;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kVendorOut = 0x40;  // vendor request to the device
constexpr std::uint8_t kVendorIn = 0xC0;
constexpr unsigned kTimeoutMs = 5000;

// One libusb context with the first chip on the bus opened, nothing claimed.
class OpenedChip {
 public:
  OpenedChip() {
    EXPECT_EQ(libusb_init(&ctx_), LIBUSB_SUCCESS);
    handle_ = libusb_open_device_with_vid_pid(ctx_, 0x0403, 0x6001);
  }
  ~OpenedChip() {
    if (handle_ != nullptr) libusb_close(handle_);
    libusb_exit(ctx_);
  }
  OpenedChip(const OpenedChip&) = delete;
  OpenedChip& operator=(const OpenedChip&) = delete;

  libusb_device_handle* handle() const { return handle_; }

  // The data stage of an IN request, or the error as its only "byte".
  Bytes in(std::uint8_t type, std::uint8_t request, std::uint16_t value, std::uint16_t index,
           std::uint16_t length, int* result) const {
    Bytes data(length);
    *result = libusb_control_transfer(handle_, type, request, value, index, data.data(), length,
                                      kTimeoutMs);
    data.resize(*result > 0 ? static_cast<std::size_t>(*result) : 0);
    return data;
  }
  int out(std::uint8_t request, std::uint16_t value, std::uint16_t index = 1) const {
    return libusb_control_transfer(handle_, kVendorOut, request, value, index, nullptr, 0,
                                   kTimeoutMs);
  }
  std::uint16_t eepromWord(std::uint16_t address) const {
    int result = 0;
    const Bytes w = in(kVendorIn, 0x90, 0, address, 2, &result);
    EXPECT_EQ(result, 2);
    return w.size() == 2 ? static_cast<std::uint16_t>(w[0] | w[1] << 8) : 0;
  }

 private:
  libusb_context* ctx_ = nullptr;
  libusb_device_handle* handle_ = nullptr;
};

Bytes Utf16(const std::string& text) {
  Bytes out{static_cast<std::uint8_t>(2 + 2 * text.size()), LIBUSB_DT_STRING};
  for (char c : text) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

struct StandardCase {
  const char* caption;
  std::uint8_t type;
  std::uint8_t request;
  std::uint16_t value;
  std::uint16_t index;
  std::uint16_t length;
  int result;    // bytes of the data stage, or the libusb error
  Bytes answer;  // the data stage's bytes (empty: not compared)
};

const std::string kSerial = "KX42AB17";

// Standard requests go to the chip whether or not anything is claimed, and
// while ftdi_sio still holds the interface.
TEST(PlainLibusbOnEmulatedChip, StandardRequestsAreAnsweredBeforeAnyClaim) {
  EmulatedChips bus({kSerial});
  OpenedChip chip;
  ASSERT_NE(chip.handle(), nullptr);
  const std::uint8_t in = LIBUSB_ENDPOINT_IN;
  const std::uint8_t get = LIBUSB_REQUEST_GET_DESCRIPTOR;
  const std::vector<StandardCase> cases = {
      {"device descriptor",
       in,
       get,
       0x0100,
       0,
       64,
       18,
       {18, 1, 0x00, 0x02, 0, 0, 0, 8, 0x03, 0x04, 0x01, 0x60, 0x00, 0x06, 1, 2, 3, 1}},
      {"configuration, first 9 bytes", in, get, 0x0200, 0, 9, 9, {9, 2, 32, 0, 1, 1, 0, 0xA0, 45}},
      {"configuration, whole", in, get, 0x0200, 0, 255, 32, {9,    2,  32,   0, 1,  1,    0,
                                                             0xA0, 45,  //
                                                             9,    4,  0,    0, 2,  0xFF, 0xFF,
                                                             0xFF, 2,  //
                                                             7,    5,  0x81, 2, 64, 0,    0,
                                                             7,    5,  0x02, 2, 64, 0,    0}},
      {"language list", in, get, 0x0300, 0, 255, 4, {4, 3, 0x09, 0x04}},
      {"maker", in, get, 0x0301, 0x0409, 255, 10, Utf16("FTDI")},
      {"product", in, get, 0x0302, 0x0409, 255, 32, Utf16("FT232R USB UART")},
      {"serial number", in, get, 0x0303, 0x0409, 255, 18, Utf16(kSerial)},
      {"serial number cut to wLength", in, get, 0x0303, 0x0409, 2, 2, {18, 3}},
      {"no string 4", in, get, 0x0304, 0x0409, 255, LIBUSB_ERROR_PIPE, {}},
      {"no device qualifier at full speed", in, get, 0x0600, 0, 10, LIBUSB_ERROR_PIPE, {}},
      {"device status: bus-powered", in, LIBUSB_REQUEST_GET_STATUS, 0, 0, 2, 2, {0, 0}},
      {"endpoint 0x81 not halted",
       in | LIBUSB_RECIPIENT_ENDPOINT,
       LIBUSB_REQUEST_GET_STATUS,
       0,
       0x81,
       2,
       2,
       {0, 0}},
      {"configuration 1", in, LIBUSB_REQUEST_GET_CONFIGURATION, 0, 0, 1, 1, {1}},
      {"interface 0 in setting 0",
       in | LIBUSB_RECIPIENT_INTERFACE,
       LIBUSB_REQUEST_GET_INTERFACE,
       0,
       0,
       1,
       1,
       {0}},
      {"set configuration 1",
       LIBUSB_ENDPOINT_OUT,
       LIBUSB_REQUEST_SET_CONFIGURATION,
       1,
       0,
       0,
       0,
       {}},
      {"no configuration 2",
       LIBUSB_ENDPOINT_OUT,
       LIBUSB_REQUEST_SET_CONFIGURATION,
       2,
       0,
       0,
       LIBUSB_ERROR_PIPE,
       {}},
  };
  for (const StandardCase& c : cases) {
    SCOPED_TRACE(c.caption);
    int result = 0;
    const Bytes answer = chip.in(c.type, c.request, c.value, c.index, c.length, &result);
    EXPECT_EQ(result, c.result);
    if (!c.answer.empty()) {
      EXPECT_EQ(answer, c.answer);
    }
  }

  // libusb's own helpers read the same, through the same requests.
  unsigned char text[64] = {};
  EXPECT_EQ(libusb_get_string_descriptor_ascii(chip.handle(), 3, text, sizeof text),
            static_cast<int>(kSerial.size()));
  EXPECT_EQ(reinterpret_cast<char*>(text), kSerial);
  EXPECT_EQ(libusb_get_string_descriptor_ascii(chip.handle(), 2, text, 7), 6);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "FT232R");
  libusb_bos_descriptor* bos = nullptr;
  EXPECT_EQ(libusb_get_bos_descriptor(chip.handle(), &bos), LIBUSB_ERROR_PIPE);

  libusb_device_descriptor desc{};
  ASSERT_EQ(libusb_get_device_descriptor(libusb_get_device(chip.handle()), &desc), 0);
  EXPECT_EQ(desc.bcdDevice, 0x0600);
  EXPECT_EQ(desc.iSerialNumber, 3);
  libusb_config_descriptor* config = nullptr;
  ASSERT_EQ(libusb_get_active_config_descriptor(libusb_get_device(chip.handle()), &config), 0);
  EXPECT_EQ(config->wTotalLength, 32);
  EXPECT_EQ(config->interface[0].altsetting[0].endpoint[0].bEndpointAddress, 0x81);
  EXPECT_EQ(config->interface[0].altsetting[0].endpoint[1].wMaxPacketSize, 64);
  libusb_free_config_descriptor(config);

  // Nothing of this took the interface from the kernel's driver.
  EXPECT_TRUE(bus.chip().kernelDriverBound());
  EXPECT_EQ(bus.chip().kernelDetaches(), 0);
}

// libftdi1 reads 128 words; the 6-bit address repeats the 64 of the chip.
TEST(PlainLibusbOnEmulatedChip, LibftdiDecodesTheEepromItReadsAndItMatchesTheDescriptors) {
  EmulatedChips bus({kSerial});
  ftdi_context* ftdi = ftdi_new();
  ASSERT_NE(ftdi, nullptr);
  ASSERT_EQ(ftdi_usb_open(ftdi, 0x0403, 0x6001), 0) << ftdi_get_error_string(ftdi);
  ASSERT_EQ(ftdi_read_eeprom(ftdi), 0) << ftdi_get_error_string(ftdi);
  EXPECT_EQ(ftdi_eeprom_decode(ftdi, 0), 0) << ftdi_get_error_string(ftdi);

  char maker[64] = {}, product[64] = {}, serial[64] = {};
  ASSERT_EQ(ftdi_eeprom_get_strings(ftdi, maker, sizeof maker, product, sizeof product, serial,
                                    sizeof serial),
            0);
  EXPECT_STREQ(maker, "FTDI");
  EXPECT_STREQ(product, "FT232R USB UART");
  EXPECT_EQ(std::string(serial), kSerial);
  const std::vector<std::pair<ftdi_eeprom_value, int>> values = {{VENDOR_ID, 0x0403},
                                                                 {PRODUCT_ID, 0x6001},
                                                                 {RELEASE_NUMBER, 0x0600},
                                                                 {SELF_POWERED, 0},
                                                                 {REMOTE_WAKEUP, 1},
                                                                 {MAX_POWER, 90},
                                                                 {USE_SERIAL, 1},
                                                                 {CBUS_FUNCTION_0, CBUS_TXLED},
                                                                 {CBUS_FUNCTION_1, CBUS_RXLED},
                                                                 {CBUS_FUNCTION_4, CBUS_SLEEP},
                                                                 {CHIP_SIZE, 128}};
  for (const auto& [name, expected] : values) {
    int value = -1;
    EXPECT_EQ(ftdi_get_eeprom_value(ftdi, name, &value), 0);
    EXPECT_EQ(value, expected) << "eeprom value " << name;
  }
  unsigned char image[256] = {};
  ASSERT_EQ(ftdi_get_eeprom_buf(ftdi, image, sizeof image), 0);
  EXPECT_EQ(Bytes(image, image + 128), Bytes(image + 128, image + 256));
  ftdi_usb_close(ftdi);
  ftdi_free(ftdi);
}

// What a program writes stays for the process, and is what libftdi1 then
// decodes; erasing is refused as on the FT232R.
TEST(PlainLibusbOnEmulatedChip, EepromWritesStayAndEraseIsRefused) {
  EmulatedChips bus({kSerial});
  {
    ftdi_context* ftdi = ftdi_new();
    ASSERT_EQ(ftdi_usb_open(ftdi, 0x0403, 0x6001), 0) << ftdi_get_error_string(ftdi);
    ASSERT_EQ(ftdi_read_eeprom(ftdi), 0);
    ASSERT_EQ(ftdi_eeprom_decode(ftdi, 0), 0);
    ASSERT_EQ(ftdi_eeprom_set_strings(ftdi, nullptr, "Klassensatz 7", "KLS00007"), 0);
    ASSERT_GE(ftdi_eeprom_build(ftdi), 0) << ftdi_get_error_string(ftdi);
    ASSERT_EQ(ftdi_write_eeprom(ftdi), 0) << ftdi_get_error_string(ftdi);
    ASSERT_EQ(ftdi_read_eeprom(ftdi), 0);
    ASSERT_EQ(ftdi_eeprom_decode(ftdi, 0), 0) << ftdi_get_error_string(ftdi);
    char maker[64] = {}, product[64] = {}, serial[64] = {};
    ftdi_eeprom_get_strings(ftdi, maker, sizeof maker, product, sizeof product, serial,
                            sizeof serial);
    EXPECT_STREQ(product, "Klassensatz 7");
    EXPECT_STREQ(serial, "KLS00007");
    ftdi_usb_close(ftdi);
    ftdi_free(ftdi);
  }

  OpenedChip chip;
  ASSERT_NE(chip.handle(), nullptr);
  // Word 0x45 is word 5 again.
  EXPECT_EQ(chip.out(0x91, 0x1234, 0x45), 0);
  EXPECT_EQ(chip.eepromWord(5), 0x1234);
  EXPECT_EQ(chip.eepromWord(0x45), 0x1234);
  EXPECT_EQ(chip.out(0x92, 0), LIBUSB_ERROR_PIPE);
  EXPECT_EQ(chip.eepromWord(5), 0x1234);
  EXPECT_EQ(chip.eepromWord(1), 0x0403);
}

// The requests a real FT232R accepts and what they leave on the chip; sent
// without a claim, as usbfs lets vendor requests through to the device.
TEST(PlainLibusbOnEmulatedChip, VendorRequestsReachTheChipWithoutAClaim) {
  EmulatedChips bus;
  OpenedChip chip;
  ASSERT_NE(chip.handle(), nullptr);

  EXPECT_EQ(chip.out(0x06, 0x017E), 0);  // event character '~', enabled
  EXPECT_EQ(bus.chip().eventCharacter(), 0x017E);
  EXPECT_EQ(chip.out(0x07, 0x0100), 0);  // error character 0, enabled
  EXPECT_EQ(bus.chip().errorCharacter(), 0x0100);

  EXPECT_EQ(chip.out(0x0B, 0x0400 | vboard::kLinkMask), 0);
  EXPECT_EQ(bus.board().bitMode(), 4);
  EXPECT_FALSE(bus.board().targetRunning());
  // CBUS bit-bang gives D0..D7 back to the UART, so the target runs. CBUS0
  // and 1 are outputs driving 1 and 0; 2 and 3 read their pull-ups.
  EXPECT_EQ(chip.out(0x0B, 0x2031), 0);
  EXPECT_EQ(bus.board().bitMode(), 0);
  EXPECT_TRUE(bus.board().targetRunning());
  int result = 0;
  EXPECT_EQ(chip.in(kVendorIn, 0x0C, 0, 1, 1, &result), Bytes{0x0D});

  EXPECT_EQ(chip.out(0x09, 4), 0);
  EXPECT_EQ(chip.in(kVendorIn, 0x0A, 0, 1, 1, &result), Bytes{4});

  // What a real FT232R refuses stalls here too.
  EXPECT_EQ(chip.out(0x0B, 0x0200), LIBUSB_ERROR_PIPE);  // MPSSE: not on this chip
  EXPECT_EQ(chip.out(0x09, 0), LIBUSB_ERROR_PIPE);       // latency 0
  EXPECT_EQ(chip.out(0x08, 0), LIBUSB_ERROR_PIPE);       // no such request
  EXPECT_TRUE(bus.board().targetRunning());
}

struct PinCase {
  std::uint8_t written;  // D7 MOSI, D6 SCK, D3 RESET; MISO from the target
  std::uint8_t status;
  std::uint8_t compared;  // the bits the case is sure of
};

// Bits 4..7 (CTS, DSR, RI, DCD) are set while D3, D5, D7, D6 are low; bit 0
// is always set. With RESET high the target leaves MISO to its pull-up.
TEST(PlainLibusbOnEmulatedChip, TheModemStatusByteFollowsThePins) {
  EmulatedChips bus;
  OpenedChip chip;
  ASSERT_NE(chip.handle(), nullptr);
  ASSERT_EQ(libusb_set_auto_detach_kernel_driver(chip.handle(), 1), 0);
  ASSERT_EQ(libusb_claim_interface(chip.handle(), 0), 0);
  ASSERT_EQ(chip.out(0x09, 1), 0);
  ASSERT_EQ(chip.out(0x0B, 0x0400 | vboard::kLinkMask), 0);

  const std::vector<PinCase> cases = {
      {0xC8, 0x01, 0xFF},  // all high
      {0x08, 0xC1, 0xFF},  // SCK and MOSI low: DCD and RI
      {0x48, 0x41, 0xFF},  // MOSI low: RI
      {0x88, 0x81, 0xFF},  // SCK low: DCD
      {0xC0, 0x11, 0xDF},  // RESET low: CTS (MISO is the target's now)
  };
  for (const PinCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.written));
    unsigned char byte = c.written;
    int moved = 0;
    ASSERT_EQ(libusb_bulk_transfer(chip.handle(), 0x02, &byte, 1, &moved, kTimeoutMs), 0);
    unsigned char packet[64] = {};
    ASSERT_EQ(libusb_bulk_transfer(chip.handle(), 0x81, packet, sizeof packet, &moved, kTimeoutMs),
              0);
    ASSERT_GE(moved, 2);
    EXPECT_EQ(packet[0] & c.compared, c.status);
    EXPECT_EQ(packet[1], 0x60);
    int result = 0;
    const Bytes polled = chip.in(kVendorIn, 0x05, 0, 1, 2, &result);
    ASSERT_EQ(polled.size(), 2u);
    EXPECT_EQ(polled[0], packet[0]);
    EXPECT_EQ(polled[1], 0x60);
  }
  // The last case holds RESET low; CBUS bit-bang lets it go.
  EXPECT_TRUE(bus.board().targetInReset());
  EXPECT_EQ(chip.out(0x0B, 0x2000), 0);
  EXPECT_FALSE(bus.board().targetInReset());
  EXPECT_EQ(libusb_release_interface(chip.handle(), 0), 0);
}

// libusb's calls may come from any thread (hidapi runs an event thread of
// its own): readers on handles of their own get whole, right answers while
// another thread streams samples through the claimed interface.
TEST(PlainLibusbOnEmulatedChip, CallsFromSeveralThreadsAtOnceAllGetTheirAnswers) {
  EmulatedChips bus({kSerial});
  OpenedChip streamer;
  ASSERT_NE(streamer.handle(), nullptr);
  ASSERT_EQ(libusb_set_auto_detach_kernel_driver(streamer.handle(), 1), 0);
  ASSERT_EQ(libusb_claim_interface(streamer.handle(), 0), 0);
  ASSERT_EQ(streamer.out(0x09, 1), 0);
  ASSERT_EQ(streamer.out(0x0B, 0x0400 | vboard::kLinkMask), 0);

  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&wrong] {
      OpenedChip reader;
      for (int k = 0; k < 100; ++k) {
        unsigned char text[32] = {};
        const int n = libusb_get_string_descriptor_ascii(reader.handle(), 3, text, sizeof text);
        if (n != static_cast<int>(kSerial.size()) || reinterpret_cast<char*>(text) != kSerial) {
          ++wrong;
        }
        if (reader.eepromWord(1) != 0x0403) ++wrong;
      }
    });
  }
  unsigned char samples[62];
  for (int k = 0; k < 100; ++k) {
    for (unsigned char& b : samples) b = static_cast<unsigned char>(0x08 | (k & 1) << 7);
    int moved = 0;
    ASSERT_EQ(
        libusb_bulk_transfer(streamer.handle(), 0x02, samples, sizeof samples, &moved, kTimeoutMs),
        0);
    unsigned char packet[64] = {};
    ASSERT_EQ(
        libusb_bulk_transfer(streamer.handle(), 0x81, packet, sizeof packet, &moved, kTimeoutMs),
        0);
    EXPECT_EQ(moved, 64);
  }
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// usbfs refuses a new configuration while any interface is claimed, the
// caller's own claim included, and while ftdi_sio holds the interface.
TEST(PlainLibusbOnEmulatedChip, SetConfigurationIsBusyWhileTheInterfaceIsHeld) {
  EmulatedChips bus;
  OpenedChip chip;
  OpenedChip other;
  ASSERT_NE(chip.handle(), nullptr);
  ASSERT_NE(other.handle(), nullptr);
  EXPECT_EQ(libusb_set_configuration(chip.handle(), 1), LIBUSB_ERROR_BUSY);  // ftdi_sio
  ASSERT_EQ(libusb_detach_kernel_driver(chip.handle(), 0), 0);
  EXPECT_EQ(libusb_set_configuration(chip.handle(), 1), 0);
  EXPECT_EQ(libusb_set_configuration(chip.handle(), 2), LIBUSB_ERROR_NOT_FOUND);

  ASSERT_EQ(libusb_claim_interface(chip.handle(), 0), 0);
  EXPECT_EQ(libusb_set_configuration(chip.handle(), 1), LIBUSB_ERROR_BUSY);
  EXPECT_EQ(libusb_set_configuration(other.handle(), 1), LIBUSB_ERROR_BUSY);
  ASSERT_EQ(libusb_release_interface(chip.handle(), 0), 0);
  EXPECT_EQ(libusb_set_configuration(other.handle(), 1), 0);

  bus.chip().faults().claimBusy = true;  // another program's claim
  EXPECT_EQ(libusb_set_configuration(chip.handle(), 1), LIBUSB_ERROR_BUSY);
}

struct AsyncSampleCase {
  const char* caption;
  bool chipTime;
  std::uint8_t direction;
  std::uint8_t written;
  std::uint8_t compared;  // the bits the samples must show as written
};

// A logic analyser's way with the chip: asynchronous bit-bang, then nothing
// but reads. The chip samples the pins at the pace for as long as the mode
// is on, so the reads end with samples that show the pins, with the chip's
// time kept or not.
class AsyncSamples : public ::testing::TestWithParam<AsyncSampleCase> {};

TEST_P(AsyncSamples, AReaderGetsThePinsAtThePace) {
  const AsyncSampleCase& c = GetParam();
  EmulatedChips bus;
  bus.chip().keepChipTime(c.chipTime);
  ftdi_context* ftdi = ftdi_new();
  ASSERT_NE(ftdi, nullptr);
  ASSERT_EQ(ftdi_usb_open(ftdi, 0x0403, 0x6001), 0) << ftdi_get_error_string(ftdi);
  ASSERT_EQ(ftdi_set_baudrate(ftdi, 9600), 0);
  ASSERT_EQ(ftdi_set_bitmode(ftdi, vboard::kLinkMask, BITMODE_BITBANG), 0);
  unsigned char byte = c.written;
  ASSERT_EQ(ftdi_write_data(ftdi, &byte, 1), 1);
  ASSERT_EQ(ftdi_set_bitmode(ftdi, c.direction, BITMODE_BITBANG), 0);
  unsigned char pins = 0;
  ASSERT_EQ(ftdi_read_pins(ftdi, &pins), 0);
  ASSERT_EQ(pins & c.compared, c.written & c.compared);
  ASSERT_EQ(ftdi_tciflush(ftdi), 0);  // only samples of the state set above

  Bytes samples(1000);
  int got = 0;
  // Ends as soon as the samples are there; a chip that sends none fails it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (got < static_cast<int>(samples.size()) && std::chrono::steady_clock::now() < deadline) {
    const int n =
        ftdi_read_data(ftdi, samples.data() + got, static_cast<int>(samples.size()) - got);
    ASSERT_GE(n, 0) << ftdi_get_error_string(ftdi);
    got += n;
  }
  ASSERT_EQ(got, static_cast<int>(samples.size()));
  for (std::size_t k = 0; k < samples.size(); ++k) {
    ASSERT_EQ(samples[k], pins) << "sample " << k;
  }
  EXPECT_EQ(ftdi_usb_close(ftdi), 0);
  ftdi_free(ftdi);
  EXPECT_TRUE(bus.board().violations().empty());
}

// RESET high, SCK high, MOSI low while the chip drives them; with direction 0
// every pin is an input and reads its pull-up or the target.
INSTANTIATE_TEST_SUITE_P(
    Modes, AsyncSamples,
    ::testing::Values(AsyncSampleCase{"driven", false, vboard::kLinkMask, 0x48, vboard::kLinkMask},
                      AsyncSampleCase{"driven_chip_time", true, vboard::kLinkMask, 0x48,
                                      vboard::kLinkMask},
                      AsyncSampleCase{"inputs", false, 0x00, 0x48, 0x00},
                      AsyncSampleCase{"inputs_chip_time", true, 0x00, 0x48, 0x00}),
    [](const auto& info) { return std::string(info.param.caption); });

}  // namespace
