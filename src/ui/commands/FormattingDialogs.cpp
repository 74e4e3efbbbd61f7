#include "ui/commands/FormattingDialogs.h"

#include <utility>

#include "core/ProgramState.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/PopupListHook.h"

namespace qm {

namespace {
TParagraphDialogs& MutableParagraphDialogs() { return ProgramState().Part<TParagraphDialogs>(); }
}  // namespace

const TParagraphDialogs& ParagraphDialogs() { return MutableParagraphDialogs(); }
void SetParagraphDialogs(TParagraphDialogs dialogs) {
  MutableParagraphDialogs() = std::move(dialogs);
}

bool FormattingDialogInstalled(TProgramTool tool) {
  const TParagraphDialogs& paragraph = ParagraphDialogs();
  const TCharacterDialogs& character = CharacterDialogs();
  switch (tool) {
    case TProgramTool::kParagraphFormatDialog:
      return paragraph.paragraphFormat.Present();
    case TProgramTool::kBordersDialog:
      return paragraph.bordersAndShading.Present();
    case TProgramTool::kTabsDialog:
      return paragraph.tabs.Present();
    case TProgramTool::kFontDialog:
      return character.fontFormat.Present();
    case TProgramTool::kScaleFontDialog:
      return character.scaleFont.Present();
    case TProgramTool::kLanguageDialog:
      return character.chooseLanguage.Present();
    case TProgramTool::kDefaultLanguageDialog:
      return character.defaultLanguage.Present();
    case TProgramTool::kDropCapDialog:
      return static_cast<bool>(ObjectDialogs().dropCap);
    case TProgramTool::kBookmarkListPopup:
      return StringListPopupInstalled();
    default:
      return false;
  }
}

}  // namespace qm
