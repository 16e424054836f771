// simavr's avr_terminate() frees the core but not the IRQ tables its parts
// allocated (names, hooks, the pool's array); the memory is the library's
// and is lost once per core. Each program that runs cores says so to the
// leak checker of sanitizer builds; ordinary builds never call this.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libsimavr.so\n";
}
