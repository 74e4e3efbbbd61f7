/*
 * Holds the paragraph dialog hooks in the program state and answers, for each formatting tool,
 * whether something is installed to serve it. The answer is worked out from the hooks at the
 * moment of asking and is not cached, so installing a dialog later changes it at once. Hooks owned
 * by other modules are looked up there, and tools this switch does not list give false.
 */
#include "ui/commands/FormattingDialogs.h"

#include <utility>

#include "core/ProgramState.h"
#include "program/SaveCommands.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/InsertCommands.h"
#include "ui/commands/ListStyleCommands.h"
#include "ui/commands/ListsPanelCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/PopupListHook.h"
#include "ui/commands/ReferenceDialogs.h"

namespace qm {

namespace {
TParagraphDialogs& MutableParagraphDialogs() { return ProgramState().Part<TParagraphDialogs>(); }
}  // namespace

const TParagraphDialogs& ParagraphDialogs() { return MutableParagraphDialogs(); }
// Replaces the whole set, so a hook left empty in `dialogs` becomes absent even if it was
// installed before. To change one dialog, start from a copy of ParagraphDialogs().
void SetParagraphDialogs(TParagraphDialogs dialogs) {
  MutableParagraphDialogs() = std::move(dialogs);
}

bool FormattingDialogInstalled(TProgramTool tool) {
  const TParagraphDialogs& paragraph = ParagraphDialogs();
  const TCharacterDialogs& character = CharacterDialogs();
  // Two kinds of hook are tested here: optional services answer through Present(), the others
  // convert to bool when they hold something to call. Neither test opens a dialog.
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
    case TProgramTool::kSymbolsWindow:
      return InsertDialogs().symbols.Present();
    case TProgramTool::kListsPanel:
      return ListsPanelInstalled();
    case TProgramTool::kPageSettingsDialog:
      return static_cast<bool>(ObjectDialogs().pageSettings);
    case TProgramTool::kColumnsDialog:
      return static_cast<bool>(ObjectDialogs().columns);
    case TProgramTool::kPageNumberFormatDialog:
      return static_cast<bool>(ObjectDialogs().pageNumberFormat);
    case TProgramTool::kInsertPageNumbersDialog:
      return static_cast<bool>(ObjectDialogs().insertPageNumbers);
    case TProgramTool::kFootnoteDialog:
      return static_cast<bool>(ObjectDialogs().notes);
    case TProgramTool::kHorizontalLineDialog:
      return static_cast<bool>(ObjectDialogs().horizontalLine);
    case TProgramTool::kPictureFormatDialog:
      return static_cast<bool>(ObjectDialogs().shapeFormat);
    // Saving pictures has no dialog of its own in this list; it counts as installed once the save
    // services can ask for a file name.
    case TProgramTool::kSavePictures:
      return static_cast<bool>(SaveServices().chooseSaveName);
    case TProgramTool::kApplyTemplateDialog:
      return static_cast<bool>(ObjectDialogs().applyTemplate);
    // The style list hook alone answers for the style dialogs as a group, so it should be
    // installed together with the others.
    case TProgramTool::kStyleDialogs:
      return StyleTools().styleList.Present();
    case TProgramTool::kStylesPanel:
      return StyleTools().panelCommand.Present();
    case TProgramTool::kBookmarkListPopup:
      return StringListPopupInstalled();
    // These five share one answer from the reference dialogs, which receive the tool and tell them
    // apart.
    case TProgramTool::kFieldDialog:
    case TProgramTool::kHyperlinkDialog:
    case TProgramTool::kGoToWindow:
    case TProgramTool::kDateTimeDialog:
    case TProgramTool::kPropertiesDialog:
      return ReferenceDialogInstalled(tool);
    default:
      return false;
  }
}

}  // namespace qm
