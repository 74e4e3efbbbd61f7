// Hint texts over links, bookmarks, notes and the space between pages.
#include "ui/input/DocHints.h"

#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "layout/DocHitTest.h"
#include "layout/LinePainting.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

// Links and notes share this short delay, so that moving from one to the next renews the hint
// quickly; the gap between pages uses the longer one below.
constexpr std::int32_t kLinkReshowMs = 50;
constexpr std::int32_t kPageGapReshowMs = 200;

// Besides space and tab this takes the vertical tab (11), the carriage return (13) and the
// no-break space (160), so trimming also removes paragraph breaks at either end.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 13 || c == 11 || c == 160; }

// Text of nothing but blanks gives an empty string: start reaches the size and end stops there.
std::u16string Trimmed(std::u16string text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  std::size_t end = text.size();
  while (end > start && IsBlank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// The text of a bookmark: its sentence, up to the paragraph's end when that
// is near, with the list label in front of a paragraph's first sentence.
std::u16string BookmarkText(TDoc& doc, const TField& bookmark) {
  const TDocRange sentence = SentenceAt(doc, bookmark.start);
  TDocRange range = sentence;
  const TDocRange par = ParRange(doc, sentence.start.paragraph);
  // The position before the paragraph's last character, its mark; the maximum keeps an empty
  // paragraph at 0.
  const TDocPos parEnd =
      MakePos(par.start.paragraph, std::max(doc.Par(par.start.paragraph).length - 1, 0));
  // The distance runs from the sentence's start: with the sentence at 10, a paragraph end at 130
  // is 120 away and the whole rest is shown, while one at 200 leaves the sentence alone.
  if (parEnd.paragraph == sentence.start.paragraph &&
      parEnd.offset - sentence.start.offset <= static_cast<std::int32_t>(kHintSentenceLimit)) {
    range.end = parEnd;
  }
  std::u16string text = FragmentText(doc, range, 0);
  if (sentence.start.offset == 0)
    text = doc.Par(sentence.start.paragraph).GetListLabelText() + text;
  text = Trimmed(text);
  if (text.size() > kHintSentenceLimit) text.resize(kHintSentenceLimit);
  return text;
}

// The first of these that exists wins: the tip, the address with its location, the bookmark's
// text, and last the bare location after "#".
std::u16string LinkText(TDoc& doc, const TField& link) {
  std::u16string address, location, tip;
  if (link.fieldType == kFieldTypeHyperlink) {
    const THyperlinkParts parts = ParseHyperlinkField(link.text);
    address = parts.address;
    location = parts.location;
    tip = parts.tip;
  } else {
    location = ParseRefSwitches(link.text).argument;
  }
  if (!tip.empty()) return tip;
  if (location.empty()) return address;
  if (!address.empty()) {
    AppendLocationRef(address, location);
    return address;
  }
  // The lookup is built over the field list, so the list is refreshed before it.
  RefreshFieldList(doc);
  TDocFieldLookup lookup(doc);
  if (TField* bookmark = lookup.FindBookmark(location)) {
    std::u16string text = BookmarkText(doc, *bookmark);
    if (!text.empty()) return text;
    return u"#" + location;
  }
  return u"#" + location;
}

// The note's text: its first paragraph and at most 16 more, each after a
// carriage return, cut to 1024 characters with "..." after a cut.
std::u16string NoteText(TDoc& doc, const TField& noteRef) {
  const TField* note = noteRef.linked;
  if (!note) return {};
  const std::int32_t first = note->start.paragraph;
  // With a first paragraph of 5 the last is at most 21, which makes 17 paragraphs.
  const std::int32_t last = std::min(note->end.paragraph, first + kHintNoteFollowingParagraphs);
  std::u16string text;
  for (std::int32_t p = first; p <= last && p < doc.ParCount(); ++p) {
    if (p > first) text.push_back(13);
    const std::int32_t from = p == first ? note->start.offset : 0;
    // The paragraph's mark is left out; the maximum keeps the range from running backwards when
    // the note starts at the mark.
    const std::int32_t to = std::max(doc.Par(p).length - 1, from);
    TDocRange range;
    MakeParRange(range, p, from, to);
    std::u16string part = FragmentText(doc, range, 0);
    // A note text that begins with a symbol shows it as its mark: drop it.
    if (p == first && !part.empty()) {
      TDocRange fieldRange;
      TField* field = FindFieldAt(doc, note->start, &fieldRange, nullptr, kFieldTypeSymbol, 0);
      if (field && ComparePos(fieldRange.start, note->start) == 0) part.erase(0, 1);
    }
    text += part;
  }
  text = Trimmed(text);
  // The dots come on top of the limit, so a cut text has 1027 characters.
  if (text.size() > kHintNoteLimit) {
    text.resize(kHintNoteLimit);
    text += u"...";
  }
  return text;
}

}  // namespace

TDocHint DocHintFor(TDoc& document, const TDocHitInfo& hit, bool ctrlClickFollows) {
  TDocHint hint;
  if (hit.HasParagraph() && !IsParDimmed(document, document.Par(hit.Pos.paragraph))) {
    // A reference to a note is kept out here, so that it gets the note's text further down instead
    // of a link hint.
    const TField* linkField =
        hit.Field && RefFieldIsHyperlink(*hit.Field) && hit.Field->fieldType != kFieldTypeNoteRef
            ? hit.Field
            : nullptr;
    const TField* link = hit.Hyperlink ? hit.Hyperlink : linkField;
    if (link) {
      // With a selection a link gives the empty hint, whose show is still false.
      if (HasSelection(document)) return hint;
      hint.object = link;
      hint.text = LinkText(document, *link);
      if (ctrlClickFollows && !hint.text.empty()) {
        hint.text =
            Utf8ToUtf16(FormatUiText(kTxtHyperlinkHintWithCtrlClick, Utf16ToUtf8(hint.text)));
      }
      hint.show = true;
      hint.reshowDelay = kLinkReshowMs;
      return hint;
    }
    const TField* noteRef = hit.NoteRef;
    // A cross-reference to a note is followed to the field it names, so that it shows the same
    // text as the note's own mark.
    if (!noteRef && hit.Field && hit.Field->fieldType == kFieldTypeNoteRef &&
        RefFieldIsHyperlink(*hit.Field)) {
      TDocFieldLookup lookup(document);
      noteRef = ResolveRefTarget(*hit.Field, lookup);
    }
    if (noteRef) {
      hint.object = noteRef;
      hint.text = NoteText(document, *noteRef);
      // A note without text leaves the hint hidden, though its object is set.
      hint.show = !hint.text.empty();
      hint.reshowDelay = hint.show ? kLinkReshowMs : 0;
    }
    return hint;
  }
  if (!hit.Box && hit.InPageGap) {
    // The text names what the double click would do: while the space is hidden it offers to show
    // it.
    hint.text =
        Utf8ToUtf16(UiText(ViewOptions().hideSpaceBetweenPages ? kTxtDoubleClickShowWhiteSpace
                                                               : kTxtDoubleClickHideWhiteSpace));
    hint.show = true;
    hint.reshowDelay = kPageGapReshowMs;
  }
  return hint;
}

}  // namespace qm
