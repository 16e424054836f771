/* Test firmware whose ELF file holds every section avr-libc can give an
 * ATmega32 program: code, initialised data, EEPROM data, fuses and the
 * signature. Never run; only read. */
#include <avr/eeprom.h>
#include <avr/fuse.h>
#include <avr/io.h>
#include <avr/signature.h>

FUSES = {.low = 0xBF, .high = 0xDF};
uint8_t table[4] EEMEM = {1, 2, 3, 4};
volatile uint8_t data[3] = {7, 8, 9};

int main(void) {
  PORTB = eeprom_read_byte(&table[1]) + data[0];
  for (;;) {
  }
}
