// Test helpers for work with the outside: the shared folder of real inputs
// and running outside tools (python3, unzip, xmllint) through the shell.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm::testing {

inline std::filesystem::path SharedDir() {
  const char* dir = std::getenv("QUILMERE_SHARED_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

// The long benchmark document of the shared folder.
inline std::filesystem::path LongRtfPath() { return SharedDir() / "bench-docs" / "long.rtf"; }

// The standard output of a shell command; nothing when it could not run or
// failed.
inline std::optional<std::string> CommandOutput(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  return ::pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// Where scripts/install-deps installed every tool the tests use (CI sets
// QUILMERE_REQUIRE_TOOLS), a missing one fails the test instead of skipping it.
inline bool ToolsRequired() { return std::getenv("QUILMERE_REQUIRE_TOOLS") != nullptr; }

inline bool HaveCommand(const std::string& name) {
  return CommandOutput("command -v " + name + " >/dev/null 2>&1").has_value();
}

// The Python that can import python3-icu, an independent binding of ICU;
// empty when none can.
inline std::string PythonWithIcu() {
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    if (CommandOutput(std::string(candidate) + " -c 'import icu' 2>/dev/null")) return candidate;
  }
  return {};
}

// A path quoted for the shell.
inline std::string ShellQuoted(const std::filesystem::path& path) {
  std::string quoted = "'";
  for (const char c : path.string()) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The PDFs LibreOffice prints of `documents` into `folder` (a profile of its
// own there), named after them, in one start of it: on a small machine a
// start costs more than a conversion.
inline std::vector<std::filesystem::path> LibreOfficePdfs(
    const std::vector<std::filesystem::path>& documents, const std::filesystem::path& folder) {
  std::string command = "soffice -env:UserInstallation=file://" + (folder / "profile").string() +
                        " --headless --convert-to pdf --outdir " + ShellQuoted(folder);
  std::vector<std::filesystem::path> pdfs;
  for (const std::filesystem::path& document : documents) {
    command += " " + ShellQuoted(document);
    pdfs.push_back(folder / (document.stem().string() + ".pdf"));
  }
  CommandOutput(command + " >/dev/null 2>&1");
  return pdfs;
}
inline std::filesystem::path LibreOfficePdf(const std::filesystem::path& document,
                                            const std::filesystem::path& folder) {
  return LibreOfficePdfs({document}, folder).front();
}

}  // namespace qm::testing

// Ends the test for a missing tool, streaming why: a skip, or a failure when
// ToolsRequired(). Used as GTEST_SKIP() is: SKIP_WITHOUT_TOOL() << "pandoc is not installed";
#define SKIP_WITHOUT_TOOL()                                                                  \
  return ::testing::internal::AssertHelper(::qm::testing::ToolsRequired()                    \
                                               ? ::testing::TestPartResult::kFatalFailure    \
                                               : ::testing::TestPartResult::kSkip,           \
                                           __FILE__, __LINE__, "tool missing") =             \
             ::testing::Message()


// Ends the test unless LibreOffice's conversions can be read back here:
// soffice and unzip installed (SKIP_WITHOUT_TOOL), and not the sanitizer
// run, which leaves the comparisons with other programs to the main run.
#define SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP()                                                  \
  for (const char* tool : {"soffice", "unzip"}) {                                            \
    if (!::qm::testing::HaveCommand(tool))                                                   \
      SKIP_WITHOUT_TOOL() << tool << " is not installed; scripts/install-deps installs it";  \
  }                                                                                          \
  if (std::getenv("QUILMERE_SANITIZER_RUN"))                                                 \
  GTEST_SKIP() << "the sanitizer run leaves the comparisons with other programs to the main run"
