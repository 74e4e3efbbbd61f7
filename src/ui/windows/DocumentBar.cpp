// The Document Bar.
#include "ui/windows/DocumentBar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/StateFlags.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"
#include "program/DocDispatcher.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/CommandMenus.h"
#include "ui/windows/MenuBuilder.h"

namespace qm {

namespace {

// Draws a strip of buttons, one per open document, and turns mouse actions on it into activating,
// closing, reordering and scrolling. The arithmetic stays apart from the widget: LayoutInput
// gathers sizes and options, LayoutDocBar turns them into rectangles, and painting, hit testing
// and dragging read the stored layout_. Rebuild copies the dispatcher's documents into buttons_,
// and SetActiveDoc then marks the active one. Buttons hold plain document pointers, so a rebuild
// has to follow when a document goes. An overflow bar starts where its embedded partner's layout
// ends, so the partner is laid out first.
constexpr std::int32_t kCmdDocBarCloseActive = 140;
// The overflow bar's "More..." button: the list of every open document.
constexpr std::int32_t kCmdDocBarMore = 90100;
// The most rows of the bar below the band.
constexpr int kDocBarOverflowMaxRows = 15;
constexpr std::int32_t kCmdDocBarSave = 180;
// How long something dragged in from outside must rest on one button before that document comes to
// the front; it is both the timer's interval and the limit checked when the timer fires.
constexpr int kDocBarHoldMs = 1000;

// Set by the first bar constructed and cleared when that same bar is destroyed; not an owning
// pointer.
TDocBar* theDocumentBar = nullptr;

// The threshold is info, so the debug lines of LogButtonsSoon stay off until logging rules enable
// this category.
Q_LOGGING_CATEGORY(lcDocumentBar, "quilmere.window", QtInfoMsg)

int DocBarScaled(int pixels, int dpi) { return pixels * dpi / 96; }

// The place of `count` buttons in rows of `perRow`, `rows` rows.
struct TDocBarRun {
  // The numbers of a finished run: `start` is the centring offset, `first` and `visible` give the
  // range of documents in sight, and `perRow` starts at 1 because callers divide by it.
  int length = 0;  // of one button along the bar
  int perRow = 1;
  int start = 0;
  int visible = 0;
  int first = 0;
  bool scrolls = false;
};

// The rules of a bar whose buttons run along its length (a top or bottom
// bar, or a side bar with rotated buttons).
TDocBarRun RunAlong(const TDocBarLayoutInput& in, const TDocBarMetrics& mt, int length,
                    bool centring) {
  // Two outcomes: either the buttons fit at the preferred length or longer and none is hidden, or
  // the run scrolls and shows a window of `visible` buttons from `first` on.
  TDocBarRun run;
  const int n = in.count;
  const int rows = std::max(1, in.rows);
  const int available = length - 2 * mt.margin;
  // Rounds the count up to full rows, with at least one column even for no documents: 5 buttons in
  // 2 rows give 6 slots and 3 columns, 0 buttons give 2 slots and 1 column.
  const int slots = std::max(rows, (n + rows - 1) / rows * rows);
  const int columns = slots / rows;
  if (columns * mt.preferredButton < available) {
    // Buttons grow up to the largest size, and the row is then refilled with as many as fit. With
    // 4 buttons, 2 rows, 600 pixels and a largest button of 150, two columns would give 300 each;
    // the cap makes it 150, so 4 fit in one row and the other row stays empty.
    run.length = std::min(mt.largestButton, available / columns);
    run.perRow = std::max(1, std::min(n, available / std::max(1, run.length)));
    if (run.perRow < n) {
      // With more than one row in use the buttons are stretched to fill the length, even past the
      // largest size: 5 buttons in 2 rows over 500 pixels with a cap of 150 give 3 per row, each
      // 500 / 3 = 166 long.
      run.length = available / run.perRow;
    } else if (centring) {
      run.start = std::max(0, (available - run.length * n) / 2);
    }
    run.visible = n;
    return run;
  }
  run.scrolls = true;
  // The integer quotient exceeds 2 once the preferred buttons need at least three times the
  // length; shorter buttons then bring more of them into sight. For 10 columns of 150 and margins
  // of 3, 1506 / 500 = 3 reduces them, while 1506 / 600 = 2 does not.
  const int base = (mt.preferredButton * columns + 2 * mt.margin) / std::max(1, length) > 2
                       ? mt.reducedButton
                       : mt.preferredButton;
  const int room = length - 2 * (mt.margin + mt.scrollButton);
  run.perRow = std::max(1, room) / base;
  run.visible = std::min(n, run.perRow * rows);
  // When the room is narrower than one button, the line above counted 0 per row and nothing is
  // visible; the lower bound of 1 keeps the next division, and those in LayoutDocBar, from
  // dividing by zero.
  run.perRow = std::max(1, run.visible / rows);
  run.length = room / run.perRow;
  // Pulls a remembered scroll position back into range, for example after documents were closed or
  // the bar grew, so that no places stay empty at the end while earlier documents are hidden.
  run.first = std::max(0, std::min(in.first, n - run.visible));
  // Moves the window by the least amount that shows the active button. With 4 visible from 0 and
  // button 6 active, `first` becomes 6 - 4 + 1 = 3, so 3 to 6 are in sight.
  if (in.ensureVisible && in.active >= 0) {
    if (run.first > in.active) {
      run.first = in.active;
    } else if (in.active >= run.first + run.visible) {
      run.first = in.active - run.visible + 1;
    }
  }
  return run;
}

// The document's window to the front; the dispatcher follows at once, so
// that a command run next acts on it even before the window system has
// handed the activation on.
void DocBarBringToFront(TDoc& document) {
  // The order matters to callers that run a command straight afterwards, such as CloseHovered and
  // DropAt.
  DocDispatcher().SetActiveDocument(&document);
  BringToFront(document);
}

}  // namespace

// Scales the listed sizes from their 96 dpi values by integer arithmetic that drops fractions: 5
// pixels at 120 dpi give 600 / 96 = 6. It starts from fresh defaults, so scaling does not
// accumulate over calls.
TDocBarMetrics ScaleDocBarMetrics(int dpi) {
  TDocBarMetrics metrics;
  for (int* value : {&metrics.sideMinimum, &metrics.row, &metrics.preferredButton,
                     &metrics.reducedButton, &metrics.largestButton, &metrics.scrollButton,
                     &metrics.captionSpace, &metrics.margin, &metrics.line, &metrics.closeButton,
                     &metrics.embeddedButton})
    *value = DocBarScaled(*value, dpi);
  return metrics;
}

namespace {

// The bar embedded in the tool band (and the one below the band that takes
// the rest): rows of equal buttons the command bars' size, from document
// `first` on; the bar below adds a "More..." row when some remain after it.
TDocBarLayout LayoutEmbeddedDocBar(const TDocBarLayoutInput& in, const TDocBarMetrics& mt) {
  TDocBarLayout out;
  const int n = in.count;
  const int l = mt.line;
  const int inset = in.spacing - l;
  // One rectangle per document, also for those not shown: an empty rectangle is the sign for a
  // hidden button that painting and ButtonAt rely on, and indices stay equal to those in buttons_.
  out.buttons.assign(static_cast<std::size_t>(n), QRect());
  out.perRow = in.perRow > 0 ? in.perRow : std::max(1, in.width / std::max(1, mt.embeddedButton));
  // May equal the count, which is the case for an overflow bar whose partner already shows the
  // last document; nothing is then visible and the extent becomes 0.
  out.first = std::clamp(in.first, 0, n);
  // Whatever remains after `first`, up to the full grid: 20 documents from 6 on, with 4 rows of 3,
  // give min(14, 12) = 12 visible, and two are left for the "More..." row.
  out.visible = std::clamp(n - out.first, 0, std::max(1, in.rows) * out.perRow);
  const int width = std::max(0, in.width - 2 * inset) / out.perRow;
  // An overflow bar that is not beside a side band starts at its own top edge; the other cases
  // leave the gap that the command buttons' spacing asks for.
  const int top = in.overflow && !in.bandSide ? 0 : in.spacing - 2 * l;
  const int pitch = in.buttonSize + in.spacing;
  for (int j = 0; j < out.visible; ++j) {
    out.buttons[static_cast<std::size_t>(out.first + j)] =
        QRect(inset + j % out.perRow * width, top + j / out.perRow * pitch, width, in.buttonSize);
  }
  // Rounds up, so a partly filled last row counts: 7 buttons at 3 per row take 3 rows.
  int rows = (out.visible + out.perRow - 1) / out.perRow;
  if (in.overflow && out.first + out.visible < n) {
    out.more = QRect(inset, top + rows * pitch, std::max(0, in.width - 2 * inset), in.buttonSize);
    ++rows;
  }
  // Reported for the overflow bar alone, as its height follows from its rows. With spacing 4,
  // buttons of 24 and a line of 1, two rows take 2 * 28 - 2 = 54, and 2 more beside a side band.
  // No rows means no height, which lets the bar collapse.
  if (in.overflow) out.extent = rows > 0 ? rows * pitch - 2 * l + (in.bandSide ? in.spacing - 2 * l : 0) : 0;
  return out;
}

}  // namespace

// Pure arithmetic without widget access: the same input gives the same rectangles, so ExtentAcross
// can call it without touching the stored layout. Three arrangements are handled: embedded,
// buttons running along the bar, and one horizontal button per row at a side.
TDocBarLayout LayoutDocBar(const TDocBarLayoutInput& in, const TDocBarMetrics& mt) {
  if (in.placement == TDocBarPlacement::kEmbedded) return LayoutEmbeddedDocBar(in, mt);
  TDocBarLayout out;
  const int n = in.count;
  const int rows = std::max(1, in.rows);
  const int m = mt.margin;
  const int l = mt.line;
  const int r = mt.row;
  out.buttons.assign(static_cast<std::size_t>(n), QRect());
  const bool across =
      in.placement == TDocBarPlacement::kTop || in.placement == TDocBarPlacement::kBottom ||
      in.placement == TDocBarPlacement::kEmbedded;
  if (across || !in.horizontalButtons) {
    // The formulas have to agree with those in ExtentAcross, which fixes the widget's size before
    // a layout exists.
    out.extent = across ? m + l + rows * r + m : l + rows * r + 2 * m;
    const int length = across ? in.width : in.height;
    // Centring applies to a single row; with several rows the buttons start at the margin.
    const bool centring = in.centred && rows == 1;
    const TDocBarRun run = RunAlong(in, mt, length, centring);
    out.first = run.first;
    out.visible = run.visible;
    out.perRow = run.perRow;
    // A scroll button spans the full depth of the rows at its end of the bar; RunAlong has already
    // taken both out of the room for the buttons.
    if (run.scrolls) {
      out.previousEnabled = run.first > 0;
      out.nextEnabled = run.first + run.visible < n;
      if (across) {
        out.previous = QRect(m, m + l, mt.scrollButton, rows * r);
        out.next = QRect(in.width - m - mt.scrollButton, m + l, mt.scrollButton, rows * r);
      } else {
        out.previous = QRect(m, m, rows * r, mt.scrollButton);
        out.next = QRect(m, in.height - m - mt.scrollButton, rows * r, mt.scrollButton);
      }
    }
    // Whole rows left unused go first, so the buttons gather at the far side. With 3 rows of 4 and
    // 5 documents, (12 - 5) / 4 = 1 row stays empty and the buttons stand in rows 1 and 2.
    // DropSlot subtracts the same number.
    out.emptyRows = std::max(0, rows * run.perRow - n) / run.perRow;
    const int before = run.scrolls ? mt.scrollButton : 0;
    // A right bar has its separating line on the left edge, so its buttons move in by the line's
    // width.
    const int inner = in.placement == TDocBarPlacement::kRight ? l : 0;
    for (int i = run.first; i < run.first + run.visible; ++i) {
      const int j = i - run.first;
      const int column = j % run.perRow;
      const int row = j / run.perRow + out.emptyRows;
      out.buttons[static_cast<std::size_t>(i)] =
          across ? QRect(m + run.start + before + column * run.length, m + l + row * r,
                         run.length, r)
                 : QRect(m + inner + row * r, m + run.start + before + column * run.length, r,
                         run.length);
    }
    return out;
  }
  // A side bar with one horizontal button per row.
  const int width = in.width - 2 * m - (in.placement == TDocBarPlacement::kLeft ? 1 : 0);
  out.perRow = 1;
  // Enough height for one row per document: no scroll buttons are needed, and a remembered scroll
  // position is dropped because `first` keeps its default.
  if (m + l + n * r + m < in.height) {
    out.visible = n;
    for (int j = 0; j < n; ++j)
      out.buttons[static_cast<std::size_t>(j)] = QRect(m, m + j * r, width, r);
    return out;
  }
  const int room = in.height - (m + l) - 2 * mt.scrollButton - m;
  // At least one button is laid out even when the height leaves no room for it, provided there is
  // a document.
  out.visible = std::min(n, std::max(1, room / r));
  int first = std::max(0, std::min(in.first, n - out.visible));
  if (in.ensureVisible && in.active >= 0) {
    if (first > in.active) {
      first = in.active;
    } else if (in.active >= first + out.visible) {
      first = in.active - out.visible + 1;
    }
  }
  out.first = first;
  // The height that does not fill a whole row is shared between the two scroll buttons: a room of
  // 205 with rows of 20 leaves 5, of which the upper button takes 2 and the lower one the rest, as
  // it reaches down to the margin.
  const int upHeight = mt.scrollButton + (std::max(0, room) % r) / 2;
  out.previous = QRect(m, m + l, in.width - 2 * m, upHeight);
  const int downTop = out.previous.top() + upHeight + out.visible * r;
  out.next = QRect(m, downTop, in.width - 2 * m, std::max(0, in.height - m - downTop));
  out.previousEnabled = first > 0;
  out.nextEnabled = first + out.visible < n;
  for (int j = 0; j < out.visible; ++j)
    out.buttons[static_cast<std::size_t>(first + j)] = QRect(m, m + upHeight + j * r, width, r);
  return out;
}

// Returns a new first index and changes nothing itself. A step is one button less than a page, so
// one stays in sight for orientation: with 12 documents and pages of 5, scrolling on from 0 goes
// to 4 and then to 7, where 12 - 5 stops it.
int ScrollDocBar(const TDocBarLayout& layout, const TDocBarLayoutInput& in, int direction) {
  const bool across =
      in.placement == TDocBarPlacement::kTop || in.placement == TDocBarPlacement::kBottom;
  // Several rows count as one page for a top or bottom bar; a side bar scrolls by a single row or
  // column.
  const int page = layout.perRow * (across ? std::max(1, in.rows) : 1);
  const int moved = layout.first + direction * std::max(1, page - 1);
  return std::max(0, std::min(moved, in.count - page));
}

// Rotated buttons allow widths of whole columns, rounded to the nearest: with rows of 24 and
// margins of 3, a proposed 35 is (35 - 6) / 24 = 1.2, hence 1 column and a width of 24 + 6 + 1 =
// 31. Other side bars take the proposed width within limits.
TDocBarSideWidth SnapDocBarSideWidth(int proposed, bool rotated, int screenWidth,
                                     const TDocBarMetrics& mt) {
  TDocBarSideWidth result;
  if (rotated) {
    const double columns = static_cast<double>(proposed - 2 * mt.margin) / mt.row;
    result.rows = std::clamp(static_cast<int>(std::lround(columns)), 1, kDocBarMaxRows);
    result.width = result.rows * mt.row + 2 * mt.margin + 1;
    return result;
  }
  // The inner maximum keeps the upper limit from falling below the lower one on a small screen,
  // which std::clamp does not permit.
  result.width = std::clamp(proposed, mt.sideMinimum, std::max(mt.sideMinimum, screenWidth / 3));
  return result;
}

// Turns the distance between the bar's fixed edge and the pointer into a row count; rounding makes
// the count change when the pointer is halfway through a row.
int DocBarRowsAtDistance(int distance, const TDocBarMetrics& mt) {
  const double rows = static_cast<double>(distance - 2 * mt.margin) / mt.row;
  return std::clamp(static_cast<int>(std::lround(rows)), 1, kDocBarMaxRows);
}

// ---- The bar ----

TDocBar::TDocBar(QWidget* parent) : QWidget(parent) {
  // The metrics are scaled once here from the widget's resolution, with 96 dpi in case none is
  // reported.
  setObjectName("documentBar");
  metrics_ = ScaleDocBarMetrics(logicalDpiX() > 0 ? logicalDpiX() : 96);
  options_ = DocBarOptions();
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Hovering has to be noticed without a button held down; Qt sends such moves only with mouse
  // tracking on.
  setMouseTracking(true);
  setAcceptDrops(true);
  // Tells Qt not to clear the background, so paintEvent has to fill the whole rectangle before
  // drawing.
  setAttribute(Qt::WA_OpaquePaintEvent);
  dragOverTimer_.setSingleShot(true);
  QObject::connect(&dragOverTimer_, &QTimer::timeout, this, [this] { ExternalDragTimeUp(); });
  // A steady clock, so that a change of the system time cannot shorten or lengthen the hold over a
  // button.
  clock_ = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  // The embedded bar made later is not the one the window's log and
  // commands mean.
  if (!theDocumentBar) theDocumentBar = this;
}

TDocBar::~TDocBar() {
  // A bar that is not the registered one leaves the pointer alone when it goes.
  if (theDocumentBar == this) theDocumentBar = nullptr;
}

// Writes the buttons' screen positions to the debug log. The event filters go in once, on the
// first call with debugging on; from then on resizes and moves lead back here.
void TDocBar::LogButtonsSoon() {
  if (!lcDocumentBar().isDebugEnabled()) return;
  if (!logWatching_) {
    // The window and the bar's holder move it on the screen.
    logWatching_ = true;
    window()->installEventFilter(this);
    if (parentWidget() && parentWidget() != window()) parentWidget()->installEventFilter(this);
  }
  // Runs from the event loop after pending geometry changes of the current call are done; with
  // `this` as context, Qt drops the call if the bar is destroyed before.
  QTimer::singleShot(0, this, [this] {
    QString lines;
    for (int i = 0; i < ButtonCount(); ++i) {
      const QRect r = ButtonRect(i);
      const QPoint centre = mapToGlobal(r.center());
      lines += QString("document bar button %1 %2 at %3,%4 %5\n")
                   .arg(i)
                   .arg(ButtonCaption(i))
                   .arg(centre.x())
                   .arg(centre.y())
                   .arg(r.isEmpty() || !isVisible() ? "hidden" : "shown");
    }
    // Swaps in the new text while comparing it with the old, so several requests that find the
    // same positions log them once.
    if (lines == std::exchange(loggedButtons_, lines)) return;
    for (const QString& line : lines.split('\n', Qt::SkipEmptyParts))
      qCDebug(lcDocumentBar).noquote() << line;
  });
}

bool TDocBar::eventFilter(QObject* watched, QEvent* event) {
  // Watches without consuming: the event is passed on to the base class and reaches its widget as
  // usual.
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) LogButtonsSoon();
  return QWidget::eventFilter(watched, event);
}

TDocBar* DocumentBar() { return theDocumentBar; }
bool DocumentBarInstalled() { return theDocumentBar != nullptr; }

// Also the sort key in Rebuild, so the order follows what the user sees.
QString TDocBar::CaptionOf(const TDoc& document) const {
  QString name = QFileInfo(QString::fromStdU16String(document.FileName)).fileName();
  if (!options_.Has(kDocBarExtensions)) {
    const qsizetype dot = name.lastIndexOf('.');
    // Cuts the last extension alone, and not at a leading dot: "notes.old.txt" becomes
    // "notes.old", while ".txt" stays as it is.
    if (dot > 0) name.truncate(dot);
  }
  return name;
}

// The icon the desktop gives files of the extension; the file need not
// exist, its name alone is asked about.
QIcon TDocBar::IconOf(const TDoc&, const QString& path) {
  // The lower-case extension is the cache key, so "A.TXT" and "b.txt" share an icon; files without
  // an extension share the key ".".
  const QString extension = "." + QFileInfo(path).suffix().toLower();
  if (const auto it = iconCache_.find(extension); it != iconCache_.end()) return it->second;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  // Falls back in steps: the type's own icon, the generic icon of its kind, then the style's plain
  // file icon.
  QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_FileIcon);
  iconCache_.emplace(extension, icon);
  return icon;
}

// Makes the buttons anew from the dispatcher's list. The options are read first because sorting
// and captions depend on them; the active index is left to SetActiveDoc.
void TDocBar::Rebuild() {
  options_ = DocBarOptions();
  TDocDispatcher& dispatcher = DocDispatcher();
  if (options_.Has(kDocBarSorted)) {
    // Sorts the dispatcher's own list, not a copy for display, so button indices and document
    // indices stay the same; DropAt depends on that.
    dispatcher.SortDocuments([this](const TDoc& a, const TDoc& b) {
      return CaptionOf(a).compare(CaptionOf(b), Qt::CaseInsensitive) < 0;
    });
  }
  HideCloseButton();
  // Hover is an index into the old buttons and could mean another document in the new list.
  hovered_ = -1;
  buttons_.clear();
  for (const auto& document : dispatcher.Documents()) {
    TButton button;
    button.document = document.get();
    button.path = QString::fromStdU16String(document->FileName);
    button.caption = CaptionOf(*document);
    button.icon = IconOf(*document, button.path);
    buttons_.push_back(std::move(button));
  }
  // The bar is fixed across and expands along its length, so both policies swap when it moves
  // between a side and the top or bottom.
  setSizePolicy(options_.Side() ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                options_.Side() ? QSizePolicy::Expanding : QSizePolicy::Fixed);
  updateGeometry();
  Layout(false);
}

// Tells whether Rebuild is due. Documents are compared place by place, so a changed order counts
// as well as a new name; the stored pointers are compared, not followed. The modified state is
// left out because PaintButton reads it live.
bool TDocBar::Outdated() const {
  const auto& open = DocDispatcher().Documents();
  if (open.size() != buttons_.size()) return true;
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (buttons_[i].document != open[i].get() ||
        buttons_[i].path != QString::fromStdU16String(open[i]->FileName))
      return true;
  }
  const TDocBarOptions now = DocBarOptions();
  return now.placement != options_.placement || now.rows != options_.rows ||
         now.flags != options_.flags || now.width != options_.width;
}

void TDocBar::SetActiveDoc(TDoc* document, bool ensureVisible) {
  // A document without a button, or null, gives -1, and no button is then drawn as active.
  active_ = IndexOfDoc(document);
  Layout(ensureVisible);
}

void TDocBar::SetOverflowOf(TDocBar* embedded) {
  if (embedded_ == embedded) return;
  // A borrowed pointer that LayoutInput and ExtentAcross follow: the embedded bar has to outlive
  // this link, or the link must be set to null first.
  embedded_ = embedded;
  Layout(false);
}

void TDocBar::SetEmbeddedRows(int rows, bool bandSide) {
  // Raised to 1 before the comparison, so a repeated call with 0 rows counts as unchanged and
  // causes no new layout.
  rows = std::max(1, rows);
  if (rows == embeddedRows_ && bandSide == bandSide_) return;
  embeddedRows_ = rows;
  bandSide_ = bandSide;
  Layout(false);
}

// Collects what LayoutDocBar needs from the options, the widget's size and, for an overflow bar,
// the embedded partner's current layout.
TDocBarLayoutInput TDocBar::LayoutInput(bool ensureVisible) const {
  TDocBarLayoutInput in;
  if (options_.placement == TDocBarPlacement::kEmbedded) {
    const TCommandBarMetrics& bars = CommandBarMetrics();
    in.placement = TDocBarPlacement::kEmbedded;
    in.width = width();
    in.height = height();
    in.count = ButtonCount();
    in.active = active_;
    in.spacing = bars.margin;
    in.buttonSize = bars.buttonSize;
    in.overflow = embedded_ != nullptr;
    if (embedded_) {
      in.bandSide = embedded_->bandSide_;
      const int embeddedShows = embedded_->layout_.visible;
      // The overflow bar goes on right after the partner's last button: if that one shows
      // documents 0 to 5, this one starts at 6.
      in.first = embedded_->layout_.first + embeddedShows;
      const QScreen* shown = screen();
      const int screenHeight = shown ? shown->geometry().height() : 1080;
      const int screenWidth = shown ? shown->geometry().width() : 1920;
      // As many per row as the embedded bar; twice as many beside a band at
      // a side edge when many remain and the bar stays narrow.
      in.perRow = embedded_->layout_.perRow;
      if (in.bandSide && (in.count - in.first) / 2 >= embeddedShows &&
          2 * embedded_->width() < screenWidth / 3)
        in.perRow *= 2;
      // The rows may take up half the screen's height: 1080 / 2 = 540 pixels with a pitch of 28
      // would give 19, which the limit cuts to 15.
      in.rows = std::clamp(screenHeight / 2 / std::max(1, bars.margin + bars.buttonSize), 1,
                           kDocBarOverflowMaxRows);
    } else {
      in.bandSide = bandSide_;
      in.rows = embeddedRows_;
    }
    return in;
  }
  in.placement = options_.placement;
  in.horizontalButtons = options_.Has(kDocBarHorizontalButtons);
  // Centring has a meaning only where buttons run along the bar, so it is dropped for a side bar
  // with horizontal buttons.
  in.centred = options_.Has(kDocBarCentred) && (options_.Across() || options_.Rotated());
  in.rows = options_.rows;
  in.width = width();
  in.height = height();
  in.count = ButtonCount();
  in.first = first_;
  in.active = active_;
  in.ensureVisible = ensureVisible;
  return in;
}

// Stores the rectangles and the corrected scroll position, which the next layout starts from.
// Without a size yet it returns early and keeps the old layout; resizeEvent calls it again later.
void TDocBar::Layout(bool ensureVisible) {
  if (width() < 1 || height() < 1) return;
  layout_ = LayoutDocBar(LayoutInput(ensureVisible), metrics_);
  first_ = layout_.first;
  update();
}

// The bar's thickness: height for a top or bottom bar, width for a side bar. It comes from the
// options rather than layout_, as it is needed before the widget has its size.
int TDocBar::ExtentAcross() const {
  const TDocBarMetrics& mt = metrics_;
  if (embedded_ && options_.placement == TDocBarPlacement::kEmbedded)
    return LayoutDocBar(LayoutInput(false), mt).extent;
  if (options_.Across() || options_.placement == TDocBarPlacement::kEmbedded)
    return mt.margin + mt.line + options_.rows * mt.row + mt.margin;
  if (options_.Rotated()) return mt.line + options_.rows * mt.row + 2 * mt.margin;
  // A stored width of 0 stands for no choice made yet and gives twice the smallest side width.
  return options_.width > 0 ? std::max(options_.width, mt.sideMinimum) : 2 * mt.sideMinimum;
}

QSize TDocBar::sizeHint() const {
  const int across = ExtentAcross();
  return options_.Side() ? QSize(across, 200) : QSize(400, across);
}

QSize TDocBar::minimumSizeHint() const {
  const int across = ExtentAcross();
  // One pixel along the length lets the window shrink freely; the layout then scrolls instead of
  // holding the window open.
  return options_.Side() ? QSize(across, 1) : QSize(1, across);
}

void TDocBar::resizeEvent(QResizeEvent*) {
  // Resizing does not scroll to the active button, so the user's scroll position is kept as far as
  // it still fits.
  Layout(false);
  if (logWatching_) LogButtonsSoon();
}

// Called for each mouse move while a side edge is dragged. Moves that snap to the stored value
// return early, so options are stored and the window updated only when the size really changes.
void TDocBar::ProposeSideWidth(int proposed) {
  const QScreen* screen = this->screen();
  const int screenWidth = screen ? screen->geometry().width() : 1920;
  const TDocBarSideWidth snapped =
      SnapDocBarSideWidth(proposed, options_.Rotated(), screenWidth, metrics_);
  if (options_.Rotated()) {
    if (snapped.rows == options_.rows) return;
    StoreDocBarRows(snapped.rows);
  } else {
    if (snapped.width == options_.width) return;
    StoreDocBarWidth(snapped.width);
  }
  options_ = DocBarOptions();
  setFixedWidth(ExtentAcross());
  Layout(false);
  CommandContext().RequestUiUpdate();
}

// Accepts out-of-range indices, so the -1 of ButtonAt or of an unset hover can be passed in
// directly and yields null.
TDoc* TDocBar::DocumentAt(int index) const {
  return index >= 0 && index < ButtonCount() ? buttons_[static_cast<std::size_t>(index)].document
                                              : nullptr;
}

// Checks against the layout's own size, which can differ from buttons_ between a rebuild and the
// next layout.
QRect TDocBar::ButtonRect(int index) const {
  return index >= 0 && index < static_cast<int>(layout_.buttons.size())
             ? layout_.buttons[static_cast<std::size_t>(index)]
             : QRect();
}

QString TDocBar::ButtonCaption(int index) const {
  return index >= 0 && index < ButtonCount() ? buttons_[static_cast<std::size_t>(index)].caption
                                              : QString();
}

// Compares addresses without following them, so it can be asked about a document that may be gone,
// as ExternalDragTimeUp does.
int TDocBar::IndexOfDoc(const TDoc* document) const {
  for (int i = ButtonCount() - 1; i >= 0; --i) {
    if (buttons_[static_cast<std::size_t>(i)].document == document) return i;
  }
  return -1;
}

int TDocBar::ButtonAt(QPoint at) const {
  for (int i = 0; i < static_cast<int>(layout_.buttons.size()); ++i) {
    const QRect& rect = layout_.buttons[static_cast<std::size_t>(i)];
    if (!rect.isEmpty() && rect.contains(at)) return i;
  }
  return -1;
}

void TDocBar::Scroll(int direction) {
  // ScrollDocBar limits the position and Layout checks it again, then stores the result in first_.
  first_ = ScrollDocBar(layout_, LayoutInput(false), direction);
  Layout(false);
}

// ---- Painting ----

void TDocBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), platform::ToQColor(CommandBarMetrics().barColor));
  const QColor lines = platform::ToQColor(InterfaceColors().lines);
  const int l = metrics_.line;
  switch (options_.placement) {
    case TDocBarPlacement::kLeft:
      painter.fillRect(width() - l, 0, l, height(), lines);
      break;
    case TDocBarPlacement::kRight:
      painter.fillRect(0, 0, l, height(), lines);
      break;
    case TDocBarPlacement::kEmbedded:
      // Inside the band the bar is all buttons.
      if (embedded_) painter.fillRect(0, 0, width(), l, lines);
      break;
    default:
      painter.fillRect(0, 0, width(), l, lines);
      break;
  }
  // Hidden buttons have empty rectangles and return at once from PaintButton. The close button
  // comes later so that it lies on top.
  for (int i = 0; i < ButtonCount(); ++i) PaintButton(painter, i);
  if (!layout_.more.isEmpty()) {
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(layout_.more, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("More..."));
  }
  if (!layout_.previous.isEmpty())
    PaintScrollButton(painter, layout_.previous, layout_.previousEnabled, false);
  if (!layout_.next.isEmpty())
    PaintScrollButton(painter, layout_.next, layout_.nextEnabled, true);
  if (closeShown_) {
    // A cross on a lighter square.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(closeRect_, palette().color(QPalette::Base));
    painter.setPen(QPen(palette().color(QPalette::Text), 1.5 * metrics_.line));
    const QRectF cross = QRectF(closeRect_).adjusted(4 * metrics_.line, 4 * metrics_.line,
                                                     -4 * metrics_.line, -4 * metrics_.line);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    painter.restore();
  }
  // The insertion mark of a dragged button, with short cross bars.
  if (dragging_ && feedback_ == TDocBarDragFeedback::kInsert) {
    const int thick = std::max(2, metrics_.margin);
    const int arm = 3 * thick;
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Text));
    const bool along = options_.Across() || options_.Rotated();
    // A drop behind the last button gives an index equal to the count; the mark then takes its
    // extent from the last button.
    QRect target = ButtonRect(std::min(slot_.button, ButtonCount() - 1));
    if (along == options_.Across()) {
      const int top = target.top();
      const int bottom = target.bottom();
      painter.drawRect(slot_.mark - thick / 2, top, thick, bottom - top + 1);
      painter.drawRect(slot_.mark - arm / 2, top, arm, thick);
      painter.drawRect(slot_.mark - arm / 2, bottom - thick + 1, arm, thick);
    } else {
      const int left = target.left();
      const int right = target.right();
      painter.drawRect(left, slot_.mark - thick / 2, right - left + 1, thick);
      painter.drawRect(left, slot_.mark - arm / 2, thick, arm);
      painter.drawRect(right - thick + 1, slot_.mark - arm / 2, thick, arm);
    }
  }
}

void TDocBar::PaintScrollButton(QPainter& painter, const QRect& rect, bool enabled,
                                bool forward) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(enabled ? palette().color(QPalette::ButtonText)
                           : palette().color(QPalette::Disabled, QPalette::ButtonText));
  const QPointF c = QRectF(rect).center();
  const double s = metrics_.row / 5.0;
  const bool across = options_.Across() || options_.placement == TDocBarPlacement::kEmbedded;
  QPolygonF arrow;
  if (across) {
    // The sign turns the triangle round: with a row of 25, s is 5, and the tip lies 2.5 pixels
    // right of the centre for forward, 2.5 left of it for back.
    const double d = forward ? s : -s;
    arrow << QPointF(c.x() - d / 2, c.y() - s) << QPointF(c.x() + d / 2, c.y())
          << QPointF(c.x() - d / 2, c.y() + s);
  } else {
    const double d = forward ? s : -s;
    arrow << QPointF(c.x() - s, c.y() - d / 2) << QPointF(c.x(), c.y() + d / 2)
          << QPointF(c.x() + s, c.y() - d / 2);
  }
  painter.drawPolygon(arrow);
  painter.restore();
}

void TDocBar::PaintButton(QPainter& painter, int index) {
  const QRect bounds = ButtonRect(index);
  if (bounds.isEmpty()) return;
  const TButton& button = buttons_[static_cast<std::size_t>(index)];
  // Read live, so a change of the modified or read-only state shows at the next repaint without a
  // rebuild.
  const TDoc& document = *button.document;
  const std::vector<TDoc*>& selected = DocDispatcher().SelectedDocuments();
  const bool isSelected =
      std::find(selected.begin(), selected.end(), button.document) != selected.end();
  const bool rotated = options_.Rotated();

  // A rotated button is drawn lying down and turned into place.
  painter.save();
  painter.translate(bounds.topLeft());
  QSize size = bounds.size();
  if (rotated) {
    // Starting from the lower left corner and turning by -90 degrees makes the text read upwards;
    // a place 24 wide and 120 high is drawn as a button 120 wide and 24 high.
    painter.translate(0, bounds.height());
    painter.rotate(-90);
    size.transpose();
  }
  const QRect face(QPoint(0, 0), size);
  const QColor bar = platform::ToQColor(CommandBarMetrics().barColor);
  if (index == active_) {
    painter.fillRect(face.adjusted(1, 1, -1, -1), bar.darker(118));
    painter.setPen(bar.darker(160));
    // One pixel less than the fill, because drawRect with a one-pixel pen reaches one pixel beyond
    // the rectangle's width and height.
    painter.drawRect(face.adjusted(1, 1, -2, -2));
  } else if (index == hovered_) {
    painter.fillRect(face.adjusted(1, 1, -1, -1), bar.darker(108));
  }
  // Drawn in addition to the active or hovered background, as a document can be selected and
  // active at once.
  if (isSelected) {
    painter.setPen(QPen(platform::ToQColor(InterfaceColors().selectionBackground), metrics_.line * 2));
    painter.drawRect(face.adjusted(2, 2, -3, -3));
  }
  const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  const int margin = (face.height() - iconSize) / 2;
  const QRect iconRect(margin, margin, iconSize, iconSize);
  if (document.Flag(kFlagOpenedReadOnly)) {
    // A checkered square of two greens around the icon.
    const QColor light(152, 251, 152);
    const QColor dark(59, 94, 53);
    // The square reaches a little beyond the icon: with a margin of 4 and an icon of 16 it covers
    // pixels 2 to 22, while the icon painted over it covers 4 to 19.
    const int from = margin / 2;
    const int span = margin + iconSize + 1;
    for (int y = 0; y < span; ++y) {
      for (int x = 0; x < span; ++x) {
        painter.setPen((x + y) % 2 == 0 ? light : dark);
        painter.drawPoint(from + x, from + y);
      }
    }
  }
  button.icon.paint(&painter, iconRect);
  painter.setPen(document.Modified ? QColor(255, 0, 0) : QColor(0, 0, 0));
  painter.setFont(font());
  const int textLeft = iconSize + 2 * margin;
  const int textWidth = std::max(0, face.width() - metrics_.captionSpace);
  // Long captions are shortened with an ellipsis at the end; the full path remains available in
  // the tooltip.
  const QString shown = painter.fontMetrics().elidedText(button.caption, Qt::ElideRight, textWidth);
  painter.drawText(QRect(textLeft, 0, face.width() - textLeft, face.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  painter.restore();
}

// ---- The close button ----

void TDocBar::ShowCloseButtonAt(int index) {
  const QRect bounds = ButtonRect(index);
  const int size = metrics_.closeButton;
  const int inset = (metrics_.row - size) / 2;
  // QRect's right and bottom are the last pixels inside, hence the + 1. With a row of 24, a size
  // of 12 and a right edge at 119, the square starts at 119 - 6 - 12 + 1 = 102 and leaves 6 pixels
  // free.
  closeRect_ = options_.Rotated()
                   ? QRect(bounds.right() - inset - size + 1, bounds.bottom() - inset - size + 1,
                           size, size)
                   : QRect(bounds.right() - inset - size + 1, bounds.top() + inset, size, size);
  closeShown_ = true;
  update();
}

void TDocBar::HideCloseButton() {
  // Called from many mouse paths; returning early spares a repaint when nothing was shown.
  if (!closeShown_) return;
  closeShown_ = false;
  update();
}

void TDocBar::CheckHover() {
  if (hovered_ < 0) return;
  // Asks for the cursor's real position instead of relying on a mouse event having reached the
  // bar.
  if (ButtonRect(hovered_).contains(mapFromGlobal(QCursor::pos()))) return;
  hovered_ = -1;
  HideCloseButton();
  update();
}

void TDocBar::leaveEvent(QEvent*) {
  // While a button is dragged the pointer may leave the bar, and that is part of the gesture;
  // DropSlot judges such positions.
  if (dragging_) return;
  hovered_ = -1;
  HideCloseButton();
}

void TDocBar::CloseHovered() {
  HideCloseButton();
  TDoc* document = DocumentAt(hovered_);
  if (!document) return;
  // The command closes the active document, so the hovered one has to be made active first. The
  // document may be gone after the command and is not used again.
  if (document != CommandContext().ActiveDocument()) DocBarBringToFront(*document);
  ExecuteCommand(kCmdDocBarCloseActive);
}

// ---- Dragging a button ----

TDocBarDropSlot TDocBar::DropSlot(QPoint at) const {
  TDocBarDropSlot slot;
  if (!rect().contains(at)) {
    // A tolerance of twice the drag distance: with 10 pixels, letting go up to 20 outside the bar
    // does nothing, and beyond that it closes the document.
    const int reach = 2 * QApplication::startDragDistance();
    slot.farAway = !rect().adjusted(-reach, -reach, reach, reach).contains(at);
    return slot;
  }
  const int n = ButtonCount();
  if (n == 0 || layout_.visible == 0) return slot;
  const bool across = options_.Across() || options_.placement == TDocBarPlacement::kEmbedded;
  // The candidates: the visible buttons of the row (column) under the point.
  int from = layout_.first;
  int count = layout_.visible;
  if (across || options_.Rotated()) {
    // Embedded, the rows are the command buttons' and stand from the first
    // button's top.
    const bool embedded = options_.placement == TDocBarPlacement::kEmbedded;
    const TCommandBarMetrics& bars = CommandBarMetrics();
    const int top = embedded ? ButtonRect(layout_.first).top() : metrics_.margin;
    const int pitch = embedded ? bars.buttonSize + bars.margin : metrics_.row;
    const int rows = embedded ? (layout_.visible + layout_.perRow - 1) / layout_.perRow
                              : options_.rows;
    const int offset = across ? at.y() - top : at.x() - metrics_.margin;
    const int line = std::clamp(offset / pitch, 0, std::max(0, rows - 1)) - layout_.emptyRows;
    const int used = std::max(0, line);
    from = layout_.first + used * layout_.perRow;
    // The last row may be partly filled, so its count ends at the last visible button.
    count = std::max(0, std::min(layout_.perRow, layout_.first + layout_.visible - from));
    if (count == 0) return slot;
  }
  const bool horizontal = across;
  const int thick = std::max(2, metrics_.margin);
  const int inward = thick * 3 / 2;
  slot.found = true;
  for (int i = from; i < from + count; ++i) {
    const QRect r = ButtonRect(i);
    const int centre = horizontal ? r.center().x() : r.center().y();
    // The first button whose centre lies beyond the point takes the drop in front of it, so each
    // half of a button belongs to the gap on its side.
    if (centre > (horizontal ? at.x() : at.y())) {
      slot.button = i;
      // At the ends of a row the mark moves inwards, as it would otherwise be cut off by the bar's
      // edge or fall between buttons of two rows.
      slot.mark = (horizontal ? r.left() : r.top()) + (i == from ? inward : 0);
      return slot;
    }
  }
  const QRect last = ButtonRect(from + count - 1);
  slot.button = from + count;
  slot.mark = (horizontal ? last.right() : last.bottom()) + 1 - inward;
  return slot;
}

// Ends the gesture for a drop and for a cancel alike. It also clears pressed_, so the caller has
// to copy that index first, as DropAt does.
void TDocBar::EndDrag() {
  dragging_ = false;
  pressed_ = -1;
  feedback_ = TDocBarDragFeedback::kIdle;
  unsetCursor();
  update();
}

void TDocBar::DropAt(QPoint at) {
  const int moving = pressed_;
  const TDocBarDropSlot slot = DropSlot(at);
  EndDrag();
  TDoc* document = DocumentAt(moving);
  if (!document) return;
  if (!slot.found) {
    if (slot.farAway) {
      DocBarBringToFront(*document);
      ExecuteCommand(kCmdDocBarCloseActive);
    }
    return;
  }
  // The gaps directly before and after the dragged button both leave it where it is, and a sorted
  // bar has no order of its own to change.
  if (options_.Has(kDocBarSorted) || slot.button == moving || slot.button == moving + 1) return;
  // Taking the button out moves later ones down by one. Moving button 1 of A B C D E to the gap
  // before E, slot 4, gives target 3 and the order A C D B E.
  const int to = slot.button > moving ? slot.button - 1 : slot.button;
  DocDispatcher().MoveDocument(static_cast<std::size_t>(moving), static_cast<std::size_t>(to));
  // Repeats the move in buttons_ so that both lists keep the same order and no rebuild is needed.
  TButton kept = std::move(buttons_[static_cast<std::size_t>(moving)]);
  buttons_.erase(buttons_.begin() + moving);
  buttons_.insert(buttons_.begin() + to, std::move(kept));
  // The active document may have changed its place through the move, so its index is looked up
  // again.
  active_ = IndexOfDoc(CommandContext().ActiveDocument());
  Layout(false);
  CommandContext().UpdateUiNow();
}

// The sensitive strip is the edge facing the document area, one margin wide; an embedded bar has
// none, as its size is set from outside.
bool TDocBar::OnResizeEdge(QPoint at) const {
  const int strip = metrics_.margin;
  switch (options_.placement) {
    case TDocBarPlacement::kTop:
      return at.y() >= height() - strip;
    case TDocBarPlacement::kBottom:
      return at.y() < strip;
    case TDocBarPlacement::kLeft:
      return at.x() >= width() - strip;
    case TDocBarPlacement::kRight:
      return at.x() < strip;
    default:
      return false;
  }
}

void TDocBar::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() != Qt::LeftButton) return;
  // While toolbars are customised a left press picks the bar for that and must not switch, close
  // or drag documents.
  if (CommandContext().CustomizeToolbarsOpen()) {
    CommandContext().SelectBarForCustomizing(31);
    return;
  }
  // The checks run from the most specific target down: edge, close button, scroll buttons,
  // "More...". The close button lies over a document button, so testing the latter first would
  // hide it.
  if (OnResizeEdge(at)) {
    resizing_ = true;
    return;
  }
  if (closeShown_ && closeRect_.contains(at)) {
    CloseHovered();
    return;
  }
  if (layout_.previous.contains(at) && layout_.previousEnabled) {
    Scroll(-1);
    return;
  }
  if (layout_.next.contains(at) && layout_.nextEnabled) {
    Scroll(1);
    return;
  }
  if (layout_.more.contains(at)) {
    ExecuteCommand(kCmdDocBarMore);
    return;
  }
  // A press just notes the button, or -1 for none. Whether it becomes a click or a drag is decided
  // by later moves and the release.
  pressed_ = ButtonAt(at);
  pressAt_ = at;
}

void TDocBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const bool leftDown = (event->buttons() & Qt::LeftButton) != 0;
  if (resizing_) {
    if (options_.Across()) {
      // Measures from the edge that stays fixed: the top of a top bar, the bottom of a bottom bar.
      const int distance = options_.placement == TDocBarPlacement::kTop ? at.y() : height() - at.y();
      const int rows = DocBarRowsAtDistance(distance, metrics_);
      // Options are stored and the window updated only when the pointer crosses into another row
      // count.
      if (rows != options_.rows) {
        StoreDocBarRows(rows);
        options_ = DocBarOptions();
        setFixedHeight(ExtentAcross());
        Layout(false);
        CommandContext().UpdateUiNow();
      }
    } else {
      ProposeSideWidth(options_.placement == TDocBarPlacement::kLeft ? at.x() : width() - at.x());
    }
    return;
  }
  if (leftDown && pressed_ >= 0 && !dragging_) {
    const int distance = QApplication::startDragDistance();
    // Small movements within the system's drag distance still count as a click; either axis can
    // start the drag.
    if (std::abs(at.x() - pressAt_.x()) >= distance || std::abs(at.y() - pressAt_.y()) >= distance) {
      dragging_ = true;
      HideCloseButton();
    }
  }
  if (dragging_) {
    slot_ = DropSlot(at);
    if (!slot_.found) {
      feedback_ = slot_.farAway ? TDocBarDragFeedback::kRemove : TDocBarDragFeedback::kNoDrop;
    } else if (options_.Has(kDocBarSorted) || slot_.button == pressed_ ||
               slot_.button == pressed_ + 1) {
      feedback_ = TDocBarDragFeedback::kNoDrop;
    } else {
      feedback_ = TDocBarDragFeedback::kInsert;
    }
    // The feedback's numeric value picks the cursor, so the order here has to match the
    // enumerators of TDocBarDragFeedback.
    static const Qt::CursorShape kShapes[] = {Qt::ArrowCursor, Qt::ForbiddenCursor,
                                              Qt::DragMoveCursor, Qt::SplitHCursor};
    setCursor(kShapes[static_cast<int>(feedback_)]);
    update();
    return;
  }
  setCursor(OnResizeEdge(at) ? (options_.Across() ? Qt::SizeVerCursor : Qt::SizeHorCursor)
                             : Qt::ArrowCursor);
  // Without a held button, moving onto another button shifts the hover and the close button there;
  // both stay while the pointer is on the close button itself.
  const int over = ButtonAt(at);
  if (leftDown) {
    HideCloseButton();
  } else if (over >= 0 && over != hovered_) {
    hovered_ = over;
    ShowCloseButtonAt(over);
  } else if (over < 0 && hovered_ >= 0 && !closeRect_.contains(at)) {
    hovered_ = -1;
    HideCloseButton();
  }
}

void TDocBar::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (resizing_) {
    resizing_ = false;
    return;
  }
  if (event->button() == Qt::RightButton) {
    // Releasing the right button cancels a drag. EndDrag also forgets the pressed button, so
    // letting go of the left one afterwards is not taken for a click.
    if (dragging_) EndDrag();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (dragging_) {
    DropAt(at);
    return;
  }
  const int index = pressed_;
  pressed_ = -1;
  TDoc* document = DocumentAt(index);
  // A click counts when press and release meet the same button; sliding off before letting go
  // gives it up.
  if (!document || ButtonAt(at) != index) return;
  const Qt::KeyboardModifiers keys = event->modifiers();
  const bool shift = keys & Qt::ShiftModifier;
  const bool ctrl = keys & Qt::ControlModifier;
  // Must run before the document is brought to the front: the selection extends from the document
  // active so far, and the next line replaces that.
  if (shift || ctrl) ExtendDocBarSelection(*document, CommandContext().ActiveDocument(), shift, ctrl);
  DocBarBringToFront(*document);
  active_ = IndexOfDoc(document);
  update();
}

void TDocBar::mouseDoubleClickEvent(QMouseEvent* event) {
  // The option that saves documents by a double-click is not offered yet:
  // a double-click is a click.
  mousePressEvent(event);
}

bool TDocBar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = ButtonAt(help->pos());
    if (index >= 0) {
      QToolTip::showText(help->globalPos(), buttons_[static_cast<std::size_t>(index)].path, this,
                         ButtonRect(index));
    } else if (closeShown_ && closeRect_.contains(help->pos())) {
      QToolTip::showText(help->globalPos(), tr("Close"), this, closeRect_);
    } else {
      QToolTip::hideText();
    }
    // The event counts as handled even without a tip, so the base class does not show one of its
    // own.
    return true;
  }
  return QWidget::event(event);
}

void TDocBar::ShowMenu(QPoint global) {
  // Built at the first use and kept for later ones; the bar owns it as its parent.
  if (!menu_) {
    menu_ = new QMenu(this);
    menu_->setObjectName("documentBarMenu");
    BuildMenu(*menu_, "DOCBAR");
    HookBuiltMenu(*menu_, false);
  }
  menu_->popup(global);
}

void TDocBar::contextMenuEvent(QContextMenuEvent* event) {
  if (dragging_) return;
  // The document under the pointer becomes active first, so that the menu's commands act on it.
  if (TDoc* document = DocumentAt(ButtonAt(event->pos()))) DocBarBringToFront(*document);
  ShowMenu(event->globalPos());
}

// ---- Something dragged in from outside ----

void TDocBar::ExternalDragAt(QPoint at) {
  TDoc* document = DocumentAt(ButtonAt(at));
  // Moves within the same button leave the running timer alone; restarting it would keep a
  // slightly moving pointer from ever reaching the hold time.
  if (document == dragOver_) return;
  dragOverTimer_.stop();
  dragOver_ = document;
  if (document && document != CommandContext().ActiveDocument()) {
    dragOverSince_ = clock_();
    dragOverTimer_.start(kDocBarHoldMs);
  } else {
    // The active document is already in front, so there is nothing to wait for.
    dragOver_ = nullptr;
  }
}

void TDocBar::ExternalDragLeft() {
  dragOverTimer_.stop();
  dragOver_ = nullptr;
}

void TDocBar::ExternalDragTimeUp() {
  if (!dragOver_) return;
  if (clock_() - dragOverSince_ < kDocBarHoldMs) return;
  TDoc* document = dragOver_;
  // Clears the drag state before the window switch, which is why the pointer was copied above.
  ExternalDragLeft();
  // The document may have lost its button while the timer ran; the address is looked up before it
  // is followed.
  if (IndexOfDoc(document) < 0) return;
  DocBarBringToFront(*document);
  CommandContext().UpdateUiNow();
}

namespace {

// Picks copy or move from what the source offers: with both on offer, no modifier means move and
// Ctrl alone means copy, while Ctrl with Shift still moves. Offers with neither are ignored.
Qt::DropAction DocBarDropAction(const QDropEvent& event) {
  const Qt::DropActions offered = event.possibleActions();
  if (!(offered & (Qt::CopyAction | Qt::MoveAction))) return Qt::IgnoreAction;
  const bool ctrlAlone = event.modifiers() == Qt::ControlModifier;
  return ctrlAlone || !(offered & Qt::MoveAction) ? Qt::CopyAction : Qt::MoveAction;
}

}  // namespace

void TDocBar::dragEnterEvent(QDragEnterEvent* event) {
  event->setDropAction(DocBarDropAction(*event));
  // Accepted even without a usable action, because Qt sends move events only after an accepted
  // enter; dragMoveEvent then decides by position.
  event->accept();
}

void TDocBar::dragMoveEvent(QDragMoveEvent* event) {
  const Qt::DropAction action = DocBarDropAction(*event);
  if (action == Qt::IgnoreAction) {
    event->ignore();
    return;
  }
  const QPoint at = event->position().toPoint();
  // Told before the check below, so that moving off a button also stops its hold timer.
  ExternalDragAt(at);
  if (ButtonAt(at) < 0) {
    event->ignore(ButtonRect(0));
    return;
  }
  event->setDropAction(action);
  event->accept();
}

void TDocBar::dragLeaveEvent(QDragLeaveEvent*) { ExternalDragLeft(); }

void TDocBar::dropEvent(QDropEvent* event) {
  Dropped(event->mimeData());
  // Reports that nothing was taken, so a source offering a move does not delete its data.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
}

// Ends the hold timer in either case. Content without file addresses, or none at all, sets a flag
// and asks for a user-interface update instead of showing a message during the drop.
void TDocBar::Dropped(const QMimeData* offered) {
  ExternalDragLeft();
  // Files dropped on the bar are not taken; anything else is explained.
  if (offered && offered->hasUrls()) return;
  DocBarRequests().dropRefused = true;
  CommandContext().RequestUiUpdate();
}

}  // namespace qm
