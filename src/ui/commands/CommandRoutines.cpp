// The routines the command handlers share: mouse modes, the Format Brush's
// upkeep, deleting the selection and the refresh of documents after a command.
#include "ui/commands/CommandRoutines.h"

#include <algorithm>

#include "core/AttrAccess.h"
#include "core/ProgramState.h"
#include "core/text/CharClasses.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/Typing.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/SelectionFacts.h"

namespace qm {

namespace {

// The mode is wrapped in a type of its own because ProgramState() is asked for its parts by type.
struct TCurrentMouseMode {
  TMouseMode mode = kMouseModeNone;
};

// Returns a reference into the program state, so an assignment to the result changes the mode that
// MouseMode() reports everywhere.
TMouseMode& CurrentMouseMode() { return ProgramState().Part<TCurrentMouseMode>().mode; }

// A character format counts as defined as soon as one slot differs from kUndefined; with every
// slot undefined there is nothing to copy.
bool CharFormatDefined(const TFontFormat& format) {
  return std::any_of(format.slots.begin(), format.slots.end(),
                     [](std::int32_t slot) { return slot != kUndefined; });
}

// Reads the attributes through GetAttr one by one and stops at the first that is defined.
bool ParFormatDefined(const TParFormat& format) {
  for (int attribute = 0; attribute < kParAttrCount; ++attribute) {
    if (GetAttr(format, attribute) != kUndefined) return true;
  }
  return false;
}

// A selected character is a word character.
bool SelectionHoldsWordChar(const TDoc& document) {
  for (const TDocRange& range : document.Selection.Ranges()) {
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
      const TParText text = document.Par(p).GetText();
      // The start offset limits only the first paragraph and the end offset only the last; those
      // between are read whole. A range from paragraph 2, offset 5, to paragraph 4, offset 3,
      // reads paragraph 2 from 5 on, all of paragraph 3 and characters 0 to 2 of paragraph 4.
      const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
      const std::int32_t to = p == range.end.paragraph ? range.end.offset : text.Length();
      // Both limits are clamped to the text, so an offset past its end reads nothing beyond it.
      for (std::int32_t i = std::max(0, from); i < std::min(to, text.Length()); ++i) {
        // The space and the control characters below it are ruled out before the character class
        // is asked.
        if (text[i] > u' ' && !IsNonWordChar(text[i])) return true;
      }
    }
  }
  return false;
}

// The single range runs from the start of a paragraph after the first to
// the end of a paragraph before its story's end, between two different
// tables.
bool BetweenTwoTables(const TDoc& document, const TDocRange& range) {
  const std::int32_t before = range.start.paragraph - 1;
  const std::int32_t after = LastSelectedParagraph(document) + 1;
  if (range.start.offset != 0 || before < 0) return false;
  const int story = document.StoryOfPar(range.start.paragraph);
  if (after > document.StoryEnd(story)) return false;
  // A range can end after a paragraph in two ways. With tables in paragraphs 0 to 4 and 6 to 9 and
  // paragraph 5 as the last selected, "after" is 6: an end at paragraph 6, offset 0, passes the
  // first test, and an end in paragraph 5 at or past its length passes the second.
  const bool endsAtParagraphEnd =
      range.end.offset == 0 ? range.end.paragraph == after
                            : range.end.offset >= document.Par(range.end.paragraph).length;
  if (!endsAtParagraphEnd || !IsTablePar(document, before) || !IsTablePar(document, after)) {
    return false;
  }
  // Two table paragraphs may belong to one table; comparing the first paragraphs of their tables
  // tells the cases apart.
  return TableFirstPar(document, before) != TableFirstPar(document, after);
}

// True when the range begins at offset 0 of the story's first paragraph and reaches at least the
// length of its last one; an end one character short of that fails.
bool CoversStory(const TDoc& document, const TDocRange& range) {
  const int story = document.StoryOfPar(range.start.paragraph);
  const std::int32_t last = document.StoryEnd(story);
  return range.start.paragraph == document.StoryStart(story) && range.start.offset == 0 &&
         range.end.paragraph == last && range.end.offset >= document.Par(last).length;
}

// Takes the colour of the mode out of the brush: Highlight the highlight,
// Font color the font colour.
void ExcludeFromBrush(TMouseMode mode) {
  TFontFormat& brush = FormatBrush().charFormat;
  const int slot = mode == kMouseModeHighlight ? kCharHighlight : kCharColor;
  // A colour that is already absent costs no redraw.
  if (brush[slot] == kUndefined) return;
  brush[slot] = kUndefined;
  CommandContext().UpdateUiNow();
  RepaintToolbars();
  // Comes after the slot is cleared, because it looks at what the brush still carries: with other
  // formats left the style name is dropped, but if this colour was the last format the name stays.
  RefreshFormatBrushStyle();
}

// The brush takes the selection's formats (and the rows of a table
// selection); without a paragraph mark selected it carries no paragraph
// format.
void LoadFormatBrush(TDoc& document) {
  TFormatBrushState& brush = FormatBrush();
  // Starts from an empty record so that rows, a paragraph format or a style name from an earlier
  // copy cannot linger when the new selection supplies none.
  brush = TFormatBrushState{};
  brush.charFormat = CharFormatOfFragment(document, document.Selection);
  // One range is enough. It holds a mark when it crosses into a later paragraph or ends at or past
  // the paragraph's length: with length 10, an end offset of 10 counts and 9 does not.
  const bool parMarkSelected =
      std::any_of(document.Selection.Ranges().begin(), document.Selection.Ranges().end(),
                  [&](const TDocRange& range) {
                    return range.end.paragraph > range.start.paragraph ||
                           range.end.offset >= document.Par(range.end.paragraph).length;
                  });
  if (parMarkSelected) {
    brush.parFormat = ParFormatOfFragment(document, document.Selection);
  }
  const std::int32_t first = FirstSelectedParagraph(document);
  // Rows are taken only when the first and last selected paragraphs lie in the same table; a
  // selection that ends outside it leaves the row list empty.
  if (HasSelection(document) && IsTablePar(document, first) &&
      InSameTable(document, first, LastSelectedParagraph(document))) {
    brush.tableSelectionKind = document.TableSelectionKind;
    for (const std::int32_t rowEnd : SelectedRowEnds(document)) {
      // A row end for which no row is found is skipped, so the brush may hold fewer rows than the
      // selection has row ends.
      if (const TTableRow* row = RowOfParagraph(document, rowEnd))
        brush.rows.push_back(row->format);
    }
  }
}

// Colours the selection at once with the colour of Highlight or Font color.
void ApplyColorCommand(TMouseMode mode) {
  ExecuteCommand(mode == kMouseModeHighlight ? kCmdApplyHighlight : kCmdApplyFontColor);
}

}  // namespace

TMouseMode MouseMode() { return CurrentMouseMode(); }

bool CopiedCharFormatExists() { return CharFormatDefined(FormatBrush().charFormat); }

bool CopiedParFormatExists() { return ParFormatDefined(FormatBrush().parFormat); }

bool IsFormatBrushCommand(std::int32_t command) {
  return MouseMode() == kMouseModeFormatBrush && InFormatBrushList(command);
}

void BeginTargetCommand(TDoc& target, bool endMultiSelectionTyping) {
  AddEditingTime(target.EditingStats, EditingClockMs());
  if (endMultiSelectionTyping) EndMultiSelectionTyping(target);
}

// Goes through the command manager, so the enabled test of 7200 still applies. Without a target
// nothing happens.
void CloseHeaderFooterIfOpen() {
  const TDoc* target = CommandTargetDoc();
  if (target && EditingHeaderFooter(*target)) ExecuteCommand(kCmdHeaderFooter);
}

// The kinds do not follow the command numbers evenly (12163 gives 4, 12164 gives 7), so each pair
// is listed instead of being computed.
int UnderlineKindOfCommand(std::int32_t command) {
  switch (command) {
    case 12160:
      return 1;
    case 12161:
      return 2;
    case 12162:
      return 3;
    case 12163:
      return 4;
    case 12164:
      return 7;
    case 12165:
      return 9;
    case 12166:
      return 11;
    case 12167:
      return 39;
    case 12168:
      return 43;
    default:
      return 27;
  }
}

void RefreshDocsAfterCommand(std::int32_t command) {
  ICommandContext& context = CommandContext();
  // A local copy of the list, so the loop does not depend on the context's own list while
  // documents are being closed.
  const std::vector<TDoc*> documents = context.OpenDocuments();
  const TDoc* active = context.ActiveDocument();
  for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
    TDoc& document = **it;
    switch (command) {
      case kCmdCloseProject:
        if (!document.Flag(kFlagIsClippyBank)) context.CloseDocument(document);
        break;
      case kCmdSpecialSymbols:
        // The document area is repainted for the active document, and for the others only when
        // there is no active document or its window state is not 2. The panels are refreshed in
        // either case.
        if (WindowOf(document) &&
            (&document == active || !active || context.WindowState(*active) != 2)) {
          IDocWindow& window = *WindowOf(document);
          window.Invalidate({0, 0, window.DocAreaWidth(), window.DocAreaHeight()});
        }
        context.RefreshPanelsAfterCommand(document, command);
        break;
      case kCmdFullScreen:
        if (WindowOf(document)) WindowOf(document)->Relayout();
        break;
      default:
        context.RefreshPanelsAfterCommand(document, command);
        break;
    }
  }
}

bool DeleteSelection(bool flag) {
  TDoc* target = CommandTargetDoc();
  if (!target) return false;
  TDoc& document = *target;
  RefreshObjectPlaces(document);
  // The refusal comes before any deletion, and its false result is the same as that of an ordinary
  // delete, so callers cannot tell the two apart by it.
  if (SelectionCondition(document, kCondIncludesNoteEnd)) {
    UserInterface().MessageBox(UiText(kTxtCannotDeleteLastNoteMark), TMsgKind::kWarning, kBtnOK);
    return false;
  }
  const bool single = document.Selection.Count() == 1;
  // Only the main story is handed to the emptying command; a whole selected story of another kind
  // goes on to the normal delete.
  if (document.Flag(kFlagIsClippyBank) && single &&
      CoversStory(document, document.Selection.Range(0)) &&
      document.StoryOfPar(document.Selection.Range(0).start.paragraph) == kStoryMain) {
    ExecuteCommand(kCmdEmptyDaderuVavi);
    return false;
  }
  // Must be worked out before the delete, which removes the very range and paragraphs that the
  // test looks at.
  const bool report = single && BetweenTwoTables(document, document.Selection.Range(0));
  std::uint32_t mode = kDeleteKeepFinalMark;
  // Spaces are adjusted only if the option is on and the selection holds a word character;
  // deleting only spaces or punctuation leaves this bit out.
  if (CommandContext().AdjustSpacesOnDelete() && SelectionHoldsWordChar(document)) {
    mode |= kDeleteSpacesForWholeWords;
  }
  if (flag) mode |= kDeleteSelectedShapes;
  const bool wholeStory = single && CoversStory(document, document.Selection.Range(0));
  if (wholeStory) document.PushFlag(kFlagDeletingWholeStory);
  // Pops the flag on every way out of the function, an exception included, and only if it was
  // pushed, so the flag stack stays balanced.
  struct TPopWholeStory {
    TDoc& document;
    bool pushed;
    ~TPopWholeStory() {
      if (pushed) document.PopFlag();
    }
  } pop{document, wholeStory};
  TDocPos none;
  PerformCommand(document, dcDeleteRange, &document.Selection, PointerArg(&none), PointerArg(&none),
                 mode);
  CommandContext().PlaySoundEvent(2300);
  return report;
}

void SetMouseMode(TMouseMode mode) {
  TMouseMode& current = CurrentMouseMode();
  const TMouseMode before = current;
  // Handled before the toggle below: the Format Brush mode stays on and only the brush's content
  // changes.
  if (before == kMouseModeFormatBrush &&
      (mode == kMouseModeHighlight || mode == kMouseModeFontColor)) {
    ExcludeFromBrush(mode);
    return;
  }
  TMouseMode next = mode == before ? kMouseModeNone : mode;
  TDoc* target = CommandTargetDoc();
  // The brush is loaded only when its mode is being turned on; choosing it a second time makes
  // "next" none and skips this.
  if (next == kMouseModeFormatBrush && target) LoadFormatBrush(*target);
  if ((next == kMouseModeHighlight || next == kMouseModeFontColor) && target &&
      HasSelection(*target)) {
    // The old mode is cleared before the command runs, so that code it reaches does not find, say,
    // the magnifier still on.
    current = kMouseModeNone;
    ApplyColorCommand(next);
    RepaintToolbars();
    // The colour was used once on the selection, so the mode itself is not entered. Without a
    // selection it would stay on for the next one.
    next = kMouseModeNone;
  }
  current = next;
  if (target) CommandContext().RefreshPointer(*target);
  CommandContext().RequestUiUpdate();
  if (before == kMouseModeFormatBrush || next == kMouseModeFormatBrush) RepaintToolbars();
}

// Leaves the mode as it is, so the next selection can be treated the same way.
void ApplyMouseModeToSelection() {
  const TDoc* target = CommandTargetDoc();
  if (!target || !HasSelection(*target)) return;
  switch (MouseMode()) {
    case kMouseModeFormatBrush:
      ExecuteCommand(kCmdApplyFormatBrush);
      break;
    case kMouseModeHighlight:
      ExecuteCommand(kCmdApplyHighlight);
      break;
    case kMouseModeFontColor:
      ExecuteCommand(kCmdApplyFontColor);
      break;
    default:
      break;
  }
}

void RepaintToolbars() { CommandContext().RepaintToolbars(); }

// Does nothing when there is no name to drop or when the brush carries only the name, which is
// then all it has to apply.
void RefreshFormatBrushStyle() {
  TFormatBrushState& brush = FormatBrush();
  if (brush.styleCaption.empty()) return;
  if (!CharFormatDefined(brush.charFormat) && !ParFormatDefined(brush.parFormat)) return;
  brush.styleCaption.clear();
  RepaintToolbars();
}

// Writes the state directly instead of calling SetMouseMode, so it needs no target and triggers no
// repaint or command.
void ResetCommandRoutineState() {
  CurrentMouseMode() = kMouseModeNone;
  FormatBrush() = TFormatBrushState{};
}

}  // namespace qm
