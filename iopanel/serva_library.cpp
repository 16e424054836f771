#include "iopanel/serva_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

ServaLibrary::ServaLibrary(std::string name, FailureReport report)
    : name_(std::move(name)), report_(report) {}

ServaLibrary::~ServaLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* ServaLibrary::Routine(const char* routine_name) {
  if (handle_ == nullptr) {
    // dlopen searches the RUNPATH of the object that calls it: this code is
    // linked into the program, so the program's own folders are searched.
    handle_ = dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) Fail("Library " + name_ + " not found");
  }
  void* address = dlsym(handle_, routine_name);
  if (address == nullptr) {
    Fail("Routine " + std::string(routine_name) + " not found in library " + name_);
  }
  return address;
}

void ServaLibrary::ReportOnStandardError(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void ServaLibrary::Fail(const std::string& text) {
  if (report_ != nullptr) report_(text);
  std::exit(EXIT_FAILURE);
}
