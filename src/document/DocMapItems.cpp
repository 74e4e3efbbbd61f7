/*
 * Turns the main story's paragraphs into a flat list of headings and answers the map's questions
 * from that list alone. The tree is never stored: an item's subheadings are the items after it up
 * to the next one whose level is not deeper, and the queries rest on that order. Collapsed and
 * selected marks are bits in the paragraph's flags, so they outlive a rebuilt list. Items hold
 * plain pointers to paragraphs, so Refresh has to run after headings change and before the list is
 * used.
 */
#include "document/DocMapItems.h"

#include <algorithm>

#include "core/AttrAccess.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"

namespace qm {

namespace {

// The heading's text as one line: tabs, breaks and non-breaking spaces read
// as spaces, other control codes and objects are left out.
std::u16string HeadingText(TPar& paragraph) {
  std::u16string text = paragraph.GetListLabelText();
  const TParText plain = paragraph.GetText();
  for (const char16_t c : plain.View()) {
    if (c == 9 || c == 6 || c == 7 || c == 8 || c == 11) {
      text.push_back(u' ');
    } else if (c == 12) {
      text.push_back(u'-');
    } else if (c >= 32) {
      text.push_back(c);
    }
  }
  while (!text.empty() && text.back() == u' ') text.pop_back();
  if (text.empty()) text = kTextlessHeading;
  return text;
}

// Places in pixels and the scratch fields are left out of the comparison: a fresh item has them at
// zero and would otherwise always differ.
bool SameHeadings(const std::vector<TDocMapItem>& a, const std::vector<TDocMapItem>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const TDocMapItem& x, const TDocMapItem& y) {
                      return x.paragraph == y.paragraph && x.level == y.level &&
                             x.par == y.par && x.text == y.text;
                    });
}

}  // namespace

std::int32_t OutlineLevelOfPar(TPar& paragraph) {
  paragraph.ResolveFormats();
  const std::int32_t level = GetAttr(paragraph.format, kParOutlineLevel);
  // An undefined or out-of-range level counts as body text: -1 and 12 both give 9, while 8 stays
  // 8.
  return level == kUndefined || level < 0 || level > kMapBodyTextLevel ? kMapBodyTextLevel : level;
}

bool TDocMapItems::Refresh(TDoc& document) {
  // The first call walks even when the document's mark is clear, because nothing has been built
  // yet.
  if (built_ && !document.Flag(kFlagDocMapDirty)) return false;
  document.SetFlag(kFlagDocMapDirty, false);
  built_ = true;
  ++walks_;
  std::vector<TDocMapItem> fresh;
  const std::int32_t last = document.StoryEnd(kStoryMain);
  for (std::int32_t p = document.StoryStart(kStoryMain); p <= last; ++p) {
    TPar& paragraph = document.Par(p);
    const std::int32_t level = OutlineLevelOfPar(paragraph);
    if (level >= kMapBodyTextLevel) continue;
    TDocMapItem item;
    item.paragraph = p;
    item.par = &paragraph;
    item.level = level;
    item.text = HeadingText(paragraph);
    fresh.push_back(std::move(item));
  }
  // Keeping the old list keeps the pixel places already laid out in its items.
  if (SameHeadings(fresh, items_)) return false;
  items_ = std::move(fresh);
  return true;
}

void TDocMapItems::ClearSelection() {
  for (TDocMapItem& item : items_) SetMapSelected(*item.par, false);
}

std::int32_t TDocMapItems::SelectedCount() const {
  return static_cast<std::int32_t>(std::count_if(
      items_.begin(), items_.end(), [](const TDocMapItem& item) { return MapSelected(*item.par); }));
}

bool MapCollapsed(const TPar& paragraph) { return (paragraph.flags & kParMapCollapsed) != 0; }
bool MapSelected(const TPar& paragraph) { return (paragraph.flags & kParMapSelected) != 0; }

void SetMapCollapsed(TPar& paragraph, bool on) {
  paragraph.flags = static_cast<std::uint16_t>(on ? paragraph.flags | kParMapCollapsed
                                                  : paragraph.flags & ~kParMapCollapsed);
}

void SetMapSelected(TPar& paragraph, bool on) {
  paragraph.flags = static_cast<std::uint16_t>(on ? paragraph.flags | kParMapSelected
                                                  : paragraph.flags & ~kParMapSelected);
}

// With levels 0, 1, 2, 1, 0 and the second item collapsed, the level 2 item is hidden and the next
// level 1 item ends the hiding: the result is 0, 1, 3, 4.
std::vector<std::int32_t> VisibleMapItems(const TDocMapItems& items, std::int32_t levelLimit) {
  std::vector<std::int32_t> visible;
  std::int32_t hidingLevel = -1;  // the level of the collapsed item hiding the ones below
  for (std::int32_t i = 0; i < items.Count(); ++i) {
    const TDocMapItem& item = items[i];
    // Tested before the collapsed mark, so a collapsed heading beyond the limit hides nothing.
    if (item.level > levelLimit) continue;
    if (hidingLevel >= 0) {
      if (item.level > hidingLevel) continue;
      hidingLevel = -1;
    }
    visible.push_back(i);
    if (MapCollapsed(*item.par)) hidingLevel = item.level;
  }
  return visible;
}

std::int32_t MapHeadingOfPar(const TDocMapItems& items, std::int32_t paragraph,
                             std::int32_t levelLimit) {
  std::int32_t first = -1;
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < items.Count(); ++i) {
    if (items[i].level > levelLimit) continue;
    if (first < 0) first = i;
    // Items stand in paragraph order, so the search can stop here. With headings at paragraphs 3,
    // 10 and 20, paragraph 12 gives index 1 and paragraph 1 gives index 0.
    if (items[i].paragraph > paragraph) break;
    found = i;
  }
  return found >= 0 ? found : first;
}

std::int32_t ShownMapHeading(const TDocMapItems& items, std::int32_t index) {
  if (index < 0 || index >= items.Count()) return index;
  std::int32_t shown = index;
  std::int32_t sought = items[index].level;
  for (std::int32_t i = index - 1; i >= 0 && sought > 0; --i) {
    // Only a strictly higher heading is an ancestor, so siblings and their subheadings are passed
    // over. Each collapsed ancestor replaces the one before it, which leaves the outermost.
    if (items[i].level >= sought) continue;
    sought = items[i].level;
    if (MapCollapsed(*items[i].par)) shown = i;
  }
  return shown;
}

bool MapItemHasChildren(const TDocMapItems& items, std::int32_t index, std::int32_t levelLimit) {
  const std::int32_t level = items[index].level;
  for (std::int32_t i = index + 1; i < items.Count(); ++i) {
    if (items[i].level <= level) return false;
    // A deeper heading beyond the limit does not settle the answer: with limit 1 and levels 0, 2,
    // 1, the first item has a child at the third.
    if (items[i].level <= levelLimit) return true;
  }
  return false;
}

std::vector<std::int32_t> MovingMapItems(const TDocMapItems& items, std::int32_t levelLimit) {
  std::vector<std::int32_t> moving;
  std::int32_t hidingLevel = -1;
  for (std::int32_t i = 0; i < items.Count(); ++i) {
    const TDocMapItem& item = items[i];
    if (hidingLevel >= 0 && item.level > hidingLevel) {
      // Hidden headings go along whatever their own selected mark says. The continue keeps a
      // selected one from being added twice.
      if (item.level <= levelLimit) moving.push_back(i);
      continue;
    }
    hidingLevel = -1;
    if (item.level > levelLimit || !MapSelected(*item.par)) continue;
    moving.push_back(i);
    if (MapCollapsed(*item.par)) hidingLevel = item.level;
  }
  return moving;
}

std::u16string MapAsText(const TDocMapItems& items, const std::vector<std::int32_t>& visible,
                         const std::u16string& emptyText) {
  if (visible.empty()) return emptyText;
  std::u16string text;
  for (const std::int32_t i : visible) {
    // An empty text can only mean the first line, since every item has some text.
    if (!text.empty()) text += u"\r\n";
    text.append(static_cast<std::size_t>(items[i].level), u'\t');
    text += items[i].text;
  }
  return text;
}

}  // namespace qm
