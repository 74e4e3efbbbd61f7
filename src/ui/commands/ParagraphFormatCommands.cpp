// The paragraph range's frame and its paragraph-format commands (alignment,
// indents, spacing, line spacing, the switch attributes, copying and pasting
// the paragraph format), and the valued style, tabs and outline level
// commands.
#include "ui/commands/ParagraphFormatCommands.h"

#include <string>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/FormattingDialogs.h"
#include "ui/commands/ListStyleCommands.h"

namespace qm {

namespace {

// Two runs of numbers carry meaning in their order: 9080 to 9083 become the alignment value by
// subtraction, and 9270 to 9274 index kParagraphSwitchAttributes. Renumbering or inserting inside
// them changes what the commands set.
enum : std::int32_t {
  kParCmdParagraphFormat = 9000,
  kParCmdFindParagraphFormat = 9001,
  kParCmdReplaceParagraphFormat = 9002,
  kParCmdCopyParagraphFormat = 9020,
  kParCmdPasteParagraphFormat = 9040,
  kParCmdOpenStyleBox = 9060,
  kParCmdAlignLeft = 9080,
  kParCmdAlignJustified = 9083,
  kParCmdIncreaseLeftIndent = 9100,
  kParCmdDecreaseLeftIndent = 9120,
  kParCmdIncreaseOutdent = 9140,
  kParCmdDecreaseOutdent = 9160,
  kParCmdFirstLineIndent = 9170,
  kParCmdSingleSpacing = 9180,
  kParCmdOneAndHalfSpacing = 9200,
  kParCmdDoubleSpacing = 9220,
  kParCmdSpacingMenu = 9235,
  kParCmdSpaceBefore = 9240,
  kParCmdSpaceAfter = 9243,
  kParCmdSpaceBeforeAndAfter = 9246,
  kParCmdLessSpaceBefore = 9250,
  kParCmdMoreSpaceBefore = 9251,
  kParCmdLessSpaceAfter = 9255,
  kParCmdMoreSpaceAfter = 9256,
  kParCmdResetParagraphFormat = 9260,
  kParCmdKeepWithNext = 9270,
  kParCmdLastSwitch = 9274,
  kParCmdTabs = 9280,
  kParCmdBordersAndShading = 9285,
};

enum : std::int32_t {
  kValuedStyle = 209050,
  kValuedTabs = 209100,
  kValuedOutlineLevel = 209150,
};

// The step of the indent commands, twips.
constexpr std::int32_t kParagraphIndentStep = 360;
// In twips, 1440 to the inch: half an inch.
constexpr std::int32_t kAddedFirstLineIndent = 720;
// Space before and after of the add/remove commands: 12 points.
constexpr std::int32_t kAddedParagraphSpace = 240;
// The base of a run of sounds: the alignment value is added, so 4000 to 4003 are played.
constexpr std::int32_t kSoundParagraphAlignLeft = 4000;
// The line-spacing rule of a multiple of single spacing.
constexpr std::int32_t kLineSpacingMultipleRule = 1;

// The attributes of the switch commands 9270 to 9274, in command order.
constexpr int kParagraphSwitchAttributes[] = {kParKeepWithNext, kParKeepTogether,
                                              kParPageBreakBefore, kParWidowControl,
                                              kParNoSpaceSameStyle};

// The selection's paragraph format, attributes that differ undefined.
TParFormat SelectionParFormat(TDoc& doc) { return ViewOf(doc).CurrentParFormat; }

// Runs the stepping worker on the target paragraphs.
void StepParagraphs(TParagraphCommandRun& run, int mode, std::int32_t amount) {
  PerformCommand(run.doc, dcLists, run.target.get(), 0, mode, amount);
}

void ChangeParAttr(TParagraphCommandRun& run, int attribute, std::int32_t value) {
  SetAttr(run.change, attribute, value);
  run.changed = true;
}

// The value is the distance from the first alignment number: 9082 gives 2. In the brush, choosing
// the alignment it already carries makes the attribute undefined again, so the brush stops setting
// it; on paragraphs the same choice leaves the value as it is.
void AlignParagraphs(TParagraphCommandRun& run) {
  const std::int32_t value = run.command - kParCmdAlignLeft;
  const bool clears = run.brush && GetAttr(run.current, kParAlignment) == value;
  ChangeParAttr(run, kParAlignment, clears ? kUndefined : value);
  CommandContext().PlaySoundEvent(kSoundParagraphAlignLeft + value);
}

// The value and its rule are set or cleared together, because the number only reads as a multiple
// of single spacing under that rule: 240 is single, 360 one and a half, 480 double. As with
// alignment, repeating the brush's own value clears it.
void SetLineSpacing(TParagraphCommandRun& run, std::int32_t value) {
  if (run.brush && GetAttr(run.current, kParLineSpacing) == value) {
    ChangeParAttr(run, kParLineSpacing, kUndefined);
    ChangeParAttr(run, kParLineSpacingMultiple, kUndefined);
    return;
  }
  ChangeParAttr(run, kParLineSpacing, value);
  ChangeParAttr(run, kParLineSpacingMultiple, kLineSpacingMultipleRule);
}

// Mixed turns the attribute on; in the brush an attribute that is off
// becomes undefined, so that it cycles undefined, on, off.
void SwitchParAttribute(TParagraphCommandRun& run) {
  // Command 9272 gives index 2, the page break before the paragraph.
  const int attribute = kParagraphSwitchAttributes[run.command - kParCmdKeepWithNext];
  const std::int32_t value = GetAttr(run.current, attribute);
  std::int32_t next = 0;
  if (value == kUndefined) {
    next = 1;
  } else if (run.brush && value == 0) {
    next = kUndefined;
  } else {
    // Flips the lowest bit and keeps the low seven: 1 becomes 0, and 0 becomes 1 when the target
    // is not the brush.
    next = (value ^ 1) & 0x7F;
  }
  ChangeParAttr(run, attribute, next);
}

// Only exactly 240 counts as added space. A paragraph with 120, or a selection whose values
// differ, goes to 240 first and to 0 on the next run.
std::int32_t ToggledSpace(const TParFormat& format, int attribute) {
  return GetAttr(format, attribute) == kAddedParagraphSpace ? 0 : kAddedParagraphSpace;
}

// Runs a command of the paragraph-format part of the range; false when the
// number is not one of them.
bool RunParagraphFormatCommand(TParagraphCommandRun& run) {
  // Commands here work in one of two ways. Those that set attributes only record them in
  // run.change and leave the applying to FinishParagraphCommand; the stepping, reset and dialog
  // commands do their work at once and leave run.changed false, so nothing is applied a second
  // time.
  const std::int32_t command = run.command;
  if (command >= kParCmdAlignLeft && command <= kParCmdAlignJustified) {
    AlignParagraphs(run);
    return true;
  }
  if (command >= kParCmdKeepWithNext && command <= kParCmdLastSwitch) {
    SwitchParAttribute(run);
    return true;
  }
  switch (command) {
    case kParCmdParagraphFormat:
    case kParCmdFindParagraphFormat:
    case kParCmdReplaceParagraphFormat:
      if (!ParagraphDialogs().paragraphFormat.Present())
        CommandToolMissing(command, "the paragraph format dialog");
      // Three numbers share this dialog; the command passed along tells it which one was chosen.
      ParagraphDialogs().paragraphFormat.Call(run.doc, command);
      return true;
    case kParCmdOpenStyleBox:
      if (CharacterDialogs().dropDownBox.Call(kValuedStyle)) return true;
      // CommandToolMissing throws, so control does not run on into the next case; the same holds
      // for the spacing menu below.
      CommandToolMissing(command, "the toolbar boxes");
    case kParCmdSpacingMenu:
      CommandToolMissing(command, "the toolbar boxes and drop-down menus");
    case kParCmdBordersAndShading:
      if (!ParagraphDialogs().bordersAndShading.Present())
        CommandToolMissing(command, "the borders and shading dialog");
      ParagraphDialogs().bordersAndShading.Call(run.doc);
      return true;
    case kParCmdCopyParagraphFormat:
      // Writes to the brush directly and leaves run.changed false, since the paragraphs themselves
      // do not change.
      FormatBrush().parFormat = run.current;
      RefreshFormatBrushStyle();
      return true;
    case kParCmdPasteParagraphFormat:
      // Takes the brush's whole format as the change; attributes undefined in the brush stay
      // undefined here, and those the paragraphs already have are removed before it is applied.
      run.change = FormatBrush().parFormat;
      run.changed = true;
      return true;
    case kParCmdIncreaseLeftIndent:
    case kParCmdDecreaseLeftIndent:
      // Steps go through the worker instead of run.change, because each paragraph moves from its
      // own indent and a selection with differing indents has no single value to set.
      StepParagraphs(
          run, kStepLeftIndent,
          command == kParCmdIncreaseLeftIndent ? kParagraphIndentStep : -kParagraphIndentStep);
      return true;
    case kParCmdIncreaseOutdent:
    case kParCmdDecreaseOutdent:
      StepParagraphs(
          run, kStepHangingIndent,
          command == kParCmdIncreaseOutdent ? kParagraphIndentStep : -kParagraphIndentStep);
      return true;
    case kParCmdFirstLineIndent: {
      // Mixed (undefined) reads as negative: the indent is added.
      const std::int32_t first = GetAttr(run.current, kParFirstIndent);
      // A first indent of 0 or a hanging one of -360 becomes 720; a positive one, such as 300,
      // becomes 0.
      ChangeParAttr(run, kParFirstIndent, first <= 0 ? kAddedFirstLineIndent : 0);
      return true;
    }
    case kParCmdSingleSpacing:
      SetLineSpacing(run, 240);
      return true;
    case kParCmdOneAndHalfSpacing:
      SetLineSpacing(run, 360);
      return true;
    case kParCmdDoubleSpacing:
      SetLineSpacing(run, 480);
      return true;
    case kParCmdSpaceBefore:
      ChangeParAttr(run, kParSpaceBefore, ToggledSpace(run.current, kParSpaceBefore));
      return true;
    case kParCmdSpaceAfter:
      ChangeParAttr(run, kParSpaceAfter, ToggledSpace(run.current, kParSpaceAfter));
      return true;
    case kParCmdSpaceBeforeAndAfter: {
      // The space is removed only when both sides have exactly 240. With 240 before and 0 after,
      // the first run sets both to 240 and the second sets both to 0, so the two sides end up
      // equal either way.
      const bool both = GetAttr(run.current, kParSpaceBefore) == kAddedParagraphSpace &&
                        GetAttr(run.current, kParSpaceAfter) == kAddedParagraphSpace;
      ChangeParAttr(run, kParSpaceBefore, both ? 0 : kAddedParagraphSpace);
      ChangeParAttr(run, kParSpaceAfter, both ? 0 : kAddedParagraphSpace);
      return true;
    }
    case kParCmdLessSpaceBefore:
      // For the space steps the mode alone carries the direction, so the amount is 0.
      StepParagraphs(run, kStepSpaceBeforeLess, 0);
      return true;
    case kParCmdMoreSpaceBefore:
      StepParagraphs(run, kStepSpaceBeforeMore, 0);
      return true;
    case kParCmdLessSpaceAfter:
      StepParagraphs(run, kStepSpaceAfterLess, 0);
      return true;
    case kParCmdMoreSpaceAfter:
      StepParagraphs(run, kStepSpaceAfterMore, 0);
      return true;
    case kParCmdResetParagraphFormat:
      PerformCommand(run.doc, dcResetToStyle, run.target.get(), 0, 0);
      return true;
    case kParCmdTabs: {
      TCommandValue value;
      // This command has no tab position to hand over, so the number goes out as undefined.
      value.number = kUndefined;
      ExecuteValueCommand(kValuedTabs, value);
      return true;
    }
    default:
      return false;
  }
}

// The end of every command: the brush keeps the new format, or the target
// paragraphs take what differs from the current one.
void FinishParagraphCommand(TParagraphCommandRun& run) {
  if (!run.changed) return;
  if (run.brush) {
    // Replacing the whole format loses nothing, because for the brush run.change began as a copy
    // of it.
    FormatBrush().parFormat = run.change;
    RefreshFormatBrushStyle();
    return;
  }
  // Attributes equal to the current format become undefined and are left alone. Where the
  // selection is mixed the current value is undefined, so a defined new value stays in the change
  // and reaches every target paragraph.
  RemoveEqualParAttrs(run.change, run.current);
  PerformCommand(run.doc, dcFormatPars, run.target.get(), 0, PointerArg(&run.change));
}

// Every range of the selection (or the caret's paragraph) takes the outline
// level, in one step; none when every paragraph has it already.
void SetOutlineLevel(TDoc& doc, std::int32_t level) {
  // Starting from all undefined, the level is the one attribute the change carries; the
  // paragraphs' other formats stay.
  TParFormat change = AllUndefinedParFormat();
  SetAttr(change, kParOutlineLevel, level);
  const TPooledFragment paragraphs = SelectionOrCaretPar(doc);
  PerformCommand(doc, dcFormatPars, paragraphs.get(), 0, PointerArg(&change));
}

}  // namespace

// Always throws. Callers rely on that and put no return or break after the call.
void CommandToolMissing(std::int32_t command, const char* tool) {
  throw EInternalError("command " + std::to_string(command) + " ran without " + tool +
                       ", which this version lacks");
}

// Builds the run, lets the paragraph-format commands try the number before the list and style
// commands, then applies what was recorded. Without a target document only the update of the user
// interface is requested.
void ExecuteParagraphCommand(std::int32_t command) {
  if (TDoc* target = CommandTargetDoc()) {
    TDoc& doc = *target;
    BeginTargetCommand(doc);
    const bool brush = IsFormatBrushCommand(command);
    // For the brush, both the current format and the change start from its stored format, so
    // attributes a command does not touch survive. For paragraphs the change starts all undefined,
    // so that only what the command sets is applied.
    TParagraphCommandRun run{doc,
                             command,
                             brush,
                             brush ? FormatBrush().parFormat : SelectionParFormat(doc),
                             brush ? FormatBrush().parFormat : AllUndefinedParFormat(),
                             SelectionOrCaretPar(doc)};
    // The list and style commands get the same run, and FinishParagraphCommand follows in both
    // cases, so a change they record in it is applied too.
    if (!RunParagraphFormatCommand(run)) RunListOrStyleCommand(run);
    FinishParagraphCommand(run);
  }
  CommandContext().RequestUiUpdate();
}

// The value is read by command: the style takes its text, the tabs and the outline level its
// number. Other numbers change no format, though the target has been prepared and the update is
// still requested.
void ExecuteValuedParagraphCommand(std::int32_t command, const TCommandValue& value) {
  if (TDoc* target = CommandTargetDoc()) {
    TDoc& doc = *target;
    BeginTargetCommand(doc);
    switch (command) {
      case kValuedStyle:
        ApplyStyleByName(doc, value.text);
        break;
      case kValuedTabs:
        if (!ParagraphDialogs().tabs.Present()) CommandToolMissing(command, "the tabs dialog");
        ParagraphDialogs().tabs.Call(doc, value.number);
        break;
      case kValuedOutlineLevel:
        SetOutlineLevel(doc, value.number);
        break;
      default:
        break;
    }
  }
  CommandContext().RequestUiUpdate();
}

// Plain and valued commands are separate ranges of the command manager, so each needs its own
// handler set.
void InstallParagraphCommands() {
  GetCommandManager().SetHandler(TCommandRange::kParagraphs, ExecuteParagraphCommand);
  GetCommandManager().SetValuedHandler(TCommandRange::kValuedParagraphs,
                                       ExecuteValuedParagraphCommand);
}

}  // namespace qm
