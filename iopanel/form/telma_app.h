// The program's run: the form, its panel and the library binding, from
// start-up to the closed window. Needs the application object to exist.
#ifndef IOPANEL_FORM_TELMA_APP_H
#define IOPANEL_FORM_TELMA_APP_H

namespace iopanel {

int RunTelma(const char* libraryName);

}  // namespace iopanel

#endif
