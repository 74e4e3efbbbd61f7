// The Tabs dialog's working list.
#include "dialogs/TabList.h"

#include <algorithm>
#include <utility>

namespace qm {

TTabList::TTabList(TTabTable stops) : stops_(std::move(stops)) {
  TabListSort(stops_);
  Select(0);
}

void TTabList::Select(int index) {
  // An index outside the list goes to the nearest end: with three stops, 7 selects the last and -1
  // the first.
  selected_ = stops_.empty() ? -1 : std::clamp(index, 0, static_cast<int>(stops_.size()) - 1);
  checkedLeader_ = -1;
  if (selected_ < 0) return;
  const TTabStop stop = UnpackTabStop(stops_[static_cast<std::size_t>(selected_)]);
  if (stop.alignment != kTabBar) checkedLeader_ = stop.leader;
}

void TTabList::SelectPosition(std::int32_t position) { Select(TabListIndexOf(stops_, position)); }

TTabButtonsView TTabList::Buttons() const {
  TTabButtonsView view;
  if (selected_ < 0) return view;
  const TTabStop stop = UnpackTabStop(stops_[static_cast<std::size_t>(selected_)]);
  view.enabled = true;
  view.alignment = stop.alignment;
  view.leadersEnabled = stop.alignment != kTabBar;
  view.leader = checkedLeader_;
  return view;
}

TTabList::TAddResult TTabList::Add(std::int32_t position) {
  if (Full()) return TAddResult::kFull;
  // Packing the position and reading it back gives the value the table would hold, so the search
  // below compares like with like.
  const std::int32_t stored = TabPosition(PackTabStop(position, kTabLeft, kLeaderNone));
  if (TabListContains(stops_, stored)) {
    SelectPosition(stored);
    return TAddResult::kExisting;
  }
  TabListAddStop(stops_, stored, kTabLeft, kLeaderNone);
  TabListSort(stops_);
  // Sorting may have put the new stop anywhere, so it is found again by position.
  SelectPosition(stored);
  return TAddResult::kAdded;
}

void TTabList::Move(std::int32_t position) {
  if (selected_ < 0) return;
  const TTabStop old = UnpackTabStop(stops_[static_cast<std::size_t>(selected_)]);
  // The stop is unpacked before it is erased, and erased before the search, so that moving it to
  // its own position doesn't find itself as a duplicate and lose it.
  stops_.erase(stops_.begin() + selected_);
  const std::int32_t stored = TabPosition(PackTabStop(position, old.alignment, old.leader));
  if (!TabListContains(stops_, stored)) {
    TabListAddStop(stops_, stored, old.alignment, old.leader);
    TabListSort(stops_);
  }
  SelectPosition(stored);
}

void TTabList::Delete() {
  if (selected_ < 0) return;
  stops_.erase(stops_.begin() + selected_);
  // The first remaining stop is selected, or none when the list is now empty.
  Select(0);
}

void TTabList::Click(int button) {
  if (selected_ < 0 || button < 0 || button >= kTabButtonCount) return;
  // A reference, so the stop is repacked in place. Its position stays, and with it the sorted
  // order.
  TPackedTab& packed = stops_[static_cast<std::size_t>(selected_)];
  const TTabStop stop = UnpackTabStop(packed);
  int alignment = stop.alignment;
  if (button < kTabLeaderButtonBase) {
    alignment = button;
  } else {
    // Button 7 means leader 7 - 5 = 2; the alignment stays as it was. An alignment button in turn
    // leaves the checked leader for the lines below.
    checkedLeader_ = button - kTabLeaderButtonBase;
  }
  // A bar stop keeps the leader bits it had: no leader button is read.
  const int leader =
      button == kTabBar ? stop.leader : (checkedLeader_ < 0 ? kLeaderNone : checkedLeader_);
  packed = PackTabStop(stop.position, alignment, leader);
  checkedLeader_ = alignment == kTabBar ? -1 : leader;
}

}  // namespace qm
