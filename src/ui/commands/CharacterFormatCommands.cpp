// The character format and language commands: attributes switched on and
// off, underline kinds, sizes, spacing and offsets stepped, the colours of
// the Highlight and Font color modes, the copied font format, languages,
// and the same choices made on the Format Brush while it is being edited;
// then the font, size and colour values of the toolbar boxes and palettes.
#include "ui/commands/CharacterFormatCommands.h"

#include <utility>

#include "core/Errors.h"
#include "core/FontManager.h"
#include "core/Formats.h"
#include "core/Languages.h"
#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"

namespace qm {

namespace {
// Named apart from the other command files, which share one unity build.
namespace charfmt {

enum : std::int32_t {
  kCmdFontFormat = 12000,
  kCmdSearchFontFormat = 12001,
  kCmdReplacementFontFormat = 12002,
  kCmdCopyFontFormat = 12020,
  kCmdPasteFontFormat = 12040,
  kCmdOpenFontBox = 12060,
  kCmdOpenSizeBox = 12080,
  kCmdBold = 12120,
  kCmdItalic = 12140,
  kCmdUnderline = 12160,
  kCmdLastUnderline = 12169,
  kCmdStrikeout = 12170,
  kCmdDoubleStrikeout = 12171,
  kCmdSuperscript = 12180,
  kCmdSubscript = 12200,
  kCmdSmallCaps = 12210,
  kCmdAllCaps = 12215,
  kCmdShrinkFont = 12220,
  kCmdGrowFont = 12240,
  kCmdShrinkFontToSize = 12260,
  kCmdGrowFontToSize = 12280,
  kCmdTextShadow = 12285,
  kCmdScaleFont = 12300,
  kCmdShrinkPageCount = 12310,
  kCmdResetFontFormat = 12320,
  kCmdCompressText = 12340,
  kCmdExpandText = 12360,
  kCmdOffsetUp = 12380,
  kCmdOffsetDown = 12400,
  kCmdLanguage = 12440,
  kCmdSearchLanguage = 12441,
  kCmdReplacementLanguage = 12442,
  kCmdDefaultLanguage = 12445,
  kCmdClearLanguageHistory = 12600,
  kCmdValuedFont = 212100,
  kCmdValuedSize = 212200,
  kCmdValuedFontColor = 212300,
  kCmdValuedUnderline = 212400,
  kCmdValuedUnderlineColor = 212500,
};

enum : std::int32_t {
  kSoundBold = 4200,
  kSoundItalic = 4220,
  kSoundUnderline = 4240,
};

// dcScaleFont's amounts: one point, and the next size the size box offers.
constexpr std::int32_t kOnePoint = 2;
constexpr std::int32_t kToOfferedSize = 2000;
// A scaling amount above this is 2000 + a percentage.
constexpr std::int32_t kScalePercentBase = 2000;

constexpr std::uint8_t kOperationKindLanguage = 38;
constexpr std::uint8_t kNoKindOverride = 255;

constexpr std::int32_t kHelpFontDialog = 9000;
constexpr std::int32_t kHelpBrushFontDialog = 9100;
constexpr std::int32_t kHelpLanguageDialog = 16000;
// The font dialog's flags: a slot may stay undefined; a search condition.
constexpr std::uint32_t kFontDialogPartial = 1;
constexpr std::uint32_t kFontDialogSearch = 8;

// A valued colour or underline kind of -1 leaves the attribute as it is.
constexpr std::int32_t kValueNotGiven = -1;

TCharacterDialogs& MutableCharacterDialogs() { return ProgramState().Part<TCharacterDialogs>(); }

// A dialog whose command is enabled must be there: the enabled rule asks
// the command context for its tool.
[[noreturn]] void MissingDialog(const char* what) {
  throw EInternalError(std::string("a character command ran without ") + what);
}

// One change of character format that a command builds: against the
// document's current format, or, while the Format Brush is being edited,
// starting from and going back to the brush's format.
struct TFontChange {
  TDoc& doc;
  std::int32_t command;
  bool brushEditing = false;
  TFontFormat current{};
  TFontFormat change{};
  // dcFormatFont's flags: the highlight leaves nothing selected afterwards.
  std::uint8_t flags = 0;
  std::int32_t sound = 0;
};

TFontChange StartChange(TDoc& doc, std::int32_t command) {
  TFontChange c{doc, command};
  c.brushEditing = IsFormatBrushCommand(command);
  c.current =
      MouseMode() == kMouseModeFormatBrush ? FormatBrush().charFormat : ViewOf(doc).TypingFormat;
  c.change = c.brushEditing ? FormatBrush().charFormat : AllUndefinedCharFormat();
  return c;
}

// The brush keeps the change as its format; the document gets what differs
// from its current format (its language only from the language command).
void ApplyChange(TFontChange& c) {
  ICommandContext& context = CommandContext();
  if (c.brushEditing) {
    FormatBrush().charFormat = c.change;
    context.RequestUiUpdate();
    RepaintToolbars();
    RefreshFormatBrushStyle();
  } else {
    RemoveEqualCharAttrs(c.change, c.current);
    if (c.command != kCmdLanguage) c.change[kCharLanguage] = kUndefined;
    PerformCommand(c.doc, dcFormatFont, &c.doc.Selection, 0, PointerArg(&c.change), c.flags);
    if (c.command == kCmdLanguage) c.doc.LanguageAtWord = false;
  }
  if (c.sound != 0) context.PlaySoundEvent(c.sound);
}

// Switching a slot on switches its companions off.
void SwitchCompanionsOff(TFontFormat& change, int slot) {
  switch (slot) {
    case kCharStrike:
      change[kCharDoubleStrike] = 0;
      break;
    case kCharDoubleStrike:
      change[kCharStrike] = 0;
      break;
    case kCharSmallCaps:
      change[kCharAllCaps] = 0;
      break;
    case kCharAllCaps:
      change[kCharSmallCaps] = 0;
      break;
    case kCharShadow:
      change[kCharEmboss] = 0;
      change[kCharEngrave] = 0;
      break;
    default:
      break;
  }
}

// A mixed slot goes on; otherwise a switch flips and an underline kind goes
// off when it is the one the text has. On the brush an off slot becomes
// undefined, so that editing the brush cycles undefined, on, off.
void SwitchSlot(TFontChange& c, int slot, std::int32_t on = 1) {
  const std::int32_t now = c.current[slot];
  std::int32_t& next = c.change[slot];
  if (now == kUndefined) {
    next = on;
  } else if (c.brushEditing && now == 0) {
    next = kUndefined;
  } else if (slot == kCharUnderline) {
    next = now == on ? 0 : on;
  } else {
    next = (now ^ 1) & 0x7F;
  }
  if (next == 1) SwitchCompanionsOff(c.change, slot);
}

// Superscript and subscript: the position goes to the command's, or back
// to normal when the text has it already.
void SetVerticalPosition(TFontChange& c, std::int32_t position) {
  const std::int32_t now = c.current[kCharVerticalPosition];
  std::int32_t& next = c.change[kCharVerticalPosition];
  if (c.brushEditing && now == 0) {
    next = kUndefined;
  } else {
    next = now == position ? 0 : position;
  }
}

// The colour of the Highlight or Font color button; a selection that has
// it already loses it.
void SetModeColor(TFontChange& c, int slot) {
  const TGeneralOptions& general = GetConfigMan().Options().general;
  std::int32_t color = slot == kCharHighlight ? general.highlightColor : general.fontColor;
  if (HasSelection(c.doc) && c.current[slot] == color) color = kAutoColor;
  c.change[slot] = color;
  if (slot == kCharHighlight) c.flags = kFormatFontClearSelection;
}

void ScaleFont(TDoc& doc, int slot, std::int32_t amount) {
  PerformCommand(doc, dcScaleFont, reinterpret_cast<void*>(static_cast<std::intptr_t>(slot)),
                 amount);
}

// The font dialog on the change; OK applies it.
void FontFormatDialog(TFontChange& c) {
  const auto& dialog = CharacterDialogs().fontFormat;
  if (!dialog.Present()) MissingDialog("the font dialog");
  c.change = c.current;
  c.change[kCharLanguage] = kUndefined;
  const bool ok = c.brushEditing ? *dialog.Call(c.change, kFontDialogPartial, kHelpBrushFontDialog)
                                 : *dialog.Call(c.change, 0, kHelpFontDialog);
  if (ok) ApplyChange(c);
}

// The find and replace window's format of the search or replacement: its
// character format by the font dialog, or its language by the language
// dialog.
void FindRecordDialog(int record, bool language) {
  const TCharacterDialogs& dialogs = CharacterDialogs();
  TFontFormat* format = dialogs.findFormat.Call(record).value_or(nullptr);
  if (!format || !dialogs.findFormatChanged.Present()) MissingDialog("the find and replace window");
  bool ok = false;
  if (language) {
    if (!dialogs.chooseLanguage.Present()) MissingDialog("the language dialog");
    ok = *dialogs.chooseLanguage.Call((*format)[kCharLanguage],
                                      GetCommandManager().GetCaption(kCmdLanguage),
                                      kHelpLanguageDialog);
  } else {
    if (!dialogs.fontFormat.Present()) MissingDialog("the font dialog");
    const std::int32_t kept = (*format)[kCharLanguage];
    const std::uint32_t flags = kFontDialogPartial | (record == 0 ? kFontDialogSearch : 0);
    ok = *dialogs.fontFormat.Call(*format, flags, kHelpFontDialog);
    (*format)[kCharLanguage] = kept;
  }
  if (ok) dialogs.findFormatChanged.Call(record);
}

void LanguageDialog(TFontChange& c) {
  const auto& dialog = CharacterDialogs().chooseLanguage;
  if (!dialog.Present()) MissingDialog("the language dialog");
  c.change[kCharLanguage] = c.current[kCharLanguage];
  if (!*dialog.Call(c.change[kCharLanguage], GetCommandManager().GetCaption(kCmdLanguage),
                    kHelpLanguageDialog)) {
    return;
  }
  c.doc.KindOverride = kOperationKindLanguage;
  ApplyChange(c);
  // The language the text had already leaves no step to take the kind.
  c.doc.KindOverride = kNoKindOverride;
}

void ProportionalScaling(TDoc& doc) {
  const auto& dialog = CharacterDialogs().scaleFont;
  if (!dialog.Present()) MissingDialog("the proportional font scaling dialog");
  std::int32_t percent = 100;
  if (*dialog.Call(percent)) ScaleFont(doc, kCharSize, kScalePercentBase + percent);
}

void DropDownBox(std::int32_t boxCommand) {
  if (!CharacterDialogs().dropDownBox.Call(boxCommand)) MissingDialog("the toolbar boxes");
}

// The update refreshes the bars' states (Paste font format).
void CopyFontFormat(TDoc& doc) {
  FormatBrush().charFormat = ViewOf(doc).TypingFormat;
  CommandContext().RequestUiUpdate();
  RefreshFormatBrushStyle();
}

// The commands that build a change; false for the others.
bool BuildChange(TFontChange& c) {
  const std::int32_t command = c.command;
  if (command >= kCmdUnderline && command <= kCmdLastUnderline) {
    SwitchSlot(c, kCharUnderline, UnderlineKindOfCommand(command));
    c.sound = kSoundUnderline;
    return true;
  }
  switch (command) {
    case kCmdPasteFontFormat:
      c.change = FormatBrush().charFormat;
      return true;
    case kCmdBold:
      SwitchSlot(c, kCharBold);
      c.sound = kSoundBold;
      return true;
    case kCmdItalic:
      SwitchSlot(c, kCharItalic);
      c.sound = kSoundItalic;
      return true;
    case kCmdStrikeout:
      SwitchSlot(c, kCharStrike);
      return true;
    case kCmdDoubleStrikeout:
      SwitchSlot(c, kCharDoubleStrike);
      return true;
    case kCmdSmallCaps:
      SwitchSlot(c, kCharSmallCaps);
      return true;
    case kCmdAllCaps:
      SwitchSlot(c, kCharAllCaps);
      return true;
    case kCmdTextShadow:
      SwitchSlot(c, kCharShadow);
      return true;
    case kCmdSuperscript:
      SetVerticalPosition(c, 1);
      return true;
    case kCmdSubscript:
      SetVerticalPosition(c, 2);
      return true;
    case kCmdApplyHighlight:
      SetModeColor(c, kCharHighlight);
      return true;
    case kCmdApplyFontColor:
      SetModeColor(c, kCharColor);
      return true;
    default:
      return false;
  }
}

// The commands that step one attribute of every run.
bool StepAttribute(TDoc& doc, std::int32_t command) {
  switch (command) {
    case kCmdShrinkFont:
      ScaleFont(doc, kCharSize, -kOnePoint);
      return true;
    case kCmdGrowFont:
      ScaleFont(doc, kCharSize, kOnePoint);
      return true;
    case kCmdShrinkFontToSize:
      ScaleFont(doc, kCharSize, -kToOfferedSize);
      return true;
    case kCmdGrowFontToSize:
      ScaleFont(doc, kCharSize, kToOfferedSize);
      return true;
    case kCmdCompressText:
      ScaleFont(doc, kCharSpacing, -kOnePoint);
      return true;
    case kCmdExpandText:
      ScaleFont(doc, kCharSpacing, kOnePoint);
      return true;
    case kCmdOffsetUp:
      ScaleFont(doc, kCharVerticalOffset, 1);
      return true;
    case kCmdOffsetDown:
      ScaleFont(doc, kCharVerticalOffset, -1);
      return true;
    default:
      return false;
  }
}

void Run(TDoc& doc, std::int32_t command) {
  TFontChange c = StartChange(doc, command);
  if (BuildChange(c)) return ApplyChange(c);
  if (StepAttribute(doc, command)) return;
  switch (command) {
    case kCmdFontFormat:
      return FontFormatDialog(c);
    case kCmdSearchFontFormat:
    case kCmdReplacementFontFormat:
      return FindRecordDialog(command - kCmdSearchFontFormat, false);
    case kCmdSearchLanguage:
    case kCmdReplacementLanguage:
      return FindRecordDialog(command - kCmdSearchLanguage, true);
    case kCmdLanguage:
      return LanguageDialog(c);
    case kCmdDefaultLanguage:
      if (!CharacterDialogs().defaultLanguage.Call()) MissingDialog("the default language dialog");
      return;
    case kCmdCopyFontFormat:
      return CopyFontFormat(doc);
    case kCmdOpenFontBox:
      return DropDownBox(kCmdValuedFont);
    case kCmdOpenSizeBox:
      return DropDownBox(kCmdValuedSize);
    case kCmdScaleFont:
      return ProportionalScaling(doc);
    case kCmdShrinkPageCount:
      CloseHeaderFooterIfOpen();
      PerformSimple(doc, dcShrinkPageCount);
      return;
    case kCmdResetFontFormat:
      PerformCommand(doc, dcResetToStyle, &doc.Selection, 0, 1);
      return;
    default:
      return;
  }
}

// The font of a font box: a name the font manager does not know is used
// only when the user says so; on the brush an empty name drops the font.
std::int32_t ChosenFont(const std::u16string& name, bool brushEditing) {
  TFontRef font = kUndefined;
  if (brushEditing && name.empty()) return kUndefined;
  if (!FontManager().CheckFontName(font, name, nullptr)) return kUndefined;
  return font;
}

void RunValued(TDoc& doc, std::int32_t command, const TCommandValue& value) {
  TFontChange c = StartChange(doc, command);
  // Off the brush the value is compared with the selection, even while the
  // brush is on.
  if (!c.brushEditing) c.current = ViewOf(doc).TypingFormat;
  switch (command) {
    case kCmdValuedFont:
      c.change[kCharFont] = ChosenFont(value.text, c.brushEditing);
      break;
    case kCmdValuedSize:
      // A size from a settings file may be anything; the layout cannot draw
      // a size of nothing, so such a value changes nothing.
      c.change[kCharSize] =
          value.number >= kMinFontSize && value.number <= kMaxFontSize ? value.number : kUndefined;
      break;
    case kCmdValuedFontColor:
    case kCmdValuedUnderline:
    case kCmdValuedUnderlineColor: {
      const int slot = command == kCmdValuedFontColor   ? kCharColor
                       : command == kCmdValuedUnderline ? kCharUnderline
                                                        : kCharUnderlineColor;
      c.change[slot] = value.number == kValueNotGiven ? kUndefined : value.number;
      break;
    }
    default:
      return;
  }
  ApplyChange(c);
}

}  // namespace charfmt
}  // namespace

const TCharacterDialogs& CharacterDialogs() { return charfmt::MutableCharacterDialogs(); }
void SetCharacterDialogs(TCharacterDialogs dialogs) {
  charfmt::MutableCharacterDialogs() = std::move(dialogs);
}

void ExecuteFontCommand(std::int32_t command) {
  if (command == charfmt::kCmdClearLanguageHistory) {
    LangManager().ClearHistory();
  } else if (TDoc* target = CommandTargetDoc()) {
    BeginTargetCommand(*target);
    charfmt::Run(*target, command);
  }
  CommandContext().RequestUiUpdate();
}

void ExecuteValuedFontCommand(std::int32_t command, const TCommandValue& value) {
  if (TDoc* target = CommandTargetDoc()) {
    BeginTargetCommand(*target);
    charfmt::RunValued(*target, command, value);
  }
}

void MergeMouseModeFormat(TDoc& document, TFontFormat& insertFormat) {
  const TGeneralOptions& general = GetConfigMan().Options().general;
  switch (MouseMode()) {
    case kMouseModeFormatBrush:
      MergeCharFormat(insertFormat, FormatBrush().charFormat);
      if (const auto language = SelectionServices().inputLanguage.Call(document))
        insertFormat[kCharLanguage] = *language;
      break;
    case kMouseModeHighlight:
      insertFormat[kCharHighlight] = general.highlightColor;
      break;
    case kMouseModeFontColor:
      insertFormat[kCharColor] = general.fontColor;
      break;
    default:
      break;
  }
}

void InstallCharacterCommands() {
  GetCommandManager().SetHandler(TCommandRange::kCharacters, ExecuteFontCommand);
  GetCommandManager().SetValuedHandler(TCommandRange::kValuedCharacters, ExecuteValuedFontCommand);
  TSelectionServices selection = SelectionServices();
  selection.applyFormatBrush = MergeMouseModeFormat;
  SetSelectionServices(std::move(selection));
}

}  // namespace qm
