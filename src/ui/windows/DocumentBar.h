// The Document Bar: one button per open document, in the order of the
// dispatcher's list, docked at an edge of the main window or embedded in the
// tool band (with a bar below the band for what does not fit). A click brings
// the document to the front, Shift and Ctrl select several, a drag along
// the bar reorders the documents and a drag far off closes one; something
// dragged in from outside and held over a button for a second brings that
// document to the front.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "ui/commands/DocumentBarCommands.h"

class QMenu;
class QMimeData;

namespace qm {

class TDoc;

// The bar's sizes in screen pixels (their 96-DPI values scaled once).
struct TDocBarMetrics {
  int sideMinimum = 60;     // least width of a side bar; the unit of its stored width
  int row = 26;             // a row of buttons (a column of rotated ones)
  int preferredButton = 80;
  int reducedButton = 60;   // when the bar is crowded
  int largestButton = 160;
  int scrollButton = 32;
  int captionSpace = 35;    // of a button's width, taken by its icon and margins
  int margin = 2;           // m
  int line = 1;             // l
  int closeButton = 16;
  int embeddedButton = 120;  // a button of the bar embedded in the tool band
};
TDocBarMetrics ScaleDocBarMetrics(int dpi);

struct TDocBarLayoutInput {
  TDocBarPlacement placement = TDocBarPlacement::kBottom;
  bool horizontalButtons = false;  // on a side bar
  bool centred = false;
  int rows = 1;
  int width = 0;
  int height = 0;
  int count = 0;
  int first = 0;
  int active = -1;
  bool ensureVisible = false;
  // Embedded in the tool band: the command bars' button spacing and size,
  // whether the band stands at a side edge, and whether this is the bar
  // below the band that takes the documents the embedded one cannot show
  // (from `first` on, in at most `rows` rows).
  int spacing = 4;
  int buttonSize = 32;
  bool bandSide = false;
  bool overflow = false;
  int perRow = 0;  // the buttons per row of the bar below the band; 0: as its width allows
};

struct TDocBarLayout {
  // The bar's height (top, bottom) or width (rotated side bar) the layout
  // asks for; 0 when the bar keeps its size.
  int extent = 0;
  std::vector<QRect> buttons;  // by index; an empty rectangle: not shown
  QRect previous, next;        // the scroll buttons; empty when not shown
  bool previousEnabled = false;
  bool nextEnabled = false;
  int first = 0;
  int visible = 0;
  int perRow = 1;  // buttons per row (per column of a side bar)
  int emptyRows = 0;
  // The overflow bar's "More..." button when documents remain after its
  // own; empty when not shown.
  QRect more;
};
TDocBarLayout LayoutDocBar(const TDocBarLayoutInput& in, const TDocBarMetrics& metrics);

// A scroll button's click: the new first visible button.
int ScrollDocBar(const TDocBarLayout& layout, const TDocBarLayoutInput& in, int direction);

// A side bar's width proposed by the user: the columns of a rotated bar
// (1 to 5), or the width of a bar with horizontal buttons.
struct TDocBarSideWidth {
  int width = 0;
  int rows = 0;  // 0 for horizontal buttons
};
TDocBarSideWidth SnapDocBarSideWidth(int proposed, bool rotated, int screenWidth,
                                     const TDocBarMetrics& metrics);
// The rows of a top or bottom bar whose inner edge is dragged to `distance`
// pixels from its outer edge.
int DocBarRowsAtDistance(int distance, const TDocBarMetrics& metrics);

// Where a dragged button would go: between buttons `button` - 1 and
// `button` (`button` = count: after the last), `slot` the matching place in
// the open documents, `mark` the insertion mark's position along the bar.
struct TDocBarDropSlot {
  bool found = false;
  bool farAway = false;
  int button = -1;
  int mark = 0;
};

// What a button drag shows at the pointer.
enum class TDocBarDragFeedback : std::uint8_t { kIdle, kNoDrop, kRemove, kInsert };

class TDocBar : public QWidget {
 public:
  explicit TDocBar(QWidget* parent = nullptr);
  ~TDocBar() override;

  // The buttons made again from the open documents (sorted first when the
  // option asks), then laid out.
  void Rebuild();
  // Marks the active document's button and lays out, bringing it into view
  // when asked.
  void SetActiveDoc(TDoc* document, bool ensureVisible);
  void Layout(bool ensureVisible);
  // The buttons no longer match the open documents (count, order, names).
  bool Outdated() const;
  // The pointer left the hovered button: the close button goes.
  void CheckHover();
  // The bar's size across (its height at the top or bottom, its width at a
  // side) for the current options.
  int ExtentAcross() const;

  // A side bar's inner edge dragged to this width.
  void ProposeSideWidth(int width);

  // ---- Facts for the window, tests and its log ----
  // Tells the window's log where the buttons stand on the screen once the
  // window has placed the bar, and again whenever that changes.
  void LogButtonsSoon();
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TDoc* DocumentAt(int index) const;
  QRect ButtonRect(int index) const;
  QString ButtonCaption(int index) const;
  int IndexOfDoc(const TDoc* document) const;
  int ActiveIndex() const { return active_; }
  const TDocBarLayout& CurrentLayout() const { return layout_; }
  TDocBarDragFeedback DragFeedback() const { return feedback_; }
  TDocBarDropSlot DropSlot(QPoint at) const;
  QRect CloseButtonRect() const { return closeShown_ ? closeRect_ : QRect(); }
  // Scrolls as a scroll button does (-1 back, +1 on).
  void Scroll(int direction);

  // ---- Embedded in the tool band ----
  // This bar takes the documents that the embedded `bar` cannot show, below
  // the band; null: an ordinary bar again.
  void SetOverflowOf(TDocBar* embedded);
  bool IsOverflow() const { return embedded_ != nullptr; }
  // The rows of the embedded bar: those of the band.
  void SetEmbeddedRows(int rows, bool bandSide);
  // The documents after the embedded bar's own do not all fit here either.
  bool ShowsMore() const { return !layout_.more.isEmpty(); }
  QRect MoreRect() const { return layout_.more; }

  // ---- Something dragged in from outside ----
  // The clock the held-drag activation measures with (tests set their own).
  void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
  // The pointer stands at `at` during a drag from outside; a second on the
  // same button of a document that is not active brings it to the front.
  void ExternalDragAt(QPoint at);
  void ExternalDragLeft();
  // Runs when the waiting time is up (the one-shot timer, or tests).
  void ExternalDragTimeUp();
  TDoc* ExternalDragDocument() const { return dragOver_; }
  // Something was dropped on the bar: nothing is taken, and anything but
  // files is explained at the next idle pass.
  void Dropped(const QMimeData* offered);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  struct TButton {
    TDoc* document = nullptr;
    QString caption;
    QString path;
    QIcon icon;
  };

  TDocBarLayoutInput LayoutInput(bool ensureVisible) const;
  int ButtonAt(QPoint at) const;
  QIcon IconOf(const TDoc& document, const QString& path);
  QString CaptionOf(const TDoc& document) const;
  void PaintButton(QPainter& painter, int index);
  void PaintScrollButton(QPainter& painter, const QRect& rect, bool enabled, bool forward);
  void ShowCloseButtonAt(int index);
  void HideCloseButton();
  void CloseHovered();
  void EndDrag();
  void DropAt(QPoint at);
  bool OnResizeEdge(QPoint at) const;
  void ShowMenu(QPoint global);

  TDocBarMetrics metrics_;
  TDocBarOptions options_;
  std::vector<TButton> buttons_;
  std::map<QString, QIcon> iconCache_;
  TDocBarLayout layout_;
  int active_ = -1;
  int first_ = 0;
  int hovered_ = -1;
  bool closeShown_ = false;
  QRect closeRect_;
  // A press on a button: where, and whether it became a drag.
  int pressed_ = -1;
  QPoint pressAt_;
  bool dragging_ = false;
  TDocBarDragFeedback feedback_ = TDocBarDragFeedback::kIdle;
  TDocBarDropSlot slot_;
  // The inner edge being dragged.
  bool resizing_ = false;
  QMenu* menu_ = nullptr;
  // Something from outside held over a button.
  TDoc* dragOver_ = nullptr;
  std::int64_t dragOverSince_ = 0;
  QTimer dragOverTimer_;
  std::function<std::int64_t()> clock_;
  QString loggedButtons_;
  bool logWatching_ = false;
  // Embedded: the band's rows and side; the embedded bar this one
  // overflows (null for the embedded or a docked bar).
  int embeddedRows_ = 1;
  bool bandSide_ = false;
  TDocBar* embedded_ = nullptr;
};

// The bar of the main window while it exists.
TDocBar* DocumentBar();
bool DocumentBarInstalled();

}  // namespace qm
