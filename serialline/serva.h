/* SERVA: one serial port per process and a millisecond clock.
 *
 * The exported surface is exactly these twelve operations, with C linkage.
 * Failures show only in results: OPENCOM 0, READBYTE -1, INBUFFER 0.
 * Nothing here prints or raises.
 */
#ifndef SERVA_H
#define SERVA_H

#include <stdint.h>

#if defined(SERVA_BUILDING_LIBRARY)
#define SERVA_API __attribute__((visibility("default")))
#else
#define SERVA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Serial port. */
SERVA_API int32_t OPENCOM(const char* description);
SERVA_API void TIMEOUTS(int32_t t);
SERVA_API void CLOSECOM(void);
SERVA_API void SENDBYTE(int32_t value);
SERVA_API int32_t READBYTE(void);
SERVA_API void CLEARBUFFER(void);
SERVA_API uint32_t INBUFFER(void);
SERVA_API void RTS(int32_t on);
SERVA_API void TXD(int32_t on);

/* Precision timing. */
SERVA_API void TIMEINIT(void);
SERVA_API double TIMEREAD(void);
SERVA_API void DELAY(double ms);

#ifdef __cplusplus
}
#endif

#endif /* SERVA_H */
