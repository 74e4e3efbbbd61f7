/*
 * Builds an index of the formatting found in a fragment: for every recorded value the ranges that
 * carry it, and beside it the special characters, tables, fields and shapes. TRevealer walks the
 * fragment part by part, joins neighbouring ranges as it records them, and writes straight into
 * document.Reveal, which doubles as a cache for the fragment last revealed.
 * SelectSimilarFormatting fills the same index for the whole text, then cuts a result down by one
 * recorded value after another until only text formatted like the selection is left. It clears the
 * cache mark before and after, because its options differ from those of an ordinary reveal.
 */
#include "editing/RevealFormatting.h"

#include <algorithm>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "editing/FormattingWorkers.h"
#include "layout/CaretAndScroll.h"
#include "layout/LineBreaking.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

constexpr std::uint32_t kGeneralAbsoluteRunFormat = 0x20;
constexpr std::uint32_t kGeneralStyleRelative = 0x40;

// The paragraph attributes a reveal records by themselves; the first-line
// indent and the spacing kind travel as second keys, and the list, level,
// table level and folding are not formatting the user set.
bool RecordedParAttr(int attr) {
  return attr == kParLeftIndent || attr == kParLineSpacing ||
         (attr >= kParRightIndent && attr <= kParShading &&
          (attr < kParList || attr > kParCollapsed));
}

// The second key makes two attributes count as one value: a left indent matches only together with
// its first-line indent, and a line spacing only together with its kind. Other attributes use 0.
std::int32_t SecondKeyOf(const TParFormat& own, int attr) {
  if (attr == kParLeftIndent) return GetAttr(own, kParFirstIndent);
  if (attr == kParLineSpacing) return GetAttr(own, kParLineSpacingMultiple);
  return 0;
}

// En space, em space, four-per-em space, en dash and em dash.
bool IsRecordedSpaceOrDash(char16_t unit) {
  return unit == 0x2002 || unit == 0x2003 || unit == 0x2005 || unit == 0x2013 || unit == 0x2014;
}

// The kind an object position is recorded under among the special
// characters and objects; -1 for one that is not recorded.
int SpecialKindOf(const TStreamItem& item) {
  // A plain character is recorded under its own code unit, a tag under a kind number, and both go
  // into the same record.
  if (!item.isTag) return IsRecordedSpaceOrDash(item.unit) ? item.unit : -1;
  switch (item.code) {
    case kTagSectionBreak:
      return 3;
    case kTagShape: {
      const auto* shape = ObjectFromRef<TShape>(item.value);
      return shape && shape->IsHorizontalLine() ? kRevealHorizontalLine : kTextPicture;
    }
    case kTagSpecialChar:
      if ((item.value >= kSpecialColumnBreak && item.value <= kSpecialNoBreakHyphen) ||
          item.value == kSpecialOptionalHyphen)
        return item.value;
      return -1;
    default:
      return -1;
  }
}

// Works directly on document.Reveal, with no copy to fall back on. Record relies on ranges
// arriving in document order, which the walk through the fragment provides.
class TRevealer {
 public:
  TRevealer(TDoc& document, const TRevealOptions& options)
      : doc_(document), options_(options), out_(document.Reveal) {}

  void Run(const TCompoundFragment& fragment) {
    // Record adds to the pairs it finds, so those of the last reveal have to go first.
    for (TRevealedFormatting& record : out_.records) record.pairs.clear();
    TFlagScope rawFormats(doc_, kFlagRawFormats);
    for (int r = 0; r < fragment.Count(); ++r) RevealRange(fragment.Range(r));
    CollectObjects(fragment);
    // Must follow the walk, since it reads the finished pairs. The fragment and the valid mark
    // come last because RevealFormatting takes them as proof that everything above is filled in.
    FindCommonFormats(fragment);
    out_.fragment.Assign(fragment);
    out_.valid = true;
  }

 private:
  void RevealRange(const TDocRange& range) {
    // An empty range is a caret: it has no text to split into runs, but its format is still
    // recorded.
    const bool caretOnly = IsRangeEmpty(range);
    ForEachRevealedPart(
        doc_, range, [&](std::int32_t rowEnd) { CoverRowEnd(rowEnd); },
        [&](std::int32_t p, const TDocRange& part) {
          RevealPar(p, part);
          RevealChars(p, part, caretOnly);
        });
  }

  // A row end belongs to the runs that reach the end of its row's last cell.
  void CoverRowEnd(std::int32_t rowEnd) {
    if (rowEnd == 0) return;
    const std::int32_t before = rowEnd - 1;
    const std::int32_t beforeEnd = doc_.Par(before).length;
    // Only a pair's last range can end where the row's last cell ends, because ranges are added in
    // order. Special characters are left alone, as each of their ranges is a single position. With
    // a row end at paragraph 8, a range ending at the end of paragraph 7 is stretched over
    // paragraph 8.
    for (int record : {kRevealChars, kRevealPars}) {
      for (auto& pair : out_.records[static_cast<std::size_t>(record)].pairs) {
        TDocRange& last = pair.where.LastRange();
        if (last.end.paragraph == before && last.end.offset == beforeEnd)
          last.end = MakePos(rowEnd, doc_.Par(rowEnd).length);
      }
    }
  }

  void RevealPar(std::int32_t p, const TDocRange& part) {
    const TPar& par = doc_.Par(p);
    const std::int32_t style = GetAttr(par.format, kParStyle);
    // Left undefined when the reveal is not relative to styles, so no value equals it and every
    // defined attribute gets recorded.
    TParFormat styleFormat = AllUndefinedParFormat();
    if (StyleRelative(style)) ResolveStyle(doc_, style, nullptr, &styleFormat);
    for (int attr = 0; attr < kParAttrCount; ++attr) {
      if (!RecordedParAttr(attr) || IsAttrUndefined(par.format, attr)) continue;
      const std::int32_t value = GetAttr(par.format, attr);
      const std::int32_t second = SecondKeyOf(par.format, attr);
      // Both keys must agree with the style before an attribute is left out: a paragraph with the
      // style's left indent but another first-line indent is still recorded.
      if (GetAttr(styleFormat, attr) == value &&
          SecondKeyOf(styleFormat, attr) == second)
        continue;
      Record(kRevealPars, attr, value, second, style, part);
    }
  }

  // Starts from the format at the first position and lets each attribute tag in the content change
  // one slot. When bold begins at offset 3 of a six-character paragraph, the run 0 to 3 is
  // recorded with the old format and 3 to 6 with the new one.
  void RevealChars(std::int32_t p, const TDocRange& part, bool caretOnly) {
    TPar& par = doc_.Par(p);
    par.ResolveFormats();
    const std::int32_t style = GetAttr(par.format, kParStyle);
    TFontFormat styleFormat = AllUndefinedCharFormat();
    if (StyleRelative(style)) ResolveStyle(doc_, style, &styleFormat, nullptr);
    // At a bare caret the typing format counts, as it may differ from the text around it, unless
    // the options ask for the format of the text itself.
    TFontFormat format = caretOnly && !options_.absoluteRunFormat
                             ? ViewOf(doc_).TypingFormat
                             : CharFormatAt(par, part.start.offset);
    std::int32_t runStart = part.start.offset;
    std::int32_t index = part.start.offset;
    auto recordRun = [&] {
      // Several tags at one place leave empty runs between them, which must not be recorded. A
      // caret is the exception, because its single empty run is all there is.
      if (index == runStart && !caretOnly) return;
      const TDocRange run{MakePos(p, runStart), MakePos(p, index)};
      for (int slot = 0; slot < kCharSlotCount; ++slot) {
        if (slot == kCharStyle || format[slot] == kUndefined) continue;
        if (styleFormat[slot] == format[slot]) continue;
        Record(kRevealChars, slot, format[slot], 0, style, run);
      }
    };
    TContentWalker walker(par.content, par.CharStreamOffset(part.start.offset));
    TStreamItem item;
    while (index < part.end.offset && walker.Next(item)) {
      if (item.isTag && IsAttrCode(item.code)) {
        // A tag that repeats the value in force does not break the run.
        if (format[item.code] == item.value) continue;
        // The run has to be recorded before the slot changes, since recordRun reads the format,
        // start and index as they stand.
        recordRun();
        runStart = index;
        format[item.code] = item.value;
        continue;
      }
      // Offsets count characters only, and objects of one position are among them; other tags must
      // not move the index.
      if (!item.IsCharacter()) continue;
      if (const int kind = SpecialKindOf(item); kind >= 0)
        Record(kRevealSpecials, kind, 0, 0, style, {MakePos(p, index), MakePos(p, index + 1)});
      ++index;
    }
    // The last run has no tag behind it to close it, and at a caret this is the only call that
    // records anything.
    recordRun();
  }

  // A paragraph naming a style the document lacks has nothing to be
  // relative to.
  bool StyleRelative(std::int32_t style) const {
    return options_.styleRelative && style >= 0 && style < doc_.Styles.Count();
  }

  // A range that continues the pair's last one lengthens it: in the same
  // paragraph, or from the start of the next paragraph (past one row end)
  // after a range that reached its paragraph's end, within one story.
  bool Continues(const TDocRange& last, const TDocRange& range) const {
    // Within one paragraph, touching or overlapping is enough: after a range ending at 5, one
    // starting at 5 continues it and one starting at 6 does not.
    if (range.start.paragraph == last.end.paragraph) return range.start.offset <= last.end.offset;
    if (range.start.offset != 0 || last.end.offset != doc_.Par(last.end.paragraph).length)
      return false;
    std::int32_t next = last.end.paragraph + 1;
    if (next < range.start.paragraph && IsRowEnd(doc_, next)) ++next;
    if (next != range.start.paragraph) return false;
    if (doc_.StoryOfPar(last.end.paragraph) != doc_.StoryOfPar(range.start.paragraph)) return false;
    // In a style-relative reveal a value is a departure from its paragraph's style, so a range
    // does not run on into a paragraph of another style.
    if (!options_.styleRelative) return true;
    return GetAttr(doc_.Par(range.start.paragraph - 1).format, kParStyle) ==
           GetAttr(doc_.Par(range.start.paragraph).format, kParStyle);
  }

  void Record(int record, int kind, std::int32_t value, std::int32_t second, std::int32_t style,
              const TDocRange& range) {
    auto& pairs = out_.records[static_cast<std::size_t>(record)].pairs;
    // In a style-relative reveal the style is part of what identifies a pair, so the same value
    // under another style opens a new pair. Special characters and the language are matched
    // without regard to style.
    const bool sameStyleOnly =
        options_.styleRelative && record != kRevealSpecials &&
        !(record == kRevealChars && kind == kCharLanguage);
    auto found = std::find_if(pairs.begin(), pairs.end(), [&](const auto& pair) {
      return pair.kind == kind && pair.value == value && pair.secondKey == second &&
             (!sameStyleOnly || pair.lastStyle == style);
    });
    if (found == pairs.end()) {
      TRevealedFormatting::TPair pair{kind, value, second, {}, style};
      // Emptied first so that the new range is the only one the pair holds.
      pair.where.SetCount(0);
      pair.where.Insert(0, range);
      pairs.push_back(std::move(pair));
      return;
    }
    found->lastStyle = style;
    TDocRange& last = found->where.LastRange();
    // Special characters are never joined, so two neighbouring ones stay two ranges and the number
    // of ranges is the number of characters. Other ranges are lengthened only forwards; one that
    // lies inside the last range changes nothing.
    if (record != kRevealSpecials && Continues(last, range)) {
      if (ComparePos(range.end, last.end) > 0) last.end = range.end;
      return;
    }
    found->where.Insert(found->where.Count(), range);
  }

  void CollectObjects(const TCompoundFragment& fragment) {
    out_.tables.clear();
    out_.shapes.clear();
    out_.brokenReferences.clear();
    for (int r = 0; r < fragment.Count(); ++r) {
      const TDocRange& range = fragment.Range(r);
      for (std::int32_t p = range.start.paragraph;
           p <= range.end.paragraph && p < doc_.ParCount(); ++p) {
        if (!IsTablePar(doc_, p)) continue;
        const TDocRange table = TableRange(doc_, p);
        // Two ranges of the fragment can lie in the same table, which should be listed once.
        const bool known = std::any_of(out_.tables.begin(), out_.tables.end(),
                                       [&](const TDocRange& t) { return SameRange(t, table); });
        if (!known) out_.tables.push_back(table);
        // Jumps to the table's last paragraph so that its other cells do not look the table up
        // again; the maximum keeps the loop from ever stepping back.
        p = std::max(p, table.end.paragraph);
      }
    }
    out_.objects.clear();
    CollectFields(doc_, &fragment, {}, out_.objects, kAnyFieldType, kAnyLookupKind);
    // This assignment replaces the whole list, so the inline shapes have to be added after it.
    // Broken references are picked from the fields gathered just before.
    out_.shapes = CollectAnchoredShapes(doc_, fragment);
    CollectInlineShapes(fragment);
    for (TField* field : out_.objects)
      if (IsBrokenReference(*field)) out_.brokenReferences.push_back(field);
  }

  // Steps through the characters as RevealChars does, so a shape counts only when its own position
  // lies inside the range.
  void CollectInlineShapes(const TCompoundFragment& fragment) {
    for (int r = 0; r < fragment.Count(); ++r) {
      const TDocRange& range = fragment.Range(r);
      for (std::int32_t p = range.start.paragraph;
           p <= range.end.paragraph && p < doc_.ParCount(); ++p) {
        const TPar& par = doc_.Par(p);
        const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
        const std::int32_t to = p == range.end.paragraph ? range.end.offset : par.length;
        std::int32_t index = from;
        TContentWalker walker(par.content, par.CharStreamOffset(from));
        TStreamItem item;
        while (index < to && walker.Next(item)) {
          if (!item.IsCharacter()) continue;
          if (item.isTag && item.code == kTagShape)
            if (auto* shape = ObjectFromRef<TShape>(item.value)) out_.shapes.push_back(shape);
          ++index;
        }
      }
    }
  }

  // A reference is broken when it names a bookmark the document lacks. One that names no bookmark
  // is not counted, nor is a hyperlink with an address, since that leads out of the document.
  bool IsBrokenReference(const TField& field) {
    if (field.kind != kFieldField) return false;
    std::u16string bookmark;
    if (field.fieldType == kFieldTypePageRef) {
      bookmark = ParseRefSwitches(field.text).argument;
    } else if (field.fieldType == kFieldTypeNoteRef) {
      bookmark = ParseNoteRefSwitches(field.text).argument;
    } else if (field.fieldType == kFieldTypeHyperlink) {
      const THyperlinkParts link = ParseHyperlinkField(field.text);
      if (!link.address.empty()) return false;
      bookmark = link.location;
    } else {
      return false;
    }
    return !bookmark.empty() && !BookmarkExists(doc_, bookmark);
  }

  // A value is common when its pair covers the whole fragment; an attribute with mixed values
  // stays undefined. At a caret there is nothing to cover, so every recorded value becomes common.
  void FindCommonFormats(const TCompoundFragment& fragment) {
    out_.commonChars = AllUndefinedCharFormat();
    out_.commonPars = AllUndefinedParFormat();
    for (const auto& pair : out_.records[kRevealChars].pairs)
      if (FragmentCovers(pair.where, fragment)) out_.commonChars[pair.kind] = pair.value;
    for (const auto& pair : out_.records[kRevealPars].pairs) {
      if (!FragmentCovers(pair.where, fragment)) continue;
      SetAttr(out_.commonPars, pair.kind, pair.value);
      if (pair.kind == kParLeftIndent) SetAttr(out_.commonPars, kParFirstIndent, pair.secondKey);
      if (pair.kind == kParLineSpacing)
        SetAttr(out_.commonPars, kParLineSpacingMultiple, pair.secondKey);
    }
  }

  TDoc& doc_;
  TRevealOptions options_;
  TFormattingReveal& out_;
};

// The result's ranges cut to what matches the pair, found by taking away
// what the pair does not cover within the searched range.
void IntersectWith(TDoc& document, TCompoundFragment& result, const TCompoundFragment& where,
                   const TDocRange& searched) {
  // Result and pair are intersected by subtraction. With 0 to 100 searched, a pair at 20 to 40 and
  // a result of 10 to 30, the outside is 0 to 20 and 40 to 100, which leaves 20 to 30. This holds
  // for result ranges within the searched range.
  TCompoundFragment outside;
  outside.Assign(where);
  ComplementFragment(document, outside, searched);
  result.Subtract(outside);
}

// Ranges without any length count as nothing, so a fragment may have ranges and still be empty.
bool IsEmptyResult(const TCompoundFragment& fragment) {
  for (int r = 0; r < fragment.Count(); ++r)
    if (!IsRangeEmpty(fragment.Range(r))) return false;
  return true;
}

// A range that ends at a paragraph's start ends at the end of the one
// before; one that starts at its paragraph's end starts at the next.
void CleanSimilarResult(const TDoc& document, TCompoundFragment& result) {
  // Runs backwards because Delete moves the later ranges down.
  for (int r = result.Count() - 1; r >= 0; --r) {
    TDocRange& range = result.Range(r);
    if (range.end.offset == 0 && range.end.paragraph > range.start.paragraph)
      range.end = MakePos(range.end.paragraph - 1, document.Par(range.end.paragraph - 1).length);
    if (range.start.offset == document.Par(range.start.paragraph).length &&
        range.start.paragraph < range.end.paragraph)
      range.start = MakePos(range.start.paragraph + 1, 0);
    // The trimming can use a range up: one from the end of paragraph 3 to the start of paragraph 4
    // ends at the end of paragraph 3 after the first step and holds nothing.
    if (IsRangeEmpty(range) || ComparePos(range.start, range.end) > 0) result.Delete(r);
  }
  if (result.Count() > 0) result.Normalize();
}

// Each defined slot of the current format narrows the result further. An undefined slot, where the
// selection is mixed, asks for nothing, and the language is not compared. False means that no text
// can match; the result may then be half narrowed and is not to be used.
bool MatchesByChars(TDoc& document, TCompoundFragment& result, const TDocRange& searched) {
  const TFontFormat current = HasSelection(document)
                                  ? CharFormatOfFragment(document, document.Selection)
                                  : CharFormatAt(document, document.Caret);
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    // A character style is no value a reveal records.
    if (slot == kCharLanguage || slot == kCharStyle || current[slot] == kUndefined) continue;
    const auto* pair = document.Reveal.records[kRevealChars].Find(slot, current[slot]);
    // No pair means the value does not occur in the revealed text, so further slots cannot help.
    if (!pair) return false;
    IntersectWith(document, result, pair->where, searched);
    if (IsEmptyResult(result)) return false;
  }
  return true;
}

// Works like MatchesByChars on the paragraph attributes, but looks pairs up with their second key
// too, as RevealPar records them. The style itself is left out, so paragraphs of different styles
// match when their values agree.
bool MatchesByPars(TDoc& document, TCompoundFragment& result, const TDocRange& searched) {
  const TParFormat current = ParFormatOfFragment(document, document.Selection);
  for (int attr = 0; attr < kParAttrCount; ++attr) {
    if (!RecordedParAttr(attr) || attr == kParStyle || IsAttrUndefined(current, attr)) continue;
    const auto* pair = document.Reveal.records[kRevealPars].Find(attr, GetAttr(current, attr),
                                                                 SecondKeyOf(current, attr));
    if (!pair) return false;
    IntersectWith(document, result, pair->where, searched);
    if (IsEmptyResult(result)) return false;
  }
  return true;
}

// The selection, or at a bare caret the caret (its whole paragraph when
// only paragraph formats are compared).
TCompoundFragment ComparisonFragment(TDoc& document, bool byChars) {
  TCompoundFragment fragment;
  fragment.Assign(document.Selection);
  if (!HasSelection(document) && !byChars) {
    fragment.SetCount(0);
    fragment.Insert(0, ParRange(document, document.Caret.paragraph));
  }
  return fragment;
}

void Inform(const std::string& text) {
  UserInterface().MessageBox(text, TMsgKind::kInformation, kBtnOK);
}

// Taking the pair's ranges away one by one from what is left of the
// fragment splits it further with each range: quadratic in a value found
// thousands of times. The ranges come in document order, so one sweep does.
bool SortedRanges(const TCompoundFragment& fragment) {
  for (int r = 1; r < fragment.Count(); ++r)
    if (ComparePos(fragment.Range(r - 1).start, fragment.Range(r).start) > 0) return false;
  return true;
}

}  // namespace

// Splits a range into one part per paragraph, reports row ends through their own callback and
// passes over covered paragraphs. An empty part is handed on only for the range's first paragraph,
// which is how a caret gets its part.
void ForEachRevealedPart(const TDoc& document, const TDocRange& range,
                         const std::function<void(std::int32_t rowEnd)>& onRowEnd,
                         const std::function<void(std::int32_t paragraph, const TDocRange& part)>& onPart) {
  for (std::int32_t p = range.start.paragraph;
       p <= range.end.paragraph && p < document.ParCount(); ++p) {
    if (IsRowEnd(document, p)) {
      onRowEnd(p);
      continue;
    }
    if (IsCoveredPar(document, p)) continue;
    const TPar& par = document.Par(p);
    const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
    const std::int32_t to =
        p == range.end.paragraph ? std::min(range.end.offset, par.length) : par.length;
    // A range ending at a paragraph's start takes nothing of it.
    if (to < from || (to == from && p != range.start.paragraph)) continue;
    onPart(p, {MakePos(p, from), MakePos(p, to)});
  }
}

// Sorted ranges are checked in one sweep; others are subtracted from the fragment to see whether
// any text remains. Empty ranges are skipped in both ways, so a fragment made only of carets is
// covered by anything.
bool FragmentCovers(const TCompoundFragment& where, const TCompoundFragment& fragment) {
  if (!SortedRanges(where)) {
    TCompoundFragment rest;
    rest.Assign(fragment);
    rest.Subtract(where);
    for (int r = 0; r < rest.Count(); ++r)
      if (!IsRangeEmpty(rest.Range(r))) return false;
    return true;
  }
  const std::span<const TDocRange> own = where.Ranges();
  for (const TDocRange& range : fragment.Ranges()) {
    if (IsRangeEmpty(range)) continue;
    // The first range that reaches past the start, then ranges that go on
    // without a gap until the end is covered.
    auto covering = std::lower_bound(
        own.begin(), own.end(), range.start,
        [](const TDocRange& part, const TDocPos& at) { return ComparePos(part.end, at) <= 0; });
    // Tracks how far the cover goes without a gap. For a range 0 to 10, parts 0 to 4, 4 to 7 and 6
    // to 12 move it to 4, 7 and 12, which covers the range; if the second part began at 5, the gap
    // would end the test.
    TDocPos reached = range.start;
    for (; covering != own.end() && ComparePos(reached, range.end) < 0; ++covering) {
      if (ComparePos(covering->start, reached) > 0) return false;
      if (ComparePos(covering->end, reached) > 0) reached = covering->end;
    }
    if (ComparePos(reached, range.end) < 0) return false;
  }
  return true;
}

// The two bits are independent: 0x60 sets both options, 0x40 only the style-relative one.
TRevealOptions RevealOptionsFromFlags(std::uint32_t generalFlags) {
  return {(generalFlags & kGeneralStyleRelative) != 0,
          (generalFlags & kGeneralAbsoluteRunFormat) != 0};
}

// The cached reveal is recognised by its fragment alone. Options are not compared, so a caller
// that wants the same fragment with others must clear Reveal.valid first.
void RevealFormatting(TDoc& document, const TCompoundFragment& fragment,
                      const TRevealOptions& options) {
  if (document.Reveal.valid && document.Reveal.fragment.Equals(fragment)) return;
  TRevealer(document, options).Run(fragment);
}

void SelectSimilarFormatting(TDoc& document, bool byChars, bool byPars) {
  TCompoundFragment all;
  AllTextFragment(document, all);
  document.Reveal.valid = false;
  // Absolute values are needed here: a value left out for agreeing with its style would have no
  // pair, and text that has it would not be found.
  RevealFormatting(document, all, {.styleRelative = false, .absoluteRunFormat = true});
  // Only the mark is cleared, and the records stay readable for the matching below. Without it a
  // later reveal of the whole text would be answered with these options.
  document.Reveal.valid = false;

  const TDocRange searched = SearchRange(document);
  TCompoundFragment result;
  result.Assign(all);
  bool found = true;
  if (byChars) found = MatchesByChars(document, result, searched);
  // Paragraph formats narrow what the character formats left over, and are not looked at once
  // those have failed.
  if (found && byPars) found = MatchesByPars(document, result, searched);
  if (found) CleanSimilarResult(document, result);

  const TCompoundFragment comparison = ComparisonFragment(document, byChars);
  // Finding just the place the search started from counts as finding nothing, and the selection
  // then stays as it was.
  if (!found || IsEmptyResult(result) || result.Equals(comparison)) {
    Inform(UiText(kTxtDocumentContainsNoFragmentsFormatted));
    return;
  }
  document.Selection.Assign(result);
  {
    // Holds back scrolling while the caret and selection change; the view is moved below only if
    // the first fragment found is out of sight.
    TFlagScope noScroll(document, kFlagNoScrollToCaret);
    document.Caret = result.Range(0).start;
    document.SelectionAnchor = result.Range(0).start;
    SelectionChanged(document);
  }
  if (!IsRangeVisible(document, result.Range(0))) ScrollToSelection(document);
  Repaint(document);
  // The count is taken after CleanSimilarResult, so it is the number of fragments actually
  // selected.
  Inform(FormatUiText(kTxtSimilarlyFormattedFragmentFound, result.Count()));
}

}  // namespace qm
