// What the Columns dialog edits, without its widgets: the column layout of
// the selected sections (its count mixed when they differ) within the text
// width of the caret's page setup, the five patterns, and how typed
// counts, widths and spacings change it.
#pragma once

#include <array>
#include <cstdint>

#include "core/Formats.h"

namespace qm {

inline constexpr int kColumnPatternCount = 5;  // One, Two, Three, Left, Right
inline constexpr std::int32_t kPatternSpacing = 720;

// The patterns for the page setup's text width: "Left" and "Right" split
// what the spacing leaves in a third and two thirds.
std::array<TSectFormat, kColumnPatternCount> InitColumnPresets(const TPageParams& page);

struct TColumnsRecord {
  TColumnsRecord(const TSectFormat& format, const TPageParams& page);

  TSectFormat layout;
  TPageParams page;  // its text width is the width between the margins
  std::array<TSectFormat, kColumnPatternCount> presets;

  std::int32_t TextWidth() const { return page.textWidth; }
  bool CountMixed() const { return layout.columnCount == kUndefined; }
  int Count() const;
  // The pattern the layout equals; -1 for none.
  int PatternOf() const;
  TColumn Extent(int column) const;

  // The pattern's layout with the current separator line.
  void ChoosePattern(int pattern);
  // 1 is the pattern "One"; more columns than before divide the width
  // equally; fewer keep the remaining columns as they are.
  void SetCount(std::int32_t count);
  // With equal widths every column takes the width and the spacing gives
  // way; otherwise only the column's.
  void SetWidth(int column, std::int32_t width);
  void SetSpacing(int column, std::int32_t spacing);
  void SetEqual(std::int32_t equal);
  // What OK applies: the break left alone, and individual widths fitted to
  // the text width (divided equally when they leave nothing to scale).
  TSectFormat ForApplying() const;
};

}  // namespace qm
