// The handler of the character format and language commands (the range
// from 12000) and of their valued forms (font, size and colour boxes), with
// the dialogs and windows the handler asks for choices.
#pragma once

#include <cstdint>
#include <string>

#include "core/FormatTypes.h"
#include "core/OptionalService.h"

namespace qm {

class TDoc;
struct TCommandValue;

// The dialogs and windows some character commands open. The command of a
// dialog the program has not installed is disabled (the command context
// does not offer its tool), so reaching one without it is our bug.
struct TCharacterDialogs {
  // The font dialog on a format; flags 1: the Format Brush's format is
  // edited, so a slot may stay undefined; 8: a search condition. True on
  // OK, with the format changed.
  TOptionalService<bool(TFontFormat& format, std::uint32_t flags, std::int32_t helpTopic)>
      fontFormat;
  // The proportional font scaling dialog: true on OK with the percentage.
  TOptionalService<bool(std::int32_t& percent)> scaleFont;
  // The language dialog under a caption: true on OK with the language.
  TOptionalService<bool(std::int32_t& language, const std::string& caption, std::int32_t helpTopic)>
      chooseLanguage;
  // The "Default Language" dialog, which does its work itself.
  TOptionalService<void()> defaultLanguage;
  // The find and replace window's format of the search (0) or of the
  // replacement (1), its language in the language slot; and what the
  // window does once one changed (the search's invalidates every
  // document's find results; both re-arrange the window's controls).
  TOptionalService<TFontFormat*(int record)> findFormat;
  TOptionalService<void(int record)> findFormatChanged;
  // Drops down the style (209050), font (212100) or size (212200) box of
  // the toolbars.
  TOptionalService<void(std::int32_t boxCommand)> dropDownBox;
};
const TCharacterDialogs& CharacterDialogs();
void SetCharacterDialogs(TCharacterDialogs dialogs);

// Runs one command of the range on the command target; numbers it does not
// know do nothing.
void ExecuteFontCommand(std::int32_t command);
void ExecuteValuedFontCommand(std::int32_t command, const TCommandValue& value);

// What the Format Brush, Highlight and Font color modes carry goes into
// the format typed text gets: the brush's defined slots, or the colour of
// the mode.
void MergeMouseModeFormat(TDoc& document, TFontFormat& insertFormat);

// Installs both handlers as those of their ranges, and MergeMouseModeFormat
// as the hook through which the typing format takes the mouse mode's format.
void InstallCharacterCommands();

}  // namespace qm
