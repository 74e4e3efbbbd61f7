// Drawing shared by the list panels of the side boards: how their lists are
// set up, an item's background, an item's text with the part the user typed
// ahead shown inverted, and the hint window that lays an item's full text
// over it when the list is too narrow to show it.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QListWidget;
class QPainter;
class QStyleOptionViewItem;

namespace qm {

class TListBoxEx;

// Distances of the panels' items, in pixels at 96 DPI: the room before an
// item's text and the line width (also the gap above the text).
inline constexpr int kBoardItemMargin = 2;
inline constexpr int kBoardLineWidth = 1;

// Sets up a panel's owner-drawn list: no horizontal scroll bar and no frame,
// the mouse tracked for hover previews, the panels' item height.
void SetUpBoardList(TListBoxEx& list);
// Fills an item with the highlight colour when it is selected, else with the
// list's base colour; true when it is selected.
bool FillBoardItem(QPainter& painter, const QStyleOptionViewItem& option, const QWidget& list);

// Draws `text` in the item rectangle and inverts its first characters when
// they equal `typed` (case ignored): the type-ahead match.
void DrawMatchedText(QPainter& painter, const QRect& item, const QString& text,
                     const QString& typed);
// The width the inverted match takes; 0 when the text does not begin with
// `typed`.
int MatchedTextWidth(const QFontMetrics& metrics, const QString& text, const QString& typed);

// Type-ahead over the first `rows` items of a list: the character joins the
// typed text and the first item beginning with it (case ignored) is
// found; when none does, the search starts again from the character
// alone. The item found, or -1.
int TypeAheadItem(const QListWidget& list, int rows, QString& typed, const QString& character);

// A tooltip window that shows an item's full text exactly over the item.
// It never takes the focus or activates itself.
class TListBoxHintWindow final : public QWidget {
 public:
  // Room between the hint's border and its text, and the border's width.
  static constexpr int kTextMargin = 4;
  static constexpr int kBorder = 1;

  TListBoxHintWindow();

  // Shows the text over the item at `index` of the list, in the list's
  // font size.
  void ShowOver(const TListBoxEx& list, int index, const QString& text);
  const QString& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

// Where the hint of an item goes, in screen coordinates: `client` is the
// list's client area on the screen, `monitor` the screen's area; the hint
// is moved left so that it stays on the screen.
QRect ListHintRect(const QRect& client, int index, int topIndex, int itemHeight, int textWidth,
                   const QRect& monitor);

}  // namespace qm
