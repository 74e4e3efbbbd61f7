// The words of a PDF's pages with their boxes, as pdftotext -bbox-layout
// lays them out (points, the origin at the top left).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/ExternalTools.h"

// Skips (or, where the tools are required, fails) a test without
// LibreOffice and the PDF tools, and in the sanitizer run.
#define SKIP_WITHOUT_LIBREOFFICE_PDF()                                                     \
  for (const char* tool : {"soffice", "pdftotext", "pdfinfo"}) {                           \
    if (!::qm::testing::HaveCommand(tool))                                                 \
      SKIP_WITHOUT_TOOL() << tool << " is not installed; scripts/install-deps installs it"; \
  }                                                                                        \
  if (std::getenv("QUILMERE_SANITIZER_RUN"))                                               \
  GTEST_SKIP() << "the sanitizer run leaves the comparisons with other programs to the main run"

namespace qm::testing {

struct TPdfWord {
  double xMin, yMin, xMax, yMax;
  std::string text;
};

struct TPdfPage {
  double width = 0, height = 0;
  std::vector<TPdfWord> words;
};

inline std::vector<TPdfPage> PdfPages(const std::filesystem::path& pdf) {
  std::vector<TPdfPage> pages;
  const auto html = CommandOutput("pdftotext -bbox-layout " + ShellQuoted(pdf) + " - 2>/dev/null");
  if (!html) return pages;
  static const std::regex tag(
      R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(html->begin(), html->end(), tag), end; it != end; ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) {
      pages.push_back({std::stod(m[1]), std::stod(m[2]), {}});
    } else if (!pages.empty()) {
      pages.back().words.push_back(
          {std::stod(m[3]), std::stod(m[4]), std::stod(m[5]), std::stod(m[6]), m[7]});
    }
  }
  return pages;
}

}  // namespace qm::testing
