// The serial-line library SERVA, bound by name at run time: the library is
// opened on the first call into it and each operation is looked up by its
// exported name on its own first call. A library or routine that cannot be
// found fails that call with a BindingFailure: no operation of the panel can
// go on without it, so the handler that made the call ends there, and the
// program's start shows the text and ends with 1.
#ifndef IOPANEL_SERVA_LIBRARY_H
#define IOPANEL_SERVA_LIBRARY_H

#include <optional>
#include <stdexcept>
#include <string>

namespace iopanel {

// Found through the system's library search; the program's RUNPATH puts its
// own folder and the installed library folder on it.
inline constexpr char kServaLibraryName[] = "libSERVA.so";

// What the user is told: "Library <name> not found" or "Routine <routine>
// not found in library <name>". Caught where the form's events come in and
// at the program's start, never let through Qt.
class BindingFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ServaLibrary {
 public:
  explicit ServaLibrary(std::string name = kServaLibraryName);
  ~ServaLibrary();
  ServaLibrary(const ServaLibrary&) = delete;
  ServaLibrary& operator=(const ServaLibrary&) = delete;

  // The address of the exported routine. Throws BindingFailure when the
  // library or the routine is missing; after that every call throws the
  // first failure again, without another look.
  void* routine(const char* routineName);

  const std::string& name() const { return name_; }

 private:
  [[noreturn]] void fail(const std::string& text);

  std::string name_;
  void* handle_ = nullptr;
  std::optional<std::string> failure_;
};

}  // namespace iopanel

#endif
