// The find panel's results label and list text.
#include "dialogs/FindPanelListing.h"

#include <algorithm>

#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "language/FindPanelSearch.h"
#include "layout/HeadingFolding.h"
#include "resources/UiTexts.h"
#include "ui/controls/HyperMarkup.h"

namespace qm {

namespace {

// The dots that move while a search is under way, a step every 300 ms.
constexpr const char16_t* kSearchingDots[] = {u"...  ", u" ... ", u"  ...", u" ... "};
constexpr std::int64_t kDotStep = 300;
constexpr std::int64_t kOddRowColour = 0xF4F0EC;
constexpr std::int64_t kHeaderColour = 0x808080;

// "Results (%s%s):" with the count and what follows it.
std::u16string CountLabel(const std::u16string& count, const std::u16string& after) {
  // The second %s is looked for only after the inserted count, so count text can't be mistaken for
  // a placeholder. A label without any %s comes back unchanged, and one with a single %s drops
  // what follows the count.
  std::u16string label = Utf8ToUtf16(UiText(kTxtResultsCount));
  const std::size_t first = label.find(u"%s");
  if (first == std::u16string::npos) return label;
  label.replace(first, 2, count);
  const std::size_t second = label.find(u"%s", first + count.size());
  if (second != std::u16string::npos) label.replace(second, 2, after);
  return label;
}

// A path without a slash is already a bare name and is returned whole.
std::u16string FileNameOf(const TDoc& document) {
  const std::u16string& path = document.FileName;
  const std::size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Gives -1 for a document that isn't among the open ones; otherwise the position that the list's
// links carry.
std::int32_t IndexAmong(const std::vector<TDoc*>& open, const TDoc* document) {
  const auto at = std::find(open.begin(), open.end(), document);
  return at == open.end() ? -1 : static_cast<std::int32_t>(at - open.begin());
}

// The parts folded headings keep from the search: a link that selects them
// and one that unfolds them.
void AppendCollapsedNote(std::u16string& text, std::int32_t hidden, std::int32_t index) {
  // The same code opens and closes bold, so it must be written in pairs.
  text += hb::kBold;
  text += Utf8ToUtf16(UiText(kTxtNoteLabel));
  text += hb::kBold;
  text += u' ';
  text += Utf8ToUtf16(UiText(kTxtSearchOmittedThe));
  text += MakeLinkMarkupPair(
      kFindLinkCollapsedParts, index,
      Utf8ToUtf16(FormatUiText(kTxtCollapsedDocumentParts, hidden)));
  text += u'.';
  text += hb::kLineEnd;
  text += MakeLinkMarkupPair(kFindLinkExpandCollapsed, index,
                             Utf8ToUtf16(UiText(kTxtExpandCollapsedParts)));
  text += Utf8ToUtf16(UiText(kTxtToIncludeThemInSearch));
  text += std::u16string(2, hb::kLineEnd);
}

// Only a list covering more than the current document has header lines, so the collapsed state
// counts only there: in the current scope the matches are listed even when the flag is set.
void AppendDocument(std::u16string& text, TDoc& document, std::int32_t index, int scope,
                    bool replaceLinks) {
  const TFindPanelMatches& found = document.FindPanel;
  const bool expanded = !found.collapsed;
  if (scope != kFindScopeCurrent) {
    std::u16string header(1, expanded ? hb::kCollapse : hb::kExpand);
    header += hb::kBold;
    header += MarkupSafeText(FileNameOf(document));
    header += hb::kBold;
    header += u' ';
    header += MarkupNumber(hb::kTextColor, kHeaderColour);
    header += u"(" + WithThousands(found.Count()) + u")";
    header += std::u16string(2, hb::kTextColor);  // back to the text colour
    text += MakeLinkMarkupPair(kFindLinkDocument, index, header);
    if (expanded) text += u':';
    text += hb::kLineEnd;
    if (!expanded) return;
  }
  const std::size_t hidden = CollapsedRuns(document).size();
  if (hidden > 0) AppendCollapsedNote(text, static_cast<std::int32_t>(hidden), index);
  // The message takes the place of the whole list; exactly kMaxPanelMatches matches are still
  // listed.
  if (found.Count() > kMaxPanelMatches) {
    text += Utf8ToUtf16(UiText(kTxtTooManyMatches));
    text += hb::kLineEnd;
    return;
  }
  // Links count matches from 0 while the shown numbers start at 1. The third match of the document
  // at index 2 reads "3." and has link id 1002 with sub-id 2; its Replace link is 10002 with the
  // same sub-id.
  for (std::int32_t i = 0; i < found.Count(); ++i) {
    const bool odd = i % 2 == 1;
    if (odd) text += MarkupNumber(hb::kBackColor, kOddRowColour);
    text += WithThousands(i + 1) + u"." + hb::kNoBreakSpace;
    // The context line's own codes mark the match (bold) and the text around
    // it (highlight); the document's text in it holds no codes.
    text += MakeLinkMarkupPair(kFindLinkMatch + index, i, found.contexts[static_cast<std::size_t>(i)]);
    if (replaceLinks) {
      text += u' ';
      text += MakeLinkMarkupPair(kFindLinkReplace + index, i, u"\u21C4");
    }
    if (odd) text += std::u16string(2, hb::kBackColor);
    text += hb::kLineEnd;
  }
}

}  // namespace

// Commas go in from the right, so an insertion never shifts a position still to come: 1234567
// becomes 1234,567 at 4, then 1,234,567 at 1. The position is signed because it can pass below
// zero, and stopping at 0 keeps 123 from becoming ",123".
std::u16string WithThousands(std::int64_t value) {
  std::u16string digits = Utf8ToUtf16(std::to_string(value < 0 ? -value : value));
  for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, u',');
  return value < 0 ? u"-" + digits : digits;
}

// A first pass adds up the counts and a second writes the list, which is left empty until every
// searched document is complete. An empty `searched` counts as complete with no matches.
TFindPanelListing BuildFindPanelListing(const std::vector<TDoc*>& searched,
                                        const std::vector<TDoc*>& open, int scope,
                                        bool replaceLinks, std::int64_t tick) {
  TFindPanelListing listing;
  bool tooMany = false;
  for (const TDoc* document : searched) {
    listing.complete = listing.complete && document->FindPanel.Complete();
    listing.total += document->FindPanel.Count();
    tooMany = tooMany || document->FindPanel.Count() > kMaxPanelMatches;
  }
  // Zero gives an empty string, so the label shows no number until something is found.
  const std::u16string count = listing.total > 0 ? WithThousands(listing.total) : u"";
  if (!listing.complete) {
    // At tick 750 the step is 750 / 300 = 2, the third pattern; the cycle repeats after 1200 ms.
    listing.label = CountLabel(count, kSearchingDots[(tick / kDotStep) % 4]);
    // Matches found so far can already be selected, but replaceAllEnabled keeps its default of
    // false until the search is complete.
    listing.selectAllEnabled = listing.total > 0 && !tooMany;
    return listing;
  }
  listing.selectAllEnabled = listing.total > 0 && !tooMany;
  listing.replaceAllEnabled = listing.total > 0;
  if (listing.total == 0) {
    listing.label = Utf8ToUtf16(UiText(kTxtResultsLabel));
    listing.text = Utf8ToUtf16(UiText(kTxtNoMatches));
    return listing;
  }
  listing.label = CountLabel(count, u"");
  for (TDoc* document : searched) {
    // A document without matches gets neither a header nor the note on its folded parts.
    if (document->FindPanel.Count() == 0) continue;
    AppendDocument(listing.text, *document, IndexAmong(open, document), scope, replaceLinks);
  }
  return listing;
}

}  // namespace qm
