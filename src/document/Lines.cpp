/*
 * Recycles line objects through one process-wide pool that owns the lines waiting in it. Taking a
 * line resets it to default values and hands it over as a raw pointer the caller must give back.
 * Also tells whether a line ends in a break and whether two rectangles overlap.
 */
#include "document/Lines.h"

#include <algorithm>
#include <memory>

#include "document/ContentStream.h"
#include "document/Paragraph.h"

namespace qm {
namespace {

std::vector<std::unique_ptr<TLine>>& Pool() {
  static std::vector<std::unique_ptr<TLine>> pool;
  return pool;
}

bool IsLineEndingBreak(char16_t unit) {
  return unit == kSpecialColumnBreak || unit == kSpecialLineBreak || unit == kSpecialPageBreak;
}

}  // namespace

bool TLine::EndsWithBreak() const {
  if (!paragraph || charCount <= 0) return false;
  const std::int32_t last = firstChar + charCount - 1;
  if (IsLineEndingBreak(paragraph->CharAt(last))) return true;
  // Catches a page break with one more character after it; charCount > 1 keeps the look-back
  // inside this line.
  return charCount > 1 && paragraph->CharAt(last - 1) == kSpecialPageBreak;
}

TLine* NewPooledLine() {
  auto& pool = Pool();
  if (pool.empty()) return new TLine();
  TLine* line = pool.back().release();
  pool.pop_back();
  *line = TLine{};
  return line;
}

void ReleaseLine(TLine* line) {
  if (!line) return;
  line->box = nullptr;
  Pool().emplace_back(line);
}

void ReleaseLines(TLineList& lines, std::size_t from) {
  for (std::size_t i = from; i < lines.size(); ++i) ReleaseLine(lines[i]);
  if (from < lines.size()) lines.resize(from);
}

int PooledLineCount() { return static_cast<int>(Pool().size()); }

void TrimLinePool() {
  Pool().clear();
  Pool().shrink_to_fit();
}

// Strict comparison: a right edge at 10 and a left edge at 10 touch without overlapping.
bool Intersects(const TWrapRect& a, const TWrapRect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace qm
