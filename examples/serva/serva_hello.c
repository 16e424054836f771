/* serva-hello: a program of your own that talks to a serial device through
 * SERVA. It opens libSERVA.so by name at run time, as the I/O panel does,
 * opens a COM port, sends a text and a carriage return, and prints the reply
 * up to the device's carriage return.
 *
 *   serva-hello [DESCRIPTION [TEXT]]    default: COM1:9600,N,8,1 Hallo
 *
 * Build:  cc -o serva-hello serva_hello.c -ldl
 * Try:    SERVA_COM1=/dev/ttyUSB0 ./serva-hello
 *
 * Exit status: 0 with a reply, 1 when the library or the port cannot be
 * opened or no reply came, 2 for wrong arguments.
 */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

/* The operations this program uses, with the types serva.h gives them. */
struct Serva {
  int32_t (*OPENCOM)(const char* description);
  void (*CLOSECOM)(void);
  void (*CLEARBUFFER)(void);
  void (*SENDBYTE)(int32_t value);
  int32_t (*READBYTE)(void);
  void (*TIMEINIT)(void);
  double (*TIMEREAD)(void);
};

/* POSIX gives dlsym's result as void*; storing it through a void** is the
 * form ISO C accepts for a function pointer. */
static int Bind(void* library, const char* name, void* slot) {
  void* routine = dlsym(library, name);
  if (routine == NULL) {
    fprintf(stderr, "serva-hello: %s not found in libSERVA.so\n", name);
    return 0;
  }
  *(void**)slot = routine;
  return 1;
}

static int BindAll(void* library, struct Serva* serva) {
  return Bind(library, "OPENCOM", &serva->OPENCOM) && Bind(library, "CLOSECOM", &serva->CLOSECOM) &&
         Bind(library, "CLEARBUFFER", &serva->CLEARBUFFER) &&
         Bind(library, "SENDBYTE", &serva->SENDBYTE) &&
         Bind(library, "READBYTE", &serva->READBYTE) &&
         Bind(library, "TIMEINIT", &serva->TIMEINIT) && Bind(library, "TIMEREAD", &serva->TIMEREAD);
}

int main(int argc, char** argv) {
  const char* description = argc > 1 ? argv[1] : "COM1:9600,N,8,1";
  const char* text = argc > 2 ? argv[2] : "Hallo";
  struct Serva serva;
  void* library;
  const char* c;
  int32_t byte;
  int replied = 0;

  if (argc > 3) {
    fprintf(stderr, "usage: serva-hello [DESCRIPTION [TEXT]]\n");
    return 2;
  }

  /* Found as the loader finds any library: LD_LIBRARY_PATH, then the
   * system's library folders (after ldconfig has seen the installed copy). */
  library = dlopen("libSERVA.so", RTLD_NOW);
  if (library == NULL) {
    fprintf(stderr, "serva-hello: %s\n", dlerror());
    return 1;
  }
  if (!BindAll(library, &serva)) {
    dlclose(library);
    return 1;
  }

  if (serva.OPENCOM(description) == 0) {
    /* SERVA never says why; serva-ports shows which device the name means. */
    fprintf(stderr, "serva-hello: cannot open %s (see serva-ports)\n", description);
    serva.CLOSECOM(); /* a device that refused its settings is still held */
    dlclose(library);
    return 1;
  }
  serva.TIMEINIT();
  serva.CLEARBUFFER();
  for (c = text; *c != '\0'; ++c) serva.SENDBYTE((unsigned char)*c);
  serva.SENDBYTE('\r');

  /* Each READBYTE waits for the port's time-out, 300 ms after OPENCOM, and
   * gives -1 when nothing came in that time. */
  while ((byte = serva.READBYTE()) != -1 && byte != '\r') {
    putchar(byte);
    replied = 1;
  }
  if (replied) putchar('\n');
  fprintf(stderr, "serva-hello: %s after %.1f ms\n", replied ? "reply" : "no reply",
          serva.TIMEREAD());

  serva.CLOSECOM();
  dlclose(library);
  return replied ? 0 : 1;
}
