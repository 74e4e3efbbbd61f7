// Opening a library by soname with dlopen, and its functions with dlsym.
#include "platform/base/SharedLibrary.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>

namespace qm::platform {

TSharedLibrary::TSharedLibrary(const char* soname) : soname_(soname) {
  // Bound now, so that a missing function is told at once and not as a
  // crash halfway through some later call; local, so that its names do not
  // stand in for another library's.
  handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    error_ = soname_ + " could not be loaded (is it installed?)";
    if (why != nullptr) error_ += std::string(": ") + why;
    // Said once, where a person running the program sees it: what needs
    // the library then fails quietly or with a message of its own.
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error_.c_str());
  }
}

void* TSharedLibrary::Find(const char* name) {
  if (handle_ == nullptr) return nullptr;
  ::dlerror();
  void* found = ::dlsym(handle_, name);
  if (found == nullptr && error_.empty()) error_ = soname_ + " has no function " + name;
  return found;
}

}  // namespace qm::platform
