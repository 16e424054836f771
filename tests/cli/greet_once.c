/* Test firmware: greets once at reset at 9600 baud 8N1 (8 MHz), then idles.
 * Only a terminal that listens from the program's start hears it. */
#define F_CPU 8000000UL
#define BAUD 9600

#include <avr/io.h>
#include <util/setbaud.h>

static const char greeting[] = "Einmal: Hallo von TORVIK\r\n";

int main(void) {
  UBRRH = UBRRH_VALUE;
  UBRRL = UBRRL_VALUE;
#if USE_2X
  UCSRA |= (1 << U2X);
#endif
  UCSRC = (1 << URSEL) | (1 << UCSZ1) | (1 << UCSZ0);
  UCSRB = (1 << TXEN);
  for (const char* p = greeting; *p; ++p) {
    while (!(UCSRA & (1 << UDRE))) {
    }
    UDR = (uint8_t)*p;
  }
  for (;;) {
  }
}
