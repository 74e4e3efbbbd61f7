// The frame of the object range's handler, and its commands of templates,
// the Format Brush, the Format Palette and the formatting comparison.
#include "ui/commands/ObjectCommands.h"

#include <utility>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "editing/RevealFormatting.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/PictureCommands.h"
#include "ui/commands/SectionCommands.h"
#include "ui/commands/TableObjectCommands.h"

namespace qm {

namespace {

enum : std::int32_t {
  kCmdApplyTemplate = 15500,
  kCmdAddPaletteFormat = 15800,
  kCmdFirstPaletteEdit = 15811,
  kCmdLastPaletteEdit = 15814,
  kCmdDeletePaletteFormat = 15820,
  kCmdRestoreDefaultPalette = 15825,
  kCmdPaletteFormatToBrush = 15830,
  kCmdApplyPaletteFormat = 15835,
  kCmdSimilarFont = 17000,
  kCmdSimilarParagraph = 17001,
  kCmdSimilarFontAndParagraph = 17002,
  kCmdCompareFormatting = 17005,
};

constexpr std::int32_t kSoundFormatBrush = 10080;

// Kept as one part of the program state, so the accessors at the end and the commands above them
// share the same instance. It owns the installed palette; the count is the number of
// TApplyingPaletteFormat objects alive.
struct TObjectCommandState {
  TObjectDialogs dialogs;
  std::unique_ptr<IFormatPalette> palette;
  int applyingPaletteFormat = 0;
};

TObjectCommandState& State() { return ProgramState().Part<TObjectCommandState>(); }

// For commands that cannot work without a palette: a missing one fails the check here instead of
// being dereferenced as null.
IFormatPalette& Palette() {
  IFormatPalette* palette = InstalledFormatPalette();
  Check(palette != nullptr, "a Format Palette command without the Format Palette");
  return *palette;
}

// The formats are applied first, because collapsing the selection would take away what they apply
// to. While a palette entry is being applied the selection is left alone.
void ApplyBrushToSelection(TDoc& doc) {
  PerformSimple(doc, dcFormatBrush);
  if (!ApplyingPaletteFormat()) SetCaret(doc, doc.Caret, kCaretCollapseSelection);
  CommandContext().PlaySoundEvent(kSoundFormatBrush);
}

// Compare formatting: a comparison under way starts waiting again; else one
// selected fragment is taken as the first, two as both.
void CompareFormatting(TDoc& doc) {
  // States as set here: 1 waits for a fragment, 2 holds the first one, 3 holds both. State 3 does
  // not count as under way, so the next run starts a new comparison from the selection.
  TFormatComparison& comparison = doc.Extras.comparison;
  if (comparison.state == 1 || comparison.state == 2) {
    comparison.state = 1;
    return;
  }
  const int ranges = HasSelection(doc) ? doc.Selection.Count() : 0;
  if (ranges == 1) {
    // A copy, since SetCaret below collapses the selection the range came from.
    const TDocRange range = doc.Selection.Range(0);
    comparison.first.SetRange(range.start.paragraph, range.start.offset, range.end.paragraph,
                              range.end.offset);
    comparison.state = 2;
    SetCaret(doc, range.start, kCaretCollapseSelection);
  } else if (ranges == 2) {
    const TDocRange first = doc.Selection.Range(0);
    const TDocRange second = doc.Selection.Range(1);
    comparison.first.SetRange(first.start.paragraph, first.start.offset, first.end.paragraph,
                              first.end.offset);
    comparison.second.SetRange(second.start.paragraph, second.start.offset, second.end.paragraph,
                               second.end.offset);
    comparison.state = 3;
  } else {
    // Reached without a selection, and also with three or more ranges, which are not taken.
    comparison.state = 1;
  }
}

// The Format Palette's commands, which need no document.
bool RunPaletteCommand(std::int32_t command) {
  if (InCommandSpan(command, kCmdFirstPaletteEdit, kCmdLastPaletteEdit)) {
    Palette().EditPaletteFormat(command);
    return true;
  }
  switch (command) {
    case kCmdAddPaletteFormat:
      Palette().AddPaletteFormat();
      return true;
    case kCmdDeletePaletteFormat:
      Palette().DeletePaletteFormat();
      return true;
    case kCmdRestoreDefaultPalette:
      Palette().RestoreDefaultPalette();
      return true;
    case kCmdPaletteFormatToBrush:
      // With the Format Brush mode already on, no entry is picked up; the base command of the
      // mouse modes runs instead.
      if (MouseMode() == kMouseModeFormatBrush) {
        ExecuteCommand(kMouseModeCommandBase);
      } else {
        Palette().PickPaletteFormatForBrush(Palette().HighlightedIndex());
      }
      return true;
    case kCmdApplyPaletteFormat:
      Palette().ApplyPaletteFormat(Palette().HighlightedIndex());
      return true;
    default:
      return false;
  }
}

// Pictures are asked first, then sections, and the first to take the number ends the search; a
// number left over after the switch does nothing.
void RunOnTarget(TDoc& doc, std::int32_t command) {
  if (ExecutePictureCommand(doc, command) || ExecuteSectionCommand(doc, command)) return;
  switch (command) {
    case kCmdApplyTemplate: {
      const auto& dialog = ObjectDialogs().applyTemplate;
      Check(static_cast<bool>(dialog), "apply template without its dialog");
      dialog(doc);
      return;
    }
    case kCmdApplyFormatBrush:
      return ApplyBrushToSelection(doc);
    case kCmdSimilarFont:
      return SelectSimilarFormatting(doc, true, false);
    case kCmdSimilarParagraph:
      return SelectSimilarFormatting(doc, false, true);
    case kCmdSimilarFontAndParagraph:
      return SelectSimilarFormatting(doc, true, true);
    case kCmdCompareFormatting:
      return CompareFormatting(doc);
    default:
      return;
  }
}

}  // namespace

// Palette commands run even without a target document, so they are tried outside the target check;
// with a target, BeginTargetCommand still comes before them. A number the palette does not take
// goes to the tables and then to RunOnTarget.
void ExecuteObjectCommand(std::int32_t command) {
  TDoc* target = CommandTargetDoc();
  if (target) BeginTargetCommand(*target);
  if (!RunPaletteCommand(command) && target) {
    std::int32_t editingCommand = 0;
    if (ExecuteTableCommand(*target, command, editingCommand)) {
      // A table command may name an editing command for the dispatcher to perform in its place; 0
      // means there is nothing further to perform.
      if (editingCommand != 0) PerformSimple(*target, static_cast<TDocCommand>(editingCommand));
    } else {
      RunOnTarget(*target, command);
    }
  }
  CommandContext().RequestUiUpdate();
}

void InstallObjectCommands() {
  GetCommandManager().SetHandler(TCommandRange::kObjects, ExecuteObjectCommand);
  GetCommandManager().SetValuedHandler(TCommandRange::kValuedTables, ExecuteValuedTableCommand);
}

const TObjectDialogs& ObjectDialogs() { return State().dialogs; }

void SetObjectDialogs(TObjectDialogs dialogs) { State().dialogs = std::move(dialogs); }

IFormatPalette* InstalledFormatPalette() { return State().palette.get(); }

// After the swap the parameter holds the previous palette, so ownership of it passes to the
// caller; dropping the result destroys it.
std::unique_ptr<IFormatPalette> SetFormatPalette(std::unique_ptr<IFormatPalette> palette) {
  std::swap(State().palette, palette);
  return palette;
}

// A count rather than a flag, so that nested instances work: when an inner one ends, the count
// drops from 2 to 1 and the outer one still holds.
TApplyingPaletteFormat::TApplyingPaletteFormat() { ++State().applyingPaletteFormat; }

TApplyingPaletteFormat::~TApplyingPaletteFormat() { --State().applyingPaletteFormat; }

bool ApplyingPaletteFormat() { return State().applyingPaletteFormat > 0; }

}  // namespace qm
