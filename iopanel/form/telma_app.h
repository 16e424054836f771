// The program's run: the form, its panel and the library binding, from
// start-up to the closed window. Needs the application object to exist.
#ifndef IOPANEL_FORM_TELMA_APP_H
#define IOPANEL_FORM_TELMA_APP_H

namespace iopanel {

// The exit status after a library or routine that cannot be bound.
inline constexpr int kBindingFailedStatus = 1;

// Returns the exit status: the event loop's, or kBindingFailedStatus after
// the box of a binding that failed.
int RunTelma(const char* libraryName);

// The whole program: the application object, Qt's German texts, then the
// run above over the library `libraryName`. Returns the exit status.
int RunTelmaProgram(int argc, char** argv, const char* libraryName);

}  // namespace iopanel

#endif
