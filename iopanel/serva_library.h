// The serial-line library SERVA, bound by name at run time: the library is
// opened on the first call into it and each operation is looked up by its
// exported name on its own first call. A library or routine that cannot be
// found ends the program after its report, since no operation of the panel
// can go on without it.
#ifndef IOPANEL_SERVA_LIBRARY_H
#define IOPANEL_SERVA_LIBRARY_H

#include <string>

namespace iopanel {

// Found through the system's library search; the program's RUNPATH puts its
// own folder and the installed library folder on it.
inline constexpr char kServaLibraryName[] = "libSERVA.so";

class ServaLibrary {
 public:
  // Shows the text of a failed binding to the user and returns when it was seen.
  using FailureReport = void (*)(const std::string& text);

  explicit ServaLibrary(std::string name = kServaLibraryName,
                        FailureReport report = &reportOnStandardError);
  ~ServaLibrary();
  ServaLibrary(const ServaLibrary&) = delete;
  ServaLibrary& operator=(const ServaLibrary&) = delete;

  // The address of the exported routine; never returns when the library or
  // the routine is missing (the report is made, then the program exits with 1).
  void* routine(const char* routineName);

  const std::string& name() const { return name_; }

  static void reportOnStandardError(const std::string& text);

 private:
  [[noreturn]] void fail(const std::string& text);

  std::string name_;
  FailureReport report_;
  void* handle_ = nullptr;
};

}  // namespace iopanel

#endif
