// The character map of the symbol dialog.
#include "ui/controls/CharacterMap.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/text/UnicodeBlocks.h"
#include "platform/fonts/FontCharacters.h"
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// Draws a scrolling grid of character cells and lets the mouse, the keys and the scroll bar move
// through it. MeasureCells fills codes_ and has to run before there is a cell to select. It and
// the mouse and key handlers lead to Select, which finds the cell, scrolls it into view, tells the
// owner and places the enlarged preview. topRow_ and the scroll bar's position stand for the same
// row; syncScroll_ is cleared while the map itself moves the bar, so that ScrollChanged does not
// take that for the user's scrolling.
constexpr int kNormalHalfPoints = 32;
constexpr int kEnlargedHalfPoints = 54;
constexpr int kAutoScrollMs = 50;

// Rounds to the nearest pixel and never goes below 1: 32 half-points give (3072 + 72) / 144 = 21
// pixels, 54 give 36.
QFont CharMapFont(const std::u16string& family, int halfPoints) {
  QFont font(QString::fromStdU16String(family));
  // Half-points at 96 pixels an inch.
  font.setPixelSize(std::max(1, (halfPoints * 96 + 72) / 144));
  // Without merging, Qt does not borrow a missing character from another font, so a cell shows
  // what its own font has.
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

// Goes through UCS-4 because a code above 0xFFFF takes two UTF-16 units in a QString.
QString CharText(std::uint32_t code) {
  const char32_t character = code;
  return QString::fromUcs4(&character, 1);
}

// (room - used - 1) / 2 rounded half away from zero: where a character of
// `used` pixels starts in a cell of `room`.
int CentredOffset(int room, int used) {
  // Worked on the doubled value to stay in integers: room 29 and used 11 give 17, so 8.5 becomes
  // 9; used 31 gives -3, so -1.5 becomes -2 and the character starts left of its cell.
  const int twice = room - used - 1;
  return twice >= 0 ? (twice + 1) / 2 : -((-twice + 1) / 2);
}

}  // namespace

// ---- TCharPreview ----

TCharPreview::TCharPreview(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The size counts only while the window is hidden; during a drag the visible preview keeps its
// size and just changes its character.
void TCharPreview::ShowCharacter(std::uint32_t code, const QFont& font, QSize size) {
  code_ = code;
  font_ = font;
  ApplyGUIColors(*this);
  if (!isVisible()) resize(size);
  update();
}

void TCharPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Text));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setFont(font_);
  painter.drawText(rect(), Qt::AlignCenter, CharText(code_));
}

// ---- TCharMapScrollBar ----

TCharMapScrollBar::TCharMapScrollBar(QWidget* parent) : bar_(new TScrollBar95(Qt::Vertical, parent)) {
  QObject::connect(bar_, &QScrollBar::valueChanged, bar_, [this] {
    if (onChange) onChange();
  });
}

// With 20 rows and 5 visible the map passes 0, 19 and 5, and the bar runs from 0 to 15, the last
// top row. The inner max keeps the range valid when the page is larger than the range.
void TCharMapScrollBar::SetRange(int minimum, int maximum, int page) {
  minimum_ = minimum;
  maximum_ = maximum;
  page_ = page;
  bar_->SetPageSize(page);
  bar_->setRange(minimum, std::max(minimum, maximum - page + 1));
}

void TCharMapScrollBar::SetLargeChange(int change) {
  largeChange_ = change;
  bar_->SetLargeChange(change);
}

// ---- TCharMap ----

TCharMap::TCharMap(ICharMapOwner& owner, QWidget* parent)
    : QWidget(parent),
      owner_(owner),
      scrollBar_(this),
      cellWidth_(ScaleByUIFont(29)),
      cellHeight_(ScaleByUIFont(30)) {
  // Qt no longer clears the background before painting, so paintEvent has to cover the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  scrollBar_.onChange = [this] { ScrollChanged(); };
  // A pointer resting outside the map sends no move events, so the timer reads its position afresh
  // at each tick while a drag lasts.
  autoScroll_.setInterval(kAutoScrollMs);
  QObject::connect(&autoScroll_, &QTimer::timeout, this,
                   [this] { AutoScroll(mapFromGlobal(QCursor::pos())); });
  ApplyGUIColors(*this);
  AdjustSize();
}

// Padding or cutting the fonts to the number of codes lets both lists share one index. The codes
// reach codes_ only through MeasureCells, which must follow before cells are selected or painted.
void TCharMap::SetMixedCells(std::vector<std::uint32_t> codes, std::vector<std::u16string> fonts) {
  fonts.resize(codes.size());
  explicitCodes = std::move(codes);
  cellFonts_ = std::move(fonts);
}

// An index outside the list, or a single-font map, gets the map's own font name.
std::u16string TCharMap::CellFont(std::int32_t index) const {
  if (cellFonts_ && index >= 0 && static_cast<std::size_t>(index) < cellFonts_->size())
    return (*cellFonts_)[static_cast<std::size_t>(index)];
  return fontName;
}

// Has to be called again after columns or visibleRows change, since the size is fixed here. The
// extra pixel of height is the closing grid line: 5 rows of 30 need 151.
void TCharMap::AdjustSize() {
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int width = columns * cellWidth_ + bar + 3;
  const int height = visibleRows * cellHeight_ + 1;
  setFixedSize(width, height);
  scrollBar_.Bar().setGeometry(width - bar - 1, 0, bar, height);
}

// The order matters: the scroll bar is computed from the new codes, and the subset box is filled
// before Select picks an item in it. In an empty list selCode_ stays as it was, so a later font
// that has the character selects it again.
void TCharMap::MeasureCells() {
  normalFont_ = CharMapFont(fontName, kNormalHalfPoints);
  enlargedFont_ = CharMapFont(fontName, kEnlargedHalfPoints);
  normalHeight_ = QFontMetrics(normalFont_).height();
  enlargedHeight_ = QFontMetrics(enlargedFont_).height();
  codes_ = explicitCodes ? *explicitCodes : platform::FontCharacterCodes(Utf16ToUtf8(fontName));
  UpdateScrollBar();
  if (owner_.AllCharactersMap() == this) FillSubsets();
  if (codes_.empty()) {
    // Nothing is left to select: the dialog shows no code.
    selIndex_ = 0;
    owner_.ClearCode();
    owner_.UpdateButtons();
    update();
    return;
  }
  const bool kept = std::find(codes_.begin(), codes_.end(), selCode_) != codes_.end();
  const std::uint32_t code = kept ? selCode_ : codes_.front();
  const std::u16string font = kept ? selFont_ : CellFont(0);
  // The list changed under the selection: its index is looked up again.
  selCode_ = ~code;
  // A single-font map passes its current font name, because selFont_ may still name the font shown
  // before.
  Select(code, Mixed() ? font : fontName, kNoRowHint, false);
}

// Compares a block with that of the preceding code only, so a block gets a single item as long as
// its codes stand together. Characters outside the blocks are gathered into one item at the end.
void TCharMap::FillSubsets() {
  owner_.ClearSubsets();
  bool outside = false;
  std::int32_t previous = kNoSubset;
  for (const std::uint32_t code : codes_) {
    const std::int32_t block = UnicodeBlockIndex(code);
    if (block == kNoSubset) {
      outside = true;
    } else if (block != previous) {
      owner_.AddSubset(UnicodeBlockName(block), block);
    }
    previous = block;
  }
  if (outside) owner_.AddSubset(UiText(kTxtSpecials), kNoSubset);
}

void TCharMap::UpdateScrollBar() {
  const int count = static_cast<int>(codes_.size());
  // Rounds up: 100 codes in 16 columns make 115 / 16 = 7 rows.
  const int rows = (count + columns - 1) / columns;
  // Never less than the visible rows, so totalRows_ - visibleRows, used as an upper bound for
  // topRow_, cannot go negative.
  totalRows_ = std::max(visibleRows, rows);
  // Changing the range can move the bar's value and so fire its change; ScrollChanged would then
  // overwrite topRow_ before it is clamped below.
  syncScroll_ = false;
  if (rows > visibleRows) {
    scrollBar_.SetRange(0, totalRows_ - 1, visibleRows);
    scrollBar_.SetLargeChange(std::max(1, visibleRows - 1));
    scrollBar_.Bar().setEnabled(true);
  } else {
    scrollBar_.SetRange(0, 0, 1);
    scrollBar_.Bar().setEnabled(false);
  }
  topRow_ = std::clamp(topRow_, 0, totalRows_ - visibleRows);
  scrollBar_.SetPosition(topRow_);
  syncScroll_ = true;
}

// The one place where the selection is set. A code the map does not have falls back to the first
// cell. The font tells apart cells of a mixed map that hold the same code, and rowHint names a
// further cell whose row should come into view.
void TCharMap::Select(std::uint32_t code, const std::u16string& font, std::uint32_t rowHint,
                      bool preview) {
  if (codes_.empty()) return;
  std::u16string cellFont = font;
  if (std::find(codes_.begin(), codes_.end(), code) == codes_.end()) {
    code = codes_.front();
    cellFont = CellFont(0);
  }
  // A row hint gets past this test, because it may ask for scrolling even when the selection stays
  // the same.
  if (code == selCode_ && cellFont == selFont_ && preview == preview_ && rowHint == kNoRowHint)
    return;
  // Taken before the members are overwritten; it decides whether the owner hears of a new code.
  const bool changed = code != selCode_ || cellFont != selFont_;
  selCode_ = code;
  selFont_ = cellFont;
  selIndex_ = 0;
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    if (codes_[i] == code && (!Mixed() || (*cellFonts_)[i] == cellFont)) {
      selIndex_ = static_cast<std::int32_t>(i);
      break;
    }
  }

  // The hint's row is brought into view first and the selected row second, so the selected cell
  // wins if both do not fit. Each step scrolls no further than needed.
  std::int32_t top = topRow_;
  if (rowHint != kNoRowHint) {
    const std::int32_t hintRow = static_cast<std::int32_t>(rowHint) / columns;
    if (hintRow < top) {
      top = hintRow;
    } else if (hintRow >= top + visibleRows) {
      top = hintRow - visibleRows + 1;
    }
  }
  const std::int32_t row = selIndex_ / columns;
  if (row < top) {
    top = row;
  } else if (row >= top + visibleRows) {
    top = row - visibleRows + 1;
  }
  top = std::max(0, std::min(top, totalRows_ - visibleRows));
  topRow_ = top;
  // Otherwise ScrollChanged would see the bar move and switch the preview off, in the middle of a
  // drag for instance.
  syncScroll_ = false;
  scrollBar_.SetPosition(topRow_);
  syncScroll_ = true;

  preview_ = preview;
  if (changed) {
    owner_.ShowCode(selCode_);
    // The subset box lists the blocks of the map of all characters, so a selection among the
    // favourites leaves it alone.
    if (owner_.AllCharactersMap() == this) owner_.SelectSubset(UnicodeBlockIndex(selCode_));
  }
  owner_.UpdateButtons();
  update();
  // Comes after topRow_ is settled, since the preview is placed by the cell's position on screen.
  PlacePreview();
}

// The index is clamped to the list. The owner learns of the active map first, so that its
// callbacks from Select already find this one active. A mixed map drops the row hint and scrolls
// only as far as the selected cell requires.
void TCharMap::SelectIndex(std::int32_t index, std::uint32_t rowHint) {
  if (codes_.empty()) return;
  const auto last = static_cast<std::int32_t>(codes_.size()) - 1;
  index = std::clamp(index, 0, last);
  owner_.SetActiveMap(this);
  const auto at = static_cast<std::size_t>(index);
  if (Mixed()) {
    Select(codes_[at], (*cellFonts_)[at], kNoRowHint, true);
  } else {
    Select(codes_[at], fontName, rowHint, true);
  }
}

std::int32_t TCharMap::HitTest(int x, int y, bool nearest) const {
  if (codes_.empty()) return 0;
  // Points outside are pulled to the edge, which lets a drag go on beyond the map. Stopping at
  // height - 2 leaves out the closing grid line, which would count as one row too many.
  x = std::clamp(x, 0, width() - 2);
  y = std::clamp(y, 0, height() - 2);
  // A point over the scroll bar counts as the last column.
  const int column = std::min(x / cellWidth_, columns - 1);
  const int row = y / cellHeight_;
  const auto count = static_cast<std::int32_t>(codes_.size());
  const std::int32_t index = column + columns * (row + topRow_);
  if (index < count) return index;
  if (!nearest) return kNoCell;
  // Searches the visible cells for the smallest sum of column and row steps; on a tie the earlier
  // cell stays. With 20 codes from row 0, a point at column 10 of row 1 is one step from cell 10
  // and seven from cell 19, so it gives 10.
  std::int32_t best = kNoCell;
  int bestDistance = 0;
  for (int r = 0; r < visibleRows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const std::int32_t cell = c + columns * (r + topRow_);
      if (cell >= count) continue;
      const int distance = std::abs(c - column) + std::abs(r - row);
      if (best == kNoCell || distance < bestDistance) {
        best = cell;
        bestDistance = distance;
      }
    }
  }
  return best;
}

// Hexadecimal is padded to at least four digits: 65 gives "0041", or "65" in decimal.
std::string TCharMap::FormatCharCode(std::uint32_t code) const {
  char text[16];
  std::snprintf(text, sizeof text, owner_.HexCodes() ? "%.4x" : "%d", code);
  return text;
}

// The extra pixel makes neighbours share a grid line: with cells 29 wide, cell 0 covers 0 to 29
// and cell 1 starts at 29. Rows scrolled out above get a negative top.
QRect TCharMap::CellRect(std::int32_t index) const {
  const int row = index / columns - topRow_;
  const int column = index % columns;
  return QRect(column * cellWidth_, row * cellHeight_, cellWidth_ + 1, cellHeight_ + 1);
}

// A single-font map uses the two fonts made by MeasureCells; a mixed one builds the font for each
// call.
QFont TCharMap::CellQFont(std::int32_t index, bool enlarged) const {
  if (!Mixed()) return enlarged ? enlargedFont_ : normalFont_;
  return CharMapFont(CellFont(index), enlarged ? kEnlargedHalfPoints : kNormalHalfPoints);
}

// The favourites count only while they are the active map and their selected code is the one the
// dialog shows; in other cases the code belongs to the map of all characters.
const TCharMap* TCharMap::OwnersCurrentMap() const {
  const TCharMap* favourites = owner_.FavouritesMap();
  if (favourites && owner_.ActiveMap() == favourites && !favourites->codes_.empty() &&
      favourites->selCode_ == owner_.CurrentCode())
    return favourites;
  return owner_.AllCharactersMap();
}

void TCharMap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  const TInterfaceColors& interface = InterfaceColors();
  painter.fillRect(rect(), colours.color(QPalette::Window));
  // Only the map that the dialog's code belongs to gets the highlight colours; a selection
  // elsewhere is drawn in a muted shade.
  const bool current = OwnersCurrentMap() == this && selCode_ == owner_.CurrentCode();
  const QColor selectedBack = current ? platform::ToQColor(interface.selectionBackground)
                                      : colours.color(QPalette::Mid);
  const QColor selectedText =
      current ? platform::ToQColor(interface.selectionText) : colours.color(QPalette::Text);
  const auto count = static_cast<std::int32_t>(codes_.size());
  for (int r = 0; r < visibleRows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const std::int32_t index = c + columns * (r + topRow_);
      const QRect cell = CellRect(index);
      painter.setPen(Qt::black);
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(cell.adjusted(0, 0, -1, -1));
      const QRect inside = cell.adjusted(1, 1, -1, -1);
      // The count test matters for an empty map, where selIndex_ is 0 although there is no cell to
      // select.
      const bool selected = index == selIndex_ && index < count;
      painter.fillRect(inside, selected ? selectedBack : colours.color(QPalette::Base));
      // Places after the last code keep their frame and background, so the grid stays complete.
      if (index >= count) continue;
      const QFont font = CellQFont(index, false);
      const QFontMetrics metrics(font);
      const QString text = CharText(codes_[static_cast<std::size_t>(index)]);
      const int dx = CentredOffset(cellWidth_, metrics.horizontalAdvance(text));
      const int dy = CentredOffset(cellHeight_, metrics.height());
      painter.save();
      // A glyph wider or taller than its cell is cut off here instead of running over the grid
      // lines.
      painter.setClipRect(inside);
      painter.setFont(font);
      painter.setPen(selected ? selectedText : colours.color(QPalette::Text));
      // drawText takes the baseline, hence the ascent added to the top offset.
      painter.drawText(cell.left() + dx, cell.top() + dy + metrics.ascent(), text);
      painter.restore();
      if (selected && hasFocus() && !preview_ && !tracking_) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = inside.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
      }
    }
  }
}

void TCharMap::PlacePreview() {
  TCharPreview& preview = owner_.Preview();
  if (!preview_ || codes_.empty()) {
    preview.hide();
    return;
  }
  const QRect cell = CellRect(selIndex_);
  // Five thirds of a cell, moved back by one third, centres the preview on it: a height of 30
  // gives 50, reaching 10 pixels above and 10 below.
  const QSize size(cellWidth_ * 5 / 3, cellHeight_ * 5 / 3);
  preview.ShowCharacter(selCode_, CellQFont(selIndex_, true), size);
  const QPoint corner = cell.topLeft() - QPoint(cellWidth_ / 3, cellHeight_ / 3);
  // A top-level preview takes screen coordinates, a child those of its parent, which must then be
  // an ancestor of the map for mapTo to work.
  preview.move(preview.isWindow() ? mapToGlobal(corner)
                                  : mapTo(preview.parentWidget(), corner));
  if (preview.isVisible()) return;
  preview.show();
  preview.raise();
}

void TCharMap::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Comes before Select, because a map losing the focus hides the owner's preview and would
  // otherwise take away the one just shown.
  setFocus(Qt::MouseFocusReason);
  if (codes_.empty()) return;
  const QPoint at = event->position().toPoint();
  const std::int32_t index = HitTest(at.x(), at.y(), true);
  Select(codes_[static_cast<std::size_t>(index)], CellFont(index), kNoRowHint, true);
  // The pointer cannot be confined to the map; grabbing it and taking the
  // nearest cell wherever it goes comes to the same.
  grabMouse(Qt::BlankCursor);
  tracking_ = true;
  autoScroll_.start();
}

void TCharMap::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_ || codes_.empty()) return;
  const QPoint at = event->position().toPoint();
  const std::int32_t index = HitTest(at.x(), at.y(), true);
  Select(codes_[static_cast<std::size_t>(index)], CellFont(index), kNoRowHint, true);
}

// The early return lets a release without a drag pass, such as the one that follows a double
// click.
void TCharMap::EndTracking() {
  if (!tracking_) return;
  releaseMouse();
  autoScroll_.stop();
  tracking_ = false;
  // The preview shows only while the button is held.
  Select(selCode_, selFont_, kNoRowHint, false);
  // Select returns early if scrolling had already turned the preview off, but the focus frame
  // depends on tracking_ too and still has to be drawn.
  update();
}

void TCharMap::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) EndTracking();
}

// Qt delivers the second press as this event instead of a press, so no new drag starts.
void TCharMap::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  Select(selCode_, selFont_, kNoRowHint, false);
  if (onDoubleClick) onDoubleClick(*this);
}

void TCharMap::AutoScroll(QPoint pointer) {
  if (!tracking_ || codes_.empty()) return;
  const auto last = static_cast<std::int32_t>(codes_.size()) - 1;
  std::int32_t index = -1;
  if (pointer.y() < 0 && topRow_ > 0) {
    // The drag keeps the selection in the top row while the pointer is above, so one row up
    // scrolls by one: from cell 50 in row 3 to cell 34 in row 2. A negative result is dropped
    // below.
    index = selIndex_ - columns;
  } else if (pointer.y() >= height() && topRow_ + visibleRows < totalRows_) {
    // Limited to the last code, as the last row may be shorter than the others.
    index = std::min(selIndex_ + columns, last);
  }
  if (index < 0) return;
  const auto at = static_cast<std::size_t>(index);
  Select(codes_[at], CellFont(index), static_cast<std::uint32_t>(index), true);
}

void TCharMap::keyPressEvent(QKeyEvent* event) {
  const auto count = static_cast<std::int32_t>(codes_.size());
  if (count == 0) return QWidget::keyPressEvent(event);
  const std::int32_t last = count - 1;
  // Counts the rows that hold codes, whereas totalRows_ is padded to fill the window; Page Down
  // and Down must not go into the padding.
  const std::int32_t rows = (count + columns - 1) / columns;
  // A page moves one row less than is visible, so one row stays in sight as a link.
  const std::int32_t step = std::max(1, visibleRows - 1);
  switch (event->key()) {
    case Qt::Key_PageUp: {
      const std::int32_t row = topRow_ - step;
      const std::int32_t index = row < 0 ? 0 : row * columns;
      SelectIndex(index, static_cast<std::uint32_t>(index));
      break;
    }
    case Qt::Key_PageDown:
      if (topRow_ + visibleRows < rows) {
        const std::int32_t row = std::min(topRow_ + step, totalRows_ - visibleRows);
        // The end of the new page serves as row hint. From top row 0 with 20 rows, row 4 is
        // chosen, which is already visible; the hint, cell 143 in row 8, is what moves the top row
        // to 4.
        const std::int32_t pageEnd = std::min(last, (row + visibleRows) * columns - 1);
        SelectIndex(row * columns, static_cast<std::uint32_t>(pageEnd));
      }
      break;
    case Qt::Key_End:
      SelectIndex(last, kNoRowHint);
      break;
    case Qt::Key_Home:
      SelectIndex(0, kNoRowHint);
      break;
    case Qt::Key_Up:
      if (selIndex_ >= columns) SelectIndex(selIndex_ - columns, kNoRowHint);
      break;
    case Qt::Key_Down:
      // Down from the last row but one can land past a short last row: with 40 codes, cell 30 goes
      // to 39 rather than 46.
      if (selIndex_ / columns < rows - 1) SelectIndex(std::min(selIndex_ + columns, last), kNoRowHint);
      break;
    case Qt::Key_Left:
      if (selIndex_ > 0) SelectIndex(selIndex_ - 1, kNoRowHint);
      break;
    case Qt::Key_Right:
      if (selIndex_ < last) SelectIndex(selIndex_ + 1, kNoRowHint);
      break;
    default:
      // Unused keys go on to the base class, which leaves them to the parent, so the dialog still
      // gets its own keys.
      return QWidget::keyPressEvent(event);
  }
  event->accept();
}

void TCharMap::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
  if (codes_.empty()) return;
  owner_.SetActiveMap(this);
  owner_.ShowCode(selCode_);
  owner_.UpdateButtons();
  // The highlight depends on which map is active, so the other map has to repaint as well; either
  // pointer may be null.
  for (TCharMap* other : {owner_.AllCharactersMap(), owner_.FavouritesMap()})
    if (other && other != this) other->update();
}

void TCharMap::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // Losing the focus cancels a drag in progress.
  if (tracking_) {
    releaseMouse();
    autoScroll_.stop();
    tracking_ = false;
  }
  // Set directly rather than through Select, which would call back to the owner while the focus is
  // moving.
  preview_ = false;
  owner_.Preview().hide();
  update();
}

// Scrolling by the user leaves the selection where it is, even out of view, so the preview is
// dropped; the next Select scrolls back to the selected cell.
void TCharMap::ScrollChanged() {
  if (!syncScroll_) return;
  const int position = scrollBar_.Position();
  const int lastTop = totalRows_ - visibleRows;
  if (position > lastTop) {
    // Setting the position fires the change again, and that nested call takes over the corrected
    // row.
    scrollBar_.SetPosition(lastTop);
    return;
  }
  topRow_ = position;
  preview_ = false;
  PlacePreview();
  update();
}

bool TCharMap::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  // Only a mixed map has hints, since its cells differ in font. The exact cell is asked for, so an
  // unused place shows none.
  const std::int32_t index = Mixed() ? HitTest(help->pos().x(), help->pos().y(), false) : kNoCell;
  if (index == kNoCell) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  // Both values go into a single arg call, so a percent sign and digit in a font name are not
  // taken for a place marker.
  const QString hint = QStringLiteral("%1 (%2)").arg(
      QString::fromStdU16String(CellFont(index)),
      QString::fromStdString(FormatCharCode(codes_[static_cast<std::size_t>(index)])));
  // The hint follows the pointer from cell to cell.
  QToolTip::showText(help->globalPos(), hint, this, CellRect(index), 300);
  return true;
}

}  // namespace qm
