/*
 * Connects the dialogs to the rest of the program by calling their installers one after another.
 * It also supplies a small adapter that lets a paragraph format record be edited in the borders
 * dialog. The installers whose code sits beside their dialog, such as those for date and time or
 * the default language, put a function into a shared set, through which the commands reach the
 * dialog.
 */
#include "dialogs/DialogsInstall.h"

#include "core/AttrAccess.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/AutocorrectDialogs.h"
#include "dialogs/BackupFilesDialog.h"
#include "dialogs/BordersDialog.h"
#include "dialogs/AddressBookDialogs.h"
#include "dialogs/EnvelopesDialog.h"
#include "dialogs/ClipLibOptionsDialog.h"
#include "dialogs/DefaultLanguageDialog.h"
#include "dialogs/DocFormatsDialog.h"
#include "dialogs/DocumentMapPanel.h"
#include "dialogs/DropCapDialog.h"
#include "dialogs/FactorySettingsDialog.h"
#include "dialogs/CustomizeToolbarsDialog.h"
#include "dialogs/DateTimeDialog.h"
#include "dialogs/DefaultLanguageDialog.h"
#include "dialogs/DocPropertiesDialog.h"
#include "dialogs/DocumentMapPanel.h"
#include "dialogs/DropCapDialog.h"
#include "dialogs/FieldDialog.h"
#include "dialogs/FindReplaceDialog.h"
#include "dialogs/FindPanel.h"
#include "dialogs/FolderHistoryEditor.h"
#include "dialogs/FontDialog.h"
#include "dialogs/GoToWindow.h"
#include "dialogs/HorizLineDialog.h"
#include "dialogs/HotKeyDialogs.h"
#include "dialogs/HyperlinkDialog.h"
#include "dialogs/HyphenationDialogs.h"
#include "dialogs/InstallToDialog.h"
#include "dialogs/OptionsDialog.h"
#include "dialogs/KeyboardLayoutDialog.h"
#include "dialogs/LanguageDialog.h"
#include "dialogs/ListFormatDialog.h"
#include "dialogs/ListsPanel.h"
#include "dialogs/OptionalMessagesDialog.h"
#include "dialogs/OverusedWordsWindow.h"
#include "dialogs/PageSettingsDialog.h"
#include "dialogs/PasteSpecialDialog.h"
#include "dialogs/PdfOptionsDialog.h"
#include "dialogs/PrintDialogsInstall.h"
#include "dialogs/PersonalizeWizard.h"
#include "dialogs/ParagraphDialog.h"
#include "dialogs/PictureFormatDialog.h"
#include "dialogs/PopupListBrowser.h"
#include "dialogs/RevealPanel.h"
#include "dialogs/ScaleFontDialog.h"
#include "dialogs/SectionsPanel.h"
#include "dialogs/SoundsDialog.h"
#include "dialogs/SpotlightDialog.h"
#include "dialogs/StatusBarItemsDialog.h"
#include "dialogs/StrEditDialog.h"
#include "dialogs/StringListEditor.h"
#include "dialogs/StylesPanel.h"
#include "dialogs/SymbolsWindow.h"
#include "dialogs/TableCommandDialogs.h"
#include "dialogs/TextConvDialog.h"
#include "dialogs/TocIndexInstall.h"
#include "dialogs/ZoomDialogs.h"
#include "ui/commands/FormattingDialogs.h"

namespace qm {

namespace {

// The Paragraph Format dialog's "More" menu edits the borders and shading of
// the record it holds.
bool EditRecordBorders(TParFormat& format, bool undefinedAllowed) {
  // The borders dialog works on plain numbers, so the two attributes are copied out of the record
  // first and edited as locals.
  std::int32_t index = GetAttr(format, kParBorderSet);
  std::int32_t shading = GetAttr(format, kParShading);
  // On cancel the function leaves before anything is written, so the record keeps both its borders
  // and its shading.
  if (!ExecBorderDialog(index, shading, undefinedAllowed ? 1 : 0)) return false;
  SetAttr(format, kParBorderSet, index);
  SetAttr(format, kParShading, shading);
  // True means that the dialog was accepted, not that a value differs from before.
  return true;
}

}  // namespace

// The one place the program's dialogs are installed. Each joins here as it
// is built; until then its commands stay disabled, because the command
// context does not offer its tool.
void InstallDialogs() {
  InstallParagraphDialogs();
  InstallBordersDialogs();
  // Hands the adapter over as a function, so the paragraph dialog's menu can open the borders
  // dialog on a record not yet applied to a document.
  SetParagraphBordersEditor(EditRecordBorders);
  InstallDropCapDialog();
  InstallScaleFontDialog();
  InstallFontDialogs();
  InstallLanguageDialogs();
  InstallSymbolsWindowAndFragmentsPanel();
  InstallListFormatDialog();
  InstallListsPanel();
  InstallDocumentMapPanel();
  InstallSectionDialogs();
  InstallHorizontalLineDialog();
  InstallPictureFormatDialog();
  InstallStyleTools();
  InstallRevealPanel();
  InstallSectionsPanel();
  InstallStrEditDialog();
  InstallStringListEditor();
  InstallStringListPopup();
  InstallAutocorrectDialogs();
  InstallHyphenationDialogs();
  // Changes one entry of the character dialogs and keeps the others. An installer that replaced
  // that whole set after this call would drop the entry, so installers sharing a set should read
  // it, change their part and write it back.
  InstallDefaultLanguageDialog();
  InstallKeyboardLayoutServices();
  InstallTextConvDialog();
  InstallTocAndIndexTools();
  InstallBackupFilesDialog();
  InstallExportDialogs();
  InstallFactorySettingsDialog();
  InstallPasteSpecialDialog();
  InstallDocFormatsDialog();
  InstallClipLibraryOptionsDialog();
  InstallAddressBookDialogs();
  InstallEnvelopesDialog();
  InstallInstallToDialog();
  InstallTableDialogs();
  InstallDocPropertiesDialog();
  InstallFieldDialog();
  InstallGoToWindow();
  InstallHyperlinkDialog();
  // Follows the same pattern with the reference dialogs: only the dateTime entry is replaced, and
  // entries set by earlier calls stay.
  InstallDateTimeDialog();
  InstallFindReplaceWindow();
  InstallFindPanel();
  InstallOverusedWordsWindow();
  InstallAboutBox();
  InstallFolderHistoryEditor();
  InstallPrintingDialogs();
  // This one opens without waiting, unlike the modal dialogs for date and time or the default
  // language, so the program goes on running while the window is up.
  InstallCustomizeToolbars();
  InstallPersonalizeWizard();
  InstallHotKeyDialogs();
  InstallSoundsDialog();
  InstallOptionalMessagesDialog();
  InstallStatusBarItemsDialog();
  InstallZoomDialogs();
  InstallSpotlightDialog();
  // The options dialog is given its services as an argument, so they are built at this point,
  // after the calls above have run.
  InstallOptionsDialog(ProgramOptionsDialogServices());
}

}  // namespace qm
