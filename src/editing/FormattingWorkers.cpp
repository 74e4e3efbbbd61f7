// The formatting workers: each request becomes format sub-operations over
// the target's ranges, executed only where they change something.
#include "editing/FormattingWorkers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/Twips.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Fields.h"
#include "document/ObjectRefs.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "editing/ListDefinitionCommands.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// A highlight colour that a character-format request leaves unchanged.
constexpr std::int32_t kHighlightUnchanged = static_cast<std::int32_t>(0xFE000000u);
// Each list level indents this much further than the one above it.
constexpr std::int32_t kListLevelIndentStep = 360;
// Spacing before or after changes by this much a step; automatic spacing
// counts as kAutoSpacingTwips when increased.
constexpr std::int32_t kSpacingStep = 60;
// Step amounts of the size slot that move along the offered sizes.
constexpr std::int32_t kNextSmallerSize = -2000;
// Both markers are exact values that SteppedFontAttribute tests before its percentage branch,
// which would otherwise take them, since it accepts amounts beyond 1999 in either direction.
constexpr std::int32_t kNextLargerSize = 2000;

// Character slots that switch each other off: when the first is switched
// on, the second is switched off.
constexpr std::array<std::pair<int, int>, 14> kExclusiveSlots = {{
    {kCharStrike, kCharDoubleStrike},
    {kCharDoubleStrike, kCharStrike},
    {kCharSmallCaps, kCharAllCaps},
    {kCharAllCaps, kCharSmallCaps},
    {kCharShadow, kCharEmboss},
    {kCharShadow, kCharEngrave},
    {kCharOutline, kCharEmboss},
    {kCharOutline, kCharEngrave},
    {kCharEmboss, kCharShadow},
    {kCharEmboss, kCharOutline},
    {kCharEmboss, kCharEngrave},
    {kCharEngrave, kCharShadow},
    {kCharEngrave, kCharOutline},
    {kCharEngrave, kCharEmboss},
}};

// Inclusive bounds that a stepped value is brought into after the step. A slot without an entry is
// limited only by Saturate32.
struct TSlotLimits {
  int slot;
  std::int32_t low, high;
};
constexpr std::array<TSlotLimits, 3> kSteppedSlotLimits = {{
    {kCharSize, kMinFontSize, kMaxFontSize},
    {kCharSpacing, -20000, 20000},
    {kCharVerticalOffset, -1000, 1000},
}};

TFormattingServices& MutableFormattingServices() {
  return ProgramState().Part<TFormattingServices>();
}

// ---- Small helpers ------------------------------------------------------------------------

std::int32_t ValueOrZero(std::int32_t value) { return value == kUndefined ? 0 : value; }

// A value stored in a 16-bit paragraph attribute, kept off its undefined marker.
std::int32_t Clamp16(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, -32767, 32767));
}

// A 32-bit attribute value, kept off the undefined marker.
std::int32_t Saturate32(std::int64_t value) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min() + 1,
                               std::numeric_limits<std::int32_t>::max()));
}

// Row ends are paragraphs that hold nothing but the row-end character. Character formatting skips
// them, and FormatPars gives them RowEndParFormat in place of the requested format.
bool IsRowEndPar(const TPar& paragraph) {
  return paragraph.length == 1 && paragraph.CharAt(0) == kTextRowEnd;
}

// A style number read from a paragraph format may be undefined, so it has to pass here before it
// indexes document.Styles.
bool ValidStyle(const TDoc& document, int style) {
  return style >= 0 && style < document.Styles.Count();
}

// The length counts the paragraph mark, so the range ends behind the mark of the last paragraph
// and character formatting over it reaches that mark too.
TDocRange WholeParagraphs(const TDoc& document, std::int32_t first, std::int32_t last) {
  return {MakePos(first, 0), MakePos(last, document.Par(last).length)};
}

void ClampRange(const TDoc& document, TDocRange& range) {
  const std::int32_t lastPar = document.ParCount() - 1;
  for (TDocPos* end : {&range.start, &range.end}) {
    // The paragraph is clamped first because the limit for the offset is that paragraph's length.
    // In a document of 10 paragraphs, an end in paragraph 12 moves to paragraph 9, with its offset
    // cut to the length of paragraph 9.
    end->paragraph = std::clamp(end->paragraph, 0, lastPar);
    end->offset = std::clamp(end->offset, 0, document.Par(end->paragraph).length);
  }
  if (ComparePos(range.end, range.start) < 0) std::swap(range.start, range.end);
}

// The target of a worker: the range, else a copy of the fragment (the
// selection when none), inside the document, sorted and merged.
TPooledFragment WorkingFragment(const TDoc& document, const TCompoundFragment* fragment,
                                const TDocRange* range) {
  const TCompoundFragment& source = fragment ? *fragment : document.Selection;
  // The workers own this copy and may alter it, as TakeWordAtCaret does when it widens a caret to
  // a word, without moving the user's selection. Each range is clamped before Normalize sorts and
  // merges them, since clamping can make ranges meet.
  TPooledFragment work(NewFragmentFromRangeOrCopy(source, range));
  for (int i = 0; i < work->Count(); ++i) ClampRange(document, work->Range(i));
  work->Normalize();
  return work;
}

// An empty target stands for the caret.
void EmptyTargetAtCaret(const TDoc& document, TCompoundFragment& target) {
  if (!IsFragmentEmpty(&target)) return;
  TDocPos caret = document.Caret;
  ClampCaret(document, caret);
  // A collapsed range is enough for the paragraph workers, which go from the start paragraph to
  // the end paragraph inclusive and so reach the caret's paragraph. To FormatFont it still counts
  // as empty.
  target.SetRange(caret.paragraph, caret.offset, caret.paragraph, caret.offset);
}

// The paragraphs the ranges touch, each once, in order.
std::vector<std::int32_t> ParagraphsOf(const TCompoundFragment& fragment) {
  std::vector<std::int32_t> paragraphs;
  for (const TDocRange& range : fragment.Ranges()) {
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
      // Comparing with the last entry alone removes duplicates because WorkingFragment has sorted
      // the ranges. Ranges over paragraphs 2 to 4 and 4 to 6 give 2, 3, 4, 5, 6.
      if (paragraphs.empty() || paragraphs.back() < p) paragraphs.push_back(p);
    }
  }
  return paragraphs;
}

// Tells whether sub-operations were added to the open operation since it
// was made; with none open it cannot tell and answers true.
class TChangeProbe {
 public:
  explicit TChangeProbe(const TDoc& document) : doc_(document), start_(Changes(document)) {}
  bool Changed() const { return !doc_.CurrentOperation || Changes(doc_) != start_; }

 private:
  static std::int64_t Changes(const TDoc& document) {
    const TOperation* operation = document.CurrentOperation;
    return operation ? std::int64_t{operation->Count()} + operation->DiscardedCount : 0;
  }
  const TDoc& doc_;
  std::int64_t start_;
};

// The list definitions of the document as style resolution asks for them.
class TDocListLevels final : public IListLevelFormats {
 public:
  // Answers null for a reference of 0 or less, for one that leads to no list and for a level
  // outside the list levels. The pointer refers into the list definition itself, so it must not be
  // kept across a change to that list.
  const TParFormat* LevelParFormat(std::int32_t listRef, int level) const override {
    const TAutoList* list = listRef > 0 ? ObjectFromRef<TAutoList>(listRef) : nullptr;
    if (!list || level < 0 || level >= kListLevelCount) return nullptr;
    return &list->Level(list->EffectiveLevel(level)).parFormat;
  }
};

}  // namespace

// The style must be valid; callers test it with ValidStyle first. Either result pointer may be
// null when that half is not wanted. The paragraph format leaves here carrying the style number,
// so applying it to a paragraph also assigns the style.
void ResolveStyle(const TDoc& document, int style, TFontFormat* charFormat, TParFormat* parFormat) {
  const TDocListLevels lists;
  ResolveStyleFormat(document.Styles[style], charFormat, parFormat, kResolveListIndents, &lists);
  if (parFormat) SetAttr(*parFormat, kParStyle, style);
}

namespace {

// Both an explicit "no list" (0) and an undefined list attribute give null.
// UpdateStyleFromSelection has to tell the two apart and therefore reads the attribute again.
TAutoList* ListOf(const TParFormat& format) {
  const std::int32_t listRef = GetAttr(format, kParList);
  return listRef > 0 ? ObjectFromRef<TAutoList>(listRef) : nullptr;
}

// An installed service takes the change over completely; otherwise the sub-operation is executed
// here. The definition is handed on in both cases, so the caller must not use it afterwards.
void FormatAutoList(TDoc& document, TAutoList& list, std::unique_ptr<TAutoList> definition) {
  const auto& format = MutableFormattingServices().formatAutoList;
  if (format.Present()) {
    format.Call(document, list, std::move(definition));
    return;
  }
  TSubOperation::Execute(
      std::make_unique<TFormatAutoListOperation>(document, list, std::move(definition)));
}

// ---- Words at the caret ---------------------------------------------------------------------

TDocRange LocalWordAt(TDoc& document, const TDocPos& position) {
  const TPar& paragraph = document.Par(position.paragraph);
  const TParText text = paragraph.GetText();
  auto isWordChar = [&](std::int32_t index) {
    const char16_t unit = text[index];
    return unit >= 32 && IsNonWordChar(unit) == kWordChar;
  };
  // Both ends start at the position and move outwards. In "ab cd", offset 1 gives 0 to 2, offset 2
  // (just behind the word) gives the same, and offset 3 gives 3 to 5. With no word character on
  // either side the range stays empty.
  std::int32_t start = std::clamp(position.offset, 0, text.Length());
  std::int32_t end = start;
  while (end < text.Length() && isWordChar(end)) ++end;
  while (start > 0 && isWordChar(start - 1)) --start;
  return {MakePos(position.paragraph, start), MakePos(position.paragraph, end)};
}

// Goes from the most specific source to the plainest: the spelling word when the request sets a
// language, then the word service, then the scan of the paragraph's own text. An empty answer from
// one source leads on to the next, so there is a range in the end, though it may be empty.
TDocRange WordAt(TDoc& document, const TDocPos& position, std::int32_t language) {
  const TFormattingServices& services = MutableFormattingServices();
  if (language != kUndefined) {
    if (const auto word = services.spellWordAt.Call(document, position, language)) return *word;
  }
  if (const auto word = services.wordAt.Call(document, position)) return *word;
  return LocalWordAt(document, position);
}

// With "Format without selection" (or a language going to the word at the
// caret) a bare caret inside a word stands for the word, and in an empty
// paragraph for its mark.
void TakeWordAtCaret(TDoc& document, TCompoundFragment& target, const TFontFormat& request) {
  const bool languageAtWord = document.LanguageAtWord;
  if (!FormattingOptions().formatWithoutSelection && !languageAtWord) return;
  TDocPos caret = document.Caret;
  ClampCaret(document, caret);
  TDocRange word = WordAt(document, caret, request[kCharLanguage]);
  ClampRange(document, word);
  const std::int32_t offset = caret.offset;
  const bool sameParagraph =
      word.start.paragraph == caret.paragraph && word.end.paragraph == caret.paragraph;
  // For a word from 3 to 8, a plain format request needs the caret at 4 to 7, so typing at the
  // edge of a word can still switch formats. A language request also accepts 3 and 8.
  const bool inside = languageAtWord ? word.start.offset <= offset && offset <= word.end.offset
                                     : word.start.offset < offset && offset < word.end.offset;
  if (!IsRangeEmpty(word) && sameParagraph && inside) {
    target.SetRange(word.start.paragraph, word.start.offset, word.end.paragraph, word.end.offset);
    return;
  }
  // A length of 1 means that the paragraph holds only its mark. In the remaining cases the target
  // stays empty, and FormatFont changes the typing format instead of text.
  if (document.Par(caret.paragraph).length == 1) {
    target.SetRange(caret.paragraph, 0, caret.paragraph, 1);
  }
}

// ---- Character formats ----------------------------------------------------------------------

void SwitchOffExclusiveSlots(TFontFormat& request) {
  // Going from the highest slot down decides requests that switch on both slots of a pair: the
  // higher slot clears the lower one, which is then 0 when its turn comes and clears nothing.
  // Undefined or zero slots leave their partners alone.
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    if (request[slot] == kUndefined || request[slot] <= 0) continue;
    for (const auto& [on, off] : kExclusiveSlots) {
      if (on == slot) request[off] = 0;
    }
  }
}

// Calls visit(paragraph, index, running format) for every character of the
// range that character formatting reaches (row ends excluded), in order.
template <class Visit>
void ForEachFormattableChar(TDoc& document, const TDocRange& range, Visit visit) {
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    TPar& paragraph = document.Par(p);
    if (IsRowEndPar(paragraph)) continue;
    const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
    const std::int32_t to =
        std::min(p == range.end.paragraph ? range.end.offset : paragraph.length, paragraph.length);
    if (from >= to) continue;
    // The walk begins at the start of the paragraph even when the range begins later, because the
    // tags before the range decide the format its first character has. Each paragraph starts again
    // from the defaults; nothing carries over from the one before.
    TFontFormat running;
    SetDefaultCharFormatWithFont(running);
    std::int32_t index = 0;
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; index < to && walker.Next(item);) {
      if (item.isTag && IsAttrCode(item.code)) {
        running[item.code] = item.value;
      } else if (item.IsCharacter()) {
        // Tags do not advance the index, so it matches document offsets. A visit that returns
        // false ends the whole walk, including the remaining paragraphs.
        if (index >= from && !visit(p, index, running)) return;
        ++index;
      }
    }
  }
}

// Lets FormatFont leave out ranges that already look as requested, so they add no record to the
// operation. Undefined slots of the request are ignored, and the first differing character settles
// the answer.
bool ChangesCharacters(TDoc& document, const TDocRange& range, const TFontFormat& request) {
  bool changes = false;
  ForEachFormattableChar(document, range, [&](std::int32_t, std::int32_t, const TFontFormat& f) {
    for (int slot = 0; slot < kCharSlotCount && !changes; ++slot) {
      changes = request[slot] != kUndefined && request[slot] != f[slot];
    }
    return !changes;
  });
  return changes;
}

void ResolveParagraphs(TDoc& document, const TDocRange& range) {
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    document.Par(p).ResolveFormats();
  }
}

struct TSlotRun {
  TDocRange range;
  std::int32_t value;
};

// The runs of equal value of one slot over the range; a run may go on
// across paragraph ends.
std::vector<TSlotRun> RunsOfSlot(TDoc& document, const TDocRange& range, int slot) {
  // Four characters of sizes 20, 20, 24, 20 give the runs 0 to 2, 2 to 3 and 3 to 4, each with its
  // value. Undefined values form runs as well; AdjustFontAttribute skips those.
  std::vector<TSlotRun> runs;
  ForEachFormattableChar(document, range,
                         [&](std::int32_t p, std::int32_t index, const TFontFormat& running) {
                           const std::int32_t value = running[slot];
                           if (!runs.empty() && runs.back().value == value) {
                             runs.back().range.end = MakePos(p, index + 1);
                           } else {
                             runs.push_back({{MakePos(p, index), MakePos(p, index + 1)}, value});
                           }
                           return true;
                         });
  return runs;
}

// ---- Paragraph formats ----------------------------------------------------------------------

// The indents a request asks for, read against the paragraph's own: a lone
// left indent places the leftmost line, a lone first-line indent keeps it.
void AddIndentChanges(TFormatParsOperation& record, std::int32_t p, const TParFormat& own,
                      const TParFormat& request) {
  const std::int32_t askedFirst = GetAttr(request, kParFirstIndent);
  const std::int32_t askedLeft = GetAttr(request, kParLeftIndent);
  if (askedFirst == kUndefined && askedLeft == kUndefined) return;
  const std::int32_t ownFirst = ValueOrZero(GetAttr(own, kParFirstIndent));
  const std::int32_t ownLeft = ValueOrZero(GetAttr(own, kParLeftIndent));
  std::int64_t first = askedFirst;
  std::int64_t left = askedLeft;
  // With an own first-line indent of -360, asking for a left indent of 1000 stores 1360, so the
  // hanging first line, which is the leftmost one, stands at 1000. Without a hanging indent the
  // asked value is stored unchanged.
  if (askedFirst == kUndefined) {
    first = ownFirst;
    left = ownFirst < 0 ? std::int64_t{askedLeft} - ownFirst : askedLeft;
  } else if (askedLeft == kUndefined) {
    // With an own left indent of 720 and first-line indent of -360, the leftmost line stands at
    // 360. Asking for a first-line indent of 0 gives a left indent of 360, and asking for -200
    // gives 560; both keep the leftmost line at 360.
    const std::int64_t leftmost = ownFirst < 0 ? std::int64_t{ownLeft} + ownFirst : ownLeft;
    left = askedFirst < 0 ? leftmost - askedFirst : leftmost;
  }
  // The comparison uses the clamped value, since that is what would be stored. An oversized
  // request on a paragraph already at the limit thus adds nothing.
  if (Clamp16(first) != GetAttr(own, kParFirstIndent))
    record.Add(p, kParFirstIndent, Clamp16(first));
  if (Clamp16(left) != GetAttr(own, kParLeftIndent)) record.Add(p, kParLeftIndent, Clamp16(left));
}

void AddParChanges(TFormatParsOperation& record, std::int32_t p, const TParFormat& own,
                   const TParFormat& request) {
  AddIndentChanges(record, p, own, request);
  for (int attribute = kParLineSpacing; attribute < kParAttrCount; ++attribute) {
    // The collapsed state belongs to the single paragraph and is not taken over from a request,
    // even when the request has a value for it.
    if (attribute == kParCollapsed) continue;
    const std::int32_t value = GetAttr(request, attribute);
    if (value != kUndefined && value != GetAttr(own, attribute)) record.Add(p, attribute, value);
  }
}

// What a row-end paragraph takes in place of any paragraph format; its
// table level stays, so nested rows stay nested.
const TParFormat& RowEndParFormat() {
  static const TParFormat format = [] {
    TParFormat rowEnd = TableParFormat();
    ClearAttr(rowEnd, kParTableLevel);
    return rowEnd;
  }();
  return format;
}

// ---- Page setup -----------------------------------------------------------------------------

bool Defined8(std::int8_t value) { return value != kUndefined8; }

// One direction of the page: its extent and the margins before and after.
void MergeDirection(std::int32_t& extent, std::int32_t& before, std::int32_t& after,
                    std::int32_t newExtent, std::int32_t newBefore, std::int32_t newAfter) {
  // A complete set is taken as it stands, because its values belong together and must not be
  // limited against the old ones. MergedPageParams still passes the result through ClampPageSetup.
  if (newExtent != kUndefined && newBefore != kUndefined && newAfter != kUndefined) {
    extent = newExtent;
    before = newBefore;
    after = newAfter;
    return;
  }
  // The extent is set before the margins, whose limits are measured from it. With an extent of
  // 12000 and an after margin of 1500, a new before margin may reach 10500 less kMinTextExtent; it
  // does not fall below 0. The after margin is then limited against the before margin just stored.
  if (newExtent != kUndefined) extent = newExtent;
  if (newBefore != kUndefined) {
    before = std::max(0, std::min(newBefore, extent - after - kMinTextExtent));
  }
  if (newAfter != kUndefined) {
    after = std::max(0, std::min(newAfter, extent - before - kMinTextExtent));
  }
}

// Starts from the section's current setup and overwrites only what the change defines, so one
// change can be merged into several sections that differ in everything else.
TPageParams MergedPageParams(const TPageParams& current, const TPageParams& change) {
  TPageParams page = current;
  MergeDirection(page.pageWidth, page.leftMargin, page.rightMargin, change.pageWidth,
                 change.leftMargin, change.rightMargin);
  MergeDirection(page.pageHeight, page.topMargin, page.bottomMargin, change.pageHeight,
                 change.topMargin, change.bottomMargin);
  // Measured on the merged page height, so a new height in the same change already counts. A page
  // 15840 high allows header and footer distances of up to 6336.
  const auto maxDistance = static_cast<std::int32_t>(MulDiv(page.pageHeight, 40, 100));
  if (change.headerDistance != kUndefined) {
    page.headerDistance = std::min(change.headerDistance, maxDistance);
  }
  if (change.footerDistance != kUndefined) {
    page.footerDistance = std::min(change.footerDistance, maxDistance);
  }
  for (auto member :
       {&TPageParams::mirrorMargins, &TPageParams::facingPages, &TPageParams::titlePage,
        &TPageParams::suppressEndnotes, &TPageParams::lineNumberRestart}) {
    if (Defined8(change.*member)) page.*member = change.*member;
  }
  for (auto member : {&TPageParams::lineNumberCountBy, &TPageParams::lineNumberDistance,
                      &TPageParams::lineNumberStart}) {
    if (change.*member != kUndefined) page.*member = change.*member;
  }
  // Changing the orientation swaps width and height only when the change does not give both and
  // the page does not already have the wanted shape. A page of 12240 by 15840 set to landscape
  // becomes 15840 by 12240, while one that is already wide keeps its size.
  if (Defined8(change.landscape)) {
    page.landscape = change.landscape;
    const bool sizeGiven = change.pageWidth != kUndefined && change.pageHeight != kUndefined;
    const bool turned =
        page.landscape != 0 ? page.pageHeight > page.pageWidth : page.pageWidth > page.pageHeight;
    if (!sizeGiven && turned) std::swap(page.pageWidth, page.pageHeight);
  }
  ClampPageSetup(page);
  // Derived last, because the orientation swap and ClampPageSetup can still change the width and
  // the margins.
  page.textWidth = page.pageWidth - page.leftMargin - page.rightMargin;
  return page;
}

// ---- Styles -----------------------------------------------------------------------------------

enum TMarkedKind : int { kNotMarked, kMarkedHyperlink, kMarkedToc, kMarkedNote };

TMarkedKind MarkedKindOf(const TField& field) {
  if (field.kind == kFieldNoteReference || field.kind == kFieldNoteMark) return kMarkedNote;
  if (field.kind != kFieldField) return kNotMarked;
  if (field.fieldType == kFieldTypeHyperlink) return kMarkedHyperlink;
  if (field.fieldType == kFieldTypeTOC) return kMarkedToc;
  return kNotMarked;
}

// Counts the open marks of each kind, indexed by TMarkedKind. Counting allows nested fields, and
// the floor of 0 keeps an end mark without a counted start from cancelling a later one.
struct TMarkDepths {
  std::array<int, 4> depth{};
  void Add(TMarkedKind kind, int delta) {
    int& value = depth[static_cast<std::size_t>(kind)];
    value = std::max(0, value + delta);
  }
  // Links inside a table of contents do not count as hyperlinks here, so re-applying a style may
  // change their underline and colour like those of other text.
  bool InHyperlink() const { return depth[kMarkedHyperlink] > 0 && depth[kMarkedToc] == 0; }
  bool InNote() const { return depth[kMarkedNote] > 0; }
};

// The hyperlinks, tables of contents and note marks open where the
// paragraph starts: those whose end mark comes in it before any start mark,
// and those whose range spans it without a mark in it.
TMarkDepths DepthsAtParStart(const TDoc& document, std::int32_t p) {
  TMarkDepths depths;
  std::vector<const TField*> seen;
  std::vector<const TField*> started;
  TContentWalker walker(document.Par(p).content);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.isTag || !IsFieldMarkCode(item.code)) continue;
    const TField* field = ObjectFromRef<TField>(item.value);
    if (!field || MarkedKindOf(*field) == kNotMarked) continue;
    seen.push_back(field);
    if (item.code == kTagFieldStart) {
      started.push_back(field);
    } else if (std::find(started.begin(), started.end(), field) == started.end()) {
      depths.Add(MarkedKindOf(*field), 1);
    }
  }
  for (const auto& field : document.Fields) {
    const TMarkedKind kind = MarkedKindOf(*field);
    // Fields with a mark in this paragraph were settled by the walk above. The stored positions
    // serve only for those without one, which is why both comparisons are strict.
    if (kind == kNotMarked || std::find(seen.begin(), seen.end(), field.get()) != seen.end()) {
      continue;
    }
    if (field->start.paragraph < p && field->end.paragraph > p) depths.Add(kind, 1);
  }
  return depths;
}

// A stretch of the paragraph from `from` up to but not including `to`, with the same hyperlink and
// note state throughout, so one request can format it.
struct TStylePiece {
  std::int32_t from, to;
  bool inHyperlink, inNote;
};

// What re-applying a style must know of a paragraph: where the styled text
// starts (after a drop cap), which slots its words and pictures carry on
// their own, and its pieces inside and outside hyperlinks and note marks.
struct TParStyleScan {
  std::int32_t start = 0;
  std::array<bool, kCharSlotCount> own{};
  std::vector<TStylePiece> pieces;
};

TParStyleScan ScanParagraphForStyle(TDoc& document, std::int32_t p, const TFontFormat& look) {
  TParStyleScan scan;
  TPar& paragraph = document.Par(p);
  paragraph.ResolveFormats();
  const TField* dropCap = document.DropCapOfPar(p);
  // The format that counts as "nothing of its own". It begins as the style's look and is replaced
  // once the end of a drop cap has been passed.
  TFontFormat base = look;
  TFontFormat running;
  SetDefaultCharFormatWithFont(running);
  TMarkDepths depths = DepthsAtParStart(document, p);
  std::int32_t pieceStart = 0;
  std::int32_t index = 0;
  auto closePiece = [&](std::int32_t at) {
    // Empty pieces are dropped, for instance between two marks at the same offset. A piece takes
    // the depths as they are at this moment, so it has to be closed before the mark that ends it
    // changes them.
    if (at > pieceStart) {
      scan.pieces.push_back({pieceStart, at, depths.InHyperlink(), depths.InNote()});
    }
    pieceStart = std::max(at, scan.start);
  };
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && IsAttrCode(item.code)) {
      running[item.code] = item.value;
      continue;
    }
    if (item.isTag && IsFieldMarkCode(item.code)) {
      const TField* field = ObjectFromRef<TField>(item.value);
      // Everything gathered up to the end of the drop cap is discarded and the scan starts afresh
      // behind it, so re-applying a style leaves the drop cap's characters alone. The format
      // running at this point becomes the base, and what follows is compared with it. The depths
      // are kept, since fields opened earlier may still be open.
      if (field && field == dropCap && item.code == kTagFieldEnd) {
        base = running;
        scan.start = index;
        scan.own.fill(false);
        scan.pieces.clear();
        pieceStart = index;
      }
      const TMarkedKind kind = field ? MarkedKindOf(*field) : kNotMarked;
      if (kind != kNotMarked) {
        closePiece(index);
        depths.Add(kind, item.code == kTagFieldStart ? 1 : -1);
      }
      continue;
    }
    // Only words and pictures can claim a slot. A blank with a different size or colour does not
    // count as formatting worth keeping and takes the style's look.
    const bool word = !item.isTag && !BlankChars().Contains(item.unit);
    const bool picture = item.isTag && item.code == kTagShape;
    if (word || picture) {
      for (int slot = 0; slot < kCharSlotCount; ++slot) {
        scan.own[static_cast<std::size_t>(slot)] =
            scan.own[static_cast<std::size_t>(slot)] || running[slot] != base[slot];
      }
    }
    // Reached by every item that is neither an attribute tag nor a field mark; each of them takes
    // up one offset in the paragraph.
    ++index;
  }
  // Closes the last piece at the paragraph's length, so the paragraph mark is formatted along with
  // the text.
  closePiece(paragraph.length);
  return scan;
}

// The format a paragraph's text shows without formatting of its own: its
// style's, or the stream's default.
TFontFormat StyleLookOf(const TDoc& document, const TPar& paragraph) {
  TFontFormat look;
  const int style = GetAttr(paragraph.format, kParStyle);
  if (ValidStyle(document, style)) {
    ResolveStyle(document, style, &look, nullptr);
    TFontFormat defaults;
    SetDefaultCharFormatWithFont(defaults);
    // Fills the slots that the style leaves undefined, so the scan can compare slot by slot with
    // the running format, which also starts from these defaults.
    CompleteCharFormat(look, defaults);
  } else {
    SetDefaultCharFormatWithFont(look);
  }
  return look;
}

void ApplyStyleCharFormat(TDoc& document, std::int32_t p, const TFontFormat& styleFormat,
                          const TFontFormat& styleOwnFormat) {
  const TFontFormat look = StyleLookOf(document, document.Par(p));
  // The scan is complete before the first piece is formatted. Formatting inserts or removes tags
  // but no characters, so the offsets of the remaining pieces stay correct.
  const TParStyleScan scan = ScanParagraphForStyle(document, p, look);
  for (const TStylePiece& piece : scan.pieces) {
    TFontFormat request = styleFormat;
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
      const bool linkLook = piece.inHyperlink && (slot == kCharUnderline || slot == kCharColor);
      const bool noteLook = piece.inNote && slot == kCharVerticalPosition;
      // A slot that some word or picture sets for itself is left alone in the whole paragraph,
      // unless the style's own definition sets that slot. For a style that defines only the size,
      // a bold word stays bold, but a word in another size takes the style's size.
      const bool ownLook =
          scan.own[static_cast<std::size_t>(slot)] && styleOwnFormat[slot] == kUndefined;
      // Undefined means "leave as it is" to FormatFont. This keeps the underline and colour of
      // hyperlinks and the vertical position of note marks.
      if (linkLook || noteLook || ownLook) request[slot] = kUndefined;
    }
    const TDocRange range{MakePos(p, piece.from), MakePos(p, piece.to)};
    FormatFont(document, nullptr, &range, request);
  }
}

bool SameStyle(const TStyle& a, const TStyle& b) {
  return a.identifier == b.identifier && a.name == b.name && a.displayName == b.displayName &&
         a.basedOn == b.basedOn && a.nextStyle == b.nextStyle && a.hotKey == b.hotKey &&
         a.characterStyle == b.characterStyle && SameCharFormat(a.charFormat, b.charFormat) &&
         SameParFormat(a.parFormat, b.parFormat);
}

// The two definitions give text and paragraphs the same look.
bool SameResolvedStyle(const TStyle& a, const TStyle& b) {
  const TDocListLevels lists;
  TFontFormat charA, charB;
  TParFormat parA, parB;
  // Compared after inheritance and list indents are resolved, so a definition that spells out a
  // value it would inherit anyway counts as the same.
  ResolveStyleFormat(a, &charA, &parA, kResolveListIndents, &lists);
  ResolveStyleFormat(b, &charB, &parB, kResolveListIndents, &lists);
  return SameCharFormat(charA, charB) && SameParFormat(parA, parB);
}

// Installing the info would change the document's styles or restyle paragraphs.
bool StyleListChanges(const TDoc& document, const TFormatStyleListInfo& info) {
  // The count is compared first, so the loop can use the same index in both lists. Names that are
  // not empty count as a change without any comparison.
  if (!info.Names.empty() || info.List.Count() != document.Styles.Count()) return true;
  for (int i = 0; i < info.List.Count(); ++i) {
    if (!SameStyle(info.List[i], document.Styles[i])) return true;
  }
  return false;
}

// Passed to SameAutoList for comparing pictures: two count as the same only when they are one
// object, not when they merely look alike.
bool SamePictureIdentity(const TShape& a, const TShape& b) { return &a == &b; }

// ---- Lists ------------------------------------------------------------------------------------

// Turns a single-level list into the first fitting multi-level list of the
// List Gallery, its levels indented from the model paragraph. False when
// no gallery list fits.
bool MakeMultiLevel(TDoc& document, TAutoList& list, const TParFormat& model) {
  const auto gallery = MutableFormattingServices().listGallery.Call();
  if (!gallery) return false;
  // The top level decides whether the list counts as bulleted. A gallery list fits only when all
  // its levels agree with that, so a numbered list does not gain bullets further down, nor the
  // reverse.
  const bool bullets = list.IsBulletLevel(0);
  for (const TAutoList* candidate : *gallery) {
    if (!candidate || candidate->IsSingleLevel()) continue;
    bool fits = true;
    for (int level = 0; level < kListLevelCount && fits; ++level) {
      fits = candidate->IsBulletLevel(level) == bullets;
    }
    if (!fits) continue;
    std::unique_ptr<TAutoList> copy = NewAutoListFrom(*candidate);
    // The list keeps its own top level, so paragraphs already on it keep their number or bullet.
    // Only the deeper levels come from the gallery list, which is copied and stays unchanged.
    copy->Level(0) = list.Level(0);
    const std::int32_t first = ValueOrZero(GetAttr(model, kParFirstIndent));
    const std::int32_t left = ValueOrZero(GetAttr(model, kParLeftIndent));
    for (int level = 0; level < kListLevelCount; ++level) {
      TParFormat& format = copy->Level(level).parFormat;
      SetAttr(format, kParFirstIndent, first);
      // With a model left indent of 720 the levels get 720, 1080, 1440 and so on, all with the
      // model's first-line indent. The top level thus takes its indents from the model paragraph
      // as well.
      SetAttr(format, kParLeftIndent, Clamp16(std::int64_t{left} + level * kListLevelIndentStep));
    }
    FormatAutoList(document, list, std::move(copy));
    return true;
  }
  return false;
}

// The indents that every paragraph outside the run with the list at the
// level shares; false when there is none or they differ.
bool SharedLevelIndents(const TDoc& document, std::int32_t listRef, int level, std::int32_t first,
                        std::int32_t last, std::pair<std::int32_t, std::int32_t>& indents) {
  // Looks through the whole document apart from the paragraphs being stepped, whose indents still
  // belong to the old level. The result pair may have been written even when the answer is false,
  // so callers may use it only after true.
  bool found = false;
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    if (p >= first && p <= last) continue;
    const TParFormat& format = document.Par(p).format;
    if (GetAttr(format, kParList) != listRef || GetAttr(format, kParListLevel) != level) continue;
    const std::pair<std::int32_t, std::int32_t> own{GetAttr(format, kParFirstIndent),
                                                    GetAttr(format, kParLeftIndent)};
    if (found && own != indents) return false;
    indents = own;
    found = true;
  }
  return found;
}

void StepListLevel(TDoc& document, std::int32_t first, std::int32_t last, bool demote) {
  // A copy, because the calls below change this very paragraph while its old values are still
  // needed.
  const TParFormat own = document.Par(first).format;
  TAutoList* list = ListOf(own);
  if (!list) return;
  const std::int32_t listRef = list->Ref();
  const std::int32_t level = std::clamp(ValueOrZero(GetAttr(own, kParListLevel)), 0, 8);
  // Stepping past the top or the deepest level does nothing; levels do not wrap round.
  if (demote ? level >= kListLevelCount - 1 : level <= 0) return;
  const int newLevel = level + (demote ? 1 : -1);
  const TDocRange run = WholeParagraphs(document, first, last);
  const int style = GetAttr(own, kParStyle);
  // When the paragraph's style carries a list and another style is tied to the new level of the
  // same list, that style is applied instead of a bare level number, so style and level stay
  // matched.
  if (ValidStyle(document, style) && document.Styles[style].HasList()) {
    const int listStyle = document.Styles.IndexOfListStyle(listRef, newLevel);
    if (listStyle >= 0) {
      ApplyStyle(document, nullptr, &run, nullptr, nullptr, true, listStyle);
      return;
    }
  }
  // A single-level list has nothing to demote to, so it is first turned into a multi-level one.
  // When no gallery list fits, the paragraphs stay as they are.
  if (newLevel > 0 && list->IsSingleLevel() && !MakeMultiLevel(document, *list, own)) return;
  TParFormat request = AllUndefinedParFormat();
  SetAttr(request, kParList, listRef);
  SetAttr(request, kParListLevel, newLevel);
  std::pair<std::int32_t, std::int32_t> indents;
  if (SharedLevelIndents(document, listRef, newLevel, first, last, indents)) {
    SetAttr(request, kParFirstIndent, indents.first);
    SetAttr(request, kParLeftIndent, indents.second);
  }
  // Fills only what is still undefined, so indents shared by the other paragraphs of the level win
  // over those in the level's definition. The definition is read here, after MakeMultiLevel may
  // have replaced it.
  CompleteParFormat(request, list->Level(list->EffectiveLevel(newLevel)).parFormat);
  FormatPars(document, nullptr, &run, request);
}

// The values of the attributes a stepping mode changes.
std::array<std::int32_t, 2> StepKey(const TParFormat& format, int mode) {
  switch (mode) {
    case kStepLeftIndent:
    case kStepHangingIndent:
      return {GetAttr(format, kParFirstIndent), GetAttr(format, kParLeftIndent)};
    case kStepSpaceBeforeLess:
    case kStepSpaceBeforeMore:
      return {GetAttr(format, kParSpaceBefore), 0};
    case kStepSpaceAfterLess:
    case kStepSpaceAfterMore:
      return {GetAttr(format, kParSpaceAfter), 0};
    default:
      return {GetAttr(format, kParList), GetAttr(format, kParListLevel)};
  }
}

// Going down, 100 becomes 40, while 40 and automatic spacing both become 0. Going up, 0 becomes 60
// and automatic spacing continues from its equivalent in twips. The upper limit is four tenths of
// the page height: on a page 15840 high, 6300 goes to 6336 rather than 6360.
std::int32_t SteppedSpacing(std::int32_t value, bool more, std::int32_t pageHeight) {
  if (!more) return value == kAutoSpacing ? 0 : std::max(0, ValueOrZero(value) - kSpacingStep);
  const std::int32_t from = value == kAutoSpacing ? kAutoSpacingTwips : ValueOrZero(value);
  return Clamp16(std::min<std::int64_t>(std::int64_t{pageHeight} * 4 / 10, from + kSpacingStep));
}

// Computes one request from the first paragraph and applies it to the whole run. That is correct
// only because StepParAttribute puts paragraphs into a run when their stepped values agree and,
// apart from list steps, cuts runs where a section of the main text begins, so one page size
// applies.
void StepRun(TDoc& document, std::int32_t first, std::int32_t last, int mode, std::int32_t amount) {
  if (mode == kStepPromote || mode == kStepDemote) {
    StepListLevel(document, first, last, mode == kStepDemote);
    return;
  }
  const TParFormat& own = document.Par(first).format;
  const TPageParams& page = document.SectionOfPar(last).pageSetup;
  const std::int32_t width = std::max(0, page.pageWidth - page.leftMargin - page.rightMargin);
  const std::int32_t firstIndent = ValueOrZero(GetAttr(own, kParFirstIndent));
  const std::int32_t leftIndent = ValueOrZero(GetAttr(own, kParLeftIndent));
  TParFormat request = AllUndefinedParFormat();
  switch (mode) {
    case kStepLeftIndent: {
      std::int64_t left = std::int64_t{leftIndent} + amount;
      // A hanging first line must not pass the margin. With a left indent of 500, a first-line
      // indent of -360 and a step of -360, the sum of 140 is raised to 360, which puts the first
      // line exactly at 0.
      if (firstIndent < 0 && left < -firstIndent) {
        left = -firstIndent;
      } else {
        left = std::clamp<std::int64_t>(left, 0, width);
      }
      // The unchanged first-line indent is requested too. With the left indent alone,
      // AddIndentChanges would read it as the place of the leftmost line and add the hanging part
      // once more.
      SetAttr(request, kParFirstIndent, firstIndent);
      SetAttr(request, kParLeftIndent, Clamp16(left));
      break;
    }
    case kStepHangingIndent: {
      const std::int32_t left =
          Clamp16(std::clamp<std::int64_t>(std::int64_t{leftIndent} + amount, 0, width));
      // The first-line indent moves against the left indent by the distance really moved, so the
      // first line stays in place. From left 720 and first 0, a step of 360 gives left 1080 and
      // first -360, and the first line still starts at 720.
      SetAttr(request, kParFirstIndent, Clamp16(std::int64_t{firstIndent} - (left - leftIndent)));
      SetAttr(request, kParLeftIndent, left);
      break;
    }
    case kStepSpaceBeforeLess:
    case kStepSpaceBeforeMore:
      SetAttr(request, kParSpaceBefore,
              SteppedSpacing(GetAttr(own, kParSpaceBefore), mode == kStepSpaceBeforeMore,
                             page.pageHeight));
      break;
    default:
      SetAttr(request, kParSpaceAfter,
              SteppedSpacing(GetAttr(own, kParSpaceAfter), mode == kStepSpaceAfterMore,
                             page.pageHeight));
      break;
  }
  const TDocRange run = WholeParagraphs(document, first, last);
  FormatPars(document, nullptr, &run, request);
}

// ---- Tables -----------------------------------------------------------------------------------

// The caret's paragraph is in a table and, with a selection, the selection
// starts and ends in the same table.
bool TargetInTable(TDoc& document) {
  if (ValueOrZero(GetAttr(ViewOf(document).CurrentParFormat, kParTableLevel)) <= 0) return false;
  if (!HasSelection(document)) return true;
  const TDocRange bounds = FragmentBounds(document.Selection);
  // Every paragraph between the bounds is tested, so one ordinary paragraph inside the selection
  // is enough to refuse it.
  for (std::int32_t p = bounds.start.paragraph; p <= bounds.end.paragraph; ++p) {
    if (!IsTablePar(document, p)) return false;
  }
  return true;
}

bool SameTableBorder(const TBorder& a, const TBorder& b) {
  return a.width == b.width && a.style == b.style && a.color == b.color && a.spacing == b.spacing;
}

template <std::size_t N>
bool SameBorders(const std::array<TBorder, N>& a, const std::array<TBorder, N>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), SameTableBorder);
}

bool SameCellFormat(const TCellFormat& a, const TCellFormat& b) {
  return a.rightEdge == b.rightEdge && a.margins == b.margins &&
         a.relativeWidth == b.relativeWidth && a.verticalAlignment == b.verticalAlignment &&
         a.mergeStart == b.mergeStart && a.merged == b.merged && a.shading == b.shading &&
         a.patternColor == b.patternColor && a.shadingPercentage == b.shadingPercentage &&
         SameBorders(a.borders, b.borders) && a.scratch == b.scratch;
}

// Compares what the format brush may change of a row.
bool SameBrushedRow(const TRowFormat& a, const TRowFormat& b) {
  if (a.alignment != b.alignment || a.indent != b.indent || a.height != b.height ||
      a.preferredWidth != b.preferredWidth || a.cellMargins != b.cellMargins ||
      a.shading != b.shading || a.patternColor != b.patternColor ||
      a.shadingPercentage != b.shadingPercentage || a.cannotSplit != b.cannotSplit ||
      a.headerRow != b.headerRow || !SameBorders(a.tableBorders, b.tableBorders)) {
    return false;
  }
  return a.cells.Equal(b.cells, SameCellFormat);
}

// Copies what belongs to the row as a whole. The cells and their count are left out;
// ApplyBrushToTable treats cells one by one, because the two rows may have different numbers of
// them.
void CopyRowLevelFormat(TRowFormat& target, const TRowFormat& model) {
  target.alignment = model.alignment;
  target.indent = model.indent;
  target.height = model.height;
  target.preferredWidth = model.preferredWidth;
  target.cellMargins = model.cellMargins;
  target.shading = model.shading;
  target.patternColor = model.patternColor;
  target.shadingPercentage = model.shadingPercentage;
  target.cannotSplit = model.cannotSplit;
  target.headerRow = model.headerRow;
  target.tableBorders = model.tableBorders;
}

// Collects the changed rows as copies and hands them to the row service in one call. The rows in
// the document stay untouched until then, which is what allows the comparison at the end.
void ApplyBrushToTable(TDoc& document, const TCompoundFragment& target,
                       const TFormatBrushState& brush) {
  const auto& formatRows = MutableFormattingServices().formatTableRows;
  if (brush.rows.empty() || !formatRows.Present() || !TargetInTable(document)) return;
  const bool wholeRows = brush.tableSelectionKind == 2 || brush.tableSelectionKind == 3;
  TDocPos caret = document.Caret;
  ClampCaret(document, caret);
  if (!wholeRows && IsRowEndPar(document.Par(caret.paragraph))) return;

  std::vector<TTableRowChange> changes;
  std::int32_t currentRowEnd = -1;
  int rangeInRow = 0;
  for (const TDocRange& range : target.Ranges()) {
    if (!InTableRow(document, range.start.paragraph)) continue;
    const std::int32_t rowEnd = RowLastPar(document, range.start.paragraph);
    TTableRow* row = &RowOf(document, rowEnd);
    // A new entry starts whenever the row differs from that of the previous range. This counts on
    // the ranges of one row following each other, as they do in a sorted target.
    if (rowEnd != currentRowEnd) {
      // Target rows take the brush rows in order, and the last brush row serves for the rest: two
      // brush rows over five target rows are used as 0, 1, 1, 1, 1.
      const std::size_t k = std::min(changes.size(), brush.rows.size() - 1);
      changes.push_back({row, row->format});
      if (wholeRows) CopyRowLevelFormat(changes.back().format, brush.rows[k]);
      currentRowEnd = rowEnd;
      rangeInRow = 0;
    }
    const TRowFormat& model = brush.rows[std::min(changes.size() - 1, brush.rows.size() - 1)];
    TRowFormat& format = changes.back().format;
    const int cell = CellIndex(document, range.start.paragraph);
    const int modelCells = std::clamp(model.cellCount, 0, kMaxCellsPerRow);
    if (modelCells > 0 && cell < std::clamp(format.cellCount, 0, kMaxCellsPerRow)) {
      TCellFormat& into = format.cells[static_cast<std::size_t>(cell)];
      // Cells are matched by the order of the ranges within the row, not by column, and the last
      // model cell repeats when the row has more ranges than the model has cells.
      TCellFormat taken =
          model.cells[static_cast<std::size_t>(std::min(rangeInRow, modelCells - 1))];
      // The cell keeps its own right edge, so the brush changes its look but not the column
      // widths.
      taken.rightEdge = into.rightEdge;
      taken.scratch = into.scratch;
      into = taken;
    }
    ++rangeInRow;
  }
  // Rows that come out as they were are dropped, and with none left the service is not called, so
  // a brush without effect leaves no undo step behind.
  std::erase_if(changes, [](const TTableRowChange& change) {
    return SameBrushedRow(change.format, change.row->format);
  });
  if (!changes.empty()) formatRows.Call(document, std::move(changes));
}

// ---- Shrinking --------------------------------------------------------------------------------

// Some character of the main text that character formatting reaches is
// larger than the smallest size.
bool MainTextCanShrink(TDoc& document, const TDocRange& mainText) {
  bool larger = false;
  ForEachFormattableChar(document, mainText,
                         [&](std::int32_t, std::int32_t, const TFontFormat& running) {
                           larger = running[kCharSize] > kMinFontSize;
                           return !larger;
                         });
  return larger;
}

// Whether the open operation keeps the records that a worker executes.
bool OperationKeepsRecords(const TDoc& document) {
  return document.ForEditing() && document.CurrentOperation != nullptr;
}

// Takes the sub-operations executed since `first` back out of the open
// operation; where no records are kept the saved main text is put back.
void UndoShrinking(TDoc& document, std::size_t first, std::vector<TByteBuffer>& savedMainText) {
  if (OperationKeepsRecords(document)) {
    auto& items = document.CurrentOperation->Items;
    // Undone from the newest to the oldest, because each record restores the state that was there
    // when it was executed. Records from before `first` belong to earlier work of the same
    // operation and stay.
    for (std::size_t i = items.size(); i > first; --i) items[i - 1]->Undo();
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(first), items.end());
    return;
  }
  const std::int32_t start = document.StoryStart(kStoryMain);
  for (std::size_t i = 0; i < savedMainText.size(); ++i) {
    TPar& paragraph = document.Par(start + static_cast<std::int32_t>(i));
    // Only paragraphs whose content really changed are put back and laid out again. Their resolved
    // formats and lines were built from the smaller sizes, so both are discarded along with the
    // content. The saved buffers are moved from and cannot be used again.
    if (paragraph.content == savedMainText[i]) continue;
    paragraph.content = std::move(savedMainText[i]);
    paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
    paragraph.ClearLines(false);
    document.MarkRelayoutFrom(start + static_cast<std::int32_t>(i));
  }
}

}  // namespace

// ---- Options and services ---------------------------------------------------------------------

TFormattingOptions& FormattingOptions() { return ProgramState().Part<TFormattingOptions>(); }

const TFormattingServices& FormattingServices() { return MutableFormattingServices(); }
void SetFormattingServices(TFormattingServices services) {
  MutableFormattingServices() = std::move(services);
}

// Gives other code access to the workers of this file through the style services. Whole paragraphs
// are restyled there, and updating a style from the selection goes without dropping direct
// formatting.
void InstallStyleApplyServices() {
  TStyleApplyServices services;
  services.applyStyle = [](TDoc& document, std::int32_t firstPar, std::int32_t lastPar, int style,
                           bool resetDirect, const TFontFormat* extraChar,
                           const TParFormat* extraPar) {
    const TDocRange range = WholeParagraphs(document, firstPar, lastPar);
    ApplyStyle(document, nullptr, &range, extraPar, extraChar, resetDirect, style);
  };
  services.updateStyleFromSelection = [](TDoc& document, int style) {
    UpdateStyleFromSelection(document, style, false);
  };
  SetStyleApplyServices(std::move(services));
}

TFormatBrushState& FormatBrush() { return ProgramState().Part<TFormatBrushState>(); }

TStyleListChange::TStyleListChange() = default;
TStyleListChange::TStyleListChange(TStyleListChange&&) noexcept = default;
TStyleListChange& TStyleListChange::operator=(TStyleListChange&&) noexcept = default;
TStyleListChange::~TStyleListChange() = default;

// ---- Page setup -----------------------------------------------------------------------------

void ChangePageParams(TDoc& document, const TPageParams& change, const TDocRange* range) {
  TDocRange target{};
  if (range) {
    target = *range;
    ClampRange(document, target);
  }
  // Without a range the selection decides which sections are meant, and the empty target is not
  // used to choose them.
  const std::vector<TSection*> sections =
      document.SectionsOfFragment(range ? nullptr : &document.Selection, target);
  // One record takes the new setup of all changed sections. When no section changes, it is
  // discarded without being executed.
  auto record = std::make_unique<TChangePageParamsOperation>(document);
  bool changed = false;
  for (TSection* section : sections) {
    const TPageParams page = MergedPageParams(section->pageSetup, change);
    if (SamePageParams(page, section->pageSetup)) continue;
    record->Add(*section, page);
    changed = true;
  }
  if (!changed) return;
  TSubOperation::Execute(std::move(record));
  document.PostActions().Caret = document.Caret;
}

// ---- Paragraph formats ----------------------------------------------------------------------

void FormatPars(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                const TParFormat& change) {
  // An empty request ends here, before row ends are considered. Otherwise they would receive
  // RowEndParFormat although nothing was asked for.
  if (IsParFormatEmpty(change)) return;
  const TPooledFragment work = WorkingFragment(document, fragment, range);
  bool executed = false;
  for (const TDocRange& part : work->Ranges()) {
    auto record = std::make_unique<TFormatParsOperation>(document);
    // Offsets play no part: a paragraph touched by the range is formatted as a whole. Each range
    // gets a record of its own, executed only when some attribute differs.
    for (std::int32_t p = part.start.paragraph; p <= part.end.paragraph; ++p) {
      const TPar& paragraph = document.Par(p);
      const TParFormat& request = IsRowEndPar(paragraph) ? RowEndParFormat() : change;
      AddParChanges(*record, p, paragraph.format, request);
    }
    if (record->Empty()) continue;
    TSubOperation::Execute(std::move(record));
    executed = true;
  }
  if (executed) document.SavePostSelection();
}

// ---- Character formats ----------------------------------------------------------------------

void FormatFont(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                const TFontFormat& change, std::uint8_t flags) {
  TFontFormat request = change;
  // The highlight marker is translated first, so that everything below sees an ordinary undefined
  // slot. Exclusive slots are settled before the request reaches either the text or the typing
  // format.
  if (request[kCharHighlight] == kHighlightUnchanged) request[kCharHighlight] = kUndefined;
  SwitchOffExclusiveSlots(request);
  const TPooledFragment work = WorkingFragment(document, fragment, range);
  if (IsFragmentEmpty(work.get())) TakeWordAtCaret(document, *work, request);

  // With no text to format, the request goes into the typing format, so text typed next at the
  // caret takes it. The text itself and the undo records are left alone.
  if (IsFragmentEmpty(work.get())) {
    if (IsCharFormatEmpty(request)) return;
    MergeCharFormat(ViewOf(document).TypingFormat, request);
    if (!document.Flag(kFlagWindowNotReady)) document.TypingFormatChanged = true;
    return;
  }

  // A pending typing format fills the slots the request leaves undefined. Callers that rely on
  // undefined slots being left alone must clear TypingFormatChanged first, as ApplyStyle and
  // ShrinkPageCount do.
  if (document.TypingFormatChanged) CompleteCharFormat(request, ViewOf(document).TypingFormat);
  // The test comes after the pending typing format was merged in, because that may have given an
  // empty request something to do.
  if (IsCharFormatEmpty(request)) return;
  bool executed = false;
  for (const TDocRange& part : work->Ranges()) {
    if (!ChangesCharacters(document, part, request)) continue;
    TSubOperation::Execute(std::make_unique<TFormatFontOperation>(document, part, request));
    ResolveParagraphs(document, part);
    executed = true;
  }
  if (!executed) return;
  document.SavePostSelection();
  // Clears the selection kept for after the operation; document.Selection itself is not touched
  // here.
  if (flags & kFormatFontClearSelection) ClearFragment(document.PostActions().Selection);
}

std::int32_t SteppedFontAttribute(int slot, std::int32_t value, std::int32_t amount) {
  std::int64_t result = std::int64_t{value} + amount;
  if (slot == kCharSize) {
    const std::vector<std::int32_t>& sizes = FormattingOptions().offeredFontSizes;
    if (amount == kNextSmallerSize) {
      result = value;
      // The offered sizes need not be sorted, since the loop keeps the largest one below the
      // value. With 16, 18, 20 and 24 offered, both 19 and 20 go down to 18. When nothing smaller
      // is offered, the value stays.
      for (std::int32_t size : sizes) {
        if (size < value && (result == value || size > result)) result = size;
      }
    } else if (amount == kNextLargerSize) {
      result = value;
      for (std::int32_t size : sizes) {
        if (size > value && (result == value || size < result)) result = size;
      }
    } else if (amount < -1999 || amount > 1999) {
      // A percentage travels with 2000 added to it: an amount of 2150 means 150 percent and turns
      // 20 into 30.
      result = MulDiv(value, std::int64_t{amount} - 2000, 100);
    }
  } else if (slot == kCharSpacing) {
    // The old spacing is first brought to a multiple of two, so steps by an even amount stay on
    // even values.
    result = 2 * MulDiv(value, 1, 2) + amount;
  }
  for (const TSlotLimits& limits : kSteppedSlotLimits) {
    if (limits.slot == slot) result = std::clamp<std::int64_t>(result, limits.low, limits.high);
  }
  // The bounds of the three stepped slots have been applied by now; the saturation protects the
  // remaining slots from overflow and from hitting the undefined marker.
  return Saturate32(result);
}

void AdjustFontAttribute(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                         int slot, std::int32_t amount) {
  if (slot < 0 || slot >= kCharSlotCount) return;
  const TPooledFragment work = WorkingFragment(document, fragment, range);
  TFontFormat request = AllUndefinedCharFormat();
  if (IsFragmentEmpty(work.get())) {
    // With only a caret, the step starts from the typing format, since there is no text to read a
    // value from. FormatFont then decides whether the result goes to the word at the caret or back
    // into the typing format.
    const std::int32_t value = ViewOf(document).TypingFormat[slot];
    if (value == kUndefined) return;
    request[slot] = SteppedFontAttribute(slot, value, amount);
    if (request[slot] == value) return;
    FormatFont(document, work.get(), nullptr, request);
    return;
  }
  for (const TDocRange& part : work->Ranges()) {
    // The runs are listed completely before the first is changed, and each steps from its own
    // value, so sizes 20 and 24 with an amount of 2 become 22 and 26 rather than one common size.
    for (const TSlotRun& run : RunsOfSlot(document, part, slot)) {
      if (run.value == kUndefined) continue;
      request[slot] = SteppedFontAttribute(slot, run.value, amount);
      if (request[slot] == run.value) continue;
      FormatFont(document, nullptr, &run.range, request);
    }
  }
}

// ---- Stepping paragraph attributes ---------------------------------------------------------

void StepParAttribute(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                      int mode, std::int32_t amount) {
  if (mode < kStepLeftIndent || mode > kStepDemote) return;
  const TPooledFragment work = WorkingFragment(document, fragment, range);
  const std::vector<std::int32_t> paragraphs = ParagraphsOf(*work);
  // Must come before the runs are formed, which ask for the first paragraph of each section, and
  // before StepRun reads the page size of a section.
  document.UpdateSectionBounds();
  // Indents and spacing are limited by the page of their section, so a run must not cross into the
  // next one. List levels do not depend on the page and may run on.
  const bool sectionsCut = mode < kStepPromote;
  auto beginsSection = [&](std::int32_t p) {
    return sectionsCut && document.StoryOfPar(p) == kStoryMain &&
           document.SectionOfPar(p).firstPar == p;
  };
  // The runs are found before any of them changes.
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const std::int32_t p = paragraphs[i];
    // Only direct neighbours with equal stepped values share a run. Left indents of 0, 0 and 360
    // with equal first-line indents give two runs, so the third paragraph steps from its own 360.
    const bool continues = !runs.empty() && runs.back().second + 1 == p && !beginsSection(p) &&
                           StepKey(document.Par(runs.back().first).format, mode) ==
                               StepKey(document.Par(p).format, mode);
    if (continues) {
      runs.back().second = p;
    } else {
      runs.push_back({p, p});
    }
  }
  for (const auto& [first, last] : runs) StepRun(document, first, last, mode, amount);
}

// ---- Tabs -----------------------------------------------------------------------------------

void FormatTabs(TDoc& document, std::int32_t tabTable, std::int32_t defaultTabWidth) {
  // An index outside the shared tab tables is treated as "no table", which leaves only the default
  // tab width to change. A width of 0 or less likewise stands for the current one.
  if (tabTable != kNone && (tabTable < 0 || tabTable >= SharedTabManager().Count())) {
    tabTable = kNone;
  }
  if (defaultTabWidth <= 0) defaultTabWidth = document.DefaultTabWidth;
  TPooledFragment target(NewFragment());
  if (HasSelection(document)) {
    AssignFragment(*target, document.Selection);
    for (int i = 0; i < target->Count(); ++i) ClampRange(document, target->Range(i));
  } else {
    TDocPos caret = document.Caret;
    ClampCaret(document, caret);
    target->SetRange(caret.paragraph, 0, caret.paragraph, 0);
  }
  bool tablesChange = false;
  if (tabTable != kNone) {
    for (std::int32_t p : ParagraphsOf(*target)) {
      tablesChange = tablesChange || GetAttr(document.Par(p).format, kParTabTable) != tabTable;
    }
  }
  if (!tablesChange && defaultTabWidth == document.DefaultTabWidth) return;
  // When all paragraphs already have the table, kNone is passed, so the operation changes just the
  // default width.
  TSubOperation::Execute(std::make_unique<TFormatTabsOperation>(
      document, defaultTabWidth, tablesChange ? tabTable : kNone, target.get()));
  document.SavePostSelection();
}

// ---- Styles ---------------------------------------------------------------------------------

void ResetToStyleFormat(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                        bool font) {
  const TPooledFragment work = WorkingFragment(document, fragment, range);
  EmptyTargetAtCaret(document, *work);
  struct TStyleRun {
    TDocRange range;
    int style;
  };
  std::vector<TStyleRun> runs;
  for (const TDocRange& part : work->Ranges()) {
    // The loop has no step of its own; it continues behind the last paragraph of the run just
    // found. Neighbours with the same style share a run, so the style is resolved only once for
    // them.
    for (std::int32_t p = part.start.paragraph; p <= part.end.paragraph;) {
      const int style = GetAttr(document.Par(p).format, kParStyle);
      std::int32_t last = p;
      while (last < part.end.paragraph &&
             GetAttr(document.Par(last + 1).format, kParStyle) == style) {
        ++last;
      }
      // The outer ends keep the offsets of the range, so resetting the font affects only the
      // selected part of the first and last paragraph. Resetting paragraph formats ignores offsets
      // anyway.
      const TDocPos start = p == part.start.paragraph ? part.start : MakePos(p, 0);
      const TDocPos end =
          last == part.end.paragraph ? part.end : MakePos(last, document.Par(last).length);
      runs.push_back({{start, end}, style});
      p = last + 1;
    }
  }
  for (const TStyleRun& run : runs) {
    if (!ValidStyle(document, run.style)) continue;
    TFontFormat charFormat;
    TParFormat parFormat;
    ResolveStyle(document, run.style, &charFormat, &parFormat);
    if (font) {
      FormatFont(document, nullptr, &run.range, charFormat);
    } else {
      FormatPars(document, nullptr, &run.range, parFormat);
    }
  }
}

void ApplyStyle(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                const TParFormat* parOverride, const TFontFormat* charOverride, bool reset,
                int style) {
  if (!ValidStyle(document, style)) return;
  const TPooledFragment work = WorkingFragment(document, fragment, range);
  EmptyTargetAtCaret(document, *work);
  // Without reset only the style number changes. Characters and the other paragraph attributes
  // keep their present values, even where the new style differs.
  if (!reset) {
    TParFormat request = AllUndefinedParFormat();
    SetAttr(request, kParStyle, style);
    FormatPars(document, work.get(), nullptr, request);
    return;
  }
  TFontFormat charFormat;
  TParFormat parFormat;
  ResolveStyle(document, style, &charFormat, &parFormat);
  if (charOverride) charFormat = *charOverride;
  if (parOverride) parFormat = *parOverride;
  // Set after the override, which replaces the resolved format as a whole and may carry another
  // style number or none.
  SetAttr(parFormat, kParStyle, style);
  // FormatFont would otherwise fill the slots that ApplyStyleCharFormat deliberately leaves
  // undefined, and the formatting to be kept would be overwritten by the typing format.
  document.TypingFormatChanged = false;
  // The style's own format, read before any paragraph changes.
  const TFontFormat styleOwnFormat = document.Styles[style].charFormat;
  for (const TDocRange& part : work->Ranges()) {
    for (std::int32_t p = part.start.paragraph; p <= part.end.paragraph; ++p) {
      // Characters come before the paragraph format. StyleLookOf reads the style the paragraph
      // still has, so its own formatting is measured against the old style. Were FormatPars to run
      // first, text that merely followed the old style would seem to have formatting of its own.
      ApplyStyleCharFormat(document, p, charFormat, styleOwnFormat);
    }
    FormatPars(document, nullptr, &part, parFormat);
  }
}

void ReplaceStyleList(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                      TStyleListChange change) {
  // Taken before anything is executed, so that list definitions, the style list and the restyling
  // all count as changes.
  const TChangeProbe probe(document);
  const TPooledFragment work = WorkingFragment(document, fragment, range);
  EmptyTargetAtCaret(document, *work);

  // New lists go in before the style list, because the formats of the incoming styles may refer to
  // them.
  if (change.newList) AddListDefinition(document, std::move(change.newList));
  for (auto& list : change.newLists) AddListDefinition(document, std::move(list));
  // Saved and current definitions are paired by position, and only as far as both lists reach. A
  // null entry means that nothing was saved for that list.
  const std::size_t lists = std::min(change.savedListDefs.size(), document.ListDefs.size());
  for (std::size_t i = 0; i < lists; ++i) {
    const TAutoList* saved = change.savedListDefs[i].get();
    TAutoList& list = *document.ListDefs[i];
    if (!saved || SameAutoList(*saved, list, 0, SamePictureIdentity)) continue;
    // The dialog changed the list in place: put the saved definition back
    // and install the edited one as an undoable change.
    std::unique_ptr<TAutoList> edited = NewAutoListFrom(list);
    list.Assign(*saved);
    FormatAutoList(document, list, std::move(edited));
  }

  // Read now, because the info is moved into the operation below and its pointer is null
  // afterwards.
  const int styleToApply = change.info ? change.info->StyleToApply : -1;
  if (change.info && change.info->List.Count() > 0 && StyleListChanges(document, *change.info)) {
    TSubOperation::Execute(
        std::make_unique<TFormatStyleListOperation>(document, std::move(change.info)));
  }
  if (styleToApply >= 0) {
    ApplyStyle(document, work.get(), nullptr, nullptr, nullptr, true, styleToApply);
  }
  if (probe.Changed()) document.SavePostSelection();
  if (!document.TypingFormatChanged) {
    document.SetFlag(kFlagTypingFormatLocked, false);
  }
}

void UpdateStyleFromSelection(TDoc& document, int style, bool dropDirectFormat) {
  TDocView& view = ViewOf(document);
  // A style of -1 stands for the style of the current paragraph. If that is undefined as well,
  // nothing happens.
  if (style == -1) style = GetAttr(view.CurrentParFormat, kParStyle);
  if (!ValidStyle(document, style)) return;
  const TStyle& target = document.Styles[style];
  const TParFormat selectionPar = view.CurrentParFormat;
  TParFormat parFormat = selectionPar;
  TFontFormat charFormat = view.TypingFormat;

  TFontFormat baseChar = DefaultCharFormat();
  TParFormat basePar = DefaultParFormat();
  if (ValidStyle(document, target.basedOn)) {
    ResolveStyle(document, target.basedOn, &baseChar, &basePar);
  }
  // The style stores only what differs from the style it is based on. With a base size of 24, a
  // selection of size 24 leaves the slot undefined and goes on following the base, while 28 is
  // stored.
  RemoveEqualCharAttrs(charFormat, baseChar);
  RemoveEqualParAttrs(parFormat, basePar);
  // The outline level counts from 0 and the identifier from 1, so identifier 1 gives level 0. It
  // overrides whatever level the selected paragraph had.
  if (HasOutlineLevel(target)) SetAttr(parFormat, kParOutlineLevel, target.identifier - 1);

  bool listChanged = false;
  if (TAutoList* list = ListOf(selectionPar)) {
    const int level =
        std::clamp(ValueOrZero(GetAttr(selectionPar, kParListLevel)), 0, kListLevelCount - 1);
    // Equal indents were removed above, so a missing one is looked up in the base style. This
    // gives the indents that the redefined style will really show.
    auto indentOf = [&](int attribute) {
      const std::int32_t own = GetAttr(parFormat, attribute);
      return own != kUndefined ? own : GetAttr(basePar, attribute);
    };
    const std::int32_t first = indentOf(kParFirstIndent);
    const std::int32_t left = indentOf(kParLeftIndent);
    const TParFormat& levelFormat = list->Level(list->EffectiveLevel(level)).parFormat;
    const bool indentsDiffer = GetAttr(levelFormat, kParFirstIndent) != first ||
                               GetAttr(levelFormat, kParLeftIndent) != left;
    bool foreignUse = false;
    for (std::int32_t p = 0; p < document.ParCount() && !foreignUse; ++p) {
      const TParFormat& format = document.Par(p).format;
      const int own = GetAttr(format, kParStyle);
      // True once a paragraph of another style uses this list without that style carrying a list
      // itself. Changing the list in place would alter such a paragraph too.
      foreignUse = GetAttr(format, kParList) == list->Ref() && own != style &&
                   !(ValidStyle(document, own) && document.Styles[own].HasList());
    }
    std::int32_t listRef = list->Ref();
    if (indentsDiffer || foreignUse) {
      std::unique_ptr<TAutoList> copy = NewAutoListFrom(*list);
      if (indentsDiffer) {
        TParFormat& copyLevel = copy->Level(copy->EffectiveLevel(level)).parFormat;
        SetAttr(copyLevel, kParFirstIndent, first);
        SetAttr(copyLevel, kParLeftIndent, left);
      }
      // A list also used elsewhere stays as it is, and the style moves to the copy under a new
      // reference. Otherwise the list itself takes the new indents and its reference stays valid.
      // The copy's reference is read before the copy is moved away.
      if (foreignUse) {
        listRef = copy->Ref();
        document.ListDefs.push_back(std::move(copy));
      } else {
        FormatAutoList(document, *list, std::move(copy));
      }
      listChanged = true;
    }
    SetAttr(parFormat, kParList, listRef);
    SetAttr(parFormat, kParListLevel, level);
  } else if (GetAttr(selectionPar, kParList) == 0) {
    // An explicit 0 is written so that the style switches off a list it would inherit. An
    // undefined list attribute instead keeps what the style had before.
    SetAttr(parFormat, kParList, 0);
  } else {
    CopyAttr(parFormat, kParList, target.parFormat);
  }

  // The language, table level and collapsed state describe this text and its place, not a look, so
  // they are kept out of the style.
  charFormat[kCharLanguage] = kUndefined;
  ClearAttr(parFormat, kParTableLevel);
  ClearAttr(parFormat, kParCollapsed);
  SetAttr(parFormat, kParStyle, style);

  TStyleListChange change;
  change.info = std::make_unique<TFormatStyleListInfo>(&document);
  TStyle& redefined = change.info->List[style];
  redefined.parFormat = parFormat;
  redefined.charFormat = charFormat;
  // Stops when the style would resolve to the same look. A changed list still has to go through,
  // since its new indents or reference must reach the paragraphs of the style.
  if (!listChanged && SameResolvedStyle(target, redefined)) return;
  change.info->AddStyleFamily(style);
  change.info->StyleToApply = style;
  change.info->Options |= dropDirectFormat ? kStyleListDropDirectFormat : kStyleListReapplyKept;
  ReplaceStyleList(document, nullptr, nullptr, std::move(change));
}

// ---- Format brush ---------------------------------------------------------------------------

void ApplyFormatBrush(TDoc& document) {
  const TFormatBrushState& brush = FormatBrush();
  TPooledFragment target(NewFragment());
  if (HasSelection(document)) {
    AssignFragment(*target, document.Selection);
  }
  EmptyTargetAtCaret(document, *target);
  if (!brush.styleCaption.empty()) {
    const int style = document.Styles.IndexOfCaption(brush.styleCaption);
    // A brush that holds a style applies only that style, and a caption the document does not have
    // changes nothing. In neither case are the brush's other formats used.
    if (style >= 0) ApplyStyle(document, target.get(), nullptr, nullptr, nullptr, true, style);
    return;
  }
  FormatFont(document, &document.Selection, nullptr, brush.charFormat);
  if (!IsParFormatEmpty(brush.parFormat)) {
    FormatPars(document, target.get(), nullptr, brush.parFormat);
  }
  ApplyBrushToTable(document, *target, brush);
}

// ---- Shrinking the page count ---------------------------------------------------------------

bool ShrinkPageCount(TDoc& document) {
  // The page count is compared after each step, so the pagination has to be complete before the
  // first comparison.
  CompletePagination(document);
  const TFlagScope viewUpdatesHeld(document, kFlagPaintingSuspended);
  // A pending typing format is set aside, because FormatFont would merge it into every step and
  // change more than the size. It is put back at the end.
  const bool typingFormatChanged = std::exchange(document.TypingFormatChanged, false);
  const TCompoundFragment selection = document.Selection;
  const TDocPos caret = document.Caret;
  TDocView& view = ViewOf(document);
  const TFontFormat typingFormat = view.TypingFormat;
  const TParFormat currentParFormat = view.CurrentParFormat;

  const std::int32_t first = document.StoryStart(kStoryMain);
  const std::int32_t last = document.StoryEnd(kStoryMain);
  const TDocRange mainText = WholeParagraphs(document, first, last);
  // Marks where the trial's records begin in an operation that may already hold others, so
  // UndoShrinking removes no more than these.
  const std::size_t firstRecord =
      document.CurrentOperation ? document.CurrentOperation->Items.size() : 0;
  std::vector<TByteBuffer> savedMainText;
  if (!OperationKeepsRecords(document)) {
    for (std::int32_t p = first; p <= last; ++p) savedMainText.push_back(document.Par(p).content);
  }

  bool shrunk = false;
  // Each step makes the largest text smaller, so the loop ends by the time
  // all of it has the smallest size.
  while (MainTextCanShrink(document, mainText)) {
    const std::int32_t pages = PageCount(document);
    // Every run goes down by one from its own size, so 24 and 20 become 23 and 19 and the
    // proportions roughly hold until runs reach the smallest size.
    AdjustFontAttribute(document, nullptr, &mainText, kCharSize, -1);
    Paginate(document, 0, 0x7FFFFFFF);
    if (PageCount(document) != pages) {
      shrunk = true;
      break;
    }
  }
  if (!shrunk) {
    // If even the smallest sizes do not change the page count, the text gets its old sizes back
    // and is paginated again, since the last layout was made with the small ones.
    UndoShrinking(document, firstRecord, savedMainText);
    Paginate(document, 0, 0x7FFFFFFF);
  }

  // The formatting steps may have altered the selection, caret and view formats, so they are
  // restored before SavePostSelection records the state to return to.
  document.Selection = selection;
  document.Caret = caret;
  view.TypingFormat = typingFormat;
  view.CurrentParFormat = currentParFormat;
  document.TypingFormatChanged = typingFormatChanged;
  document.SavePostSelection();
  return shrunk;
}

}  // namespace qm
