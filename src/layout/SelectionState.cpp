// Selection upkeep: range ends normalised, the formats shown for the
// selection or the caret, and the reset of what depends on the selection.
#include "layout/SelectionState.h"

#include <algorithm>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "document/ContentStream.h"
#include "document/Paragraph.h"
#include "layout/LineBreaking.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// The range-end rules: ends inside the document, in order, a start after a
// paragraph mark at the next paragraph's start and an end at a paragraph's
// start at the previous paragraph's end, both within the story.
void NormalizeRangeEnds(const TDoc& doc, TDocRange& range) {
  TDocPos& s = range.start;
  TDocPos& e = range.end;
  if (s.paragraph < 0 || e.paragraph < 0 || s.paragraph >= doc.ParCount() ||
      e.paragraph >= doc.ParCount()) {
    s.paragraph = s.offset = e.paragraph = e.offset = 0;
    return;
  }
  s.offset = std::clamp(s.offset, 0, doc.Par(s.paragraph).length);
  e.offset = std::clamp(e.offset, 0, doc.Par(e.paragraph).length);
  if (ComparePos(e, s) < 0) std::swap(s, e);
  const int story = doc.StoryOfPar(s.paragraph);
  if (s.offset == doc.Par(s.paragraph).length && s.paragraph < doc.StoryEnd(story)) {
    s.paragraph += 1;
    s.offset = 0;
  }
  if (e.offset == 0 && e.paragraph > doc.StoryStart(doc.StoryOfPar(e.paragraph))) {
    e.paragraph -= 1;
    e.offset = doc.Par(e.paragraph).length;
  }
  if (ComparePos(e, s) < 0) e = s;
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
      if (++seen >= to) break;
      continue;
    }
    if (!item.isTag || !IsAttrCode(item.code)) continue;
    if (seen <= from) {
      format[item.code] = item.value;
    } else if (format[item.code] != item.value) {
      format[item.code] = kUndefined;
    }
  }
  return format;
}

}  // namespace

bool HasSelection(const TDoc& document) { return !IsFragmentEmpty(&document.Selection); }

void AdjustSelectionToCells(TDoc& document) {
  if (!HasSelection(document)) return;
  TCompoundFragment& selection = document.Selection;
  for (int i = selection.Count() - 1; i >= 0; --i) NormalizeRangeEnds(document, selection.Range(i));
  // The table structure is not built yet: once it is, ranges in tables are
  // widened here to whole cells, rows or blocks of cells, and neighbouring
  // ranges merged by the table rules.
  selection.Normalize();
  if (IsFragmentEmpty(&selection)) ClearFragment(selection);
}

TFontFormat CharFormatAt(TDoc& document, const TDocPos& position) {
  TPar& par = document.Par(position.paragraph);
  par.ResolveFormats();
  // Fields, note references and drop caps ending at the position are not
  // looked through yet: typing after them continues their format.
  return qm::CharFormatAt(par, std::max(position.offset - 1, 0));
}

TParFormat ParFormatOfFragment(TDoc& document, const TCompoundFragment& fragment) {
  TParFormat format = DefaultParFormat();
  bool first = true;
  for (const TDocRange& range : fragment.Ranges()) {
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
      const TParFormat& own = document.Par(p).format;
      if (first) {
        format = own;
        first = false;
      } else {
        KeepCommonParAttrs(format, own);
      }
    }
  }
  return format;
}

TFontFormat CharFormatOfFragment(TDoc& document, const TCompoundFragment& fragment) {
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  bool first = true;
  for (const TDocRange& range : fragment.Ranges()) {
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
      TPar& par = document.Par(p);
      if (par.length == 0) continue;
      par.ResolveFormats();
      const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
      const std::int32_t to = p == range.end.paragraph ? range.end.offset : 0x7FFFFFFF;
      const TFontFormat part = PartFormat(par, from, to);
      if (first) {
        format = part;
        first = false;
      } else {
        KeepCommonCharAttrs(format, part);
      }
    }
  }
  return format;
}

void SelectionChanged(TDoc& document) {
  if (!document.Flag(kFlagKeepShapeSelection)) document.SelectedShapes.clear();
  // Shapes anchored in the selection, the edited shape's outline, the
  // occurrence search of the selected word, the selection with collapsed
  // text, the find dialog's marks and the Reveal Formatting fragment are not
  // built yet; their upkeep belongs here.
  TDocView& view = ViewOf(document);
  if (HasSelection(document)) {
    view.CurrentParFormat = ParFormatOfFragment(document, document.Selection);
    view.TypingFormat = CharFormatOfFragment(document, document.Selection);
    return;
  }
  view.CurrentParFormat = document.Par(document.Caret.paragraph).format;
  if (!document.Flag(kFlagTypingFormatLocked)) {
    view.TypingFormat = CharFormatAt(document, document.Caret);
  }
}

void Deselect(TDoc& document) {
  if (!HasSelection(document)) return;
  const TDocRange covered = FragmentBounds(document.Selection);
  ClearFragment(document.Selection);
  RepaintRange(document, covered);
  SelectionChanged(document);
}

}  // namespace qm
