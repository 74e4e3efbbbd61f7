/*
 * Runs the Options dialog on a process-wide working copy of the settings and commits or drops that
 * copy when it closes. ExecOptionsDialog fills the copy from the live options and notes what can
 * be previewed; the form then answers a user action with ReadControls, RunAction and FillControls,
 * in that order. Most check boxes come from one table that binds each to a bit of an option word.
 * Text rendering, colours and the interface language reach the live settings at once, so Cancel
 * has its own undo path. A new user folder, zoom or language needs a restart, which is offered
 * last.
 */
#include "dialogs/OptionsDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "core/CommandLine.h"
#include "core/Environment.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/SysData.h"
#include "core/text/Unicode.h"
#include "dialogs/AddressBookDialogs.h"
#include "dialogs/CaretOptionsDialog.h"
#include "dialogs/DocFormatsDialog.h"
#include "dialogs/FontSizesDialog.h"
#include "dialogs/ParagraphControls.h"
#include "dialogs/PlacedControls.h"
#include "dialogs/StringListEditor.h"
#include "core/FontManager.h"
#include "core/text/LineLists.h"
#include "ui/commands/ViewCommands.h"
#include "editing/OccurrenceMarks.h"
#include "language/DocumentSpelling.h"
#include "layout/CaretRecord.h"
#include "core/HttpDownload.h"
#include "core/WebSite.h"
#include "core/text/CharClasses.h"
#include "dialogs/BackupFilesDialog.h"
#include "dialogs/TxtSettingsDialog.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/dialogs/SpellcheckEditForm.h"
#include "platform/base/FileIO.h"
#include "platform/gui/QtInstanceChannel.h"
#include "ui/windows/MainWindow.h"
#include "program/DocDispatcher.h"
#include "resources/UiTexts.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {

namespace {

// FillControls adds the page number, so page 2 opens help topic 24002.
constexpr std::uint32_t kOptionsHelpTopic = 24000;
constexpr int kLastPage = -1;
constexpr int kPageListRowHeight = 40;

using W = TOptionWord;

// These are bit positions, not masks: BitOf and SetBitOf do the shifting. The prefix tells which
// word a bit belongs to, and the same number recurs in different words, as 4 does in
// flagsDefaultOn and flagsDefaultOff.
constexpr int kBitDefaultOnLastViewModeFormatted = 4;
constexpr int kBitDefaultOnLastViewModeText = 5;
constexpr int kBitDefaultOffCalculateReplaces = 4;
constexpr int kBitDefaultOffNoRecycleBin = 15;
constexpr int kBitDefaultOffNewLangPack = 17;
constexpr int kBitEditSearchPanel = 21;
constexpr int kBitSpellAsYouType = 7;
constexpr int kBitSpellUnderline = 8;
// No check box stands for this bit. ReadControls rebuilds the spelling word from nothing and
// starts with it set.
constexpr int kBitSpellAlwaysSet = 5;
constexpr int kBitEditVededOrar = 12;
constexpr int kBitEditVededOrarWithSpelling = 13;
constexpr int kBitLoadSaveCompactRtf = 0;
constexpr int kBitDefaultOnContrast = 20;
constexpr int kBitNoHistoriesFirst = 8;  // FlagsDOff bits 8-11 and 16 follow the histories
constexpr int kOptionalMessageDisableSpelling = 33;
constexpr int kOptionalMessageEnableVededOrar = 34;
// Used when the Safeguard box is ticked, since the tick itself carries no number. Unticking stores
// 0.
constexpr int kDefaultSafeguardMinutes = 3;
// Must agree with the items added to the clipboard list in BuildEditPage and with the 0xF mask in
// CommitOptions.
constexpr int kClipFormatCount = 4;

// The position in this array is the page number, which is stored in the list item and used to pick
// the page widget. The order therefore has to follow the kOptions page constants.
constexpr std::array<const char*, kOptionsPageCount> kPageNames = {
    "  General", "  View", "  Edit", "  Load/Save", "  Colors", "  Spellcheck", "  Text Layout",
    "  Accessibility"};

// The texts follow kSchemeSlotDisplayOrder, not the slot numbers. Moving a text without moving its
// entry there would put a label beside another slot's colour.
constexpr std::array<const char*, kSchemeSlotCount> kColorItemTexts = {
    "Auto text",          "Selection",        "Special symbol",         "Page background",
    "Page margin",        "Page margin border", "Interpage space",      "Page border",
    "Ruler background",   "Ruler left/right margin", "Ruler core",      "Ruler text",
    "Ruler tab position", "Ruler grayed tab position", "Ruler new tab position"};

// The page the dialog showed last, for the next opening.
int& LastPage() {
  // Kept for the life of the process, so a new start opens on the General page.
  static int page = kOptionsGeneral;
  return page;
}

bool BitOf(std::int32_t word, int bit) { return (static_cast<std::uint32_t>(word) >> bit) & 1u; }
// Changes one bit and leaves the others, which belong to other controls. With word 5 and bit 1,
// switching on gives 7 and switching off leaves 5.
void SetBitOf(std::int32_t& word, int bit, bool on) {
  const auto mask = static_cast<std::int32_t>(1u << bit);
  word = on ? (word | mask) : (word & ~mask);
}

QString Q(const char* text) { return QString::fromUtf8(text); }
QString Q(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Picks the boxes that have no effect to offer while the histories hold no items. FillControls
// disables them when the history length is 0.
bool HistoryBox(const TOptionCheckBox& box) {
  return box.word == W::kDefaultOff &&
         ((box.bit >= kBitNoHistoriesFirst && box.bit <= kBitNoHistoriesFirst + 3) || box.bit == 16);
}

// The user-files folder as a person sees it: the configured one or the default.
std::u16string ShownUserFolder(const std::u16string& setting) {
  // A portable run shows the program's own folder whatever the setting says.
  if (IsPortable()) return ProgramFolder();
  return WithBackslash(UserFilesFolderOrDefault(setting));
}

// Returns a reference into the shared colour settings, not into the working copy, so writing
// through it changes the live mode. The clamp keeps a stored index outside 0 to 2 from reaching
// beyond the three modes.
TColorMode& ActiveMode() {
  TColorModeSettings& settings = ColorModeSettings();
  return settings.modes[static_cast<std::size_t>(std::clamp(settings.activeIndex, 0, 2))];
}

// The colour a slot shows when it is automatic.
TColor AutomaticSlotColor(int slot) {
  TColorScheme automatic;
  // The page margin is the exception: left automatic, it takes the current scheme's page
  // background and so changes along with it. Other slots take the value of an untouched scheme.
  if (slot == kColorPageMargin) return SchemeColor(ActiveMode().scheme, kColorPageBackground);
  return SchemeColor(automatic, slot);
}

// The swatch before each document colour.
class TColorItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base class paints the row into a rectangle that starts further right, which leaves room
  // for the swatch. In a row 18 pixels high at normal scale the text starts 22 pixels in and the
  // swatch is 16 pixels square.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem text = option;
    const int side = option.rect.height() - 2;
    text.rect.setLeft(option.rect.left() + option.rect.height() + ScaleByUIFont(4));
    QStyledItemDelegate::paint(painter, text, index);
    // The row is a display position and has to be turned into a slot number before the scheme is
    // asked.
    const int slot = kSchemeSlotDisplayOrder[static_cast<std::size_t>(index.row())];
    const TColor color = SchemeColor(ActiveMode().scheme, slot);
    const QRect square(option.rect.left() + 1, option.rect.top() + 1, side, side);
    painter->fillRect(square, QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
                                     static_cast<int>(BlueOf(color))));
    painter->setPen(option.palette.color(QPalette::WindowText));
    // QPainter draws a rectangle's outline one pixel beyond its width and height, so the frame is
    // shrunk by one to stay on the filled square.
    painter->drawRect(square.adjusted(0, 0, -1, -1));
  }
};

}  // namespace

// Hands out a reference so that the check box table can serve reading and writing alike. A new
// TOptionWord used in the table needs a case here.
std::int32_t& OptionWord(TGlobalDynamicOptions& options, TOptionWord word) {
  switch (word) {
    case W::kGeneral: return options.general.flags;
    case W::kDefaultOn: return options.general.flagsDefaultOn;
    case W::kDefaultOff: return options.general.flagsDefaultOff;
    case W::kView: return options.view.flags;
    case W::kEdit: return options.editing.flags;
    case W::kLoadSave: return options.loadSave.flags;
    case W::kSpellcheck: return options.general.spellcheckFlags;
    case W::kFullScreenShown: return options.view.fullScreenFlags;
  }
  // Reached just by a value without a case above.
  Check(false, "OptionWord: unknown word");
  return options.general.flags;
}

// Rows pair with boxes_ by position: the constructor makes one box per row in this order, and
// ReadControls and FillControls walk both side by side. The names are looked up when the pages are
// laid out and when actions are chosen, so a renamed row has to be renamed there too.
const std::vector<TOptionCheckBox>& OptionCheckBoxes() {
  // A trailing true marks a box whose tick means that the bit is clear. The Full Screen rows ask
  // what to hide while their word holds what is shown: ticking "rulers" clears bit 2 of
  // fullScreenFlags, and unticking it sets the bit.
  static const std::vector<TOptionCheckBox> boxes = {
      // General
      {"NewDocAtStartUpChkBx", "Create a &new document at startup", kOptionsGeneral, W::kGeneral, 24},
      {"ShowTemplChkBx", "Always show tem&plates window when creating new documents", kOptionsGeneral,
       W::kGeneral, 25},
      {"ContNumChkBx", "&Continuous numeration for new documents after restart", kOptionsGeneral,
       W::kGeneral, 26},
      {"HistAutoCleanChkBx", "Automatically remo&ve obsolete files and folders from histories",
       kOptionsGeneral, W::kDefaultOff, 8},
      {"ClrFileChkBx", "f&iles", kOptionsGeneral, W::kDefaultOff, 9},
      {"ClrFldrChkBx", "fo&lders", kOptionsGeneral, W::kDefaultOff, 10},
      {"ClrSrchChkBx", "s&earch", kOptionsGeneral, W::kDefaultOff, 11},
      {"ClrEbookChkBx", "eBoo&k metadata", kOptionsGeneral, W::kDefaultOff, 16},
      {"FullPathsChkBx", "Show &full filenames including paths", kOptionsGeneral, W::kGeneral, 27},
      {"RecBinChkBx", "Never move files to the Rec&ycle Bin", kOptionsGeneral, W::kDefaultOff,
       kBitDefaultOffNoRecycleBin},
      {"UpdateFldsChkBx", "&Update fields on print", kOptionsGeneral, W::kGeneral, 29},
      {"MulCopiesChkBx", "Allo&w multiple instances of Quilmere", kOptionsGeneral, W::kDefaultOff,
       14},
      {"CheckUpdChkBx", "Automatically check for updates and news at startup", kOptionsGeneral,
       W::kGeneral, 4},
      // View
      {"SpaceDotChkBx",
       "Display space characters as dots when the \"View | Special S&ymbols\" mode is on",
       kOptionsView, W::kDefaultOn, 2},
      {"ParMarkChkBx",
       "Show para&graph formatting marks (\"Keep with next\", \"Keep lines together\",\n"
       "\"Page break before\", and \"Suppress line numbers\")",
       kOptionsView, W::kDefaultOn, 3},
      {"PicPlchldChkBx", "Show placehol&ders instead of pictures for faster display", kOptionsView,
       W::kView, 0},
      {"CentDraftChkBx", "Centered Draft &view", kOptionsView, W::kView, 1},
      {"CentPLChkBx", "Cen&tered Print Layout view", kOptionsView, W::kDefaultOn, 6},
      {"OneColChkBx", "One column of pages under the &Print Layout view", kOptionsView,
       W::kDefaultOff, 1},
      {"HideSpaceChkBx", "H&ide space between pages under the Print Layout view", kOptionsView,
       W::kView, 3},
      {"DimHeadChkBx", "Di&m inactive headers/footers", kOptionsView, W::kDefaultOn, 7},
      {"ThickPgMargChkBx", "He&avier page margin borders", kOptionsView, W::kDefaultOff, 2},
      {"TitlePgChkBx", "&Show title page on its own under the \"Two pages\" zoom", kOptionsView,
       W::kDefaultOn, 8},
      {"NavToolChkBx", "Navigation tool in the vertical scrollbar of document &window",
       kOptionsView, W::kDefaultOn, 9},
      {"HideDocBarChkBx", "&Hide Document Bar for single document", kOptionsView, W::kView, 8},
      {"FSMainMenuChkBx", "main m&enu", kOptionsView, W::kFullScreenShown, 0, true},
      {"FSToolbarChkBx", "too&lbars", kOptionsView, W::kFullScreenShown, 1, true},
      {"FSRulerChkBx", "&rulers", kOptionsView, W::kFullScreenShown, 2, true},
      {"FSScrollbarChkBx", "scroll&bars", kOptionsView, W::kFullScreenShown, 3, true},
      {"FSCtrlBrdChkBx", "&Rorizuz Oziva", kOptionsView, W::kFullScreenShown, 4, true},
      {"FSDocBarChkBx", "Docume&nt Bar", kOptionsView, W::kFullScreenShown, 5, true},
      {"FSStatusBarChkBx", "stat&us bar", kOptionsView, W::kFullScreenShown, 6, true},
      {"FSTaskbarChkBx", "desktop tas&kbar", kOptionsView, W::kFullScreenShown, 7, true},
      // Edit
      {"SelWholeWordsChkBx", "Select &whole words automatically", kOptionsEdit, W::kEdit, 4},
      {"DragDropChkBx", "&Drag && Drop", kOptionsEdit, W::kEdit, 0},
      {"DiscreteScrollChkBx", "Dis&crete scrolling", kOptionsEdit, W::kEdit, 6},
      {"GrpUndoChkBx", "&Group undo", kOptionsEdit, W::kEdit, 1},
      {"FrmtWithoutSelChkBx", "F&ormat without selection", kOptionsEdit, W::kEdit, 7},
      {"UndoAfterSaveChkBx", "Undo &after save", kOptionsEdit, W::kEdit, 2},
      {"URLsAsWordsChkBx", "&Treat Internet addresses as words", kOptionsEdit, W::kEdit, 8},
      {"FindWordAtCursorChkBx", "&Find word at cursor", kOptionsEdit, W::kEdit, 3},
      {"TabLstLvlChkBx", "Tab and &Backspace change list levels", kOptionsEdit, W::kEdit, 10},
      {"SmartCutChkBx", "&Smart Cut && Paste", kOptionsEdit, W::kEdit, 5},
      {"CtrlClkHLinkChkBx", "Us&e Ctrl+Click to follow hyperlink", kOptionsEdit, W::kEdit, 15},
      {"ClprdHstrChkBx", "Clipboard &History", kOptionsEdit, W::kEdit, 11},
      {"SelInstancesChkBx", "H&ighlight instances of selected text", kOptionsEdit, W::kEdit, 16,
       true},
      {"FastNavChkBx", "Fast na&vigation", kOptionsEdit, W::kEdit, 20, true},
      {"FavFntChkBx", "Use M&y Favorite Fonts only", kOptionsEdit, W::kGeneral, 28},
      {"AposChkbx", "Always treat apostrophes as punctuation mar&ks", kOptionsEdit, W::kDefaultOff,
       0},
      {"WrapChkBx",
       "Automatically display wrap points after selecting pictures with\n"
       "the \"tight\" or \"through\" text wrapping sty&le",
       kOptionsEdit, W::kDefaultOff, 3},
      {"PicAutoSizeChkBx", "Automatically ad&just size of inserted pictures", kOptionsEdit,
       W::kDefaultOn, 16},
      {"BulChkBx", "Clickable automatic bullets/&numbers", kOptionsEdit, W::kDefaultOn, 10},
      {"CtrlHomeChkBx", "Ctrl+Home/Ctrl+End navigate within active subdocument only",
       kOptionsEdit, W::kDefaultOn, 11},
      {"EditROnlyChkBx", "Allow editing read-only documents", kOptionsEdit, W::kDefaultOff, 18},
      {"ClearClipChkBx", "Clear clipboard\non e&xit", kOptionsEdit, W::kDefaultOff, 12},
      // Load/Save
      {"ReloadDocsChkBx", "Re&load open documents at startup", kOptionsLoadSave, W::kLoadSave, 6},
      {"HLinkChkBx", "Open &hyperlinks to supported documents in Quilmere", kOptionsLoadSave,
       W::kLoadSave, 8},
      {"LoadImgChkBx", "Download i&mages from the Web", kOptionsLoadSave, W::kLoadSave, 9},
      {"FileConvChkBx",
       "Always show the \"File &conversion\" dialog when opening plain text files",
       kOptionsLoadSave, W::kDefaultOff, 5},
      {"FileNameFromDocChkBx", "When saving new documents, su&ggest filename from document text",
       kOptionsLoadSave, W::kLoadSave, 1},
      {"OfferDocPropChkBx", "Offer document prop&erties on saving", kOptionsLoadSave, W::kLoadSave,
       2},
      {"SaveAsToCurChkBx",
       "\"Sa&ve As\" dialog offers to save in same folder as the original document",
       kOptionsLoadSave, W::kDefaultOn, 15},
      {"SaveCaretPosChkBx", "Save cursor &position to document files", kOptionsLoadSave,
       W::kLoadSave, 3},
      {"CompactRTFChkBx", "Save compact &RTF documents", kOptionsLoadSave, W::kLoadSave,
       kBitLoadSaveCompactRtf},
      {"BinImgChkBx", "Save b&inary graphic data to RTF documents", kOptionsLoadSave,
       W::kDefaultOff, 6},
      {"DocBarSaveChkBx", "Do&uble-click buttons of the Document Bar to save documents",
       kOptionsLoadSave, W::kDefaultOn, 12},
      // Colors
      {"AdjContrChkBx", "Ad&just onscreen text colors to make text visible on current background",
       kOptionsColors, W::kDefaultOn, kBitDefaultOnContrast},
      {"AdjContrWBChkBx", "Replace text colors with only &black or white", kOptionsColors,
       W::kDefaultOff, 19},
      // Spellcheck
      {"SplChkAsYouTypeChkBx", "Spellcheck As-You-&Type", kOptionsSpellcheck, W::kSpellcheck,
       kBitSpellAsYouType},
      {"UlineSpellMistChkBx", "&Underline misspellings", kOptionsSpellcheck, W::kSpellcheck,
       kBitSpellUnderline},
      {"CapWordsChkBx", "Ignore &capitalized words", kOptionsSpellcheck, W::kSpellcheck, 0},
      {"AllCapsWordsChkBx", "Ignore &all-caps words", kOptionsSpellcheck, W::kSpellcheck, 1},
      {"WordsWithNumsChkBx", "Ignore words with &numbers", kOptionsSpellcheck, W::kSpellcheck, 2},
      {"MixedCaseChkBx", "Ignore words with &mixed case", kOptionsSpellcheck, W::kSpellcheck, 3},
      {"URLsChkBx", "Ignore &Internet and file addresses", kOptionsSpellcheck, W::kSpellcheck, 4},
      {"DbldWordsChkBx", "Report &doubled words", kOptionsSpellcheck, W::kSpellcheck, 6},
      // Text Layout
      {"JustifySpaceChkBx", "Justify spaces on line with manual line &break (Shift+Enter)",
       kOptionsTextLayout, W::kDefaultOn, 1},
      {"JustifyNonbrSpaceChkBx", "Justify &nonbreaking spaces (Ctrl+Shift+Space)",
       kOptionsTextLayout, W::kDefaultOn, 0},
      // Accessibility
      {"ItCursorChkBx", "&Italic cursors and mouse pointers", kOptionsAccessibility, W::kDefaultOn,
       13},
      {"InsCharAnimChkBx", "Text typing &animation", kOptionsAccessibility, W::kDefaultOff, 13},
  };
  return boxes;
}

// Items of the language list carry an index into this array, so the displayed order can be sorted
// freely. English has the empty code, which ChooseLanguage accepts without looking for a language
// pack.
const std::array<TInterfaceLanguage, 8>& InterfaceLanguages() {
  static const std::array<TInterfaceLanguage, 8> languages = {{
      {"", "English"},
      {"de", "Deutsch"},
      {"es", "Español"},
      {"fr", "Français"},
      {"ja", "日本語 (Japanese)"},
      {"pl", "Polski"},
      {"zh", "简体中文 (Simplified Chinese)"},
      {"zht", "繁體中文 (Traditional Chinese)"},
  }};
  return languages;
}

// ---- The form ----

namespace {

// These and the coordinates in the page builders go through Scaled or ScaleByUIFont before use.
// The pages start at 146 because the list takes 8 to 138 and a gap of 8 follows.
constexpr int kPageLeft = 146;
constexpr int kPageTop = 8;
constexpr int kPageWidth = 640;
constexpr int kRow = 22;

// The page becomes the control's owner and the origin of its x and y, which is why the builders
// can create controls without a parent.
template <class T>
T* On(QWidget* page, T* control, const char* name, int x, int y, int w, int h) {
  control->setParent(page);
  return Placed(control, name, Scaled(x, y, w, h));
}

// Callers pass the y of the control beside it. The label sits 2 lower and is 18 high, which
// centres it on a control of 22. The buddy gets the focus when the letter after "&" is pressed, so
// it has to exist before its label.
QLabel* Label(QWidget* page, const char* text, int x, int y, int w, QWidget* buddy = nullptr) {
  auto* label = new QLabel(Q(text), page);
  label->setGeometry(Scaled(x, y + 2, w, 18));
  if (buddy) label->setBuddy(buddy);
  return label;
}

// Several callers store currentIndex as the setting itself. For those the order of the items is
// part of the settings' meaning, and a new choice belongs at the end.
QComboBox* ListBox(std::initializer_list<const char*> items) {
  auto* box = new QComboBox;
  for (const char* item : items) box->addItem(Q(item));
  return box;
}

}  // namespace

// The order of the steps matters: check boxes first, because the builders find them by name; then
// the pages, whose controls FillControls expects to exist; then the height, which is measured from
// the finished pages.
TOptionsForm6::TOptionsForm6(TGlobalDynamicOptions& working, int page, QWidget* parent)
    : TStdDlgForm(parent), working_(working), pageList_(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Options"));
  SetHelpTopic(kOptionsHelpTopic);
  // Held apart from the working options, because the folder is stored in the system data and takes
  // effect after a restart.
  userFolder_ = UserFolderSetting();
  presets_ = BuildColorSchemeList();
  Placed(pageList_, "CatLstBx", Scaled(8, kPageTop, 130, 100));
  for (int n = 0; n < kOptionsPageCount; ++n) {
    auto* item = new QListWidgetItem(Q(kPageNames[static_cast<std::size_t>(n)]), pageList_);
    // The page number travels with the item, and Page() reads it back from there.
    item->setData(Qt::UserRole, n);
    item->setSizeHint(QSize(0, ScaleByUIFont(kPageListRowHeight)));
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("Page%1").arg(n));
    area->setGeometry(Scaled(kPageLeft, kPageTop, kPageWidth, 100));
    pages_[static_cast<std::size_t>(n)] = area;
  }
  for (const TOptionCheckBox& row : OptionCheckBoxes()) {
    auto* box = new QCheckBox(Q(row.text), pages_[static_cast<std::size_t>(row.page)]);
    box->setObjectName(Q(row.name));
    boxes_.push_back(box);
  }
  BuildGeneralPage();
  BuildViewPage();
  BuildEditPage();
  BuildLoadSavePage();
  BuildColorsPage();
  BuildSpellcheckPage();
  BuildTextLayoutPage();
  BuildAccessibilityPage();
  // Lifts boxes lower than one row to a full row and leaves the two-line ones as their page made
  // them. The boxes from the table are connected here in one place; check boxes built outside it
  // are connected by their page builder.
  for (QCheckBox* box : boxes_) {
    if (box->geometry().height() < ScaleByUIFont(kRow)) box->resize(box->width(), ScaleByUIFont(kRow));
    Connect(box);
  }
  // The empty rectangle is a start value: FitHeight places both buttons once the dialog's height
  // is known.
  saveButton_ = Placed(new QPushButton(QStringLiteral("Save to File..."), this), "SaveBtn",
                       QRect());
  loadButton_ = Placed(new QPushButton(QStringLiteral("Load from File..."), this), "LoadBtn",
                       QRect());
  loadButton_->setEnabled(!CommandLine().Has(kSwitchDontLoadSettings));
  Connect(saveButton_);
  Connect(loadButton_);
  // Connected after the pages are built, because changing the row runs FillControls and that
  // touches controls of all pages.
  connect(pageList_, &QListWidget::currentRowChanged, this, [this](int) { FillControls(); });
  FitHeight();
  // A page number outside the range opens the nearest page. The request for the last page has been
  // resolved by ExecOptionsDialog before this.
  ShowPage(std::clamp(page, 0, kOptionsPageCount - 1));
  pageList_->setFocus();
}

void TOptionsForm6::BuildGeneralPage() {
  QWidget* p = pages_[kOptionsGeneral];
  // The search goes by object name through the whole form. A name that has no row in
  // OptionCheckBoxes fails the check here, before a null pointer is used.
  const auto box = [this](const char* name, int x, int y, int w) {
    QCheckBox* found = findChild<QCheckBox*>(Q(name));
    Check(found != nullptr, "TOptionsForm6: unknown check box");
    found->setGeometry(Scaled(x, y, w, kRow));
  };
  box("NewDocAtStartUpChkBx", 0, 0, 560);
  box("ShowTemplChkBx", 0, 22, 560);
  box("ContNumChkBx", 0, 44, 560);
  auto* formats = On(p, new QPushButton(QStringLiteral("Document F&ormats && Templates...")),
                     "FmtNTmplBtn", 0, 72, 230, 24);
  Connect(formats);
  // Zero is a valid length and means no histories. FillControls then disables the boxes that clean
  // or clear them.
  histories_ = On(p, new TUpDownEdit, "HistEdt", 215, 104, 60, 22);
  histories_->minimum = 0;
  histories_->maximum = 30;
  histories_->increment = 1;
  histories_->SetSepDigits(0);
  Label(p, "Number of items in the &histories:", 0, 104, 210, histories_);
  Connect(histories_);
  box("HistAutoCleanChkBx", 0, 130, 560);
  Label(p, "Histories to clear on program close:", 0, 154, 220);
  box("ClrFileChkBx", 225, 152, 60);
  box("ClrFldrChkBx", 290, 152, 70);
  box("ClrSrchChkBx", 365, 152, 70);
  box("ClrEbookChkBx", 440, 152, 120);
  box("FullPathsChkBx", 0, 178, 560);
  box("RecBinChkBx", 0, 200, 560);
  box("UpdateFldsChkBx", 0, 222, 560);
  Connect(On(p, new QPushButton(QStringLiteral("Address &Books...")), "AdrBkBtn", 0, 250, 140, 24));
  auto* messages = On(p, new QPushButton(QStringLiteral("Option&al Messages...")), "OptMsgBtn", 150,
                     250, 160, 24);
  // Offered once its window is installed, like the Tools commands.
  messages->setEnabled(ToolWindows().optionalMessages.Present());
  Connect(messages);
  // The item's position is the stored unit number, 0 for centimeters to 4 for millimeters.
  measure_ = On(p, ListBox({"Centimeters", "Inches", "Points", "Picas", "Millimeters"}),
                "MeasSysCmbBx", 150, 284, 140, 22);
  Label(p, "&Measurement system:", 0, 284, 145, measure_);
  Connect(measure_);
  userName_ = On(p, new QLineEdit, "UserNameEdt", 150, 312, 220, 22);
  Label(p, "U&ser name:", 0, 312, 145, userName_);
  // Listens to textEdited rather than textChanged, so that text set by FillControls does not come
  // back as a user's edit.
  connect(userName_, &QLineEdit::textEdited, this, [this] { ControlChange(userName_); });
  box("MulCopiesChkBx", 0, 340, 560);
  box("CheckUpdChkBx", 0, 362, 560);
}

void TOptionsForm6::BuildViewPage() {
  QWidget* p = pages_[kOptionsView];
  // The optional height is for captions of two lines, which take 34 in place of 22.
  const auto box = [this](const char* name, int x, int y, int w, int h = kRow) {
    findChild<QCheckBox*>(Q(name))->setGeometry(Scaled(x, y, w, h));
  };
  box("SpaceDotChkBx", 0, 0, 560);
  box("ParMarkChkBx", 0, 22, 560, 34);
  fieldShading_ = On(p,
                     ListBox({"Never", "When the \"Special Symbols\" mode is on", "Always"}),
                     "FieldShadingCmbBx", 110, 60, 280, 22);
  Label(p, "&Field shading:", 0, 60, 105, fieldShading_);
  Connect(fieldShading_);
  box("PicPlchldChkBx", 0, 88, 560);
  // This list is no setting of its own. It chooses which of the two stored view modes the list
  // beside it shows and edits.
  viewModeKind_ = On(p, ListBox({"formatted documents:", "plain text documents:"}),
                     "DefViewModeCmbBx1", 140, 114, 165, 22);
  Label(p, "Default view m&ode for", 0, 114, 135, viewModeKind_);
  Connect(viewModeKind_);
  viewMode_ = On(p, new QComboBox, "DefViewModeCmbBx2", 310, 114, 250, 22);
  // Each item carries its stored value, because the displayed order differs from the numbers:
  // Print Layout is third but stored as 0. The value 3 is never stored as a mode; ReadControls
  // turns it into the flag for following the last document.
  for (const auto& [text, value] : std::initializer_list<std::pair<const char*, int>>{
           {"Draft", 1}, {"Draft (wrap to window)", 2}, {"Print Layout", 0},
           {"The view mode of the last active document", 3}})
    viewMode_->addItem(Q(text), value);
  Connect(viewMode_);
  box("CentDraftChkBx", 0, 142, 560);
  box("CentPLChkBx", 0, 164, 560);
  box("OneColChkBx", 0, 186, 560);
  box("HideSpaceChkBx", 0, 208, 560);
  box("DimHeadChkBx", 0, 230, 560);
  box("ThickPgMargChkBx", 0, 252, 560);
  auto* zoom = On(p, new QPushButton(QStringLiteral("Default &Zoom...")), "DefZoomBtn", 0, 278, 140, 24);
  zoom->setEnabled(ToolWindows().defaultZoom.Present());
  Connect(zoom);
  box("TitlePgChkBx", 0, 306, 560);
  box("NavToolChkBx", 0, 328, 560);
  box("HideDocBarChkBx", 0, 350, 560);
  Label(p, "When the \"Full Screen\" mode is on, hide:", 0, 376, 400);
  const char* fullScreen[] = {"FSMainMenuChkBx", "FSToolbarChkBx",   "FSRulerChkBx",
                              "FSScrollbarChkBx", "FSCtrlBrdChkBx", "FSDocBarChkBx",
                              "FSStatusBarChkBx", "FSTaskbarChkBx"};
  // Lays the eight boxes out in two rows of four. Box 5 falls in column 1 of the second row, at x
  // 140 and y 418.
  for (int n = 0; n < 8; ++n) box(fullScreen[n], 140 * (n % 4), 396 + 22 * (n / 4), 135);
}

void TOptionsForm6::BuildEditPage() {
  QWidget* p = pages_[kOptionsEdit];
  const auto box = [this](const char* name, int x, int y, int w, int h = kRow) {
    findChild<QCheckBox*>(Q(name))->setGeometry(Scaled(x, y, w, h));
  };
  const char* left[] = {"SelWholeWordsChkBx", "DragDropChkBx",     "DiscreteScrollChkBx",
                        "GrpUndoChkBx",       "FrmtWithoutSelChkBx", "UndoAfterSaveChkBx",
                        "URLsAsWordsChkBx",   "FindWordAtCursorChkBx", "TabLstLvlChkBx",
                        "SmartCutChkBx",      "CtrlClkHLinkChkBx", "ClprdHstrChkBx",
                        "SelInstancesChkBx",  "FastNavChkBx"};
  int y = 0;
  // Fourteen rows of 22 leave y at 308, so the two font buttons start at 312. A further name in
  // the array moves everything below it in this column.
  for (const char* name : left) {
    box(name, 0, y, 265);
    y += kRow;
  }
  Connect(On(p, new QPushButton(QStringLiteral("&My Favorite Fonts...")), "FavFntBtn", 0, y + 4,
             150, 24));
  Connect(On(p, new QPushButton(QStringLiteral("Font Si&zes...")), "FntSizesBtn", 155, y + 4, 110,
             24));
  box("FavFntChkBx", 0, y + 32, 265);
  Label(p, "Default formatting for hyperlinks:", 0, y + 58, 265);
  linkColor_ = On(p, new TColorPalComboBox, "HLinkColCmbBx", 0, y + 78, 110, 22);
  linkColor_->Pal().specialCaptions[0] = "Auto";
  linkColor_->onChange = [this](TColorPalComboBox&) { ControlChange(linkColor_); };
  // Not a row of OptionCheckBoxes, because its setting is a number of its own and not a bit of an
  // option word.
  linkUnderline_ = On(p, new QCheckBox(QStringLiteral("&underline")), "HLinkULineChkBx", 120,
                      y + 78, 120, kRow);
  Connect(linkUnderline_);

  const int x = 275;
  box("AposChkbx", x, 0, 360);
  box("WrapChkBx", x, 22, 360, 34);
  box("PicAutoSizeChkBx", x, 58, 360);
  box("CtrlHomeChkBx", x, 80, 360);
  box("BulChkBx", x, 102, 360);
  box("EditROnlyChkBx", x, 124, 360);
  searchTool_ = On(p,
                   ListBox({"The Find/Replace panel of the Rorizuz Oziva", "The Find/Replace dialog"}),
                   "SearchToolCmbBx", x, 168, 290, 22);
  Label(p, "Default sea&rch tool (Ctrl+F):", x, 148, 290, searchTool_);
  Connect(searchTool_);
  collapsible_ = On(p,
                    ListBox({"Enabled, and saved to document files",
                             "Enabled, but not saved to document files", "Disabled"}),
                    "ColHCmbBx", x, 214, 290, 22);
  Label(p, "Colla&psible headings:", x, 194, 290, collapsible_);
  Connect(collapsible_);
  calculate_ = On(p, ListBox({"replaces the document selection with result",
                              "puts result onto the clipboard"}),
                  "CalcCmbBx", x, 260, 290, 22);
  Label(p, "The \"Calculate\" tool", x, 240, 290, calculate_);
  Connect(calculate_);
  bell_ = On(p, new TValEdit, "BellEdt", x + 125, 288, 90, 22);
  bell_->SetSepDigits(2);
  bell_->ShowMeasureUnit();
  bell_->minimum = 0;
  // The limit is handed over in the user's unit, while the stored value is a measure in the
  // program's own unit. ReadControls clamps that measure to the same 15840.
  bell_->maximum = UserUnitsOf(15840);
  Label(p, "Margin bell area:", x, 288, 120, bell_);
  Connect(bell_);
  clipFormats_ = On(p, new TCheckListBox, "ClipFmtLstBx", x, 336, 170, 4 * 18 + 4);
  // Item n stands for bit n of clipboardFormats, so this order must not change without the stored
  // bits.
  for (const char* format : {"Rich Text Format", "HTML", "Plain text", "Bitmap"})
    clipFormats_->addItem(Q(format));
  Label(p, "Copy to clipboard as:", x, 316, 200, clipFormats_);
  // The signal itemChanged is also sent when code changes a check mark. The filling_ flag keeps
  // FillControls from being answered as if the user had clicked.
  connect(clipFormats_, &QListWidget::itemChanged, this,
          [this](QListWidgetItem*) { ControlChange(clipFormats_); });
  box("ClearClipChkBx", x + 180, 336, 110, 34);
}

void TOptionsForm6::BuildLoadSavePage() {
  QWidget* p = pages_[kOptionsLoadSave];
  const auto box = [this](const char* name, int x, int y, int w) {
    findChild<QCheckBox*>(Q(name))->setGeometry(Scaled(x, y, w, kRow));
  };
  userFolderEdit_ = On(p, new QLineEdit, "UserFolderEdt", 0, 20, 450, 22);
  // Typing is shut out so that a new folder comes through Browse and passes the location check in
  // ChooseUserFolder.
  userFolderEdit_->setReadOnly(true);
  Label(p, "User &files location:", 0, 0, 300, userFolderEdit_);
  browse_ = On(p, new QPushButton(QStringLiteral("Bro&wse...")), "BrowseBtn", 458, 19, 100, 24);
  Connect(browse_);
  int y = 50;
  for (const char* name : {"ReloadDocsChkBx", "HLinkChkBx", "LoadImgChkBx", "FileConvChkBx",
                           "FileNameFromDocChkBx", "OfferDocPropChkBx", "SaveAsToCurChkBx",
                           "SaveCaretPosChkBx", "CompactRTFChkBx"}) {
    box(name, 0, y, 560);
    y += kRow;
  }
  // Set in by 20 because it depends on the compact RTF box above it and is disabled while that one
  // is clear.
  box("BinImgChkBx", 20, y, 540);
  box("DocBarSaveChkBx", 0, y + kRow, 560);
  // Nine rows from 50 bring y to 248 for the indented box. Two more rows and a gap of 4 make it
  // 296, where the plain text button goes.
  y += 2 * kRow + 4;
  Connect(On(p, new QPushButton(QStringLiteral("Save Plain &Text Files As...")), "TxtSettingsBtn", 0,
             y, 200, 24));
  y += 32;
  // The tick has no flag of its own: it shows whether autoSaveMinutes differs from 0.
  safeguard_ = On(p, new QCheckBox(QStringLiteral("&Safeguard every")), "SafeguardChkBx", 0, y, 125,
                  kRow);
  Connect(safeguard_);
  safeguardMinutes_ = On(p, new TUpDownEdit, "SafeguardEdt", 128, y, 60, 22);
  safeguardMinutes_->minimum = 0;
  safeguardMinutes_->maximum = 120;
  safeguardMinutes_->increment = 1;
  safeguardMinutes_->SetSepDigits(0);
  Connect(safeguardMinutes_);
  Label(p, "minutes (against system failure && crashes)", 210, y, 340)->setTextFormat(Qt::PlainText);
  y += 32;
  Connect(On(p, new QPushButton(QStringLiteral("&Backup Files...")), "BackupFilesBtn", 0, y, 140, 24));
}

void TOptionsForm6::BuildColorsPage() {
  QWidget* p = pages_[kOptionsColors];
  // The item's position is used directly as activeIndex, so Light, Dark and Custom must match the
  // order of the stored modes.
  colorMode_ = On(p, ListBox({"Light", "Dark", "Custom"}), "ColModeCmbBx", 130, 0, 130, 22);
  Label(p, "Color &mode:", 0, 0, 125, colorMode_);
  Connect(colorMode_);
  autoColorMode_ = On(p,
                      new QCheckBox(QStringLiteral("&Automatically switch between\n"
                                                   "the Light and Dark modes")),
                      "AutoColModeChkBx", 280, 0, 280, 34);
  Connect(autoColorMode_);
  preset_ = On(p, new QComboBox, "ColSchemeCmbBx", 160, 44, 200, 22);
  // Item n belongs to presets_[n]. RunAction and FillColors rely on both keeping the same order.
  for (const auto& [name, scheme] : presets_) preset_->addItem(Q(std::string(name).c_str()));
  Label(p, "Document color &preset:", 0, 44, 155, preset_);
  Connect(preset_);
  colorItems_ = On(p, new QListWidget, "ColItemLstBx", 0, 96, 270, 15 * 18 + 4);
  colorItems_->setItemDelegate(new TColorItemDelegate(colorItems_));
  for (const char* text : kColorItemTexts) {
    auto* item = new QListWidgetItem(Q(text), colorItems_);
    item->setSizeHint(QSize(0, ScaleByUIFont(18)));
  }
  // Chosen before the signal is connected, so that no refill runs while later controls are still
  // missing.
  colorItems_->setCurrentRow(0);
  Label(p, "&Document colors:", 0, 76, 200, colorItems_);
  // Choosing another colour goes the same way as an edit. RunAction has nothing to do for it, and
  // the refill then loads the chosen slot's colour into the box beside the list.
  connect(colorItems_, &QListWidget::currentRowChanged, this,
          [this](int) { ControlChange(colorItems_); });
  slotColor_ = On(p, new TColorPalComboBox, "ColCmbBx", 280, 96, 140, 22);
  slotColor_->Pal().specialCaptions[0] = "System Color";
  // Picking the special entry stores the unset value in the slot, which then counts as automatic.
  // FillColors keeps the entry's swatch in step with the colour this results in.
  slotColor_->Pal().specialValues[0] = kUnsetSchemeColor;
  slotColor_->onChange = [this](TColorPalComboBox&) { ControlChange(slotColor_); };
  restoreColors_ = On(p, new QPushButton(QStringLiteral("&Restore Default Colors")),
                      "RestoreColModeBtn", 280, 128, 190, 24);
  Connect(restoreColors_);
  const auto box = [this](const char* name, int x, int y, int w) {
    findChild<QCheckBox*>(Q(name))->setGeometry(Scaled(x, y, w, kRow));
  };
  box("AdjContrChkBx", 0, 380, 560);
  box("AdjContrWBChkBx", 20, 402, 540);
}

void TOptionsForm6::BuildSpellcheckPage() {
  QWidget* p = pages_[kOptionsSpellcheck];
  const auto box = [this](const char* name, int x, int y) {
    findChild<QCheckBox*>(Q(name))->setGeometry(Scaled(x, y, 540, kRow));
  };
  box("SplChkAsYouTypeChkBx", 0, 0);
  box("UlineSpellMistChkBx", 20, 22);
  underlineBoldness_ = On(p, new QSlider(Qt::Horizontal), "SCULBTrackBar", 190, 48, 130, 22);
  // Five steps, kept in the bits above the 24 colour bits of misspeltUnderline.
  underlineBoldness_->setRange(0, 4);
  underlineBoldness_->setPageStep(1);
  Label(p, "Underline &boldness:", 40, 48, 145, underlineBoldness_);
  // A QSlider sends valueChanged for changes made in code too, so this connection also depends on
  // the filling_ guard in ControlChange.
  connect(underlineBoldness_, &QSlider::valueChanged, this,
          [this](int) { ControlChange(underlineBoldness_); });
  underlineColor_ = On(p, new TColorPalComboBox, "SCULCCmbBx", 190, 78, 120, 22);
  underlineColor_->Pal().showSpecial1 = false;
  underlineColor_->onChange = [this](TColorPalComboBox&) { ControlChange(underlineColor_); };
  Label(p, "Underline colo&r:", 40, 78, 145, underlineColor_);
  int y = 112;
  for (const char* name : {"CapWordsChkBx", "AllCapsWordsChkBx", "WordsWithNumsChkBx",
                           "MixedCaseChkBx", "URLsChkBx", "DbldWordsChkBx"}) {
    box(name, 0, y);
    y += kRow;
  }
  Connect(On(p, new QPushButton(QStringLiteral("&Spellcheckers && Dictionaries...")), "SCSysBtn", 0,
             y + 8, 230, 24));
}

void TOptionsForm6::BuildTextLayoutPage() {
  findChild<QCheckBox*>(QStringLiteral("JustifySpaceChkBx"))->setGeometry(Scaled(0, 0, 560, kRow));
  findChild<QCheckBox*>(QStringLiteral("JustifyNonbrSpaceChkBx"))
      ->setGeometry(Scaled(0, 22, 560, kRow));
}

void TOptionsForm6::BuildAccessibilityPage() {
  QWidget* p = pages_[kOptionsAccessibility];
  language_ = On(p, new QComboBox, "UILangBox", 180, 0, 260, 22);
  // Sorts positions instead of the languages themselves. The list then reads in the order of the
  // user's locale while each item still carries the language's index in InterfaceLanguages.
  std::vector<int> order(InterfaceLanguages().size());
  for (std::size_t n = 0; n < order.size(); ++n) order[n] = static_cast<int>(n);
  std::sort(order.begin(), order.end(), [](int a, int b) {
    return QString::localeAwareCompare(Q(InterfaceLanguages()[static_cast<std::size_t>(a)].name),
                                       Q(InterfaceLanguages()[static_cast<std::size_t>(b)].name)) < 0;
  });
  // The presence of this folder locks the language choice. The single item carries -1, which
  // ChooseLanguage and FillControls both pass over.
  const bool testMode = FolderExists(DataFilePath(u"Lang/Test"));
  if (testMode) {
    language_->addItem(QStringLiteral("User interface in test mode"), -1);
    language_->setEnabled(false);
  } else {
    for (int n : order)
      language_->addItem(Q(InterfaceLanguages()[static_cast<std::size_t>(n)].name), n);
  }
  Label(p, "User interface &language:", 0, 0, 175, language_);
  // Does not go through ControlChange: ChooseLanguage changes the live setting at once, may ask or
  // download, and refills the controls itself.
  connect(language_, &QComboBox::activated, this, [this](int index) {
    if (filling_) return;
    ChooseLanguage(index);
  });
  zoom_ = On(p, new QComboBox, "GUIZoomCmbBx", 180, 30, 100, 22);
  for (int percent = 100; percent <= 150; percent += 5)
    zoom_->addItem(QStringLiteral("%1%").arg(percent), percent);
  // The items run from 100 to 150 percent in steps of 5, so 125 percent is item 5. The clamp keeps
  // a stored zoom outside that span on the first or last item.
  zoom_->setCurrentIndex(std::clamp((InterfaceZoom() - 100) / 5, 0, 10));
  Label(p, "Size of &text and controls:", 0, 30, 175, zoom_);
  // The position of an item is the value stored in textRendering.
  rendering_ = On(p,
                  ListBox({"Grayscale antialiasing", "No antialiasing", "Subpixel antialiasing"}),
                  "RenderCmbBx", 180, 60, 260, 22);
  Label(p, "&Render document text using", 0, 60, 175, rendering_);
  Connect(rendering_);
  accelerators_ = On(p, ListBox({"System", "Always", "Never"}), "AccelCmbBx", 180, 90, 120, 22);
  Label(p, "Show &keyboard accelerators:", 0, 90, 175, accelerators_);
  Connect(accelerators_);
  Connect(On(p, new QPushButton(QStringLiteral("Text &Cursor Options...")), "CaretOptBtn", 0, 122,
             180, 24));
  findChild<QCheckBox*>(QStringLiteral("ItCursorChkBx"))->setGeometry(Scaled(0, 154, 560, kRow));
  Label(p, "Preferable cursor position:", 0, 180, 300);
  const char* names[] = {"PrefCPTBtn", "PrefCPMBtn", "PrefCPBBtn", "PrefCPABtn"};
  const char* texts[] = {"t&op", "&middle", "&bottom", "&don't care"};
  for (std::size_t n = 0; n < cursorPlaces_.size(); ++n) {
    // Radio buttons with the same parent exclude each other in Qt, so sharing the page is enough
    // to make these four a group. The position n is the value that gets stored.
    cursorPlaces_[n] = On(p, new QRadioButton(Q(texts[n])), names[n], 20 + 100 * static_cast<int>(n),
                          200, 95, kRow);
    connect(cursorPlaces_[n], &QRadioButton::clicked, this,
            [this, n] { ControlChange(cursorPlaces_[n]); });
  }
  findChild<QCheckBox*>(QStringLiteral("InsCharAnimChkBx"))->setGeometry(Scaled(0, 228, 560, kRow));
}

// The dialog is as tall as its tallest page, within the screen.
void TOptionsForm6::FitHeight() {
  int bottom = 0;
  for (QWidget* page : pages_) {
    // Just direct children are measured, since the inner widgets of a control have coordinates
    // relative to that control. QRect::bottom() is the last pixel inside, hence the added 1.
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      bottom = std::max(bottom, child->geometry().bottom() + 1);
  }
  const int margin = ScaleByUIFont(8);
  const int buttonRow = ScaleByUIFont(44);
  // At normal scale the View page is the tallest: its second Full Screen row ends at 440. With 8
  // above, 8 below and 44 for the buttons the dialog is 500 high.
  int height = ScaleByUIFont(kPageTop) + bottom + margin + buttonRow;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    height = std::min(height, screen->availableGeometry().height());
  // Derived from the final height, so that on a low screen the pages give way and the button row
  // stays visible.
  const int areaHeight = height - buttonRow - ScaleByUIFont(kPageTop);
  pageList_->resize(pageList_->width(), areaHeight);
  for (QWidget* page : pages_) page->resize(page->width(), areaHeight);
  setFixedSize(ScaleByUIFont(kPageLeft + kPageWidth + 8), height);
  const int buttonTop = height - buttonRow + ScaleByUIFont(10);
  saveButton_->setGeometry(margin, buttonTop, ScaleByUIFont(120), ScaleByUIFont(25));
  loadButton_->setGeometry(margin + ScaleByUIFont(126), buttonTop, ScaleByUIFont(130),
                           ScaleByUIFont(25));
}

int TOptionsForm6::Page() const {
  const QListWidgetItem* item = pageList_->currentItem();
  // With no row selected the General page stands in.
  return item ? item->data(Qt::UserRole).toInt() : kOptionsGeneral;
}

// Selecting the row fills the controls through its signal, but just when the row changes. The
// direct call covers opening the page that is current already.
void TOptionsForm6::ShowPage(int page) {
  pageList_->setCurrentRow(page);
  FillControls();
}

int TOptionsForm6::ChosenZoom() const { return zoom_->currentData().toInt(); }

// The signals used here and for lists, clicked and activated, come from the user and not from
// setChecked or setCurrentIndex. Filling these controls therefore starts no new round.
void TOptionsForm6::Connect(QCheckBox* box) {
  connect(box, &QCheckBox::clicked, this, [this, box] { ControlChange(box); });
}
void TOptionsForm6::Connect(QComboBox* box) {
  connect(box, &QComboBox::activated, this, [this, box] { ControlChange(box); });
}
void TOptionsForm6::Connect(QPushButton* button) {
  connect(button, &QPushButton::clicked, this, [this, button] { ControlChange(button); });
}
void TOptionsForm6::Connect(TValEdit* box) {
  // Typing and stepping reach the form by different ways: textEdited reports the keyboard, and
  // onAfterStep the up and down steps of a TUpDownEdit.
  connect(box, &QLineEdit::textEdited, this, [this, box] { ControlChange(box); });
  if (auto* upDown = dynamic_cast<TUpDownEdit*>(box))
    upDown->onAfterStep = [this, box] { ControlChange(box); };
}

// One path for nearly all controls. The spelling question comes first because it may put the tick
// back, and ReadControls stores the boxes as they then stand. RunAction works on values already
// read, and the refill shows what the change enables or disables elsewhere. Calls made while the
// controls are being filled are dropped.
void TOptionsForm6::ControlChange(QObject* sender) {
  if (filling_) return;
  if (sender->objectName() == QStringLiteral("SplChkAsYouTypeChkBx")) SpellAsYouTypeClicked();
  ReadControls(sender);
  RunAction(sender);
  FillControls(sender);
}

// Reads the controls of all pages, whichever one changed. Settings that a control may show
// differently from what is stored are taken just when that control is the sender; otherwise
// opening the dialog and clicking elsewhere would alter them.
void TOptionsForm6::ReadControls(QObject* sender) {
  TGlobalDynamicOptions& w = working_;
  // Rebuilt from nothing, so spelling bits without a check box are cleared, bit 5 excepted.
  w.general.spellcheckFlags = 1 << kBitSpellAlwaysSet;
  // The eight Full Screen rows then write bits 0 to 7; anything above them is dropped.
  w.view.fullScreenFlags = 0xFF;
  const std::vector<TOptionCheckBox>& rows = OptionCheckBoxes();
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const TOptionCheckBox& row = rows[n];
    // In a portable run the box only shows that files are never moved there.
    if (row.word == W::kDefaultOff && row.bit == kBitDefaultOffNoRecycleBin && IsPortable()) continue;
    // The tick is compared with the inverted mark: equal clears the bit, different sets it. In the
    // words not reset above, bits without a row keep their value.
    SetBitOf(OptionWord(w, row.word), row.bit, boxes_[n]->isChecked() != row.inverted);
  }
  histories_->GetValue(w.general.historyLength);
  // A stored unit outside the list shows as inches without becoming inches.
  if (sender == measure_) w.general.measurementUnit = measure_->currentIndex();
  w.general.userName = userName_->text().toStdU16String();
  w.view.fieldShading = fieldShading_->currentIndex();
  // Sorts one choice into two places. "Last active document" sets the flag and leaves the stored
  // mode as it was; a real mode clears the flag and is stored for formatted or plain text
  // documents, whichever kind is selected.
  if (sender == viewMode_) {
    const bool text = viewModeKind_->currentIndex() == 1;
    const int value = viewMode_->currentData().toInt();
    SetBitOf(w.general.flagsDefaultOn,
             text ? kBitDefaultOnLastViewModeText : kBitDefaultOnLastViewModeFormatted, value == 3);
    if (value != 3) (text ? w.misc.viewModeText : w.misc.viewMode) = value;
  }
  SetBitOf(w.editing.flags, kBitEditSearchPanel, searchTool_->currentIndex() == 0);
  // The field columnHint holds the choice for collapsible headings: 0 enabled and saved, 1 enabled
  // but not saved, 2 disabled.
  w.editing.columnHint = collapsible_->currentIndex();
  SetBitOf(w.general.flagsDefaultOff, kBitDefaultOffCalculateReplaces, calculate_->currentIndex() == 0);
  // A half-typed number is not taken over, and the last good value stays. ValidateNumbers deals
  // with it on OK.
  if (bell_->IsValid()) w.editing.marginBellArea = std::clamp(bell_->GetMeasure(), 0, 15840);
  // The bits name the formats that are off. Unticking Bitmap alone gives 8, and unticking all four
  // gives 15, which CommitOptions replaces.
  std::int32_t formats = 0;
  for (int n = 0; n < kClipFormatCount; ++n)
    if (clipFormats_->GetChecked(n) != kChecked) formats |= 1 << n;
  w.editing.clipboardFormats = formats;
  w.editing.hyperlinkColor = static_cast<std::int32_t>(linkColor_->Value());
  w.editing.hyperlinkUnderline = linkUnderline_->isChecked() ? 1 : 0;
  // A fresh tick starts at three minutes. The minutes themselves are read just when edited,
  // because the box shows no stored number while safeguarding is off.
  if (sender == safeguard_)
    w.loadSave.autoSaveMinutes = safeguard_->isChecked() ? kDefaultSafeguardMinutes : 0;
  else if (sender == safeguardMinutes_ && safeguardMinutes_->IsValid())
    w.loadSave.autoSaveMinutes = safeguardMinutes_->Value();
  if (sender == autoColorMode_) ColorModeSettings().followSystem = autoColorMode_->isChecked();
  w.general.keyboardAccelerators = accelerators_->currentIndex();
  for (std::size_t n = 0; n < cursorPlaces_.size(); ++n)
    if (cursorPlaces_[n]->isChecked()) w.editing.preferredCursorPosition = static_cast<int>(n);
  // A live preview: the new rendering goes into the options in use and the open documents are laid
  // out again. The flag tells CancelPreviews that there is something to take back.
  if (sender == rendering_) {
    w.general.textRendering = rendering_->currentIndex();
    GetConfigMan().Options().general.textRendering = w.general.textRendering;
    renderingPreviewed_ = true;
    RelayoutAllDocs();
  }
}

// Does what a control needs beyond storing its value. Buttons and table boxes without a member
// pointer are told apart by object name, the others by address. A control that matches no branch
// needs nothing more.
void TOptionsForm6::RunAction(QObject* sender) {
  const QString name = sender->objectName();
  TGlobalDynamicOptions& w = working_;
  if (name == QStringLiteral("FmtNTmplBtn")) {
    ExecDocFormatsDialog(w.templates, &w.loadSave);
  } else if (name == QStringLiteral("AdrBkBtn")) {
    ExecAddressBooksDialog(this);
  } else if (name == QStringLiteral("OptMsgBtn")) {
    // The nested dialog gets the working copy's answers, so its OK is provisional until the
    // Options dialog itself ends with OK.
    ToolWindows().optionalMessages.Call(w.general.messageAnswers);
  } else if (name == QStringLiteral("DefZoomBtn")) {
    ToolWindows().defaultZoom.Call(w.view.defaultZoom);
  } else if (name == QStringLiteral("FntSizesBtn")) {
    if (ExecFontSizesDialog()) fontsChanged_ = true;
  } else if (name == QStringLiteral("FavFntBtn")) {
    EditFavoriteFonts();
  } else if (name == QStringLiteral("FavFntChkBx")) {
    fontsChanged_ = true;
  } else if (name == QStringLiteral("TxtSettingsBtn")) {
    ExecPlainTextSettingsDialog(w.loadSave);
  } else if (name == QStringLiteral("BackupFilesBtn")) {
    ExecBackupFilesDialog(w.loadSave);
  } else if (name == QStringLiteral("CaretOptBtn")) {
    // The caret settings are taken out into a record and written back on OK alone, so cancelling
    // that dialog leaves the working options untouched.
    TCaretRecord record = ReadCaretRecord(w.editing);
    if (ExecCaretOptionsDialog(record)) WriteCaretRecord(record, w.editing);
  } else if (sender == browse_) {
    // Starts browsing from the folder the page shows, which may be the default and not the stored
    // setting.
    std::u16string chosen = ShownUserFolder(userFolder_);
    if (UserInterface().BrowseForFolder(Utf8ToUtf16(UiText(kTxtChooseFolderUserFiles)), chosen))
      ChooseUserFolder(chosen);
  } else if (sender == saveButton_) {
    // A number that does not validate stops the saving before a file name is asked for.
    if (!ValidateNumbers()) return;
    TSaveDialog dialog;
    dialog.title = UiText(kTxtSaveSettingsTitle);
    dialog.filter = UiText(kTxtFilterIni);
    if (dialog.Execute(this)) SaveSettingsTo(dialog.fileName);
  } else if (sender == loadButton_) {
    TOpenDialog dialog;
    dialog.title = "Load Settings from File...";
    dialog.filter = UiText(kTxtFilterIni);
    if (!dialog.Execute(this)) return;
    if (UserInterface().MessageBox(FormatUiText(kTxtLoadSettingsAndRestart, dialog.fileName),
                                   TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes)
      return;
    // Ends with Cancel on purpose: an OK would commit the working copy and save it over the
    // settings just loaded. ExecOptionsDialog then sees SettingsLoaded() and closes the program.
    if (LoadSettingsFrom(dialog.fileName)) done(kModalCancel);
  } else if (sender == colorMode_) {
    ColorModeSettings().activeIndex = colorMode_->currentIndex();
    ColorRefresh();
  } else if (sender == preset_ && preset_->currentIndex() >= 0) {
    // Copies the whole preset into the active mode. Later changes to single colours affect the
    // copy and not the preset.
    ActiveMode().scheme = presets_[static_cast<std::size_t>(preset_->currentIndex())].second;
    ColorRefresh();
  } else if (sender == slotColor_) {
    // The selected row is a display position and is turned into a slot number first.
    const int slot = kSchemeSlotDisplayOrder[static_cast<std::size_t>(colorItems_->currentRow())];
    ActiveMode().scheme.slots[static_cast<std::size_t>(slot)] = slotColor_->Value();
    ColorRefresh();
  } else if (sender == restoreColors_) {
    const int index = ColorModeSettings().activeIndex;
    // Resets the active mode alone; the other two keep their colours.
    ActiveMode() = BuiltinColorMode(index);
    ColorRefresh();
  } else if (name == QStringLiteral("AdjContrChkBx") || name == QStringLiteral("AdjContrWBChkBx")) {
    // Previews the contrast choice from the working words without storing them in the live
    // options. CancelPreviews calls the same function with the words noted at opening.
    ApplyTextContrastOption(static_cast<std::uint32_t>(w.general.flagsDefaultOn),
                            static_cast<std::uint32_t>(w.general.flagsDefaultOff));
    ColorRefresh();
  } else if (sender == underlineBoldness_ || sender == underlineColor_) {
    // Packs both controls into one number, the colour in the low 24 bits and the boldness above
    // them. Boldness 2 with colour 0x0000FF gives 0x020000FF. FillControls takes it apart the same
    // way.
    const auto color = static_cast<std::int32_t>(underlineColor_->Value() & 0xFFFFFF);
    const std::int32_t value = color | (underlineBoldness_->value() << 24);
    w.general.misspeltUnderline = value;
    GetConfigMan().Options().general.misspeltUnderline = value;
    ColorRefresh();
  } else if (name == QStringLiteral("SCSysBtn")) {
    ExecSpellcheckersDialog(this);
  }
}

// The installed fonts are offered whatever the favourites-only switch says.
void TOptionsForm6::EditFavoriteFonts() {
  TFontManager& fonts = FontManager();
  // The switch is shared by the whole program, so it is put back as soon as the names have been
  // copied and before the editor opens.
  const bool only = fonts.useFavoritesOnly;
  fonts.useFavoritesOnly = false;
  std::vector<std::u16string> installed;
  for (const TRegFont* font : fonts.GetFontNames()) installed.push_back(font->name);
  fonts.useFavoritesOnly = only;
  std::vector<std::u16string> favorites;
  for (const std::string& line : SplitLines(working_.general.favouriteFonts))
    favorites.push_back(Utf8ToUtf16(line));
  TStringListEditorOptions options;
  options.predefined = &installed;
  options.caption = "Favorite Fonts";
  options.label = "&Favorite Fonts:";
  if (!ExecStringListEditor(favorites, options)) return;
  // The list is kept as one UTF-8 text with a font name on each line, the form in which it was
  // split above.
  std::vector<std::string> lines;
  for (const std::u16string& name : favorites) lines.push_back(Utf16ToUtf8(name));
  working_.general.favouriteFonts = JoinLines(lines);
  fontsChanged_ = true;
}

// Called after a colour setting has changed. The item swatches are computed while painting, so the
// list needs a repaint although its items are the same. The flag makes Cancel restore the colours.
void TOptionsForm6::ColorRefresh() {
  RefreshGuiColors();
  colorItems_->viewport()->update();
  colorsPreviewed_ = true;
}

// Switching spellchecking as you type off takes Veded Orar with it, and
// switching it on offers Veded Orar back.
void TOptionsForm6::SpellAsYouTypeClicked() {
  QCheckBox* box = findChild<QCheckBox*>(QStringLiteral("SplChkAsYouTypeChkBx"));
  std::int32_t& editing = working_.editing.flags;
  // Keeps ControlChange from acting while the question is open and while the tick is put back.
  filling_ = true;
  // By now the box shows the state after the click. Answering No ticks it again, and spelling and
  // Veded Orar both stay on.
  if (!box->isChecked() && BitOf(editing, kBitEditVededOrar)) {
    if (UserInterface().OptionalMessage(kOptionalMessageDisableSpelling,
                                        UiText(kTxtDisableSpellcheckStopsVededOrar),
                                        TMsgKind::kConfirmation, kBtnYes | kBtnNo) == kResultYes) {
      SetBitOf(editing, kBitEditVededOrar, false);
      // Bit 13 remembers that Veded Orar went off together with spelling, which is the condition
      // for offering it again. A No to that later offer leaves the bit set, so the next switching
      // on asks once more.
      SetBitOf(editing, kBitEditVededOrarWithSpelling, true);
    } else {
      box->setChecked(true);
    }
  } else if (box->isChecked() && !BitOf(editing, kBitEditVededOrar) &&
             BitOf(editing, kBitEditVededOrarWithSpelling)) {
    if (UserInterface().OptionalMessage(kOptionalMessageEnableVededOrar,
                                        UiText(kTxtAlsoEnableVededOrar), TMsgKind::kConfirmation,
                                        kBtnYes | kBtnNo) == kResultYes) {
      SetBitOf(editing, kBitEditVededOrar, true);
      SetBitOf(editing, kBitEditVededOrarWithSpelling, false);
    }
  }
  filling_ = false;
}

namespace {

// The pack of the language from "lang/<code>.zip" of the program's site.
bool FetchLangPack(const std::string& site, const std::string& code) {
  // Expects a site that starts with the https scheme, whose length is skipped together with the
  // host. A site path "/app" becomes "app", then "app/", and for German "app/lang/de.zip"; a site
  // without a path gives "lang/de.zip".
  const std::string host = HostOfSecureAddress(site);
  std::string path = site.substr(std::string_view("https://").size() + host.size());
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (!path.empty()) path += '/';
  path += "lang/" + code + ".zip";
  const std::u16string target = LangPackPath(code);
  const std::filesystem::path folder = std::filesystem::path(Utf16ToUtf8(target)).parent_path();
  // The target folder is made first, and if that fails no download is started.
  return ForceFolders(Utf8ToUtf16(folder.string())) &&
         DownloadFile(u"https", Utf8ToUtf16(host), Utf8ToUtf16(path), target, nullptr,
                      kDownloadPassed);
}

bool PackPresent(const char* code) {
  // With an error object passed in, a path that cannot be examined counts as absent instead of
  // throwing. A folder of that name does not count as a pack.
  std::error_code error;
  return std::filesystem::is_regular_file(Utf16ToUtf8(LangPackPath(code)), error);
}

}  // namespace

// Works on the live language directly and copies the outcome into the working options. A pack that
// is missing has to be fetched before the language changes, so a refused or failed download leaves
// the old one.
void TOptionsForm6::ChooseLanguage(int index) {
  const int entry = language_->itemData(index).toInt();
  // The locked test mode item ends here.
  if (entry < 0) return;
  const TInterfaceLanguage& chosen = InterfaceLanguages()[static_cast<std::size_t>(entry)];
  std::string& live = GetConfigMan().Options().general.interfaceLanguage;
  if (chosen.code == live) return;
  // English needs no pack, and a pack fetched earlier is used without asking.
  if (std::string_view(chosen.code).empty() || PackPresent(chosen.code)) {
    live = chosen.code;
  } else if (const std::string site = ProgramSite(); site.empty()) {
    // Without the program's site there is nowhere to fetch a pack from.
  } else if (UserInterface().MessageBox(FormatUiText(kTxtDownloadUserInterfacePack, chosen.name),
                                        TMsgKind::kConfirmation, kBtnYes | kBtnNo) == kResultYes) {
    UserInterface().ProgressStart(UiText(kTxtDownloadingUILanguagePack), 0);
    const bool fetched = FetchLangPack(site, chosen.code);
    UserInterface().ProgressEnd(fetched);
    if (fetched) {
      live = chosen.code;
      // This bit has no check box, so ReadControls leaves the value set here alone.
      SetBitOf(working_.general.flagsDefaultOff, kBitDefaultOffNewLangPack, false);
    }
  }
  // Done for each outcome. When the language did not change, the refill moves the list back from
  // the item the user picked to the language in use.
  working_.general.interfaceLanguage = live;
  FillControls(language_);
}

// The counterpart of ReadControls. The sender is the control being edited, or null for a full
// refill. Number and name boxes that are the sender are left alone, since rewriting them would
// disturb the typing.
void TOptionsForm6::FillControls(QObject* sender) {
  filling_ = true;
  const int page = Page();
  // One page is visible at a time, but the controls of all pages are filled, because ReadControls
  // reads them all.
  for (int n = 0; n < kOptionsPageCount; ++n) pages_[static_cast<std::size_t>(n)]->setVisible(n == page);
  SetHelpTopic(kOptionsHelpTopic + static_cast<std::uint32_t>(page));
  TGlobalDynamicOptions& w = working_;
  const std::vector<TOptionCheckBox>& rows = OptionCheckBoxes();
  const bool histories = w.general.historyLength > 0;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const TOptionCheckBox& row = rows[n];
    QCheckBox* box = boxes_[n];
    // The same comparison as in ReadControls, turned round. For an inverted row a clear bit gives
    // a tick, as with "rulers" when bit 2 is 0.
    box->setChecked(BitOf(OptionWord(w, row.word), row.bit) != row.inverted);
    if (HistoryBox(row)) box->setEnabled(histories);
  }
  QCheckBox* recycle = findChild<QCheckBox*>(QStringLiteral("RecBinChkBx"));
  // The tick is for show: ReadControls skips this box in a portable run, so the stored option is
  // not changed by it.
  if (IsPortable()) recycle->setChecked(true);
  recycle->setEnabled(!IsPortable());
  findChild<QCheckBox*>(QStringLiteral("BinImgChkBx"))
      ->setEnabled(BitOf(w.loadSave.flags, kBitLoadSaveCompactRtf));
  const bool spelling = BitOf(w.general.spellcheckFlags, kBitSpellAsYouType);
  // The underline's look can be set just when both spelling as you type and underlining are on.
  const bool underline = spelling && BitOf(w.general.spellcheckFlags, kBitSpellUnderline);
  findChild<QCheckBox*>(QStringLiteral("UlineSpellMistChkBx"))->setEnabled(spelling);
  underlineBoldness_->setEnabled(underline);
  underlineColor_->setEnabled(underline);
  findChild<QCheckBox*>(QStringLiteral("AdjContrWBChkBx"))
      ->setEnabled(BitOf(w.general.flagsDefaultOn, kBitDefaultOnContrast));

  if (sender != histories_) histories_->SetValue(w.general.historyLength);
  measure_->setCurrentIndex(std::clamp(w.general.measurementUnit, 0, 4) ==
                                    w.general.measurementUnit
                                ? w.general.measurementUnit
                                : 1);
  if (sender != userName_) userName_->setText(Q(w.general.userName));
  fieldShading_->setCurrentIndex(std::clamp(w.view.fieldShading, 0, 2));
  const bool text = viewModeKind_->currentIndex() == 1;
  // The flag wins over the stored mode, which is kept for when the flag is cleared again. The
  // lookup goes by stored value, since positions in the list are different numbers.
  const bool last =
      BitOf(w.general.flagsDefaultOn, text ? kBitDefaultOnLastViewModeText : kBitDefaultOnLastViewModeFormatted);
  viewMode_->setCurrentIndex(
      viewMode_->findData(last ? 3 : (text ? w.misc.viewModeText : w.misc.viewMode)));
  searchTool_->setCurrentIndex(BitOf(w.editing.flags, kBitEditSearchPanel) ? 0 : 1);
  collapsible_->setCurrentIndex(std::clamp(w.editing.columnHint, 0, 2));
  calculate_->setCurrentIndex(BitOf(w.general.flagsDefaultOff, kBitDefaultOffCalculateReplaces) ? 0 : 1);
  if (sender != bell_) bell_->SetMeasure(w.editing.marginBellArea);
  for (int n = 0; n < kClipFormatCount; ++n)
    clipFormats_->SetChecked(n, BitOf(w.editing.clipboardFormats, n) ? kUnchecked : kChecked);
  if (linkColor_->Value() != static_cast<TColor>(w.editing.hyperlinkColor))
    linkColor_->SetValue(static_cast<TColor>(w.editing.hyperlinkColor));
  linkUnderline_->setChecked(w.editing.hyperlinkUnderline == 1);

  userFolderEdit_->setText(Q(ShownUserFolder(userFolder_)));
  browse_->setEnabled(!IsPortable());
  safeguard_->setChecked(w.loadSave.autoSaveMinutes != 0);
  safeguardMinutes_->setEnabled(w.loadSave.autoSaveMinutes != 0);
  if (sender != safeguardMinutes_) {
    // Without safeguarding the box goes into its automatic state instead of showing 0.
    if (w.loadSave.autoSaveMinutes == 0)
      safeguardMinutes_->SetAuto(true);
    else
      safeguardMinutes_->SetValue(w.loadSave.autoSaveMinutes);
  }

  FillColors();
  const std::uint32_t underlineValue = static_cast<std::uint32_t>(w.general.misspeltUnderline);
  // The shift is done unsigned, so a set top bit does not turn the boldness negative. A stored
  // value above 4 shows as the slider's maximum.
  underlineBoldness_->setValue(static_cast<int>(std::min<std::uint32_t>(underlineValue >> 24, 4)));
  if (underlineColor_->Value() != (underlineValue & 0xFFFFFF))
    underlineColor_->SetValue(underlineValue & 0xFFFFFF);

  // Taken from the live options, because ChooseLanguage changes those first. In test mode no item
  // matches and the single entry stays.
  const std::string& live = GetConfigMan().Options().general.interfaceLanguage;
  for (int n = 0; n < language_->count(); ++n) {
    const int entry = language_->itemData(n).toInt();
    if (entry >= 0 && InterfaceLanguages()[static_cast<std::size_t>(entry)].code == live)
      language_->setCurrentIndex(n);
  }
  rendering_->setCurrentIndex(std::clamp(w.general.textRendering, 0, rendering_->count() - 1));
  accelerators_->setCurrentIndex(std::clamp(w.general.keyboardAccelerators, 0, 2));
  // Values 0 to 2 pick top, middle or bottom. Anything else selects "don't care".
  const int place = w.editing.preferredCursorPosition;
  cursorPlaces_[static_cast<std::size_t>(place >= 0 && place <= 2 ? place : 3)]->setChecked(true);
  filling_ = false;
}

void TOptionsForm6::FillColors() {
  const TColorModeSettings& settings = ColorModeSettings();
  colorMode_->setCurrentIndex(settings.activeIndex);
  autoColorMode_->setChecked(settings.followSystem);
  const TColorScheme& scheme = ActiveMode().scheme;
  // The shown preset is kept while it still matches. Should two presets have equal colours, a
  // search from the start would jump from the one the user picked to the first. With no match the
  // box shows no preset.
  const int kept = preset_->currentIndex();
  if (kept < 0 || !SameColorScheme(presets_[static_cast<std::size_t>(kept)].second, scheme)) {
    int match = -1;
    for (std::size_t n = 0; n < presets_.size() && match < 0; ++n)
      if (SameColorScheme(presets_[n].second, scheme)) match = static_cast<int>(n);
    preset_->setCurrentIndex(match);
  }
  // Before a row has been selected the first colour is used.
  const int slot = kSchemeSlotDisplayOrder[static_cast<std::size_t>(std::max(colorItems_->currentRow(), 0))];
  const TColor automatic = AutomaticSlotColor(slot);
  // The automatic colour can change with the scheme, as the page margin's does with the page
  // background, so the swatch is checked on each fill.
  if (slotColor_->Pal().specialSwatches[0] != automatic) {
    slotColor_->Pal().specialSwatches[0] = automatic;
    slotColor_->update();
  }
  // The raw slot value is used here, unset included, so that the palette can show an automatic
  // slot as "System Color".
  const TColor value = scheme.slots[static_cast<std::size_t>(slot)];
  if (slotColor_->Value() != value) slotColor_->SetValue(value);
  // There is something to restore just when the active mode differs from its built-in form.
  restoreColors_->setEnabled(!SameColorMode(ActiveMode(), BuiltinColorMode(settings.activeIndex)));
  colorItems_->viewport()->update();
}

// Stops at the first box that fails. The minutes are checked just while safeguarding is on,
// because otherwise their box is disabled and its content unused.
bool TOptionsForm6::ValidateNumbers() {
  if (!histories_->Validate()) return false;
  if (!bell_->Validate()) return false;
  return !safeguard_->isChecked() || safeguardMinutes_->Validate();
}

bool TOptionsForm6::ChooseUserFolder(const std::u16string& folder) {
  // A folder that is not allowed leaves the earlier choice in place.
  if (!CheckFileLocationAllowed(folder)) return false;
  const std::u16string defaultFolder = UserFilesFolderOrDefault(u"");
  // The default folder is kept as an empty setting, and a trailing backslash makes no difference
  // to the comparison. The new folder stays in the form until OfferRestart stores it.
  userFolder_ = WithoutBackslash(folder) == WithoutBackslash(defaultFolder) ? u"" : folder;
  FillControls();
  return true;
}

bool TOptionsForm6::SaveSettingsTo(const std::u16string& path) {
  // WriteSettingsFile takes no options and writes those in use. The working copy is therefore put
  // in their place for the write, and the live ones come back whether or not it succeeded. Nothing
  // may return between the two assignments.
  TGlobalDynamicOptions live;
  TConfigMan& config = GetConfigMan();
  AssignOptions(config.Options(), live);
  AssignOptions(working_, config.Options());
  const bool written = WriteSettingsFile(path);
  AssignOptions(live, config.Options());
  if (!written)
    UserInterface().MessageBox(FormatUiText(kTxtErrorWritingFile, path), TMsgKind::kError, kBtnOK);
  return written;
}

bool TOptionsForm6::LoadSettingsFrom(const std::u16string& path) {
  const std::u16string target = SettingsFilePath();
  std::string bytes;
  // Both platform calls give a value that tests true on failure. Reading is limited to 1 << 24
  // bytes, which is 16 MiB, and the current settings file is not touched until the chosen one has
  // been read in full.
  if (platform::ReadWholeFile(Utf16ToUtf8(path), 1u << 24, bytes)) {
    UserInterface().MessageBox(FormatUiText(kTxtCannotOpenFile, path), TMsgKind::kError, kBtnOK);
    return false;
  }
  if (platform::WriteFileAtomically(Utf16ToUtf8(target), bytes)) {
    UserInterface().MessageBox(FormatUiText(kTxtErrorWritingFile, target), TMsgKind::kError, kBtnOK);
    return false;
  }
  RememberRelaunch();
  KeepReplacedSettingsFile();
  // ExecOptionsDialog looks at this after the form has closed and then ends the program.
  settingsLoaded_ = true;
  return true;
}

// The base class sets the modal result first. An OK is then withdrawn while a number is wrong,
// which keeps the dialog open; Cancel is not held up.
void TOptionsForm6::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() == kModalOK && !ValidateNumbers()) SetModalResult(kModalNone);
}

// ---- Running it ----

namespace {

// The working copy lives as long as the process, as the other settings
// dialogs that edit it expect.
TGlobalDynamicOptions& WorkingOptions() {
  // It still holds the values of the last run when the dialog opens again, so ExecOptionsDialog
  // overwrites it before making the form.
  static TGlobalDynamicOptions options;
  return options;
}

// What Cancel puts back of the live previews.
struct TLiveBefore {
  // The colour modes are not among these fields: BackupColorModes and RestoreColorModes look after
  // them.
  std::int32_t textRendering = 0;
  std::int32_t misspeltUnderline = 0;
  std::string language;
  std::int32_t defaultOn = 0, defaultOff = 0;
};

bool NeedsViewReset(const TGlobalDynamicOptions& before, const TGlobalDynamicOptions& after) {
  // What counts is whether headings collapse at all. Going from 0 to 1 changes just the saving and
  // needs no reset; going from 1 to 2 does.
  const auto headingsOff = [](const TGlobalDynamicOptions& o) { return o.editing.columnHint == 2; };
  // Bits 0 and 1 of flagsDefaultOn, the two boxes of the Text Layout page. The exclusive or below
  // leaves exactly the bits that changed.
  constexpr std::int32_t kTextLayoutBits = 0x3;
  return headingsOff(before) != headingsOff(after) ||
         before.editing.preferredCursorPosition != after.editing.preferredCursorPosition ||
         ((before.general.flagsDefaultOn ^ after.general.flagsDefaultOn) & kTextLayoutBits) != 0;
}

void CommitOptions(TOptionsForm6& form, const TOptionsDialogServices& services) {
  TGlobalDynamicOptions& w = form.Working();
  TConfigMan& config = GetConfigMan();
  // With every format off nothing could be copied: all of them then.
  if ((w.editing.clipboardFormats & 0xF) == 0xF) w.editing.clipboardFormats = 0;
  // This and the comparisons that follow must come before AssignOptions, after which both sides
  // are equal and no change could be seen.
  const bool resetViews = NeedsViewReset(config.Options(), w);
  const bool apostrophes =
      BitOf(config.Options().general.flagsDefaultOff, 0) != BitOf(w.general.flagsDefaultOff, 0);
  // Bit 20 belongs to an inverted box: set means that fast navigation is off. Bit 16, for the
  // highlighted instances, works the same way.
  const bool fastNavigationOff = BitOf(w.editing.flags, 20);
  const bool fullScreenChanged = w.view.fullScreenFlags != config.Options().view.fullScreenFlags;
  const bool instancesOff = BitOf(w.editing.flags, 16);
  // ChooseLanguage has already settled the live language, and this keeps the copy below from
  // replacing it.
  w.general.interfaceLanguage = config.Options().general.interfaceLanguage;
  AssignOptions(w, config.Options());
  config.ApplySettings();
  for (const auto& document : DocDispatcher().Documents()) {
    if (instancesOff) StopMatchSearch(*document);
    // Words are divided differently once apostrophes count as punctuation, so spelling results
    // found under the old rule are looked for again.
    if (apostrophes) RestartSpellingScan(*document);
  }
  // Set on each commit, whether or not the choice changed.
  SetApostropheWordClass(BitOf(w.general.flagsDefaultOff, 0) ? 1 : 0);
  if (fastNavigationOff) DocDispatcher().PruneSavedSelections();
  // The toolbars' font boxes list the fonts.
  if (form.FontsChanged()) ViewCommandHooks().rebuildToolbars.Call();
  // Leaving Full Screen and entering it again applies the new choice now.
  if (fullScreenChanged && FullScreenOn()) {
    constexpr std::int32_t kCmdFullScreen = 7000;
    ExecuteCommand(kCmdFullScreen);
    ExecuteCommand(kCmdFullScreen);
  }
  if (resetViews) ResetAllDocViews();
  // The service must be supplied. Without it the new options would be in use but never reach the
  // settings file.
  Check(static_cast<bool>(services.saveSettings), "Options dialog: no settings saving");
  services.saveSettings();
}

void CancelPreviews(const TOptionsForm6& form, const TLiveBefore& before) {
  TGeneralOptions& live = GetConfigMan().Options().general;
  // Laying out the open documents again is work, so it is done just when the rendering was really
  // previewed.
  if (form.RenderingPreviewed()) {
    live.textRendering = before.textRendering;
    RelayoutAllDocs();
  }
  // Needs no flag: if the language was not changed, this writes the same value.
  live.interfaceLanguage = before.language;
  if (form.ColorsPreviewed()) {
    live.misspeltUnderline = before.misspeltUnderline;
    ApplyTextContrastOption(static_cast<std::uint32_t>(before.defaultOn),
                            static_cast<std::uint32_t>(before.defaultOff));
    // Brings back the modes that BackupColorModes set aside before the form was made. The refresh
    // has to follow, since it draws on the restored settings.
    RestoreColorModes();
    RefreshGuiColors();
  }
}

// A changed folder, zoom or language takes a restart, which the user may
// decline: the language then goes back to the one in use.
void OfferRestart(const TOptionsForm6& form, const std::u16string& folderBefore, int zoomBefore,
                  const std::string& languageInUse, const TOptionsDialogServices& services) {
  std::string& language = GetConfigMan().Options().general.interfaceLanguage;
  // A folder that differs in letter case alone is taken as the same one and causes no restart.
  const bool folderChanged = QString::compare(Q(form.ChosenUserFolder()), Q(folderBefore),
                                              Qt::CaseInsensitive) != 0;
  const bool zoomChanged = form.ChosenZoom() != zoomBefore;
  if (!folderChanged && !zoomChanged && language == languageInUse) return;
  // After a refusal the folder and zoom need no undoing, because so far they exist just in the
  // form. The language is already in the live options and has to be set back.
  if (!NotifyRestartNeeded(false, services.countRunningInstances)) {
    language = languageInUse;
    return;
  }
  TSysData data(GetProgramFolder(kPerUserFolder) + std::u16string(kSysDataFileName));
  // The existing data is loaded first, so that saving keeps the items not changed here.
  data.Load();
  data.Validate();
  if (folderChanged) data.SetItem(kSysItemMoveFolderTo, Utf16ToUtf8(form.ChosenUserFolder()));
  if (zoomChanged) data.SetItem(kSysItemUiZoom, std::to_string(form.ChosenZoom()));
  // If the data cannot be written, the program stays open and the planned relaunch is called off,
  // since it would start without the new folder or zoom.
  if (const auto error = data.Save()) {
    UserInterface().MessageBox(FormatUiText(kTxtErrorWritingFile, data.FileName()), TMsgKind::kError,
                               kBtnOK);
    ForgetRelaunch();
    return;
  }
  services.closeProgram();
}

}  // namespace

bool ExecOptionsDialog(int page, const TOptionsDialogServices& services) {
  // The folder, the zoom and the values below are noted before the form exists, because the form
  // can change live settings from its first click.
  const std::u16string folderBefore = UserFolderSetting();
  const int zoomBefore = InterfaceZoom();
  TConfigMan& config = GetConfigMan();
  const TLiveBefore before{config.Options().general.textRendering,
                           config.Options().general.misspeltUnderline,
                           config.Options().general.interfaceLanguage,
                           config.Options().general.flagsDefaultOn,
                           config.Options().general.flagsDefaultOff};
  TGlobalDynamicOptions& working = WorkingOptions();
  AssignOptions(config.Options(), working);
  // Has to come before the form too: colour edits go straight into the shared modes.
  BackupColorModes();
  TOptionsForm6 form(working, page < 0 ? LastPage() : page, QApplication::activeWindow());
  // A run function among the services, if given, shows the form in place of exec and supplies the
  // result.
  const bool ok = (services.run ? services.run(form) : form.exec()) == kModalOK;
  if (ok)
    CommitOptions(form, services);
  else
    CancelPreviews(form, before);
  // Remembered after Cancel as well as after OK.
  LastPage() = form.Page();
  CommandContext().RequestUiUpdate();
  // A settings file was loaded and the form ended with Cancel. The program closes so that the file
  // is read at the next start, and no restart is offered on top of that.
  if (form.SettingsLoaded()) {
    services.closeProgram();
    return ok;
  }
  // The language noted at opening is the one the running interface uses, so it serves as the value
  // to go back to.
  if (ok) OfferRestart(form, folderBefore, zoomBefore, before.language, services);
  return ok;
}

TOptionsDialogServices ProgramOptionsDialogServices() {
  TOptionsDialogServices services;
  services.countRunningInstances = [] {
    const std::string folder = platform::InstanceFolder();
    // Without an instance folder no others can be counted, and this one remains. Otherwise the
    // peers found are added to it: two endpoints make three instances.
    if (folder.empty()) return 1;
    return 1 + static_cast<int>(
                   platform::TLocalSocketPeers(folder, platform::OwnInstanceEndpoint(folder))
                       .Endpoints()
                       .size());
  };
  services.closeProgram = [] {
    // Does nothing when there is no main window.
    if (TMainWindow* window = MainWindow()) window->CloseProgram();
  };
  services.saveSettings = [] { SaveSettingsAndDictionaries({}); };
  return services;
}

void InstallOptionsDialog(TOptionsDialogServices services) {
  // The services move into the handler, which keeps them for all later openings of the dialog. The
  // handler drops the result, since the dialog has done its own committing by then.
  ToolWindows().options = [services = std::move(services)](int page) {
    ExecOptionsDialog(page, services);
  };
}

}  // namespace qm
