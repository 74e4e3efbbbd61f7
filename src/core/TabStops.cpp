/*
 * Packs tab stops into single integers, edits lists of them, and builds the stops in force for a
 * paragraph. The manager keeps distinct tables by index, with slot 0 reserved as the working
 * table. Selecting a paragraph's tabs refills that slot from its shared table, then continues with
 * default stops at multiples of the default width. The search for the next stop takes the first
 * match, so a table must be in ascending order.
 */
#include "core/TabStops.h"

#include <algorithm>

#include "core/AttrAccess.h"

namespace qm {
namespace {

constexpr std::int32_t kMinTabPosition = 15;
// Stops are never placed beyond the widest page.
constexpr std::int32_t kMaxTabLimit = 31680;

// Adds a stop unless the list already holds `limit` stops or the same value.
void AddLimited(TTabTable& list, TPackedTab packed, std::size_t limit) {
  // A full list drops the new stop silently. Duplicates are judged on the whole packed value, so
  // stops at one position with different alignments or leaders can coexist.
  if (list.size() >= limit) return;
  if (TabPosition(packed) < kMinTabPosition) {
    packed = (packed & 0xFF000000u) | static_cast<TPackedTab>(kMinTabPosition);
  }
  if (std::find(list.begin(), list.end(), packed) != list.end()) return;
  list.push_back(packed);
}

}  // namespace

// Position takes the low 24 bits, alignment the next 4, leader the top 4: 720 with alignment 1 and
// leader 2 packs to 0x210002D0.
TPackedTab PackTabStop(std::int32_t position, int alignment, int leader) {
  const auto stored = position < 16 ? kMinTabPosition : position;
  return (static_cast<TPackedTab>(stored) & 0xFFFFFFu) |
         (static_cast<TPackedTab>(alignment & 0xF) << 24) |
         (static_cast<TPackedTab>(leader & 0xF) << 28);
}

TTabStop UnpackTabStop(TPackedTab packed) {
  return {TabPosition(packed), TabAlignmentOf(packed), static_cast<int>(packed >> 28)};
}

int TabListIndexOf(const TTabTable& list, std::int32_t position) {
  for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
    if (TabPosition(list[static_cast<std::size_t>(i)]) == position) return i;
  }
  return -1;
}

bool TabListContains(const TTabTable& list, std::int32_t position) {
  return TabListIndexOf(list, position) >= 0;
}

void TabListAdd(TTabTable& list, TPackedTab packed) { AddLimited(list, packed, kMaxTabStops); }

void TabListAddStop(TTabTable& list, std::int32_t position, int alignment, int leader) {
  TabListAdd(list, PackTabStop(position, alignment, leader));
}

// Removes one stop at most, the last in the list at that position.
void TabListRemove(TTabTable& list, std::int32_t position) {
  const int index = TabListIndexOf(list, position);
  if (index >= 0) list.erase(list.begin() + index);
}

void TabListSort(TTabTable& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](TPackedTab a, TPackedTab b) { return TabPosition(a) < TabPosition(b); });
}

TPackedTab NextTabAfter(const TTabTable& table, std::int32_t x) {
  for (TPackedTab stop : table) {
    if (TabAlignmentOf(stop) != kTabBar && TabPosition(stop) > x) return stop;
  }
  return kNoTabPosition;
}

TTabManager::TTabManager() : tables_(1) {}

// Equal tables get the same index, and order counts in the comparison. An empty table is 0, which
// selects no custom stops.
int TTabManager::Share(const TTabTable& table) {
  if (table.empty()) return 0;
  for (std::size_t i = 1; i < tables_.size(); ++i) {
    if (tables_[i] == table) return static_cast<int>(i);
  }
  tables_.push_back(table);
  return static_cast<int>(tables_.size()) - 1;
}

void TTabManager::SelectParTabs(const TParFormat& format, std::int32_t defaultTabWidth) {
  const std::int32_t tableIndex = GetAttr(format, kParTabTable);
  if (selectedTable_ != kUndefined16 && selectedTable_ == tableIndex &&
      selectedTabWidth_ == defaultTabWidth) {
    return;
  }
  TTabTable& working = tables_[0];
  working.clear();
  selectedTable_ = static_cast<std::int16_t>(tableIndex);
  selectedTabWidth_ = defaultTabWidth;

  const std::int32_t rightIndent = GetAttr(format, kParRightIndent);
  const std::int32_t limit = kMaxTabLimit - (rightIndent == kUndefined ? 0 : rightIndent);
  constexpr std::size_t kUnlimited = SIZE_MAX;

  std::int64_t last = 0;
  if (tableIndex > 0 && tableIndex < Count()) {
    for (TPackedTab stop : tables_[static_cast<std::size_t>(tableIndex)]) {
      // Skipped before `last` moves, so a bar does not delay the default stops.
      if (TabAlignmentOf(stop) == kTabBar) continue;
      last = TabPosition(stop);
      if (last >= limit && !working.empty()) break;
      AddLimited(working, stop, kUnlimited);
    }
  }

  // Readers keep the default width at 1 twip or more; guard anyway so a bad
  // value can never loop forever.
  const std::int64_t width = std::max<std::int32_t>(defaultTabWidth, 1);
  for (;;) {
    // The next multiple strictly beyond `last`: with width 720, both 720 and 1000 lead to 1440.
    const std::int64_t next = width * ((last + width) / width);
    // The working table always gets at least one stop, even when the first default lies past the
    // limit.
    if (!working.empty() && next > limit) break;
    AddLimited(working, PackTabStop(static_cast<std::int32_t>(next), kTabLeft, kLeaderNone),
               kUnlimited);
    // Advances even if nothing was added: with width 5, the stops at 5, 10 and 15 all pack to 15
    // and only one is kept.
    last = next;
  }
}

}  // namespace qm
