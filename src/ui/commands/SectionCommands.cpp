// The section and page-number commands of the object range.
#include "ui/commands/SectionCommands.h"

#include <algorithm>
#include <memory>

#include "core/Errors.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/InsertDelete.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/SelectionFacts.h"

namespace qm {

namespace {

// Carries out the section and page-number commands by their numbers: ExecuteSectionCommand sends
// the break kinds through one span test and the rest through a switch, and answers false for other
// numbers. Commands of the sections panel first close header and footer editing, then take their
// section from the place highlighted in the command context. That place is an index into
// SectionsByStart, so the section bounds are refreshed before a place is read or looked up.
// Merging, breaks and numbering go through PerformCommand, while deletion builds its own operation
// because it combines several edits into one undo step.
enum : std::int32_t {
  kCmdColumns = 15600,
  kCmdMergeIntoPrevious = 15641,
  kCmdMergeIntoNext = 15642,
  kCmdSectionProperties = 15643,
  kCmdContinuousBreak = 15650,
  kCmdOddPageBreak = 15653,
  kCmdGoToSection = 15660,
  kCmdSelectHighlightedSection = 15661,
  kCmdMergeWithPrevious = 15662,
  kCmdMergeWithNext = 15663,
  kCmdDeleteSection = 15664,
  kCmdGoToSectionStart = 15675,
  kCmdPageNumberFormat = 15700,
  kCmdInsertPageNumbers = 15750,
};

constexpr std::int32_t kSoundSectionDeleted = 2300;

// The section's place in the document's sections ordered by first paragraph.
int PlaceOf(TDoc& doc, const TSection& section) {
  const auto& sections = doc.SectionsByStart;
  const auto at = std::find(sections.begin(), sections.end(), &section);
  Check(at != sections.end(), "a section outside its document's list");
  return static_cast<int>(at - sections.begin());
}

// Bounds are refreshed before the lookup because a break inserted just before this call changes
// which section holds the caret, and PlaceOf fails its check for a section that is not in the
// list.
void HighlightCaretSection(TDoc& doc) {
  doc.UpdateSectionBounds();
  CommandContext().HighlightSection(doc, PlaceOf(doc, doc.SectionOfPar(doc.Caret.paragraph)));
}

// The section highlighted in the sections panel, which the enabled rules
// require.
int HighlightedPlace(TDoc& doc) {
  doc.UpdateSectionBounds();
  const int place = CommandContext().Panels().highlightedSection;
  Check(place >= 0 && place < static_cast<int>(doc.SectionsByStart.size()),
        "a sections panel command without a highlighted section");
  return place;
}

// Does no range check of its own: the places passed in come from HighlightedPlace or were compared
// with the list's bounds by the caller.
TSection& SectionAt(TDoc& doc, int place) {
  return *doc.SectionsByStart[static_cast<std::size_t>(place)];
}

void AssignSection(TDoc& doc, TSection& target, TSection& source) {
  PerformCommand(doc, dcAssignSection, &target, PointerArg(&source));
}

void FocusSectionWindow(TDoc& doc) {
  if (IDocWindow* window = WindowOf(doc)) window->BringToFront();
}

// ---- The sections panel ----

void GoToHighlightedSection(TDoc& doc, std::int32_t command) {
  CloseHeaderFooterIfOpen();
  const TSection& section = SectionAt(doc, HighlightedPlace(doc));
  // With the caret already in the section, "go to section" keeps it where it is and just raises
  // the window, while "go to section start" still moves it. For a section of paragraphs 10 to 20
  // and a caret in 14, the first leaves 14 and the second goes to 10.
  const bool inside =
      doc.Caret.paragraph >= section.firstPar && doc.Caret.paragraph <= section.lastPar;
  if (command == kCmdGoToSection && inside) {
    FocusSectionWindow(doc);
    return;
  }
  {
    // Holds back scrolling while the caret moves, so that the one scroll happens below, after the
    // flag is released.
    const TFlagScope noScroll(doc, kFlagNoScrollToCaret);
    SetCaret(doc, MakeParStartPos(section.firstPar), kCaretCollapseSelection | kCaretStampTime);
  }
  ScrollToCaret(doc, kScrollOrdinary);
  FocusSectionWindow(doc);
}

void SelectHighlightedSection(TDoc& doc) {
  CloseHeaderFooterIfOpen();
  const TSection& section = SectionAt(doc, HighlightedPlace(doc));
  const TDocRange range{MakeParStartPos(section.firstPar), ParEndPos(doc, section.lastPar)};
  {
    // Both flags cover the caret move, the scroll and the selecting, so the intermediate states
    // are not painted. They are released at the end of this block, before Repaint draws the
    // result.
    const TFlagScope painting(doc, kFlagPaintingSuspended);
    const TFlagScope quiet(doc, kFlagSelectionRepaintHeld);
    SetCaret(doc, range.start, kCaretCollapseSelection);
    ScrollToCaret(doc, kScrollOrdinary);
    SelectRange(doc, range, 0);
  }
  Repaint(doc);
  // Passes no collapse flag, since the selection made above has to survive this caret move.
  SetCaret(doc, doc.Selection.Range(0).start, 0);
  FocusSectionWindow(doc);
}

void MergeHighlightedSection(TDoc& doc, std::int32_t command) {
  CloseHeaderFooterIfOpen();
  const int place = HighlightedPlace(doc);
  // The first section has no previous one and the last no next one: place 0 gives -1, which the
  // check below stops before SectionAt would index with it.
  const int other = command == kCmdMergeWithPrevious ? place - 1 : place + 1;
  Check(other >= 0 && other < static_cast<int>(doc.SectionsByStart.size()),
        "a section merged with a neighbour it lacks");
  AssignSection(doc, SectionAt(doc, place), SectionAt(doc, other));
}

// The highlighted section goes with its text, as one step. The last section
// takes its break from the section before it, whose text stays as it looks:
// the two exchange their settings first, since the section that stays is
// the one that carries no break.
void DeleteHighlightedSection(TDoc& doc) {
  CloseHeaderFooterIfOpen();
  const int place = HighlightedPlace(doc);
  const bool last = place + 1 == static_cast<int>(doc.SectionsByStart.size());
  // A document keeps at least one section: with a single one, place is 0 and last is true, so the
  // check fails before the edit begins.
  Check(!last || place > 0, "the only section deleted");
  doc.BeginEdit();
  auto operation = doc.BeginOperation(kOpDeleteText);
  TSection& section = SectionAt(doc, place);
  TDocPos start = MakeParStartPos(section.firstPar);
  TDocPos end = ParEndPos(doc, section.lastPar);
  if (last) {
    TSection& previous = SectionAt(doc, place - 1);
    // A paragraph end typed before the previous section's break leaves the
    // break alone in a paragraph that goes with the deleted text.
    const std::int32_t breakPar = section.firstPar - 1;
    // The position just before the paragraph's final character. If the section starts at paragraph
    // 12 and paragraph 11 has length 5, this is offset 4 of 11; after the insertion 11 ends there,
    // the break stands alone in 12, and the section's old text starts at 13.
    const TDocPos beforeBreak = MakePos(breakPar, doc.Par(breakPar).length - 1);
    SetCaret(doc, beforeBreak, kCaretCollapseSelection | kCaretNoRefresh);
    InsertText(doc, u"\r", beforeBreak, 0);
    // The inserted paragraph end shifts the section's paragraphs by one, so the bounds are read
    // anew before the end of the range is taken from lastPar. The start moves to the paragraph
    // that now holds the break alone, 12 in the example above.
    doc.UpdateSectionBounds();
    start = MakeParStartPos(breakPar + 1);
    end = ParEndPos(doc, section.lastPar);
    // Executed inside the operation opened above, so that undoing brings back the exchanged
    // settings together with the text.
    TSubOperation::Execute(
        std::make_unique<TExchangeSectFormattingOperation>(doc, previous, section));
  }
  DeleteRange(doc, nullptr, start, end, kDeleteKeepFinalMark | kDeleteKeepSectionHeaders);
  doc.EndOperation();
  // The selection is saved and the document updated before the operation is handed over, because
  // the move gives up ownership of it. An operation that changed nothing is dropped without an
  // undo step, and EndEdit still closes the BeginEdit above.
  if (operation->Changed() && doc.ForEditing()) {
    doc.SavePostSelection();
    doc.UpdateAfterOperation();
    doc.CommitOperation(std::move(operation));
  }
  doc.EndEdit();
  CommandContext().PlaySoundEvent(kSoundSectionDeleted);
  FocusSectionWindow(doc);
}

// ---- Page numbers ----

// The section of the page whose header or footer is edited, else that of
// the first selected paragraph.
TSection& NumberedSection(TDoc& doc) {
  // Needs header or footer editing, a layout and a known page. If the page yields no section, the
  // choice falls through to the selection's first paragraph.
  if (doc.EditedHeaderFooter && doc.LayoutState && doc.EditedPage != kNone) {
    if (TSection* section = doc.LayoutState->PageSection(doc.EditedPage)) return *section;
  }
  return doc.SectionOfPar(FirstSelectedParagraph(doc));
}

void FormatPageNumbers(TDoc& doc) {
  const TSection& section = NumberedSection(doc);
  // The dialog works on this copy of the format and start number, so when it answers false the
  // function returns without performing a command.
  TPageNumbering numbering{section.pageNumberFormat, section.pageNumberStart};
  const auto& dialog = ObjectDialogs().pageNumberFormat;
  Check(static_cast<bool>(dialog), "page numbering format without its dialog");
  if (!dialog(doc, numbering)) return;
  PerformCommand(doc, dcPageNumbers, &numbering);
}

}  // namespace

bool ExecuteSectionCommand(TDoc& target, std::int32_t command) {
  TDoc& doc = target;
  if (InCommandSpan(command, kCmdContinuousBreak, kCmdOddPageBreak)) {
    // The last argument is the kind of break, counted from the continuous one: 15650 gives 0 and
    // 15653 gives 3. The four numbers must therefore stay consecutive and in this order.
    PerformCommand(doc, dcSectionBreak, nullptr, doc.Caret.paragraph,
                   command - kCmdContinuousBreak);
    HighlightCaretSection(doc);
    return true;
  }
  switch (command) {
    case kCmdColumns: {
      const auto& dialog = ObjectDialogs().columns;
      Check(static_cast<bool>(dialog), "columns without their dialog");
      dialog(doc);
      return true;
    }
    case kCmdMergeIntoPrevious:
    case kCmdMergeIntoNext: {
      doc.UpdateSectionBounds();
      TSection& own = doc.SectionOfPar(doc.Caret.paragraph);
      // The section after the break is found through the paragraph after the caret's, so one must
      // exist. The two merge commands differ in which of the pair is the target and which the
      // source.
      Check(doc.Caret.paragraph + 1 < doc.ParCount(), "a section break after the last paragraph");
      TSection& next = doc.SectionOfPar(doc.Caret.paragraph + 1);
      if (command == kCmdMergeIntoPrevious) {
        AssignSection(doc, next, own);
      } else {
        AssignSection(doc, own, next);
      }
      return true;
    }
    case kCmdSectionProperties:
      HighlightCaretSection(doc);
      CommandContext().ShowSectionsPanel();
      return true;
    case kCmdGoToSection:
    case kCmdGoToSectionStart:
      GoToHighlightedSection(doc, command);
      return true;
    case kCmdSelectHighlightedSection:
      SelectHighlightedSection(doc);
      return true;
    case kCmdMergeWithPrevious:
    case kCmdMergeWithNext:
      MergeHighlightedSection(doc, command);
      return true;
    case kCmdDeleteSection:
      DeleteHighlightedSection(doc);
      return true;
    case kCmdPageNumberFormat:
      FormatPageNumbers(doc);
      return true;
    case kCmdInsertPageNumbers:
      InsertPageNumbers(doc);
      return true;
    default:
      return false;
  }
}

}  // namespace qm
