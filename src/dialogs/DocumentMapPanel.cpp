// The Headings panel: laying out and painting the map, clicks, folding,
// marking, and the drags that move or promote headings.
#include "dialogs/DocumentMapPanel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "document/DocMapItems.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/DocumentMapEditing.h"
#include "editing/FragmentHighlight.h"
#include "ui/commands/SelectionFacts.h"
#include "layout/CaretAndScroll.h"
#include "layout/HeadingFolding.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/DocumentMapCommands.h"
#include "ui/commands/ViewCommands.h"
#include "ui/controls/ThemedScrollBar.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/MenuBuilder.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// The last argument sets the lowest level enabled by default, so the debug lines of LogRows stay
// silent until logging rules switch them on.
Q_LOGGING_CATEGORY(lcDocumentMap, "quilmere.window", QtInfoMsg)

constexpr std::int32_t kHeaderFooterCommand = 7200;
// Each tick scrolls one row, which makes about five rows a second.
constexpr int kAutoScrollMs = 200;
// One heading level is one indent wide, in the layout and in a sideways drag alike, where the
// distance moved is divided by it.
constexpr int kIndent = 22;
constexpr int kLargerIndent = 32;
constexpr int kLargerRows = 4;
constexpr int kMargin = 3;
constexpr int kBoxSize = 9;
constexpr int kTextGap = 2;

std::int32_t LevelLimit() { return MapLevelLimit(); }

// An arrow with a small dotted rectangle below it, the hot spot at its tip.
QCursor MoveCursor() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  const QPolygon arrow({{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}});
  painter.setPen(Qt::white);
  painter.setBrush(Qt::black);
  painter.drawPolygon(arrow);
  QPen dots(Qt::black);
  dots.setStyle(Qt::DotLine);
  painter.setPen(dots);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(8, 20, 14, 9);
  return QCursor(pixmap, 0, 0);
}

// Two triangles pointing away from each other, a dot between them.
QCursor LevelCursor() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::white);
  painter.setBrush(Qt::black);
  painter.drawPolygon(QPolygon({{2, 16}, {11, 9}, {11, 23}}));
  painter.drawPolygon(QPolygon({{30, 16}, {21, 9}, {21, 23}}));
  painter.drawRect(15, 15, 2, 2);
  return QCursor(pixmap, 16, 16);
}

// Rounds to the nearest whole number, a half away from zero.
std::int32_t RoundedSteps(std::int32_t distance, std::int32_t step) {
  // With a step of 22, a distance of 33 is 1.5 steps and gives 2, -33 gives -2, and 10 gives 0.
  return static_cast<std::int32_t>(std::lround(static_cast<double>(distance) / step));
}

}  // namespace

// A hint over the map: the full text of a heading the map cuts off, or the
// level a sideways drag gives. Always on top, never activated.
class TDocMapHintWindow final : public QWidget {
 public:
  TDocMapHintWindow()
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Showing the hint must not take activation from the main window, since changeEvent ends a
    // running drag when the panel's window becomes inactive.
    setAttribute(Qt::WA_ShowWithoutActivating);
  }
  // Shows the text with its top-left corner at the point, in the font,
  // ellipsed to half the screen's width.
  void ShowText(const QString& text, const QFont& font, QPoint at, int height) {
    const QFontMetrics metrics(font);
    // Without a screen a width of 800 is assumed, which allows 400 pixels of text.
    const int widest = (screen() ? screen()->availableGeometry().width() : 800) / 2;
    text_ = metrics.elidedText(text, Qt::ElideRight, widest);
    font_ = font;
    setGeometry(at.x(), at.y(), metrics.horizontalAdvance(text_) + 2 * kTextGap + 2, height);
    show();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.setFont(font_);
    painter.drawText(rect().adjusted(kTextGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QString text_;
  QFont font_;
};

TDocumentMapPanel::TDocumentMapPanel(QWidget* host)
    : TSidePanel(host), moveCursor_(MoveCursor()), levelCursor_(LevelCursor()) {
  setObjectName(QStringLiteral("documentMap"));
  setMouseTracking(true);
  setAutoFillBackground(false);
  vbar_ = new TScrollBarEx(true, this);
  hbar_ = new TScrollBarEx(false, this);
  // The scroll offsets live in the document's map and not in the panel, so each document keeps its
  // own place when another becomes active.
  vbar_->onChange = [this](TScrollBarEx& bar) {
    if (TDoc* doc = Document()) doc->DocMap.topItem = bar.Position();
    update();
  };
  hbar_->onChange = [this](TScrollBarEx& bar) {
    if (TDoc* doc = Document()) doc->DocMap.scrollX = bar.Position();
    update();
  };
  vbar_->hide();
  hbar_->hide();
  scrollTimer_.setInterval(kAutoScrollMs);
  connect(&scrollTimer_, &QTimer::timeout, this, [this] { AutoScroll(); });
  hint_ = new TDocMapHintWindow;
  // Measured here as well because UpdateFromDoc may return before it measures, and rowHeight_ is a
  // divisor in the row calculations.
  TakeMetrics();
  UpdateFromDoc();
}

// The hint is a window without a parent, so Qt does not delete it along with the panel.
TDocumentMapPanel::~TDocumentMapPanel() { delete hint_; }

// document_ is only compared here, never dereferenced. Once another document is active, or none,
// the answer is null, and callers must expect that.
TDoc* TDocumentMapPanel::Document() const {
  TDoc* active = CommandContext().ActiveDocument();
  return active && active == document_ ? active : nullptr;
}

void TDocumentMapPanel::TakeMetrics() {
  const bool larger = MapOption(kMapLargerFonts);
  rowHeight_ = PanelItemHeight() + (larger ? kLargerRows : 0);
  indent_ = larger ? kLargerIndent : kIndent;
  margin_ = kMargin;
  boxSize_ = kBoxSize;
  const QFont base = QApplication::font(this);
  // Points added for the first, second and deeper levels: a 9 point base gives 13, 12 and 10.
  static constexpr int kLarger[] = {4, 3, 1};
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    QFont font = base;
    // A font sized in pixels reports a point size of -1 and is left at its own size.
    if (larger && font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() + kLarger[i]);
    font.setBold(i == 0 && MapOption(kMapLevel1Bold));
    fonts_[i] = font;
  }
}

const QFont& TDocumentMapPanel::FontOf(std::int32_t level) const {
  // Levels count from 0, and those from 2 on share the third font.
  return fonts_[static_cast<std::size_t>(std::clamp(level, 0, 2))];
}

QRect TDocumentMapPanel::ListArea() const {
  QRect area = rect();
  if (vbar_->isVisible()) area.setRight(vbar_->x() - 1);
  if (hbar_->isVisible()) area.setBottom(hbar_->y() - 1);
  return area;
}

std::int32_t TDocumentMapPanel::RowsPerPage() const {
  // At least one row, however small the panel: a list area 203 high with margins of 3 and rows of
  // 20 holds 197 / 20 = 9.
  return std::max(1, (ListArea().height() - 2 * margin_) / rowHeight_);
}

// Brings the panel in line with the active document, but rebuilds the rows only if the headings,
// the document, the caret's heading, the level limit or the folding differ from what is shown.
// Otherwise a repaint is enough, and the scroll position and marks are left alone.
void TDocumentMapPanel::UpdateFromDoc() {
  TDoc* doc = CommandContext().ActiveDocument();
  // A fragment on show, such as the panel's own hover preview, must not make the map follow it.
  if (doc && ViewOf(*doc).FragmentShow.state != 0) return;
  TakeMetrics();
  if (!doc) {
    document_ = nullptr;
    visible_.clear();
    LayOutScrollBars();
    update();
    return;
  }
  const bool changed = doc->DocMap.Refresh(*doc);
  const std::int32_t limit = LevelLimit();
  std::int32_t caretPar = doc->Caret.paragraph;
  // A caret in a note counts at the note's reference; elsewhere outside the
  // main text, at the main text's end.
  if (const std::int32_t reference = NoteReferencePar(*doc, caretPar); reference != kNone)
    caretPar = reference;
  caretPar = std::min(caretPar, doc->StoryEnd(kStoryMain));
  const std::int32_t heading = MapHeadingOfPar(doc->DocMap, caretPar, limit);
  // Folding changes the visible rows without changing the headings or the caret, so the row list
  // itself is compared too.
  const bool shownChanged = VisibleMapItems(doc->DocMap, limit) != visible_;
  if (changed || doc != document_ || heading != caretHeading_ || limit != limit_ || shownChanged) {
    const bool otherDocument = doc != document_;
    document_ = doc;
    limit_ = limit;
    caretHeading_ = heading;
    // For a document just switched to, fromUpdate is false, so a single mark it already has is
    // kept instead of moving to the caret's heading.
    RebuildVisibleItems(heading, !otherDocument);
  } else {
    update();
  }
}

// Recomputes the visible rows and their geometry around the given heading, then lays out the bars,
// scrolls that heading into view and settles the marks. The order matters: the bars need the item
// widths, and scrolling needs the page size the bars leave.
void TDocumentMapPanel::RebuildVisibleItems(std::int32_t current, bool fromUpdate) {
  TDoc* doc = Document();
  if (!doc) {
    visible_.clear();
    update();
    return;
  }
  TDocMapItems& items = doc->DocMap;
  // With no headings this becomes -1, which the test before marking below allows for.
  current = std::min(current, items.Count() - 1);
  current = ShownMapHeading(items, current);
  items.current = current;
  visible_ = VisibleMapItems(items, LevelLimit());
  for (std::size_t j = 0; j < visible_.size(); ++j) {
    TDocMapItem& item = items[visible_[j]];
    const QFontMetrics metrics(FontOf(item.level));
    // Half an indent is kept back for the fold box. At level 0 with an indent of 22 the text
    // starts at 3 + 22 - 11 = 14, and the box with its gap takes 11, so it begins right at the
    // margin of 3; level 1 starts at 36.
    item.left = margin_ + (item.level + 1) * indent_ - indent_ / 2;
    item.top = margin_ + static_cast<std::int32_t>(j) * rowHeight_;
    item.width = metrics.horizontalAdvance(QString::fromStdU16String(item.text)) + 4;
    item.height = rowHeight_;
  }
  LayOutScrollBars();
  const auto at = std::find(visible_.begin(), visible_.end(), current);
  if (at != visible_.end()) ScrollToRow(static_cast<std::int32_t>(at - visible_.begin()));
  const std::int32_t marked = items.SelectedCount();
  // The mark goes to the current heading if there is none, or if a single one is being moved along
  // by an update. Several marks are the user's own selection and stay.
  if (current >= 0 && (marked == 0 || (marked == 1 && fromUpdate))) {
    items.ClearSelection();
    SetMapSelected(*items[current].par, true);
  }
  hbar_->SetPosition(items.scrollX);
  vbar_->SetPosition(items.topItem);
  update();
  LogRows();
}

// Decides which bars are needed, places them and sets their ranges. With no headings, the width of
// the notice painted in their place counts as content.
void TDocumentMapPanel::LayOutScrollBars() {
  TDoc* doc = Document();
  const std::int32_t count = static_cast<std::int32_t>(visible_.size());
  contentWidth_ = 0;
  if (doc && count > 0) {
    for (const std::int32_t i : visible_)
      contentWidth_ = std::max(contentWidth_, doc->DocMap[i].left + doc->DocMap[i].width);
  } else {
    contentWidth_ = QFontMetrics(fonts_[0]).horizontalAdvance(
                        QString::fromStdString(UiText(kTxtNoHeadingDocument))) + 4;
  }
  contentWidth_ += margin_ + 2;
  const int thickness = vbar_->ButtonSize();
  bool needH = contentWidth_ > width();
  const auto rowsFit = [&](bool h) {
    return std::max(1, (height() - (h ? thickness : 0) - 2 * margin_) / rowHeight_);
  };
  bool needV = rowsFit(needH) < count;
  // Each bar takes room from the other, so the need is checked again: content 190 wide fits a
  // width of 200, but not the 183 left by a vertical bar of 17. The next line does the same for
  // the height.
  if (needV && !needH) needH = contentWidth_ > width() - thickness;
  if (needH && !needV) needV = rowsFit(true) < count;
  const int right = width() - (needV ? thickness : 0);
  const int bottom = height() - (needH ? thickness : 0);
  vbar_->setVisible(needV);
  hbar_->setVisible(needH);
  if (needV) {
    vbar_->setGeometry(right, 0, thickness, bottom);
    vbar_->SetRange(0, std::max(0, count - 1));
    vbar_->SetPageSize(rowsFit(needH));
    vbar_->SetLargeChange(std::max(1, rowsFit(needH) * 9 / 10));
    vbar_->Recalc();
    vbar_->update();
  }
  if (needH) {
    hbar_->setGeometry(0, bottom, right, thickness);
    hbar_->SetRange(0, contentWidth_);
    hbar_->SetPageSize(right);
    hbar_->SetSmallChange(indent_);
    hbar_->SetLargeChange(std::max(1, right * 9 / 10));
    hbar_->Recalc();
    hbar_->update();
  }
  if (doc) {
    // Without a bar there is no way to scroll back, so the offset has to return to 0.
    if (!needV) doc->DocMap.topItem = 0;
    if (!needH) doc->DocMap.scrollX = 0;
  }
}

// Moves the top row no further than needed. With 10 rows to a page, 20 in all and the top at 0,
// asking for row 12 sets the top to 3, which makes row 12 the last one shown. The clamp avoids
// empty space below the last heading.
void TDocumentMapPanel::ScrollToRow(std::int32_t row) {
  TDoc* doc = Document();
  if (!doc) return;
  std::int32_t& top = doc->DocMap.topItem;
  const std::int32_t rows = RowsPerPage();
  if (row < top) top = row;
  if (row >= top + rows) top = row - rows + 1;
  top = std::clamp(top, 0, std::max(0, static_cast<std::int32_t>(visible_.size()) - rows));
}

// Gives the text rectangle in panel coordinates with both scroll offsets applied. A row out of
// range, including the -1 of RowAt, gives an empty rectangle, so callers may pass RowAt's result
// unchecked.
QRect TDocumentMapPanel::RowTextRect(std::int32_t row) const {
  TDoc* doc = Document();
  if (!doc || row < 0 || row >= static_cast<std::int32_t>(visible_.size())) return {};
  const TDocMapItem& item = doc->DocMap[visible_[static_cast<std::size_t>(row)]];
  const std::int32_t top = doc->DocMap.topItem;
  return QRect(item.left - doc->DocMap.scrollX, margin_ + (row - top) * rowHeight_, item.width,
               rowHeight_);
}

// Only the height decides the row; callers test the horizontal position themselves. The margin is
// ruled out first because a small negative offset would divide to 0 and pass for a row.
std::int32_t TDocumentMapPanel::RowAt(QPoint at) const {
  TDoc* doc = Document();
  if (!doc || !ListArea().contains(at) || at.y() < margin_) return -1;
  const std::int32_t row = (at.y() - margin_) / rowHeight_ + doc->DocMap.topItem;
  return row < static_cast<std::int32_t>(visible_.size()) ? row : -1;
}

// The box ends a small gap before the text: for text starting at 36 it covers x from 25 to 33.
bool TDocumentMapPanel::OnExpandBox(std::int32_t row, QPoint at) const {
  const QRect text = RowTextRect(row);
  return at.x() >= text.left() - boxSize_ - kTextGap && at.x() < text.left() - kTextGap;
}

void TDocumentMapPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor panel = palette().color(QPalette::Base);
  painter.fillRect(rect(), panel);
  const TInterfaceColors& colors = InterfaceColors();
  TDoc* doc = Document();
  const QRect area = ListArea().adjusted(2, 2, -2, -2);
  painter.setClipRect(area);
  if (!doc || visible_.empty()) {
    painter.setFont(fonts_[0]);
    painter.setPen(platform::ToQColor(colors.greyText));
    painter.drawText(QRect(margin_ + 2, margin_, width(), rowHeight_), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(UiText(kTxtNoHeadingDocument)));
    return;
  }
  TDocMapItems& items = doc->DocMap;
  const std::int32_t limit = LevelLimit();
  // With nothing marked, the current heading is painted as selected in place of a mark.
  const bool anyMarked = items.SelectedCount() > 0;
  const bool levelDrag = tracking_ == TTracking::kLevels;
  for (std::int32_t row = items.topItem; row < static_cast<std::int32_t>(visible_.size()); ++row) {
    const std::int32_t index = visible_[static_cast<std::size_t>(row)];
    TDocMapItem& item = items[index];
    QRect text = RowTextRect(row);
    if (text.top() > area.bottom()) break;
    std::int32_t level = item.level;
    if (levelDrag && std::find(moving_.begin(), moving_.end(), index) != moving_.end()) {
      // A level drag is shown by painting alone: text and font take the new level here, while the
      // document stays unchanged until EndTracking.
      level = std::clamp(item.level + levelChange_, 0, kMapAllLevels);
      text.moveLeft(text.left() + (level - item.level) * indent_);
    }
    if (MapItemHasChildren(items, index, limit)) {
      const QRect box(text.left() - boxSize_ - kTextGap, text.center().y() - boxSize_ / 2, boxSize_ - 1,
                      boxSize_ - 1);
      painter.setPen(platform::ToQColor(colors.lines));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(box);
      painter.setPen(platform::ToQColor(colors.panelText));
      const int mid = box.center().y();
      // The horizontal stroke is drawn in both states; a collapsed heading gets the vertical one
      // as well, turning the minus into a plus.
      painter.drawLine(box.left() + 2, mid, box.right() - 2, mid);
      if (MapCollapsed(*item.par))
        painter.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    }
    const bool selected = MapSelected(*item.par) || (!anyMarked && index == items.current);
    painter.setFont(FontOf(level));
    painter.fillRect(text, selected ? platform::ToQColor(colors.selectionBackground) : panel);
    painter.setPen(platform::ToQColor(selected ? colors.selectionText : colors.panelText));
    painter.drawText(text.adjusted(kTextGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdU16String(item.text));
    if (index == items.current) {
      QPen focus(platform::ToQColor(colors.panelText));
      focus.setStyle(Qt::DotLine);
      painter.setPen(focus);
      painter.setBrush(Qt::NoBrush);
      // drawRect with a one-pixel pen reaches one pixel past the given size, hence the smaller
      // rectangle.
      painter.drawRect(text.adjusted(0, 0, -1, -1));
    }
  }
  // The drop line: two pixels across the list at the drop row's top edge.
  if (tracking_ == TTracking::kMove && dropRow_ >= 0) {
    // Drop row 3 with the top at 1 and rows of 20 gives 3 + 40 - 1 = 42, so the line straddles the
    // edge between two rows.
    const int y = margin_ + (dropRow_ - items.topItem) * rowHeight_ - 1;
    // Combining white by exclusive-or inverts what lies below, which keeps the line visible on
    // plain and selected rows alike.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(QRect(area.left(), y, area.width(), 2), Qt::white);
  }
}

void TDocumentMapPanel::resizeEvent(QResizeEvent* event) {
  TSidePanel::resizeEvent(event);
  if (Document()) {
    // A new width can add or remove a bar and so change the page size, which is why the rows are
    // rebuilt around the current heading.
    RebuildVisibleItems(Document()->DocMap.current);
  } else {
    LayOutScrollBars();
  }
}

void TDocumentMapPanel::LogRows() const {
  TDoc* doc = Document();
  if (!doc || !isVisible()) return;
  qCDebug(lcDocumentMap).noquote() << "document map rows" << visible_.size();
  for (std::int32_t row = doc->DocMap.topItem; row < static_cast<std::int32_t>(visible_.size()); ++row) {
    const QRect text = RowTextRect(row);
    if (text.top() >= ListArea().bottom()) break;
    const QPoint centre = mapTo(window(), QPoint(text.left() + 8, text.center().y()));
    const TDocMapItem& item = doc->DocMap[visible_[static_cast<std::size_t>(row)]];
    qCDebug(lcDocumentMap).noquote()
        << "document map row" << row << "level" << item.level + 1 << "at"
        << QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())
        << "text" << QString::fromStdU16String(item.text);
  }
}

// A press only records its place. Whether it becomes a click or a drag is decided by later moves
// and the release.
void TDocumentMapPanel::mousePressEvent(QMouseEvent* event) {
  EndHover();
  hint_->hide();
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  ignoreRelease_ = false;
  pressAt_ = event->position().toPoint();
  pressedRow_ = RowAt(pressAt_);
}

void TDocumentMapPanel::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
    const std::int32_t row = RowAt(at);
    const QRect text = RowTextRect(row);
    // The zone reaches one indent to the left of the text, so the pointing hand appears over the
    // fold box too.
    const bool onText = row >= 0 && at.x() >= text.left() - indent_ && at.x() < text.right();
    setCursor(onText ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (onText) {
      Hover(at);
      ShowCutOffHeading(row);
    } else {
      EndHover();
      hint_->hide();
    }
    return;
  }
  if (tracking_ != TTracking::kIdle) {
    Track(at);
    return;
  }
  if (pressedRow_ < 0 || !Document()) return;
  const int threshold = QGuiApplication::styleHints()->startDragDistance();
  const int dx = std::abs(at.x() - pressAt_.x());
  const int dy = std::abs(at.y() - pressAt_.y());
  const bool several = visible_.size() >= 2;
  // The axis passed first decides the kind of drag. With a threshold of 10, moving 12 across and 4
  // down changes levels, while 12 across and 11 down moves the headings. With a single visible row
  // there is nowhere to move to, so only the level change is left.
  if ((dy < threshold || !several) && dx >= threshold && LevelLimit() > 0) {
    StartTracking(TTracking::kLevels);
    Track(at);
  } else if (dy >= threshold && several) {
    StartTracking(TTracking::kMove);
    Track(at);
  }
}

void TDocumentMapPanel::StartTracking(TTracking tracking) {
  TDoc* doc = Document();
  if (!doc) return;
  // A drag always carries the pressed heading.
  const std::int32_t index = visible_[static_cast<std::size_t>(pressedRow_)];
  // Dragging an unmarked heading first acts as a plain click on it, which replaces the old marks;
  // dragging a marked one takes all marked headings along.
  if (!MapSelected(*doc->DocMap[index].par)) Click(pressedRow_, Qt::NoModifier);
  moving_ = MarkedMapHeadings(*doc);
  if (moving_.empty()) return;
  tracking_ = tracking;
  dropRow_ = -1;
  levelChange_ = 0;
  setCursor(tracking == TTracking::kMove ? moveCursor_ : levelCursor_);
  if (tracking == TTracking::kLevels) {
    std::int32_t level = -1;
    // The hint names one level, so it makes sense only if the visible headings being dragged share
    // it.
    allOneLevel_ = true;
    for (const std::int32_t i : visible_) {
      if (std::find(moving_.begin(), moving_.end(), i) == moving_.end()) continue;
      if (level >= 0 && doc->DocMap[i].level != level) allOneLevel_ = false;
      level = doc->DocMap[i].level;
    }
  }
}

void TDocumentMapPanel::Track(QPoint at) {
  TDoc* doc = Document();
  if (!doc) return EndTracking(false);
  if (tracking_ == TTracking::kLevels) {
    // The pointer cannot be held on its line: its position is clamped
    // instead, so the change stops where the headings' room ends.
    const std::int32_t wanted = RoundedSteps(at.x() - pressAt_.x(), indent_);
    // Asking for 50 pixels at an indent of 22 means 2 steps, and the clamp may allow fewer.
    // Storing the clamped value keeps the painting, the hint and the final edit in agreement.
    const std::int32_t change = ClampMapLevelChange(*doc, moving_, wanted, LevelLimit());
    if (change != levelChange_) {
      levelChange_ = change;
      update();
    }
    ShowLevelHint();
    return;
  }
  const QRect area = ListArea();
  const std::int32_t count = static_cast<std::int32_t>(visible_.size());
  const std::int32_t row =
      RoundedSteps(at.y() - margin_, rowHeight_) + doc->DocMap.topItem;
  // Drop rows run from 0 to count inclusive, as they name edges between rows: count stands for the
  // place after the last heading. Rounding picks the nearest edge, so 31 pixels into rows of 20
  // gives edge 2.
  const std::int32_t drop = std::clamp(row, 0, count);
  if (drop != dropRow_) {
    dropRow_ = drop;
    update();
  }
  scrollStep_ = at.y() < area.top() ? -1 : at.y() > area.bottom() ? 1 : 0;
  // A pointer resting outside the list sends no move events, so a timer has to keep the scrolling
  // going.
  if (scrollStep_ != 0 && vbar_->isVisible()) {
    if (!scrollTimer_.isActive()) scrollTimer_.start();
  } else {
    scrollTimer_.stop();
  }
}

void TDocumentMapPanel::AutoScroll() {
  if (tracking_ != TTracking::kMove || scrollStep_ == 0) return scrollTimer_.stop();
  vbar_->SetPosition(vbar_->Position() + scrollStep_);
  // The bar's onChange has just stored a new top row, so the drop row under the unmoved pointer
  // must be worked out again.
  Track(mapFromGlobal(QCursor::pos()));
}

void TDocumentMapPanel::ShowLevelHint() {
  TDoc* doc = Document();
  if (!doc || !allOneLevel_ || pressedRow_ < 0) {
    hint_->hide();
    return;
  }
  const std::int32_t index = visible_[static_cast<std::size_t>(pressedRow_)];
  const std::int32_t level = std::clamp(doc->DocMap[index].level + levelChange_, 0, kMapAllLevels);
  const QRect text = RowTextRect(pressedRow_);
  // Levels are stored from 0 and shown from 1. The hint moves sideways with the text and sits just
  // below the pressed row.
  hint_->ShowText(QString::fromStdString(FormatUiText(kTxtLevelN, level + 1)), font(),
                  mapToGlobal(QPoint(text.left() + levelChange_ * indent_, text.bottom() + 1)),
                  rowHeight_);
}

void TDocumentMapPanel::ShowCutOffHeading(std::int32_t row) {
  TDoc* doc = Document();
  if (!doc) return hint_->hide();
  const TDocMapItem& item = doc->DocMap[visible_[static_cast<std::size_t>(row)]];
  const QRect text = RowTextRect(row);
  const QFont& font = FontOf(item.level);
  const int right = width() - (vbar_->isVisible() ? vbar_->width() : 0) - kTextGap;
  // Cut off means running past the right edge, scrolled out on the left, or hidden at the bottom
  // by more than a third of the font's height, which is over 5 pixels for a height of 15.
  const bool cut = text.right() + kTextGap > right || (text.left() < kTextGap && width() > 10) ||
                   text.bottom() - ListArea().bottom() > QFontMetrics(font).height() / 3;
  if (!cut) return hint_->hide();
  hint_->ShowText(QString::fromStdU16String(item.text), font, mapToGlobal(text.topLeft()),
                  text.height());
}

// Ends a drag, carrying out the edit only if perform is true. The state turns idle before the
// edit, so a repaint or event during it no longer sees a drag; moving_, dropRow_ and levelChange_
// are cleared afterwards because the edit reads them.
void TDocumentMapPanel::EndTracking(bool perform) {
  const TTracking tracking = tracking_;
  tracking_ = TTracking::kIdle;
  scrollTimer_.stop();
  hint_->hide();
  unsetCursor();
  TDoc* doc = Document();
  if (perform && doc) {
    if (tracking == TTracking::kLevels && levelChange_ != 0) {
      ShiftMapLevels(*doc, moving_, levelChange_, 21);
    } else if (tracking == TTracking::kMove && dropRow_ >= 0) {
      MoveMapSections(*doc, moving_, MapDropTarget(*doc, visible_, dropRow_), LevelLimit());
    }
    CommandContext().RequestUiUpdate();
  }
  dropRow_ = -1;
  levelChange_ = 0;
  moving_.clear();
  update();
  if (perform && Document()) UpdateFromDoc();
}

void TDocumentMapPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  if (ignoreRelease_) {
    ignoreRelease_ = false;
    return;
  }
  if (tracking_ != TTracking::kIdle) return EndTracking(true);
  const QPoint at = event->position().toPoint();
  const std::int32_t row = RowAt(at);
  // A click counts only if press and release fall on the same row, so sliding off a heading calls
  // it off.
  if (row < 0 || row != pressedRow_) return;
  TDoc* doc = Document();
  const std::int32_t index = visible_[static_cast<std::size_t>(row)];
  if (OnExpandBox(row, at)) {
    // A following heading with a deeper level means this one has something to fold; on the other
    // rows a click at the box's place does nothing.
    if (doc && index + 1 < doc->DocMap.Count() &&
        doc->DocMap[index + 1].level > doc->DocMap[index].level)
      ToggleCollapsed(row);
    return;
  }
  const QRect text = RowTextRect(row);
  if (at.x() >= text.left() && at.x() < text.right()) Click(row, event->modifiers());
}

void TDocumentMapPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const std::int32_t row = RowAt(at);
  const QRect text = RowTextRect(row);
  if (row >= 0 && at.x() >= text.left() && at.x() < text.right()) ToggleCollapsed(row);
  // A second release follows the double click and must not act as another click. The next press
  // clears the flag.
  ignoreRelease_ = true;
}

// Folds or unfolds a heading and makes it the current one. The collapsed state is kept on the
// paragraph, so rebuilding the rows is enough to show it.
void TDocumentMapPanel::ToggleCollapsed(std::int32_t row) {
  TDoc* doc = Document();
  if (!doc) return;
  TDocMapItems& items = doc->DocMap;
  const std::int32_t index = visible_[static_cast<std::size_t>(row)];
  TPar& par = *items[index].par;
  const bool collapsing = !MapCollapsed(par);
  const bool oneMarked = items.SelectedCount() == 1;
  SetMapCollapsed(par, collapsing);
  RebuildVisibleItems(index);
  if (collapsing && oneMarked) {
    const bool markShown = std::any_of(visible_.begin(), visible_.end(), [&](std::int32_t i) {
      return MapSelected(*items[i].par);
    });
    // The single mark was on a heading that folding has hidden. Clearing it and rebuilding puts
    // the mark on the folded heading, so that later commands do not work on a row the user cannot
    // see.
    if (!markShown) {
      items.ClearSelection();
      RebuildVisibleItems(index);
    }
  }
}

// Ctrl switches one mark, Shift adds the rows from the current heading to this one, and a plain
// click clears the marks so that the rebuild marks just this heading. In each case the caret then
// goes to the heading's start.
void TDocumentMapPanel::Click(std::int32_t row, Qt::KeyboardModifiers modifiers) {
  TDoc* doc = Document();
  if (!doc) return;
  TDocMapItems& items = doc->DocMap;
  const std::int32_t index = visible_[static_cast<std::size_t>(row)];
  if (modifiers & Qt::ControlModifier) {
    SetMapSelected(*items[index].par, !MapSelected(*items[index].par));
  } else if (modifiers & Qt::ShiftModifier) {
    // Must be read before RebuildVisibleItems makes the clicked heading current. With row 2
    // current, a Shift click on row 5 marks rows 2 to 5; if the current heading is not visible,
    // only the clicked row is marked.
    const auto current = std::find(visible_.begin(), visible_.end(), items.current);
    const std::int32_t from = current == visible_.end() ? row : static_cast<std::int32_t>(current - visible_.begin());
    for (std::int32_t r = std::min(from, row); r <= std::max(from, row); ++r)
      SetMapSelected(*items[visible_[static_cast<std::size_t>(r)]].par, true);
  } else {
    items.ClearSelection();
  }
  RebuildVisibleItems(index);
  if (EditingHeaderFooter(*doc)) ExecuteCommand(kHeaderFooterCommand);
  const std::int32_t paragraph = items[index].paragraph;
  // Recorded before the caret moves, so the next UpdateFromDoc finds the caret's heading unchanged
  // and does not rebuild on its account.
  caretHeading_ = index;
  // The flag covers both the caret move and the scrolling; each push needs its pop, so no early
  // return may come in between.
  doc->PushFlag(kFlagKeepPanelState);
  SetCaret(*doc, MakePos(paragraph, 0), kCaretCollapseSelection);
  ScrollToCaret(*doc, kScrollDefault);
  doc->PopFlag();
  CommandContext().RequestUiUpdate();
}

// Previews the heading under the pointer in the document. The point must lie on a row, as
// mouseMoveEvent makes sure, because the result of RowAt is used as an index here without a test.
void TDocumentMapPanel::Hover(QPoint at) {
  TDoc* doc = Document();
  const bool previews =
      (static_cast<std::uint32_t>(GetConfigMan().Options().view.flags) & kViewHoverPreviews) != 0;
  if (!doc || !previews || QWidget::mouseGrabber() ||
      QGuiApplication::applicationState() != Qt::ApplicationActive) {
    return EndHover();
  }
  const std::int32_t row = RowAt(at);
  const std::int32_t paragraph = doc->DocMap[visible_[static_cast<std::size_t>(row)]].paragraph;
  // During a preview the comparison uses the caret saved for it, so that it goes by the user's own
  // place in the document.
  const TDocPos caret = ViewOf(*doc).FragmentShow.state != 0 ? ViewOf(*doc).FragmentShow.savedCaret
                                                              : doc->Caret;
  if (caret.paragraph == paragraph) return EndHover();
  TDocRange range;
  MakeRange(range, paragraph, 0, paragraph, doc->Par(paragraph).length);
  ShowFragment(*doc, nullptr, &range, false);
  hovering_ = true;
}

// Ends only a preview that Hover began: without hovering_ set, a fragment shown by other code is
// left alone.
void TDocumentMapPanel::EndHover() {
  if (!hovering_) return;
  hovering_ = false;
  if (TDoc* doc = Document(); doc && ViewOf(*doc).FragmentShow.state != 0) EndShowFragment(*doc);
}

void TDocumentMapPanel::leaveEvent(QEvent* event) {
  TSidePanel::leaveEvent(event);
  EndHover();
  // In a drag the pointer may leave the panel while the level hint is still needed.
  if (tracking_ == TTracking::kIdle) hint_->hide();
}

void TDocumentMapPanel::changeEvent(QEvent* event) {
  TSidePanel::changeEvent(event);
  // Losing the mouse to another window ends a drag without a drop.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && tracking_ != TTracking::kIdle) {
    EndTracking(false);
    // The mouse button may still be down, and its release must not be taken for a click.
    ignoreRelease_ = true;
  }
}

void TDocumentMapPanel::wheelEvent(QWheelEvent* event) {
  if (!vbar_->isVisible()) return;
  // A usual wheel notch reports 120, which makes 3 rows; turning it away from the user gives a
  // positive value and so scrolls up.
  vbar_->SetPosition(vbar_->Position() - event->angleDelta().y() / 40);
}

void TDocumentMapPanel::contextMenuEvent(QContextMenuEvent* event) {
  if (tracking_ != TTracking::kIdle) return;
  // The menu is built on first use and then reused; the panel is its parent and deletes it.
  if (!menu_) {
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("documentMapMenu"));
    BuildMenu(*menu_, "DOCMAP");
    HookBuiltMenu(*menu_, false);
  }
  menu_->popup(event->globalPos());
}

void InstallDocumentMapPanel() {
  // Only the maker is registered here. A panel comes into being when the maker is called, with the
  // host as its parent.
  SetBoardPanelMaker(kPanelHeadings,
                     [](QWidget* host) -> TSidePanel* { return new TDocumentMapPanel(host); });
}

}  // namespace qm
