/*
 * Shows the program's Format Palette as a list in a side panel and passes clicks, moves and the
 * hint setting back to it. The list items are empty: their number follows the palette, and the
 * delegate draws each row straight from the palette's entry. User actions change the palette,
 * whose host hooks, set at installation, call Refresh to bring rows, highlight and buttons in
 * line. While Refresh runs, refreshing_ keeps the list's own signals from reaching the palette as
 * selections. Rows count from 0 and entries from 1, so a row is converted at each crossing. The
 * program's palette must exist before InstallFormatPalettePanel runs.
 */
#include "ui/windows/FormatPalettePanel.h"

#include <QCheckBox>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/Errors.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "layout/SelectionState.h"
#include "platform/gui/QtCanvas.h"
#include "program/OptionHooks.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/FormatPalette.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/windows/ControlBoard.h"
#include "ui/windows/FormatPaletteDrawing.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::int32_t kCmdPaletteToBrush = 15830;
constexpr std::int32_t kCmdApplyHighlightedFormat = 15835;
// The option flags' bit of "Popup descriptions" (off until the user sets it).
constexpr std::uint32_t kPaletteHintsFlag = 1u << 24;
constexpr int kPanelMargin = 4;
constexpr int kPanelButtonSide = 20;

class TPaletteItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    DrawPaletteItem(index.row() + 1, *painter, option.rect, 1, false,
                    selected && MouseMode() != kMouseModeFormatBrush);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), PaletteItemHeight()};
  }
};

// The boards show the panel; hidden boards are shown for it first.
void BringPalettePanelForward() { BringBoardPanelForward(kPanelFormatPalette); }

QToolButton* MakeMoveButton(QWidget* parent, Qt::ArrowType arrow, TUiText hint) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  button->setAutoRaise(true);
  // Clicking the button leaves the keyboard focus where it is.
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(QString::fromStdString(UiText(hint)));
  return button;
}

}  // namespace

bool PaletteHintsOn() {
  return (static_cast<std::uint32_t>(GetConfigMan().Options().general.flagsDefaultOff) &
          kPaletteHintsFlag) != 0;
}

void SetPaletteHintsOn(bool on) {
  // A reference into the live options: only this bit changes, and the unsigned copy keeps the bit
  // operations off a signed value.
  auto& flags = GetConfigMan().Options().general.flagsDefaultOff;
  auto bits = static_cast<std::uint32_t>(flags);
  bits = on ? bits | kPaletteHintsFlag : bits & ~kPaletteHintsFlag;
  flags = static_cast<std::int32_t>(bits);
}

// ---- The list ----

TFormatPalListBox::TFormatPalListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new TPaletteItemDelegate(this));
  // Lets the view measure one row for all; it holds because sizeHint gives the same height for
  // every entry.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QString TFormatPalListBox::HintAt(const QPoint& point) const {
  TFormatPalette* palette = ProgramFormatPalette();
  const QListWidgetItem* item = itemAt(point);
  if (!palette || !item || !PaletteHintsOn()) return {};
  TStyle& entry = palette->Entry(row(item) + 1);
  // The key follows the description in brackets, not on a line of its own.
  const std::int32_t key = std::exchange(entry.hotKey, 0);
  QString text = QString::fromStdString(entry.Describe(false, OptionsStyleDescription()));
  entry.hotKey = key;
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return QString::fromStdString(
      FormatCaptionWithHotKey(text.toStdString(), palette->EntryHotKey(row(item) + 1)));
}

bool TFormatPalListBox::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QListWidget::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QString hint = HintAt(help->pos());
  if (hint.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), hint, viewport());
  }
  // Handled in both cases, so the base class shows no tooltip of its own; an empty hint also takes
  // down the one still showing.
  return true;
}

// ---- The panel ----

TFormatPalManager::TFormatPalManager(TFormatPalette& palette, QWidget* parent)
    : TSidePanel(parent),
      palette_(palette),
      caption_(new QLabel(QStringLiteral("Formats:"), this)),
      list_(new TFormatPalListBox(this)),
      popupDescriptions_(new QCheckBox(QStringLiteral("Popup descriptions"), this)),
      moveUp_(MakeMoveButton(this, Qt::UpArrow, kTxtMoveHighlightedFormatUp)),
      moveDown_(MakeMoveButton(this, Qt::DownArrow, kTxtMoveHighlightedFormatDown)) {
  caption_->setFocusPolicy(Qt::NoFocus);
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { RowChanged(row); });
  connect(list_, &QListWidget::itemClicked, this, [this] { ListClicked(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { ListDoubleClicked(); });
  // clicked, unlike toggled, is not sent by setChecked, so Refresh can set the box without writing
  // the option back.
  connect(popupDescriptions_, &QCheckBox::clicked, this, [this](bool on) {
    SetPaletteHintsOn(on);
    // Called directly to lay the panel out again; the handler never looks at its event, so null
    // will do.
    resizeEvent(nullptr);
    list_->setFocus();
  });
  connect(moveUp_, &QToolButton::clicked, this, [this] { Move(-1); });
  connect(moveDown_, &QToolButton::clicked, this, [this] { Move(1); });
  ApplyColors();
  Refresh();
}

void TFormatPalManager::Refresh() {
  // Without this, clear() and setCurrentRow() below would come back through RowChanged and select
  // other entries in the palette.
  refreshing_ = true;
  const int count = palette_.EntryCount();
  // The rows are rebuilt only when their number changes. The row at the top is remembered first,
  // as clear() loses the scroll position, and restored if it still exists.
  if (list_->count() != count) {
    const int top = list_->indexAt(QPoint(0, 0)).row();
    list_->clear();
    for (int i = 0; i < count; ++i) list_->addItem(new QListWidgetItem());
    if (top >= 0 && top < count)
      list_->scrollToItem(list_->item(top), QAbstractItemView::PositionAtTop);
  }
  // A highlighted index of 0 gives row -1, which leaves the list without a current row and both
  // move buttons disabled.
  const int row = palette_.HighlightedIndex() - 1;
  list_->setCurrentRow(row);
  if (row >= 0) list_->scrollToItem(list_->item(row));
  popupDescriptions_->setChecked(PaletteHintsOn());
  moveUp_->setEnabled(row > 0);
  moveDown_->setEnabled(row >= 0 && row < count - 1);
  // Needed even when the rows stay the same: the items hold no data that could tell the view of an
  // entry's changed formats.
  list_->viewport()->update();
  refreshing_ = false;
}

void TFormatPalManager::ApplyColors() {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, platform::ToQColor(InterfaceColors().panelText));
  caption_->setPalette(colours);
  popupDescriptions_->setPalette(colours);
}

// Caption on top, list in the middle, check box and buttons below. With a margin of 4, a side of
// 20, a caption of 16 and a height of 300, the list runs from 24 to 272 and the box starts at 276.
void TFormatPalManager::resizeEvent(QResizeEvent*) {
  const int margin = ScaleByUIFont(kPanelMargin);
  const int side = ScaleByUIFont(kPanelButtonSide);
  const int captionHeight = caption_->sizeHint().height();
  caption_->setGeometry(margin, margin, width() - 2 * margin, captionHeight);
  const int listTop = 2 * margin + captionHeight;
  const int listBottom = height() - side - 2 * margin;
  // A panel too low for all its parts gives the list no height instead of a negative one.
  list_->setGeometry(0, listTop, width(), std::max(listBottom - listTop, 0));
  const QSize box = popupDescriptions_->sizeHint();
  const int boxTop = listBottom + margin;
  popupDescriptions_->setGeometry(margin, boxTop, box.width(), box.height());
  // Centres the buttons on the check box: a box 18 high at 276 puts buttons of 20 at 275.
  const int buttonTop = boxTop + (box.height() - side) / 2;
  moveDown_->setGeometry(width() - margin - side, buttonTop, side, side);
  moveUp_->setGeometry(width() - 2 * margin - 2 * side, buttonTop, side, side);
}

void TFormatPalManager::RowChanged(int row) {
  if (refreshing_) return;
  // No current row, -1, becomes 0, the palette's base style.
  palette_.Select(row + 1);
}

void TFormatPalManager::ListClicked() {
  const int entry = list_->currentRow() + 1;
  // Outside Format Brush mode a click needs nothing more, since RowChanged has already selected
  // the entry.
  if (entry < 1 || MouseMode() != kMouseModeFormatBrush) return;
  palette_.PickPaletteFormatForBrush(entry);
}

void TFormatPalManager::ListDoubleClicked() {
  // With no current row there is no format to use, and the double click only returns to the
  // document.
  if (list_->currentRow() < 0) {
    FocusActiveDocumentWindow();
    return;
  }
  // In this mode ListClicked has already picked the format.
  if (MouseMode() == kMouseModeFormatBrush) return;
  const TDoc* target = CommandTargetDoc();
  // With a selection the format is applied to it; without one, or without a target document, it
  // goes to the brush.
  ExecuteCommand(target && HasSelection(*target) ? kCmdApplyHighlightedFormat : kCmdPaletteToBrush);
}

void TFormatPalManager::Move(int step) {
  if (palette_.MoveSelected(step)) list_->setFocus();
}

// ---- Installation ----

TFormatPalManager* FormatPalettePanel() {
  // Null until the board has made the panel, so callers have to test the result.
  return dynamic_cast<TFormatPalManager*>(ExistingBoardPanel(kPanelFormatPalette));
}

void InstallFormatPalettePanel() {
  TFormatPalette* palette = ProgramFormatPalette();
  Check(palette != nullptr, "the Format Palette panel without the program's palette");
  SetBoardPanelMaker(kPanelFormatPalette, [](QWidget* board) -> TSidePanel* {
    // Looked up anew when the board asks for the panel, which may be long after installation.
    TFormatPalette* program = ProgramFormatPalette();
    Check(program != nullptr, "the Format Palette panel without the program's palette");
    return new TFormatPalManager(*program, board);
  });
  TFormatPaletteHost& host = palette->Host();
  // The hooks look for the panel at each call and do nothing while there is none, so they can be
  // set before it is made.
  host.entriesChanged = [] {
    if (TFormatPalManager* panel = FormatPalettePanel()) panel->Refresh();
  };
  host.showPanel = BringPalettePanelForward;
  host.focusList = [] {
    if (TFormatPalManager* panel = FormatPalettePanel()) panel->List().setFocus();
  };
  host.focusDocument = FocusActiveDocumentWindow;
}

}  // namespace qm
