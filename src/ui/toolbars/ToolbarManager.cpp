/*
 * Fills and shows the drop-downs of the toolbar buttons and carries out what is chosen in them.
 * The command bars reach it through services that CreateMenus installs: MenuOf picks the menu for
 * a command and records the command in current_, then Popup shows that menu, so the two calls
 * belong in this order. The general and language menus are filled by their aboutToShow signal,
 * while the format palette, underline and Quick Tables menus are filled in Popup and shown as a
 * TDropDownGrid. The colour menu merely stands for the colour palette, whose choice goes to
 * ApplyChosenColor. ReleaseMenus withdraws the services before it deletes the menus.
 */
#include "ui/toolbars/ToolbarManager.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>

#include "core/Colors.h"
#include "core/Errors.h"
#include "core/FileList.h"
#include "core/Files.h"
#include "core/Formats.h"
#include "core/Languages.h"
#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "core/text/DateTimeFormats.h"
#include "core/text/LocaleDateTime.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/TableRows.h"
#include "editing/CellCommands.h"
#include "editing/ClipboardManager.h"
#include "editing/CopyAndPaste.h"
#include "editing/FormattingWorkers.h"
#include "editing/Typing.h"
#include "language/SpellcheckManager.h"
#include "layout/SelectionState.h"
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/commands/ClipLibrary.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/MenuItemActions.h"
#include "ui/commands/MenuRules.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/controls/ColorPalette.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/CommandMenus.h"
#include "ui/windows/FormatPaletteDrawing.h"
#include "ui/windows/GeneratedMenus.h"
#include "ui/windows/MenuBuilder.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {
// Named apart from the other files of the library, which share unity builds.
namespace tbmgr {

// The kValued numbers go to ExecuteValue together with a value. kCmdFirstListedFormat and
// kCmdFirstCellAlignment are bases of runs: the listed format with index 3 is command 4263, and
// command 16125 is cell alignment 5.
enum : std::int32_t {
  kCmdOpen = 120,
  kCmdAddToFavorites = 1260,
  kCmdClearClipHistory = 355,
  kCmdFormatBrush = 702,
  kCmdHighlight = 704,
  kCmdFontColor = 705,
  kCmdRecentAnchor = 1300,
  kCmdFavoritesAnchor = 1250,
  kCmdPaste = 3360,
  kCmdCurrentDate = 3540,
  kCmdCurrentTime = 3560,
  kCmdInsertPicture = 3600,
  kCmdInsertFile = 3620,
  kCmdFirstListedFormat = 4260,
  kCmdEditQuickTables = 5260,
  kCmdBullets = 9320,
  kCmdOutlineList = 9322,
  kCmdUnderlineColor = 12150,
  kCmdUnderline = 12160,
  kCmdLanguage = 12440,
  kCmdColumns = 15600,
  kCmdQuickTables = 15900,
  kCmdCellAlignment = 16170,
  kCmdFirstCellAlignment = 16120,
  kCmdCellShading = 16180,
  kCmdApplyHighlight = 12500,
  kCmdApplyFontColor = 12520,
  kValuedUnderline = 212400,
  kValuedUnderlineColor = 212500,
  kValuedCellShading = 215100,
};

constexpr std::int32_t kSoundDropDown = 400;
constexpr std::int32_t kSingleUnderline = 1;

// The drop-downs filled from a menu definition alone (3600 and 3620 add
// their recent files, 120 and 1260 their generated runs).
struct TDropDownDefinition {
  std::int32_t command;
  std::string_view name;
};
constexpr TDropDownDefinition kDropDownDefinitions[] = {
    {100, "NEW"},
    {120, "OPEN"},
    {200, "SAVEDOCAS"},
    {300, "EMAIL"},
    {640, "SETTINGS"},
    {850, "AUTOCORRECT"},
    {1260, "FAVORITES"},
    {3360, "PASTEOPTIONS"},
    {3485, "CBANKCOLLECTS"},
    {3580, "SYMBOL"},
    {3600, "INSPIC"},
    {3620, "INSFILE"},
    {3740, "SELECT"},
    {4040, "CASE"},
    {8127, "SPLITSETTINGS"},
    {9235, "SPACEBA"},
    {15001, "PICLAYOUT"},
    {15049, "PICQUAL"},
    {15640, "SECTBREAK"},
    {15670, "INSSECTBREAK"},
    {15810, "FMTPALEDIT"},
    {15940, "INSTABLEITEM"},
    {15950, "TABLESELECT"},
    {16170, "CELLALIGN"},
    {100000, "HELP"},
    {101120, "WEB"},
};

// An empty name means the command has no definition; FillGeneral then relies on the items it adds
// itself.
std::string_view DefinitionOf(std::int32_t command) {
  for (const TDropDownDefinition& entry : kDropDownDefinitions)
    if (entry.command == command) return entry.name;
  return {};
}

// These commands share the colour menu and the palette. A command added here also needs a case in
// PreparePalette and in ApplyChosenColor, which throw for the ones they don't know.
bool IsColorCommand(std::int32_t command) {
  return command == kCmdHighlight || command == kCmdFontColor || command == kCmdUnderlineColor ||
         command == kCmdCellShading;
}

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An item the drop-down adds itself: its click runs `click`.
QAction* AddOwnItem(QMenu& menu, const QString& caption, std::function<void()> click,
                    QAction* before = nullptr) {
  // The menu is the parent, so clearing it deletes the item, and the connection goes with the
  // item. A null `before` appends.
  auto* item = new QAction(caption, &menu);
  QObject::connect(item, &QAction::triggered, item, std::move(click));
  menu.insertAction(before, item);
  return item;
}

// A disabled item telling why the drop-down has nothing to offer.
void AddReasonItem(QMenu& menu, TProgramTool missing) {
  std::string reason = MissingToolReasonText(missing);
  // The cast matters: std::toupper is undefined for negative values, which a plain char can hold
  // in UTF-8 text.
  if (!reason.empty())
    reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
  menu.addAction(Q(reason))->setEnabled(false);
}

// Runs a command as a click in a drop-down menu does.
void ClickCommand(std::int32_t command) { GetCommandManager().ItemClick({command, false, -1}); }

// Where a generated run goes: after the definition's anchor item.
int PlaceAfter(const QMenu& menu, std::int32_t anchor) {
  // For an action that is not in the menu indexOf gives -1, so the run lands at position 0, the
  // top.
  return static_cast<int>(menu.actions().indexOf(FindPopupItemByCommand(menu, anchor))) + 1;
}

bool FormatBrushOn() { return MouseMode() == kMouseModeFormatBrush; }

// The alpha is dropped; TColor is built from the three colour channels.
TColor ToColor(const QColor& color) {
  return MakeRgb(static_cast<std::uint32_t>(color.red()), static_cast<std::uint32_t>(color.green()),
                 static_cast<std::uint32_t>(color.blue()));
}

TColor DefaultTextColor() { return ColorManager().DrawingPalette().Color(kColorAutoText); }

// The shading of the cells of the selected ranges (the caret's cell without
// a selection): undefined when they differ, -1 when no cell counts.
TColor CellShadingState() {
  TDoc* target = CommandTargetDoc();
  // Serves both as "no cell seen yet" in the loop and as the result when none was counted.
  constexpr auto kNone = static_cast<TColor>(-1);
  if (!target || !SelectionCondition(*target, kCondInTable)) return kNone;
  TColor state = kNone;
  for (const std::int32_t first : SelectedCells(*target)) {
    // The caret or selection may touch positions that are no cell content, such as row ends; they
    // have no shading to compare.
    if (!IsTablePar(*target, first) || IsRowEnd(*target, first)) continue;
    const TTableRow& row = RowOf(*target, first);
    const std::int32_t cell = CellIndex(*target, first);
    // A cell index beyond the row's format has no entry to read.
    if (cell >= row.format.CellCount()) continue;
    const TColor shading = row.format.cells[static_cast<std::size_t>(cell)].shading;
    // The first counted cell sets the state and the later ones must match it: red, red gives red;
    // red, blue ends at once with the undefined colour.
    if (state == kNone) {
      state = shading;
    } else if (state != shading) {
      return kPalUndefinedColor;
    }
  }
  return state;
}

// The undo position, to tell whether a command added a step.
std::int32_t UndoMark(const TDoc* doc) { return doc ? doc->UndoIndex : -1; }

// ---- Drawing the cells of the grids ----

QColor CellText(const QWidget* widget, const QAction& item) {
  // A null widget means the application's palette, which is what the grid painters below ask for.
  const QPalette palette = widget ? widget->palette() : QApplication::palette();
  return palette.color(item.isEnabled() ? QPalette::Active : QPalette::Disabled,
                       QPalette::WindowText);
}

void PaintHotBackground(QPainter& painter, const QRect& cell, bool hot) {
  if (!hot) return;
  const QPalette palette = QApplication::palette();
  QColor light = palette.color(QPalette::Highlight);
  light.setAlpha(60);
  painter.fillRect(cell, light);
  painter.setPen(palette.color(QPalette::Highlight));
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is shrunk to
  // keep the frame inside the cell.
  painter.drawRect(cell.adjusted(0, 0, -1, -1));
}

// A cell that is a caption alone ("Edit Quick Tables...", "(Empty)").
QSize TextCellSize(const QAction& item) {
  // The 24 units of extra width are the 12 that PaintTextCell leaves on the left and as much again
  // on the right.
  const QFontMetrics metrics(QApplication::font());
  return {metrics.horizontalAdvance(item.text()) + ScaleByUIFont(24),
          PanelItemHeight() + ScaleByUIFont(4)};
}

void PaintTextCell(QPainter& painter, const QRect& cell, const QAction& item, bool hot) {
  // A disabled caption gets no highlight even when the grid reports it as hot.
  PaintHotBackground(painter, cell, hot && item.isEnabled());
  painter.setPen(CellText(nullptr, item));
  painter.drawText(cell.adjusted(ScaleByUIFont(12), 0, 0, 0),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, item.text());
}

// Item data tells the two kinds of cell apart. The fillers set data on entries drawn as samples or
// previews and leave it off captions such as "(Empty)" or "More...", so an entry without data
// would be drawn as bare text.
bool IsTextCell(const QAction& item) { return !item.data().isValid(); }

// A cell alignment (0..8: top, middle, bottom rows of left, centred and
// right) as a cell whose three text lines stand where it puts them.
QPixmap CellAlignmentGlyph(int alignment) {
  // The frame is 12 units wide with 2 units of margin; three lines of one unit with two gaps take
  // 5 of the 8 inner units. For alignment 5 (middle, right) and a unit of 2, the inner side is 16,
  // the first line starts at 4 + 6 / 2 = 7, and the middle line, 10 wide, starts at 4 + 2 x 6 / 2
  // = 10.
  const int unit = ScaleByUIFont(2);
  const int side = 12 * unit;
  QPixmap glyph(side, side);
  glyph.fill(Qt::transparent);
  QPainter painter(&glyph);
  const QColor ink = QApplication::palette().color(QPalette::WindowText);
  painter.setPen(ink);
  painter.drawRect(0, 0, side - 1, side - 1);
  const int horizontal = alignment % 3;
  const int vertical = std::clamp(alignment / 3, 0, 2);
  const int inner = side - 4 * unit;
  const int top = 2 * unit + vertical * (inner - 5 * unit) / 2;
  // The shorter middle line is what makes the horizontal alignment visible, since the full-width
  // lines have no room to move.
  const int widths[] = {inner, inner * 2 / 3, inner};
  for (int line = 0; line < 3; ++line) {
    const int width = widths[line];
    const int left = 2 * unit + horizontal * (inner - width) / 2;
    painter.fillRect(left, top + line * 2 * unit, width, unit, ink);
  }
  return glyph;
}

}  // namespace tbmgr
}  // namespace

// ---- The manager ----

TToolbarManager::TToolbarManager() = default;

// The window frees the menus and takes back the bars' services first
// (ReleaseMenus); what is left is the palette.
TToolbarManager::~TToolbarManager() = default;

TToolbarSettings& TToolbarManager::ActiveSettings() { return ActiveToolbarSettings(); }

// Makes the menus as children of the window and installs the services the bars call. Menus made
// with `false` have no filling on opening, because Popup never runs exec on them and fills them
// itself.
void TToolbarManager::CreateMenus(QWidget& owner) {
  owner_ = &owner;
  const auto make = [this, &owner](const char* name, bool filledAsItOpens) {
    auto* menu = new QMenu(&owner);
    menu->setObjectName(name);
    if (filledAsItOpens)
      QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { DropDownPopup(*menu); });
    return menu;
  };
  general_ = make("toolbarDropDown", true);
  // A child of the general menu, so it is deleted with it.
  staging_ = new QMenu(general_);
  formatPalette_ = make("formatPaletteDropDown", false);
  quickTables_ = make("quickTablesDropDown", false);
  underline_ = make("underlineDropDown", false);
  language_ = make("languageDropDown", true);
  color_ = make("colorDropDown", false);
  TCommandBarServices& bars = CommandBarServices();
  // The second argument is ignored; the menu depends on the command alone.
  bars.menuOf = [this](std::int32_t command, bool) { return MenuOf(command); };
  bars.popupMenu = [this](QMenu& menu, QPoint at) { Popup(menu, at); };
  bars.paletteVisible = [this] { return PaletteVisible(); };
  servicesInstalled_ = true;
}

// Can be called repeatedly: after the first call the flag is down and nothing happens until
// CreateMenus runs again.
void TToolbarManager::ReleaseMenus() {
  if (!servicesInstalled_) return;
  servicesInstalled_ = false;
  TCommandBarServices& bars = CommandBarServices();
  // The services capture this manager, so they are emptied before the menus they lead to are
  // deleted.
  bars.menuOf = {};
  bars.popupMenu = {};
  bars.paletteVisible = {};
  palette_.reset();
  // Menus still alive belong to a window that outlives the manager's use.
  for (QMenu* menu : {general_.data(), formatPalette_.data(), quickTables_.data(),
                      underline_.data(), language_.data(), color_.data()}) {
    // The staging menu is not in the list because it goes with the general one; deleting a null
    // pointer does nothing.
    delete menu;
  }
  owner_ = nullptr;
}

QMenu* TToolbarManager::MenuOf(std::int32_t command) {
  if (!general_) throw EInternalError("the toolbar drop-down menus are not made yet");
  // Many commands share the general menu and four share the colour menu, so the menu alone doesn't
  // tell what to fill it with. The fillers read the command of the latest call from here.
  current_ = command;
  if (command == tbmgr::kCmdFormatBrush) return formatPalette_;
  if (command == tbmgr::kCmdQuickTables) return quickTables_;
  if (command == tbmgr::kCmdUnderline) return underline_;
  if (command == tbmgr::kCmdLanguage) return language_;
  if (tbmgr::IsColorCommand(command)) return color_;
  return general_;
}

// Tells which menus Popup shows through MakeGrid instead of exec; MakeGrid returns null for the
// others.
bool TToolbarManager::IsGridMenu(const QMenu& menu) const {
  return &menu == formatPalette_.data() || &menu == quickTables_.data() ||
         &menu == underline_.data();
}

// Fills a menu afresh for one opening. It is reached from aboutToShow for the general and language
// menus and from Popup for the grid menus; what matches no special menu is filled as the general
// one for current_.
void TToolbarManager::DropDownPopup(QMenu& menu) {
  if (&menu == formatPalette_.data()) return FillFormatPalette(menu);
  if (&menu == underline_.data()) return FillUnderline(menu);
  if (&menu == quickTables_.data()) return FillQuickTables(menu);
  if (&menu == language_.data()) return FillLanguage(menu);
  if (&menu == color_.data()) return PreparePalette(current_);
  FillGeneral(menu, current_);
}

// ---- The general menu ----

void TToolbarManager::AddDefinition(QMenu& menu, std::string_view name) {
  // The definition is built and hooked in the staging menu, whose own
  // opening refresh never runs; the general menu shows the same items and
  // refreshes them as a drop-down.
  BuildMenu(*staging_, name);
  // Recent documents and favorites go in before the hooking below, so that the hooking finds the
  // complete menu.
  if (current_ == tbmgr::kCmdOpen)
    FillRecentDocumentsMenu(*staging_, tbmgr::PlaceAfter(*staging_, tbmgr::kCmdRecentAnchor));
  if (current_ == tbmgr::kCmdAddToFavorites) {
    FillFavoritesMenu(*staging_, tbmgr::PlaceAfter(*staging_, tbmgr::kCmdFavoritesAnchor));
  }
  HookBuiltMenu(*staging_, false);
  // The items are shared, not copied: the same action stands in both menus. That is why the
  // fillers clear the shown menu before the staging menu.
  for (QAction* action : staging_->actions()) menu.addAction(action);
}

// Builds the drop-down of a command in a fixed order: definition, refresh of its states, items
// generated for this command, separators, and a placeholder if nothing came of it.
void TToolbarManager::FillGeneral(QMenu& menu, std::int32_t command) {
  // The shown menu goes first: QMenu::clear deletes an action the menu owns only if no other
  // widget shows it, so staging items still listed here would survive the next step.
  menu.clear();
  if (staging_) {
    staging_->clear();
    // QMenu::clear removes actions but not submenus that are children; without this they would
    // pile up with each opening.
    qDeleteAll(staging_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
  }
  // Without recent files the definition of the insert-file drop-down is left out too, so the menu
  // stays empty and ends with the "(No history)" line.
  const bool recentFilesEmpty =
      command == tbmgr::kCmdInsertFile && GetConfigMan().InsertedDocuments().Count() == 0;
  const std::string_view name = tbmgr::DefinitionOf(command);
  if (!name.empty() && !recentFilesEmpty) AddDefinition(menu, name);
  // Runs before the generated items are added, so it refreshes those of the definition; the
  // generated ones set their own checks and enabled states.
  MenuPopup(menu, TMenuKind::kDropDown);
  for (QAction* action : menu.actions()) {
    auto* grid = dynamic_cast<TMenuGridAction*>(action);
    if (!grid) continue;
    // A grid action keeps its cells in a menu of its own, which the refresh above is not given.
    MenuPopup(grid->Items(), TMenuKind::kDropDown);
    // The cell alignments are pictures of themselves: each shows its glyph.
    if (command != tbmgr::kCmdCellAlignment) continue;
    for (QAction* cell : grid->Items().actions()) {
      auto* item = dynamic_cast<TCommandAction*>(cell);
      if (!item) continue;
      // The offset from the first alignment command is the alignment: 16125 - 16120 = 5, middle
      // right. The caption is emptied so that the picture stands alone.
      item->setIcon(
          QIcon(tbmgr::CellAlignmentGlyph(item->Command() - tbmgr::kCmdFirstCellAlignment)));
      item->setText({});
    }
  }
  if (command == tbmgr::kCmdPaste) AddClipHistory(menu);
  if (command == tbmgr::kCmdCurrentDate || command == tbmgr::kCmdCurrentTime)
    AddDateTimeFormats(menu, command == tbmgr::kCmdCurrentTime);
  if (command == tbmgr::kCmdInsertPicture) AddRecentFiles(menu, true);
  if (command == tbmgr::kCmdInsertFile && !recentFilesEmpty) AddRecentFiles(menu, false);
  // A range test, so 9321 between the two named commands is covered as well.
  if (command >= tbmgr::kCmdBullets && command <= tbmgr::kCmdOutlineList)
    tbmgr::AddReasonItem(menu, TProgramTool::kListGalleryDropDown);
  if (command == tbmgr::kCmdColumns)
    tbmgr::AddReasonItem(menu, TProgramTool::kColumnPresetsDropDown);
  // Comes after all the parts are added, as they bring separators without looking at their
  // neighbours; the test for an empty menu then sees the final items.
  TidySeparators(menu);
  if (menu.actions().isEmpty()) {
    menu.addAction(command == tbmgr::kCmdInsertFile ? tbmgr::Q(kTxtDropNoHistory)
                                                    : tbmgr::Q(UiText(kTxtMenuEmpty)))
        ->setEnabled(false);
  }
}

// Lists the clipboard history below the paste options, with the item that clears it at the end; an
// empty history adds neither items nor separators.
void TToolbarManager::AddClipHistory(QMenu& menu) {
  TClipboardManager& clipboard = ClipboardManager();
  const auto& history = clipboard.History();
  if (history.empty()) return;
  menu.addSeparator();
  for (std::size_t i = 0; i < history.size(); ++i) {
    QString caption = QString::fromStdU16String(history[i]->Caption);
    // A single ampersand would mark a shortcut letter: "R&D" must be passed as "R&&D" to be shown
    // as written.
    caption.replace('&', "&&");
    // The item keeps the position in the history, not the entry. The menu is refilled at each
    // opening, so the positions match the history as it was then.
    tbmgr::AddOwnItem(menu, caption, [i] {
      // PasteFromHistory is handed the ordinary paste command as the step to run.
      ClipboardManager().PasteFromHistory(i, [] { tbmgr::ClickCommand(tbmgr::kCmdPaste); });
    });
  }
  menu.addSeparator();
  tbmgr::AddOwnItem(menu, tbmgr::Q(kTxtDropClearClipHistory),
                    [] { tbmgr::ClickCommand(tbmgr::kCmdClearClipHistory); });
}

void TToolbarManager::AddDateTimeFormats(QMenu& menu, bool times) {
  TDoc* target = CommandTargetDoc();
  // Formats follow the language of the selection; without a document the user's default language
  // decides.
  const std::int32_t language = target ? SelLanguage(*target) : platform::UserDefaultLanguage();
  const auto langId = static_cast<platform::LangId>(language);
  const TLangDateTimeFormatInfo& formats = GetConfigMan().DateTimeFormats().ForLanguage(langId);
  // Read once, so all captions show the same moment. The `now` function replaces the clock when it
  // is set.
  const double at = now ? now() : CurrentDateTime();
  const int chosen = times ? formats.defaultTime : formats.defaultDate;
  for (const TDateTimeFormatLine& line :
       formats.GetFormatList(times ? kListTimes : kListDates, false, at)) {
    QString caption = QString::fromStdU16String(FormatDateTimeLocale(line.format, langId, at));
    caption.replace('&', "&&");
    // The line's own index makes the command, not its place in the menu, so the number stays right
    // whatever order the list has.
    const std::int32_t command = tbmgr::kCmdFirstListedFormat + line.index;
    QAction* item = tbmgr::AddOwnItem(menu, caption, [command] { tbmgr::ClickCommand(command); });
    item->setData(command);
    item->setCheckable(true);
    // The check marks the language's default format for dates or for times.
    item->setChecked(line.index == chosen);
  }
}

// Puts the recently inserted pictures or documents above the items already in the menu; a click
// inserts the file into the document that is the target at that time.
void TToolbarManager::AddRecentFiles(QMenu& menu, bool pictures) {
  TConfigMan& config = GetConfigMan();
  const TFileList& files = pictures ? config.InsertedPictures() : config.InsertedDocuments();
  const QFontMetrics metrics(menu.font());
  const TTextWidthFunc width = [&metrics](std::u16string_view text) {
    return metrics.horizontalAdvance(QString::fromStdU16String(std::u16string(text)));
  };
  // The menu is at least as wide as its widest caption; recent paths are cut to that.
  int menuWidth = ScaleByUIFont(250);
  for (const QAction* action : menu.actions())
    menuWidth = std::max(menuWidth, metrics.horizontalAdvance(action->text()));
  // Taken once and used for each file: inserting in front of the same item keeps the files in list
  // order. With an empty menu it is null and the files are appended.
  QAction* before = menu.actions().isEmpty() ? nullptr : menu.actions().front();
  for (const std::u16string& path : files.Entries()) {
    // Shortened first and escaped after, so that the width is measured on the text as shown and a
    // doubled ampersand cannot be cut in half.
    const std::u16string caption = EscapeAmpersands(ShortenPath(path, width, menuWidth, true));
    tbmgr::AddOwnItem(
        menu, QString::fromStdU16String(caption),
        [path] {
          // Looked up at the click rather than when the menu was filled; the path, in contrast, is
          // captured by value and does not depend on the list any more.
          TDoc* target = CommandTargetDoc();
          if (!target) return;
          BeginTargetCommand(*target);
          InsertFile(*target, path);
          CommandContext().RequestUiUpdate();
        },
        before);
  }
}

// Shows the language history above the items of the definition, using the staging menu in the same
// way and the same clearing order as FillGeneral.
void TToolbarManager::FillLanguage(QMenu& menu) {
  menu.clear();
  if (staging_) {
    staging_->clear();
    qDeleteAll(staging_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
  }
  AddDefinition(menu, "LNGHIST");
  MenuPopup(menu, TMenuKind::kDropDown);
  // Held before the loop so that the languages keep the order of the history in front of it.
  QAction* first = menu.actions().isEmpty() ? nullptr : menu.actions().front();
  for (const std::int32_t language : LangManager().History()) {
    QString caption = QString::fromStdString(GetLanguageName(language));
    caption.replace('&', "&&");
    QAction* item = tbmgr::AddOwnItem(
        menu, caption, [language] { LanguageItemClick(-language, false); }, first);
    // The number is stored negated, the same form that the click passes to LanguageItemClick.
    item->setData(-language);
    item->setCheckable(true);
    // The check says that a spellchecker was found for the language, not that the language is the
    // current one.
    item->setChecked(GetSpellcheckManager().FindSpellchecker(language, false, false) != nullptr);
  }
  TidySeparators(menu);
}

// ---- The owner-drawn menus ----

void TToolbarManager::FillFormatPalette(QMenu& menu) {
  menu.clear();
  // Without an installed palette the menu holds one disabled line with the reason, and MakeGrid
  // draws it as plain text.
  IFormatPalette* palette = InstalledFormatPalette();
  if (!palette) {
    tbmgr::AddReasonItem(menu, TProgramTool::kFormatPalette);
    return;
  }
  // Entries count from 1, and the same number is the item's data, which MakeGrid hands to
  // DrawPaletteItem.
  for (int index = 1; index <= palette->EntryCount(); ++index) {
    QAction* item =
        tbmgr::AddOwnItem(menu, QString::fromStdU16String(palette->EntryName(index)), [index] {
          // Asked for again at the click, since the palette may have been removed after the menu
          // was filled.
          IFormatPalette* installed = InstalledFormatPalette();
          if (!installed) return;
          TDoc* target = CommandTargetDoc();
          // With a selection and the brush off the format is applied at once; with no selection,
          // or with the brush already on, it is picked up for the brush.
          if (target && HasSelection(*target) && !tbmgr::FormatBrushOn()) {
            installed->ApplyPaletteFormat(index);
          } else {
            installed->PickPaletteFormatForBrush(index);
          }
        });
    item->setData(index);
  }
}

void TToolbarManager::FillUnderline(QMenu& menu) {
  menu.clear();
  // While the format brush is on, the check shows the brush's underline instead of the one in the
  // document.
  const std::int32_t current =
      tbmgr::FormatBrushOn() ? FormatBrush().charFormat[kCharUnderline]
                             : CommandStateFormats(tbmgr::kCmdUnderline).chars[kCharUnderline];
  for (const int kind : kDropDownUnderlineKinds) {
    // The number as caption is not what the user sees: the grid draws a sample from the item's
    // data.
    QAction* item = tbmgr::AddOwnItem(menu, QString::number(kind), [kind] {
      TCommandValue value;
      value.number = kind;
      GetCommandManager().ExecuteValue(tbmgr::kValuedUnderline, value);
    });
    item->setData(kind);
    item->setCheckable(true);
    item->setChecked(current == kind);
  }
}

// Brings the file list and the previews up to date. The previews run parallel to quickFiles_, and
// an item's data is an index into both, so the two change together.
void TToolbarManager::RefreshQuickTables() {
  std::vector<TQuickTableFile> files = ListQuickTableFiles(QuickTablesFolder());
  // Paths and write times are compared; while they are equal the previews are kept, which spares
  // opening each table file at every drop-down.
  if (files == quickFiles_) return;
  quickFiles_ = std::move(files);
  quickPreviews_.clear();
  const TColor background = tbmgr::ToColor(QApplication::palette().color(QPalette::Window));
  for (const TQuickTableFile& file : quickFiles_) {
    // A file that cannot be opened adds a null image; leaving it out would shift the previews of
    // the files after it.
    quickPreviews_.push_back(MakeQuickTablePreview(file.path, background));
  }
}

void TToolbarManager::FillQuickTables(QMenu& menu) {
  menu.clear();
  RefreshQuickTables();
  // A missing folder and an empty one look the same here: a single disabled "(Empty)" line.
  if (quickFiles_.empty()) {
    menu.addAction(tbmgr::Q(UiText(kTxtMenuEmpty)))->setEnabled(false);
    return;
  }
  for (std::size_t i = 0; i < quickFiles_.size(); ++i) {
    // Copied for the click, because quickFiles_ may be replaced by a later refresh.
    const std::u16string path = quickFiles_[i].path;
    QAction* item =
        tbmgr::AddOwnItem(menu, QString::fromStdU16String(QuickTableCaption(path)), [path] {
          TDoc* target = CommandTargetDoc();
          if (!target) return;
          BeginTargetCommand(*target);
          // When the Ctrl query gives no answer, the key counts as not held.
          InsertClipFile(*target, path, ClipLibraryPanel().ctrlHeld.Call().value_or(false));
          CommandContext().RequestUiUpdate();
        });
    item->setData(static_cast<int>(i));
  }
  // Has no data, so it is drawn as a text cell.
  tbmgr::AddOwnItem(menu, tbmgr::Q(kTxtDropEditQuickTables), [] {
    tbmgr::ClickCommand(tbmgr::kCmdEditQuickTables);
  })->setEnabled(IsCommandEnabled(tbmgr::kCmdEditQuickTables));
}

// Turns a filled grid menu into a TDropDownGrid whose columns fit the space around `control`. The
// menu has to be filled beforehand, and the Quick Tables menu may lose items here. A given work
// area replaces the one of the screen.
std::unique_ptr<TDropDownGrid> TToolbarManager::MakeGrid(QMenu& menu, const QRect& control,
                                                         std::optional<QRect> workArea) {
  if (!IsGridMenu(menu)) return nullptr;
  if (!workArea) {
    // The screen under the control decides, then the primary one; with no screen at all a fixed
    // rectangle keeps the layout going.
    const QScreen* screen = QGuiApplication::screenAt(control.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    workArea = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
  }
  const QRect area = *workArea;
  TDropDownGrid::TCellPainter painter;
  // The default painter draws captions; it stays in use for the format palette menu when no
  // palette is installed.
  painter.size = [](QAction& item) { return tbmgr::TextCellSize(item); };
  painter.paint = [](QPainter& p, const QRect& cell, QAction& item, bool hot) {
    tbmgr::PaintTextCell(p, cell, item, hot);
  };
  int itemHeight = PanelItemHeight();
  if (&menu == underline_.data()) {
    // All underline cells have one size, so their height is also the item height for the column
    // rule.
    const QSize cellSize(ScaleByUIFont(150), ScaleByUIFont(24));
    itemHeight = cellSize.height();
    painter.size = [cellSize](QAction&) { return cellSize; };
    painter.paint = [](QPainter& p, const QRect& cell, QAction& item, bool hot) {
      tbmgr::PaintHotBackground(p, cell, hot);
      if (item.isChecked()) {
        p.setPen(QApplication::palette().color(QPalette::Highlight));
        p.drawRect(cell.adjusted(1, 1, -2, -2));
      }
      const QRect inner =
          cell.adjusted(ScaleByUIFont(6), ScaleByUIFont(2), -ScaleByUIFont(6), -ScaleByUIFont(2));
      platform::TQtCanvas canvas(p, inner);
      const QColor text = tbmgr::CellText(nullptr, item);
      // QRect::right() is the last pixel inside, while the sample's box ends one past it: left 10
      // and width 100 give right() 109, so 1 is added. The callback takes the width back as right
      // minus left.
      DrawUnderlineSample(
          canvas, {inner.left(), inner.top(), inner.right() + 1, inner.bottom() + 1},
          item.data().toInt(), false, tbmgr::ToColor(text),
          [&p, &text](TUiTextSample sample, const TBoxRect& r, bool centred) {
            p.setPen(text);
            p.drawText(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                       Qt::AlignVCenter | (centred ? Qt::AlignHCenter : Qt::AlignLeft),
                       tbmgr::Q(UiText(sample == TUiTextSample::kNoUnderline ? kTxtNoneInParens
                                                                             : kTxtWordsOnly)));
          });
    };
  } else if (&menu == quickTables_.data()) {
    const int band = ScaleByUIFont(30);
    // The 6 extra pixels hold the frame and the gaps: the preview starts 3 pixels into the cell
    // and covers 3 to 252, between frame lines at 2 and 253. The band below it takes the caption.
    const QSize cellSize(kQuickTablePreviewSize.width() + 6,
                         kQuickTablePreviewSize.height() + band + 6);
    itemHeight = cellSize.height();
    painter.size = [cellSize](QAction& item) {
      return tbmgr::IsTextCell(item) ? QSize(cellSize.width(), tbmgr::TextCellSize(item).height())
                                     : cellSize;
    };
    // Captures the manager to read quickPreviews_ while painting, so the grid must not outlive it.
    painter.paint = [this, band](QPainter& p, const QRect& cell, QAction& item, bool hot) {
      if (tbmgr::IsTextCell(item)) return tbmgr::PaintTextCell(p, cell, item, hot);
      tbmgr::PaintHotBackground(p, cell, hot);
      const QRect frame = cell.adjusted(2, 2, -3, -3);
      const std::size_t index = static_cast<std::size_t>(item.data().toInt());
      // A preview that is null or out of range is skipped; the cell still shows its frame and
      // caption.
      if (index < quickPreviews_.size() && !quickPreviews_[index].isNull()) {
        p.drawImage(frame.topLeft() + QPoint(1, 1), quickPreviews_[index]);
      }
      p.setPen(tbmgr::CellText(nullptr, item));
      p.drawText(QRect(frame.left(), frame.bottom() - band, frame.width(), band), Qt::AlignCenter,
                 item.text());
      p.setPen(QApplication::palette().color(QPalette::Mid));
      p.drawRect(frame);
    };
    // Items that would make the grid wider than the screen go from the end
    // ("Edit Quick Tables..." first, then files); "More..." opens the same
    // editing in their place.
    const int total = static_cast<int>(menu.actions().size());
    // Each column counts with the full cell width, since a text cell here is as wide as a preview
    // cell.
    const auto widthFor = [&](int items) {
      return DropDownColumnLayout(items, itemHeight, control, area).columns * cellSize.width();
    };
    if (total > 1 && widthFor(total) > area.width()) {
      // The "More..." item takes a place itself, hence keep + 1. On an area 1920 wide with cells
      // of 256, 7 columns fit (1792) and 8 do not (2048); with 3 rows per column 25 items shrink
      // to 20 plus "More...", 21 in all. At least one item is kept.
      int keep = total - 1;
      while (keep > 1 && widthFor(keep + 1) > area.width()) --keep;
      // The list is copied first, because deleting an action takes it out of the menu and would
      // shift the positions.
      const QList<QAction*> actions = menu.actions();
      for (int i = keep; i < total; ++i) delete actions[i];
      tbmgr::AddOwnItem(menu, tbmgr::Q(kTxtDropMore), [] {
        tbmgr::ClickCommand(tbmgr::kCmdEditQuickTables);
      })->setEnabled(IsCommandEnabled(tbmgr::kCmdEditQuickTables));
    }
  } else if (&menu == formatPalette_.data() && InstalledFormatPalette()) {
    const int height = PaletteItemHeight();
    itemHeight = height;
    painter.size = [height](QAction& item) {
      if (tbmgr::IsTextCell(item)) return tbmgr::TextCellSize(item);
      // The painter needs some device to measure with; nothing from this one-pixel image is shown.
      QImage scratch(1, 1, QImage::Format_RGB32);
      QPainter measuring(&scratch);
      const int sample =
          DrawPaletteItem(item.data().toInt(), measuring, QRect(0, 0, 0, height), 0, false, false);
      // The returned width is held between 50 and 300 units, so neither a tiny nor a very long
      // sample upsets the columns.
      return QSize(std::clamp(sample, ScaleByUIFont(50), ScaleByUIFont(300)), height);
    };
    painter.paint = [](QPainter& p, const QRect& cell, QAction& item, bool hot) {
      if (tbmgr::IsTextCell(item)) return tbmgr::PaintTextCell(p, cell, item, hot);
      DrawPaletteItem(item.data().toInt(), p, cell, 2, false, hot);
    };
  }
  // Counted only now, because the Quick Tables branch may have replaced items by "More...".
  const int count = static_cast<int>(menu.actions().size());
  const TDropDownColumns layout = DropDownColumnLayout(count, itemHeight, control, area);
  return std::make_unique<TDropDownGrid>(menu, std::move(painter),
                                         DropDownColumnStarts(count, layout), owner_.data());
}

// Shows a menu below its button, `at` being the point under the button, and returns when it has
// closed. Colours use the palette, the grid menus a TDropDownGrid, and the rest plain exec, whose
// aboutToShow does the filling.
void TToolbarManager::Popup(QMenu& menu, QPoint at) {
  CommandContext().PlaySoundEvent(tbmgr::kSoundDropDown);
  const int buttonHeight = CommandBarMetrics().buttonSize;
  if (&menu == color_.data()) {
    PreparePalette(current_);
    TColorPalForm& form = PaletteForm();
    // Kept in a local variable, since the loop below handles events and current_ could change
    // before the choice is applied.
    const std::int32_t command = current_;
    std::optional<TColor> chosen;
    TColorPal& pal = *form.Pal();
    // The handlers refer to local variables of this call, so they are taken off again after the
    // loop.
    pal.onSelect = [&form, &chosen](TColorPal& sender) {
      chosen = sender.value;
      form.hide();
    };
    pal.onCloseUp = [&form](TColorPal&) { form.hide(); };
    QPoint place = at;
    if (const QScreen* screen = QGuiApplication::screenAt(at)) {
      const QRect area = screen->availableGeometry();
      // Flips above the button when the space below is too small: with `at` at y = 1000, a button
      // of 32 and a form of 300 on an area ending at 1039, the form goes to 668 and ends at the
      // button's top, 968.
      if (place.y() + form.height() > area.bottom())
        place.setY(at.y() - buttonHeight - form.height());
      // right() is the last pixel inside, so 1 is added to let the form end exactly at the edge.
      place.setX(std::min(place.x(), area.right() + 1 - form.width()));
    }
    form.move(place);
    form.show();
    form.activateWindow();
    // The palette is modal for the toolbar: the user interface waits here
    // until it is hidden.
    QEventLoop loop;
    QObject::connect(&form, &QObject::destroyed, &loop, &QEventLoop::quit);
    while (form.isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    pal.onSelect = nullptr;
    pal.onCloseUp = nullptr;
    // Applied after the wait, with the palette already hidden; closing without a choice leaves
    // `chosen` empty and changes nothing.
    if (chosen) ApplyChosenColor(command, *chosen);
    return;
  }
  if (IsGridMenu(menu)) {
    // These menus are never opened by exec, so no signal fills them and it has to happen before
    // the grid is laid out.
    DropDownPopup(menu);
    if (menu.actions().isEmpty()) return;
    // Stands in for the button, which is not passed: one pixel wide and ending at `at`. The column
    // rule needs just the space above and below it.
    const QRect control(at.x(), at.y() - buttonHeight, 1, buttonHeight);
    std::unique_ptr<TDropDownGrid> grid = MakeGrid(menu, control);
    QPoint place = at;
    if (const QScreen* screen = QGuiApplication::screenAt(at)) {
      if (place.y() + grid->height() > screen->availableGeometry().bottom()) {
        place.setY(at.y() - buttonHeight - grid->height());
      }
    }
    QAction* chosen = grid->Run(place);
    // The grid is gone before the command runs, so a dialog or a repaint it causes doesn't meet an
    // open popup. The action belongs to the menu and stays valid.
    grid.reset();
    if (chosen) chosen->trigger();
    return;
  }
  menu.exec(at);
}

// ---- Colours ----

TColorPalForm& TToolbarManager::PaletteForm() {
  // Made on first use and kept for later openings; PaletteVisible tests the pointer so that asking
  // doesn't create it.
  if (!palette_) {
    palette_ = std::make_unique<TColorPalForm>(owner_.data());
    palette_->Pal()->specialValues[0] = kPalAutomaticColor;
  }
  return *palette_;
}

bool TToolbarManager::PaletteVisible() const { return palette_ && palette_->isVisible(); }

// Sets up the palette for a colour command: the special cell's swatch and caption, and the colour
// marked as current. While the format brush is on, the current colour comes from the brush, except
// for cell shading, which is read from the table cells.
void TToolbarManager::PreparePalette(std::int32_t command) {
  TColorPalForm& form = PaletteForm();
  TColorPal& pal = *form.Pal();
  const TColor window = tbmgr::ToColor(form.palette().color(QPalette::Window));
  const TGeneralOptions& general = GetConfigMan().Options().general;
  const TFontFormat& brush = FormatBrush().charFormat;
  const bool brushOn = tbmgr::FormatBrushOn();
  // Defaults for commands whose special cell means "none": the window colour as swatch. The font
  // and underline colours replace both with their automatic versions.
  TColor swatch = window;
  std::string caption = UiText(kTxtNoneInParens);
  TColor current = kPalUndefinedColor;
  switch (command) {
    case tbmgr::kCmdHighlight:
      // With the brush off this is the colour remembered in the options, not the one at the caret.
      current = static_cast<TColor>(brushOn ? brush[kCharHighlight] : general.highlightColor);
      break;
    case tbmgr::kCmdFontColor:
      swatch = tbmgr::DefaultTextColor();
      caption = UiText(kTxtColorAuto);
      current = static_cast<TColor>(brushOn ? brush[kCharColor] : general.fontColor);
      break;
    case tbmgr::kCmdCellShading:
      current = tbmgr::CellShadingState();
      break;
    case tbmgr::kCmdUnderlineColor: {
      const std::int32_t font = CommandStateFormats(tbmgr::kCmdFontColor).chars[kCharColor];
      // The automatic underline swatch shows the text's own colour; when that is mixed or itself
      // automatic, the default text colour is shown.
      swatch = font != kUndefined && font != kAutoColor ? static_cast<TColor>(font)
                                                        : tbmgr::DefaultTextColor();
      caption = UiText(kTxtColorAuto);
      current = static_cast<TColor>(
          brushOn ? brush[kCharUnderlineColor]
                  : CommandStateFormats(tbmgr::kCmdUnderlineColor).chars[kCharUnderlineColor]);
      break;
    }
    default:
      throw EInternalError("no colour palette for command " + std::to_string(command));
  }
  pal.command = command;
  pal.specialValues[0] = kPalAutomaticColor;
  pal.specialSwatches[0] = swatch;
  pal.specialCaptions[0] = caption;
  pal.showSpecial1 = true;
  pal.showSpecial2 = false;
  pal.value = current;
  // Comes last, once the fields above hold the values for this command.
  pal.BuildColorPalette();
}

// Carries out a chosen colour. With the format brush on, highlight, font and underline colours
// change the brush and not the document; cell shading goes to the document either way.
void TToolbarManager::ApplyChosenColor(std::int32_t command, TColor color) {
  ICommandContext& context = CommandContext();
  TCommandManager& commands = GetCommandManager();
  TCommandValue value;
  value.number = static_cast<std::int32_t>(color);
  const bool brushOn = tbmgr::FormatBrushOn();
  switch (command) {
    case tbmgr::kCmdUnderlineColor: {
      if (brushOn) {
        TFontFormat& brush = FormatBrush().charFormat;
        brush[kCharUnderlineColor] = value.number;
        const std::int32_t style = brush[kCharUnderline];
        // A colour on a brush without underline would have nothing to show on, so a single
        // underline is added. The automatic colour leaves the style alone.
        if (value.number != kAutoColor && (style == 0 || style == kUndefined))
          brush[kCharUnderline] = tbmgr::kSingleUnderline;
        RefreshFormatBrushStyle();
        RepaintToolbars();
        break;
      }
      TDoc* target = CommandTargetDoc();
      // Comparing the undo position before and after is how the code learns whether the command
      // changed the document.
      const std::int32_t beforeColor = tbmgr::UndoMark(target);
      commands.ExecuteValue(tbmgr::kValuedUnderlineColor, value);
      const bool colorStep = target && tbmgr::UndoMark(target) != beforeColor;
      const bool selected = target && HasSelection(*target);
      // A single underline follows when the text has none and either the colour made an undo step
      // or there is only a caret. With a selection on which the colour changed nothing, the style
      // is left alone.
      if ((colorStep || !selected) &&
          CommandStateFormats(tbmgr::kCmdUnderline).chars[kCharUnderline] == 0) {
        const std::int32_t beforeStyle = tbmgr::UndoMark(target);
        TCommandValue single;
        single.number = tbmgr::kSingleUnderline;
        commands.ExecuteValue(tbmgr::kValuedUnderline, single);
        // One Undo takes back both; a style step after no colour step has
        // nothing of this choice to join and stays on its own.
        if (colorStep && tbmgr::UndoMark(target) != beforeStyle && target->UndoIndex >= 0) {
          // The newest step carries the link: if the colour became step 5 and the underline step
          // 6, entry 6 gets the flag.
          target->UndoList[static_cast<std::size_t>(target->UndoIndex)]->Flags |= kOpFlagLinked;
        }
      }
      break;
    }
    case tbmgr::kCmdCellShading:
      commands.ExecuteValue(tbmgr::kValuedCellShading, value);
      break;
    case tbmgr::kCmdHighlight:
    case tbmgr::kCmdFontColor: {
      const bool highlight = command == tbmgr::kCmdHighlight;
      if (brushOn) {
        FormatBrush().charFormat[highlight ? kCharHighlight : kCharColor] = value.number;
        RepaintToolbars();
        RefreshFormatBrushStyle();
        break;
      }
      // The choice is stored in the options, from which PreparePalette later marks the current
      // colour, and the toolbars are repainted after that.
      TGeneralOptions& general = GetConfigMan().Options().general;
      (highlight ? general.highlightColor : general.fontColor) = value.number;
      RepaintToolbars();
      const TMouseMode mode = highlight ? kMouseModeHighlight : kMouseModeFontColor;
      TDoc* target = CommandTargetDoc();
      // Outside the command's mouse mode the button's command itself runs. Inside it, a selection
      // gets the colour through the separate apply command, and without one just the stored colour
      // changes.
      if (MouseMode() != mode) {
        commands.Execute(command);
      } else if (target && HasSelection(*target)) {
        commands.Execute(highlight ? tbmgr::kCmdApplyHighlight : tbmgr::kCmdApplyFontColor);
      }
      break;
    }
    default:
      throw EInternalError("no colour to choose for command " + std::to_string(command));
  }
  // The palette may never have been made if the colour didn't come through Popup.
  if (palette_) palette_->hide();
  context.RequestUiUpdate();
}

TToolbarManager& GetToolbarManager() { return ProgramState().Part<TToolbarManager>(); }

}  // namespace qm
