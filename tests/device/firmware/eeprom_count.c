/* Reports its EEPROM on the UART (9600 baud 8N1 at 8 MHz) and counts its own
 * starts there: at reset it sends "EE" and the first eight EEPROM bytes in
 * hex, adds one to the byte at address 8 (the start counter), and then says
 * "ok" with the new count every half second, so a terminal that opens late
 * still hears it and the test knows the write is done.
 */
#include <avr/eeprom.h>
#include <avr/io.h>
#include <stdint.h>
#include <util/delay.h>

static void send(uint8_t byte) {
  while (!(UCSRA & (1 << UDRE))) {
  }
  UDR = byte;
}

static void send_text(const char* text) {
  while (*text) send((uint8_t)*text++);
}

static void send_hex(uint8_t byte) {
  static const char digits[] = "0123456789ABCDEF";
  send(' ');
  send((uint8_t)digits[byte >> 4]);
  send((uint8_t)digits[byte & 0x0F]);
}

int main(void) {
  UBRRH = 0;
  UBRRL = 51;
  UCSRC = (1 << URSEL) | (1 << UCSZ1) | (1 << UCSZ0);
  UCSRB = (1 << TXEN);

  send_text("EE");
  for (uint8_t a = 0; a < 8; ++a) send_hex(eeprom_read_byte((const uint8_t*)(uintptr_t)a));
  send_text("\r\n");

  uint8_t* const counter = (uint8_t*)8;
  const uint8_t count = (uint8_t)(eeprom_read_byte(counter) + 1);
  eeprom_write_byte(counter, count);
  eeprom_busy_wait();

  for (;;) {
    send_text("ok");
    send_hex(eeprom_read_byte(counter));
    send_text("\r\n");
    _delay_ms(500);
  }
}
