// Tab stops packed into 32 bits, lists of them, and the process-wide manager
// that shares tab-stop tables by index and expands the working table for the
// paragraph being laid out.
#pragma once

#include <cstdint>
#include <vector>

#include "core/FormatTypes.h"

namespace qm {

enum TabAlignment : int {
  kTabLeft = 0,
  kTabCentre = 1,
  kTabRight = 2,
  kTabDecimal = 3,
  kTabBar = 4,
  kTabList = 6,
};

enum TabLeader : int { kLeaderNone = 0, kLeaderDots = 1, kLeaderHyphens = 2, kLeaderUnderline = 3 };

// Position in bits 0..23, alignment in 24..27, leader in 28..31.
using TPackedTab = std::uint32_t;

struct TTabStop {
  std::int32_t position;
  int alignment;
  int leader;
};

// The position that NextTabAfter returns when no stop lies beyond x.
inline constexpr std::int32_t kNoTabPosition = 0xFFFFFF;
// A list accepts at most this many stops.
inline constexpr int kMaxTabStops = 50;

// Positions below 16 (negative ones too) are stored as 15.
TPackedTab PackTabStop(std::int32_t position, int alignment, int leader);
TTabStop UnpackTabStop(TPackedTab packed);
inline std::int32_t TabPosition(TPackedTab packed) { return packed & 0xFFFFFF; }
inline int TabAlignmentOf(TPackedTab packed) { return (packed >> 24) & 0xF; }

// A list of packed stops, in ascending position once sorted.
using TTabTable = std::vector<TPackedTab>;

// Index of the last stop at the position, -1 when none.
int TabListIndexOf(const TTabTable& list, std::int32_t position);
bool TabListContains(const TTabTable& list, std::int32_t position);
// Ignored when the list is full; a value already in the list is not added
// again; a stop positioned below 15 is stored at 15.
void TabListAdd(TTabTable& list, TPackedTab packed);
void TabListAddStop(TTabTable& list, std::int32_t position, int alignment, int leader);
void TabListRemove(TTabTable& list, std::int32_t position);
void TabListSort(TTabTable& list);
// The first stop in list order beyond x that is not a bar tab, else a left
// stop at kNoTabPosition.
TPackedTab NextTabAfter(const TTabTable& table, std::int32_t x);

// Keeps the shared tab-stop tables (index 1 and up; 0 means no stops) and the
// working table (index 0) that layout fills for one paragraph at a time.
class TTabManager {
 public:
  TTabManager();

  // 0 for an empty table; else the index of an equal shared table (same
  // stops in the same order), appending a copy when there is none.
  int Share(const TTabTable& table);
  const TTabTable& Table(int index) const { return tables_[static_cast<std::size_t>(index)]; }
  int Count() const { return static_cast<int>(tables_.size()); }

  // Fills the working table for a paragraph: its shared stops up to the
  // right limit, then default stops every `defaultTabWidth` twips (at least
  // 1). Does nothing when the same table and width were selected last.
  void SelectParTabs(const TParFormat& format, std::int32_t defaultTabWidth);
  const TTabTable& WorkingTable() const { return tables_[0]; }

 private:
  std::vector<TTabTable> tables_;
  std::int16_t selectedTable_ = kUndefined16;
  std::int32_t selectedTabWidth_ = kUndefined;
};

}  // namespace qm
