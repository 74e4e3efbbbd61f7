/*
 * Builds one or two boards docked at the sides of the main window, each with a header, rows of
 * tabs, one host widget per panel and a toolbar for the active panel. Which boards show, their
 * widths and their active panels are kept in the view options and read afresh through
 * TControlBoardState, while the live widgets are tracked in one shared TBoardWindows record.
 * Requests arrive through the hooks set by InstallControlBoards: PlaceBoards makes or moves the
 * docks, Layout positions the parts, and ShowPanel switches hosts and refreshes the panel. Nothing
 * is placed until InstallControlBoards or UpdateControlBoards has recorded the main window. Panels
 * are shared between the boards, so code here checks a panel's parent before touching it.
 */
#include "ui/windows/ControlBoard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "editing/FragmentHighlight.h"
#include "platform/gui/QtCanvas.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/BoardPanels.h"
#include "ui/windows/CommandMenus.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/MenuBuilder.h"

namespace qm {

// One row per panel, indexed by panel number. Zeros fill up the shorter rows, and a zero in the
// first place means that the panel has no toolbar at all, as in the ninth row.
const std::array<std::array<std::uint16_t, kPanelToolbarLength>, kBoardPanelCount>
    kPanelToolbarCommands = {{
        {6582, 6583, 6570, 6571, 6575, 6580, 6581},
        {4537, 4532, 4533, 4536, 4534, 4535, 4530},
        {5301, 5305, 5310, 5303, 5315, 5316, 5320},
        {15670, 15664, 15662, 15663, 15661, 0, 0},
        {9600, 9601, 9610, 9609, 9625, 9615, 9620},
        {9332, 9333, 9334, 9335, 9331, 9330, 0},
        {17000, 17001, 17002, 17005, 0, 0, 0},
        {5350, 5351, 5352, 5353, 5354, 5355, 0},
        {0, 0, 0, 0, 0, 0, 0},
        {15800, 706, 15810, 15820, 15835, 15830, 15825},
        {5200, 5210, 5212, 5205, 5213, 5250, 5215},
    }};

namespace {

Q_LOGGING_CATEGORY(lcControlBoard, "quilmere.window", QtInfoMsg)

// The board's bars are none of the band's.
constexpr int kBoardBarIndex = 90;
constexpr std::int32_t kSettingsGlyph = 1000000025;
constexpr std::int32_t kHelpGlyph = 1000000035;
constexpr std::int32_t kCloseGlyph = 1000000027;
constexpr std::int32_t kBoardCmdHelp = 100000;
// The board's index is added to this: 6501 closes the first board and 6502 the second.
constexpr std::int32_t kBoardCmdCloseFirst = 6501;
constexpr std::int32_t kBoardHelpTopic = 222100;
// The panel items span 30 numbers, so the shift of 30 moves 6420 to 6449 onto 6450 to 6479 without
// overlap, and a menu command tells which board it is for.
constexpr std::int32_t kBoardMenuFirstPanel = 6420;
constexpr std::int32_t kBoardMenuLastPanel = 6449;
constexpr std::int32_t kSecondBoardMenuShift = 30;
// Header buttons that are not commands: their clicks stay with the board.
constexpr std::int32_t kSettingsButtonTag = -1;
constexpr std::int32_t kHelpButtonTag = -2;
// The tool-bar-only commands that borrow another command's caption.
constexpr std::int32_t kBoardCmdToolbarNewBookmark = 4537;
constexpr std::int32_t kBoardCmdNewBookmark = 4531;
constexpr std::int32_t kBoardCmdToolbarNewIndexEntry = 5301;
constexpr std::int32_t kBoardCmdNewIndexEntry = 5300;

// Slot 0 is the first board and slot 1 the second. The pointers do not own their widgets and turn
// null when Qt destroys them, so each use has to test them. A colourWatch of -1 means that no
// watch is registered.
struct TBoardWindows {
  QPointer<QMainWindow> window;
  int colourWatch = -1;
  std::array<QPointer<QDockWidget>, 2> docks;
  std::array<QPointer<TControlBoard>, 2> boards;
};
TBoardWindows& BoardWindows() { return ProgramState().Part<TBoardWindows>(); }

// Handed out by reference: a change made through one short-lived TControlBoardState has to be seen
// by the next one built from the same options.
TViewOptions& BoardView() { return GetConfigMan().Options().view; }
bool ValidBoardPanel(int panel) { return panel >= 0 && panel < kBoardPanelCount; }

// The shared margin (m) and line width (l) of the panels, and the gap that
// keeps tabs and hosts off the board's edges.
int BoardMargin() { return Scaled(2); }
int BoardLine() { return CommandBarMetrics().onePixel; }
int BoardGap() { return Scaled(5); }
int ButtonStep() { return CommandBarMetrics().buttonSize + CommandBarMetrics().margin; }

TColor BoardColor() { return CommandBarMetrics().barColor; }

// Without any screen the result is 32768, which in practice sets no limit.
int HalfMonitorWidth(const QWidget& widget) {
  const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() / 2 : 1 << 15;
}

bool PanelHasToolbar(int panel) {
  return kPanelToolbarCommands[static_cast<std::size_t>(panel)][0] != 0;
}

// Must run before the menu is built, since the items take their numbers from these definitions.
// Submenus are followed to every depth.
void RenumberForSecondBoard(std::vector<TMenuDefItem>& items) {
  for (TMenuDefItem& item : items) {
    item.command =
        static_cast<std::uint32_t>(BoardMenuCommand(1, static_cast<std::int32_t>(item.command)));
    RenumberForSecondBoard(item.items);
  }
}

// The palette colour alone paints nothing on a plain child widget; the automatic background fill
// makes it show.
void FillBoardColor(QWidget& widget) {
  QPalette colours = widget.palette();
  colours.setColor(QPalette::Window, platform::ToQColor(BoardColor()));
  widget.setPalette(colours);
  widget.setAutoFillBackground(true);
}

// Layout asks this first, so that resizes during shutdown neither rearrange widgets nor write a
// width to the options. A main window that does not exist does not count as closing.
bool BoardsClosing() {
  const TMainWindow* window = MainWindow();
  return QCoreApplication::closingDown() || (window && window->Closing());
}

}  // namespace

// ---- The board ----

TControlBoard::TControlBoard(QWidget* parent, int board)
    : QWidget(parent),
      board_(board),
      caption_(new QLabel(QStringLiteral("Rorizuz Oziva"), this)),
      header_(new TCommandBar(this)),
      tabs_(new TCommandBar(this)),
      toolbar_(new TCommandBar(this)) {
  setObjectName(board == 0 ? QStringLiteral("controlBoard") : QStringLiteral("secondControlBoard"));
  setFocusPolicy(Qt::ClickFocus);
  for (QFrame*& line : separators_) {
    line = new QFrame(this);
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
  }
  // All hosts start hidden. ShowPanel relies on that, because it takes a host that is not hidden
  // for a panel already on show.
  for (std::size_t panel = 0; panel < hosts_.size(); ++panel) {
    auto* host = new QWidget(this);
    host->setObjectName(QStringLiteral("boardHost%1").arg(panel));
    host->hide();
    FillBoardColor(*host);
    hosts_[panel] = host;
  }
  // The header and the tabs share this handler; the panel toolbar gets none, as its buttons are
  // plain commands.
  const auto click = [this](TCommandBarButton& button) { return ButtonClick(button); };
  header_->onButtonClick = click;
  tabs_->onButtonClick = click;
  header_->setObjectName(QStringLiteral("boardHeader"));
  tabs_->setObjectName(QStringLiteral("boardTabs"));
  toolbar_->setObjectName(QStringLiteral("boardToolbar"));
  // The header has to be built before Layout runs, which reads its height. The board is sized
  // before that too: Layout gives up on an empty size, and it stores the current width, so
  // starting from the stored width keeps the user's setting.
  BuildHeader();
  const TControlBoardState boards(BoardView());
  resize(ContentWidth(boards.Width(board_)),
         parent ? std::max(parent->height(), 1) : 400);
  Layout();
}

TControlBoard::~TControlBoard() {
  // The panels outlive their board: a panel held here leaves before the
  // hosts go, to wait for the next board that shows it.
  for (int panel = 0; panel < kBoardPanelCount; ++panel) {
    TSidePanel* made = ExistingBoardPanel(panel);
    // A panel standing in the other board's host, or in no host, is left alone. Without the
    // detaching, Qt would delete the panel along with its parent host.
    if (made && made->parentWidget() == hosts_[static_cast<std::size_t>(panel)]) {
      made->hide();
      made->setParent(nullptr);
    }
  }
}

void TControlBoard::BuildHeader() {
  const std::int32_t close = kBoardCmdCloseFirst + board_;
  const std::int32_t list[] = {kSettingsButtonTag, kHelpButtonTag, close};
  const std::int32_t glyphs[] = {kSettingsGlyph, kHelpGlyph, kCloseGlyph};
  const std::string hints[] = {"Rorizuz Oziva settings", GetCommandManager().GetCaption(kBoardCmdHelp),
                               "Close"};
  // Built from the glyphs' numbers, then given the board's own tags.
  BuildCommandBar(*header_, glyphs, 0, kBuildCompact, kBoardBarIndex, 1,
                  3 * ButtonStep() + CommandBarMetrics().margin);
  // Counts buttons rather than bar items, so an item without a button does not shift the tags,
  // glyphs and hints against each other.
  std::size_t i = 0;
  for (const TBarItem& item : header_->Items()) {
    if (!item.button || i >= std::size(list)) continue;
    item.button->tag = list[i];
    item.button->imageId = glyphs[i];
    item.button->hint = hints[i];
    ++i;
  }
}

// The stored width on top of the narrowest, within half the monitor; never
// narrower than the narrowest, which a small screen would otherwise give.
int TControlBoard::ContentWidth(int stored) const {
  // With a metric of 200 and 100 stored, a screen 1920 wide gives 300. A screen 300 wide would
  // allow only 150, so the result is 200.
  const int metric = ControlBoardMetric();
  return std::max(metric, std::min(HalfMonitorWidth(*this), metric + stored));
}

// A single board is at the right only in right mode; with both boards shown, only the second one
// is.
bool TControlBoard::DockedRight() const {
  const TBoardMode mode = TControlBoardState(BoardView()).Mode();
  return mode == kBoardRight || (board_ == 1 && mode == kBoardBoth);
}

int TControlBoard::ActivePanel() const { return TControlBoardState(BoardView()).ActivePanel(board_); }

QWidget& TControlBoard::Host(int panel) const { return *hosts_[static_cast<std::size_t>(panel)]; }

// Tests isHidden rather than isVisible, because a host that was switched on counts as shown even
// while the board around it is not yet on screen. Returns -1 before any panel has been shown.
int TControlBoard::ShownHost() const {
  for (int panel = 0; panel < kBoardPanelCount; ++panel)
    if (!Host(panel).isHidden()) return panel;
  return -1;
}

QFrame& TControlBoard::Separator(int index) const {
  return *separators_[static_cast<std::size_t>(index)];
}

void TControlBoard::BuildTabs(int width) {
  const TControlBoardState boards(BoardView());
  std::vector<std::int32_t> commands;
  for (int panel = 0; panel < kBoardPanelCount; ++panel) {
    if (boards.SwitchedOff(panel)) continue;
    // Unless both boards are in use, no panel counts as belonging to the second, so the first
    // board gets a tab for each panel that is not switched off.
    const bool second = boards.Mode() == kBoardBoth && boards.OnSecond(panel);
    if (second == (board_ == 1)) commands.push_back(kCmdBoardTabBase + panel);
  }
  const int spacing = CommandBarMetrics().margin;
  const int count = static_cast<int>(commands.size());
  // Tabs are spread evenly over the fewest rows that hold them: 11 tabs where 8 fit need 2 rows,
  // and then 6 go in a row, giving 6 and 5 instead of 8 and 3. At least one is taken to fit, which
  // keeps the division from failing on a very narrow board.
  const int fitting = std::max(1, (width - spacing) / ButtonStep());
  const int rows = count == 0 ? 1 : (count + fitting - 1) / fitting;
  const int perRow = count == 0 ? 1 : (count + rows - 1) / rows;
  commands.push_back(0);
  BuildCommandBar(*tabs_, commands, 0, kBuildCompact, kBoardBarIndex, kUnlimitedRows,
                  perRow * ButtonStep() + spacing);
}

// Places everything from top to bottom, each part starting where the one above ended, so the order
// of the steps matters. The tabs are rebuilt for the new width before their height is read, as
// they may wrap into a different number of rows.
void TControlBoard::Layout() {
  if (BoardsClosing() || width() <= 0 || height() <= 0) return;
  const int metric = ControlBoardMetric();
  const int spacing = CommandBarMetrics().margin;
  const int button = CommandBarMetrics().buttonSize;
  const int m = BoardMargin(), l = BoardLine(), gap = BoardGap();
  TControlBoardState boards(BoardView());
  // A width dragged by the user is stored here as the excess over the narrowest: with a metric of
  // 200, a board 260 wide stores 60 and one 150 wide stores 0. The clamp keeps the value within 16
  // bits.
  boards.SetWidth(board_, static_cast<std::uint16_t>(std::clamp(width() - metric, 0, 0xFFFF)));
  const int w = ContentWidth(boards.Width(board_));

  FillBoardColor(*this);
  // The lines start one pixel left of the board and end one pixel beyond its content, so that
  // their ends do not show.
  separators_[0]->setGeometry(-1, 0, w + 2, l);
  QFont heading = font();
  heading.setBold(true);
  caption_->setFont(heading);

  // The header buttons stand at the right, the caption takes what is left.
  const int headerWidth = 3 * ButtonStep() + spacing;
  header_->setGeometry(w - headerWidth, 2 * m, headerWidth, header_->height());
  const int headerBottom = header_->y() + header_->height();
  caption_->setGeometry(2 * m + gap, header_->y(), std::max(0, w - headerWidth - 2 * m - gap),
                        header_->height());

  BuildTabs(w);
  const int tabsLeft = DockedRight() ? spacing : 0;
  tabs_->setGeometry(tabsLeft, headerBottom + gap, std::max(0, w - spacing), tabs_->height());
  // Centre each row: the bar is as wide as its longest row would fill.
  std::vector<int> tops;
  // The distinct top edges of the buttons identify the rows.
  for (const TBarItem& item : tabs_->Items())
    if (item.button && std::find(tops.begin(), tops.end(), item.button->bounds.top()) == tops.end())
      tops.push_back(item.button->bounds.top());
  std::sort(tops.begin(), tops.end());
  for (const int top : tops) {
    int left = tabs_->width(), right = 0;
    for (const TBarItem& item : tabs_->Items()) {
      if (!item.button || item.button->bounds.top() != top) continue;
      left = std::min(left, item.button->bounds.left());
      right = std::max(right, item.button->bounds.left() + item.button->bounds.width());
    }
    // For a bar 200 wide whose row runs from 2 to 120, the shift is (200 - 120 - 2) / 2 = 39. The
    // row then runs from 41 to 159, with 41 free on both sides.
    const int shift = (tabs_->width() - right - left) / 2;
    for (const TBarItem& item : tabs_->Items()) {
      if (!item.button || item.button->bounds.top() != top) continue;
      item.button->bounds.translate(shift, 0);
      item.button->homeLeft = item.button->bounds.left();
    }
  }
  tabs_->update();
  if (lcControlBoard().isDebugEnabled() && isVisible()) {
    QString places;
    for (const TBarItem& item : tabs_->Items()) {
      if (!item.button) continue;
      const QPoint centre = tabs_->mapTo(window(), item.button->bounds.center());
      places += QStringLiteral(" %1 at %2,%3").arg(item.button->tag - kCmdBoardTabBase)
                    .arg(centre.x()).arg(centre.y());
    }
    const QPoint caption = caption_->mapTo(window(), caption_->rect().center());
    qCDebug(lcControlBoard).noquote()
        << "control board" << board_ + 1 << "in the window: caption at"
        << QStringLiteral("%1,%2;").arg(caption.x()).arg(caption.y()) << "tabs" << places;
  }

  const int tabsBottom = tabs_->y() + tabs_->height();
  separators_[1]->setGeometry(-1, tabsBottom, w + 2, l);
  // These limits bound how far the dock can be dragged. The maximum is raised to the metric where
  // needed, so it never falls below the minimum on a small screen.
  setMinimumWidth(metric);
  setMaximumWidth(std::max(metric, HalfMonitorWidth(*this)));
  for (QFrame* line : separators_) {
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, platform::ToQColor(InterfaceColors().lines));
    line->setPalette(colours);
  }
  RepaintBoardPanels();

  // Room for one row of buttons with a margin above and below, plus the separator line and one
  // line's width to spare. With buttons of 24, margins of 2 and a line of 1, the host ends 30
  // above the bottom and the toolbar starts 28 above it.
  const int toolbarRoom = button + 2 * spacing + 2 * l;
  const int hostTop = tabsBottom + l + gap;
  // Hidden hosts are sized too, so ShowPanel can switch to one without another layout. A panel
  // follows its host's size only if it stands there, since the other board may be holding it.
  for (int panel = kBoardPanelCount - 1; panel >= 0; --panel) {
    QWidget& host = Host(panel);
    FillBoardColor(host);
    const int bottom = height() - (PanelHasToolbar(panel) ? toolbarRoom : 0);
    host.setGeometry(gap, hostTop, std::max(0, w - 2 * gap), std::max(0, bottom - hostTop));
    TSidePanel* made = ExistingBoardPanel(panel);
    if (made && made->parentWidget() == &host) made->setGeometry(host.rect());
  }
  toolbar_->move(0, height() - (button + 2 * spacing));
  separators_[2]->setGeometry(-1, toolbar_->y() - l, w + 2, l);
  // A board laid out again shows its active panel even when a host of an
  // earlier active panel still stands.
  const int active = ActivePanel();
  if (ShownHost() != active) ShowPanel(active);
  // ShowPanel builds the toolbar only when it switches panels, so it is built again here for new
  // button sizes or colours with the same panel.
  BuildPanelToolbar();
  PressActiveTab();  // the tabs were built anew
  update();
}

// Uses the row of the active panel in the options, so SetActivePanel has to come before it.
void TControlBoard::BuildPanelToolbar() {
  const auto& row = kPanelToolbarCommands[static_cast<std::size_t>(ActivePanel())];
  std::vector<std::int32_t> commands(row.begin(), row.end());
  commands.push_back(0);
  BuildCommandBar(*toolbar_, commands, 0, kBuildCompact, kBoardBarIndex, 1, ControlBoardMetric());
  for (const TBarItem& item : toolbar_->Items()) {
    if (!item.button) continue;
    // Only the hint and the image are borrowed; the tag stays, so the button with tag 4537 looks
    // like 4531 but still carries 4537.
    std::int32_t borrowed = 0;
    if (item.button->tag == kBoardCmdToolbarNewBookmark) borrowed = kBoardCmdNewBookmark;
    if (item.button->tag == kBoardCmdToolbarNewIndexEntry) borrowed = kBoardCmdNewIndexEntry;
    if (borrowed == 0) continue;
    item.button->hint = GetCommandManager().GetCaption(borrowed, kCaptionWithHotKey);
    item.button->imageId = borrowed;
  }
  toolbar_->resize(ControlBoardMetric() - CommandBarMetrics().margin, toolbar_->height());
  toolbar_->UpdateButtonStates();
  // The toolbar and the line above it appear and vanish together, matching the room that Layout
  // keeps free only for panels with a toolbar.
  const bool shown = row[0] != 0;
  toolbar_->setVisible(shown);
  separators_[2]->setVisible(shown);
}

// Does nothing for a number out of range, a panel that is switched off or one already shown. The
// new panel is stored in the options before the toolbar is built and the panel refreshed, because
// both read it back from there.
void TControlBoard::ShowPanel(int panel) {
  if (!ValidBoardPanel(panel)) return;
  TControlBoardState boards(BoardView());
  if (boards.SwitchedOff(panel) || !Host(panel).isHidden()) return;
  boards.SetActivePanel(board_, panel);
  // Switching to a panel other than the format palette while a format is being picked first runs
  // the base mouse mode command.
  if (panel != kPanelFormatPalette && MouseMode() == kMouseModePickFormat)
    ExecuteCommand(kMouseModeCommandBase);
  BuildPanelToolbar();
  // Exactly one host ends up visible, which ShownHost depends on.
  for (int other = 0; other < kBoardPanelCount; ++other) Host(other).setVisible(other == panel);
  RefreshActivePanel();
  if (TDoc* active = CommandContext().ActiveDocument()) EndShowFragment(*active);
}

void TControlBoard::PressActiveTab() {
  const std::int32_t command = kCmdBoardTabBase + ActivePanel();
  for (const TBarItem& item : tabs_->Items())
    if (item.button) item.button->SetDown(item.button->tag == command ? 1 : 0);
}

// Brings the active panel into this board's host, fits it and refreshes it. If no panel can be
// had, the toolbar states are still updated.
void TControlBoard::RefreshActivePanel() {
  if (height() <= 0) return;
  // Resizes caused by the steps below must not start Layout, which could lead back here through
  // ShowPanel. The flag is set again at the very end, so a return added in between would leave the
  // board ignoring later resizes.
  layoutEnabled_ = false;
  PressActiveTab();
  const int active = ActivePanel();
  QWidget& host = Host(active);
  if (TSidePanel* panel = EnsureBoardPanelIn(active, &host)) {
    panel->setGeometry(host.rect());
    panel->show();
    panel->Refresh();
    qCDebug(lcControlBoard).noquote() << "control board" << board_ + 1 << "panel" << active
                                      << "refreshed";
  }
  toolbar_->UpdateButtonStates();
  if (lcControlBoard().isDebugEnabled() && toolbar_->isVisible()) {
    QString places;
    for (const TBarItem& item : toolbar_->Items()) {
      if (!item.button) continue;
      const QPoint centre = toolbar_->mapTo(window(), item.button->bounds.center());
      places += QStringLiteral(" %1 at %2,%3").arg(item.button->tag).arg(centre.x()).arg(centre.y());
    }
    qCDebug(lcControlBoard).noquote()
        << "control board" << board_ + 1 << "panel buttons in the window:" << places;
  }
  layoutEnabled_ = true;
}

// Built on first use and then kept; as a child of the board it is deleted with it. The second
// board's items are renumbered before building, so their clicks name that board.
QMenu& TControlBoard::Menu() {
  if (!menu_) {
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("controlBoardMenu"));
    std::vector<TMenuDefItem> items = LoadMenuDefinition("CBOARD");
    if (board_ == 1) RenumberForSecondBoard(items);
    BuildMenu(*menu_, items);
    HookBuiltMenu(*menu_, false);
  }
  return *menu_;
}

bool TControlBoard::ButtonClick(TCommandBarButton& button) {
  if (button.tag == kSettingsButtonTag) {
    const QRect bounds = button.bounds;
    Menu().popup(button.Bar().mapToGlobal(bounds.bottomLeft()));
    return true;
  }
  if (button.tag == kHelpButtonTag) {
    if (const auto& show = HotKeyServices().showHelpTopic) show(kBoardHelpTopic);
    return true;
  }
  // A tag is read as a tab only on the tab bar. For other buttons, such as the close button in the
  // header, the result is false, which leaves the click to be handled as an ordinary command.
  const int panel = button.tag - kCmdBoardTabBase;
  if (&button.Bar() != tabs_ || !ValidBoardPanel(panel)) return false;
  ShowPanel(panel);
  // A click on a tab would otherwise leave the user typing outside the document.
  FocusActiveDocumentWindow();
  return true;
}

QSize TControlBoard::minimumSizeHint() const {
  return {ControlBoardMetric(), header_->y() + header_->height()};
}

void TControlBoard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), platform::ToQColor(BoardColor()));
}

void TControlBoard::resizeEvent(QResizeEvent*) {
  // RefreshActivePanel turns this off while it fits a panel into its host.
  if (layoutEnabled_) Layout();
}

void TControlBoard::keyReleaseEvent(QKeyEvent* event) {
  // With a document open, releasing Delete on the board hands the focus back to the document;
  // without one the key gets Qt's usual treatment.
  if (event->key() == Qt::Key_Delete && CommandContext().ActiveDocument()) {
    FocusActiveDocumentWindow();
    event->accept();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

void TControlBoard::contextMenuEvent(QContextMenuEvent* event) { Menu().popup(event->globalPos()); }

// ---- Shared routines ----

int ControlBoardMetric() {
  // The narrowest board just holds a full panel toolbar in one row: seven buttons of 24 with
  // margins of 2 make 7 * 26 + 2 = 184.
  const TCommandBarMetrics& bars = CommandBarMetrics();
  return kPanelToolbarLength * (bars.buttonSize + bars.margin) + bars.margin;
}

TColor ControlBoardHeaderColor() {
  if (InterfaceColors().dark) return MakeRgb(96, 96, 96);
  const TColor base = BoardColor();
  // Each channel is taken down to 97 percent, rounded down, so 240 becomes 232. The multiplication
  // comes first because 97 / 100 would be 0 in whole numbers.
  return MakeRgb(RedOf(base) * 97 / 100, GreenOf(base) * 97 / 100, BlueOf(base) * 97 / 100);
}

void SetBoardCanvasFont(const QWidget& control, QPainter& painter, bool heading) {
  QFont font = control.font();
  font.setBold(heading);
  painter.setFont(font);
  const TInterfaceColors& colours = InterfaceColors();
  // A heading keeps the normal text colour even on a disabled control; only ordinary text turns
  // grey.
  const TColor text = !heading && !control.isEnabled() ? colours.greyText : colours.panelText;
  painter.setPen(platform::ToQColor(text));
}

TControlBoard* GetControlBoard() { return BoardWindows().boards[0].data(); }

// A second board that was made earlier may still exist, hidden, after the mode changed, so the
// mode is asked before the pointer.
TControlBoard* GetSecondControlBoard() {
  if (TControlBoardState(BoardView()).Mode() != kBoardBoth) return nullptr;
  return BoardWindows().boards[1].data();
}

TControlBoard* ControlBoardOfPanel(int panel) {
  // A number outside the panel range falls to the first board. The result is null while the chosen
  // board has not been made.
  const bool second = ValidBoardPanel(panel) && TControlBoardState(BoardView()).OnSecond(panel);
  return BoardWindows().boards[second ? 1 : 0].data();
}

// Goes through both boards, whichever one asked. The parent test leaves out a panel that is active
// in a board's options but not standing in its host.
void RepaintBoardPanels() {
  for (const QPointer<TControlBoard>& board : BoardWindows().boards) {
    if (!board) continue;
    if (TSidePanel* panel = ExistingBoardPanel(board->ActivePanel())) {
      if (panel->parentWidget() == &board->Host(board->ActivePanel())) panel->ApplyColors();
    }
  }
}

void FocusActiveDocumentWindow() {
  TDoc* document = CommandContext().ActiveDocument();
  TDocForm* form = document ? DocFormOf(*document) : nullptr;
  // Without an active document or a form for it, the focus stays where it is.
  if (!form) return;
  form->activateWindow();
  form->setFocus();
}

// On the second board 6425 becomes 6455, while 706 lies outside the panel items and stays 706. On
// the first board every number is returned unchanged.
std::int32_t BoardMenuCommand(int board, std::int32_t command) {
  const bool panelItem = command >= kBoardMenuFirstPanel && command <= kBoardMenuLastPanel;
  return board == 1 && panelItem ? command + kSecondBoardMenuShift : command;
}

// ---- In the main window ----

namespace {

// The second board goes to the right in every mode; the first goes there only when the mode is
// right.
Qt::DockWidgetArea BoardArea(int board) {
  const TBoardMode mode = TControlBoardState(BoardView()).Mode();
  return board == 1 || mode == kBoardRight ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea;
}

// The second board needs the mode that uses both, on top of the boards being visible at all.
bool BoardWanted(int board) {
  const TControlBoardState boards(BoardView());
  return boards.Visible() && (board == 0 || boards.Mode() == kBoardBoth);
}

TControlBoard* MakeDockedBoard(QMainWindow& window, int board) {
  TBoardWindows& windows = BoardWindows();
  auto* dock = new QDockWidget(&window);
  dock->setObjectName(board == 0 ? QStringLiteral("controlBoardDock")
                                 : QStringLiteral("secondControlBoardDock"));
  // No title: an empty widget of no size stands in for it.
  auto* noTitle = new QWidget(dock);
  noTitle->setFixedSize(0, 0);
  dock->setTitleBarWidget(noTitle);
  // The user can neither close, move nor float the dock, so its place changes only through the
  // options and PlaceBoards.
  dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
  auto* made = new TControlBoard(dock, board);
  dock->setWidget(made);
  windows.docks[static_cast<std::size_t>(board)] = dock;
  windows.boards[static_cast<std::size_t>(board)] = made;
  window.addDockWidget(BoardArea(board), dock);
  return made;
}

// Each board at its side, shown or hidden as the options ask.
void PlaceBoards() {
  // A board is made when it is first wanted and afterwards hidden rather than deleted, so it can
  // come back as it was. Without a recorded main window there is nowhere to dock and nothing
  // happens.
  TBoardWindows& windows = BoardWindows();
  if (!windows.window) return;
  QMainWindow& window = *windows.window;
  for (int board = 0; board < 2; ++board) {
    const bool wanted = BoardWanted(board);
    const auto at = static_cast<std::size_t>(board);
    const bool made = wanted && !windows.boards[at];
    if (made) {
      TControlBoard* fresh = MakeDockedBoard(window, board);
      // A new dock is given the width the board worked out from the options; otherwise the main
      // window's layout would choose one.
      window.resizeDocks({windows.docks[at].data()}, {fresh->width()}, Qt::Horizontal);
    }
    QDockWidget* dock = windows.docks[at].data();
    if (!dock) continue;
    const bool moved = window.dockWidgetArea(dock) != BoardArea(board);
    if (moved) window.addDockWidget(BoardArea(board), dock);
    // Skips a dock that is neither new nor moved and already has the wanted visibility: wanted and
    // not hidden, or unwanted and hidden.
    if (!made && !moved && dock->isHidden() != wanted) continue;
    dock->setVisible(wanted);
    qCDebug(lcControlBoard).noquote()
        << "control board" << board + 1
        << (!wanted ? "hidden"
                    : BoardArea(board) == Qt::LeftDockWidgetArea ? "shown at the left"
                                                                 : "shown at the right");
  }
}

void LayOutBoard(int board) {
  // Placing comes first because it may make the board that is then laid out. Layout is called
  // directly, since changed options need not change the board's size and so may bring no resize
  // event.
  PlaceBoards();
  TControlBoard* made = BoardWindows().boards[static_cast<std::size_t>(board & 1)].data();
  if (made && BoardWanted(board)) made->Layout();
  CommandContext().RequestUiUpdate();
}

}  // namespace

void UpdateControlBoards(QMainWindow& window) {
  BoardWindows().window = &window;
  PlaceBoards();
  // Only boards that the options ask for are refreshed; a hidden one is refreshed when it is next
  // updated or switches panels.
  for (int board = 0; board < 2; ++board) {
    TControlBoard* made = BoardWindows().boards[static_cast<std::size_t>(board)].data();
    if (made && BoardWanted(board)) made->RefreshActivePanel();
  }
}

void InstallControlBoards(QMainWindow& window) {
  BoardWindows().window = &window;
  TControlBoardHooks hooks;
  // The hooks look the boards up on each call and capture nothing, so they keep working when a
  // board is made later or has been destroyed.
  hooks.layout = [](int board) { LayOutBoard(board); };
  hooks.showPanel = [](int board, int panel) {
    // The board may not exist yet when a panel is asked for, so it is placed before ShowPanel is
    // called.
    PlaceBoards();
    if (TControlBoard* made = BoardWindows().boards[static_cast<std::size_t>(board & 1)].data())
      made->ShowPanel(panel);
  };
  hooks.repaintActivePanel = [](int board) {
    if (TControlBoard* made = BoardWindows().boards[static_cast<std::size_t>(board & 1)].data()) {
      made->update();
      made->Host(made->ActivePanel()).update();
    }
  };
  hooks.repaintMainWindow = [] {
    PlaceBoards();
    if (QMainWindow* shown = BoardWindows().window.data()) shown->update();
  };
  SetControlBoardHooks(std::move(hooks));
  // New colours or button sizes: the boards are laid out again, which also
  // gives the active panels their colours.
  if (BoardWindows().colourWatch < 0) {
    BoardWindows().colourWatch = WatchBarColours([] {
      for (const QPointer<TControlBoard>& board : BoardWindows().boards)
        if (board && board->isVisible()) board->Layout();
    });
  }
}

void ReleaseControlBoards() {
  // The hooks go first, so no request arrives while the record is being emptied. The watch has to
  // be ended before the reset, which would lose its number. Clearing the record deletes no
  // widgets, as the docks belong to the main window.
  SetControlBoardHooks({});
  if (BoardWindows().colourWatch >= 0) UnwatchBarColours(BoardWindows().colourWatch);
  BoardWindows() = {};
}

}  // namespace qm
