/*
 * Draws the rows of the board lists and matches typed text against them. TypeAheadItem edits the
 * typed text its caller keeps and returns a row; the same text then goes to DrawMatchedText, which
 * asks MatchedTextWidth how much of the row to invert. The hint window takes its place from
 * ListHintRect and paints with the margins the rows use, so the two texts coincide.
 */
#include "ui/windows/BoardListDrawing.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionViewItem>

#include <algorithm>

#include "platform/gui/QtCanvas.h"
#include "ui/controls/ThemedListBox.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

int MatchedTextWidth(const QFontMetrics& metrics, const QString& text, const QString& typed) {
  if (typed.isEmpty() || text.size() < typed.size()) return 0;
  const QString prefix = text.left(typed.size());
  if (prefix.compare(typed, Qt::CaseInsensitive) != 0) return 0;
  // The item's own characters are measured, not the typed ones, because case changes the width:
  // "in" typed against "Index" measures "In".
  return metrics.horizontalAdvance(prefix);
}

// `rows` must not exceed the list's count, since item(i) is used directly. With "Alpha" and
// "Beta", typed "a" plus "b" finds no "ab", so the search restarts with "b" and returns 1. If that
// fails too, the lone character stays in `typed`.
int TypeAheadItem(const QListWidget& list, int rows, QString& typed, const QString& character) {
  const auto find = [&] {
    for (int i = 0; i < rows; ++i) {
      if (list.item(i)->text().startsWith(typed, Qt::CaseInsensitive)) return i;
    }
    return -1;
  };
  typed += character;
  int found = find();
  if (found < 0) {
    typed = character;
    found = find();
  }
  return found;
}

void SetUpBoardList(TListBoxEx& list) {
  list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list.setFrameShape(QFrame::NoFrame);
  list.setMouseTracking(true);
  list.SetItemHeight(PanelItemHeight());
}

bool FillBoardItem(QPainter& painter, const QStyleOptionViewItem& option, const QWidget& list) {
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  painter.fillRect(option.rect, selected
                                    ? platform::ToQColor(InterfaceColors().selectionBackground)
                                    : list.palette().color(QPalette::Base));
  return selected;
}

void DrawMatchedText(QPainter& painter, const QRect& item, const QString& text,
                     const QString& typed) {
  const int x = item.left() + kBoardItemMargin;
  const int y = item.top() + kBoardLineWidth;
  // QRect::right() is the last pixel inside, hence the + 1: an item 100 wide at 0 gives 99 - 2 + 1
  // = 98.
  painter.drawText(QRect(x, y, std::max(item.right() - x + 1, 0), item.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  const int width = MatchedTextWidth(painter.fontMetrics(), text, typed);
  if (width == 0) return;
  painter.save();
  // Inverting keeps the match readable on any item colour.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.fillRect(QRect(x, y, width, item.height() - 2 * kBoardLineWidth), Qt::white);
  painter.restore();
}

QRect ListHintRect(const QRect& client, int index, int topIndex, int itemHeight, int textWidth,
                   const QRect& monitor) {
  constexpr int kMargin = TListBoxHintWindow::kTextMargin;
  constexpr int kBorder = TListBoxHintWindow::kBorder;
  // The hint starts at 2 - 4 - 1 = -3 from the client's left edge; its paint adds border and
  // margin, 5, and lands on the item's text at 2.
  QRect rect(client.left() + kBoardItemMargin - kMargin - kBorder,
             client.top() + (index - topIndex) * itemHeight - kBorder,
             textWidth + 2 * kMargin + 2 * kBorder, itemHeight + 2 * kBorder);
  if (rect.right() > monitor.right()) rect.moveRight(monitor.right());
  return rect;
}

TListBoxHintWindow::TListBoxHintWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TListBoxHintWindow::ShowOver(const TListBoxEx& list, int index, const QString& text) {
  text_ = text;
  QFont font = this->font();
  // pointSizeF() is -1 for a font set in pixels, so the size is then copied in pixels. The font
  // must be set before the text is measured below.
  if (list.font().pointSizeF() > 0) {
    font.setPointSizeF(list.font().pointSizeF());
  } else {
    font.setPixelSize(list.font().pixelSize());
  }
  setFont(font);
  const QWidget& client = *list.viewport();
  const QRect area(client.mapToGlobal(QPoint(0, 0)), client.size());
  const QScreen* screen = list.screen() ? list.screen() : QGuiApplication::primaryScreen();
  const QRect monitor = screen ? screen->geometry() : area;
  setGeometry(ListHintRect(area, index, list.TopIndex(), list.ItemHeight(),
                           fontMetrics().horizontalAdvance(text), monitor));
  show();
  raise();
  // A hint already visible in the same place gets no paint from show(), so new text needs this.
  update();
}

void TListBoxHintWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  painter.fillRect(rect(), colours.color(QPalette::ToolTipBase));
  painter.setPen(colours.color(QPalette::ToolTipText));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  // Where the item draws its text, so that the hint covers it exactly.
  const QRect text =
      rect().adjusted(kBorder + kTextMargin, kBorder + kBoardLineWidth, -kBorder, -kBorder);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text_);
}

}  // namespace qm
