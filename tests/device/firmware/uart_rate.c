/* Sets its UART to 9600 baud 8N1 on the ATmega32 at 8 MHz the way other
 * people's programs do, so that the board's UART is tried against the chip's
 * rules for the address UBRRH and UCSRC share, and reports how long the UART
 * takes for one byte.
 *
 * UBRRL_ONLY: only UBRRL is written (51), trusting UBRRH's reset value 0, as
 * avr-libc's stdiodemo does; the frame format stays at its reset value, 8N1.
 * Otherwise UBRRH is written (0), then UCSRC with URSEL set (8N1), then UBRRL:
 * the write with URSEL must reach UCSRC and leave the divisor alone.
 *
 * Every half second it sends '#' alone on the line, counts Timer 1 ticks
 * (clock / 8) from the write of UDR until TXC, and sends the count as four
 * hex digits and CR LF: on the chip one 10-bit frame at UBRR 51 takes
 * 16 x 52 x 10 = 8320 cycles, 1040 (0x0410) ticks.
 */
#include <avr/io.h>
#include <stdint.h>
#include <util/delay.h>

static void send(uint8_t byte) {
  while (!(UCSRA & (1 << UDRE))) {
  }
  UDR = byte;
}

static void send_hex(uint16_t value) {
  static const char digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) send((uint8_t)digits[(value >> shift) & 0x0F]);
}

int main(void) {
#ifndef UBRRL_ONLY
  UBRRH = 0;
  UCSRC = (1 << URSEL) | (1 << UCSZ1) | (1 << UCSZ0);
#endif
  UBRRL = 51; /* 8 MHz / (16 x 52) = 9615 baud */
  UCSRB = (1 << TXEN);
  TCCR1B = (1 << CS11);
  for (;;) {
    while (!(UCSRA & (1 << UDRE))) {
    }
    UCSRA = (1 << TXC); /* cleared by writing a one */
    TCNT1 = 0;
    UDR = '#';
    while (!(UCSRA & (1 << TXC))) {
    }
    const uint16_t ticks = TCNT1;
    send_hex(ticks);
    send('\r');
    send('\n');
    _delay_ms(500);
  }
}
