// Section settings changed as undoable records, and applied to a scope.
#include "editing/SectionWorkers.h"

#include <algorithm>
#include <memory>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "document/ContentStream.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "document/TableRows.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "layout/SelectionState.h"

namespace qm {
namespace {

bool Defined8(std::int8_t value) { return value != static_cast<std::int8_t>(0x80); }

// The new format of one section under a FormatSections request.
TSectFormat RequestedSectFormat(TDoc& document, const TSection& section,
                                const TSectFormat& request) {
  const TSectFormat& current = section.format;
  TSectFormat format = request.columnCount == kUndefined ? current : request;
  const TPageParams& page = document.PageSetupSectionOf(section.firstPar).pageSetup;
  if (request.equalColumns == kUndefined) {
    format.equalColumns = current.equalColumns;
  } else if (request.equalColumns == -1) {
    const bool equalNow = ColumnCountOf(current) >= 2 && current.equalColumns != 0;
    format.equalColumns = equalNow ? 1 : 0;
    if (!equalNow) ExpandColumnWidths(format, page);
  } else {
    format.equalColumns = request.equalColumns;
    // Unequal columns start from the widths the equal ones had.
    if (request.equalColumns == 0 && request.columnCount == kUndefined &&
        current.equalColumns != 0) {
      ExpandColumnWidths(format, page);
    }
  }
  if (request.separatorLine == kUndefined) format.separatorLine = current.separatorLine;
  format.breakType = request.breakType == 255 ? current.breakType : request.breakType;
  return format;
}

bool SameSectFormat(const TSectFormat& a, const TSectFormat& b) {
  return a.breakType == b.breakType && a.separatorLine == b.separatorLine && SameColumnLayout(a, b);
}

bool BeginsWithSectionBreak(const TPar& paragraph) {
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && item.code == kTagSectionBreak) return true;
    if (item.IsCharacter()) return false;
  }
  return false;
}

std::int32_t LastMainPar(TDoc& document) { return document.StoryEnd(kStoryMain); }

TDocRange WholeMainText(TDoc& document) {
  const std::int32_t last = LastMainPar(document);
  return {MakePos(0, 0), MakePos(last, document.Par(last).length - 1)};
}

std::int32_t IndexByStart(TDoc& document, const TSection& section) {
  const auto& list = document.SectionsByStart;
  return static_cast<std::int32_t>(std::find(list.begin(), list.end(), &section) - list.begin());
}

// The values of a page setup whose change moves text to other pages.
bool ChangesPageGeometry(const TPageParams& change, const TPageParams& page) {
  for (auto member :
       {&TPageParams::pageWidth, &TPageParams::pageHeight, &TPageParams::leftMargin,
        &TPageParams::rightMargin, &TPageParams::topMargin, &TPageParams::bottomMargin,
        &TPageParams::headerDistance, &TPageParams::footerDistance}) {
    if (change.*member != kUndefined && change.*member != page.*member) return true;
  }
  for (auto member : {&TPageParams::landscape, &TPageParams::titlePage}) {
    if (Defined8(change.*member) && change.*member != page.*member) return true;
  }
  return false;
}

// A page geometry changed within the target: the continuous breaks around
// it would put two page setups on one page, so they start new pages.
void BreakPagesAroundTarget(TDoc& document, const TDocRange& target) {
  document.UpdateSectionBounds();
  const TSection& first = document.SectionOfPar(target.start.paragraph);
  const std::int32_t firstIndex = IndexByStart(document, first);
  if (firstIndex > 0) {
    const TSection& before = *document.SectionsByStart[static_cast<std::size_t>(firstIndex - 1)];
    if (before.format.breakType == kBreakContinuous) {
      ChangeSectionBreak(document, before.lastPar, kBreakNextPage);
    }
  }
  document.UpdateSectionBounds();
  const TSection& last = document.SectionOfPar(target.end.paragraph);
  const bool isLast = IndexByStart(document, last) + 1 >=
                      static_cast<std::int32_t>(document.SectionsByStart.size());
  if (!isLast && last.format.breakType == kBreakContinuous) {
    ChangeSectionBreak(document, last.lastPar, kBreakNextPage);
  }
}

void ApplyPageSetup(TDoc& document, const TDocRange& target, const TPageParams& change) {
  bool geometry = false;
  for (TSection* section : document.SectionsOfFragment(nullptr, target)) {
    geometry |= ChangesPageGeometry(change, section->pageSetup);
  }
  ChangePageParams(document, change, &target);
  if (geometry) BreakPagesAroundTarget(document, target);
}

// "This point forward": from the caret to the end of the main text, the
// caret's section split there unless the caret starts it.
TDocRange FromCaretTarget(TDoc& document) {
  TDocPos start = document.Caret;
  // A table is divided between whole rows.
  if (IsTablePar(document, start.paragraph)) {
    start = MakeParStartPos(RowFirstPar(document, start.paragraph));
    document.Caret = start;
  }
  const TSection& section = document.SectionOfPar(start.paragraph);
  if (start.offset > 0 || section.firstPar < start.paragraph) {
    start = InsertContinuousSectionBreak(document, start);
  }
  const std::int32_t last = LastMainPar(document);
  return {start, MakePos(last, document.Par(last).length - 1)};
}

// "Selected text": the range becomes a section of its own.
TDocRange SelectedTextTarget(TDoc& document, TDocRange range) {
  TDocPos s = range.start;
  TDocPos e = range.end;
  const TSection& section = document.SectionOfPar(s.paragraph);
  if (s.offset > 0 || section.firstPar < s.paragraph) {
    if (s.offset == 0) {
      const TDocPos next = InsertContinuousSectionBreak(document, s);
      e.paragraph += next.paragraph - s.paragraph;
      s = next;
    } else {
      const std::int32_t lastChar = document.Par(s.paragraph).length - 1;
      const bool beforeLast = s.offset < lastChar;
      if (beforeLast) {
        if (e.paragraph == s.paragraph) e.offset -= s.offset;
        e.paragraph += 1;
      } else if (e.paragraph == s.paragraph) {
        e = MakeParStartPos(s.paragraph + 1);
      }
      InsertContinuousSectionBreak(document, s);
      s = MakeParStartPos(s.paragraph + 1);
    }
  }
  document.UpdateSectionBounds();
  const TPar& endPar = document.Par(e.paragraph);
  const bool atSectionEnd =
      e.offset >= endPar.length - 1 && document.SectionOfPar(e.paragraph).lastPar == e.paragraph;
  if (!atSectionEnd) InsertContinuousSectionBreak(document, e);
  document.Caret = s;
  return {s, e};
}

// Sections begin and end between table rows.
void WidenToTableRows(TDoc& document, TCompoundFragment& fragment) {
  for (int i = 0; i < fragment.Count(); ++i) {
    TDocRange& range = fragment.Range(i);
    if (IsTablePar(document, range.start.paragraph))
      range.start = RowRange(document, range.start.paragraph).start;
    if (IsTablePar(document, range.end.paragraph))
      range.end = RowRange(document, range.end.paragraph).end;
  }
}

TDocRange TargetOf(TDoc& document, int scope, const TDocRange* explicitRange,
                   const TDocRange& range) {
  if (explicitRange) return *explicitRange;
  switch (scope) {
    case kScopeWholeDocument:
      return WholeMainText(document);
    case kScopeFromCaret:
      return FromCaretTarget(document);
    case kScopeSelectedText:
      return SelectedTextTarget(document, range);
    case kScopeThisSection: {
      const TDocPos start =
          MakeParStartPos(document.SectionOfPar(document.Caret.paragraph).firstPar);
      return {start, MakePos(start.paragraph, 1)};
    }
    default:
      return range;
  }
}

// ---- Command workers ----

// 27: request = data, range = A (the selection when none).
std::uint32_t FormatSectionsWorker(TDoc& document, const TCommandArgs& args) {
  const auto* request = static_cast<const TSectFormat*>(args.data);
  Check(request != nullptr, "section command without its request");
  const auto* range = ArgPointer<const TDocRange>(args.a);
  if (range) {
    FormatSections(document, *range, *request);
    return 0;
  }
  for (const TDocRange& part : document.Selection.Ranges()) {
    FormatSections(document, part, *request);
  }
  return 0;
}

// 82: separators = A's low byte.
std::uint32_t NoteSeparatorWorker(TDoc& document, const TCommandArgs& args) {
  SetNoteSeparator(document, LowByte(args.a));
  return 0;
}

}  // namespace

void FormatSections(TDoc& document, const TDocRange& range, const TSectFormat& request) {
  auto record = std::make_unique<TFormatSectOperation>(document, false);
  bool changed = false;
  for (TSection* section : document.SectionsOfFragment(nullptr, range)) {
    const TSectFormat format = RequestedSectFormat(document, *section, request);
    if (SameSectFormat(format, section->format)) continue;
    record->Add(*section, format);
    changed = true;
  }
  if (!changed) return;
  TSubOperation::Execute(std::move(record));
  document.SavePostSelection();
}

void ChangeSectHeaders(TDoc& document, TSection& section,
                       const std::array<TField*, kHeaderFooterSlots>& headers) {
  if (section.headersFooters == headers) return;
  TSubOperation::Execute(std::make_unique<TChangeSectHeadersOperation>(document, section, headers));
}

void FormatNotes(TDoc& document, const TDocRange& range, const TNotesRequest& request) {
  auto formatMarks = [&](std::uint8_t noteKind, const TFontFormat& format,
                         const TFontFormat& current) {
    if (SameCharFormat(format, current)) return;
    std::vector<TField*> marks;
    for (const auto& field : document.Fields) {
      const TField* note = field->kind == kFieldNoteReference ? field->linked
                           : field->kind == kFieldNoteMark    ? field.get()
                                                              : nullptr;
      if (!note) continue;
      const bool ofKind = field->kind == kFieldNoteReference
                              ? note->noteKind == noteKind
                              : document.StoryOfPar(field->start.paragraph) ==
                                    (noteKind == kEndnote ? kStoryEndnotes : kStoryFootnotes);
      if (ofKind) marks.push_back(field.get());
    }
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
      const TDocRange marked = (*it)->Range();
      FormatFont(document, nullptr, &marked, format);
    }
  };
  formatMarks(kFootnote, request.footnoteRefFormat, document.FootnoteRefFormat);
  formatMarks(kEndnote, request.endnoteRefFormat, document.EndnoteRefFormat);

  auto record =
      std::make_unique<TFormatNotesOperation>(document, range.start.paragraph, range.end.paragraph);
  for (auto& entry : record->Sections) {
    entry.footnotes = request.footnotes;
    entry.endnotes = request.endnotes;
  }
  record->FootnoteRefFormat = request.footnoteRefFormat;
  record->EndnoteRefFormat = request.endnoteRefFormat;
  record->Redo();
  if (!record->Changed()) return;
  document.AddSubOperation(std::move(record));
  document.SavePostSelection();
}

void SetNoteSeparator(TDoc& document, std::uint8_t separators) {
  if (document.NoteSeparators == separators) return;
  TSubOperation::Execute(std::make_unique<TNoteSeparatorOperation>(document, separators));
  document.SavePostSelection();
}

void ChangeSectionBreak(TDoc& document, std::int32_t paragraph, std::int32_t breakKind) {
  const TSection* section = document.Par(paragraph).EndingSection();
  if (!section || section->format.breakType == breakKind) return;
  TSubOperation::Execute(
      std::make_unique<TChangeSectBreakOperation>(document, paragraph, breakKind));
}

TDocPos InsertContinuousSectionBreak(TDoc& document, TDocPos position) {
  if (position.offset >= document.Par(position.paragraph).length) {
    position = MakeParStartPos(position.paragraph + 1);
  }
  const std::int32_t p = position.paragraph;
  const std::int32_t length = document.Par(p).length;
  const bool inTable = IsTablePar(document, p);
  // A row-end paragraph cannot take the break: the break stays in a
  // paragraph of its own, out of the table.
  const bool afterRow = position.offset == 0 && IsTablePar(document, p - 1);
  const TParFormat remembered = document.Par(position.offset == 0 && p > 0 ? p - 1 : p).format;

  static constexpr char16_t kContinuousBreak[] = {kSectionBreakLead, 0, kBreakContinuous};
  document.PushFlag(kFlagKeepCallerLanguage);
  InsertText(document, std::u16string_view(kContinuousBreak, 3), position,
             inTable ? std::uint32_t{kInsertBreaksInTables} : 0u);
  document.PopFlag();
  const TDocRange par{MakePos(p, 0), MakePos(p, 0)};
  if (inTable) FormatPars(document, nullptr, &par, remembered);
  if (afterRow) {
    TParFormat outside = AllUndefinedParFormat();
    SetAttr(outside, kParTableLevel, 0);
    FormatPars(document, nullptr, &par, outside);
    ClearTableCaches(document);
    return MakeParStartPos(p + 1);
  }

  if (position.offset == 0 && p > 0) {
    // The break stands alone in a paragraph: join it to the one before.
    if (document.Par(p - 1).EndingSection() != nullptr) return MakeParStartPos(p + 1);
    const std::int32_t last = document.Par(p - 1).length - 1;
    DeleteRange(document, nullptr, MakePos(p - 1, last), MakePos(p - 1, last + 1), 0);
    return MakeParStartPos(p);
  }
  if (position.offset == length - 1) {
    // The paragraph's own mark was left alone after the break.
    const std::int32_t next = p + 1;
    if (!BeginsWithSectionBreak(document.Par(next))) {
      DeleteRange(document, nullptr, MakePos(next, 0), MakePos(next, 1), 0);
    }
  }
  return MakeParStartPos(p + 1);
}

int GetScopeChoices(TDoc& document, std::vector<int>* choices, std::uint8_t allowed) {
  int preselected = -1;
  auto add = [&](int choice) {
    if (choices) choices->push_back(choice);
    if (preselected < 0 && (allowed & (1u << choice))) preselected = choice;
  };
  const bool severalSections = document.Sections.size() > 1;
  if (HasSelection(document)) {
    const auto touched = document.SectionsOfFragment(&document.Selection, {});
    if (touched.size() > 1) allowed &= static_cast<std::uint8_t>(~(1u << kScopeSelectedText));
    const TDocRange& last = document.Selection.LastRange();
    const bool wholeText = document.Selection.Count() == 1 && last.start.paragraph == 0 &&
                           last.start.offset == 0 && last.end.paragraph == LastMainPar(document) &&
                           last.end.offset >= document.Par(last.end.paragraph).length - 1;
    if (document.StoryOfPar(last.end.paragraph) == kStoryMain && !wholeText) {
      add(kScopeSelectedText);
    }
    if (severalSections) add(touched.size() == 1 ? kScopeThisSection : kScopeSelectedSections);
  } else {
    if (severalSections) add(kScopeThisSection);
    const TDocPos& caret = document.Caret;
    if ((caret.paragraph > 0 || caret.offset > 0) &&
        document.StoryOfPar(caret.paragraph) == kStoryMain) {
      add(kScopeFromCaret);
    }
  }
  add(kScopeWholeDocument);
  return preselected < 0 ? 0 : preselected;
}

bool ApplySectionFormat(TDoc& document, int scope, const TDocRange* explicitRange,
                        const TSectionFormatting& formatting) {
  static constexpr std::uint8_t kKinds[] = {kOpChangePageSettings, kOpFormatSections, kOpNotes};
  Check(formatting.what >= 0 && formatting.what <= 2, "unknown section formatting");
  document.BeginEdit();
  auto operation = document.BeginOperation(kKinds[formatting.what]);
  TCompoundFragment copy;
  copy.Assign(document.Selection);
  if (scope == kScopeSelectedText) {
    WidenToTableRows(document, copy);
    copy.Normalize();
    Deselect(document);
  }
  for (int i = copy.Count() - 1; i >= 0; --i) {
    const TDocRange target = TargetOf(document, scope, explicitRange, copy.Range(i));
    document.SetFlag(kFlagTypingFormatLocked, false);
    switch (formatting.what) {
      case kApplySectionLayout:
        FormatSections(document, target, formatting.layout);
        break;
      case kApplyNoteOptions:
        FormatNotes(document, target, formatting.notes);
        break;
      default:
        ApplyPageSetup(document, target, formatting.pageSetup);
        break;
    }
    // The other scopes name one target whatever the selection holds.
    if (explicitRange || scope < kScopeSelectedText || scope == kScopeThisSection) break;
  }
  document.EndOperation();
  const bool changed = operation->Changed();
  if (changed && document.ForEditing()) {
    document.UpdateAfterOperation();
    document.CommitOperation(std::move(operation));
  }
  document.EndEdit();
  return changed;
}

void InstallSectionWorkers() {
  SetCommandWorker(dcFormatSections, FormatSectionsWorker);
  SetCommandWorker(dcNoteSeparator, NoteSeparatorWorker);
}

}  // namespace qm
