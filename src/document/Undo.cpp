// The sub-operation records: each exchanges the state it holds with the
// document's, so that executing, undoing and redoing are the same step.
#include "document/Undo.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/DocumentServices.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Lines.h"
#include "document/Operations.h"
#include "document/Paragraph.h"

namespace qm {
namespace {

// ---- Effects shared by the records -------------------------------------------------------

// The paragraph is broken into lines again when next laid out, and checked
// for spelling again: its marks' offsets no longer fit its text.
void ContentChanged(TPar& paragraph) {
  paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  paragraph.layoutCache = 0;
  paragraph.ResetSpellCheck();
}

// Sends the next layout back to page 0 and paragraph 0 and empties the pending repaint range. It
// is for records whose effect has no single place, such as hyphenation options, note separators or
// the default tab width.
void RelayoutFromFirstPage(TDoc& document) {
  TPostActions& actions = document.PostActions();
  actions.RelayoutFrom = 0;
  actions.RelayoutFromPar = 0;
  actions.RepaintRange = {};
}

// RelayoutFromFirstPage sets where the layout starts but leaves the paragraphs' stored lines
// alone. Settings that can move line breaks inside a paragraph, such as hyphenation and default
// tabs, therefore need this call as well.
void ClearAllLines(TDoc& document) {
  for (auto& paragraph : document.Pars) paragraph->ClearLines(false);
}

// Use this rather than Doc.SetFlag for kFlagListNumbersDirty, because that flag has to travel with
// listsNeedRenumbering. Flags without such a companion may be set either way.
void SetFlags(TDoc& document, std::initializer_list<int> flags) {
  for (int flag : flags) {
    document.SetFlag(flag, true);
    // The paragraphs' label texts read the document's own renumbering mark.
    if (flag == kFlagListNumbersDirty) document.listsNeedRenumbering = true;
  }
}

void RestartSpellScan(TDoc& document) { UndoServices().restartSpellScan.Call(document); }

// Call it after paragraphs were inserted, erased or moved in Doc.Pars, with the lowest index
// affected. Paragraphs before `from` keep their cached index, so passing too high a value leaves
// stale ones behind; a negative value counts as 0.
void RefreshParIndices(TDoc& document, std::int32_t from) {
  for (std::int32_t p = std::max(from, 0); p < document.ParCount(); ++p) {
    document.Pars[static_cast<std::size_t>(p)]->cachedIndex = p;
  }
}

bool IsBodyText(const TPar& paragraph) { return GetAttr(paragraph.format, kParOutlineLevel) == 9; }

// ---- Content streams ---------------------------------------------------------------------

TFontFormat StreamStartFormat() {
  // The running format before a stream's first switch. Each paragraph's switches are changes from
  // this state and nothing carries over from the paragraph before, so text moved to another stream
  // needs restoring tags to keep its look.
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  return format;
}

// The running format after the switches of content[from, to), starting from `format`.
TFontFormat FormatAfter(TFontFormat format, const TByteBuffer& content, std::size_t from,
                        std::size_t to) {
  // The offset is tested before an item is read, so a switch that begins exactly at `to` is not
  // applied. With an offset from ByteAfterChar this gives the format the preceding character left;
  // with one from ByteOfChar, the format of the character itself.
  TContentWalker walker(content, from);
  for (TStreamItem item; walker.Offset() < to && walker.Next(item);) {
    if (item.isTag && IsAttrCode(item.code)) format[item.code] = item.value;
  }
  return format;
}

TFontFormat FormatAt(const TByteBuffer& content, std::size_t offset) {
  return FormatAfter(StreamStartFormat(), content, 0, offset);
}

// Switches that take a stream from one running format to another.
void AddRestoringTags(TByteBuffer& out, const TFontFormat& current, const TFontFormat& wanted) {
  // Writes a switch just for the slots that differ, so equal formats add no bytes. The tags take
  // no position, which lets callers append them without touching the paragraph's length.
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    if (current[slot] != wanted[slot]) AddFormatChange(out, slot, wanted[slot]);
  }
}

// Text units and one-position objects count alike, while format switches and range-object marks
// count nothing. A paragraph's length is kept in this unit, not in bytes.
std::int32_t CountPositions(const TByteBuffer& content) {
  std::int32_t count = 0;
  TContentWalker walker(content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) ++count;
  }
  return count;
}

// The byte offset just after character index - 1 (0 for index 0; the end of
// the stream for an index past the last character).
std::size_t ByteAfterChar(const TByteBuffer& content, std::int32_t index) {
  // Differs from ByteOfChar when tags stand between two characters. For a 2-byte text unit, a
  // 9-byte switch and another text unit, index 1 gives 2 here, before the switch, and 11 from
  // ByteOfChar, behind it.
  if (index <= 0) return 0;
  std::int32_t seen = 0;
  TContentWalker walker(content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter() && ++seen == index) return item.End();
  }
  return content.size();
}

// The byte offset of the item of character `index` (the end of the stream
// when there is none).
std::size_t ByteOfChar(const TByteBuffer& content, std::int32_t index) {
  std::int32_t seen = 0;
  TContentWalker walker(content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter() && seen++ == index) return item.offset;
  }
  return content.size();
}

TByteBuffer Slice(const TByteBuffer& content, std::size_t from, std::size_t to) {
  return TByteBuffer(content.begin() + static_cast<std::ptrdiff_t>(from),
                     content.begin() + static_cast<std::ptrdiff_t>(to));
}

void Append(TByteBuffer& to, const TByteBuffer& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// The 9-byte item of the paragraph's last one-position object, or npos.
std::size_t LastObjectOffset(const TByteBuffer& content) {
  // max_size() cannot be an offset inside a real stream, so callers recognise "none" by testing
  // the result against content.size(). The walk runs to the end and overwrites earlier finds,
  // which leaves the last object.
  std::size_t found = TByteBuffer().max_size();
  TContentWalker walker(content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && IsObjectCode(item.code)) found = item.offset;
  }
  return found;
}

// Overwrites a tag without resizing the stream, so the offset must be the start of an existing tag
// of kFormatChangeSize bytes. That is not tested here: Exchange gets the offset from
// LastObjectOffset, TFastReplaceOperation2 checks it with IsTagAt.
void WriteTag(TByteBuffer& content, std::size_t offset, int code, std::int32_t value) {
  TByteBuffer tag;
  AddFormatChange(tag, code, value);
  std::memcpy(content.data() + offset, tag.data(), kFormatChangeSize);
}

// Moves an object between a list of the document and a record.
template <class T>
bool TakeFromList(std::vector<std::unique_ptr<T>>& list, const T* object, std::unique_ptr<T>& held,
                  std::size_t& index) {
  // The object itself does not move in memory, only its ownership does, so pointers and references
  // to it stay good while a record holds it. When it is not in the list, `held` and `index` keep
  // their values and the result is false.
  const auto at = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<T>& entry) {
    return entry.get() == object;
  });
  if (at == list.end()) return false;
  index = static_cast<std::size_t>(at - list.begin());
  held = std::move(*at);
  list.erase(at);
  return true;
}

// Gives a held object back at the place it had; `limit` keeps it before
// entries that must stay last.
template <class T>
void GiveBack(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T>& held, std::size_t index,
              std::size_t limit) {
  // An empty `held` makes this a no-op, so a second attempt for the same object does no harm. The
  // index is clamped: SIZE_MAX in a list of 4 with limit 3 inserts at 3, before the last entry;
  // with limit SIZE_MAX it appends at 4.
  if (!held) return;
  index = std::min({index, limit, list.size()});
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(held));
}

}  // namespace

// ---- TSubOperation ----------------------------------------------------------------------

void TSubOperation::Execute(std::unique_ptr<TSubOperation> record) {
  // The record runs before it is added to the document's operation, so one that throws is not kept
  // for undo. The document reference is taken first because the record is given away in the last
  // step.
  Check(record != nullptr, "no sub-operation to execute");
  TDoc& document = record->Doc;
  record->Redo();
  document.AddSubOperation(std::move(record));
}

// ---- Records without a document change -------------------------------------------------

void TNullOperation::Undo() {
  // Changes no content; it only makes the layout resume at the page it was given and empties the
  // repaint range.
  TPostActions& actions = Doc.PostActions();
  actions.RelayoutFrom = Page;
  actions.RepaintRange = {};
}

void TDeactivate_OvertypeMulSelection_Operation::Undo() {
  Doc.SetFlag(kFlagMultiSelectionTyping, false);
}

// ---- Document-wide settings -----------------------------------------------------------

void TChangeDocPropsOperation::Undo() {
  // The texts are exchanged one by one rather than the whole TDocProps, so a member not listed
  // here is left as the document has it. Fields on the pages may show these texts, hence the flag
  // at the end.
  TDocProps& props = Doc.Props;
  std::swap(props.Title, Props.Title);
  std::swap(props.Subject, Props.Subject);
  std::swap(props.Author, Props.Author);
  std::swap(props.Manager, Props.Manager);
  std::swap(props.Company, Props.Company);
  std::swap(props.Category, Props.Category);
  std::swap(props.Keywords, Props.Keywords);
  std::swap(props.Comments, Props.Comments);
  Doc.SetFlag(kFlagPageFieldsPending, true);
}

void TChangeDefLangOperation::Undo() { std::swap(Doc.DefaultLanguage, Language); }

void TNoteSeparatorOperation::Undo() {
  RelayoutFromFirstPage(Doc);
  std::swap(Doc.NoteSeparators, Separators);
}

void TChangeHyphOptionsOperation::Undo() {
  std::swap(Doc.Hyphenation, Hyphenation);
  RelayoutFromFirstPage(Doc);
  ClearAllLines(Doc);
}

// ---- Paragraph formats ---------------------------------------------------------------

void TFormatParsOperation::Add(std::int32_t paragraph, int attribute, std::int32_t value) {
  // Consecutive calls for one paragraph share an entry that points at a run in items_, so add a
  // paragraph's attributes together. Add an attribute once per paragraph: items are exchanged
  // first to last in both directions, so with an old value of 0 and added values 1 and 2, undo
  // would end at 1 instead of 0.
  Check(attribute >= 0 && attribute < kParAttrCount, "paragraph attribute out of range");
  if (entries_.empty() || entries_.back().paragraph != paragraph) {
    entries_.push_back({paragraph, static_cast<std::uint32_t>(items_.size()), 0});
  }
  items_.push_back({static_cast<std::uint8_t>(attribute), value});
  ++entries_.back().itemCount;
}

void TFormatParsOperation::Undo() {
  for (TEntry& entry : entries_) ExchangeEntry(entry);
  Doc.SetFlag(kFlagDocMapDirty, true);
}

void TFormatParsOperation::ExchangeEntry(TEntry& entry) {
  TPar& paragraph = Doc.Par(entry.paragraph);
  TParFormat& format = paragraph.format;
  bool neighbours = false;
  const auto bordered = [&] { return GetAttr(format, kParBorderSet) > 0; };
  // Each item swaps its value with the paragraph's, so afterwards the record holds what the next
  // run must put back. The switch below works out which parts of the document that value
  // influences.
  for (std::uint32_t i = 0; i < entry.itemCount; ++i) {
    TItem& item = items_[entry.firstItem + i];
    const std::int32_t old = GetAttr(format, item.attribute);
    SetAttr(format, item.attribute, item.value);
    item.value = old;
    switch (item.attribute) {
      case kParFirstIndent:
      case kParLeftIndent:
      case kParRightIndent:
        neighbours = neighbours || bordered();
        SetFlags(Doc, {kFlagListNumbersDirty});
        break;
      case kParTabTable:
      case kParList:
      case kParListLevel:
        SetFlags(Doc, {kFlagListNumbersDirty});
        break;
      case kParOutlineLevel: {
        // Body text cannot stay collapsed; the undo brings the collapse back.
        const std::int32_t collapsed = GetAttr(format, kParCollapsed);
        // Example: a heading of level 2 with collapsed 1 becomes level 9. The 1 is kept in
        // clearedCollapsed and the paragraph gets 0. The next exchange brings level 2 back, finds
        // the kept value, restores 1 and resets the field to kNone, ready for another redo.
        if (entry.clearedCollapsed != kNone) {
          SetAttr(format, kParCollapsed, entry.clearedCollapsed);
          entry.clearedCollapsed = kNone;
        } else if (collapsed != kUndefined && collapsed != 0 &&
                   GetAttr(format, kParOutlineLevel) == 9) {
          entry.clearedCollapsed = collapsed;
          SetAttr(format, kParCollapsed, 0);
        }
        Doc.SetFlag(kFlagCollapsedRangesDirty, true);
        break;
      }
      case kParStyle:
        Doc.SetFlag(kFlagCollapsedRangesDirty, true);
        break;
      case kParBorderSet:
        neighbours = true;
        break;
      default:
        break;
    }
  }
  if (!neighbours) {
    // Spacing, indents and breaks move what follows, even where the
    // paragraph's own lines keep their number and heights.
    Doc.MarkRelayoutFrom(entry.paragraph);
    paragraph.ClearLines(false);
    return;
  }
  // A border joins paragraphs into groups: the neighbours are drawn anew too.
  const int story = Doc.StoryOfPar(entry.paragraph);
  // The neighbours must lie in the same story. The header and footer story holds several separate
  // texts, each spanned by its own field, so there the limits narrow to the field around the
  // paragraph.
  std::int32_t first = Doc.StoryStart(story);
  std::int32_t last = Doc.StoryEnd(story);
  if (story == kStoryHeadersFooters) {
    for (const auto& field : Doc.Fields) {
      if (field->kind == kFieldHeaderFooter && field->start.paragraph <= entry.paragraph &&
          entry.paragraph <= field->end.paragraph) {
        first = field->start.paragraph;
        last = field->end.paragraph;
        break;
      }
    }
  }
  // Clamping handles the first and last paragraph: in a story from 0 to 7, paragraph 7 gives 6 to
  // 7 and paragraph 0 gives 0 to 1.
  const std::int32_t from = std::max(first, entry.paragraph - 1);
  const std::int32_t to = std::min(last, entry.paragraph + 1);
  Doc.MarkRelayoutFrom(from);
  for (std::int32_t p = from; p <= to; ++p) Doc.Par(p).ClearLines(false);
}

// ---- List definitions ----------------------------------------------------------------

void TFormatListLevelOperation::Undo() {
  // Only the character format of this one level is exchanged; the rest of the list definition is
  // left alone. The labels drawn with it are renewed through the list flag.
  std::swap(List.Level(Level).charFormat, Format);
  SetFlags(Doc, {kFlagListNumbersDirty});
}

TFormatAutoListOperation::TFormatAutoListOperation(TDoc& document, TAutoList& list,
                                                   std::unique_ptr<TAutoList> copy)
    : TSubOperation(document), List(list), Copy(std::move(copy)) {
  Check(Copy != nullptr, "no list definition to exchange");
}

TFormatAutoListOperation::~TFormatAutoListOperation() = default;

void TFormatAutoListOperation::Undo() {
  // The exchange copies contents in three steps and leaves both objects in place, so references to
  // the document's list remain good. `held` must be taken before List is overwritten.
  const std::unique_ptr<TAutoList> held = NewAutoListFrom(List);
  List.Assign(*Copy);
  Copy->Assign(*held);
  SetFlags(Doc, {kFlagListNumbersDirty, kFlagDocMapDirty});
}

// ---- Styles ----------------------------------------------------------------------------

namespace {

TStyleApplyServices& StyleServices() { return ProgramState().Part<TStyleApplyServices>(); }

// A full copy: what TStyleList::Assign copies, and the members that belong
// to a style's place in its list.
void CopyStyleList(TStyleList& target, const TStyleList& source) {
  // The members below are copied by hand after Assign, which leaves them out. workingIndex matters
  // most here: RestyleParagraphs uses it to match new styles with old ones, and losing it in an
  // exchange would make styles look deleted.
  target.Assign(source);
  for (int i = 0; i < source.Count(); ++i) {
    const TStyle& from = source[i];
    TStyle& to = target[i];
    to.fileNumber = from.fileNumber;
    to.readIdentifier = from.readIdentifier;
    to.readBasedOn = from.readBasedOn;
    to.readNext = from.readNext;
    to.mark = from.mark;
    to.characterStyle = from.characterStyle;
    to.workingIndex = from.workingIndex;
  }
}

void ExchangeStyleLists(TStyleList& a, TStyleList& b) {
  TStyleList held(a.Document());
  // Contents go through a temporary list in three full copies; neither list object changes its
  // place, so Doc.Styles and Info->List can be referred to throughout.
  CopyStyleList(held, a);
  CopyStyleList(a, b);
  CopyStyleList(b, held);
}

}  // namespace

const TStyleApplyServices& StyleApplyServices() { return StyleServices(); }
void SetStyleApplyServices(TStyleApplyServices services) { StyleServices() = std::move(services); }

TFormatStyleListInfo::TFormatStyleListInfo(TDoc* document) : List(document) {
  // Without a document the list stays as constructed and no working indices are given.
  if (!document) return;
  CopyStyleList(List, document->Styles);
  // Numbers the copied styles by their place in the document's list. The copy may then be
  // reordered, shortened or extended, and a style still tells which old index it came from.
  for (int i = 0; i < List.Count(); ++i) List[i].workingIndex = i;
}

void TFormatStyleListInfo::AddStyleFamily(int styleIndex) {
  // Names are collected instead of indices because an index may shift when styles are added or
  // deleted afterwards. A name already present is not added twice, so overlapping families can be
  // added freely.
  auto add = [&](int index) {
    const std::u16string& name = List[index].name;
    if (std::find(Names.begin(), Names.end(), name) == Names.end()) Names.push_back(name);
  };
  add(styleIndex);
  for (int derived : List.GetDerived(styleIndex, true)) add(derived);
}

TFormatStyleListOperation::TFormatStyleListOperation(TDoc& document,
                                                     std::unique_ptr<TFormatStyleListInfo> info)
    : TSubOperation(document), Info(std::move(info)) {
  Check(Info != nullptr, "no style list to apply");
}

TFormatStyleListOperation::~TFormatStyleListOperation() = default;

void TFormatStyleListOperation::Redo() {
  // The lists are exchanged first: from here on Doc.Styles is the new list and Info->List the old
  // one, which is what RestyleParagraphs expects. The first run builds nested_ from the paragraph
  // changes; later runs replay it and do not work them out again.
  ExchangeStyleLists(Doc.Styles, Info->List);
  if (executed_) {
    if (nested_) nested_->Redo();
  } else {
    executed_ = true;
    // With no names given, the record exchanges the style lists and leaves the paragraphs alone;
    // nested_ then stays empty, which both directions test for.
    if (!Info->Names.empty()) {
      nested_ = Doc.BeginOperation(kOpFormatDocumentStyles);
      RestyleParagraphs(Info->List);
      if (Info->Options & kStyleListApplyToCaret) {
        if (const auto& update = StyleServices().updateStyleFromSelection) {
          update(Doc, Info->StyleToApply);
        }
      }
      Doc.EndOperation();
    }
  }
  StylesChanged();
}

void TFormatStyleListOperation::Undo() {
  // The reverse order of Redo: the paragraph changes are undone while the new list is still in the
  // document, since they were made against that list. Only then does the old list return.
  if (nested_) nested_->Undo();
  ExchangeStyleLists(Doc.Styles, Info->List);
  StylesChanged();
}

void TFormatStyleListOperation::StylesChanged() { Doc.NotifyStateChanged(); }

// The paragraphs of every style that was deleted, or that the info names,
// take the style that replaces it in the new list.
void TFormatStyleListOperation::RestyleParagraphs(const TStyleList& oldStyles) {
  const TStyleList& newStyles = Doc.Styles;
  const int oldCount = oldStyles.Count();
  // target maps an old style index to its new one. If style 1 of four is deleted, the new list's
  // working indices are 0, 2, 3 and target becomes 0, -1, 1, 2. `marked` starts as true so that a
  // deleted style, which no new style claims, counts as changed.
  std::vector<int> target(static_cast<std::size_t>(oldCount), -1);
  std::vector<bool> marked(static_cast<std::size_t>(oldCount), true);
  for (int i = 0; i < newStyles.Count(); ++i) {
    // A style whose working index lies outside the old list has no old counterpart, so no
    // paragraph has to be moved on its account.
    const int source = newStyles[i].workingIndex;
    if (source < 0 || source >= oldCount) continue;
    target[static_cast<std::size_t>(source)] = i;
    marked[static_cast<std::size_t>(source)] =
        std::find(Info->Names.begin(), Info->Names.end(), newStyles[i].name) != Info->Names.end();
  }
  for (int i = 0; i < oldCount; ++i) {
    if (target[static_cast<std::size_t>(i)] >= 0) continue;
    std::vector<int> chain;
    oldStyles.GetBaseChain(i, chain);
    // A deleted style is replaced by the first style in its base chain that already has a target,
    // and by style 0 when there is none. A base that was deleted too but has a lower index already
    // carries its own replacement, which is then taken over.
    int replacement = 0;
    for (int base : chain) {
      if (base >= 0 && base < oldCount && target[static_cast<std::size_t>(base)] >= 0) {
        replacement = target[static_cast<std::size_t>(base)];
        break;
      }
    }
    target[static_cast<std::size_t>(i)] = replacement;
  }

  const auto& applyStyle = StyleServices().applyStyle;
  auto formatPars = std::make_unique<TFormatParsOperation>(Doc);
  const std::int32_t count = Doc.ParCount();
  for (std::int32_t first = 0; first < count;) {
    // Paragraphs are handled in runs of equal style, so that applyStyle is called once per run.
    // Pure index changes are collected in formatPars and executed together at the end; until then
    // the paragraphs still show their old index.
    const std::int32_t style = GetAttr(Doc.Par(first).format, kParStyle);
    std::int32_t last = first;
    while (last + 1 < count && GetAttr(Doc.Par(last + 1).format, kParStyle) == style) ++last;
    const bool known = style >= 0 && style < oldCount;
    if (!known) {
      // The paragraphs named no style of the old list, so there is no look
      // of a style to replace: their own formatting stays, and only an index
      // that the new list lacks becomes the first style's.
      if (style < 0 || style >= newStyles.Count()) {
        for (std::int32_t p = first; p <= last; ++p) formatPars->Add(p, kParStyle, 0);
      }
      first = last + 1;
      continue;
    }
    const auto index = static_cast<std::size_t>(style);
    const int newStyle = target[index];
    // An equal index is not enough. If style 1 is deleted and its base moves up from 2 to 1, its
    // paragraphs keep the number 1 but now mean another style; `marked` is true for the deleted
    // one and prevents the skip.
    const bool unchanged = newStyle == style && !marked[index];
    if (!unchanged) {
      // True when the target is the style itself, false when it is a base standing in for a
      // deleted style. Only in the first case can the paragraphs keep their formatting and change
      // the index alone.
      const bool keptSource = newStyles[newStyle].workingIndex == style;
      const bool keepDirect = (Info->Options & kStyleListReapplyKept) != 0;
      // The same style, untouched, only moved to another index (a style
      // before it was deleted): its look is the same, so the paragraphs take
      // the new index and keep their own formatting (list membership, indents).
      const bool onlyMoved = keptSource && !marked[index];
      if (onlyMoved || (keptSource && keepDirect)) {
        if (newStyle != style) {
          for (std::int32_t p = first; p <= last; ++p) formatPars->Add(p, kParStyle, newStyle);
        }
      } else {
        if (applyStyle) {
          TFontFormat extraChar = AllUndefinedCharFormat();
          TParFormat extraPar = AllUndefinedParFormat();
          // The carried formats hold just what the edit changed in the style's look; the other
          // slots stay undefined. If a style's size goes from 20 to 24 and nothing else changes,
          // extraChar has 24 in the size slot and no other value.
          const bool carry = marked[index] && !(Info->Options & kStyleListDropDirectFormat);
          if (carry) {
            TFontFormat oldChar, newChar;
            TParFormat oldPar, newPar;
            ResolveStyleFormat(oldStyles[style], &oldChar, &oldPar, 0);
            ResolveStyleFormat(newStyles[newStyle], &newChar, &newPar, 0);
            for (int slot = 0; slot < kCharSlotCount; ++slot) {
              if (newChar[slot] != oldChar[slot]) extraChar[slot] = newChar[slot];
            }
            for (int attribute = 0; attribute < kParAttrCount; ++attribute) {
              // For a style that had a list, both indents are passed on even when the style's own
              // values are equal before and after.
              const bool indent = attribute == kParFirstIndent || attribute == kParLeftIndent;
              if (GetAttr(newPar, attribute) != GetAttr(oldPar, attribute) ||
                  (indent && oldStyles[style].HasList())) {
                CopyAttr(extraPar, attribute, newPar);
              }
            }
          }
          applyStyle(Doc, first, last, newStyle, !keepDirect, carry ? &extraChar : nullptr,
                     carry ? &extraPar : nullptr);
        } else {
          // Without the service the paragraphs get the new index and nothing else of the style is
          // applied to them.
          for (std::int32_t p = first; p <= last; ++p) formatPars->Add(p, kParStyle, newStyle);
        }
      }
    }
    first = last + 1;
  }
  if (!formatPars->Empty()) Execute(std::move(formatPars));
}

// ---- Character formats ---------------------------------------------------------------

TFormatFontOperation::TFormatFontOperation(TDoc& document, const TDocRange& range,
                                           const TFontFormat& format)
    : TSubOperation(document), Range(range), Format(InternCharFormat(format)) {}

template <class F>
void TFormatFontOperation::ForEachParagraph(F visit) {
  // Splits the range into one offset span per paragraph. From (3, 5) to (5, 2), paragraph 3 is
  // visited from 5 to its length, 4 as a whole and 5 from 0 to 2. Row-end paragraphs and empty
  // spans are skipped. Redo and Undo both use this, so they visit the same spans.
  for (std::int32_t p = Range.start.paragraph; p <= Range.end.paragraph; ++p) {
    TPar& paragraph = Doc.Par(p);
    const bool rowEnd = paragraph.length == 1 && paragraph.CharAt(0) == kTextRowEnd;
    if (rowEnd) continue;
    const std::int32_t from = p == Range.start.paragraph ? Range.start.offset : 0;
    const std::int32_t to = p == Range.end.paragraph ? Range.end.offset : paragraph.length;
    if (from < to) visit(p, from, std::min(to, paragraph.length));
  }
}

// Covers the row-end paragraphs too, which ForEachParagraph leaves out. Lines are dropped before
// the content changes because they were broken with the old fonts.
void TFormatFontOperation::PrepareParagraphs() {
  Doc.MarkRelayoutFrom(Range.start.paragraph);
  for (std::int32_t p = Range.start.paragraph; p <= Range.end.paragraph; ++p) {
    TPar& paragraph = Doc.Par(p);
    paragraph.ClearLines(false);
    paragraph.ResolveFormats();
  }
}

void TFormatFontOperation::Redo() {
  PrepareParagraphs();
  // The log is rebuilt on each run from the content as it is now. Paragraphs and characters are
  // walked in ascending order, so the log comes out sorted by paragraph and then by character
  // index; RevertParagraph depends on that.
  log_.clear();
  ForEachParagraph(
      [&](std::int32_t p, std::int32_t from, std::int32_t to) { ApplyToParagraph(p, from, to); });
  SetFlags(Doc, {kFlagListNumbersDirty, kFlagDocMapDirty});
}

void TFormatFontOperation::Undo() {
  PrepareParagraphs();
  ForEachParagraph(
      [&](std::int32_t p, std::int32_t from, std::int32_t to) { RevertParagraph(p, from, to); });
  log_.clear();
  SetFlags(Doc, {kFlagListNumbersDirty, kFlagDocMapDirty});
}

// Switches of the format's slots inside the range are logged and dropped;
// the new values go before the first character, and switches after the last
// one give the following text its own format back.
void TFormatFontOperation::ApplyToParagraph(std::int32_t p, std::int32_t from, std::int32_t to) {
  TPar& paragraph = Doc.Par(p);
  const TFontFormat& format = InternedCharFormat(Format);
  auto defined = [&](int slot) { return format[slot] != kUndefined; };
  // `running` follows the stream's original switches, including those dropped below, and ignores
  // the new values. At the end of the range it therefore says what format the following text had.
  TFontFormat running = StreamStartFormat();
  TByteBuffer result;
  // Room for the worst case of added tags: one full set of slots before the range and another
  // after it.
  result.reserve(paragraph.content.size() + 2 * kCharSlotCount * kFormatChangeSize);
  std::int32_t index = 0;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    const bool inside = index >= from && index < to;
    if (item.isTag && IsAttrCode(item.code)) {
      running[item.code] = item.value;
      if (inside && defined(item.code)) {
        // The index is that of the character following the switch, so the switch can be put back
        // right before that character. Example: slot S is 0, a switch S=1 stands before character
        // 2, and S=5 is applied to characters 1 and 2 of 4. The log gets (2, S, 1), S=5 is written
        // before character 1, and S=1 follows character 2.
        log_.push_back({p, index, item.code, item.value});
        continue;
      }
    }
    // Switches standing directly before the first character are already inside the range and have
    // been logged and dropped, so nothing comes between the new values and the character.
    if (item.IsCharacter() && index == from) {
      for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
        if (defined(slot)) AddFormatChange(result, slot, format[slot]);
      }
    }
    result.insert(result.end(),
                  paragraph.content.begin() + static_cast<std::ptrdiff_t>(item.offset),
                  paragraph.content.begin() + static_cast<std::ptrdiff_t>(item.End()));
    // Runs right after the last character of the range has been copied. When the range reaches the
    // paragraph's end there is no following text, and nothing is written.
    if (item.IsCharacter() && ++index == to && to < paragraph.length) {
      for (int slot = 0; slot < kCharSlotCount; ++slot) {
        if (defined(slot) && running[slot] != format[slot]) {
          AddFormatChange(result, slot, running[slot]);
        }
      }
    }
  }
  paragraph.content = std::move(result);
  ContentChanged(paragraph);
}

// The format's switches inside the range are dropped and the logged ones put
// back; the text after the range keeps the format it has now.
void TFormatFontOperation::RevertParagraph(std::int32_t p, std::int32_t from, std::int32_t to) {
  TPar& paragraph = Doc.Par(p);
  const TFontFormat& format = InternedCharFormat(Format);
  auto defined = [&](int slot) { return format[slot] != kUndefined; };
  // ByteOfChar is used so that switches directly before the following character count as its
  // format. The value must be read now, since the loop below drops switches that this format may
  // come from.
  const bool endsInside = to < paragraph.length;
  const TFontFormat following =
      endsInside ? FormatAt(paragraph.content, ByteOfChar(paragraph.content, to)) : TFontFormat{};

  // Finds the paragraph's first logged switch; from there one forward pass is enough, because the
  // entries of a paragraph are contiguous and in character order.
  auto logged = std::find_if(log_.begin(), log_.end(),
                             [&](const TLoggedTag& tag) { return tag.paragraph == p; });
  TFontFormat running = StreamStartFormat();
  TByteBuffer result;
  result.reserve(paragraph.content.size() + 2 * kCharSlotCount * kFormatChangeSize);
  std::int32_t index = 0;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    const bool inside = index >= from && index < to;
    // Drops the new values written by ApplyToParagraph. Switches of slots the format leaves
    // undefined were not logged, so they must stay.
    if (item.isTag && IsAttrCode(item.code) && inside && defined(item.code)) continue;
    if (item.IsCharacter()) {
      // Several switches may have stood before one character. They are written in their logged
      // order and `running` follows them, so that the comparison at the end of the range starts
      // from the restored state.
      for (; logged != log_.end() && logged->paragraph == p && logged->charIndex == index;
           ++logged) {
        AddFormatChange(result, logged->code, logged->value);
        running[logged->code] = logged->value;
      }
      if (index == to && endsInside) AddRestoringTags(result, running, following);
    }
    if (item.isTag && IsAttrCode(item.code)) running[item.code] = item.value;
    result.insert(result.end(),
                  paragraph.content.begin() + static_cast<std::ptrdiff_t>(item.offset),
                  paragraph.content.begin() + static_cast<std::ptrdiff_t>(item.End()));
    if (item.IsCharacter()) ++index;
  }
  paragraph.content = std::move(result);
  ContentChanged(paragraph);
}

// ---- Default tabs ---------------------------------------------------------------------

TFormatTabsOperation::TFormatTabsOperation(TDoc& document, std::int32_t defaultTabWidth,
                                           std::int32_t tabTable, const TCompoundFragment* fragment)
    : TSubOperation(document), DefaultTabWidth(defaultTabWidth), TabTable(tabTable) {
  if (fragment) {
    // The record keeps its own copy of the ranges, because they are read only when it first runs
    // and the caller's fragment need not last that long.
    fragment_ = std::make_unique<TCompoundFragment>();
    fragment_->Assign(*fragment);
  }
}

TFormatTabsOperation::~TFormatTabsOperation() = default;

void TFormatTabsOperation::Undo() {
  // The width is exchanged on each run where the values differ, so undo and redo take the same
  // path. Equal widths skip the costly layout of the whole document.
  if (Doc.DefaultTabWidth != DefaultTabWidth) {
    RelayoutFromFirstPage(Doc);
    std::swap(Doc.DefaultTabWidth, DefaultTabWidth);
    ClearAllLines(Doc);
    SetFlags(Doc, {kFlagListNumbersDirty});
  }
  if (executed_) {
    // The nested records are exchanges: running them again flips them.
    if (nested_) nested_->Redo();
    return;
  }
  executed_ = true;
  if (TabTable == kNone || !fragment_) return;
  // First run only: the paragraphs whose tab table differs are gathered into one record, executed
  // inside the nested operation. Paragraphs that already have the table are left out, so they need
  // not be laid out again.
  nested_ = Doc.BeginOperation(kOpGeneric);
  auto formatPars = std::make_unique<TFormatParsOperation>(Doc);
  for (const TDocRange& range : fragment_->Ranges()) {
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
      if (GetAttr(Doc.Par(p).format, kParTabTable) != TabTable)
        formatPars->Add(p, kParTabTable, TabTable);
    }
  }
  if (!formatPars->Empty()) Execute(std::move(formatPars));
  Doc.EndOperation();
  // The ranges have served their purpose: from now on the nested operation knows the paragraphs,
  // and later runs return above before reaching this point.
  fragment_.reset();
}

// ---- Content ------------------------------------------------------------------------

template <class T>
struct THeldObject {
  // An index of SIZE_MAX marks an object that was not yet in the document's list. One taken out by
  // a deletion carries the place it had, and RegisterObjects treats the two kinds differently.
  std::unique_ptr<T> object;
  std::size_t index = SIZE_MAX;  // where it stood in the document's list
};

struct TInsDelContent::THeldObjects {
  std::vector<THeldObject<TSection>> sections;
  std::vector<THeldObject<TField>> fields;
  std::vector<THeldObject<TShape>> shapes;
  // The paragraph objects a deletion removed, in order; an insertion of the
  // content takes them again, so the paragraphs keep their identity.
  std::vector<std::unique_ptr<TPar>> paragraphs;
};

// Starts with one empty piece, and Clear returns to that state: text is appended to Pieces.back(),
// and an insertion reads Pieces.front(). Each paragraph break adds one piece, so n breaks make n +
// 1 pieces.
TInsDelContent::TInsDelContent() : Pieces(1) {}
TInsDelContent::TInsDelContent(TInsDelContent&&) noexcept = default;
TInsDelContent& TInsDelContent::operator=(TInsDelContent&&) noexcept = default;
TInsDelContent::~TInsDelContent() = default;

std::int32_t TInsDelContent::Positions() const {
  std::int32_t count = 0;
  for (const TContentPiece& piece : Pieces) count += CountPositions(piece.content);
  return count;
}

bool TInsDelContent::Empty() const { return Pieces.size() == 1 && Pieces.front().content.empty(); }

void TInsDelContent::Clear() {
  Pieces.assign(1, TContentPiece{});
  held_.reset();
}

TInsDelContent::THeldObjects& TInsDelContent::Held() {
  // Created on first use, so content without objects costs no extra allocation. Readers that must
  // not create it test held_ themselves.
  if (!held_) held_ = std::make_unique<THeldObjects>();
  return *held_;
}

void TInsDelContent::AddText(std::u16string_view text) {
  AppendTextUnits(Pieces.back().content, text);
}

void TInsDelContent::AddTag(int code, std::int32_t value) {
  AddFormatChange(Pieces.back().content, code, value);
}

// Writes the paragraph mark and then closes the piece. EndPiece alone writes no mark, so whatever
// is to end the paragraph must be in the piece already.
void TInsDelContent::Break(const TParFormat* format) {
  AddTag(kTagSpecialChar, kSpecialParMark);
  EndPiece(format);
}

void TInsDelContent::EndPiece(const TParFormat* format) {
  // A piece closed without a format takes that of the paragraph before it when InsertParagraphs
  // builds it; the first piece then leaves the format of the paragraph it goes into.
  if (format) {
    Pieces.back().hasFormat = true;
    Pieces.back().format = *format;
  }
  Pieces.emplace_back();
}

void TInsDelContent::Hold(std::unique_ptr<TSection> section) {
  Held().sections.push_back({std::move(section), SIZE_MAX});
}
void TInsDelContent::Hold(std::unique_ptr<TField> field) {
  Held().fields.push_back({std::move(field), SIZE_MAX});
}
void TInsDelContent::Hold(std::unique_ptr<TShape> shape) {
  Held().shapes.push_back({std::move(shape), SIZE_MAX});
}

std::size_t TInsDelContent::HeldCount() const {
  // Counts sections, fields and shapes. The kept paragraph objects are left out, as they are
  // containers to be used again and not objects in the text.
  if (!held_) return 0;
  return held_->sections.size() + held_->fields.size() + held_->shapes.size();
}

std::unique_ptr<TInsDelOperation> TInsDelOperation::Insertion(TDoc& document,
                                                              const TDocPos& position,
                                                              TInsDelContent content) {
  std::unique_ptr<TInsDelOperation> record(new TInsDelOperation(document));
  record->Start = MakePos(position.paragraph, position.offset);
  record->End = record->Start;
  record->Story = document.StoryOfPar(position.paragraph);
  // The breaks are counted before the content is moved away in the next step. Nothing is changed
  // in the document until the record is executed.
  record->Breaks = content.Breaks();
  record->Content = std::move(content);
  record->Direction = kInsertPending;
  return record;
}

std::unique_ptr<TInsDelOperation> TInsDelOperation::Deletion(TDoc& document,
                                                             const TDocRange& range) {
  // The content stays empty at this point; Delete fills it with what it removes. Start and End may
  // still be adjusted there, to the starts of paragraphs and to the end of the story.
  Check(ComparePos(range.start, range.end) <= 0, "deletion range ends before it starts");
  std::unique_ptr<TInsDelOperation> record(new TInsDelOperation(document));
  record->Start = MakePos(range.start.paragraph, range.start.offset);
  record->End = MakePos(range.end.paragraph, range.end.offset);
  record->Story = document.StoryOfPar(range.start.paragraph);
  record->Breaks = range.end.paragraph - range.start.paragraph;
  record->Direction = kDeletePending;
  return record;
}

TDocPos TInsDelOperation::CaretAfter() const {
  // The direction has flipped: a pending deletion means content was inserted.
  return Direction == kDeletePending ? End : Start;
}

void TInsDelOperation::Undo() {
  // Direction names the step to come, so one method serves both ways and flips it each time. The
  // old caret place must be forgotten before the change, using End while the content is present
  // and Start while it is not; CaretAfter gives the new one once Direction has flipped.
  const TUndoServices& services = UndoServices();
  if (EditPositions)
    services.forgetEditPosition.Call(Doc, Direction == kDeletePending ? End : Start);
  if (Direction == kDeletePending) {
    Delete();
    Direction = kInsertPending;
    Doc.NotifyTextReplaced({Start, End}, {Start, Start});
  } else {
    Insert();
    Direction = kDeletePending;
    Doc.NotifyTextReplaced({Start, Start}, {Start, End});
  }
  Doc.SetFlag(kFlagFieldListDirty, true);
  RestartSpellScan(Doc);
  if (EditPositions) services.rememberEditPosition.Call(Doc, CaretAfter());
}

bool TInsDelOperation::IsKept(std::uint8_t code, std::int32_t value) const {
  return std::any_of(KeptMarks.begin(), KeptMarks.end(), [&](const TKeptMark& mark) {
    return mark.code == code && mark.field == value;
  });
}

std::size_t TInsDelOperation::InsertionPoint(const TPar& paragraph, std::int32_t offset) const {
  // Marks take no position, so several places in the stream share one offset. Kept marks that
  // stood before the removed content are passed over, which puts the content back behind them. The
  // first other item, a format switch included, ends the search.
  std::size_t at = ByteAfterChar(paragraph.content, offset);
  TContentWalker walker(paragraph.content, at);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.isTag || !IsFieldMarkCode(item.code)) break;
    const bool keptBefore =
        std::any_of(KeptMarks.begin(), KeptMarks.end(), [&](const TKeptMark& mark) {
          return mark.code == item.code && mark.field == item.value && !mark.afterContent;
        });
    if (!keptBefore) break;
    at = item.End();
  }
  return at;
}

// Moves content[from byte of character `from`, to) out of the paragraph:
// range-object marks standing right after the last removed character go
// with it, kept marks stay behind (in keptTags). With toEnd the cut runs to
// the end of the stream.
void TInsDelOperation::CutRange(TPar& paragraph, std::int32_t from, std::int32_t to,
                                TByteBuffer& cut, std::vector<std::uint8_t>& keptTags, bool toEnd) {
  const TByteBuffer& content = paragraph.content;
  // Starts right behind the preceding character, so switches directly before the first removed
  // character are cut with it and the content carries its own format. The paragraph is only read
  // here; the callers rebuild its stream afterwards.
  const std::size_t begin = ByteAfterChar(content, from);
  std::size_t end = content.size();
  if (!toEnd) {
    end = ByteAfterChar(content, to);
    TContentWalker walker(content, end);
    for (TStreamItem item; walker.Next(item) && item.isTag && IsFieldMarkCode(item.code);) {
      end = item.End();
    }
  }
  std::int32_t index = from;
  TContentWalker walker(content, begin);
  for (TStreamItem item; walker.Offset() < end && walker.Next(item);) {
    const auto first = content.begin() + static_cast<std::ptrdiff_t>(item.offset);
    const auto last = content.begin() + static_cast<std::ptrdiff_t>(item.End());
    if (item.isTag && IsFieldMarkCode(item.code) && IsKept(item.code, item.value)) {
      keptTags.insert(keptTags.end(), first, last);
      for (TKeptMark& mark : KeptMarks) {
        // Remembers on which side of the content a kept mark stood. When 2 to 5 is removed, a mark
        // before character 2 is met at index 2 and gets false, and one behind character 4 is met
        // at index 5 and gets true. InsertionPoint uses this to put the content back on the right
        // side.
        if (mark.code == item.code && mark.field == item.value) mark.afterContent = index >= to;
      }
      continue;
    }
    cut.insert(cut.end(), first, last);
    if (item.IsCharacter()) ++index;
  }
}

void TInsDelOperation::Insert() {
  Check(Start.paragraph >= Doc.StoryStart(Story) && Start.paragraph <= Doc.StoryEnd(Story) &&
            Start.offset >= 0 && Start.offset < Doc.Par(Start.paragraph).length,
        "content inserted outside its story or after a paragraph's end mark");
  Breaks = Content.Breaks();
  // A new section break changes the layout of its whole section.
  if (Story == kStoryMain && Content.held_ && !Content.held_->sections.empty()) {
    Doc.MarkRelayoutFrom(Doc.SectionOfPar(Start.paragraph).firstPar);
  }
  // Must come before the insertion: it finds the objects through the tags in Content.Pieces, and
  // both ways of inserting move text out of the pieces. It also has the objects in the document's
  // lists before their marks appear in a paragraph.
  RegisterObjects();
  if (Breaks == 0) {
    InsertIntoParagraph();
  } else {
    InsertParagraphs();
  }
  // Ownership has passed to the document. An object that no step above placed is destroyed with
  // the held data.
  Content.Clear();
}

void TInsDelOperation::Delete() {
  const std::int32_t storyEnd = Doc.StoryEnd(Story);
  // A position after a paragraph's end mark is the start of the next paragraph.
  for (TDocPos* position : {&Start, &End}) {
    if (position->paragraph < storyEnd && position->offset >= Doc.Par(position->paragraph).length) {
      *position = MakePos(position->paragraph + 1, 0);
    }
  }
  // A story keeps its last paragraph mark.
  if (End.paragraph > storyEnd ||
      (End.paragraph == storyEnd && End.offset >= Doc.Par(storyEnd).length)) {
    End = MakePos(storyEnd, Doc.Par(storyEnd).length - 1);
  }
  // Both positions may meet after the adjustments above, for instance when just the story's last
  // mark was selected. The record then becomes an empty insertion at Start, and a later undo adds
  // nothing.
  if (ComparePos(Start, End) >= 0) {
    End = Start;
    Breaks = 0;
    Content.Clear();
    return;
  }
  Breaks = End.paragraph - Start.paragraph;
  if (Breaks == 0) {
    DeleteInParagraph();
  } else {
    DeleteParagraphs();
  }
  // Runs last because it reads the tags of the pieces that the deletion has just filled.
  UnregisterObjects();
}

void TInsDelOperation::InsertIntoParagraph() {
  const std::int32_t p = Start.paragraph;
  TPar& paragraph = Doc.Par(p);
  paragraph.ResolveFormats();
  // `before` is the format in force at the insertion point, and the text behind that point relies
  // on it. The inserted content starts from the same format and may leave another one behind.
  const std::size_t at = InsertionPoint(paragraph, Start.offset);
  const TFontFormat before = FormatAt(paragraph.content, at);
  TByteBuffer inserted = std::move(Content.Pieces.front().content);
  const std::int32_t count = CountPositions(inserted);
  // The text after the insertion keeps its format.
  AddRestoringTags(inserted, FormatAfter(before, inserted, 0, inserted.size()), before);
  paragraph.content.insert(paragraph.content.begin() + static_cast<std::ptrdiff_t>(at),
                           inserted.begin(), inserted.end());
  paragraph.length += count;
  // End is worked out anew on each insertion, so the next deletion removes exactly what was
  // inserted.
  End = MakePos(p, Start.offset + count);
  ContentChanged(paragraph);
  Doc.RelayoutPar(p);
  AfterChange(p, p);
}

void TInsDelOperation::DeleteInParagraph() {
  const std::int32_t p = Start.paragraph;
  TPar& paragraph = Doc.Par(p);
  paragraph.ResolveFormats();
  TContentPiece piece;
  std::vector<std::uint8_t> kept;
  const std::size_t begin = ByteAfterChar(paragraph.content, Start.offset);
  // Skips the range marks standing behind the last removed character, by the same rule as
  // CutRange. Both must agree: otherwise a mark would end up in the record and in the paragraph,
  // or in neither.
  const std::size_t tailStart = [&] {
    std::size_t end = ByteAfterChar(paragraph.content, End.offset);
    TContentWalker walker(paragraph.content, end);
    for (TStreamItem item; walker.Next(item) && item.isTag && IsFieldMarkCode(item.code);) {
      end = item.End();
    }
    return end;
  }();
  // Both formats are read while the stream is whole. Example: in "ab", switch S=1, "cd", removing
  // "c" cuts the switch too. The head ends with S=0 and "d" had S=1, so S=1 is written again in
  // front of "d".
  const TFontFormat head = FormatAt(paragraph.content, begin);
  const TFontFormat following = FormatAt(paragraph.content, tailStart);
  CutRange(paragraph, Start.offset, End.offset, piece.content, kept, false);

  TByteBuffer result = Slice(paragraph.content, 0, begin);
  Append(result, kept);
  AddRestoringTags(result, head, following);
  result.insert(result.end(), paragraph.content.begin() + static_cast<std::ptrdiff_t>(tailStart),
                paragraph.content.end());
  paragraph.content = std::move(result);
  // Kept marks and restoring tags take no position, so the length shrinks by the removed
  // characters alone.
  paragraph.length -= End.offset - Start.offset;
  Content.Pieces.assign(1, std::move(piece));
  ContentChanged(paragraph);
  Doc.RelayoutPar(p);
  AfterChange(p, p);
}

void TInsDelOperation::InsertParagraphs() {
  const std::int32_t p = Start.paragraph;
  Doc.MarkRelayoutFrom(p);
  TPar& paragraph = Doc.Par(p);
  paragraph.ResolveFormats();
  // Splits the paragraph: what stands before `at` stays and gets the first piece, the tail goes to
  // the end of the last new paragraph. With length 10, offset 6 and pieces of 3, 5 and 2 positions
  // at paragraph 4, the lengths become 9, 5 and 2 + 4 = 6, and End is (6, 2).
  const std::size_t at = InsertionPoint(paragraph, Start.offset);
  const TFontFormat before = FormatAt(paragraph.content, at);
  const TByteBuffer tail = Slice(paragraph.content, at, paragraph.content.size());
  const std::int32_t tailLength = paragraph.length - Start.offset;
  const TParFormat tailFormat = paragraph.format;
  auto& pieces = Content.Pieces;

  paragraph.content.resize(at);
  Append(paragraph.content, pieces.front().content);
  paragraph.length = Start.offset + CountPositions(pieces.front().content);
  if (pieces.front().hasFormat) paragraph.format = pieces.front().format;
  ContentChanged(paragraph);
  paragraph.ClearLines(false);

  // Paragraph objects from an earlier deletion are used again in order, the first for the second
  // piece. New ones are made when there are none left or the content did not come from a deletion.
  std::vector<std::unique_ptr<TPar>>* held = Content.held_ ? &Content.held_->paragraphs : nullptr;
  std::vector<std::unique_ptr<TPar>> added;
  TParFormat previous = paragraph.format;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const bool reuse = held && i - 1 < held->size();
    std::unique_ptr<TPar> next = reuse ? std::move((*held)[i - 1]) : Doc.NewPar();
    next->content = std::move(pieces[i].content);
    next->length = CountPositions(next->content);
    const bool last = i + 1 == pieces.size();
    if (last) {
      // The last paragraph is a stream of its own and starts from the default format. The tail was
      // cut from the middle of another stream, so it needs tags that lead to the format it had
      // there.
      AddRestoringTags(next->content, FormatAt(next->content, next->content.size()), before);
      Append(next->content, tail);
      next->length += tailLength;
      // The original paragraph format goes with the original end mark, which is in the tail; the
      // first paragraph now ends with a mark from the content.
      next->format = tailFormat;
    } else {
      next->format = pieces[i].hasFormat ? pieces[i].format : previous;
      previous = next->format;
    }
    ContentChanged(*next);
    added.push_back(std::move(next));
  }
  // Taken before the paragraphs are moved out of `added`, since the pointers there are null
  // afterwards. Without the tail this is the offset where the inserted content ends.
  const std::int32_t lastLength = added.back()->length - tailLength;
  Doc.Pars.insert(Doc.Pars.begin() + (p + 1), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
  // Story lengths count paragraphs and must change together with Doc.Pars; StoryStart and StoryEnd
  // would otherwise place the following stories wrongly.
  Doc.StoryLen[static_cast<std::size_t>(Story)] += Breaks;
  RefreshParIndices(Doc, p);
  End = MakePos(p + Breaks, lastLength);
  // Shapes and anchors now stand in other paragraph objects.
  for (std::int32_t q = p; q <= p + Breaks; ++q) Doc.Par(q).ResolveFormats();
  Doc.SetFlag(kFlagSectionBoundsDirty, true);
  SetFlags(Doc, {kFlagDocMapDirty, kFlagCollapsedRangesDirty});
  AfterChange(p, p + Breaks);
}

void TInsDelOperation::DeleteParagraphs() {
  const std::int32_t p1 = Start.paragraph;
  const std::int32_t p2 = End.paragraph;
  // Removing a paragraph that ends a section joins that section with the next one, which can
  // change the layout of all its pages. The test runs over p1 to p2 - 1, because the mark of p2
  // survives, and only the main story is searched.
  bool joinsSections = false;
  for (std::int32_t p = p1; p < p2 && Story == kStoryMain; ++p) {
    joinsSections = joinsSections || Doc.Par(p).EndingSection() != nullptr;
  }
  Doc.MarkRelayoutFrom(joinsSections ? Doc.SectionOfPar(p1).firstPar : p1);
  TPar& first = Doc.Par(p1);
  TPar& last = Doc.Par(p2);
  first.ResolveFormats();
  last.ResolveFormats();
  std::vector<TContentPiece> pieces;
  pieces.reserve(static_cast<std::size_t>(p2 - p1 + 1));
  std::vector<std::uint8_t> kept;

  const std::size_t begin = ByteAfterChar(first.content, Start.offset);
  const TFontFormat head = FormatAt(first.content, begin);
  TContentPiece& opening = pieces.emplace_back();
  // Kept marks of the first paragraph stand before the content.
  CutRange(first, Start.offset, kToTheEnd, opening.content, kept, true);
  opening.hasFormat = true;
  opening.format = first.format;
  for (std::int32_t p = p1 + 1; p < p2; ++p) {
    TPar& middle = Doc.Par(p);
    TContentPiece& piece = pieces.emplace_back();
    // Middle paragraphs go into the record whole, so their content can be moved instead of cut.
    piece.content = std::move(middle.content);
    piece.hasFormat = true;
    piece.format = middle.format;
  }
  // The closing piece gets no format: the paragraph format of p2 lives on in the joined paragraph,
  // from where InsertParagraphs takes it as tailFormat.
  TContentPiece& closing = pieces.emplace_back();
  CutRange(last, 0, End.offset, closing.content, kept, false);
  std::size_t tailStart = ByteAfterChar(last.content, End.offset);
  {
    TContentWalker walker(last.content, tailStart);
    for (TStreamItem item; walker.Next(item) && item.isTag && IsFieldMarkCode(item.code);) {
      tailStart = item.End();
    }
  }
  const TFontFormat following = FormatAt(last.content, tailStart);

  // The joined paragraph is the head of p1, the kept marks, the tags that restore the tail's
  // format, and the tail of p2. With Start offset 6, End offset 2 and a last paragraph of length
  // 6, its length is 6 + 4 = 10.
  TByteBuffer joined = Slice(first.content, 0, begin);
  Append(joined, kept);
  AddRestoringTags(joined, head, following);
  joined.insert(joined.end(), last.content.begin() + static_cast<std::ptrdiff_t>(tailStart),
                last.content.end());
  first.content = std::move(joined);
  first.length = Start.offset + (last.length - End.offset);
  // A paragraph's format belongs to its end mark, and the surviving mark is that of p2. The format
  // of p1 has been saved in the opening piece.
  first.format = last.format;
  ContentChanged(first);
  first.ClearLines(false);

  const auto removedFrom = Doc.Pars.begin() + (p1 + 1);
  const auto removedTo = Doc.Pars.begin() + (p2 + 1);
  // The list is empty at this point, as an insertion ends with Content.Clear. Its order must match
  // the pieces from the second on, because InsertParagraphs pairs them by index.
  std::vector<std::unique_ptr<TPar>>& held = Content.Held().paragraphs;
  for (auto at = removedFrom; at != removedTo; ++at) {
    (*at)->content.clear();
    (*at)->length = 0;
    (*at)->ClearLines(false);
    // Leaves null pointers in Doc.Pars until the erase below, so nothing that walks the paragraphs
    // may be called in between.
    held.push_back(std::move(*at));
  }
  Doc.Pars.erase(removedFrom, removedTo);
  Doc.StoryLen[static_cast<std::size_t>(Story)] -= Breaks;
  RefreshParIndices(Doc, p1);
  Content.Pieces = std::move(pieces);
  first.ResolveFormats();
  Doc.SetFlag(kFlagSectionBoundsDirty, true);
  SetFlags(Doc, {kFlagDocMapDirty, kFlagCollapsedRangesDirty});
  AfterChange(p1, p1);
}

void TInsDelOperation::AfterChange(std::int32_t firstPar, std::int32_t lastPar) {
  for (std::int32_t p = firstPar; p <= lastPar; ++p) {
    const TPar& paragraph = Doc.Par(p);
    // Text typed into a list paragraph does not change the numbering. A change in the number of
    // paragraphs may, and so may a paragraph that holds a break character.
    if (paragraph.HasList() && (Breaks > 0 || paragraph.HasBreakChar(false))) {
      SetFlags(Doc, {kFlagListNumbersDirty});
    }
    if (!IsBodyText(paragraph)) Doc.SetFlag(kFlagDocMapDirty, true);
  }
}

// Objects carried by the content enter the document's lists.
void TInsDelOperation::RegisterObjects() {
  if (!Content.held_) return;
  TInsDelContent::THeldObjects& held = *Content.held_;
  // Fields an undo took out come back in the reverse order of their taking,
  // so that each returns to the index it had and redo restores the list.
  for (auto it = held.fields.rbegin(); it != held.fields.rend(); ++it) {
    if (!it->object || it->index == SIZE_MAX) continue;
    // These two kinds wait for the walk over the content below. Given back here, they would no
    // longer be found there, and the paragraph would not be marked as touching obstacles.
    if (it->object->kind == kFieldShapeAnchor || it->object->kind == kFieldDropCap) continue;
    // Example: a and b are taken in turn out of [a, b, c], and both note index 0. Giving back b
    // first and then a restores [a, b, c]; the other order would give [b, a, c].
    GiveBack(Doc.Fields, it->object, it->index, SIZE_MAX);
  }
  // So do shapes: their list is the stacking order.
  for (auto it = held.shapes.rbegin(); it != held.shapes.rend(); ++it) {
    if (it->object && it->index != SIZE_MAX) GiveBack(Doc.Shapes, it->object, it->index, SIZE_MAX);
  }
  bool anchors = false;
  for (const TContentPiece& piece : Content.Pieces) {
    TContentWalker walker(piece.content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag) continue;
      if (item.code == kTagSectionBreak) {
        for (auto& section : held.sections) {
          if (!section.object || section.object->Ref() != item.value) continue;
          // The document's last section is carried by no break.
          const std::size_t index = section.index == SIZE_MAX ? 0 : section.index;
          GiveBack(Doc.Sections, section.object, index,
                   Doc.Sections.empty() ? 0 : Doc.Sections.size() - 1);
          SetFlags(Doc, {kFlagSectionBoundsDirty, kFlagSectionColumnsDirty});
        }
      } else if (item.code == kTagShape) {
        for (auto& shape : held.shapes) {
          if (shape.object && shape.object->Ref() == item.value) {
            GiveBack(Doc.Shapes, shape.object, shape.index, SIZE_MAX);
          }
        }
      } else if (item.code == kTagFieldStart) {
        for (auto& entry : held.fields) {
          // GiveBack leaves a null pointer behind, so the entries already returned in the loops
          // above are passed over here.
          if (!entry.object || entry.object->Ref() != item.value) continue;
          const TField* field = entry.object.get();
          anchors = anchors || field->kind == kFieldShapeAnchor || field->kind == kFieldDropCap;
          // The tag names the anchor field and not its shape, so the shape is looked up through
          // the field and registered before it.
          if (field->kind == kFieldShapeAnchor && field->shape) {
            for (auto& shape : held.shapes) {
              if (shape.object.get() == field->shape)
                GiveBack(Doc.Shapes, shape.object, shape.index, SIZE_MAX);
            }
          }
          GiveBack(Doc.Fields, entry.object, entry.index, SIZE_MAX);
        }
      }
    }
  }
  if (anchors) Doc.Par(Start.paragraph).flags |= kParTouchesObstacles;
}

// Objects carried by removed content leave the document's lists for the record.
void TInsDelOperation::UnregisterObjects() {
  // Appends an entry only when the object really was in the document's list. Entries end up in the
  // order of their taking, with the index each had at that moment, and RegisterObjects relies on
  // this when it goes backwards.
  auto take = [](auto& list, const auto* object, auto& heldList) {
    typename std::remove_reference_t<decltype(heldList)>::value_type entry;
    if (TakeFromList(list, object, entry.object, entry.index)) heldList.push_back(std::move(entry));
  };
  for (const TContentPiece& piece : Content.Pieces) {
    TContentWalker walker(piece.content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag) continue;
      if (item.code == kTagSectionBreak) {
        if (const TSection* section = ObjectFromRef<TSection>(item.value)) {
          // GiveBack places a section before the last one, so the last could not be returned to
          // its place. No break carries it, and finding it here means the content is inconsistent.
          Check(Doc.Sections.empty() || Doc.Sections.back().get() != section,
                "the last section is carried by a section break");
          take(Doc.Sections, section, Content.Held().sections);
          SetFlags(Doc, {kFlagSectionBoundsDirty, kFlagSectionColumnsDirty});
        }
      } else if (item.code == kTagShape) {
        if (const TShape* shape = ObjectFromRef<TShape>(item.value))
          take(Doc.Shapes, shape, Content.Held().shapes);
      } else if (item.code == kTagFieldStart) {
        if (const TField* field = ObjectFromRef<TField>(item.value)) {
          // The shape goes first, but the field stays usable in any case: its object is only
          // handed over to the record.
          if (field->kind == kFieldShapeAnchor && field->shape) {
            take(Doc.Shapes, field->shape, Content.Held().shapes);
          }
          take(Doc.Fields, field, Content.Held().fields);
        }
      }
    }
  }
}

// ---- In-place replacements -------------------------------------------------------------

void TFastReplaceOperation::Undo() {
  TPar& paragraph = Doc.Par(Paragraph);
  std::size_t next = 0;
  std::int32_t index = 0;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; next < Text.size() && walker.Next(item);) {
    if (!item.IsCharacter()) continue;
    // The index counts objects as well, but only text units are overwritten. With Offset 1, text
    // "xy" and the content a, object, b, c, the object is passed and b and c become x and y, while
    // Text now holds "bc".
    if (index++ < Offset || item.isTag) continue;
    Check(Text[next] != 0, "a text unit 0 cannot stand in paragraph content");
    // One unit replaces one unit, so no byte offset, tag or length changes. Each old unit goes
    // into Text at once, which makes the same run serve as undo.
    std::memcpy(paragraph.content.data() + item.offset, &Text[next], sizeof(char16_t));
    Text[next++] = item.unit;
  }
  ContentChanged(paragraph);
  Doc.RelayoutPar(Paragraph);
}

void TFastReplaceOperation2::Undo() {
  TPar& paragraph = Doc.Par(Paragraph);
  const std::size_t offset = ByteOfChar(paragraph.content, Offset);
  Check(IsTagAt(paragraph.content.data(), paragraph.content.size(), offset),
        "no object at the replaced position");
  const TFormatChange object = ReadFormatChange(paragraph.content.data() + offset);
  Check(object.code == kTagSpecialChar || object.code == kTagCellEnd,
        "replaced object is neither a special character nor a cell end");
  // A cell end has a tag code of its own and no value to keep, so it is represented in Value by
  // kCellEndValue. This lets a single number say which of the two kinds of tag to write back.
  const std::int32_t old = object.code == kTagCellEnd ? kCellEndValue : object.value;
  if (Value == kCellEndValue) {
    WriteTag(paragraph.content, offset, kTagCellEnd, 0);
  } else {
    WriteTag(paragraph.content, offset, kTagSpecialChar, Value);
  }
  Value = old;
  ContentChanged(paragraph);
  Doc.RelayoutPar(Paragraph);
}

// ---- Paragraph order -----------------------------------------------------------------

TSortParsOperation::TSortParsOperation(TDoc& document, std::int32_t first, std::int32_t last,
                                       bool descending, TTextCompare compare)
    : TSubOperation(document),
      First(first),
      Last(last),
      Descending(descending),
      compare_(std::move(compare)) {
  Check(first >= 0 && first <= last && last < document.ParCount(),
        "sorted paragraphs out of range");
  if (!compare_) {
    // The default order compares UTF-16 code units, so it follows no language's rules and does not
    // ignore case.
    compare_ = [](std::u16string_view a, std::u16string_view b) { return a.compare(b); };
  }
}

void TSortParsOperation::Exchange(std::int32_t a, std::int32_t b) {
  auto& pars = Doc.Pars;
  std::swap(pars[static_cast<std::size_t>(a)], pars[static_cast<std::size_t>(b)]);
  TPar& first = Doc.Par(a);
  TPar& second = Doc.Par(b);
  // The paragraphs have already changed places here, but a cell end belongs to the place in the
  // table and not to the text. When either last object is a cell end, the two tags are exchanged
  // back. Running Exchange twice with the same pair restores both paragraphs.
  const std::size_t firstEnd = LastObjectOffset(first.content);
  const std::size_t secondEnd = LastObjectOffset(second.content);
  const bool valid = firstEnd < first.content.size() && secondEnd < second.content.size();
  if (valid) {
    const TFormatChange x = ReadFormatChange(first.content.data() + firstEnd);
    const TFormatChange y = ReadFormatChange(second.content.data() + secondEnd);
    if (x.code == kTagCellEnd || y.code == kTagCellEnd) {
      // Cell ends stay where they were.
      WriteTag(first.content, firstEnd, y.code, y.value);
      WriteTag(second.content, secondEnd, x.code, x.value);
      ContentChanged(first);
      ContentChanged(second);
    }
  }
  first.cachedIndex = a;
  second.cachedIndex = b;
  first.ClearLines(false);
  second.ClearLines(false);
}

void TSortParsOperation::Sort() {
  std::vector<std::u16string> texts;
  for (std::int32_t p = First; p <= Last; ++p) {
    // The texts are collected once, without the final end mark, so comparisons need not decode the
    // paragraphs again.
    const TPar& paragraph = Doc.Par(p);
    const TParText text = paragraph.GetText();
    texts.emplace_back(
        text.View().substr(0, static_cast<std::size_t>(std::max(text.Length() - 1, 0))));
  }
  auto less = [&](std::size_t a, std::size_t b) {
    const int order = compare_(texts[a], texts[b]);
    return Descending ? order > 0 : order < 0;
  };
  // Text and paragraph are exchanged together, so texts[i] stays the text of paragraph First + i.
  // The recorded pairs are all that undo and redo need; the comparison is not run again.
  auto exchange = [&](std::size_t a, std::size_t b) {
    if (a == b) return;
    std::swap(texts[a], texts[b]);
    const auto pa = First + static_cast<std::int32_t>(a);
    const auto pb = First + static_cast<std::int32_t>(b);
    Exchange(pa, pb);
    swaps_.emplace_back(pa, pb);
  };
  // An explicit stack keeps deep partitions off the call stack.
  std::vector<std::pair<std::size_t, std::size_t>> pending{{0, texts.size()}};
  while (!pending.empty()) {
    auto [low, high] = pending.back();
    pending.pop_back();
    if (high - low < 2) continue;
    // Partitions [low, high) around the middle element, parked at high - 1. With d, b, a, c the
    // pivot a goes last: d, b, c, a. Nothing is less, so store stays 0 and the final exchange
    // gives a, b, c, d; the parts left are [0, 0) and [1, 4). Equal texts may change their order.
    exchange(low + (high - low) / 2, high - 1);
    std::size_t store = low;
    for (std::size_t i = low; i + 1 < high; ++i) {
      if (less(i, high - 1)) exchange(i, store++);
    }
    exchange(store, high - 1);
    pending.emplace_back(low, store);
    pending.emplace_back(store + 1, high);
  }
}

void TSortParsOperation::Undo() {
  Doc.MarkRelayoutFrom(First);
  // Sorting happens on the first run only; afterwards the recorded exchanges are replayed, so the
  // result cannot depend on how the comparison behaves later.
  if (executed_) {
    for (const auto& [a, b] : swaps_) Exchange(a, b);
  } else {
    Sort();
    executed_ = true;
  }
  // Exchanges are undone last to first, so the list is turned round after each run. For the swaps
  // (2, 3), (0, 3) the undo runs (0, 3), (2, 3) and brings a, b, c, d back to d, b, a, c; the redo
  // finds them in the first order again.
  std::reverse(swaps_.begin(), swaps_.end());
  SetFlags(Doc,
           {kFlagListNumbersDirty, kFlagDocMapDirty, kFlagSectionBoundsDirty, kFlagFieldListDirty});
  RestartSpellScan(Doc);
}

void TMoveParsOperation::Undo() {
  // Target is an index in the list as it stands before the move and may not lie inside the moved
  // block. Either edge of the block is allowed and means that it stays where it is.
  Check(First >= 0 && Count >= 0 && First + Count <= Doc.ParCount() && Target >= 0 &&
            Target <= Doc.ParCount() && (Target <= First || Target >= First + Count),
        "moved paragraphs out of range");
  Doc.MarkRelayoutFrom(std::min(First, Target));
  if (Target != First && Target != First + Count) {
    auto& pars = Doc.Pars;
    std::vector<std::unique_ptr<TPar>> moved(std::make_move_iterator(pars.begin() + First),
                                             std::make_move_iterator(pars.begin() + First + Count));
    pars.erase(pars.begin() + First, pars.begin() + First + Count);
    // Taking the block out shifts everything behind it. With First 2, Count 3 and Target 8 the
    // block is inserted at 5, and the record turns into First 5, Target 2. Running that inserts at
    // 2 and leaves Target 8, the starting state.
    const std::int32_t at = Target > First ? Target - Count : Target;
    pars.insert(pars.begin() + at, std::make_move_iterator(moved.begin()),
                std::make_move_iterator(moved.end()));
    const std::int32_t back = Target > First ? First : First + Count;
    RefreshParIndices(Doc, std::min(First, at));
    First = at;
    Target = back;
    for (std::int32_t p = First; p < First + Count; ++p) Doc.Par(p).ClearLines(false);
  }
  // Also needed when nothing moved: a block at the border of two stories can change its story by
  // the lengths alone. Exchanging the two story numbers prepares the way back.
  if (StoryChange) {
    Doc.StoryLen[static_cast<std::size_t>(FromStory)] -= Count;
    Doc.StoryLen[static_cast<std::size_t>(ToStory)] += Count;
    std::swap(FromStory, ToStory);
  }
  SetFlags(Doc, {kFlagListNumbersDirty, kFlagDocMapDirty, kFlagCollapsedRangesDirty,
                 kFlagSectionBoundsDirty, kFlagFieldListDirty});
  RestartSpellScan(Doc);
}

// ---- Shapes ---------------------------------------------------------------------------

void TSelShapesOperation::Undo() {
  // An assignment and not an exchange: the record keeps its list, and the same shapes are selected
  // in either direction.
  Doc.SelectedShapes = Shapes;
  Doc.SetFlag(kFlagKeepShapeSelection, true);
}

void TFormatShapeOperation::Undo() {
  std::swap(Shape.props, Props);
  // A floating shape's text wraps around it in the paragraphs that follow,
  // so they are laid out again however its own paragraph's lines come out.
  Doc.MarkRelayoutFrom(Paragraph);
  Doc.Par(Paragraph).ClearLines(false);
}

void TChangeShapeGraphicOperation::Undo() {
  // The picture is decoded again from its bytes when next drawn.
  std::swap(Shape.graphic, Graphic);
  Doc.RelayoutPar(Paragraph);
}

namespace {

// Positioned shapes have a place in the stacking order of their layer.
bool IsPositioned(const TShape& shape) { return shape.props.wrapType != kWrapInline; }

bool SameStackingLayer(const TShape& a, const TShape& b) {
  return InHeaderFooterLayer(a) == InHeaderFooterLayer(b);
}

}  // namespace

void TRemoveShapeFromZOrderOperation::Undo() {
  // The record holds no values to exchange, so the direction comes from the undo flag. Removing a
  // shape at 3 turns 1, 2, 4, 5 into 1, 2, 3, 4; undoing moves those from 3 upwards and gives 1,
  // 2, 4, 5. The shape's own zOrder must stay unchanged in between.
  const bool undoing = Doc.Flag(kFlagUndoing);
  const std::int32_t gap = Shape.props.zOrder;
  for (const auto& other : Doc.Shapes) {
    if (other.get() == &Shape || !IsPositioned(*other) || !SameStackingLayer(*other, Shape)) {
      continue;
    }
    std::int32_t& z = other->props.zOrder;
    if (undoing && z >= gap) {
      ++z;
    } else if (!undoing && z > gap) {
      --z;
    }
  }
}

void TChangeShapeZOrderOperation::Undo() {
  // The document's list keeps its order; the walk goes through a sorted copy.
  std::vector<TShape*> sorted;
  // Sorted before the shape gets its new order, so the walk meets the other shapes in the order
  // they had.
  for (const auto& shape : Doc.Shapes) sorted.push_back(shape.get());
  std::stable_sort(sorted.begin(), sorted.end(), [](const TShape* a, const TShape* b) {
    return CompareShapesForDrawing(*a, *b) < 0;
  });
  std::swap(Shape.props.zOrder, ZOrder);
  const std::int32_t placed = Shape.props.zOrder;
  const std::int32_t low = std::min(placed, ZOrder);
  const std::int32_t high = std::max(placed, ZOrder);
  // Renumbers the shapes between the old and the new place, leaving the new place free. With A to
  // D at 1 to 4, moving A to 4 gives B, C, D the numbers 1, 2, 3. Moving D to 1 skips 1 at once
  // and gives A, B, C the numbers 2, 3, 4. Shapes outside low to high are not touched.
  std::int32_t next = low;
  for (TShape* other : sorted) {
    if (other == &Shape || !IsPositioned(*other) || !SameStackingLayer(*other, Shape)) continue;
    std::int32_t& z = other->props.zOrder;
    if (z < low || z > high) continue;
    if (next == placed) ++next;
    z = next++;
  }
  const std::int32_t anchor = Shape.paragraph ? Shape.paragraph->Index() : -1;
  if (anchor >= 0) {
    Doc.MarkRelayoutFrom(anchor);
    Doc.Par(anchor).ClearLines(false);
  } else {
    // The shape's place is not known yet: everything may lie under it.
    RelayoutFromFirstPage(Doc);
  }
}

// ---- Table rows ------------------------------------------------------------------------

TFormatRowsOperation::TFormatRowsOperation(TDoc& document, const TRowFormatChange& change)
    : TSubOperation(document),
      rows_(change.rows),
      // A change of the cells moves the cell that covers the paragraph's
      // cell, if any, with it: the layout is redone from there.
      relayoutFrom_(CoveringCellPar(document, change.tableParagraph)),
      undoX_(change.undoX),
      undoY_(change.undoY),
      redoX_(change.redoX),
      redoY_(change.redoY),
      position_(change.position) {
  Check(change.formats.size() == change.rows.size(), "one new format per table row");
  for (std::size_t r = rows_.size(); r-- > 0;) {
    // Rows whose format would not change are not stored, which saves two whole row formats' worth
    // of exchanging. They remain in rows_ all the same, since the layout measures each of them
    // again.
    if (!SameRowRecord(change.formats[r], rows_[r]->format))
      rowFormats_.push_back({rows_[r], change.formats[r]});
  }
}

void TFormatRowsOperation::Undo() {
  Doc.MarkRelayoutFrom(relayoutFrom_);
  for (auto& [row, format] : rowFormats_) std::swap(row->format, format);
  // The layout measures the rows again.
  for (TTableRow* row : rows_) row->format.changed = 1;
  TPostActions& actions = Doc.PostActions();
  // Scroll positions are not exchanged: the record keeps one pair for undo and one for redo, and
  // the undo flag picks between them.
  const bool undoing = Doc.Flag(kFlagUndoing);
  actions.ScrollX = undoing ? undoX_ : redoX_;
  actions.ScrollY = undoing ? undoY_ : redoY_;
  actions.ScrollPos = position_;
  SetFlags(Doc, {kFlagListNumbersDirty});
}

// ---- Sections -------------------------------------------------------------------------

void TChangePageParamsOperation::Add(TSection& section, const TPageParams& page) {
  // Two parallel lists, one page setup per section. The record keeps a plain pointer, so the
  // section must outlive it.
  sections_.push_back(&section);
  pages_.push_back(page);
}

void TChangePageParamsOperation::Undo() {
  if (sections_.empty()) return;
  // Three flag states are pushed here and PopFlags(3) takes them back after the exchange; the
  // number has to follow if a push is added or removed.
  Doc.PushFlagOff(kFlagViewRefreshOn);
  Doc.PushFlag(kFlagNoRepaintOnZoom);
  Doc.PushFlag(kFlagWindowNotReady);
  // Read before the exchange, because pages_ holds the old values afterwards.
  const std::int8_t mirror = pages_.front().mirrorMargins;
  const std::int8_t facing = pages_.front().facingPages;
  for (std::size_t i = 0; i < sections_.size(); ++i) std::swap(sections_[i]->pageSetup, pages_[i]);
  Doc.PopFlags(3);
  SetFlags(Doc, {kFlagSectionBoundsDirty, kFlagSectionColumnsDirty});
  // Both settings apply to the whole document, so the first entry's values are given to every
  // section, including those the record does not list.
  for (auto& section : Doc.Sections) {
    section->pageSetup.mirrorMargins = mirror;
    section->pageSetup.facingPages = facing;
  }
  RelayoutFromFirstPage(Doc);
  Doc.PostActions().Selection.Assign(Doc.Selection);
}

void TFormatSectOperation::Add(TSection& section, const TSectFormat& format) {
  // A record handles either formats or page numberings. The check keeps sections_ parallel to the
  // list that Undo will index.
  Check(!Numbering, "section format added to a page-numbering record");
  sections_.push_back(&section);
  formats_.push_back(format);
}

void TFormatSectOperation::Add(TSection& section, const TPageNumbering& numbering) {
  Check(Numbering, "page numbering added to a section-format record");
  sections_.push_back(&section);
  numberings_.push_back(numbering);
}

void TFormatSectOperation::Undo() {
  if (sections_.empty()) return;
  // firstPar is valid only after the bounds are up to date. The layout restarts at the section
  // added first, so sections must be added in document order.
  Doc.UpdateSectionBounds();
  Doc.MarkRelayoutFrom(sections_.front()->firstPar);
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    TSection& section = *sections_[i];
    if (Numbering) {
      std::swap(section.pageNumberFormat, numberings_[i].format);
      std::swap(section.pageNumberStart, numberings_[i].start);
    } else {
      std::swap(section.format, formats_[i]);
    }
  }
  Doc.NotifyStateChanged();
}

void TExchangeSectFormattingOperation::Undo() {
  RelayoutFromFirstPage(Doc);
  // Only what describes the sections' look changes sides; the objects stay in the list and their
  // breaks in the text. Being symmetrical, the same exchange undoes itself.
  std::swap(First.format, Second.format);
  std::swap(First.pageSetup, Second.pageSetup);
  std::swap(First.headersFooters, Second.headersFooters);
  std::swap(First.pageNumberFormat, Second.pageNumberFormat);
  std::swap(First.pageNumberStart, Second.pageNumberStart);
  std::swap(First.footnoteOptions, Second.footnoteOptions);
  std::swap(First.endnoteOptions, Second.endnoteOptions);
}

TFormatNotesOperation::TFormatNotesOperation(TDoc& document, std::int32_t firstPar,
                                             std::int32_t lastPar)
    : TSubOperation(document),
      FootnoteRefFormat(document.FootnoteRefFormat),
      EndnoteRefFormat(document.EndnoteRefFormat) {
  TSection* first = &document.SectionOfPar(firstPar);
  TSection* last = &document.SectionOfPar(lastPar);
  // Collects the sections from the first paragraph's to the last one's, in the order they stand in
  // the text. Filled with the current options, the record changes nothing until its entries are
  // edited.
  auto at = std::find(document.SectionsByStart.begin(), document.SectionsByStart.end(), first);
  for (; at != document.SectionsByStart.end(); ++at) {
    Sections.push_back({*at, (*at)->footnoteOptions, (*at)->endnoteOptions});
    if (*at == last) break;
  }
}

void TFormatNotesOperation::Undo() {
  bool sectionsChanged = false;
  std::int32_t endnotePosition = 0;
  for (TSectionNotes& entry : Sections) {
    TSection& section = *entry.section;
    // Sections that already have the wanted options are passed over, so a record that changes
    // nothing causes no new layout. The endnote position that counts is that of the last section
    // changed.
    if (section.footnoteOptions == entry.footnotes && section.endnoteOptions == entry.endnotes)
      continue;
    std::swap(section.footnoteOptions, entry.footnotes);
    std::swap(section.endnoteOptions, entry.endnotes);
    sectionsChanged = true;
    endnotePosition = section.endnoteOptions.position;
  }
  if (sectionsChanged) {
    RelayoutFromFirstPage(Doc);
    // Where endnotes go is a setting of the whole document.
    for (auto& section : Doc.Sections) section->endnoteOptions.position = endnotePosition;
  }
  bool formatsChanged = false;
  // The pairs hold pointers, so the exchange below reaches the members themselves and not copies.
  for (auto [mine, theirs] : {std::pair{&FootnoteRefFormat, &Doc.FootnoteRefFormat},
                              std::pair{&EndnoteRefFormat, &Doc.EndnoteRefFormat}}) {
    if (SameCharFormat(*mine, *theirs)) continue;
    std::swap(*mine, *theirs);
    formatsChanged = true;
  }
  // Tells whether this run altered anything, in the sections or in the two reference formats.
  changed_ = sectionsChanged || formatsChanged;
  Doc.NotifyStateChanged();
}

void TConvertNotesOperation::Undo() {
  RelayoutFromFirstPage(Doc);
  for (TField* note : Notes) {
    // Turning footnotes into endnotes and back is its own inverse, so no old value is stored. The
    // paragraph with the reference mark is broken into lines again, as the mark may now look
    // different.
    note->noteKind = note->noteKind == kFootnote ? kEndnote : kFootnote;
    const TField* reference = note->linked;
    if (reference && reference->start.paragraph >= 0 &&
        reference->start.paragraph < Doc.ParCount()) {
      Doc.Par(reference->start.paragraph).ClearLines(false);
    }
  }
}

namespace {

TSectionState StateOf(const TSection& section) {
  // Must list the same members as ApplyState below; one left out in either would not be restored
  // by undo.
  return {section.format,          section.pageSetup,
          section.headersFooters,  {section.pageNumberFormat, section.pageNumberStart},
          section.footnoteOptions, section.endnoteOptions};
}

void ApplyState(TSection& section, const TSectionState& state) {
  section.format = state.format;
  section.pageSetup = state.pageSetup;
  section.headersFooters = state.headersFooters;
  section.pageNumberFormat = state.numbering.format;
  section.pageNumberStart = state.numbering.start;
  section.footnoteOptions = state.footnoteOptions;
  section.endnoteOptions = state.endnoteOptions;
}

}  // namespace

void TAssignSectOperation::MarkRelayout() {
  Doc.UpdateSectionBounds();
  // Either section may come first in the text, so the layout starts from the earlier of the two.
  Doc.MarkRelayoutFrom(std::min(Target.firstPar, Source.firstPar));
}

void TAssignSectOperation::Redo() {
  // Unlike the exchanging records, this one copies. The target's state is saved anew on each run
  // and Undo puts it back, while Source is only read.
  saved_ = StateOf(Target);
  ApplyState(Target, StateOf(Source));
  MarkRelayout();
}

void TAssignSectOperation::Undo() {
  ApplyState(Target, saved_);
  MarkRelayout();
}

void TChangeSectHeadersOperation::Undo() {
  std::swap(Section.headersFooters, Headers);
  Doc.UpdateSectionBounds();
  Doc.MarkRelayoutFrom(Section.firstPar);
  Doc.NotifyStateChanged();
}

void TChangeSectBreakOperation::Undo() {
  TSection* section = Doc.Par(Paragraph).EndingSection();
  Check(section != nullptr, "paragraph ends no section");
  // Brings firstPar up to date before it is read in the next line; the flag set at the end then
  // has the bounds worked out again for the new kind of break.
  Doc.UpdateSectionBounds();
  const std::int32_t sectionStart = section->firstPar;
  const std::int32_t old = section->format.breakType;
  section->format.breakType = BreakKind;
  // A continuous break, old or new, affects how the section's earlier pages are filled, so its
  // layout is redone from the start. Between two other kinds it is enough to start at the
  // paragraph with the break.
  Doc.MarkRelayoutFrom(old == kBreakContinuous || BreakKind == kBreakContinuous ? sectionStart
                                                                                : Paragraph);
  BreakKind = old;
  Doc.SetFlag(kFlagSectionBoundsDirty, true);
  Doc.NotifyStateChanged();
}

// ---- Range objects --------------------------------------------------------------------

TInsDelFieldOperation::TInsDelFieldOperation(TDoc& document, TField& field, std::uint8_t marks)
    : TSubOperation(document), Field(field), Marks(marks), Present(true) {
  Check(marks >= kMarkStart && marks <= kMarkBoth, "no range-object marks to handle");
}

// The record for a field that is not in the document yet: it owns the object until the first run
// inserts it. Field refers to the object and not to the pointer, so it stays good as ownership
// passes between the record and the document.
TInsDelFieldOperation::TInsDelFieldOperation(TDoc& document, std::unique_ptr<TField> field,
                                             const TDocPos& startPlace, const TDocPos& endPlace)
    : TSubOperation(document),
      Field(*field),
      Marks(kMarkBoth),
      StartPlace(startPlace),
      EndPlace(endPlace),
      Present(false),
      heldField_(std::move(field)) {}

// An object this record still holds leaves the document for good.
TInsDelFieldOperation::~TInsDelFieldOperation() {
  // While the object is in the document heldField_ is empty, so destroying the record then leaves
  // the link history alone.
  if (heldField_) RemoveFromLinkHistory(Doc, heldField_->Ref());
}

void TInsDelFieldOperation::Undo() {
  // Present says whether the marks are in the text now, and is flipped after each run. The
  // paragraphs are touched afterwards because Remove is what fills in the places.
  if (Present) {
    Remove();
  } else {
    Insert();
  }
  Present = !Present;
  TouchParagraphs();
  RestartSpellScan(Doc);
  Doc.SetFlag(kFlagFieldListDirty, true);
}

void TInsDelFieldOperation::TouchParagraphs() {
  // When one mark alone is handled, first and last are both its paragraph, since the other place
  // was not noted. With both marks the whole span between them is laid out again.
  const std::int32_t first = (Marks & kMarkStart) ? StartPlace.paragraph : EndPlace.paragraph;
  const std::int32_t last = (Marks & kMarkEnd) ? EndPlace.paragraph : StartPlace.paragraph;
  Doc.MarkRelayoutFrom(first);
  for (std::int32_t p = first; p <= last; ++p) {
    if (Marks == kMarkBoth || p == first || p == last) {
      ContentChanged(Doc.Par(p));
      Doc.Par(p).ClearLines(false);
    }
  }
}

// Finds the mark, notes its place and its rank among the marks standing
// there, and takes it out.
bool TInsDelFieldOperation::RemoveMark(std::uint8_t code, TDocPos& place, std::int32_t& rank) {
  const TDocPos hint = code == kTagFieldStart ? Field.start : Field.end;
  auto search = [&](std::int32_t p) {
    TPar& paragraph = Doc.Par(p);
    std::int32_t index = 0;
    std::int32_t marksHere = 0;
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.IsCharacter()) {
        ++index;
        // The rank counts range marks since the last character; format switches do not add to it.
        // Of three marks X, Y, Z at offset 4, Y has rank 1, and InsertMark later passes one mark
        // and puts Y back between X and Z.
        marksHere = 0;
        continue;
      }
      if (!IsFieldMarkCode(item.code)) continue;
      if (item.code == code && item.value == Field.Ref()) {
        const auto at = paragraph.content.begin() + static_cast<std::ptrdiff_t>(item.offset);
        paragraph.content.erase(at, at + kFormatChangeSize);
        place = MakePos(p, index);
        rank = marksHere;
        return true;
      }
      ++marksHere;
    }
    return false;
  };
  // The field's own position is tried first as the likely place. It may be out of date, so a miss
  // leads to a search of all the other paragraphs.
  if (hint.paragraph >= 0 && hint.paragraph < Doc.ParCount() && search(hint.paragraph)) return true;
  for (std::int32_t p = 0; p < Doc.ParCount(); ++p) {
    if (p != hint.paragraph && search(p)) return true;
  }
  return false;
}

void TInsDelFieldOperation::InsertMark(std::uint8_t code, const TDocPos& place, std::int32_t rank) {
  TPar& paragraph = Doc.Par(place.paragraph);
  // Starts directly behind the preceding character and passes as many range marks as the rank
  // says. It stops early at a character or another kind of tag, so a rank too high for the marks
  // now present does not carry it further.
  std::size_t at = ByteAfterChar(paragraph.content, place.offset);
  TContentWalker walker(paragraph.content, at);
  for (TStreamItem item; rank > 0 && walker.Next(item) && item.isTag && IsFieldMarkCode(item.code);
       --rank) {
    at = item.End();
  }
  InsertFormatChange(paragraph.content, at, code, Field.Ref());
}

void TInsDelFieldOperation::Remove() {
  bool found = true;
  // The end mark goes out first and Insert puts it back last, so each rank is used among the same
  // neighbours it was counted in. For an empty range the end has rank 1 behind its own start,
  // which must be there again before the end is placed.
  if (Marks & kMarkEnd) found = RemoveMark(kTagFieldEnd, EndPlace, EndRank) && found;
  if (Marks & kMarkStart) found = RemoveMark(kTagFieldStart, StartPlace, StartRank) && found;
  Check(found, "range-object mark not found in the document");
  // A record for a single mark changes the text only; the field object stays in the document's
  // list.
  if (Marks != kMarkBoth) return;
  if (WithShape && Field.kind == kFieldShapeAnchor && Field.shape) {
    TakeFromList(Doc.Shapes, Field.shape, heldShape_, shapeIndex_);
  }
  // If the object is not in the list, heldField_ stays empty and the later GiveBack does nothing.
  TakeFromList(Doc.Fields, &Field, heldField_, fieldIndex_);
}

void TInsDelFieldOperation::Insert() {
  if (Marks & kMarkStart) {
    InsertMark(kTagFieldStart, StartPlace, StartRank);
    // The field's own positions are set to where its marks now stand, since text may have moved
    // while it was out.
    Field.start = StartPlace;
  }
  if (Marks & kMarkEnd) {
    InsertMark(kTagFieldEnd, EndPlace, EndRank);
    Field.end = EndPlace;
  }
  if (Marks != kMarkBoth) return;
  GiveBack(Doc.Fields, heldField_, fieldIndex_, SIZE_MAX);
  GiveBack(Doc.Shapes, heldShape_, shapeIndex_, SIZE_MAX);
}

void TEditFieldOperation::Undo() {
  std::swap(Field.text, Text);
  Doc.SetFlag(kFlagFieldListDirty, true);
}

void TChangeFieldPropsOperation::Undo() {
  // Type and text are exchanged together so that they fit each other in both directions. Unlike
  // TEditFieldOperation, this sets no flag for the field list.
  std::swap(Field.fieldType, FieldType);
  std::swap(Field.text, Text);
}

}  // namespace qm
