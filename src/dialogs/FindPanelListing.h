// What the find panel shows for the matches its documents hold: the results
// label and the hyper-box text of the list, with a link per match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/Document.h"

namespace qm {

enum TFindScope : int { kFindScopeCurrent = 0, kFindScopeSelected = 1, kFindScopeAll = 2 };

// Link ids of the list: a document's header line (sub-id: the document's
// index among the open documents), a match (id plus that index; sub-id: the
// match's number from 0) and its Replace link; the parts folded headings
// hid from the search, selected or unfolded (sub-id: the document's index).
inline constexpr std::int32_t kFindLinkDocument = 50;
inline constexpr std::int32_t kFindLinkMatch = 1000;
inline constexpr std::int32_t kFindLinkReplace = 10000;
inline constexpr std::int32_t kFindLinkCollapsedParts = 12000;
inline constexpr std::int32_t kFindLinkExpandCollapsed = 12001;

struct TFindPanelListing {
  std::u16string label;
  std::u16string text;
  bool complete = true;
  std::int32_t total = 0;
  // Select All: some document has matches, none more than can be selected.
  bool selectAllEnabled = false;
  bool replaceAllEnabled = false;
};

// The listing of the searched documents; `tick` (milliseconds) moves the
// dots of a search under way.
TFindPanelListing BuildFindPanelListing(const std::vector<TDoc*>& searched,
                                        const std::vector<TDoc*>& open, int scope,
                                        bool replaceLinks, std::int64_t tick);

// 12345 as "12,345".
std::u16string WithThousands(std::int64_t value);

}  // namespace qm
