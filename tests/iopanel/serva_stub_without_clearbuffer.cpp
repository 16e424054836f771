// A stand-in for libSERVA.so that lacks one routine, CLEARBUFFER.
#include <cstdint>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

STUB_EXPORT std::int32_t OPENCOM(const char*) {
  return 1;
}
STUB_EXPORT void TIMEOUTS(std::int32_t) {}
STUB_EXPORT void CLOSECOM() {}
STUB_EXPORT void SENDBYTE(std::int32_t) {}
STUB_EXPORT std::int32_t READBYTE() {
  return 42;
}
