// The headings of a document's main text as the document map lists them:
// one item per paragraph whose outline level is 0..8, in document order.
// The document owns the list and marks it stale when its headings change;
// the list is walked again only then, so typing body text costs nothing.
// Two marks per heading live in the paragraph itself: collapsed (its
// subheadings are hidden in the map) and selected (marked in the map).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

class TDoc;
class TPar;

inline constexpr std::int32_t kMapBodyTextLevel = 9;
// The deepest level a map can show: level limit 8 shows levels 1 to 9.
inline constexpr std::int32_t kMapAllLevels = 8;

struct TDocMapItem {
  std::u16string text;  // list number and text; a stand-in when both are empty
  std::int32_t paragraph = 0;
  TPar* par = nullptr;
  std::int32_t level = 0;  // 0..8
  // Its place in the map, in pixels (set by whoever lays the map out).
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  // Scratch of a move and of a level change.
  std::int32_t sectionStart = 0;
  std::int32_t sectionLength = 0;
  std::int32_t newLevel = 0;
};

// What a heading without text shows.
inline constexpr char16_t kTextlessHeading[] = u"_textless heading_";

class TDocMapItems {
 public:
  // Walks the main text again when the document marked its headings as
  // changed (and clears that mark). A walk that finds the same headings
  // (paragraphs, levels and texts) keeps the old list. True when the list
  // changed.
  bool Refresh(TDoc& document);

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  TDocMapItem& operator[](std::int32_t index) { return items_[static_cast<std::size_t>(index)]; }
  const TDocMapItem& operator[](std::int32_t index) const {
    return items_[static_cast<std::size_t>(index)];
  }
  const std::vector<TDocMapItem>& Items() const { return items_; }

  // Clears the selected mark of every heading.
  void ClearSelection();
  std::int32_t SelectedCount() const;

  // How many times the main text was walked (a walk is not free on a long
  // document; the count shows which edits cost one).
  std::uint64_t Walks() const { return walks_; }

  // The heading holding the caret (-1 for none), and where the map was
  // scrolled, so that each document reopens its map where it was.
  std::int32_t current = -1;
  std::int32_t scrollX = 0;
  std::int32_t topItem = 0;

 private:
  std::vector<TDocMapItem> items_;
  std::uint64_t walks_ = 0;
  bool built_ = false;
};

// The two marks a paragraph keeps for the map.
bool MapCollapsed(const TPar& paragraph);
void SetMapCollapsed(TPar& paragraph, bool on);
bool MapSelected(const TPar& paragraph);
void SetMapSelected(TPar& paragraph, bool on);

// The paragraph's outline level, 9 for body text.
std::int32_t OutlineLevelOfPar(TPar& paragraph);

// ---- What the map shows (no drawing) ----

// The indices of the items shown with the level limit (0..8): every item
// within it, except those that follow a collapsed shown item and are deeper
// than it (up to the next item at its level or higher).
std::vector<std::int32_t> VisibleMapItems(const TDocMapItems& items, std::int32_t levelLimit);

// The heading that holds the paragraph: the last item within the limit at or
// before it; the first such item when none is before it; -1 when no item is
// within the limit.
std::int32_t MapHeadingOfPar(const TDocMapItems& items, std::int32_t paragraph,
                             std::int32_t levelLimit);

// The item itself, or when it is hidden inside a collapsed heading, the
// outermost collapsed ancestor.
std::int32_t ShownMapHeading(const TDocMapItems& items, std::int32_t index);

// A deeper heading within the limit follows before the next heading at the
// same or a higher level.
bool MapItemHasChildren(const TDocMapItems& items, std::int32_t index, std::int32_t levelLimit);

// The headings a command or a drag acts on: the selected ones plus, for each
// selected collapsed one, the headings hidden under it; in document order.
std::vector<std::int32_t> MovingMapItems(const TDocMapItems& items, std::int32_t levelLimit);

// The shown headings as text: one tab per level below 1, lines joined by
// carriage return and line feed, nothing after the last; the stand-in for
// an empty map when none is shown.
std::u16string MapAsText(const TDocMapItems& items, const std::vector<std::int32_t>& visible,
                         const std::u16string& emptyText);

}  // namespace qm
