// The configuration manager: every option record the program reads, loaded
// from the settings store at start and written back at exit, section by
// section in a fixed order, each record's keys described as data.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/text/DateTimeFormats.h"
#include "core/FileList.h"
#include "core/settings/OptionKeys.h"
#include "core/OptionalMessages.h"
#include "core/OverusedWords.h"
#include "core/settings/Settings.h"

namespace qm {

// The version number the settings file records as its writer.
inline constexpr std::int32_t kProgramVersionNumber = 50000015;
// The same version as people read it.
inline constexpr std::string_view kProgramVersionText = "5.0.0.15";
inline constexpr std::uint32_t kAutomaticColor = 0xFF000000u;

struct TGeneralOptions {
  std::int32_t runCount = 0;
  std::int32_t flags = 0;
  std::int32_t flagsDefaultOn = 0;
  std::int32_t flagsDefaultOff = 0;
  std::string interfaceLanguage;
  TOptionBytes openDialog{};
  std::u16string favouritesSubfolder;
  std::int32_t saveSelectionFormat = 0;
  TOptionBytes fileDialogs{};
  std::string pictureNameTemplate;
  std::u16string documentTemplate;
  std::u16string styleImportFile;
  TOptionBytes boardCategories{};
  std::u16string symbolFont;
  std::int32_t symbolChar = 0;
  std::int32_t fontScale = 0;
  std::int32_t highlightColor = 0;
  std::int32_t fontColor = 0;
  std::u16string indexInstruction;
  std::int32_t defaultBulletList = 0;
  std::int32_t defaultNumberList = 0;
  std::int32_t defaultOutlineList = 0;
  std::u16string lastBulletPicture;
  bool noteKindEndnote = false;
  std::u16string noteMarkFont;
  std::int32_t noteMarkSymbol = 0;
  std::int32_t sideBySideZoom = 0;
  std::int32_t sideBySideZoomKind = 0;
  std::int32_t navigationObjectType = 0;
  TOptionBytes tableData{};
  std::int32_t insertTableRows = 0;
  std::int32_t cellSeparator = 0;
  std::int32_t writingTarget = 0;
  std::int32_t writingTargetType = 0;
  std::string horizontalLineProperties;
  std::array<std::uint8_t, 8> dropCapProperties{};
  std::u16string dropCapFont;
  std::string savedSearches;
  std::u16string batchNames;
  std::int32_t measurementUnit = -1;  // 0 cm, 1 inch, 2 pt, 3 pica, 4 mm
  std::int32_t historyLength = 0;
  std::vector<std::int32_t> fontSizes;
  std::u16string userName;
  std::int32_t spellcheckFlags = 0;
  std::int32_t misspeltUnderline = 0;
  TOptionBytes insertPageNumber{};
  std::int32_t textRendering = 0;
  std::int32_t keyboardAccelerators = 0;
  std::u16string tocFieldCode;
  std::u16string tocTemplate;
  // The live table the message boxes consult (OptionalAnswers()).
  TOptionalAnswers messageAnswers;
  std::string notifications1;
  std::string notifications2;
  std::string hotKeyOverrides;  // hexadecimal, the hot-key manager's own record
  std::array<std::string, 4> complexCommandHotKeys;
  std::string symbolHotKeys;
  std::string favouriteFonts;
  std::string favouriteSymbols;
  std::string formatPalette;
  std::string listGallery;
  std::string toolbars;
  std::string toolbarsClassic;
  // The program's site and the web-search address (https only; empty: none).
  std::string webSite;
  std::string webSearch;
};

struct TDefDocTemplates {
  std::int32_t defaultFormat = 0;
  std::u16string rtf, doc, docx, cod, txt;
};

struct TEnvelopeOptions {
  std::u16string addressBookFolder;
  std::u16string lastAddressBook;
  std::u16string lastAddress;
  std::u16string csvNames;
  std::string csvTemplate;
  TOptionBytes flags{};
  std::u16string returnAddress;
  std::int32_t width = 0, height = 0;
  std::int32_t deliveryLeft = 0, deliveryTop = 0, returnLeft = 0, returnTop = 0;
  std::string addressStyles;
};

struct TViewOptions {
  std::int32_t flags = 0;
  std::int32_t fieldShading = 0;
  TOptionBytes toolbars{};
  TOptionBytes documentBar{};
  std::int32_t documentBarWidth = 0;
  std::int32_t statusPanels = 0;
  TOptionBytes controlBoard{};
  std::int32_t controlBoardWidth = 0;
  std::int32_t boardTabs = 0;  // low 16 bits current, high 16 the second pane's (stored ids)
  std::int32_t disabledTabs = 0;
  std::int32_t secondPaneTabs = 0;
  std::int32_t documentMapLevels = 0;
  std::int32_t listManagerType = 0;
  std::int32_t fullScreenFlags = 0;
  std::int32_t defaultZoom = 0;
  std::int32_t spotlightFlags = 0;
  std::int32_t spotlightHeight = 0;
  TOptionBytes pageViewSwitches{};
  TOptionBytes textViewSwitches{};  // the same four switches for plain-text documents
};

struct TEditOptions {
  std::int32_t flags = 0;
  std::int32_t suggestionAddedLength = 0;
  std::int32_t columnHint = 0;
  std::int32_t clipboardFormats = 0;
  std::int32_t marginBellArea = 0;
  TOptionBytes caretFlags{};
  std::int32_t caretColor = 0;
  std::int32_t overtypeCaretColor = 0;
  std::int32_t indicatorCaretColor = 0;
  std::int32_t hyperlinkUnderline = 0;
  std::int32_t hyperlinkColor = 0;
  std::int32_t preferredCursorPosition = 0;
};

struct TLoadSaveOptions {
  std::int32_t flags = 0;
  std::u16string documentsToReload;  // paths joined by ";"
  std::u16string documentToActivate;
  std::string windowPlacements;  // "name||x||y||cx||cy||" per document, lines as stored
  std::string lastFolders;       // lines
  std::u16string backupFolder;
  std::int32_t backupMaxFiles = 0;
  std::int32_t backupMinDifference = 0;
  std::int32_t backupRemoveAfterDays = 0;
  std::int32_t autoSaveMinutes = 0;
  std::int32_t reusePasswords = 0;
  std::int32_t ebookMarginUnit = 0;
  std::array<std::string, 4> ebookMargins;  // left, right, top, bottom
  std::int32_t ebookFontSaving = 0;
  std::u16string ebookEmbeddedFonts;
  std::string converterCommandLine;
  std::u16string lastSavedEbook;
  std::string batchTargetFormat;
  std::int32_t textEncoding = -1;
  std::int32_t textLineEnd = 0;
  std::int32_t pdfOptions = 0;
};

struct TMiscOptions {
  // "MainWnd"
  std::int32_t mainWindowState = 2;
  // "NewDocParams"
  bool maximize = true;
  std::int32_t newDocumentIndex = 1;
  std::int32_t viewMode = 0;
  std::int32_t viewModeText = 2;
  // "Preview"
  std::int32_t previewZoom = 100;
  std::int32_t previewZoomKind = 4;
  TOptionBytes previewSwitches{};
  std::int32_t previewMouseMode = 3;
  // "FindReplace"
  std::int32_t findWindowSize = 0;
  std::int32_t findTextFlags = 0;
  std::vector<std::u16string> findHistory;
  std::vector<std::u16string> replaceHistory;
  // "Print"
  std::int32_t printFlags = 0;
  std::string duplexInfo;
  std::int32_t bookletSize = 0;
  // "Autocorrect"
  std::int32_t autocorrectFlags = 0;
  std::int32_t autoBullets = 0;
  std::u16string autocorrectExtensions;  // lines
  // "SaveAsWeb"
  bool webSeparateFolder = true;
  std::int32_t webBackgroundColor = static_cast<std::int32_t>(0x80000000u);  // none
  std::u16string webBackgroundPicture;
  // "ClipLib"
  std::int32_t clipFlags = 0;
  std::u16string clipLibraryFolder;
  std::u16string recentClip;
  std::u16string recentTextClipFolder;
  std::u16string recentPictureClipFolder;
  // "DateTime"
  TOptionBytes dateTimeFlags{};
  // "OverusedWords"
  std::int32_t overusedFlags = 0;
  std::int32_t overusedMinDistance = 0;
  std::int32_t overusedSentenceSize = 0;
  std::string overusedCustomData;  // hexadecimal, as read (kept unparsed)
  // "ColorScheme"
  std::vector<std::uint32_t> palette;  // the automatic entry first
  bool paletteOnlyAutomatic = false;
  std::int32_t moreColors = 0;
  std::array<std::uint8_t, 64> customColors{};
};

// The live options; the Options dialog edits a copy and commits it whole.
struct TGlobalDynamicOptions {
  TGeneralOptions general;
  TDefDocTemplates templates;
  TEnvelopeOptions envelopes;
  TViewOptions view;
  TEditOptions editing;
  TLoadSaveOptions loadSave;
  TMiscOptions misc;
};
void AssignOptions(const TGlobalDynamicOptions& source, TGlobalDynamicOptions& target);

// The colour palette a fresh installation starts with: the automatic colour,
// then 72 colours.
std::vector<std::uint32_t> BuiltinPalette();

// A rectangle in pixels, right and bottom exclusive.
struct TScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Intersects(const TScreenRect& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

// What the window settings need of the screens: the primary screen's size
// and resolution, and every monitor's rectangle.
struct TScreenInfo {
  int width = 1920;
  int height = 1080;
  int dotsPerInch = 96;
  std::vector<TScreenRect> monitors{TScreenRect{0, 0, 1920, 1080}};
};

// "_%dx%d" with the screen's width and height.
std::string ResolutionSuffix(const TScreenInfo& screen);
// A length in pixels at 96 dots per inch on a screen of that resolution.
int ScaleToScreen(int pixelsAt96, const TScreenInfo& screen);

// The main window's place and state.
struct TMainWindowPlacement {
  TScreenRect normal;
  int state = 2;  // 0 normal, 1 minimised, 2 maximised
};
// The stored rectangle, shrunk by 100 pixels on every side, must touch a
// monitor; otherwise the defaults (a sixth of the screen in, four sixths wide).
TScreenRect PlaceMainWindow(const TScreenRect& stored, const TScreenInfo& screen);

// What the manager needs of the rest of the program; every member may be
// empty.
struct TConfigManServices {
  std::function<TScreenInfo()> screen;
  // The locale measures in metric units (for a missing "Measurements").
  std::function<bool()> localeIsMetric;
};

// One entry of a per-document data list.
struct TDocDataEntry {
  std::u16string path;
  std::vector<std::uint8_t> data;
};
using TDocDataList = std::vector<TDocDataEntry>;

// The list decoded from a stored value ("WritingData" has a record size
// first); any fault in the value gives an empty list.
TDocDataList DecodeDocDataList(std::span<const std::uint8_t> bytes, bool writingData);
// The list encoded; an entry whose front-coded UTF-8 name would not fit its
// one-byte length is left out.
std::vector<std::uint8_t> EncodeDocDataList(const TDocDataList& list, bool writingData);
// The documents to reopen, joined by ";", each followed by "!r" when it was
// opened read-only. A path holding ";" would split into two: it is left out.
struct TReopenDocument {
  std::u16string path;
  bool readOnly = false;
};
std::u16string JoinDocumentsToReload(const std::vector<TReopenDocument>& documents);
// The window places "%s||%d||%d||%d||%d||" of the open documents; a file
// name holding "||" is left out.
struct TDocWindowPlace {
  std::u16string fileName;
  TScreenRect rect;
};
std::string JoinWindowPlacements(const std::vector<TDocWindowPlace>& places);

// The day number (days since 30 December 1899) of a civil date.
std::int32_t DayNumberOfDate(int year, int month, int day);

// The kinds of document whose view switches are kept apart.
enum class TViewRecordKind : std::uint8_t { kPage, kPlainText, kPrintPreview };

// The view switches the document windows show now: byte 0 the horizontal
// ruler, 1 the vertical ruler, 2 the scroll bars (bit 0 horizontal, bit 1
// vertical), 3 the status bar.
struct TViewSwitches {
  bool horizontalRuler = false;
  bool verticalRuler = false;
  std::uint8_t scrollBars = 3;
  bool statusBar = true;
  friend bool operator==(const TViewSwitches&, const TViewSwitches&) = default;
};

class TConfigMan {
 public:
  TConfigMan();
  void SetServices(TConfigManServices services) { services_ = std::move(services); }
  // What puts changed options to work in the rest of the program (history
  // lengths, captions, the find box's lists, spellcheckers); the program's
  // installation provides it.
  void SetProgramApplier(std::function<void()> apply) { applyToProgram_ = std::move(apply); }

  // The keys of "General" that start-up needs before everything else.
  void LoadEarly(TSettingsStorage& store);
  // Reads every section from the current settings store.
  void Load();
  // Writes every section into the store, in the save order.
  void Save(TSettingsStorage& store);
  // After the options were replaced while the program runs: the interface
  // colours, then the rest of the program.
  void ApplySettings();

  TGlobalDynamicOptions& Options() { return options_; }
  const TGlobalDynamicOptions& Options() const { return options_; }
  std::int32_t LastRunVersion() const { return lastRunVersion_; }
  TMainWindowPlacement& MainWindow() { return mainWindow_; }
  TDocDataList& EbookMeta() { return ebookMeta_; }
  TDocDataList& WritingData() { return writingData_; }
  TDateTimeFormatInfo& DateTimeFormats() { return dateTimeFormats_; }
  // The overused-words data of the language's primary language, made from
  // the stored value and the spellcheck folder's files on first use.
  TOverusedWordsLangData& GetOverusedWordsData(std::uint32_t language);
  // The six history lists: document folders, picture folders, recent
  // documents, inserted documents, inserted pictures, and the documents
  // closed since the start, which is not stored.
  TFileList& DocumentFolders() { return docPaths_; }
  TFileList& PictureFolders() { return picPaths_; }
  TFileList& RecentDocuments() { return recentDocs_; }
  TFileList& InsertedDocuments() { return insertDocs_; }
  TFileList& InsertedPictures() { return insertPics_; }
  TFileList& ClosedDocuments() { return closedDocs_; }

  // The encoding of new plain-text documents: the "TxtEncoding" option, or
  // the system's default one for -1, with the line-end option.
  std::pair<std::int32_t, std::uint8_t> NewTextEncoding() const;

  // The stored switches of a kind of document.
  TOptionBytes& ViewSettingsFor(TViewRecordKind kind);
  // The live switches and the kind whose record they came from.
  const TViewSwitches& ViewSwitches() const { return viewSwitches_; }
  TViewRecordKind ShownViewKind() const { return shownViewKind_; }
  // Makes the record's four bytes the live switches.
  void ApplyViewBytes(const TOptionBytes& record);
  // Changes the live switches and writes them into the shown kind's record.
  void SetViewSwitches(const TViewSwitches& switches);
  // A document of the kind comes to the front: the live switches go back
  // into the record of the kind shown before, and the kind's record becomes
  // live.
  void ApplyDocViewSettings(TViewRecordKind kind);

  // The descriptions of every key of the tables, section by section.
  static std::vector<TKeyInfo> KeyTables();

 private:
  TScreenInfo Screen() const;
  void Reset();
  void LoadGeneral(TSettingsStorage& store);
  void SaveGeneral(TSettingsStorage& store);
  void LoadWindowSections(TSettingsStorage& store);
  void SaveWindowSections(TSettingsStorage& store);
  void LoadFileSections(TSettingsStorage& store);
  void SaveFileSections(TSettingsStorage& store);
  void LoadLaterSections(TSettingsStorage& store);
  void SaveLaterSections(TSettingsStorage& store);

  TConfigManServices services_;
  std::function<void()> applyToProgram_;
  TGlobalDynamicOptions options_;
  TViewSwitches viewSwitches_;
  TViewRecordKind shownViewKind_ = TViewRecordKind::kPage;
  std::int32_t lastRunVersion_ = kProgramVersionNumber;
  TMainWindowPlacement mainWindow_;
  TDocDataList ebookMeta_;
  TDocDataList writingData_;
  TDateTimeFormatInfo dateTimeFormats_;
  TOverusedWordsStore overusedWords_;
  bool overusedFolderSet_ = false;
  TFileList docPaths_{TFileListKind::Folders};
  TFileList picPaths_{TFileListKind::Folders};
  TFileList recentDocs_{TFileListKind::Files};
  TFileList insertDocs_{TFileListKind::Files};
  TFileList insertPics_{TFileListKind::Files};
  TFileList closedDocs_{TFileListKind::Files};
};

// The board's eleven tabs: at least one on, the current one on, and the
// second pane's set consistent with the split.
void ValidateControlBoardTabs(TViewOptions& view);
bool IsControlBoardTabShown(const TViewOptions& view, int tab);
// Tab numbers as stored in the file, by their place on the board.
inline constexpr std::array<int, 11> kBoardTabStoredIds = {0, 1, 7, 2, 3, 4, 9, 8, 10, 5, 6};

// The process's configuration manager.
TConfigMan& GetConfigMan();

// The field code of a new table of contents.
std::u16string DefaultTOCFieldCode();

}  // namespace qm
