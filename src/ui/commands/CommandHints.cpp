// The rich hint of a command, as the advanced toolbar tooltip shows it: the
// caption and hot key, what the command does, what it would act on at this
// moment or why it cannot run, and a pointer to its help page.
#include <cstdint>
#include <span>
#include <string>

#include "core/AttrAccess.h"
#include "core/FormatTypes.h"
#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "editing/FormattingWorkers.h"
#include "layout/SelectionState.h"
#include "platform/base/Locale.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/MenuRules.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/commands/ViewCommands.h"

namespace qm {

namespace {

// Builds a command's hint by appending to one string. GetCommandHint writes the caption and the
// table text, then asks IsCommandEnabled: an enabled command goes on to AppendContextNote, which
// picks notes from the mouse mode, the selection and the formatting options, while a disabled one
// gets its reason. The tables of command numbers decide which commands count as paragraph or
// character formatting and which attribute may be reported as mixed. Nothing is kept here between
// calls, so a hint describes the moment it was asked for.
constexpr std::string_view kHintBreak = "^p^p";

// Both ends belong to the span, so a single command is written with first equal to last.
struct THintSpan {
  std::int32_t first;
  std::int32_t last;
};

bool InHintSpans(std::span<const THintSpan> spans, std::int32_t command) {
  for (const THintSpan& span : spans) {
    if (command >= span.first && command <= span.last) return true;
  }
  return false;
}

// Commands that format paragraphs; their hint tells which paragraphs they
// would change.
constexpr THintSpan kParagraphHintCommands[] = {
    {9000, 9000}, {9020, 9020}, {9040, 9040}, {9080, 9083}, {9100, 9100}, {9120, 9120},
    {9170, 9170}, {9180, 9180}, {9200, 9200}, {9220, 9220}, {9235, 9235}, {9260, 9260},
    {9270, 9274}, {9285, 9285}, {9300, 9300}, {9310, 9310}, {9320, 9322}, {209050, 209050},
};

// Commands that format characters; their hint tells which text they would
// change.
constexpr THintSpan kCharacterHintCommands[] = {
    {12000, 12000}, {12040, 12040}, {12120, 12120}, {12140, 12140},   {12150, 12150},
    {12160, 12171}, {12180, 12180}, {12200, 12200}, {12210, 12210},   {12215, 12215},
    {12220, 12220}, {12240, 12240}, {12285, 12285}, {12320, 12320},   {12340, 12340},
    {12360, 12360}, {12380, 12380}, {12400, 12400}, {212100, 212100}, {212200, 212200},
};

// The one attribute a command shows (as its check mark or box does), and the
// note for a selection in which that attribute differs.
struct TShownAttribute {
  THintSpan commands;
  bool paragraph;  // a paragraph attribute; else a character attribute
  // An index into the paragraph or the character attributes, as the paragraph flag says; a slot
  // paired with the wrong flag would read an unrelated attribute.
  int slot;
  TUiText mixedNote;
};

// The first matching entry wins, so the spans must stay disjoint. An entry takes effect only if
// its command also stands in one of the two hint lists above, because AppendContextNote looks
// there first. Several commands may share a slot, as 9180, 9200 and 9220 do with line spacing.
constexpr TShownAttribute kShownAttributes[] = {
    {{9080, 9083}, true, kParAlignment, kTxtHintMixedAlignment},
    {{9180, 9180}, true, kParLineSpacing, kTxtHintMixedLineSpacing},
    {{9200, 9200}, true, kParLineSpacing, kTxtHintMixedLineSpacing},
    {{9220, 9220}, true, kParLineSpacing, kTxtHintMixedLineSpacing},
    {{9270, 9270}, true, kParKeepWithNext, kTxtHintMixedKeepWithNext},
    {{9271, 9271}, true, kParKeepTogether, kTxtHintMixedKeepTogether},
    {{9272, 9272}, true, kParPageBreakBefore, kTxtHintMixedPageBreakBefore},
    {{9273, 9273}, true, kParWidowControl, kTxtHintMixedWidowControl},
    {{9274, 9274}, true, kParNoSpaceSameStyle, kTxtHintMixedNoSpaceSameStyle},
    {{9320, 9322}, true, kParList, kTxtHintMixedLists},
    {{209050, 209050}, true, kParStyle, kTxtHintMixedStyles},
    {{212100, 212100}, false, kCharFont, kTxtHintMixedFonts},
    {{212200, 212200}, false, kCharSize, kTxtHintMixedFontSizes},
    {{12120, 12120}, false, kCharBold, kTxtHintMixedBold},
    {{12140, 12140}, false, kCharItalic, kTxtHintMixedItalic},
    {{12160, 12169}, false, kCharUnderline, kTxtHintMixedUnderline},
    {{12170, 12170}, false, kCharStrike, kTxtHintMixedStrike},
    {{12171, 12171}, false, kCharDoubleStrike, kTxtHintMixedDoubleStrike},
    {{12180, 12180}, false, kCharVerticalPosition, kTxtHintMixedScripts},
    {{12200, 12200}, false, kCharVerticalPosition, kTxtHintMixedScripts},
    {{12210, 12210}, false, kCharSmallCaps, kTxtHintMixedSmallCaps},
    {{12215, 12215}, false, kCharAllCaps, kTxtHintMixedAllCaps},
    {{12285, 12285}, false, kCharShadow, kTxtHintMixedShadow},
};

// Returns a pointer into the constant table, or null for a formatting command without an entry,
// such as 9000, whose hint then tells just what it applies to.
const TShownAttribute* ShownAttributeOf(std::int32_t command) {
  for (const TShownAttribute& attribute : kShownAttributes) {
    if (command >= attribute.commands.first && command <= attribute.commands.last) {
      return &attribute;
    }
  }
  return nullptr;
}

// Whether the attribute reads as undefined where the command's state comes
// from (the menu's check marks read the same formats).
bool ShownAttributeUndefined(std::int32_t command, const TShownAttribute& attribute) {
  const TCommandStateFormats formats = CommandStateFormats(command);
  // Without a target there is no format to judge, so nothing is reported as mixed.
  if (!formats.target) return false;
  return attribute.paragraph ? IsAttrUndefined(formats.pars, attribute.slot)
                             : formats.chars[attribute.slot] == kUndefined;
}

// A missing target counts as no selection, so callers fall through to their wording for the caret
// or the current paragraph.
bool TargetHasSelection() {
  const TDoc* target = CommandTargetDoc();
  return target != nullptr && HasSelection(*target);
}

// The break goes before the note, not after it, so notes can be chained in any number without
// leaving an empty paragraph at the end.
void AppendNote(std::string& hint, TUiText note) {
  hint += kHintBreak;
  hint += UiText(note);
}

void AppendAttributeNote(std::string& hint, std::int32_t command) {
  const TShownAttribute* attribute = ShownAttributeOf(command);
  if (attribute == nullptr || !ShownAttributeUndefined(command, *attribute)) return;
  // Undefined has two meanings here: in the format brush it marks an attribute the brush leaves
  // out, in a selection one whose value differs from place to place.
  AppendNote(
      hint, IsFormatBrushCommand(command) ? kTxtHintExcludedFromFormatBrush : attribute->mixedNote);
}

// Highlight (704) and Font color (705): what a click does in the mouse mode
// that is on.
void AppendColorModeNote(std::string& hint, std::int32_t command) {
  const bool highlight = command == 704;
  const TMouseMode mode = MouseMode();
  // The format brush is tested first because in that mode the two buttons concern what the brush
  // carries, whether or not text is selected.
  if (mode == kMouseModeFormatBrush) {
    AppendNote(hint, kTxtHintFormatBrushModeOn);
    const int slot = highlight ? kCharHighlight : kCharColor;
    hint += kHintBreak;
    // An undefined slot means the brush skips this color. That case takes two texts in one
    // paragraph, the state and how to change it; a defined slot needs just the text on how to
    // exclude it.
    if (FormatBrush().charFormat[slot] == kUndefined) {
      hint += UiText(kTxtHintExcludedFromFormatBrush);
      hint += UiText(highlight ? kTxtHintIncludeHighlightInBrush : kTxtHintIncludeFontColorInBrush);
    } else {
      hint +=
          UiText(highlight ? kTxtHintExcludeHighlightFromBrush : kTxtHintExcludeFontColorFromBrush);
    }
    return;
  }
  // Each button compares with its own mode. With highlight mode on, command 705 does not match and
  // goes on to the selection test, so its hint tells what a click on Font color would do.
  if (mode == (highlight ? kMouseModeHighlight : kMouseModeFontColor)) {
    AppendNote(hint, highlight ? kTxtHintHighlightModeOn : kTxtHintFontColorModeOn);
  } else if (TargetHasSelection()) {
    AppendNote(hint,
               highlight ? kTxtHintApplyHighlightToSelection : kTxtHintApplyFontColorToSelection);
  } else {
    AppendNote(hint, highlight ? kTxtHintStartHighlightMode : kTxtHintStartFontColorMode);
  }
}

// What an enabled command would act on at this moment.
void AppendContextNote(std::string& hint, std::int32_t command) {
  if (command == 702) {
    // With the brush already on, neither text about starting it would fit, so the hint gets no
    // note.
    if (MouseMode() == kMouseModeFormatBrush) return;
    AppendNote(hint, TargetHasSelection() ? kTxtHintStartFormatBrushWithSelection
                                          : kTxtHintStartFormatBrushAtCaret);
    return;
  }
  if (command == 704 || command == 705) {
    AppendColorModeNote(hint, command);
    return;
  }
  if (command == 16190) {
    // Check state 2 is the mixed one: some of the rows concerned are header rows and others are
    // not.
    if (GetCheckState(command) == 2) AppendNote(hint, kTxtHintMixedHeaderRows);
    return;
  }
  if (InHintSpans(kParagraphHintCommands, command)) {
    AppendNote(hint, IsFormatBrushCommand(command) ? kTxtHintFormatBrushModeOn
                     : TargetHasSelection()        ? kTxtHintAppliedToSelectedParagraphs
                                                   : kTxtHintAppliedToCurrentParagraph);
    AppendAttributeNote(hint, command);
    return;
  }
  if (InHintSpans(kCharacterHintCommands, command)) {
    // The order of the tests matters: the brush outranks a selection, and the option for
    // formatting without a selection counts only when nothing is selected. It decides between the
    // current word and no immediate effect.
    AppendNote(hint, IsFormatBrushCommand(command)                ? kTxtHintFormatBrushModeOn
                     : TargetHasSelection()                       ? kTxtHintAppliedToSelection
                     : FormattingOptions().formatWithoutSelection ? kTxtHintAppliedToCurrentWord
                                                                  : kTxtHintNoImmediateEffect);
    AppendAttributeNote(hint, command);
  }
}

// The font-size box's hint writes "%" where the user's decimal separator goes.
void LocalizeSizeHint(std::string& text) {
  // The separator is a string, not a single character, so the text is rebuilt rather than patched
  // in place. With a comma as separator, "10%5" becomes "10,5". Each percent sign is replaced, so
  // this text cannot contain a literal one.
  const std::string separator = platform::DecimalSeparator(platform::UserDefaultLocale());
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    if (c == '%') {
      result += separator;
    } else {
      result += c;
    }
  }
  text = std::move(result);
}

}  // namespace

TCommandHint TCommandManager::GetCommandHint(std::int32_t command) const {
  // Two commands are shown as another: the bookmark and index-entry items of
  // the panels' menus.
  if (command == 4537) command = 4531;
  // Both replacements come before anything else, so the hot key, the enabling query and the notes
  // below also belong to the command that is shown.
  if (command == 5301) command = 5300;

  std::string hint = "^b" + GetCaption(command) + "^d";
  const std::string key = GetHotKeyText(command);
  if (!key.empty()) hint += "     ^b^C" + key + "^d";

  // The help text goes into the hint now, while the topic number is kept for the F1 note and the
  // result at the end.
  TCommandHint help = GetHint(command);
  if (!help.text.empty()) {
    // Limited to the size box, since in the hint of another command a percent sign would be
    // ordinary text.
    if (command == 212200) LocalizeSizeHint(help.text);
    hint += kHintBreak;
    hint += help.text;
  }

  if (command == 180 || command == 220) {
    ICommandContext& context = CommandContext();
    const TDoc* target = CommandTargetDoc();
    // The null test keeps a missing target from matching a DaderuVavi document that is itself
    // null.
    if (target != nullptr && target == context.DaderuVavi()) {
      const std::int32_t minutes = GetConfigMan().Options().loadSave.autoSaveMinutes;
      hint += kHintBreak;
      // An interval of 0 minutes selects the text about saving on close; any other value is
      // written into the interval text.
      hint += minutes != 0 ? FormatUiText(kTxtHintDaderuVaviAutosaveInterval, minutes)
                           : UiText(kTxtHintDaderuVaviAutosaveOnClose);
    }
  }

  // The query must come right before GetDisabledReason, which reports on the most recent outermost
  // query; another query in between could replace the reason with that of a different command.
  if (IsCommandEnabled(command)) {
    AppendContextNote(hint, command);
  } else if (!CommandContext().CustomizeToolbarsOpen()) {
    hint += FormatUiText(kTxtHintCommandUnavailable, GetDisabledReason());
  }

  // Topic 0 means the hint text named no help topic, so F1 is not offered.
  if (help.helpTopic != 0) AppendNote(hint, kTxtHintPressF1);
  return {std::move(hint), help.helpTopic};
}

}  // namespace qm
