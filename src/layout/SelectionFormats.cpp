// Formats at positions and fragments, the typing formats, and the repaint
// of a fragment.
#include "layout/SelectionFormats.h"

#include <algorithm>
#include <vector>

#include "core/Formats.h"
#include "document/ContentStream.h"
#include "document/Fields.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "layout/CaretAndScroll.h"
#include "layout/DocumentPainting.h"
#include "layout/LineBreaking.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// A range object's marks in one paragraph: character offsets, -1 for a mark
// in another paragraph.
struct TMarksInPar {
  // Points at a field owned elsewhere. FieldMarks keeps one entry per field, so this pointer is
  // also the key that pairs a start mark with its end mark.
  const TField* field = nullptr;
  std::int32_t start = -1;
  std::int32_t end = -1;
};

// Walks the content once; a mark's offset is the number of characters before it. With a field
// around "cd" in "abcde", the start is 2 and the end is 4. A field that has just one mark in this
// paragraph keeps -1 for the other.
std::vector<TMarksInPar> FieldMarks(const TPar& par) {
  std::vector<TMarksInPar> marks;
  std::int32_t seen = 0;
  TContentWalker walker(par.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) {
      ++seen;
      continue;
    }
    if (!item.isTag || !IsFieldMarkCode(item.code)) continue;
    const TField* field = ObjectFromRef<TField>(item.value);
    if (!field) continue;
    // Marks are paired by field and not by nesting, so an end mark whose start lies in an earlier
    // paragraph simply makes a new entry.
    auto found = std::find_if(marks.begin(), marks.end(),
                              [&](const TMarksInPar& m) { return m.field == field; });
    if (found == marks.end()) found = marks.insert(marks.end(), TMarksInPar{field});
    (item.code == kTagFieldStart ? found->start : found->end) = seen;
  }
  return marks;
}

// The kinds whose look may have to stop at their edge. OutsideFormat steps over these kinds alone,
// and ParCharFormatAt corrects nothing for the rest.
bool CarriesLook(const TField& field) {
  return field.kind == kFieldField || field.kind == kFieldNoteReference ||
         field.kind == kFieldNoteMark;
}

// The format of the text outside a field: the character before it (walking
// back over fields that end where it starts), else the one after it
// (walking on over fields that start where it ends). False when neither exists.
bool OutsideFormat(const TPar& par, const std::vector<TMarksInPar>& marks, const TMarksInPar& field,
                   TFontFormat& format) {
  // With fields at 3 to 5 and 5 to 8, the search for the second goes from 5 to 3 and reads
  // character 2. Each step must lower `before`, so an empty field cannot keep the loop running.
  std::int32_t before = field.start;
  for (bool moved = true; moved && before > 0;) {
    moved = false;
    for (const TMarksInPar& other : marks) {
      if (CarriesLook(*other.field) && other.end == before && other.start >= 0 &&
          other.start < before) {
        before = other.start;
        moved = true;
      }
    }
  }
  // `before` is 0 when nothing precedes in the paragraph and -1 when the field began in another
  // one; both cases fall through to the text after the field.
  if (before > 0) {
    format = CharFormatAt(par, before - 1);
    return true;
  }
  std::int32_t after = field.end;
  for (bool moved = true; moved;) {
    moved = false;
    for (const TMarksInPar& other : marks) {
      if (CarriesLook(*other.field) && other.start == after && other.end > after) {
        after = other.end;
        moved = true;
      }
    }
  }
  // `after` is -1 when the field ends in another paragraph, and the paragraph's length when no
  // character follows.
  if (after < 0 || after >= par.length) return false;
  format = CharFormatAt(par, after);
  return true;
}

// A symbol's font, a link's underline and colour and a note reference's
// raised position stay with them.
void TakeOutsideLook(const TField& field, const TFontFormat& outside, TFontFormat& format) {
  // Just the slots that make up the field's own look are replaced; the others, such as the size,
  // carry on from the character inside the field.
  if (field.kind == kFieldField && field.fieldType == kFieldTypeSymbol) {
    format[kCharFont] = outside[kCharFont];
  } else if (field.kind == kFieldField && field.fieldType == kFieldTypeHyperlink) {
    format[kCharUnderline] = outside[kCharUnderline];
    format[kCharColor] = outside[kCharColor];
  } else if (field.kind == kFieldNoteReference || field.kind == kFieldNoteMark) {
    format[kCharVerticalPosition] = outside[kCharVerticalPosition];
  }
}

// The character format of a paragraph's part from character `from` to
// before character `to`: the format in effect at `from`, with the slots
// that a switch inside the part changes undefined.
TFontFormat PartFormat(const TPar& par, std::int32_t from, std::int32_t to) {
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  std::int32_t seen = 0;
  TContentWalker walker(par.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) {
      // The walk ends with the part's last character, so a switch after it does not count. For a
      // part from 2 to 5, switches after 2 characters or fewer set the format, and those after 3
      // or 4 can make a slot undefined.
      if (++seen >= to) break;
      continue;
    }
    if (!item.isTag || !IsAttrCode(item.code)) continue;
    if (seen <= from) {
      format[item.code] = item.value;
    } else if (format[item.code] != item.value) {
      // A slot that has become undefined stays so, even when a later switch returns to the first
      // value.
      format[item.code] = kUndefined;
    }
  }
  return format;
}

// Visits the fragment's ranges when there is a fragment and otherwise the single range, with
// paragraph numbers clamped to the document. The visitor also gets the range, as it needs the
// offsets of the first and last paragraph.
template <typename F>
void ForEachCountedPar(const TDoc& doc, const TCompoundFragment* fragment, const TDocRange& range,
                       F visit) {
  auto visitRange = [&](const TDocRange& r) {
    for (std::int32_t p = std::max(r.start.paragraph, 0);
         p <= std::min(r.end.paragraph, doc.ParCount() - 1); ++p) {
      if (!IsRowEnd(doc, p)) visit(p, r);
    }
  };
  if (fragment) {
    for (const TDocRange& r : fragment->Ranges()) visitRange(r);
  } else {
    visitRange(range);
  }
}

// With the flag set, ParCharFormatAt returns before its drop cap and field rules, so this gives
// the format stored with the character before the offset.
TFontFormat RawFormat(TDoc& doc, std::int32_t paragraph, std::int32_t offset) {
  TFlagScope raw(doc, kFlagRawFormats);
  return CharFormatAtParOffset(doc, paragraph, offset);
}

// A format is read from the character before an offset, so adding 1 reads the one just after the
// position.
std::int32_t HighlightOfCharAt(TDoc& doc, const TDocPos& position) {
  return CharProp(doc, position.paragraph, position.offset + 1, kCharHighlight);
}

// What stands between the character before the offset and the one at it.
struct TMarksAtCaret {
  bool afterLookEnd = false;      // a field, note reference or note mark ends here
  bool beforeFieldStart = false;  // the first item is a field start
};

// Looks at the items between two characters: those met when exactly `offset` characters have been
// counted. At offset 0 both answers stay false.
TMarksAtCaret MarksAt(const TPar& par, std::int32_t offset) {
  TMarksAtCaret at;
  std::int32_t seen = 0;
  bool first = true;
  TContentWalker walker(par.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) {
      if (seen++ >= offset) break;
      continue;
    }
    if (seen != offset || offset == 0) continue;
    if (item.isTag && item.code == kTagFieldEnd) {
      const TField* field = ObjectFromRef<TField>(item.value);
      if (field && CarriesLook(*field)) at.afterLookEnd = true;
    }
    // Only the first item at the offset decides this; a format switch or another mark ahead of the
    // field start leaves it false.
    if (first && item.isTag && item.code == kTagFieldStart) at.beforeFieldStart = true;
    first = false;
  }
  return at;
}

// Works from the first range alone. The left side is the text before its start, or the default
// format at a paragraph's front; the right side is the character after its end.
void SelectionTypingFormats(TDoc& doc, TDocView& view) {
  const TDocRange first = doc.Selection.Range(0);
  view.InsertFormat = doc.Flag(kFlagReplaceKeepsTypingFormat)
                          ? ParCharFormatAt(doc, first.end.paragraph, kToTheEnd)
                          : CharFormatAt(doc, first.start);
  if (first.start.offset != 0) {
    view.LeftFormat = view.InsertFormat;
  } else {
    SetDefaultCharFormatWithFont(view.LeftFormat);
  }
  TDocPos after = first.end;
  const std::int32_t length = doc.Par(after.paragraph).length;
  // A range that ends at its paragraph's end has its right-hand neighbour in the next paragraph,
  // as long as the main story goes on.
  if (after.offset >= length && after.paragraph < doc.StoryEnd(kStoryMain)) {
    after = MakePos(after.paragraph + 1, 0);
  }
  view.RightFormat = CharFormatAtParOffset(
      doc, after.paragraph, std::min(after.offset + 1, doc.Par(after.paragraph).length));
  // The highlight comes from the view's typing format and not from the text around the selection;
  // an undefined one becomes automatic.
  const std::int32_t typed = view.TypingFormat[kCharHighlight];
  view.InsertFormat[kCharHighlight] = typed == kUndefined ? kAutoColor : typed;
}

// Fills the three formats for a bare caret. TypingFormat is read here and not changed, so a format
// chosen before typing survives the update.
void CaretTypingFormats(TDoc& doc, TDocView& view, const TDocPos& caret) {
  TPar& par = doc.Par(caret.paragraph);
  if (doc.Flag(kFlagReplaceKeepsTypingFormat)) {
    view.InsertFormat = ParCharFormatAt(doc, caret.paragraph, kToTheEnd);
  } else {
    view.InsertFormat = view.TypingFormat;
    // The language service may give no value; then the typing format's language stays.
    if (const auto language = SelectionServices().inputLanguage.Call(doc))
      view.InsertFormat[kCharLanguage] = *language;
  }
  const TMarksAtCaret marks = MarksAt(par, caret.offset);
  // At a field's edge the two sides are read raw, so the left one keeps the field's own look and
  // the right one that of the text beyond. The field end is tested first and wins when both marks
  // stand at the caret.
  if (marks.afterLookEnd) {
    view.LeftFormat = RawFormat(doc, caret.paragraph, caret.offset);
    view.RightFormat = RawFormat(doc, caret.paragraph, caret.offset + 1);
  } else if (marks.beforeFieldStart) {
    view.RightFormat = RawFormat(doc, caret.paragraph, caret.offset + 1);
    view.LeftFormat = caret.offset == 0 ? view.RightFormat : CharFormatAt(doc, caret);
  } else if (doc.Flag(kFlagTypingFormatStale)) {
    view.LeftFormat = view.RightFormat = CharFormatAt(doc, caret);
  } else {
    view.LeftFormat = view.TypingFormat;
    view.RightFormat = CharFormatAt(doc, caret);
  }
  // A highlight is typed on only into highlighted text.
  const std::int32_t highlight = view.InsertFormat[kCharHighlight];
  if (highlight != kUndefined && highlight != kAutoColor) {
    // Takes the highlight of the character after the caret. In a paragraph of length 6, a caret at
    // 4 still reads character 4, while one at 5 or 6 gets the automatic colour.
    view.InsertFormat[kCharHighlight] =
        caret.offset < par.length - 1 ? HighlightOfCharAt(doc, caret) : kAutoColor;
  }
}

}  // namespace

// Reads the character before the offset, then corrects the result at the edges of drop caps and
// fields. Offsets 0 and 1 both read character 0, and offset 3 reads character 2.
TFontFormat ParCharFormatAt(TDoc& document, std::int32_t paragraph, std::int32_t offset) {
  TPar& par = document.Par(paragraph);
  par.ResolveFormats();
  const std::int32_t a = offset == kToTheEnd ? par.length : std::clamp(offset, 0, par.length);
  TFontFormat format = CharFormatAt(par, std::max(a - 1, 0));
  if (document.Flag(kFlagRawFormats) || !(par.flags & kParHasFieldMarks)) return format;
  // Right after a drop cap the text that follows decides, unless the drop cap fills the paragraph.
  if (const TField* dropCap = document.DropCapOfPar(paragraph);
      dropCap && dropCap->end.paragraph == paragraph && dropCap->end.offset == a &&
      a < par.length) {
    format = CharFormatAt(par, a);
  }
  const std::vector<TMarksInPar> marks = FieldMarks(par);
  for (const TMarksInPar& field : marks) {
    if (!CarriesLook(*field.field)) continue;
    const bool endsHere = field.end == a && a > 0;
    // At offset 0 the character read is the first one, which lies inside a field that starts
    // there, so that field needs the same correction.
    const bool startsAtFront = a == 0 && field.start == 0;
    if (!endsHere && !startsAtFront) continue;
    TFontFormat outside;
    if (OutsideFormat(par, marks, field, outside)) TakeOutsideLook(*field.field, outside, format);
  }
  return format;
}

TFontFormat CharFormatAt(TDoc& document, const TDocPos& position) {
  // Paragraph numbers out of range are tolerated: too large reads the document's end, and negative
  // reads paragraph 0 at the given offset.
  if (position.paragraph >= document.ParCount())
    return ParCharFormatAt(document, document.ParCount() - 1, kToTheEnd);
  return ParCharFormatAt(document, std::max(position.paragraph, 0), position.offset);
}

TFontFormat CharFormatAtParOffset(TDoc& document, std::int32_t paragraph, std::int32_t offset) {
  return CharFormatAt(document, MakePos(paragraph, offset));
}

std::int32_t CharPropAt(TDoc& document, const TDocPos& position, int slot) {
  return CharFormatAt(document, position)[slot];
}

std::int32_t CharProp(TDoc& document, std::int32_t paragraph, std::int32_t offset, int slot) {
  return CharFormatAtParOffset(document, paragraph, offset)[slot];
}

TParFormat ParFormatOfFragment(TDoc& document, const TCompoundFragment* fragment,
                               const TDocRange& range) {
  TParFormat format = DefaultParFormat();
  bool first = true;
  ForEachCountedPar(document, fragment, range, [&](std::int32_t p, const TDocRange&) {
    const TParFormat& own = document.Par(p).format;
    // The first counted paragraph replaces the defaults instead of being compared with them;
    // otherwise each slot that differs from its default would be lost.
    if (first) {
      format = own;
      first = false;
    } else {
      KeepCommonParAttrs(format, own);
    }
  });
  return format;
}

TFontFormat CharFormatOfFragment(TDoc& document, const TCompoundFragment* fragment,
                                 const TDocRange& range) {
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  bool first = true;
  ForEachCountedPar(document, fragment, range, [&](std::int32_t p, const TDocRange& r) {
    TPar& par = document.Par(p);
    // An empty paragraph is passed over without clearing `first`, so the next one with text still
    // sets the starting format.
    if (par.length == 0) return;
    par.ResolveFormats();
    const std::int32_t from = p == r.start.paragraph ? r.start.offset : 0;
    const std::int32_t to = p == r.end.paragraph ? r.end.offset : kToTheEnd;
    const TFontFormat part = PartFormat(par, from, to);
    if (first) {
      format = part;
      first = false;
    } else {
      KeepCommonCharAttrs(format, part);
    }
  });
  return format;
}

TParFormat ParFormatOfFragment(TDoc& document, const TCompoundFragment& fragment) {
  // The empty range is not looked at, because a fragment is given.
  return ParFormatOfFragment(document, &fragment, {});
}

TFontFormat CharFormatOfFragment(TDoc& document, const TCompoundFragment& fragment) {
  return CharFormatOfFragment(document, &fragment, {});
}

TFontFormat CharFormatOfRange(TDoc& document, const TDocRange& range) {
  return CharFormatOfFragment(document, nullptr, range);
}

// Chooses between three cases: a selection, where the position is ignored; an insertion point,
// forced or away from the caret; and the caret itself.
void UpdateTypingFormat(TDoc& document, const TDocPos& position, bool force) {
  TDocView& view = ViewOf(document);
  TDocPos x = position;
  if (x.paragraph >= document.ParCount()) x = ParEndPos(document, document.ParCount() - 1);
  const bool atCaret = ComparePos(x, document.Caret) == 0;
  if (HasSelection(document) && !force) {
    SelectionTypingFormats(document, view);
  } else if (force || !atCaret) {
    // Nothing is being typed at an insertion point, so both sides share the raw format there,
    // while the insertion format follows the field rules.
    view.LeftFormat = view.RightFormat = RawFormat(document, x.paragraph, x.offset);
    view.InsertFormat = CharFormatAt(document, x);
    if (x.offset < document.Par(x.paragraph).length)
      view.InsertFormat[kCharHighlight] = HighlightOfCharAt(document, x);
  } else {
    CaretTypingFormats(document, view, x);
  }
  // Comes last because the service is handed the finished insertion format.
  SelectionServices().applyFormatBrush.Call(document, view.InsertFormat);
}

// The added 1 reads the character after each end: for a range from 4 to 9 in one paragraph,
// characters 4 and 9. It must run while the range's text is still there.
void CacheRangeEndFormats(TDoc& document, const TDocRange& range) {
  TDocView& view = ViewOf(document);
  view.RangeEndFormats[0] = RawFormat(document, range.start.paragraph, range.start.offset + 1);
  view.RangeEndFormats[1] = RawFormat(document, range.end.paragraph, range.end.offset + 1);
}

void RepaintFragment(TDoc& document, const TCompoundFragment& fragment) {
  if (IsFragmentEmpty(&fragment) || !WindowOf(document)) return;
  bool whole = ViewOf(document).SpotlightOn && SpotlightRangeChanged(document);
  for (const TDocRange& range : fragment.Ranges()) {
    // Once `whole` is true the remaining ranges are not searched, and a document without tables
    // skips the search altogether.
    whole = whole || (document.Flag(kFlagHoldsTables) && RangeHasRowEndMark(document, range));
  }
  if (whole) {
    Repaint(document);
  } else {
    Paint(document, nullptr, &fragment);
  }
}

}  // namespace qm
