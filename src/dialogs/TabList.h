// The Tabs dialog's working list without widgets: the stops sorted by
// position with one selected, and what the alignment and leader buttons
// show and store. The caller's shared table is not touched; OK shares the
// result.
#pragma once

#include <cstdint>

#include "core/TabStops.h"

namespace qm {

// The nine buttons in one row: alignments 0..4, then leaders 0..3 as 5..8.
inline constexpr int kTabLeaderButtonBase = 5;
inline constexpr int kTabButtonCount = 9;

// What the buttons show of the selected stop.
struct TTabButtonsView {
  bool enabled = false;         // false with no stops
  int alignment = -1;           // the checked alignment button
  int leader = -1;              // the checked leader button, -1 none
  bool leadersEnabled = false;  // bar stops have no leader
};

class TTabList {
 public:
  explicit TTabList(TTabTable stops = {});

  enum class TAddResult { kAdded, kExisting, kFull };

  const TTabTable& Stops() const { return stops_; }
  // The index of the selected stop, -1 with no stops.
  int Selected() const { return selected_; }
  void Select(int index);
  TTabButtonsView Buttons() const;

  // The list is full: the position dialog is not even asked.
  bool Full() const { return static_cast<int>(stops_.size()) >= kMaxTabStops; }
  // A left stop without leader; an existing position is only selected.
  TAddResult Add(std::int32_t position);
  // Moves the selected stop, keeping its alignment and leader; moved onto
  // another stop it leaves only that one.
  void Move(std::int32_t position);
  void Delete();
  // A click on one of the nine buttons repacks the selected stop with the
  // checked alignment and leader.
  void Click(int button);

 private:
  void SelectPosition(std::int32_t position);

  TTabTable stops_;
  int selected_ = -1;
  // The leader button checked now; -1 while a bar stop clears them, so that
  // the next alignment stores no leader.
  int checkedLeader_ = -1;
};

}  // namespace qm
