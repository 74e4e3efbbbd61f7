/*
 * Lets the user switch toolbars on and off, set their look and see the commands offered for them,
 * with changes written straight to the active settings. The controls report to ControlChange,
 * which updates the settings, rebuilds the toolbars and, where needed, has Refresh set the
 * controls from the settings again; refreshing_ stops those updates from coming back as user
 * actions. ChangePending and SelectBarPending just note work, which ApplyPendingChanges carries
 * out later. The constructor takes a snapshot of the toolbars, and Close puts it back unless the
 * window was accepted.
 */
#include "dialogs/CustomizeToolbarsDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/DocumentBarCommands.h"
#include "ui/commands/MenuRules.h"
#include "ui/dialogs/Forms.h"
#include "ui/commands/ViewCommands.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/toolbars/ToolBand.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {

namespace {

// The classic toolbar shares its number with the first custom toolbar, so the id alone does not
// tell them apart; the code that treats it specially tests the style as well.
constexpr int kClassicToolbar = kFirstCustomToolbar;
// Both ends are included, which makes 20 context toolbars.
constexpr int kFirstContextToolbar = 10;
constexpr int kLastContextToolbar = 29;
// The value of the second document bar byte that stands for embedded; the first byte tells whether
// the bar is shown.
constexpr std::uint8_t kDocBarEmbedded = 0;
constexpr std::uint32_t kCustomizeToolbarsHelp = 38000;

// The "More Options" items: command and caption.
struct TMoreOption {
  std::int32_t command;
  // Null marks a separator, and the command is then not used.
  const char* caption;
};
// 1502 to 1504 must stay consecutive, because OptionChange stores their distance from 1502 as the
// tooltip style.
constexpr TMoreOption kMoreOptions[] = {
    {1500, "&Compact button spacing"},
    {1501, "Toolbar &names"},
    {1506, "Show &previews"},
    {0, nullptr},
    {1502, "&Brief tooltips"},
    {1503, "&Advanced tooltips"},
    {1504, "Brief tooltips, then advanced tooltips after &delay"},
};

// Qt::UserRole itself holds the toolbar id, so the fixed mark takes the role after it.
constexpr int kFixedRole = Qt::UserRole + 1;

// Draws an item that cannot be switched off as disabled, while it stays
// selectable.
class TFixedItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // Changes the painting only: the item's own flags are left alone, which is why it can still be
  // selected.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(kFixedRole).toBool()) option->state &= ~QStyle::State_Enabled;
  }
};

// Debug messages are off unless a logging rule turns them on, and LogPlaces then does no work.
Q_LOGGING_CATEGORY(lcCustomizeToolbars, "quilmere.window", QtInfoMsg)

QString PlaceOf(const QWidget& widget, QPoint point) {
  const QPoint global = widget.mapToGlobal(point);
  return QStringLiteral("%1,%2").arg(global.x()).arg(global.y());
}

// The window deletes itself when closed, which sets this pointer to null, so the next
// ShowCustomizeToolbars makes a new window.
QPointer<TCustomizeToolbarsForm>& OpenForm() {
  static QPointer<TCustomizeToolbarsForm> form;
  return form;
}

// Turns a design rectangle into pixels by scaling position and size with the UI font.
QRect Units(int x, int y, int w, int h) {
  return {ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(w), ScaleByUIFont(h)};
}

// The same id can have two captions: under the classic style kClassicToolbar stands for the whole
// set, otherwise it goes by its own name.
QString ToolbarCaption(int toolbar, std::uint8_t style) {
  if (toolbar == kClassicToolbar && style == kClassicToolbarsSet)
    return QStringLiteral("Classic toolbars");
  // A line break inside a name shows as a blank.
  return QString::fromStdString(UiText(ToolbarNameText(toolbar))).replace(u'\r', u' ');
}

// A reference to the live options, so a write through it takes effect without a separate save into
// them. Byte 0 is the shown flag, byte 1 the placement.
TOptionBytes& DocBarBytes() { return GetConfigMan().Options().view.documentBar; }

// Both bytes count: a document bar that is shown but placed elsewhere is listed as off.
bool DocumentBarEmbedded() {
  const auto& bytes = DocBarBytes();
  return bytes[0] != 0 && bytes[1] == kDocBarEmbedded;
}

bool OnTheBar(std::span<const std::int32_t> buttons, std::int32_t command) {
  return std::find(buttons.begin(), buttons.end(), command) != buttons.end();
}

}  // namespace

// ---- The rules of the lists ----

std::vector<int> ListedToolbars(std::uint8_t style, bool contextToolbars) {
  // The order built here is the row order of the list. Without context toolbars the classic style
  // gives 2 rows and the other 12; with them it is 22 and 32.
  std::vector<int> listed;
  if (style == kClassicToolbarsSet) {
    listed.push_back(kClassicToolbar);
  } else {
    for (int id = 0; id <= 9; ++id) listed.push_back(id);
  }
  if (contextToolbars) {
    for (int id = kFirstContextToolbar; id <= kLastContextToolbar; ++id) listed.push_back(id);
  }
  if (style != kClassicToolbarsSet) listed.push_back(kHelpToolbar);
  listed.push_back(kDocumentBarToolbar);
  return listed;
}

// The document bar is not looked up in the turned-off list, so the caller passes its state in. The
// classic toolbar is reported as fixed whatever the settings say.
TListedState ListedToolbarState(const TToolbarSettings& settings, std::uint8_t style, int toolbar,
                                bool documentBarEmbedded) {
  if (toolbar == kDocumentBarToolbar)
    return documentBarEmbedded ? TListedState::kOn : TListedState::kOff;
  if (toolbar == kClassicToolbar && style == kClassicToolbarsSet) return TListedState::kOnFixed;
  return settings.IsTurnedOff(toolbar) ? TListedState::kOff : TListedState::kOn;
}

// Brings the turned-off list in line with the checks and tells whether anything differed. The list
// must be sorted, since it is searched by halving, and inserting at the found place keeps it so:
// with {3, 7} and toolbar 5 unchecked, the search stops at 7 and the list becomes {3, 5, 7}.
bool ApplyListedChecks(TToolbarSettings& settings, std::uint8_t style,
                       const std::vector<TListedCheck>& checks) {
  bool changed = false;
  for (const TListedCheck& check : checks) {
    // The document bar lives in the view options; ListChange deals with it.
    if (check.toolbar == kDocumentBarToolbar) continue;
    // Under the classic style its toolbar counts as on even when the check says off, so it cannot
    // end up in the turned-off list here.
    const bool on = check.on || (check.toolbar == kClassicToolbar && style == kClassicToolbarsSet);
    auto& off = settings.turnedOff;
    const auto at = std::lower_bound(off.begin(), off.end(), check.toolbar);
    const bool wasOff = at != off.end() && *at == check.toolbar;
    // The check agrees with the settings already, so neither the list nor the changed flag is
    // touched.
    if (on == !wasOff) continue;
    if (on) {
      off.erase(at);
    } else {
      off.insert(at, check.toolbar);
    }
    changed = true;
  }
  // The flag is raised but not lowered, because earlier changes to the settings still count.
  if (changed) settings.changed = true;
  return changed;
}

// Lists what can be offered for a toolbar: the category's commands in their order, less those
// already on the bar and repeats, followed by the separator and the row break.
std::vector<std::int32_t> AvailableToolbarCommands(const TToolbarSettings& settings, int toolbar,
                                                   int category) {
  std::vector<std::int32_t> available;
  const std::span<const std::int32_t> onBar = settings.Buttons(toolbar);
  for (const std::int32_t command : ToolbarCommands(category)) {
    // A zero ends the category's list, even if more entries follow.
    if (command == 0) break;
    if (OnTheBar(onBar, command) || OnTheBar(available, command)) continue;
    // A command with neither a glyph nor a box of its own is left out.
    if (GlyphIndexOfCommand(command) > 0 || IsToolbarBox(command)) available.push_back(command);
  }
  // These two are added without looking at the bar, so they stay on offer after being used, and
  // the result is not empty even when the bar holds the whole category.
  available.push_back(kToolbarSeparator);
  available.push_back(kToolbarRowBreak);
  return available;
}

// Keeps the sets together with the active style, because the user can switch styles and change
// both while the window is open.
TToolbarsSnapshot TakeToolbarsSnapshot() {
  TToolbarsSnapshot snapshot;
  snapshot.sets = ToolbarSets();
  snapshot.style = ActiveToolbarSettings().setNumber;
  snapshot.documentBarShown = DocBarBytes()[0];
  snapshot.documentBarPlacement = DocBarBytes()[1];
  return snapshot;
}

// The sets go back first, so that the style is then selected on the restored ones. This rebuilds
// nothing itself; Close asks for that afterwards.
void RestoreToolbarsSnapshot(const TToolbarsSnapshot& snapshot) {
  ToolbarSets() = snapshot.sets;
  SetToolbarStyle(snapshot.style);
  DocBarBytes()[0] = snapshot.documentBarShown;
  DocBarBytes()[1] = snapshot.documentBarPlacement;
}

// ---- The window ----

TCustomizeToolbarsForm::TCustomizeToolbarsForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      opened_(TakeToolbarsSnapshot()),
      ownerState_(owner ? owner->windowState() : Qt::WindowNoState),
      ownerGeometry_(owner ? owner->geometry() : QRect()),
      owner_(owner) {
  setObjectName(QStringLiteral("CustomizeToolbarsForm"));
  // Closing destroys the object, so a pointer to the form must not be kept across a close;
  // OpenForm holds a QPointer for this reason.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Customize Toolbars"));
  // The owner's state and geometry were saved in the initialiser list, before this changes them,
  // and Close uses them to undo it.
  if (owner_ && !owner_->isMaximized()) owner_->showMaximized();
  // Registered before the first Rebuild, so that the toolbars are already built with this window
  // in charge of customizing.
  InstallToolbarCustomizing(this);
  BuildControls();
  Refresh();
  if (const QScreen* screen = owner_ ? owner_->screen() : QGuiApplication::primaryScreen()) {
    const QRect work = screen->availableGeometry();
    // Centred at the bottom of the work area. QRect::bottom() is one less than top plus height,
    // hence the + 1: a work area 1040 high from 0 and a frame 530 high give 1039 + 1 - 530 = 510.
    move(work.left() + (work.width() - width()) / 2, work.bottom() + 1 - frameGeometry().height());
  }
  Rebuild();
  // From here on signals from the controls count as user actions.
  refreshing_ = false;
}

TCustomizeToolbarsForm::~TCustomizeToolbarsForm() {
  // Close has normally cleared this already, and another window may have been registered since, so
  // it is cleared only if it is still this one.
  if (ToolbarCustomizing() == this) InstallToolbarCustomizing(nullptr);
}

// Creates the controls at fixed design positions without reading the settings; Refresh fills in
// the values. Handlers do no work of their own but name the event to ControlChange.
void TCustomizeToolbarsForm::BuildControls() {
  resize(ScaleByUIFont(621), ScaleByUIFont(500));
  bandBtn_ = new QRadioButton(QStringLiteral("Tool b&ands"), this);
  bandBtn_->setObjectName(QStringLiteral("BandBtn"));
  bandBtn_->setGeometry(Units(12, 10, 183, 20));
  classicBtn_ = new QRadioButton(QStringLiteral("C&lassic toolbars"), this);
  classicBtn_->setObjectName(QStringLiteral("ClassicBtn"));
  classicBtn_->setGeometry(Units(12, 32, 183, 20));
  // The clicked signal comes from the user and not from setChecked, so Refresh can set the buttons
  // without raising it.
  connect(bandBtn_, &QRadioButton::clicked, this, [this] { ControlChange(TEvent::kStyle); });
  connect(classicBtn_, &QRadioButton::clicked, this, [this] { ControlChange(TEvent::kStyle); });

  auto* listLbl = new QLabel(QStringLiteral("&Enabled toolbars:"), this);
  listLbl->setGeometry(Units(12, 60, 183, 18));
  enabledList_ = new QListWidget(this);
  enabledList_->setObjectName(QStringLiteral("EnabledListBox"));
  enabledList_->setGeometry(Units(12, 78, 183, 240));
  enabledList_->setItemDelegate(new TFixedItemDelegate(enabledList_));
  listLbl->setBuddy(enabledList_);
  // A changed check and a changed selection share one event; ListChange compares with the settings
  // and finds nothing to do when just the selection moved.
  connect(enabledList_, &QListWidget::itemChanged, this, [this] { ControlChange(TEvent::kList); });
  connect(enabledList_, &QListWidget::currentRowChanged, this,
          [this] { ControlChange(TEvent::kList); });
  contextChk_ = new QCheckBox(QStringLiteral("customize conte&xt toolbars"), this);
  contextChk_->setObjectName(QStringLiteral("CustomizeContextChkBx"));
  contextChk_->setGeometry(Units(12, 322, 183, 20));
  connect(contextChk_, &QCheckBox::clicked, this, [this] { ControlChange(TEvent::kContext); });

  auto* sizeLbl = new QLabel(QStringLiteral("Button &size:"), this);
  sizeLbl->setGeometry(Units(12, 352, 100, 22));
  sizeCmb_ = new QComboBox(this);
  sizeCmb_->setObjectName(QStringLiteral("BtnSizeCmbBx"));
  sizeCmb_->addItems({QStringLiteral("Small"), QStringLiteral("Normal"), QStringLiteral("Large")});
  sizeCmb_->setGeometry(Units(115, 352, 80, 22));
  sizeLbl->setBuddy(sizeCmb_);
  connect(sizeCmb_, &QComboBox::activated, this, [this] { ControlChange(TEvent::kButtonSize); });
  rowLbl_ = new QLabel(QStringLiteral("Command &rows:"), this);
  rowLbl_->setGeometry(Units(12, 382, 100, 22));
  rowEdt_ = new QSpinBox(this);
  rowEdt_->setObjectName(QStringLiteral("RowEdt"));
  // Set before the signal is connected, because raising the minimum to 1 moves the value from its
  // initial 0 and would otherwise report a change.
  rowEdt_->setRange(1, 5);
  rowEdt_->setGeometry(Units(115, 382, 80, 22));
  rowLbl_->setBuddy(rowEdt_);
  // Unlike clicked or activated, valueChanged is also raised by setValue, so this handler relies
  // on refreshing_ while Refresh runs.
  connect(rowEdt_, &QSpinBox::valueChanged, this, [this] { ControlChange(TEvent::kRows); });
  auto* brightLbl = new QLabel(QStringLiteral("Icon &brightness:"), this);
  brightLbl->setGeometry(Units(12, 412, 100, 22));
  brightness_ = new QSlider(Qt::Horizontal, this);
  brightness_->setObjectName(QStringLiteral("BrightnessTrackBar"));
  brightness_->setRange(0, 4);
  brightness_->setPageStep(1);
  brightness_->setTickPosition(QSlider::TicksBelow);
  brightness_->setGeometry(Units(115, 410, 80, 30));
  brightLbl->setBuddy(brightness_);
  connect(brightness_, &QSlider::valueChanged, this,
          [this] { ControlChange(TEvent::kBrightness); });

  const auto info = [this](const char* text, int y) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setGeometry(Units(207, y, 402, 18));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
  };
  info2_ = info("To resize the toolbar, grab && drag its red border.", 10);
  info3_ = info("Use drag && drop to reorder icons on the toolbar.", 30);
  info4_ = info("Drag icon off the toolbar to remove command from the toolbar.", 50);
  info5_ = info("Use the list of available commands to grab and drag icons onto the toolbar.", 70);
  // Twice the height of the other hints, leaving room for the text to wrap to a second line.
  info5_->resize(info5_->width(), ScaleByUIFont(36));
  for (QLabel* label : InfoLabels()) label->setTextFormat(Qt::PlainText);
  // Plain text keeps "&&" doubled; the captions mean a single ampersand.
  for (QLabel* label : InfoLabels()) label->setText(label->text().replace("&&", "&"));

  catLbl_ = new QLabel(QStringLiteral("Command &category:"), this);
  catLbl_->setGeometry(Units(207, 170, 128, 22));
  catCmb_ = new QComboBox(this);
  catCmb_->setObjectName(QStringLiteral("CatCmbBx"));
  catCmb_->setGeometry(Units(337, 170, 180, 22));
  catLbl_->setBuddy(catCmb_);
  for (int id = 0; id < kSetToolbarCount; ++id) {
    // The skipped ids leave gaps, so an entry's index is not its toolbar id; the id is stored as
    // item data and read from there.
    if (id == 7 || id == 8 || id == 9 || id == kDocumentBarToolbar) continue;
    catCmb_->addItem(ToolbarCaption(id, kToolBandsSet), id);
  }
  catCmb_->setCurrentIndex(0);
  connect(catCmb_, &QComboBox::activated, this, [this] { ControlChange(TEvent::kCategory); });
  cmdLbl_ = new QLabel(QStringLiteral("Available commands:"), this);
  cmdLbl_->setGeometry(Units(207, 207, 200, 18));
  available_ = new TCommandBar(this);
  available_->setObjectName(QStringLiteral("AvailableCommands"));
  available_->setGeometry(Units(207, 225, 402, 223));

  moreBtn_ = new QToolButton(this);
  moreBtn_->setObjectName(QStringLiteral("MoreBtn"));
  moreBtn_->setText(QStringLiteral("More Options"));
  moreBtn_->setAutoRaise(true);
  moreBtn_->setGeometry(Units(12, 462, 110, 26));
  moreMenu_ = new QMenu(this);
  for (const TMoreOption& option : kMoreOptions) {
    if (!option.caption) {
      moreMenu_->addSeparator();
      continue;
    }
    QAction* action = moreMenu_->addAction(QString::fromUtf8(option.caption));
    action->setCheckable(true);
    // Refresh reads the command back from here to set the check mark.
    action->setData(option.command);
    // The command is captured as a copy, since the loop variable is gone when the action is
    // triggered.
    connect(action, &QAction::triggered, this,
            [this, command = option.command] { ControlChange(TEvent::kOption, command); });
  }
  connect(moreBtn_, &QToolButton::clicked, this, [this] {
    moreMenu_->popup(moreBtn_->mapToGlobal(QPoint(0, moreBtn_->height())));
  });

  defBtn_ = new QPushButton(QStringLiteral("Restore &Default"), this);
  defBtn_->setObjectName(QStringLiteral("DefBtn"));
  defBtn_->setGeometry(Units(207, 462, 110, 26));
  connect(defBtn_, &QPushButton::clicked, this, [this] { ControlChange(TEvent::kRestore); });
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setGeometry(Units(453, 462, 75, 26));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  cancel->setGeometry(Units(534, 462, 75, 26));
  connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
}

// Looked up anew on each call, because SetToolbarStyle changes which set is active. A reference
// kept across a style change would go on pointing at the old set.
TToolbarSettings& TCustomizeToolbarsForm::Settings() const { return ActiveToolbarSettings(); }
std::uint8_t TCustomizeToolbarsForm::Style() const { return Settings().setNumber; }

const TCommandBar* TCustomizeToolbarsForm::AvailableCommands() const { return available_; }

// Sets the controls from the settings and works out which bar is being customized. The list comes
// first, as customized_ depends on its selection, and the hints and available commands depend on
// customized_.
void TCustomizeToolbarsForm::Refresh() {
  // The earlier value is put back at the end instead of false, so a call made during the
  // constructor does not let signals through too early.
  const bool wasRefreshing = std::exchange(refreshing_, true);
  const TToolbarSettings& settings = Settings();
  bandBtn_->setChecked(Style() == kToolBandsSet);
  classicBtn_->setChecked(Style() == kClassicToolbarsSet);
  RefreshEnabledList();
  const QListWidgetItem* selected = enabledList_->currentItem();
  // A selected bar that is switched off cannot be customized, so it gives -1 just as no selection
  // does.
  customized_ = selected && selected->checkState() == Qt::Checked ? selected->data(Qt::UserRole).toInt()
                                                                  : -1;
  // The hint about resizing is left out for the Help toolbar while no toolbars are at the side.
  info2_->setVisible(customized_ >= 0 &&
                     !(customized_ == kHelpToolbar && ToolbarsAtSide() == 0));
  const bool commandsOffered = customized_ >= 0 && customized_ != kDocumentBarToolbar;
  for (QLabel* label : {info3_, info4_, info5_}) label->setVisible(commandsOffered);
  RefreshAvailableCommands();
  contextChk_->setChecked(settings.customizeContextToolbars);
  sizeCmb_->setCurrentIndex(settings.buttonSize);
  rowEdt_->setValue(settings.commandRows);
  brightness_->setValue(settings.iconBrightness);
  for (QAction* action : moreMenu_->actions()) {
    if (!action->isSeparator()) action->setChecked(ToolbarCheckState(action->data().toInt()) != 0);
  }
  // There is something to restore only once the active set has been changed.
  defBtn_->setEnabled(settings.changed);
  refreshing_ = wasRefreshing;
  LogPlaces();
}

// Where the controls stand on the screen, for the checks that drive the
// window with the mouse.
void TCustomizeToolbarsForm::LogPlaces() const {
  // Positions on the screen mean nothing while the window is hidden, and without debug logging the
  // text would be built for nothing.
  if (!lcCustomizeToolbars().isDebugEnabled() || !isVisible()) return;
  QString line = QStringLiteral("customize toolbars: customised %1;").arg(customized_);
  for (const QWidget* control : std::initializer_list<const QWidget*>{
           bandBtn_, classicBtn_, defBtn_, findChild<QPushButton*>("OKBtn"),
           findChild<QPushButton*>("CancelBtn")}) {
    // A radio button takes clicks on its circle and caption only.
    const QPoint inside = qobject_cast<const QRadioButton*>(control)
                              ? QPoint(control->height() / 2, control->height() / 2)
                              : control->rect().center();
    line += QStringLiteral(" %1 at %2").arg(control->objectName(), PlaceOf(*control, inside));
  }
  line += QStringLiteral("; list:");
  for (int row = 0; row < enabledList_->count(); ++row) {
    const QListWidgetItem* item = enabledList_->item(row);
    const QRect place = enabledList_->visualItemRect(item);
    // A row is written as its id, + or - for the check, its centre, and a point meant for the
    // check box: half the row height plus 2 from the left, so 12 pixels in for a row 20 high.
    line += QStringLiteral(" %1%2 at %3 check at %4")
                .arg(item->data(Qt::UserRole).toInt())
                .arg(item->checkState() == Qt::Checked ? QStringLiteral("+") : QStringLiteral("-"))
                .arg(PlaceOf(*enabledList_->viewport(), place.center()))
                .arg(PlaceOf(*enabledList_->viewport(),
                             QPoint(place.left() + place.height() / 2 + 2, place.center().y())));
  }
  line += QStringLiteral("; available:");
  if (available_->isVisible()) {
    for (const TBarItem& item : available_->Items()) {
      // Entries without a button or with a tag of 0 or below are not commands that can be named in
      // the log.
      if (!item.button || item.button->tag <= 0) continue;
      line += QStringLiteral(" %1 at %2").arg(item.button->tag)
                  .arg(PlaceOf(*available_, item.button->bounds.center()));
    }
  }
  qCDebug(lcCustomizeToolbars).noquote() << line;
}

void TCustomizeToolbarsForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window manager places the window after it is shown.
  QTimer::singleShot(300, this, [this] { LogPlaces(); });
}

// The list is made again only when its items or checks differ, so that the
// selection and the scroll position stay where the user left them.
void TCustomizeToolbarsForm::RefreshEnabledList() {
  const std::uint8_t style = Style();
  const std::vector<int> listed = ListedToolbars(style, Settings().customizeContextToolbars);
  // Compares id, check and caption row by row. The caption matters because the classic toolbar
  // keeps its id but changes its name with the style.
  const auto matches = [&] {
    if (enabledList_->count() != static_cast<int>(listed.size())) return false;
    for (int row = 0; row < enabledList_->count(); ++row) {
      const QListWidgetItem& item = *enabledList_->item(row);
      const int id = listed[static_cast<std::size_t>(row)];
      const TListedState state = ListedToolbarState(Settings(), style, id, DocumentBarEmbedded());
      if (item.data(Qt::UserRole).toInt() != id ||
          (item.checkState() == Qt::Checked) != (state != TListedState::kOff) ||
          item.text() != ToolbarCaption(id, style))
        return false;
    }
    return true;
  };
  if (matches()) return;
  // Clearing, filling and selecting would otherwise raise the list's signals for changes the user
  // did not make.
  const QSignalBlocker blocker(enabledList_);
  // Row and scroll position have to be read before clear() loses them.
  const int previous = enabledList_->currentRow();
  const int scrolled = enabledList_->verticalScrollBar() ? enabledList_->verticalScrollBar()->value()
                                                          : 0;
  enabledList_->clear();
  int firstOn = -1;
  for (const int id : listed) {
    auto* item = new QListWidgetItem(ToolbarCaption(id, style), enabledList_);
    item->setData(Qt::UserRole, id);
    const TListedState state = ListedToolbarState(Settings(), style, id, DocumentBarEmbedded());
    item->setCheckState(state == TListedState::kOff ? Qt::Unchecked : Qt::Checked);
    // The classic toolbar cannot be switched off; it shows greyed but can
    // still be chosen for customising.
    if (state == TListedState::kOnFixed) {
      // Without this flag a click no longer changes the check, while the check mark itself stays
      // visible.
      item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
      item->setData(kFixedRole, true);
    }
    // The item was appended by its constructor, so its row is the last one.
    if (state != TListedState::kOff && firstOn < 0) firstOn = enabledList_->count() - 1;
  }
  // The old row number is kept if it still exists, else the first switched-on bar is taken. Going
  // from row 5 of the tool bands to a classic list of 2 rows selects row 0, the classic toolbar.
  const int wanted = previous >= 0 && previous < enabledList_->count() ? previous
                     : firstOn >= 0                                     ? firstOn
                                                                        : 0;
  enabledList_->setCurrentRow(wanted);
  // Done last, since selecting a row can scroll the list by itself.
  enabledList_->verticalScrollBar()->setValue(scrolled);
}

void TCustomizeToolbarsForm::RefreshAvailableCommands() {
  const bool offered = customized_ >= 0 && customized_ != kDocumentBarToolbar;
  // Custom toolbars have no commands of their own to offer, so just these let the user choose a
  // category; other bars use their own id as the category.
  const bool custom = customized_ >= kFirstCustomToolbar && customized_ <= 9;
  catLbl_->setVisible(offered && custom);
  catCmb_->setVisible(offered && custom);
  cmdLbl_->setVisible(offered);
  available_->setVisible(offered);
  if (!offered) {
    availableList_.clear();
    return;
  }
  if (custom && catCmb_->currentIndex() < 0) catCmb_->setCurrentIndex(0);
  const int category = custom ? catCmb_->currentData().toInt() : customized_;
  availableList_ = AvailableToolbarCommands(Settings(), customized_, category);
  std::vector<std::int32_t> list = availableList_;
  // The closing zero goes on the copy, so availableList_ holds nothing but what is really on
  // offer.
  list.push_back(0);
  BuildCommandBar(*available_, list, 0, kBuildPlainList | kBuildKeepSize, customized_,
                  kUnlimitedRows, available_->width());
  // The Help toolbar takes nothing from the list.
  if (customized_ == kHelpToolbar) {
    for (const TBarItem& item : available_->Items()) {
      if (item.button) item.button->draggable = false;
    }
  }
  available_->update();
}

// Takes all user actions on the controls. A case writes the settings and leaves by break to have
// the toolbars rebuilt, or by return when nothing is to change.
void TCustomizeToolbarsForm::ControlChange(TEvent event, std::int32_t option) {
  // Refresh sets controls whose signals lead back here; without this test they would be written to
  // the settings and rebuild the toolbars again.
  if (refreshing_) return;
  TToolbarSettings* settings = &Settings();
  bool refresh = true;
  switch (event) {
    case TEvent::kStyle: {
      const std::uint8_t style = classicBtn_->isChecked() ? kClassicToolbarsSet : kToolBandsSet;
      // Clicking the style that is already active must not cause a rebuild.
      if (style == Style()) return;
      SetToolbarStyle(style);
      break;
    }
    case TEvent::kList:
      ListChange();
      break;
    case TEvent::kContext:
      settings->customizeContextToolbars = contextChk_->isChecked();
      settings->changed = true;
      break;
    // The category is no setting: the Refresh below fills the available commands again, and the
    // changed flag stays as it is.
    case TEvent::kCategory:
      break;
    case TEvent::kButtonSize:
      // The combo box gives -1 when nothing is selected, which would become 255 in a byte; the
      // clamp makes it 0.
      settings->buttonSize = static_cast<std::uint8_t>(std::clamp(sizeCmb_->currentIndex(), 0, 2));
      settings->changed = true;
      break;
    case TEvent::kOption:
      OptionChange(option);
      break;
    case TEvent::kRows:
      settings->commandRows = static_cast<std::uint8_t>(rowEdt_->value());
      settings->changed = true;
      // The spin box shows the new value already, so the controls need not be set again.
      refresh = false;
      break;
    case TEvent::kBrightness:
      settings->iconBrightness = static_cast<std::uint8_t>(brightness_->value());
      settings->changed = true;
      // Refresh is skipped here, so the available commands are repainted on their own to show the
      // new brightness.
      available_->update();
      refresh = false;
      break;
    case TEvent::kRestore:
      if (UserInterface().MessageBox(
              "Do you want to restore the original toolbar settings of Quilmere?",
              TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes)
        return;
      RestoreDefaults();
      break;
  }
  // Needed here because the rows and brightness cases do not reach Refresh. The settings are
  // looked up again, as the style case may have made another set active.
  defBtn_->setEnabled(Settings().changed);
  Rebuild();
  if (refresh) Refresh();
  // Comes after the rebuild, because it needs the band as it now stands.
  if (event == TEvent::kList) BringSelectedBarIntoView();
}

// Reads the whole list instead of a single row, so it serves checks and selection alike. Toolbars
// go to the settings, the document bar to the view options.
void TCustomizeToolbarsForm::ListChange() {
  std::vector<TListedCheck> checks;
  bool documentBarOn = false;
  for (int row = 0; row < enabledList_->count(); ++row) {
    const QListWidgetItem& item = *enabledList_->item(row);
    const int id = item.data(Qt::UserRole).toInt();
    const bool on = item.checkState() == Qt::Checked;
    if (id == kDocumentBarToolbar) documentBarOn = on;
    checks.push_back({id, on});
  }
  ApplyListedChecks(Settings(), Style(), checks);
  const bool listsDocumentBar =
      std::any_of(checks.begin(), checks.end(),
                  [](const TListedCheck& c) { return c.toolbar == kDocumentBarToolbar; });
  // Leaving here when the document bar is unchanged avoids rebuilding it whenever a row is merely
  // selected.
  if (!listsDocumentBar || documentBarOn == DocumentBarEmbedded()) return;
  auto& bytes = DocBarBytes();
  if (documentBarOn) {
    bytes[0] = 1;
    bytes[1] = kDocBarEmbedded;
  } else if (opened_.documentBarPlacement != kDocBarEmbedded) {
    // Docked elsewhere when the window opened: it goes back there.
    bytes[1] = opened_.documentBarPlacement;
  } else {
    // It was embedded when the window opened, so there is no other place to return to and it is
    // hidden instead.
    bytes[0] = 0;
  }
  RequestDocBarRebuild();
}

// A band too narrow for all its bars scrolls to the chosen one, so that
// commands can be dropped on it.
void TCustomizeToolbarsForm::BringSelectedBarIntoView() const {
  const QListWidgetItem* selected = enabledList_->currentItem();
  TCommandBarBand* band = ToolBand();
  if (!selected || !band || !band->Built()) return;
  const int id = selected->data(Qt::UserRole).toInt();
  // The range is tested before the shift, which must not get a negative id. Toolbar 8, for
  // example, is visible if bit 256 of the mask is set.
  if (id < 0 || id >= kDocumentBarToolbar || (band->VisibleMask() & (1u << id)) == 0) return;
  band->BringIntoView(band->Bar(id));
}

// Flips or sets one option in the active set. The menu's own check marks are not trusted as the
// source: the setting decides, and Refresh then marks the tooltip style in force.
void TCustomizeToolbarsForm::OptionChange(std::int32_t command) {
  TToolbarSettings& settings = Settings();
  switch (command) {
    case 1500: {
      settings.compactButtonSpacing = !settings.compactButtonSpacing;
      // The spacing affects how wide bars need to be, so a width that has been set grows to fit
      // the widest switched-on bar. It does not shrink: 90 with defaults of 80 and 120 becomes
      // 120, and 130 stays 130.
      if (settings.sideWidth != 0) {
        for (int id = 0; id < kSetToolbarCount; ++id) {
          if (settings.IsTurnedOff(id)) continue;
          settings.sideWidth =
              std::max(settings.sideWidth, DefaultToolbarWidth(settings, id, ToolbarScreen()));
        }
      }
      break;
    }
    case 1501:
      settings.toolbarNames = !settings.toolbarNames;
      break;
    case 1502:
    case 1503:
    case 1504:
      // Gives 0, 1 or 2; command 1503 is stored as 1.
      settings.tooltipStyle = static_cast<std::uint8_t>(command - 1502);
      break;
    case 1506:
      settings.showPreviews = !settings.showPreviews;
      break;
    default:
      // An unknown command leaves the changed flag alone.
      return;
  }
  settings.changed = true;
}

// Resets the active set only. The document bar goes back to how it was when the window opened, not
// to a default.
void TCustomizeToolbarsForm::RestoreDefaults() {
  Settings().Reset(ToolbarScreen());
  DocBarBytes()[0] = opened_.documentBarShown;
  DocBarBytes()[1] = opened_.documentBarPlacement;
  RequestDocBarRebuild();
}

void TCustomizeToolbarsForm::Rebuild() {
  // This rebuild covers any change noted by ChangePending, so it need not be done a second time.
  rebuildPending_ = false;
  RebuildToolbars();
  CommandContext().RequestUiUpdate();
}

// The number stored is a count of rows for that bar, with 0 meaning that the user has set none. A
// bar number outside the set is ignored.
void TCustomizeToolbarsForm::SetBarWidth(int bar, std::int32_t rows) {
  if (bar < 0 || bar >= kSetToolbarCount) return;
  Settings().userRowCounts[static_cast<std::size_t>(bar)] = rows;
  Settings().changed = true;
  Rebuild();
}

void TCustomizeToolbarsForm::ResetBarWidth(int bar) {
  if (bar < 0 || bar >= kSetToolbarCount) return;
  // A bar without a count of its own needs no rebuild and does not mark the settings as changed.
  if (Settings().userRowCounts[static_cast<std::size_t>(bar)] != 0) SetBarWidth(bar, 0);
}

// Only notes that a rebuild is due, so that several changes in a row end in one rebuild.
void TCustomizeToolbarsForm::ChangePending() {
  rebuildPending_ = true;
  CommandContext().RequestUiUpdate();
}

// There is room for one request: a later bar replaces an earlier one that has not been applied
// yet.
void TCustomizeToolbarsForm::SelectBarPending(int bar) {
  pendingBar_ = bar;
  CommandContext().RequestUiUpdate();
}

// Carries out what ChangePending and SelectBarPending noted. The result is false whether or not
// anything was done.
bool TCustomizeToolbarsForm::ApplyPendingChanges() {
  // Cleared before it is used, because selecting the row below runs ControlChange and asks for
  // another update, which must not find the same request again.
  const int pending = std::exchange(pendingBar_, -1);
  if (pending >= 0 && pending != customized_) {
    // A bar not listed (a context toolbar while they are not customised)
    // is not selected.
    for (int row = 0; row < enabledList_->count(); ++row) {
      if (enabledList_->item(row)->data(Qt::UserRole).toInt() != pending) continue;
      // If the row changes, its signal leads through ControlChange to Rebuild, which clears
      // rebuildPending_, so the step below does not rebuild again.
      enabledList_->setCurrentRow(row);
      break;
    }
  }
  if (rebuildPending_) {
    Rebuild();
    Refresh();
  }
  return false;
}

void TCustomizeToolbarsForm::Accept() {
  // The spin box holds only values in range, so the rows are always valid.
  accepted_ = true;
  Close();
}

void TCustomizeToolbarsForm::Cancel() { Close(); }

// The common end for OK, Cancel and the title bar's close button. Without accepted_ the snapshot
// is put back, so closing from the title bar counts as cancelling.
void TCustomizeToolbarsForm::Close() {
  // close() below raises closeEvent, which calls this again; the flag makes the second call do
  // nothing.
  if (closed_) return;
  closed_ = true;
  // Unregistered before RebuildToolbars, so that the toolbars are built for normal use again.
  InstallToolbarCustomizing(nullptr);
  if (!accepted_) {
    RestoreToolbarsSnapshot(opened_);
    RequestDocBarRebuild();
  }
  RebuildToolbars();
  // A window manager may place a window anew when it comes back from
  // maximised, so its place is given back too.
  if (owner_ && owner_->windowState() != ownerState_) {
    owner_->setWindowState(ownerState_);
    // The saved geometry applies to a normal window only; in other states the window system
    // decides the size.
    if (ownerState_ == Qt::WindowNoState) owner_->setGeometry(ownerGeometry_);
  }
  CommandContext().RequestUiUpdate();
  if (isVisible()) close();
}

void TCustomizeToolbarsForm::closeEvent(QCloseEvent* event) {
  Close();
  QWidget::closeEvent(event);
}

void TCustomizeToolbarsForm::keyPressEvent(QKeyEvent* event) {
  // The form is a plain QWidget, not a QDialog, so Escape has to be handled here.
  if (event->key() == Qt::Key_Escape) {
    Cancel();
    return;
  }
  if (event->key() == Qt::Key_F1) {
    OpenHelpTopic(kCustomizeToolbarsHelp);
    return;
  }
  QWidget::keyPressEvent(event);
}

// Null while no such window exists.
TCustomizeToolbarsForm* CustomizeToolbarsForm() { return OpenForm().data(); }

void ShowCustomizeToolbars() {
  QPointer<TCustomizeToolbarsForm>& open = OpenForm();
  // One window at a time: if it is already open, it is shown and brought to the front with its
  // unsaved changes intact.
  if (!open) {
    open = new TCustomizeToolbarsForm(MainWindow());
  }
  open->show();
  open->raise();
}

// Has to run before the command can open the window, as it fills in the function that
// ToolWindows() keeps for it.
void InstallCustomizeToolbars() { ToolWindows().customizeToolbars = [] { ShowCustomizeToolbars(); }; }

}  // namespace qm
