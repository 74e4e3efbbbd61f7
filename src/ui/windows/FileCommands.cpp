// The File-menu commands.
#include "ui/windows/FileCommands.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "core/FileList.h"
#include "core/Files.h"
#include "core/ShellHelpers.h"
#include "core/SoundEvents.h"
#include "core/Sounds.h"
#include "layout/ViewGeometry.h"
#include "layout/ViewModes.h"
#include "output/print/PrintChoice.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/EditingStats.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "document/SplitPanes.h"
#include "editing/CellCommands.h"
#include "editing/Bookmarks.h"
#include "editing/ClipboardManager.h"
#include "editing/ClippyBank.h"
#include "editing/ListDefinitionCommands.h"
#include "editing/TableWorkers.h"
#include "editing/FragmentHighlight.h"
#include "editing/SectionWorkers.h"
#include "editing/SectionsReport.h"
#include "formats/Dispatch.h"
#include "formats/OpeningContext.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "layout/SelectionQueries.h"
#include "program/DocDispatcher.h"
#include "program/DocFiles.h"
#include "program/DocProjects.h"
#include "program/SaveCommands.h"
#include "program/SendFiles.h"
#include "program/Templates.h"
#include "resources/UiTexts.h"
#include "core/Errors.h"
#include "ui/commands/AddressCommands.h"
#include "ui/commands/ClipLibrary.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/IndexCommands.h"
#include "ui/commands/ContextToolbars.h"
#include "ui/commands/DocumentBarCommands.h"
#include "ui/commands/DocumentMapCommands.h"
#include "ui/commands/FindCommands.h"
#include "ui/commands/FormatPalette.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/FormattingDialogs.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/ReferenceDialogs.h"
#include "ui/windows/BoardPanels.h"
#include "ui/commands/TableObjectCommands.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/commands/ViewCommands.h"
#include "platform/base/DesktopSettings.h"
#include "platform/base/Shell.h"
#include "ui/windows/CommandMenus.h"
#include "ui/windows/PrintCommand.h"
#include "ui/windows/GeneratedMenus.h"
#include "ui/windows/DocumentBar.h"
#include "ui/windows/DocumentWindow.h"
#include "formats/EncryptedDocument.h"
#include "ui/windows/Favourites.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/QtUserInterface.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/ProjectCommands.h"
#include "ui/commands/SelectionCommands.h"
#include "ui/windows/SideBySide.h"
#include "ui/windows/ToolsCommands.h"
#include "ui/input/TypingPopups.h"
#include "ui/toolbars/ToolbarCustomizeDrag.h"
#include "ui/windows/WebPageCommand.h"
#include "ui/windows/WindowCommands.h"

namespace qm {

namespace {

// Carries out the File-menu commands and answers the command layer's questions about the program's
// present state. ExecuteFileCommand fetches the target document once, runs the commands that work
// without one, offers the number to the project, favourites and tools handlers, and only then runs
// those that need a target. The helpers in the unnamed namespace do the longer jobs on lists of
// document pointers that the dispatcher owns, so such a list must not be used for a document after
// DocClosed. The command context keeps no state of its own: each question is answered from the
// live managers, windows and settings.
enum : std::int32_t {
  kCmdNewDocument = 100,
  kCmdNewFromTemplate = 105,
  kCmdOpenDocument = 120,
  kCmdToggleReadOnly = 121,
  kCmdViewBackups = 122,
  kCmdBackupOptions = 123,
  kCmdShowInFolder = 124,
  kCmdEditTemplate = 125,
  kCmdCloseDocument = 140,
  kCmdCloseAll = 160,
  kCmdCloseAndDelete = 170,
  kCmdDaderuVaviShowHide = 6400,
  kCmdSave = 180,
  kCmdSaveAs = 200,
  kCmdSaveCopyAs = 203,
  kCmdSaveAsTemplate = 205,
  kCmdSaveAsZip = 202,
  kCmdSaveAll = 220,
  kCmdSaveAllAsZip = 225,
  kCmdSaveAsWebPage = 230,
  kCmdSaveAsPdf = 232,
  kCmdSaveToBackups = 235,
  kCmdDocumentProperties = 240,
  kCmdPageSettings = 260,
  kCmdPrint = 280,
  kCmdPrintPreview = 290,
  kCmdClosePrintPreview = 291,
  kCmdPageOrientation = 265,
  kCmdMail = 300,
  kCmdMailZipped = 305,
  kCmdMailAll = 320,
  kCmdMailAllZipped = 325,
  kCmdRecentDropMissing = 340,
  kCmdRecentClear = 343,
  kCmdInsertedDropMissing = 345,
  kCmdInsertedClear = 346,
  kCmdPicturesDropMissing = 349,
  kCmdPicturesClear = 350,
  kCmdFoldersDropMissing = 351,
  kCmdFoldersClear = 352,
  kCmdClearClipHistory = 355,
  kCmdExit = 360,
  kCmdForgetWritingData = 1400,
  kCmdForgetAllWritingData = 1401,
  kCmdNewOfFormat = 1000,
  kCmdSelectAllDocuments = 1420,
  kCmdDeselectAllDocuments = 1421,
  kCmdSelectedAsZip = 1422,
  kCmdMailSelected = 1423,
  kCmdMailSelectedZipped = 1424,
  kCmdCloseSelected = 1427,
  kCmdCloseAndDeleteSelected = 1429,
  kCmdSelectedReadOnly = 1430,
  kSoundDocumentSaved = 2060,
  kSoundPrint = 2080,
  kSoundPrintPreview = 2100,
};

// Holds no fields, so there is nothing to refresh or invalidate: an answer is as fresh as the
// manager or window it is read from. Many methods share a name with a free function of the qm
// namespace that does the work.
class TDispatcherCommandContext final : public ICommandContext {
 public:
  // The document of the area's active window, the Daderu Vavi's among them
  // (it belongs to the clipboard manager, not to the open documents);
  // without a main window (tests) the dispatcher's active document.
  TDoc* ActiveDocument() override {
    // Without an active subwindow the answer is null even while documents are open, so callers
    // must be ready for no document at all.
    TMainWindow* window = MainWindow();
    if (!window) return DocDispatcher().ActiveDocument();
    const QMdiSubWindow* active = window->DocumentArea()->activeSubWindow();
    if (!active) return nullptr;
    // The view state is tested before the form is looked up, so a document without a view is
    // passed over rather than queried for its window.
    const auto shownIn = [active](const TDoc& document) {
      const TDocForm* form = document.ViewState ? DocFormOf(document) : nullptr;
      return form && form->SubWindow() == active;
    };
    for (const auto& document : DocDispatcher().Documents()) {
      if (shownIn(*document)) return document.get();
    }
    // HasClippyBank comes first because GetClippyBank would load the bank from its file; merely
    // asking for the active document must not cause that.
    if (ClipboardManager().HasClippyBank()) {
      TDoc& bank = ClipboardManager().GetClippyBank().Document();
      if (shownIn(bank)) return &bank;
    }
    return nullptr;
  }
  // The pointers are borrowed from the dispatcher, which keeps ownership. The bank's document is
  // not among them, although ActiveDocument can return it.
  std::vector<TDoc*> OpenDocuments() override {
    std::vector<TDoc*> documents;
    for (const auto& document : DocDispatcher().Documents()) documents.push_back(document.get());
    return documents;
  }
  void RequestUiUpdate() override {
    if (TMainWindow* window = MainWindow()) window->RequestUIUpdate();
  }
  // The customising mode lasts as long as the Customize Toolbars window has
  // it installed.
  bool CustomizeToolbarsOpen() override { return ToolbarCustomizing() != nullptr; }
  void SelectBarForCustomizing(int bar) override {
    // Outside the customising mode the request is dropped, not remembered for the next time the
    // mode starts.
    if (IToolbarCustomizing* mode = ToolbarCustomizing()) mode->SelectBarPending(bar);
  }
  // A key held down repeats its sound only once the last one has ended.
  void PlaySoundEvent(std::int32_t event) override {
    const TDoc* document = ActiveDocument();
    TDocForm* form = document && document->ViewState ? DocFormOf(*document) : nullptr;
    qm::PlaySoundEvent(event, form && form->Keyboard().keyDownCount > 1);
  }
  // ---- Facts of the clipboard, the Daderu Vavi and the document ----
  void EndShowFragment(TDoc& document) override { qm::EndShowFragment(document); }
  bool WritingDataStored() override { return AnyEditingStatsRecorded(); }
  // The answer is in milliseconds, taken from the document's own statistics and not from the
  // stored ones that WritingDataStored asks about.
  std::int64_t WritingTime(const TDoc& document) override {
    return static_cast<std::int64_t>(document.EditingStats.editingTimeMs);
  }
  bool SplitViewOn(const TDoc& document) override {
    // A document that has no split record counts as not split, the same as one whose record is
    // switched off.
    const TDocSplit* split = FindSplit(document);
    return split && split->state.on;
  }
  // The fold runs are a cache the query may rebuild.
  THeadingFoldState HeadingFolds(const TDoc& document) override {
    return HeadingFoldsOf(const_cast<TDoc&>(document));
  }
  // "Smart Cut && Paste" also puts the spaces right where words were deleted.
  bool AdjustSpacesOnDelete() override { return ClipboardManager().Options.smartCutAndPaste; }
  std::string ShortcutText(std::int32_t command) override { return FirstHotKeyText(command); }
  // The qm:: prefix is needed: an unqualified call would find this member first and call itself
  // without end. The same holds for the other methods here that forward to a free function of the
  // same name and parameters.
  void ShowCaseMenu(TDoc& document) override { qm::ShowCaseMenu(document); }
  // The bank is loaded from its file the first time anything asks for it.
  TDoc* DaderuVavi() override { return &ClipboardManager().GetClippyBank().Document(); }
  bool DaderuVaviHoldsContent() override { return ClipboardManager().GetClippyBank().HasContent(); }
  bool HyperlinkHistoryBack(const TDoc& document) override {
    return CanGoBackInLinkHistory(const_cast<TDoc&>(document));
  }
  bool HyperlinkHistoryForward(const TDoc& document) override {
    return CanGoForwardInLinkHistory(const_cast<TDoc&>(document));
  }
  // Without a window nothing is out of view.
  bool SelectionFullyVisible(const TDoc& document) override {
    return !WindowOf(document) || qm::SelectionFullyVisible(const_cast<TDoc&>(document));
  }
  void UpdateUiNow() override {
    if (TMainWindow* window = MainWindow()) window->UpdateUINow();
  }

  bool DocumentProjectOpen() override { return CurrentProject() != nullptr; }
  // Projects and favourites are offered unconditionally. The rest depend on a window, dialog,
  // service or panel maker having been installed, so a run that installs fewer of them offers
  // fewer tools. Some tests take the tool and answer for those they know; others cover a single
  // tool and must be paired with its value, or one installed dialog would make unrelated tools
  // look available.
  bool Offers(TProgramTool tool) override {
    return tool == TProgramTool::kProjects || tool == TProgramTool::kFavorites ||
           ToolWindowInstalled(tool) || WindowToolInstalled(tool) || ViewDialogInstalled(tool) ||
           (tool == TProgramTool::kDocumentBar && DocumentBarInstalled()) ||
           (tool == TProgramTool::kClipLibraryOptionsDialog &&
            ClipLibraryOptionsDialogInstalled()) ||
           (tool == TProgramTool::kAddressBooks && AddressBookDialogsInstalled()) ||
           (tool == TProgramTool::kSaveSelectionAs && SaveServices().chooseSaveName) ||
           (tool == TProgramTool::kCommandBars && ToolbarWindowInstalled()) ||
           FormatPaletteToolInstalled(tool) || FormattingDialogInstalled(tool) ||
           TableDialogInstalled(tool) ||
           (tool == TProgramTool::kListFormatDialog && ListFormatDialogInstalled()) ||
           (tool == TProgramTool::kSectionsPanel && HasBoardPanelMaker(kPanelSections)) ||
           IndexToolInstalled(tool) ||
           (tool == TProgramTool::kDocumentMap && HasBoardPanelMaker(kPanelHeadings)) ||
           (tool == TProgramTool::kFindReplaceWindow && FindWindowInstalled()) ||
           (tool == TProgramTool::kFindPanel && HasBoardPanelMaker(kPanelFindReplace)) ||
           (tool == TProgramTool::kPrinting && PrintDialogsInstalled());
  }
  TFindState Find() override { return ProgramFindState(); }
  // ---- Facts of the views and the main window ----
  void HideTypingPopups() override { qm::HideTypingPopups(); }
  TSideBySideView SideBySideView() override {
    const TSideBySideState& view = SideBySideState();
    // The values are matched by position, so their order here has to follow that of
    // TSideBySideView; two swapped booleans would still compile.
    return {view.arranged, view.synchronizedScrolling, view.topBottom};
  }
  // The toolbar display setting and the active set's style; the document
  // bar's options.
  TBarsState Bars() override {
    TBarsState bars;
    // Any value but 0 counts, so a bar that hides itself automatically is reported the same way as
    // one that stays in view.
    bars.toolbarsShownOrAutoHidden = GetConfigMan().Options().view.toolbars[0] != 0;
    bars.toolbarBands = ActiveToolbarSettings().setNumber == kToolBandsSet;
    const TDocBarOptions docBar = DocBarOptions();
    bars.documentBarShown = docBar.shown;
    bars.documentBarHidesWithOneDocument = docBar.Has(kDocBarHideSingle);
    bars.documentBarEmbedded = docBar.placement == TDocBarPlacement::kEmbedded;
    // Horizontal is derived as "not at a side", so there is no separate setting that could
    // disagree with the placement.
    bars.documentBarHorizontal = !docBar.Side();
    bars.documentBarSingleRow = docBar.rows == 1;
    // The raw option bit 0x800: with it a side bar's buttons lie flat, and
    // centring no longer applies.
    bars.documentBarVerticalButtons = docBar.Has(kDocBarHorizontalButtons);
    return bars;
  }
  // Counts what Close and Delete could act on, using the same DeletableDocuments filter that
  // CloseAndDelete applies, so the number and the command agree on what qualifies.
  int DeletableDocumentCount() override {
    std::vector<TDoc*> candidates = DocBarSelection();
    // The active document is added untested: the list handed on can name it twice when it is also
    // selected in the bar, and holds a null pointer when no document window is active.
    candidates.push_back(ActiveDocument());
    return static_cast<int>(DeletableDocuments(candidates).size());
  }
  int DocumentBarSelectionCount() override {
    return static_cast<int>(DocBarSelection().size());
  }
  // Until a band installs itself there is no bar to repaint.
  void RepaintToolbars() override { RepaintToolbarBand(); }
  bool SpotlightOn(const TDoc& document) override { return ViewOf(document).SpotlightOn; }
  TFullScreenState FullScreen() override { return {FullScreenOn(), FullScreenKeptElements()}; }
  // Asks whether the desktop states a preference at all, not which one it is. A desktop that
  // reports a light theme also gives true, because the optional then holds false, which is still a
  // value.
  bool SystemReportsTheme() override { return platform::DesktopPrefersDarkTheme().has_value(); }
  bool InPrintPreview(const TDoc& document) override {
    // The view state is checked before ViewOf, so a document without a view simply is not in
    // preview.
    return document.ViewState && ViewOf(document).PrintPreview;
  }
  // The boards' state and what their panels highlight.
  TPanelsState Panels() override { return BoardPanelsState(); }
  void HighlightSection(TDoc& document, int section) override {
    HighlightSectionPlace(document, section);
  }
  void ShowSectionsPanel() override { BringBoardPanelForward(kPanelSections); }
  // The map over the active document, shown when its panel is.
  TDocumentMapState DocumentMap() override {
    const TSidePanel* panel = ExistingBoardPanel(kPanelHeadings);
    // A panel that does not exist is treated like a hidden one, so asking for the map's state does
    // not require the panel.
    return MapStateOf(ActiveDocument(), panel && panel->isVisible());
  }
  void RefreshPanelsAfterCommand(TDoc& document, std::int32_t command) override {
    // The document map is brought up to date before the other panels hear of the command.
    DocumentMapAfterCommand(document, command);
    qm::RefreshPanelsAfterCommand(document, command);
  }
  // The spellcheck manager is not made to answer: without it nothing is
  // misspelt. No site offers spellcheckers to download.
  TSpellingState Spelling() override {
    TSpellingState state;
    state.asYouType = (GetConfigMan().Options().general.spellcheckFlags & kSpellAsYouType) != 0;
    TDoc* target = CommandTargetDoc();
    TSpellcheckManager* manager = ExistingSpellcheckManager();
    // The word is looked up only when there are both a target and a manager. Its presence
    // therefore proves the manager is not null, which the next step relies on.
    const std::optional<TSpellingWord> word =
        target && manager ? SpellingWordOf(*target) : std::nullopt;
    // The manager is used here without a test of its own because a word is found only when there
    // is one. No word, or no spellchecker for its language, leaves wordMisspelt false.
    TSpellchecker* spellchecker =
        word ? manager->FindSpellchecker(word->language, true, false) : nullptr;
    state.wordMisspelt = spellchecker && spellchecker->CheckWord(word->text, true, nullptr,
                                                                 word->language) == kSpellMisspelt;
    return state;
  }
  // The table tests and the list-size query change nothing.
  TRuleAnswer CanMergeCells(const TDoc& document) override {
    const TMergeVerdict verdict = qm::CanMergeCells(const_cast<TDoc&>(document));
    // The reason travels as a plain byte, so the caller has to read it with the numbering of the
    // verdict's own reason type.
    return {verdict.canMerge, static_cast<std::uint8_t>(verdict.reason)};
  }
  bool ColumnsDistributable(const TDoc& document) override {
    TDoc& doc = const_cast<TDoc&>(document);
    // The table range is meaningful only for a caret inside a table row, so this test must stay
    // ahead of the TableRange call.
    if (!InTableRow(doc, doc.Caret.paragraph)) return false;
    const TCompoundFragment block = SelectedColumnBlock(doc, TableRange(doc, doc.Caret.paragraph));
    // An empty column block means there is nothing to distribute; being in a table is not enough
    // by itself.
    return !IsFragmentEmpty(&block);
  }
  bool ListLabelSizeCanChange(const TDoc& document, bool, bool increase) override {
    // The final false makes this the query that changes nothing. The unnamed parameter has no
    // influence on the answer.
    return FormatListLevel(const_cast<TDoc&>(document), increase, false);
  }
  std::int32_t SelectedPictureColors(const TDoc& document) override {
    std::vector<TShape*> pictures;
    CollectSelectedPictures(const_cast<TDoc&>(document), &pictures, nullptr, kCollectPictures);
    // Starts at 0, which is also the answer when no picture is selected. With pictures of 2, 256
    // and 16 colours the result is 256, the largest count and not the sum.
    std::int32_t most = 0;
    for (const TShape* picture : pictures)
      most = std::max(most, picture->graphic.ColorCount(picture->NaturalPixelSize()));
    return most;
  }
  // A mouse move where the pointer stands makes the window choose the
  // pointer of the mouse mode.
  void RefreshPointer(TDoc& document) override {
    TDocForm* form = DocFormOf(document);
    if (!form || !form->isVisible()) return;
    // The pointer position is global, while the form's rectangle and the event's local position
    // use the form's own coordinates, hence the mapping.
    const QPoint at = form->mapFromGlobal(QCursor::pos());
    // A pointer that stands elsewhere must not be reported to this form as a move inside it.
    if (!form->rect().contains(at)) return;
    QMouseEvent move(QEvent::MouseMove, at, QCursor::pos(), Qt::NoButton,
                     QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // postEvent would need one allocated on the heap.
    QCoreApplication::sendEvent(form, &move);
  }
  // ---- Facts of the document windows ----
  TOpenWindowsState OpenWindows() override { return OpenDocumentWindows(); }
  int WindowState(const TDoc& document) override { return DocumentWindowState(document); }
  // ---- Facts of the Format Palette ----
  bool FormatPaletteHoldsFormats() override {
    const IFormatPalette* palette = InstalledFormatPalette();
    // A missing palette and an empty one give the same answer.
    return palette && palette->EntryCount() > 0;
  }
  // A palette read from the settings counts as changed until the default is restored.
  bool FormatPaletteIsDefault() override {
    const TFormatPalette* palette = ProgramFormatPalette();
    return !palette || !palette->Changed();
  }
};

bool MayClose(TDoc& document) { return DocDispatcher().services.MayClose(document); }

// Builds the dialogs' filter text as pairs of name and pattern separated by bars, for example
// "Name (*.rtf)|*.rtf|". The formats come first, in numeric order, because OpenDocuments turns the
// chosen position into a format number by subtracting 1. A new entry in front or between would
// shift that mapping, so the two collective entries stand at the end.
std::string OpenFilter() {
  std::string filter;
  std::string all;
  for (std::int32_t format = kFormatRTF; format <= kFormatTXT; ++format) {
    // The extension comes with its leading dot, which substr(1) removes: ".rtf" becomes "rtf".
    // Every format in the loop's range needs a non-empty extension, since substr(1) on an empty
    // string throws std::out_of_range.
    const std::string extension(FormatExtension(format).substr(1));
    filter += FormatDisplayName(format) + " (*." + extension + ")|*." + extension + "|";
    // The separator goes before each pattern except the first, so two formats give "*.rtf;*.txt"
    // without a stray semicolon at either end.
    all += (all.empty() ? "*." : ";*.") + extension;
  }
  return filter + "All Document Types|" + all + "|All Files (*.*)|*.*";
}

// Lets the user pick several files and opens them one after another. The read-only request travels
// as a bit in the dispatcher's state rather than as an argument, so it has to be set before the
// first opening and removed after the last.
void OpenDocuments() {
  TDocDispatcher& dispatcher = DocDispatcher();
  if (!dispatcher.CanOpenAnotherDocument()) return;
  TExOpenDialog dialog;
  dialog.filter = OpenFilter();
  dialog.filterIndex = 8;
  dialog.multiSelect = true;
  dialog.secondAction = true;
  dialog.folderSlot = 1;
  if (!dialog.Execute(MainWindow())) return;
  // The dialog's second action means opening read-only. The bit applies to every file of this
  // choice, because it is cleared only after the loop.
  if (dialog.secondActionChosen) dispatcher.state |= kDispatchReadOnlyNext;
  for (const std::u16string& file : dialog.files) {
    // Checked again for each file, since the documents opened by earlier rounds may have used up
    // the room; the remaining files are then left out.
    if (!dispatcher.CanOpenAnotherDocument()) break;
    // The dialog counts filters from 1, so the first entry is handed on as 0. The sound is played
    // once for each file that really opened.
    if (dispatcher.OpenDocument(file, dialog.filterIndex - 1, 0)) PlaySoundEvent(kSoundEventOpenDocument);
  }
  // Clearing is done unconditionally, so the next document opened by other means does not inherit
  // the request. The cast is there because ~ widens its operand to int.
  dispatcher.state &= static_cast<std::uint16_t>(~kDispatchReadOnlyNext);
  // The preview's password served the opening; it is not kept longer.
  ForgetPreviewPassword();
}

// The template dialog: a file inside the templates folder (relative to it),
// or the dialog again with the folder named.
bool ChooseTemplate(std::u16string& name) {
  const std::u16string folder = GetTemplatesFolder();
  // Without a templates folder there is nothing to choose from, and the caller's name stays
  // untouched.
  if (folder.empty()) return false;
  // The folder may not exist yet; it is created first because the dialog is told to start in it.
  QDir().mkpath(QString::fromStdU16String(folder));
  // Ends in two ways only: a file under the folder is chosen, or the dialog is cancelled. Each
  // round builds a fresh dialog, so a rejected choice leaves nothing behind.
  while (true) {
    TExOpenDialog dialog;
    dialog.templateChoice = true;
    dialog.title = UiText(kTxtChooseDocumentTemplate);
    dialog.filter = OpenFilter();
    dialog.filterIndex = 8;
    dialog.folderSlot = -1;
    dialog.initialDir = folder;
    if (!dialog.Execute(MainWindow())) return false;
    if (dialog.fileName.starts_with(folder)) {
      // Cuts exactly the folder's own length: with the folder "/t/", the file "/t/letters/a.rtf"
      // becomes "letters/a.rtf". Callers that need the full path put the same folder text in front
      // again.
      name = dialog.fileName.substr(folder.size());
      return true;
    }
    UserInterface().MessageBox(
        FormatUiText(kTxtDocumentTemplatesShouldStoredUnder, Utf16ToUtf8(folder)),
        TMsgKind::kInformation, kBtnOK);
  }
}

// Works in two passes so that closing is all or nothing: everyone is asked first, from the last
// document to the first, and a single refusal returns before any document has been closed. Merging
// the loops would leave some closed and others open after a refusal.
void CloseDocuments(const std::vector<TDoc*>& closing) {
  for (auto it = closing.rbegin(); it != closing.rend(); ++it) {
    if (!MayClose(**it)) return;
  }
  for (TDoc* document : closing) DocDispatcher().DocClosed(*document);
}

// Removes every entry equal to the path, duplicates included; the comparison is exact, so another
// spelling of the same file stays. Running backwards keeps the indexes still to be visited valid
// after a deletion, and the loop does nothing for an empty list.
void DropFromList(TFileList& list, const std::u16string& path) {
  for (std::size_t i = list.Count(); i-- > 0;) {
    if (list.Entries()[i] == path) list.Delete(i);
  }
}

// Puts a carriage return between paths and none after the last, so one path yields just itself and
// no paths yield an empty string.
std::string PathLines(const std::vector<std::u16string>& paths) {
  std::string lines;
  for (const std::u16string& path : paths) lines += (lines.empty() ? "" : "\r") + Utf16ToUtf8(path);
  return lines;
}

// The files go to the desktop's trash, never deleted outright: a file the
// trash does not take stays where it is and is named to the user.
void CloseAndDelete(const std::vector<TDoc*>& candidates) {
  // Narrowed down before the question is asked, so the user sees exactly the files the command
  // will act on. With none left there is no question.
  const std::vector<TDoc*> deletable = DeletableDocuments(candidates);
  if (deletable.empty()) return;
  // The paths are copied while the documents still exist: the loop below needs each one after
  // DocClosed, when the document may no longer be read.
  std::vector<std::u16string> paths;
  for (const TDoc* document : deletable) paths.push_back(document->FileName);
  if (UserInterface().MessageBox(FormatUiText(kTxtAskCloseAndDelete, PathLines(paths)),
                                 TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes)
    return;
  std::vector<std::u16string> left;
  for (std::size_t i = deletable.size(); i-- > 0;) {
    // MayClose is not asked in this function; the Yes given above is the consent for the whole
    // list. The index runs down to 0, and the test before the decrement keeps the unsigned counter
    // from wrapping.
    DocDispatcher().DocClosed(*deletable[i]);
    const std::u16string& path = paths[i];
    // A file that is already gone counts as success even though the trash took nothing, so its
    // path still leaves the recent and recently closed lists.
    if (platform::MoveToTrash(Utf16ToUtf8(path)) || !FileExists(path)) {
      DropFromList(GetConfigMan().RecentDocuments(), path);
      DropFromList(RecentlyClosedDocuments(), path);
    } else {
      // Inserting at the front undoes the backward walk. If a, b and c are handled as c, b, a and
      // both c and a stay behind, the list grows from c to a, c, the order the question used.
      left.insert(left.begin(), path);
    }
  }
  if (!left.empty())
    UserInterface().MessageBox(FormatUiText(kTxtCannotDeleteDocuments, PathLines(left)),
                               TMsgKind::kWarning, kBtnOK);
}

// The flag is filled in by the saving routine, so the sound is heard only when something was
// written and not when all was already saved.
void SaveAll() {
  bool saved = false;
  SaveDocumentsAndProject(true, &saved);
  if (saved) CommandContext().PlaySoundEvent(kSoundDocumentSaved);
}

// Keeps three things in step: the user's choice in the file state, the document's flag and the
// hold on the file. Setting the flag elsewhere without this function would leave the hold
// unchanged, so the commands here go through it.
void SetReadOnly(TDoc& document, bool readOnly) {
  TDocFileState& state = FileStateOf(document);
  // ToggleReadOnly reads this field, whereas SwitchSelectedReadOnly reads the document flag;
  // writing both here keeps the two commands in agreement.
  state.userReadOnly = readOnly;
  document.SetFlag(kFlagOpenedReadOnly, readOnly);
  // Read-only gives up the document's own hold on the file, and returning to writable takes it
  // again.
  if (readOnly) {
    state.own.Release();
  } else {
    RelockDocumentFile(document);
  }
  if (TDocForm* form = DocFormOf(document)) form->UpdateTitle();
}

void ToggleReadOnly(TDoc& document) { SetReadOnly(document, !FileStateOf(document).userReadOnly); }

// A snapshot: closing documents while walking it does not disturb the walk, as iterating over the
// dispatcher's own list could.
std::vector<TDoc*> AllDocuments() {
  std::vector<TDoc*> documents;
  for (const auto& document : DocDispatcher().Documents()) documents.push_back(document.get());
  return documents;
}

// All read-only when some are not, else all writable; the Daderu Vavi keeps
// its own state.
void SwitchSelectedReadOnly() {
  std::vector<TDoc*> selected = DocBarSelection();
  std::erase_if(selected, [](TDoc* document) { return document->Flag(kFlagIsClippyBank); });
  // With states on, off, on the result is true and only the middle document changes; with all on
  // it is false and all become writable. An empty selection gives false, and the loop below has
  // nothing to do.
  const bool makeReadOnly = std::any_of(selected.begin(), selected.end(), [](TDoc* document) {
    return !document->Flag(kFlagOpenedReadOnly);
  });
  for (TDoc* document : selected) {
    // Documents already in the wanted state are skipped, so their file is not released or locked
    // again for nothing.
    if (document->Flag(kFlagOpenedReadOnly) != makeReadOnly) SetReadOnly(*document, makeReadOnly);
  }
  DocBarRequests().rebuild = true;
}

void SaveAsZip(const std::vector<TDoc*>& documents) {
  if (documents.empty()) return;
  TSaveDialog dialog;
  dialog.filter = "ZIP archives (*.zip)|*.zip";
  const std::u16string first = documents.front()->FileName;
  // Proposes the folder of the first document: for "/home/a/x.rtf" the last slash is at 7, so 8
  // characters, "/home/a/", are kept. A name without a slash gives an empty folder, because npos +
  // 1 wraps to 0.
  dialog.fileName = first.substr(0, first.rfind(u'/') + 1) + ZipNameOf(documents);
  dialog.folderSlot = 2;
  if (dialog.Execute(MainWindow())) ZipDocuments(documents, dialog.fileName);
}

// The mail program reads its attachments after the hand-over: they stay in
// the program's temporary folder until the end of the run (or the next start).
void Mail(const std::vector<TDoc*>& documents, bool zipped) {
  if (documents.empty()) return;
  if (zipped) {
    const std::u16string folder = MakeTempFolder();
    // No temporary folder means no archive and no mail. The folder's text is joined to the archive
    // name as it is, so it has to end in a separator.
    if (folder.empty()) return;
    const std::u16string archive = folder + ZipNameOf(documents);
    if (ZipDocuments(documents, archive)) MailFiles({archive});
    return;
  }
  std::vector<TFileToSend> files;
  // Preparation can fail with some temporary copies already made, so what the list holds by then
  // is deleted. After a success the copies must stay, since the mail program has yet to read them.
  if (!PrepareFilesForSending(documents, files)) {
    DeleteTempCopies(files);
    return;
  }
  std::vector<std::u16string> paths;
  for (const TFileToSend& file : files) paths.push_back(file.path);
  MailFiles(paths);
}

// The page setup at the caret turned the other way, for the scope the
// document offers (the whole document, or the sections the selection
// touches), as one step.
void ChangePageOrientation(TDoc& document) {
  constexpr std::uint8_t kAnyScope = 0x1F;
  const int scope = GetScopeChoices(document, nullptr, kAnyScope);
  TSectionFormatting formatting;
  formatting.what = kApplyPageSetup;
  // The caret's section supplies the starting setup for the whole scope. If the selection touches
  // sections of different sizes, they are all given a setup derived from this one.
  formatting.pageSetup = document.PageSetupSectionOf(document.Caret.paragraph).pageSetup;
  TPageParams& page = formatting.pageSetup;
  // The flag and the dimensions have to change together: a portrait page of 210 by 297 becomes
  // landscape, 297 by 210. Any non-zero flag counts as landscape, and a second run brings back the
  // first state.
  page.landscape = page.landscape != 0 ? 0 : 1;
  std::swap(page.pageWidth, page.pageHeight);
  ApplySectionFormat(document, scope, nullptr, formatting);
}

}  // namespace

// Gives code outside the unnamed namespace the same filter text, so the order of its entries is
// defined in one place.
std::string OpenDocumentFilter() { return OpenFilter(); }

// The outer switch holds the commands that must work with no document open; anything placed there
// has to cope with a null target. Commands that need one belong in the inner switch.
void ExecuteFileCommand(std::int32_t command) {
  TDocDispatcher& dispatcher = DocDispatcher();
  // Taken once, before the command runs. After a branch has closed the target the pointer must not
  // be used again, and the shared ending below does not touch it.
  TDoc* target = CommandTargetDoc();
  const std::int32_t defaultFormat = GetConfigMan().Options().templates.defaultFormat;
  switch (command) {
    case kCmdNewDocument:
      dispatcher.NewDocument({}, defaultFormat, false);
      break;
    case kCmdNewFromTemplate: {
      std::u16string name;
      if (ChooseTemplate(name)) dispatcher.NewDocument(name, kDetectFormat, true);
      break;
    }
    case kCmdOpenDocument:
      OpenDocuments();
      break;
    case kCmdEditTemplate: {
      std::u16string name;
      // Opens the template file itself, so the folder goes back in front of the relative name. New
      // from template passes the relative name on instead.
      if (ChooseTemplate(name))
        dispatcher.OpenDocument(GetTemplatesFolder() + name, kDetectFormat,
                                kOpenDocNoRecent | kOpenDocTemplateItself);
      break;
    }
    case kCmdRecentDropMissing:
      GetConfigMan().RecentDocuments().RemoveMissing();
      break;
    case kCmdRecentClear:
      GetConfigMan().RecentDocuments().Clear();
      break;
    case kCmdInsertedDropMissing:
      GetConfigMan().InsertedDocuments().RemoveMissing();
      break;
    case kCmdInsertedClear:
      GetConfigMan().InsertedDocuments().Clear();
      break;
    case kCmdPicturesDropMissing:
      GetConfigMan().InsertedPictures().RemoveMissing();
      break;
    case kCmdPicturesClear:
      GetConfigMan().InsertedPictures().Clear();
      break;
    case kCmdFoldersDropMissing:
      GetConfigMan().DocumentFolders().RemoveMissing();
      break;
    case kCmdFoldersClear:
      GetConfigMan().DocumentFolders().Clear();
      break;
    case kCmdClearClipHistory:
      // A limit of 0 leaves no entries, so clearing needs no routine apart from the ordinary
      // trimming.
      ClipboardManager().TrimHistory(0);
      break;
    case kCmdViewBackups: {
      const QString folder = QString::fromStdU16String(
          BackupSettingsOf(GetConfigMan().Options().loadSave).folder);
      // Opening a folder that does not exist yet would show nothing, which would be the case
      // before the first backup; mkpath does no harm when it is there.
      QDir().mkpath(folder);
      QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
      break;
    }
    case kCmdBackupOptions:
      Check(ToolWindows().backupOptions.Call(GetConfigMan().Options().loadSave).has_value(),
            "backup options without their dialog");
      break;
    case kCmdExit:
      if (TMainWindow* window = MainWindow()) window->CloseProgram();
      break;
    case kCmdCloseAll: {
      // Ctrl held while the item is chosen keeps the active document; a
      // hot key with Ctrl in it does not.
      const bool keepTarget = !GetHotKeyManager().dispatching &&
                              (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
      std::vector<TDoc*> closing = AllDocuments();
      // A null target matches no entry. When the bank is the target nothing is kept either, as it
      // is not in this list.
      if (keepTarget) std::erase(closing, target);
      CloseDocuments(closing);
      // Runs after a refusal too, when the documents are still open.
      OfferToCloseEmptyProject();
      break;
    }
    case kCmdSelectAllDocuments:
      DocDispatcher().SelectedDocuments() = AllDocuments();
      // Only a request: the selection is changed here, and the bar rebuilds itself from it later.
      DocBarRequests().rebuild = true;
      break;
    case kCmdDeselectAllDocuments:
      DocDispatcher().SelectedDocuments().clear();
      DocBarRequests().rebuild = true;
      break;
    case kCmdSelectedAsZip:
      SaveAsZip(DocBarSelection());
      break;
    case kCmdMailSelected:
    case kCmdMailSelectedZipped:
      Mail(DocBarSelection(), command == kCmdMailSelectedZipped);
      break;
    case kCmdCloseSelected:
      CloseDocuments(DocBarSelection());
      OfferToCloseEmptyProject();
      break;
    case kCmdCloseAndDeleteSelected:
      CloseAndDelete(DocBarSelection());
      break;
    case kCmdSelectedReadOnly:
      SwitchSelectedReadOnly();
      break;
    case kCmdSaveAll:
      SaveAll();
      break;
    case kCmdSaveAllAsZip:
      SaveAsZip(AllDocuments());
      break;
    case kCmdMailAll:
    case kCmdMailAllZipped:
      Mail(AllDocuments(), command == kCmdMailAllZipped);
      break;
    case kCmdForgetAllWritingData:
      // The open documents carry their counts in memory, apart from the stored ones, so both have
      // to be cleared for the figures to start again from nothing.
      for (const auto& document : dispatcher.Documents()) document->EditingStats = {};
      ForgetAllEditingStats();
      break;
    default:
      // The handlers return true once they have taken the command, so their order is their
      // precedence. Project commands come before the range test for new documents, and a number
      // taken there never reaches the later steps.
      if (ExecuteProjectCommand(command)) break;
      // One number for each format, counted from 1000: command 1003 makes a document of format 3.
      // The upper bound follows kFormatTXT, so a format added beyond it needs that limit raised
      // too.
      if (command >= kCmdNewOfFormat && command <= kCmdNewOfFormat + std::int32_t{kFormatTXT}) {
        dispatcher.NewDocument({}, command - kCmdNewOfFormat, false);
        break;
      }
      if (ExecuteFavouritesCommand(command, target)) break;
      // The tools handler gets its turn even without a target; only when it declines does a null
      // target end the command. Everything in the inner switch may therefore dereference the
      // target.
      if (ExecuteToolsCommand(command, target) || !target) break;
      switch (command) {
        case kCmdToggleReadOnly:
          ToggleReadOnly(*target);
          DocBarRequests().rebuild = true;
          break;
        case kCmdShowInFolder:
          QDesktopServices::openUrl(QUrl::fromLocalFile(
              QFileInfo(QString::fromStdU16String(target->FileName)).absolutePath()));
          break;
        case kCmdCloseAndDelete:
          CloseAndDelete({target});
          break;
        case kCmdCloseDocument:
          // The Daderu Vavi is never closed, only its window hidden.
          if (target->Flag(kFlagIsClippyBank)) {
            ExecuteCommand(kCmdDaderuVaviShowHide);
          } else if (MayClose(*target)) {
            dispatcher.DocClosed(*target);
            OfferToCloseEmptyProject();
          }
          break;
        case kCmdSave:
          SaveDocument(*target);
          break;
        case kCmdSaveAs:
          SaveDocumentAs(*target, target->FileName, true);
          break;
        case kCmdSaveCopyAs:
          SaveDocumentCopyAs(*target);
          break;
        case kCmdSaveAsTemplate:
          SaveDocumentAsTemplate(*target);
          break;
        case kCmdSaveAsZip:
          SaveAsZip({target});
          break;
        case kCmdSaveAsWebPage:
          SaveAsWebPageCommand(*target);
          break;
        case kCmdSaveToBackups:
          SaveToBackups(*target);
          break;
        case kCmdSaveAsPdf:
          SaveAsPdfCommand(*target);
          break;
        case kCmdPageSettings: {
          const auto& dialog = ObjectDialogs().pageSettings;
          Check(static_cast<bool>(dialog), "page settings without their dialog");
          dialog(*target);
          break;
        }
        case kCmdPageOrientation:
          ChangePageOrientation(*target);
          break;
        case kCmdPrint:
          CommandContext().PlaySoundEvent(kSoundPrint);
          PrintDocument(*target);
          break;
        case kCmdPrintPreview:
        case kCmdClosePrintPreview:
          CommandContext().PlaySoundEvent(kSoundPrintPreview);
          // Both commands flip the present state instead of setting a fixed one, so they share
          // this branch.
          SetPrintPreview(*target, !ViewOf(*target).PrintPreview);
          break;
        case kCmdDocumentProperties:
          EditDocumentProperties(*target);
          break;
        case kCmdMail:
        case kCmdMailZipped:
          Mail({target}, command == kCmdMailZipped);
          break;
        case kCmdForgetWritingData:
          target->EditingStats = {};
          // The stored figures are kept by file name, so the document's current name selects which
          // record is dropped.
          ForgetEditingStats(target->FileName);
          break;
        default:
          break;
      }
  }
  // Reached after every command, cancelled ones included, because the branches end with break and
  // not return. A return added above would leave menus and toolbars showing the old state.
  if (TMainWindow* window = MainWindow()) window->RequestUIUpdate();
}

// Has to run once before File commands can arrive: it ties the whole files range to
// ExecuteFileCommand, which also passes on numbers belonging to the project, favourites and tools
// handlers.
void InstallFileCommands() {
  GetCommandManager().SetHandler(TCommandRange::kFiles, ExecuteFileCommand);
  // Index AutoMark reads its concordance from one document the Open dialog picks.
  SetConcordanceChooser([]() -> std::optional<std::u16string> {
    TOpenDialog dialog;
    dialog.filter = OpenFilter();
    dialog.filterIndex = 8;
    dialog.folderSlot = 1;
    // Cancelling and an empty result both become nullopt, so the caller has one case to handle and
    // front() is never called on an empty list.
    if (!dialog.Execute(MainWindow()) || dialog.files.empty()) return std::nullopt;
    return dialog.files.front();
  });
}

// The class is in an unnamed namespace, so other source files can obtain it only here and only
// through its interface. The caller owns the result.
std::unique_ptr<ICommandContext> MakeDispatcherCommandContext() {
  return std::make_unique<TDispatcherCommandContext>();
}

}  // namespace qm
