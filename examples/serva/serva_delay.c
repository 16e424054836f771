/* serva-delay: the same library linked at build time instead of opened by
 * name. Measures how long DELAY(ms) really takes on this machine.
 *
 *   serva-delay [MS]    default: 10
 *
 * Build:  cc -o serva-delay serva_delay.c $(pkg-config --cflags --libs serva)
 */
#include <serva.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  double ms = argc > 1 ? atof(argv[1]) : 10.0;
  double start;

  TIMEINIT();
  start = TIMEREAD();
  DELAY(ms);
  printf("DELAY(%.3f) took %.3f ms\n", ms, TIMEREAD() - start);
  return 0;
}
