// What the command layer asks of the program around it: the open documents
// and their windows, the bars, the side panels, the Daderu Vavi, the Format
// Palette, Full Screen and the other tools whose state the enabled rules
// read, and the few things a command run asks them to do. Each answer's
// default is "absent" (no such document, panel or tool; nothing highlighted),
// so a part not yet in the program leaves its commands disabled; the program
// installs the real context, tests install one that scripts the answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class TDoc;

// Window elements that the Full Screen options may keep.
enum class TScreenElement : std::uint8_t {
  kToolbars,
  kRulers,
  kScrollBars,
  kRorizuzOziva,
  kDocumentBar,
  kStatusBar,
};

struct TFullScreenState {
  bool on = false;
  // Which elements stay while Full Screen is on, by TScreenElement.
  std::uint8_t keptElements = 0;

  bool Hides(TScreenElement element) const {
    return on && (keptElements & (1u << static_cast<unsigned>(element))) == 0;
  }
};

struct TBarsState {
  bool toolbarsShownOrAutoHidden = false;
  bool toolbarBands = false;  // the toolbar style is tool bands (not classic bars)
  // The document bar: shown; hidden with a single document; embedded in the
  // toolbars; at the top or bottom (else left or right); its buttons in one
  // row; the vertical-buttons option.
  bool documentBarShown = false;
  bool documentBarHidesWithOneDocument = false;
  bool documentBarEmbedded = false;
  bool documentBarHorizontal = true;
  bool documentBarSingleRow = false;
  bool documentBarVerticalButtons = false;
  bool statusBarBlinking = false;
  // The horizontal scroll bar is useful at a fixed zoom: the widest page
  // with its gap is wider than the document area.
  bool pagesWiderThanWindow = false;
};

// The side panels of the Rorizuz Oziva and what is highlighted in them.
struct TPanelsState {
  bool shown = false;
  bool shownOnBothSides = false;
  bool clipLibraryTabShown = false;
  bool clipSelected = false;  // in the Clip Library
  int bookmarksHighlighted = 0;
  int indexEntriesHighlighted = 0;
  bool lockedFragmentHighlighted = false;
  // The locked fragments whose lines are selected in the Selection panel, by
  // their place in the document's list of locked ranges.
  std::vector<int> highlightedLockedFragments;
  // The lists panel.
  bool listsPanelExists = false;
  bool listHighlighted = false;
  bool highlightedListWhollySelected = false;
  bool selectionInHighlightedList = false;
  // The styles panel: the highlighted style's name, empty when none.
  std::u16string highlightedStyle;
  bool highlightedStyleIsDefault = false;
  bool highlightedStyleParagraphsSelectable = false;
  // The sections panel.
  bool sectionHighlighted = false;
  bool highlightedSectionIsFirst = false;
  bool highlightedSectionIsLast = false;
  // The highlighted section's place in the document's sections ordered by
  // their first paragraph; -1 when none.
  int highlightedSection = -1;
};

// The document map (headings panel).
struct TDocumentMapState {
  bool shown = false;
  bool listsHeadings = false;
  // The heading-level setting: 0 shows level 1 only, n levels 1 to n + 1.
  int levelSetting = 0;
  bool selectedCanBePromoted = false;
  bool selectedCanBeDemoted = false;
};

struct TFindState {
  bool recentSearchesOrReplacements = false;
  bool wildcards = false;
  bool currentSearch = false;
  bool savedSearches = false;
};

struct TOpenWindowsState {
  bool someNotMinimized = false;
  bool minimizedByMinimizeAll = false;
};

// The headings that can be collapsed (folding of the main text).
struct THeadingFoldState {
  bool expandedExists = false;
  bool collapsedExists = false;
  bool expandedSelected = false;
  bool collapsedSelected = false;
  bool selectionHoldsCollapsed = false;
};

struct TSpellingState {
  bool asYouType = false;
  bool missingSpellcheckerDownloadable = false;
  // The selected word, or without a selection the word at the caret, is
  // misspelt.
  bool wordMisspelt = false;
};

// Tools and dialogs that some commands need and a version of the program
// may lack; their commands are then disabled with a reason naming the tool.
enum class TProgramTool : std::uint8_t {
  kBackupOptions,
  kDocumentBar,
  kProjects,
  kFavorites,
  kEbookExport,
  kBatchConversion,
  kPropertiesDialog,
  kPageSettingsDialog,
  kInsertTableDialog,
  kSplitCellsDialog,
  kTablePropertiesDialog,
  kSortRowsDialog,
  kTableToTextDialog,
  kWordCountWindow,
  kPersonalizationWizard,
  kOptionsDialog,
  kSoundSettingsWindow,
  kHotKeysDialog,
  kDocumentFormatsDialog,
  kStatusBarWindow,
  kCustomizeToolbarsWindow,
  kFactorySettingsWindow,
  kInstallationWindow,
  kSpellingDialog,
  kDictionaryEditor,
  kAutocorrectOptionsDialog,
  kVededOrarWindow,
  kHyphenationDialog,
  kOverusedWordsWindow,
  kEnvelopesWindow,
  kNextMisspelling,
  kSpellingMenu,
  kPictureFormatDialog,
  kHorizontalLineDialog,
  kDropCapDialog,
  kApplyTemplateDialog,
  kColumnsDialog,
  kPageNumberFormatDialog,
  kInsertPageNumbersDialog,
  kSectionsPanel,
  kFormatPalette,
  kFontDialog,
  kScaleFontDialog,
  kLanguageDialog,
  kDefaultLanguageDialog,
  kFindReplaceWindow,
  kToolbarBoxes,
  kParagraphFormatDialog,
  kBordersDialog,
  kTabsDialog,
  kStyleDialogs,
  kListFormatDialog,
  kBulletChoosers,
  kListsPanel,
  kStylesPanel,
  kFindPanel,
  kHyperlinkDialog,
  kTableOfContentsDialog,
  kFieldDialog,
  kIndexDialog,
  kMarkIndexEntryDialog,
  kIndexPanel,
  kConcordanceOpenDialog,
  kBrowseObjectToolbar,
  kGoToWindow,
  kBookmarkPanel,
  kOneLineTextEditor,
  kBookmarkListPopup,
  kFootnoteDialog,
  kDateTimeDialog,
  kSymbolsWindow,
  kSaveSelectionAs,
  kSavePictures,
  kAddressBooks,
  kClipLibraryOptionsDialog,
  kClipLibraryPanel,
  kOpenPictureDialog,
  kOpenDocumentDialog,
  kCommandBars,
  kStatusBar,
  kZoomDialog,
  kDocumentMap,
  kSpotlightDialog,
  kBodyTextHiding,
  kSideBySideView,
  kHelp,
  kWebAddresses,
  kUpdateCheck,
  kAboutWindow,
  kPrinting,
  kCombineDocuments,
  kSelectedDocumentsStatistics,
  kHotKeyDialog,
  kListGalleryDropDown,
  kColumnPresetsDropDown,
};
inline constexpr int kProgramToolCount = 95;

// Two documents shown side by side.
struct TSideBySideView {
  bool on = false;
  bool synchronizedScrolling = false;
  bool horizontal = false;  // tiled one above the other
};

// The answer of a test that gives its own reason.
struct TRuleAnswer {
  bool possible = false;
  std::uint8_t reason = 0;
};

class ICommandContext {
 public:
  virtual ~ICommandContext() = default;

  // ---- Documents and windows ----
  virtual TDoc* ActiveDocument() { return nullptr; }
  // Every open document, the Daderu Vavi included, in window order.
  virtual std::vector<TDoc*> OpenDocuments() { return {}; }
  virtual int DeletableDocumentCount() { return 0; }
  // False while a modal window runs.
  virtual bool MainWindowEnabled() { return true; }
  virtual bool CustomizeToolbarsOpen() { return false; }
  virtual bool DocumentProjectOpen() { return false; }
  virtual int DocumentBarSelectionCount() { return 0; }
  virtual bool WritingDataStored() { return false; }
  virtual std::int64_t WritingTime(const TDoc&) { return 0; }
  virtual TOpenWindowsState OpenWindows() { return {}; }
  // 0 normal, 1 minimised, 2 maximised.
  virtual int WindowState(const TDoc&) { return 0; }
  virtual bool InPrintPreview(const TDoc&) { return false; }
  virtual bool SpotlightOn(const TDoc&) { return false; }
  virtual bool SplitViewOn(const TDoc&) { return false; }
  // Every selected item is visible in the document window.
  virtual bool SelectionFullyVisible(const TDoc&) { return true; }
  virtual TFullScreenState FullScreen() { return {}; }
  virtual TBarsState Bars() { return {}; }
  // The system can tell whether its theme is light or dark.
  virtual bool SystemReportsTheme() { return false; }

  // ---- Tools ----
  virtual bool Offers(TProgramTool) { return false; }
  virtual TDoc* DaderuVavi() { return nullptr; }
  // The bank is not empty or its document holds positioned shapes.
  virtual bool DaderuVaviHoldsContent() { return false; }
  virtual bool FormatPaletteHoldsFormats() { return false; }
  virtual bool FormatPaletteIsDefault() { return true; }
  // The panels and the document map show the active document.
  virtual TPanelsState Panels() { return {}; }
  virtual TDocumentMapState DocumentMap() { return {}; }
  virtual TFindState Find() { return {}; }
  virtual bool HyperlinkHistoryBack(const TDoc&) { return false; }
  virtual bool HyperlinkHistoryForward(const TDoc&) { return false; }
  // Of the command target's selection or caret word.
  virtual TSpellingState Spelling() { return {}; }
  virtual THeadingFoldState HeadingFolds(const TDoc&) { return {}; }
  // The most colours of any selected picture (0: no picture's colours known).
  virtual std::int32_t SelectedPictureColors(const TDoc&) { return 0; }
  virtual TRuleAnswer CanMergeCells(const TDoc&) { return {false, 45}; }
  // The selected columns can be distributed evenly.
  virtual bool ColumnsDistributable(const TDoc&) { return false; }
  // The size of the selected bullets (or numbers) can still be made smaller
  // (or larger).
  virtual bool ListLabelSizeCanChange(const TDoc&, bool /*numbers*/, bool /*increase*/) {
    return false;
  }
  // The clipboard manager holds pasteable data of its own (a clip of the
  // history being pasted, a dropped data object).
  virtual bool ClipboardManagerHoldsData() { return false; }
  // The edit option that adjusts the spaces around a deleted word.
  virtual bool AdjustSpacesOnDelete() { return false; }

  // The text of the command's first hot key; empty when it has none.
  virtual std::string ShortcutText(std::int32_t /*command*/) { return {}; }

  // ---- Requests ----
  // The case conversions as a popup menu at the document's caret.
  virtual void ShowCaseMenu(TDoc&) {}
  virtual void HideTypingPopups() {}
  // Ends the temporary display of a fragment in the document.
  virtual void EndShowFragment(TDoc&) {}
  virtual void RequestUiUpdate() {}
  virtual void UpdateUiNow() {}
  // Repaints the toolbar band and the document bar.
  virtual void RepaintToolbars() {}
  virtual void PlaySoundEvent(std::int32_t) {}
  virtual void CloseDocument(TDoc&) {}
  // Makes the command bar the one being customised.
  virtual void SelectBarForCustomizing(int) {}
  // Sends the document's window a mouse move at the pointer, when the pointer
  // is over it, so that the pointer shape follows the mouse mode.
  virtual void RefreshPointer(TDoc&) {}
  // Makes the section (its place in the document's sections ordered by
  // their first paragraph) the one highlighted in the sections panel.
  virtual void HighlightSection(TDoc&, int /*section*/) {}
  // Shows the Rorizuz Oziva when it is hidden, with its sections panel in front.
  virtual void ShowSectionsPanel() {}
  // Brings what the panels and views keep of a document up to date with what
  // the command changed (bookmark and index lists, map marks, instance
  // searches, the second pane, Spotlight, white space kept in view).
  virtual void RefreshPanelsAfterCommand(TDoc&, std::int32_t) {}

  // ---- Facts of the menus ----
  virtual TSideBySideView SideBySideView() { return {}; }
};

// The installed context; the absent one until the program installs its own.
ICommandContext& CommandContext();
// Installs a context and returns the previous one.
std::unique_ptr<ICommandContext> SetCommandContext(std::unique_ptr<ICommandContext> context);

}  // namespace qm
