/* Demo program for the board: greets on the UART at 9600 baud 8N1 and echoes
 * every byte it receives.
 *
 * The greeting goes out right after reset and then every three seconds until
 * the first byte arrives: the terminal usually opens its port (and clears its
 * input buffer) well after the upload has released the chip, so a single
 * greeting at reset would never be seen.
 *
 * Built for the ATmega32 at 8 MHz, the clock of both the internal-oscillator
 * and the crystal fuse presets. On the factory 1 MHz clock the line runs at
 * 1200 baud instead and the terminal sees garbage, as on the real board.
 */
#ifndef F_CPU
#define F_CPU 8000000UL
#endif
#define BAUD 9600

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdint.h>
#include <util/setbaud.h>

static const char greeting[] = "Hallo von TORVIK! Echo bereit.\r\n";

enum { TICKS_PER_SECOND = 100, GREETING_PERIOD_TICKS = 3 * TICKS_PER_SECOND };

/* Received bytes wait here until the main loop echoes them; the receive
 * interrupt keeps the line from overrunning the UART's two-byte buffer while
 * a greeting is being sent. */
static volatile uint8_t rx_ring[64];
static volatile uint8_t rx_head;
static uint8_t rx_tail;
static volatile uint8_t received_anything;
static volatile uint16_t ticks_since_greeting;

ISR(USART_RXC_vect) {
  uint8_t byte = UDR;
  uint8_t next = (uint8_t)((rx_head + 1) % sizeof rx_ring);
  if (next != rx_tail) {
    rx_ring[rx_head] = byte;
    rx_head = next;
  }
  received_anything = 1;
}

ISR(TIMER1_COMPA_vect) {
  if (ticks_since_greeting < UINT16_MAX) ++ticks_since_greeting;
}

static void uart_init(void) {
  UBRRH = UBRRH_VALUE;
  UBRRL = UBRRL_VALUE;
#if USE_2X
  UCSRA |= (1 << U2X);
#else
  UCSRA &= (uint8_t) ~(1 << U2X);
#endif
  /* UBRRH and UCSRC share an address; URSEL picks UCSRC. 8 data bits, no
   * parity, one stop bit. */
  UCSRC = (1 << URSEL) | (1 << UCSZ1) | (1 << UCSZ0);
  UCSRB = (1 << RXEN) | (1 << TXEN) | (1 << RXCIE);
}

static void tick_init(void) {
  /* Timer 1 in CTC mode, clock / 64, compare match every 10 ms. */
  OCR1A = (uint16_t)(F_CPU / 64 / TICKS_PER_SECOND - 1);
  TCCR1A = 0;
  TCCR1B = (1 << WGM12) | (1 << CS11) | (1 << CS10);
  TIMSK |= (1 << OCIE1A);
}

static void uart_send(uint8_t byte) {
  while (!(UCSRA & (1 << UDRE))) {
  }
  UDR = byte;
}

static void send_greeting(void) {
  for (const char* p = greeting; *p; ++p) uart_send((uint8_t)*p);
  ticks_since_greeting = 0;
}

int main(void) {
  uart_init();
  tick_init();
  set_sleep_mode(SLEEP_MODE_IDLE);
  sei();
  send_greeting();

  for (;;) {
    while (rx_tail != rx_head) {
      uart_send(rx_ring[rx_tail]);
      rx_tail = (uint8_t)((rx_tail + 1) % sizeof rx_ring);
    }
    if (!received_anything && ticks_since_greeting >= GREETING_PERIOD_TICKS) send_greeting();

    /* Sleep until the next interrupt; checking with interrupts off closes the
     * window in which a byte could arrive between the check and the sleep. */
    cli();
    if (rx_tail == rx_head) {
      sleep_enable();
      sei();
      sleep_cpu();
      sleep_disable();
    }
    sei();
  }
}
