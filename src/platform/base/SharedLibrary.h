// Libraries a run rarely needs (transfers, SVG drawing, metafiles, sound,
// keyboard maps) opened on first use, so that a process which never uses
// them does not pay for loading them and everything they depend on.
#pragma once

#include <string>

namespace qm::platform {

// One library opened by its soname ("libcurl.so.4"), kept open for the rest
// of the process. A library that cannot be opened, or lacks a function the
// caller binds, leaves Error() saying which and why.
class TSharedLibrary {
 public:
  explicit TSharedLibrary(const char* soname);
  TSharedLibrary(const TSharedLibrary&) = delete;
  TSharedLibrary& operator=(const TSharedLibrary&) = delete;

  // Points `function` at the library's function of that name; false (and
  // the error set) when the library is not open or has no such function.
  template <typename F>
  bool Bind(F*& function, const char* name) {
    function = reinterpret_cast<F*>(Find(name));
    return function != nullptr;
  }

  bool Loaded() const { return handle_ != nullptr; }
  // Empty while everything asked for was found.
  const std::string& Error() const { return error_; }

 private:
  void* Find(const char* name);

  std::string soname_;
  void* handle_ = nullptr;
  std::string error_;
};

// The functions a wrapper takes from one library (a struct of function
// pointers), bound once when the library opens and then set up by `setup`
// where the library wants that; unusable, with the reason in Error(), when
// the library or one of the functions is missing or the setup fails.
template <typename Api>
class TLibraryApi {
 public:
  using TBind = bool (*)(TSharedLibrary& library, Api& api);
  using TSetUp = bool (*)(const Api& api);
  TLibraryApi(const char* soname, TBind bind, TSetUp setUp = nullptr) : library_(soname) {
    ready_ = library_.Loaded() && bind(library_, api_) && (setUp == nullptr || setUp(api_));
  }

  explicit operator bool() const { return ready_; }
  const Api* operator->() const { return ready_ ? &api_ : nullptr; }
  const std::string& Error() const { return library_.Error(); }

 private:
  TSharedLibrary library_;
  Api api_;
  bool ready_ = false;
};

}  // namespace qm::platform

// QM_LIBRARY_API(TApi, Accessor, "libname.so.N", FUNCTIONS[, SetUp]):
// declares the struct TApi with a member for each function of the list
// FUNCTIONS (a macro naming them as F(name) F(name)...), typed as the
// library's header declares them, and `Accessor()`, which opens the library
// on its first call and binds them (then calls SetUp(const TApi&) -> bool,
// when given). Callers test the accessor's result before calling through it.
#define QM_LIBRARY_FUNCTION_MEMBER(name) decltype(&::name) name = nullptr;
#define QM_LIBRARY_FUNCTION_BIND(name) &&library.Bind(api.name, #name)
#define QM_LIBRARY_API(TApi, Accessor, soname, FUNCTIONS, ...)           \
  struct TApi {                                                          \
    FUNCTIONS(QM_LIBRARY_FUNCTION_MEMBER)                                \
  };                                                                     \
  const ::qm::platform::TLibraryApi<TApi>& Accessor() {                  \
    static const ::qm::platform::TLibraryApi<TApi> loaded(               \
        soname, [](::qm::platform::TSharedLibrary& library, TApi& api) { \
          return true FUNCTIONS(QM_LIBRARY_FUNCTION_BIND);               \
        } __VA_OPT__(, ) __VA_ARGS__);                                   \
    return loaded;                                                       \
  }
