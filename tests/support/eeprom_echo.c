/* Test firmware: at reset it sends "EEPROM: ", the EEPROM's bytes from
 * address 0 up to the first 0x00 or 0xFF (at most 64), and CR LF, at 9600
 * baud 8N1 (8 MHz), then idles. Its .eeprom section holds the text it is
 * built with, so its ELF file carries both memories. */

#define BAUD 9600

#include <avr/eeprom.h>
#include <avr/io.h>
#include <util/setbaud.h>

char text[] EEMEM = "Hallo aus dem EEPROM";

static void Send(char c) {
  while (!(UCSRA & (1 << UDRE))) {
  }
  UDR = (uint8_t)c;
}

int main(void) {
  UBRRH = UBRRH_VALUE;
  UBRRL = UBRRL_VALUE;
#if USE_2X
  UCSRA |= (1 << U2X);
#endif
  UCSRC = (1 << URSEL) | (1 << UCSZ1) | (1 << UCSZ0);
  UCSRB = (1 << TXEN);
  for (const char* p = "EEPROM: "; *p; ++p) Send(*p);
  for (uint16_t a = 0; a < 64; ++a) {
    const uint8_t b = eeprom_read_byte((const uint8_t*)a);
    if (b == 0x00 || b == 0xFF) break;
    Send((char)b);
  }
  Send('\r');
  Send('\n');
  for (;;) {
  }
}
