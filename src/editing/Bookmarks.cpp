// Bookmarks, hyperlinks and the history of the links followed.
#include "editing/Bookmarks.h"

#include <algorithm>
#include <memory>
#include <string>

#include "core/text/CharClasses.h"
#include "core/settings/ConfigMan.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/FieldCommands.h"
#include "editing/FormattingWorkers.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/InsertDelete.h"
#include "editing/SplitPaneViews.h"
#include "editing/Typing.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"

namespace qm {
namespace {

// Creates, names and visits bookmarks, creates and follows hyperlinks, and keeps a trail of
// followed links in each document. LinkHistory holds references to link fields in the order they
// were followed, and LinkHistoryPos is the index of the entry that Back returns to, negative when
// nothing lies behind. Following a link records it through PushLinkHistory, which cuts off the
// forward part; Back and Forward move the position and skip links that have left the document. The
// two command workers at the end pass their arguments on to the insertion functions.
constexpr std::size_t kSuggestedNameLength = 40;

// Empty ranges are dropped, and the caret stands in when none is left, so the result has at least
// one element and InsertHyperlink may read its front.
std::vector<TDocRange> SelectedRanges(TDoc& doc) {
  std::vector<TDocRange> ranges;
  for (const TDocRange& range : doc.Selection.Ranges()) {
    if (ComparePos(range.start, range.end) != 0) ranges.push_back(range);
  }
  if (ranges.empty()) ranges.push_back({doc.Caret, doc.Caret});
  return ranges;
}

void MoveCaret(TDoc& doc, const TDocPos& position) {
  SetCaret(doc, position, kCaretCollapseSelection | kCaretNoRefresh);
}

struct TInstalledOpenDocumentLookup {
  TOpenDocumentLookup lookup;
};

TOpenDocumentLookup& OpenDocumentLookup() {
  return ProgramState().Part<TInstalledOpenDocumentLookup>().lookup;
}

// A note reference acting as a link leads to the note text of the
// reference its bookmark covers.
void GoToReferencedNote(TDoc& doc, const TField& reference) {
  TDocFieldLookup lookup(doc);
  const TField* target = ResolveRefTarget(reference, lookup);
  if (!target || !target->linked) return;
  MoveCaret(doc, target->linked->start);
  if (WindowOf(doc)) ScrollToCaret(doc, 0);
}

// A reference may still resolve to a field that is no longer in the document, so the field must
// also be found in the refreshed field list.
bool IsLiveLink(TDoc& doc, TObjectRef ref) {
  TField* field = ObjectFromRef<TField>(ref);
  RefreshFieldList(doc);
  return field &&
         std::find(doc.FieldList.begin(), doc.FieldList.end(), field) != doc.FieldList.end();
}

std::u16string DocumentFolder(const TDoc& doc) {
  const std::size_t slash = doc.FileName.find_last_of(u'/');
  return slash == std::u16string::npos ? std::u16string() : doc.FileName.substr(0, slash);
}

}  // namespace

TField* InsertBookmark(TDoc& document, const std::u16string& name) {
  TField* last = nullptr;
  int n = 2;
  bool first = true;
  for (const TDocRange& range : SelectedRanges(document)) {
    std::u16string bookmarkName = name;
    if (!first) {
      // The counter runs on across ranges: for "Fig" with "Fig_2" already taken, three ranges
      // become "Fig", "Fig_3" and "Fig_4".
      do {
        bookmarkName = name + u"_" + Utf8ToUtf16(std::to_string(n++));
      } while (BookmarkExists(document, bookmarkName));
    }
    first = false;
    last = InsertRangeObject(document, NewBookmarkField(bookmarkName), range.start, range.end, 0,
                             kAfterAllMarks);
  }
  document.SavePostSelection();
  return last;
}

std::u16string SuggestBookmarkName(TDoc& document, TDocRange range) {
  if (ComparePos(range.start, range.end) == 0) {
    const TDocRange sentence = SentenceAt(document, range.start);
    range.end = sentence.end;
    // Keeps the start at the caret, but not before the sentence, and not behind its end when that
    // lies in the same paragraph. Otherwise the range could run backwards.
    range.start.offset = std::min(
        std::max(sentence.start.offset, range.start.offset),
        sentence.end.paragraph == range.start.paragraph ? sentence.end.offset : range.start.offset);
  }
  std::u16string name = FragmentText(document, range, 0).substr(0, kSuggestedNameLength);
  if (name.empty()) name = document.Par(range.start.paragraph).GetListLabelText();
  if (name.size() > kSuggestedNameLength) name.resize(kSuggestedNameLength);
  for (char16_t& c : name) {
    if (IsNonWordChar(c) || QuoteChars().Contains(c)) c = u'_';
  }
  // The digit is kept behind an underscore here, while MakeBookmarkName overwrites it. This has to
  // come before trailing underscores are dropped; text made of nothing else ends up empty and gets
  // a "Bookmark_" name below.
  if (!name.empty() && name.front() >= u'0' && name.front() <= u'9') name.insert(0, u"_");
  while (!name.empty() && name.back() == u'_') name.pop_back();
  if (!name.empty() && !BookmarkExists(document, name)) return name;
  // Ends at the first free number, from 1 on. The suffix comes on top of the length limit applied
  // above.
  for (int n = 1;; ++n) {
    const std::u16string number = Utf8ToUtf16(std::to_string(n));
    const std::u16string candidate = name.empty() ? u"Bookmark_" + number : name + u"_" + number;
    if (!BookmarkExists(document, candidate)) return candidate;
  }
}

// Works in place and keeps the length, so "1st try" becomes "_st_try". Nothing here looks for a
// bookmark that already has the resulting name.
bool MakeBookmarkName(std::u16string& name) {
  bool replaced = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char16_t& c = name[i];
    if (c == u'_') continue;
    if (IsNonWordChar(c) || QuoteChars().Contains(c) || (i == 0 && c >= u'0' && c <= u'9')) {
      c = u'_';
      replaced = true;
    }
  }
  return replaced;
}

bool GoToBookmark(TDoc& document, const std::u16string& name, bool select, TField* link) {
  TField* bookmark = FindBookmark(document, name);
  if (!bookmark) return false;
  if (document.EditedHeaderFooter) ToggleHeaderFooter(document, nullptr, 0, nullptr);
  SyncSplitView(document, static_cast<std::uint32_t>(GetConfigMan().Options().view.flags));
  // The caret visits the end first and the view scrolls to it; then it is set to the start, where
  // it stays. The last call leaves out kCaretCollapseSelection so that a selection made in between
  // survives.
  MoveCaret(document, bookmark->end);
  if (select) SelectRange(document, bookmark->Range(), 0);
  if (WindowOf(document)) ScrollToCaret(document, 0);
  SetCaret(document, bookmark->start, kCaretNoRefresh);
  // Reached only when the bookmark was found, so a link to an unknown name leaves no entry in the
  // history.
  if (link) PushLinkHistory(document, *link);
  document.LastBookmark = bookmark->Ref();
  return true;
}

void InvalidateBookmarkList(TDoc& document, const TField* bookmark) {
  if (bookmark) document.BookmarkPanelCurrent = bookmark->Ref();
  // The complement marks a pending scroll request by its sign without losing the position: 5
  // becomes -6, and ~(-6) is 5 again. A negative value is left alone, since a second flip would
  // cancel the request.
  if (document.BookmarkPanelTop >= 0) document.BookmarkPanelTop = ~document.BookmarkPanelTop;
}

void GoToPrevBookmark(TDoc& document) {
  const std::vector<TField*> list = Bookmarks(document, false);
  if (list.empty()) return;
  const TDocPos reference =
      document.Selection.Count() > 0 &&
              ComparePos(document.Selection.Range(0).start, document.Selection.Range(0).end) != 0
          ? document.Selection.Range(0).start
          : document.Caret;
  // Counts the bookmarks that end before the reference, which relies on the list being in document
  // order. The last of them is chosen, and with none the search wraps to the end of the list. The
  // strict comparison passes over the bookmark the caret already stands at.
  std::size_t i = 0;
  while (i < list.size() && ComparePos(list[i]->end, reference) < 0) ++i;
  TField* chosen = i == 0 || i == list.size() ? list.back() : list[i - 1];
  GoToBookmark(document, chosen->text, false, nullptr);
}

void GoToNextBookmark(TDoc& document) {
  const std::vector<TField*> list = Bookmarks(document, false);
  if (list.empty()) return;
  const TDocPos reference =
      document.Selection.Count() > 0 &&
              ComparePos(document.Selection.Range(0).start, document.Selection.Range(0).end) != 0
          ? document.Selection.Range(0).end
          : document.Caret;
  // Mirrors GoToPrevBookmark from the other end: the first bookmark starting behind the reference
  // is chosen, or the first of the list when there is none.
  std::size_t i = list.size();
  while (i > 0 && ComparePos(list[i - 1]->start, reference) > 0) --i;
  TField* chosen = i == list.size() ? list.front() : list[i];
  GoToBookmark(document, chosen->text, false, nullptr);
}

void InsertHyperlink(TDoc& document, const std::u16string& code, const std::u16string* display) {
  const std::vector<TDocRange> ranges = SelectedRanges(document);
  const bool typed = display || ComparePos(ranges.front().start, ranges.front().end) == 0;
  // Goes from the last range to the first, because replacing text would shift the offsets of
  // ranges behind it in the same paragraph.
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    TDocRange link = *it;
    if (typed) {
      TFlagScope replacing(document, kFlagReplacingFieldText);
      const std::u16string text = display ? *display : code;
      ReplaceRangeText(document, link.start, link.end, 0, text);
      link.end = link.start;
      // The end is counted within the start paragraph, which fits text without paragraph breaks.
      link.end.offset += static_cast<std::int32_t>(text.size());
    }
    auto field = NewFieldOfType(kFieldTypeHyperlink);
    field->text = code;
    InsertRangeObject(document, std::move(field), link.start, link.end, kAfterAllMarks,
                      kAfterAllMarks);
    FormatFont(document, nullptr, &link, HyperlinkFormat());
  }
}

void SetOpenDocumentLookup(TOpenDocumentLookup lookup) { OpenDocumentLookup() = std::move(lookup); }

void FollowHyperlink(TDoc& document, TField& link) {
  const THyperlinkParts parts = ParseHyperlinkField(link.text);
  if (parts.address.empty() && !parts.location.empty()) {
    GoToBookmark(document, parts.location, false, &link);
    return;
  }
  if (parts.address.empty()) return;
  // Recorded before anything is opened, so the entry is there even if opening fails. A link that
  // has just a location is recorded by GoToBookmark instead.
  PushLinkHistory(document, link);
  const std::u16string folder = DocumentFolder(document);
  const TLinkTarget target = ClassifyLink(parts.address, folder);
  if (target.action == TLinkAction::kOpenAtOnce) {
    std::u16string address = parts.address;
    AppendLocationRef(address, parts.location);
    OpenHyperlink(address, {});
    return;
  }
  if (!OpenHyperlink(parts.address, folder) || parts.location.empty()) return;
  // The file is open in the program now, or was already: its bookmark is
  // the link's target.
  const TOpenDocumentLookup& lookup = OpenDocumentLookup();
  TDoc* opened = lookup ? lookup(target.resolved) : nullptr;
  // No link is passed, as it belongs to the history of the document it was followed in and is
  // recorded there already.
  if (opened) GoToBookmark(*opened, parts.location, false, nullptr);
}

// Drops the entries ahead of the position before appending: with A, B, C and position 0, pushing D
// leaves A, D and position 1. Pushing the link at the current position again changes nothing and
// keeps the forward entries.
void PushLinkHistory(TDoc& document, TField& link) {
  if (document.Flag(kFlagNavigatingLinkHistory)) return;
  auto& history = document.LinkHistory;
  const auto pos = static_cast<std::size_t>(document.LinkHistoryPos + 1);
  if (document.LinkHistoryPos >= 0 && history[pos - 1] == link.Ref()) return;
  history.resize(pos);
  history.push_back(link.Ref());
  ++document.LinkHistoryPos;
}

bool CanGoBackInLinkHistory(TDoc& document) {
  const auto& history = document.LinkHistory;
  const auto end = std::min(history.size(), static_cast<std::size_t>(document.LinkHistoryPos + 1));
  return std::any_of(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(end),
                     [&](TObjectRef link) { return IsLiveLink(document, link); });
}

bool CanGoForwardInLinkHistory(TDoc& document) {
  const auto& history = document.LinkHistory;
  const auto start =
      std::min(history.size(), static_cast<std::size_t>(document.LinkHistoryPos + 1));
  return std::any_of(history.begin() + static_cast<std::ptrdiff_t>(start), history.end(),
                     [&](TObjectRef link) { return IsLiveLink(document, link); });
}

bool GoBackInLinkHistory(TDoc& document) {
  // Dead links are stepped over for good: the position stays lowered even when no live link is
  // found and the result is false.
  while (document.LinkHistoryPos >= 0 &&
         !IsLiveLink(document,
                     document.LinkHistory[static_cast<std::size_t>(document.LinkHistoryPos)])) {
    --document.LinkHistoryPos;
  }
  if (document.LinkHistoryPos < 0) return false;
  if (document.EditedHeaderFooter) ToggleHeaderFooter(document, nullptr, 0, nullptr);
  TField* link = ObjectFromRef<TField>(
      document.LinkHistory[static_cast<std::size_t>(document.LinkHistoryPos)]);
  // For a link in a header or footer the caret stays where it is, yet the step counts as a move.
  if (document.StoryOfPar(link->start.paragraph) != kStoryHeadersFooters) {
    MoveCaret(document, link->start);
  }
  --document.LinkHistoryPos;
  return true;
}

bool GoForwardInLinkHistory(TDoc& document) {
  auto& history = document.LinkHistory;
  auto next = static_cast<std::size_t>(document.LinkHistoryPos + 1);
  while (next < history.size() && !IsLiveLink(document, history[next])) ++next;
  if (next >= history.size()) return false;
  // The position stands just before the target while the link is followed, and the flag below
  // keeps PushLinkHistory from cutting off the entries ahead.
  document.LinkHistoryPos = static_cast<std::int32_t>(next) - 1;
  TField* link = ObjectFromRef<TField>(history[next]);
  {
    TFlagScope navigating(document, kFlagNavigatingLinkHistory);
    if (link->fieldType == kFieldTypePageRef) {
      GoToBookmark(document, ParseRefSwitches(link->text).argument, false, nullptr);
    } else if (link->fieldType == kFieldTypeNoteRef) {
      GoToReferencedNote(document, *link);
    } else {
      FollowHyperlink(document, *link);
    }
  }
  // Advances whether or not the link's target could be reached, so the next Forward goes on to a
  // later link.
  document.LinkHistoryPos = static_cast<std::int32_t>(next);
  return true;
}

std::uint32_t InsertBookmarkWorker(TDoc& document, const TCommandArgs& args) {
  const auto* name = static_cast<const std::u16string*>(args.data);
  Check(name != nullptr, "bookmark insertion without a name");
  InsertBookmark(document, *name);
  return 0;
}

std::uint32_t SetHyperlinkWorker(TDoc& document, const TCommandArgs& args) {
  const auto* code = static_cast<const std::u16string*>(args.data);
  Check(code != nullptr, "hyperlink without a code");
  InsertHyperlink(document, *code, ArgPointer<const std::u16string>(args.a));
  return 0;
}

// Has to run before either command is performed, since it ties the command codes to their workers.
void InstallBookmarkWorkers() {
  SetCommandWorker(dcInsertBookmark, InsertBookmarkWorker);
  SetCommandWorker(dcSetHyperlink, SetHyperlinkWorker);
}

}  // namespace qm
