// A home folder of its own for a test: HOME and the XDG base folders point
// into a temporary folder for the test's lifetime, and the program folders
// computed from them are forgotten before and after.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "core/ShellHelpers.h"
#include "support/TempFiles.h"

namespace qm::testing {

class TTempHome {
 public:
  TTempHome() {
    for (const char* name : {"HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                             "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"}) {
      const char* value = std::getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    ::setenv("HOME", home_.Path().c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home_ / ".local/state").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home_ / ".cache").c_str(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    SetShellServices({});
  }
  ~TTempHome() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    SetShellServices({});
  }
  TTempHome(const TTempHome&) = delete;
  TTempHome& operator=(const TTempHome&) = delete;

  const std::filesystem::path& Path() const { return home_.Path(); }
  std::filesystem::path operator/(std::string_view relative) const { return home_ / relative; }

 private:
  TTempFolder home_{"qm-home-"};
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace qm::testing
