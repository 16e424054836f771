#include "iopanel/serva_library.h"

#include <dlfcn.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace iopanel {
namespace {

// The folders the loader searches for this program's own libraries, in its
// order: LD_LIBRARY_PATH, the program's RUNPATH with $ORIGIN filled in, the
// system folders. Only absolute folders are kept, never the current one.
std::vector<std::string> ProgramSearchFolders() {
  std::vector<std::string> folders;
  void* program = dlopen(nullptr, RTLD_NOW);
  if (program == nullptr) return folders;
  Dl_serinfo size{};
  if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
    std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
    info->dls_size = size.dls_size;
    info->dls_cnt = size.dls_cnt;
    if (dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
      for (unsigned i = 0; i < info->dls_cnt; ++i) {
        const std::string folder = info->dls_serpath[i].dls_name;
        if (!folder.empty() && folder.front() == '/') folders.push_back(folder);
      }
    }
  }
  dlclose(program);
  return folders;
}

void* OpenByName(const std::string& name) {
  // dlopen searches the RUNPATH of the object that calls it: this code is
  // linked into the program, so the program's own folders are searched.
  if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  if (name.find('/') != std::string::npos) return nullptr;
  // A sanitizer runtime that wraps dlopen becomes the caller, and its own
  // search path lacks the program's folders; walk the program's list instead.
  for (const std::string& folder : ProgramSearchFolders()) {
    if (void* handle = dlopen((folder + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  }
  return nullptr;
}

}  // namespace

ServaLibrary::ServaLibrary(std::string name) : name_(std::move(name)) {}

ServaLibrary::~ServaLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* ServaLibrary::routine(const char* routineName) {
  if (failure_) throw BindingFailure(*failure_);
  if (handle_ == nullptr) {
    handle_ = OpenByName(name_);
    if (handle_ == nullptr) fail("Library " + name_ + " not found");
  }
  void* address = dlsym(handle_, routineName);
  if (address == nullptr) {
    fail("Routine " + std::string(routineName) + " not found in library " + name_);
  }
  return address;
}

void ServaLibrary::fail(const std::string& text) {
  failure_ = text;
  throw BindingFailure(text);
}

}  // namespace iopanel
