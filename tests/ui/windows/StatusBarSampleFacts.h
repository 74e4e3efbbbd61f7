// A document's facts as the status bar tests show them: a place in page
// layout, its language and every count filled.
#pragma once

#include <cstdint>
#include <string>

#include "ui/windows/StatusPanels.h"

namespace qm::uitest {

struct TSampleStatusFacts {
  std::int32_t page;
  std::string pageCount;
  std::int32_t section, sectionCount;
  std::string atText;
  std::int32_t line, column;
  std::string language;
  std::int64_t charsNoSpaces, charsWithSpaces, words, fileSize;
  double editingTimeMs;
  std::int32_t zoom;
};

inline TStatusFacts SampleStatusFacts(const TSampleStatusFacts& s) {
  return {.hasDocument = true, .page = s.page, .pageCount = s.pageCount, .section = s.section,
          .sectionCount = s.sectionCount, .atText = s.atText, .line = s.line, .column = s.column,
          .language = s.language, .charsNoSpaces = s.charsNoSpaces,
          .charsWithSpaces = s.charsWithSpaces, .words = s.words, .fileSize = s.fileSize,
          .editingTimeMs = s.editingTimeMs, .zoom = s.zoom};
}

}  // namespace qm::uitest
