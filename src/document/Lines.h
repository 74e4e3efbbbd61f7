// A laid-out line of a paragraph, and the pool lines come from: lines are
// made and dropped on every relayout, so released lines are reused.
#pragma once

#include <cstdint>
#include <vector>

namespace qm {

class TPar;

enum TLineFlag : std::uint32_t {
  kLineNew = 0x10,
  kLineBesideObstacles = 0x80,
  kLineFirstSegmentOfRow = 0x100,
  kLineFirstRowSegment = 0x200,
  kLineLastRowSegment = 0x400,
  kLinePlacedByObstacleMode = 0x800,
  kLineDropCap = 0x10000,
};

struct TLine {
  TPar* paragraph = nullptr;
  std::uint32_t streamOffset = 0;  // first byte of the paragraph's content the line covers
  std::uint32_t streamLength = 0;
  std::int32_t firstChar = 0;
  std::int32_t charCount = 0;
  std::int32_t startFormat = 0;  // interned character format in effect at the line start
  std::int32_t top = 0;
  std::int32_t height = 0;
  std::int32_t rightLimit = 0;
  std::int32_t index = 0;  // line index in the paragraph
  std::int32_t row = 0;
  std::uint32_t flags = 0;
  void* box = nullptr;  // the layout box holding the line; null while not placed
  std::int32_t ascent = 0;
  std::int32_t descent = 0;
  std::int32_t leading = 0;
};

using TLineList = std::vector<TLine*>;

// The most recently released line (cleared), or a new one.
TLine* NewPooledLine();
// Returns a line to the pool; the caller must not use it afterwards.
void ReleaseLine(TLine* line);
void ReleaseLines(TLineList& lines, std::size_t from = 0);
int PooledLineCount();

}  // namespace qm
