/* SERVA: one serial port per process and a millisecond clock.
 *
 * The exported surface is exactly these twelve operations, with C linkage,
 * in libSERVA.so. Programs may link it (pkg-config --cflags --libs serva) or
 * open it by name at run time (dlopen("libSERVA.so", RTLD_NOW)).
 *
 * Failures show only in results: OPENCOM 0, READBYTE -1, INBUFFER 0.
 * Nothing here prints, raises or ends the process.
 *
 * The port: a process holds at most one port, from a successful OPENCOM to
 * the next CLOSECOM or OPENCOM. Every port operation on no port does nothing
 * (READBYTE gives -1, INBUFFER 0). When the device goes away under a held
 * port (a USB adapter unplugged, the far end of a pseudo-terminal closed), the
 * port stays held but "gone": from then on the port operations behave as on
 * no port, without waiting, until CLOSECOM or the next OPENCOM.
 *
 * Time-outs: a port has one time-out t in milliseconds, 300 after every
 * OPENCOM, changed by TIMEOUTS. READBYTE waits at most t + 1 ms for a byte,
 * SENDBYTE at most t + 10 ms for room to send one.
 *
 * The operations keep state in the library, one port and one clock for the
 * whole process; they are not meant to be called from two threads at once.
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

/* Opens the port named by description and gives it its line settings.
 *
 * description: "COMn:baud,parity,data,stop", for example "COM1:9600,N,8,1"
 * or "COM12:19200,E,7,2"; NUL-terminated, read during the call only. The
 * colon stands at the 5th, 6th or 7th character (ports 1 to 9, 10 to 99,
 * 100 to 999); COM may be in either case; n has no leading zero. baud is one
 * of 50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600,
 * 19200, 38400, 57600, 115200, 230400, 460800, 500000, 576000, 921600,
 * 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000 or 4000000
 * (others are refused, not rounded); parity one of N E O M S (none, even,
 * odd, mark, space; either case); data 5 to 8 bits; stop 1 or 2 bits; blanks
 * around each field are allowed.
 *
 * COMn means the device in SERVA_COMn if that is set and not empty, else the
 * path of the first line "COMn=PATH" in $XDG_CONFIG_HOME/serva/ports.conf
 * (~/.config/serva/ports.conf), else the n-th serial device present: real
 * UARTs among /dev/ttyS* (not the kernel's console), then /dev/ttyUSB*, then
 * /dev/ttyACM*, each by number. Only a terminal device is opened, never a
 * plain file or a pipe. The port is taken exclusively (an advisory lock and
 * the terminal's exclusive mode) until it is closed, so a port that another
 * program holds the same way is refused. So is a port with a UUCP lock file
 * (LCK..name in /run/lock or /var/lock) whose process still runs; only a
 * regular file there is read, and no more than the 11 bytes a lock holds, so
 * a FIFO, device, symlink or huge file planted there neither blocks nor
 * slows OPENCOM.
 *
 * First closes the port this process holds, whether or not the new one then
 * opens. Returns 1 when the device opened and took all of its settings: the
 * line then carries bytes unchanged (no echo, no translation, no flow
 * control, the modem lines not watched), DTR and RTS are inactive, and the
 * time-out is 300 ms. Returns 0, holding no port, for NULL, a description
 * without its colon, a name that is not COM1 to COM999, a COM name that maps
 * to no device, or a device that cannot be opened (missing, no permission,
 * held elsewhere). Returns 0 as well when the device opened but the settings
 * part cannot be read or the device refused any of it; then the device stays
 * held with the settings it had before, and CLOSECOM releases it. */
SERVA_API int32_t OPENCOM(const char* description);

/* Sets the time-out t of the held port, in milliseconds: READBYTE then waits
 * at most t + 1 ms, SENDBYTE at most t + 10 ms. A negative t counts as 0. The
 * next OPENCOM sets 300 again. No port: nothing. */
SERVA_API void TIMEOUTS(int32_t t);

/* Releases the held port, gone or not, so that other programs can open it.
 * No port: nothing. */
SERVA_API void CLOSECOM(void);

/* Sends the low 8 bits of value, waiting at most t + 10 ms for room in the
 * output buffer; a byte that finds no room in that time is dropped, and the
 * caller is not told. No port or a gone port: nothing. */
SERVA_API void SENDBYTE(int32_t value);

/* The next received byte, 0 to 255, waiting at most t + 1 ms for it.
 * -1 when none came in time, on no port, and on a gone port (at once). */
SERVA_API int32_t READBYTE(void);

/* Discards what was sent but has not left yet and what was received but not
 * read. No port or a gone port: nothing. */
SERVA_API void CLEARBUFFER(void);

/* The number of received bytes waiting to be read; does not wait. 0 on no
 * port, on a gone port, and when the device cannot tell. A device found to
 * have hung up here makes the port gone. */
SERVA_API uint32_t INBUFFER(void);

/* Makes the RTS line active for a non-zero on, inactive for 0. A device
 * without modem lines (a pseudo-terminal) ignores it. No port or a gone
 * port: nothing. */
SERVA_API void RTS(int32_t on);

/* Holds the TxD line in the break (space) state for a non-zero on, and
 * returns it to normal for 0. No port or a gone port: nothing. */
SERVA_API void TXD(int32_t on);

/* Precision timing: one clock per process on the system's monotonic clock,
 * in milliseconds with nanosecond resolution. It never goes back, nor jumps
 * when the wall clock is set. */

/* Moves the clock's reference instant to now. */
SERVA_API void TIMEINIT(void);

/* Milliseconds since the last TIMEINIT; before the first one, since the
 * monotonic clock's origin (about the system's start). */
SERVA_API double TIMEREAD(void);

/* Waits ms milliseconds by spinning on the clock, without sleeping or
 * yielding: exact to microseconds, but it keeps one processor busy for the
 * whole wait. Needs no TIMEINIT and does not move the reference instant.
 * ms of 0, below 0 or NaN returns at once, and so does +inf or any wait
 * longer than the clock can count (about 292 years from the system's start):
 * a wait that could never end. Every other wait lasts at least ms. */
SERVA_API void DELAY(double ms);

#ifdef __cplusplus
}
#endif

#endif /* SERVA_H */
