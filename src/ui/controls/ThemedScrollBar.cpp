// The program's own scroll bar: layout of its parts, the mouse and the
// repeat timer, painting in the interface colours.
#include "ui/controls/ThemedScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <limits>

#include "platform/gui/QtCanvas.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {

std::int32_t ScrollMulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  // Two 32-bit factors cannot overflow the 64-bit product, so only the quotient needs a range
  // check.
  const std::int64_t product = std::int64_t{a} * b;
  const std::int64_t divisor = c;
  // Division truncates towards zero, so rounding moves the quotient by one away from it: 7 × 1 ÷ 2
  // gives 3, then 4. The direction comes from the operands' signs because the quotient itself may
  // be 0, as in -1 × 1 ÷ 2, which becomes -1.
  std::int64_t quotient = product / divisor;
  const std::int64_t remainder = product % divisor;
  // Halves away from zero: twice the remainder reaching the divisor.
  if (remainder != 0 && 2 * (remainder < 0 ? -remainder : remainder) >=
                            (divisor < 0 ? -divisor : divisor))
    quotient += (product < 0) != (divisor < 0) ? -1 : 1;
  if (quotient > std::numeric_limits<std::int32_t>::max() ||
      quotient < std::numeric_limits<std::int32_t>::min())
    return -1;
  return static_cast<std::int32_t>(quotient);
}

namespace {

bool Has(std::uint8_t set, int part) { return (set & PartBit(part)) != 0; }

// A rectangle from a stretch along the bar and the bar's thickness.
QRect SpanRect(bool vertical, int from, int to, int thickness) {
  // The end of the stretch is exclusive, so neighbouring parts can share a coordinate without
  // overlapping.
  return vertical ? QRect(0, from, thickness, to - from) : QRect(from, 0, to - from, thickness);
}

}  // namespace

// Settles which parts fit first, then places them from the far end towards the start, and gives
// the track whatever remains between the arrows. The range is corrected in the caller's object,
// not in a copy.
TScrollBarLayout LayOutScrollBar(TScrollRange& range, std::uint8_t requested, bool vertical,
                                 int length, int button) {
  // The order matters: the page is limited by the corrected max, and std::clamp requires min not
  // to exceed max.
  range.max = std::max(range.max, range.min);
  range.pageSize = std::min(range.pageSize, range.max - range.min);
  range.position = std::clamp(range.position, range.min, range.max);
  if ((requested & kArrowParts) != 0) requested |= kArrowParts;

  TScrollBarLayout layout;
  const int h = button;
  int room = length;
  // From here the back arrow's bit stands for all four arrow parts. The arrows are shown however
  // short the bar is; room may then turn negative, which leaves no extra button and no track.
  if (Has(requested, kPartBack)) {
    layout.shown = PartBit(kPartBack) | PartBit(kPartForward);
    room -= 2 * h;
  }
  // With buttons of 16 and a room of 40, all three (48) do not fit, so previous and next take 32
  // and the browse button is dropped. The 8 left are too few for the filler.
  if ((requested & kBrowseParts) == kBrowseParts) {
    if (room >= 3 * h) {
      layout.shown |= kBrowseParts;
      room -= 3 * h;
    } else if (room >= 2 * h) {
      layout.shown |= PartBit(kPartPrevious) | PartBit(kPartNext);
      room -= 2 * h;
    }
    if (Has(requested, kPartFiller) && room >= h) layout.shown |= PartBit(kPartFiller);
  } else {
    // When only some of the three are requested, each part takes its place in this order while
    // room lasts, so the filler comes first and previous last.
    for (const int part : {kPartFiller, kPartNext, kPartBrowse, kPartPrevious}) {
      if (!Has(requested, part) || room < h) continue;
      layout.shown |= PartBit(part);
      room -= h;
    }
  }

  // The stacked buttons from the far end: filler, next, browse, previous,
  // forward arrow.
  int end = length;
  // On a bar of 200 with buttons of 16, a filler takes 184 to 200 and the forward arrow 168 to
  // 184. After the loop, end is where the track stops.
  for (const int part : {kPartFiller, kPartNext, kPartBrowse, kPartPrevious, kPartForward}) {
    if (!Has(layout.shown, part)) continue;
    layout.rects[part] = SpanRect(vertical, end - h, end, h);
    end -= h;
  }
  if (!Has(layout.shown, kPartBack)) return layout;
  layout.rects[kPartBack] = SpanRect(vertical, 0, h, h);

  const int track = end - h;
  if (track <= 0) return layout;
  layout.shown |= PartBit(kPartTrack) | PartBit(kPartThumb);
  layout.rects[kPartTrack] = SpanRect(vertical, h, end, h);
  // For a length of 200, buttons of 16 and a range of 0 to 100 with page 20 and position 50: the
  // track is 168, the thumb 168 × 20 ÷ 100 = 34 and its travel 134. It starts at 16 + 134 × 50 ÷
  // 80 = 100 and ends at 134.
  const std::int32_t span = range.max - range.min;
  // The thumb is at least as long as a button but never longer than the track. An empty span
  // yields -1 here, and the button length replaces it.
  const int thumb = std::min(std::max(ScrollMulDiv(track, range.pageSize, span), h), track);
  layout.thumbTravel = track - thumb;
  const int lead = h + ScrollMulDiv(layout.thumbTravel, range.position - range.min,
                                    span - range.pageSize);
  // The last position is max - page + 1, one beyond what the travel covers, so the thumb is held
  // at the track's end. In the example above, position 81 would start it at 152; it is drawn from
  // 150 to 184. The lower bound catches the -1 of a bar without travel.
  const int thumbEnd = std::min(end, lead + thumb);
  layout.rects[kPartThumb] = SpanRect(vertical, std::max(h, thumbEnd - thumb), thumbEnd, h);
  return layout;
}

// ---- The control ----

TScrollBarEx::TScrollBarEx(bool vertical, QWidget* parent) : QWidget(parent), vertical_(vertical) {
  // Qt does not clear the background for an opaque widget, so paintEvent has to cover every pixel
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  // Without tracking, moves arrive only while a button is held, and no part could light up under
  // the mouse.
  setMouseTracking(true);
  setSizePolicy(vertical ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                vertical ? QSizePolicy::Expanding : QSizePolicy::Fixed);
  repeat_.setInterval(kRepeatIntervalMs);
  QObject::connect(&repeat_, &QTimer::timeout, this, [this] { RepeatTick(); });
  colourWatch_ = WatchBarColours([this] { update(); });
}

// The watcher's callback captures this, so it must be gone before the object is.
TScrollBarEx::~TScrollBarEx() { UnwatchBarColours(colourWatch_); }

int TScrollBarEx::ButtonSize() const {
  return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

QSize TScrollBarEx::sizeHint() const {
  const int h = ButtonSize();
  return vertical_ ? QSize(h, 4 * h) : QSize(4 * h, h);
}

void TScrollBarEx::SetPosition(std::int32_t position) {
  // Without a page the last position is max itself, not one beyond it.
  const std::int32_t last = range_.max - std::max(range_.pageSize - 1, 0);
  // The lower bound is applied last, so min wins when the page is larger than the range. With max
  // 100, a page of 20 gives 81 as the last position; a page of 0 or 1 gives 100.
  position = std::max(std::min(position, last), range_.min);
  if (position == range_.position) return;
  range_.position = position;
  Recalc();
  update();
  // Reported last, when range and layout already agree, so a handler can read the bar. A handler
  // that sets the same position again ends at the test above.
  if (onChange) onChange(*this);
}

void TScrollBarEx::SetRequestedParts(std::uint8_t parts) {
  requested_ = parts;
  Recalc();
  update();
}

void TScrollBarEx::Recalc(int length) {
  if (length == 0) length = vertical_ ? height() : width();
  // The layout corrects range_ in place, so page and position may change here without onChange
  // being called.
  layout_ = LayOutScrollBar(range_, requested_, vertical_, length, ButtonSize());
}

void TScrollBarEx::SaveState() { saved_ = range_; }

void TScrollBarEx::UpdateIfChanged() {
  // The position is not compared, since SetPosition lays out its own changes. The saved values are
  // not renewed here: call SaveState before each set of changes.
  if (saved_.min == range_.min && saved_.max == range_.max && saved_.pageSize == range_.pageSize)
    return;
  Recalc();
  update();
}

int TScrollBarEx::PartAt(QPoint point) const {
  // The thumb lies within the track and has the higher number, so searching downwards finds it
  // first. On a bar so short that its arrows overlap, the forward arrow wins.
  for (int part = kScrollBarPartCount - 1; part >= 0; --part) {
    if (Has(layout_.shown, part) && layout_.rects[part].contains(point)) return part;
  }
  return kPartNone;
}

void TScrollBarEx::SetPressedPart(int part) {
  if (part == pressedPart_) return;
  pressedPart_ = part;
  update();
}

int TScrollBarEx::LeadingEdge(int part) const {
  const QRect& rect = layout_.rects[static_cast<std::size_t>(part)];
  return vertical_ ? rect.top() : rect.left();
}

// Goes by the part under the cursor now, not by the one pressed. While the track is held, paging
// therefore ends once the thumb arrives under the cursor, and it pauses while the cursor is off
// the bar.
void TScrollBarEx::Step() {
  switch (PartAt(cursor_)) {
    case kPartBack:
      SetPosition(range_.position - smallChange_);
      break;
    case kPartForward:
      SetPosition(range_.position + smallChange_);
      break;
    case kPartTrack:
      SetPosition(Along(cursor_) < LeadingEdge(kPartThumb) ? range_.position - largeChange_
                                                           : range_.position + largeChange_);
      break;
    default:
      break;
  }
}

void TScrollBarEx::RepeatTick() {
  // Zero means that no arrow or track is being held.
  if (repeatTicks_ == 0) return;
  ++repeatTicks_;
  // The press sets the count to 1, so the tenth tick brings it to 11 and makes the first repeat,
  // 500 ms after the press; then a step follows every 50 ms.
  if (repeatTicks_ > kRepeatDelayTicks) Step();
}

void TScrollBarEx::StopTimer() {
  repeat_.stop();
  repeatTicks_ = 0;
}

void TScrollBarEx::SetHotPart(int part) {
  if (part == hotPart_) return;
  hotPart_ = part;
  update();
}

void TScrollBarEx::CancelMode() {
  StopTimer();
  if (pressedPart_ == kPartNone) return;
  if (QWidget::mouseGrabber() == this) releaseMouse();
  // Cleared before the callback, so a second call returns early and the end of the scroll is
  // reported once.
  pressedPart_ = kPartNone;
  update();
  if (onEndScroll) onEndScroll(*this);
}

void TScrollBarEx::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  cursor_ = event->position().toPoint();
  const int part = PartAt(cursor_);
  if (part == kPartNone || part == kPartFiller) return;
  hotPart_ = kPartNone;
  pressedPart_ = part;
  dragAnchor_ = Along(cursor_);
  // The distance from the part's edge to the grab point. Dragging subtracts it, so the thumb does
  // not jump to put its edge under the cursor.
  dragOffset_ = dragAnchor_ - LeadingEdge(part);
  update();
  if (part == kPartThumb) {
    if (onTrack) onTrack(*this);
    return;
  }
  // Arrows and track act at once and then repeat; previous, browse and next wait for the release.
  if (part == kPartBack || part == kPartTrack || part == kPartForward) {
    Step();
    repeatTicks_ = 1;
    repeat_.start();
  }
}

void TScrollBarEx::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  cursor_ = event->position().toPoint();
  const int part = PartAt(cursor_);
  // During a press only the pressed part can become hot, so dragging across other parts does not
  // light them.
  if (pressedPart_ == kPartNone || part == pressedPart_) SetHotPart(part);
  const int along = Along(cursor_);
  if (pressedPart_ != kPartThumb || along == dragAnchor_) return;
  const int trackStart = LeadingEdge(kPartTrack);
  // The reverse of the layout's thumb placement. With a track start of 16, travel 134, range 0 to
  // 100 and page 20, a thumb grabbed 10 pixels in and dragged to 143 gives 117 × 80 ÷ 134 = 70.
  // SetPosition clamps results from beyond the track's ends.
  const std::int32_t position =
      range_.min + ScrollMulDiv(along - trackStart - dragOffset_,
                                range_.max - range_.min - range_.pageSize, layout_.thumbTravel);
  if (position == range_.position) return;
  SetPosition(position);
  if (onTrack) onTrack(*this);
}

void TScrollBarEx::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  cursor_ = event->position().toPoint();
  StopTimer();
  // Kept in a local because the press is cleared before the callbacks run, so they see a bar with
  // no part pressed.
  const int pressed = pressedPart_;
  pressedPart_ = kPartNone;
  update();
  // A click counts only when the button is released over the part it was pressed on.
  if (pressed != kPartNone && PartAt(cursor_) == pressed && pressed >= kPartPrevious &&
      pressed <= kPartNext && onButtonClick)
    onButtonClick(*this, pressed);
  if (onEndScroll) onEndScroll(*this);
}

bool TScrollBarEx::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const int part = PartAt(help->pos());
  const std::string hint = part >= kPartPrevious && part <= kPartNext && onButtonHint
                               ? onButtonHint(*this, part)
                               : std::string();
  if (hint.empty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    // The part's rectangle makes Qt hide the tip as soon as the mouse leaves that button.
    QToolTip::showText(help->globalPos(), QString::fromStdString(hint), this, PartRect(part));
  }
  return true;
}

void TScrollBarEx::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  SetHotPart(kPartNone);
}

void TScrollBarEx::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A hidden bar may never receive the release, so the press and its repeat timer end here.
  CancelMode();
  hotPart_ = kPartNone;
}

void TScrollBarEx::wheelEvent(QWheelEvent* event) {
  // The owner scrolls by the wheel; the bar follows its position.
  event->ignore();
}

void TScrollBarEx::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Recalc();
}

// ---- Painting ----

namespace {

// Each channel halfway towards white (truncated).
TColor HalfwayToWhite(TColor color) {
  // For example, 100 becomes 100 + 155 × 5 ÷ 10 = 177.
  const auto lift = [](std::uint32_t c) { return c + (255 - c) * 5 / 10; };
  return MakeRgb(lift(RedOf(color)), lift(GreenOf(color)), lift(BlueOf(color)));
}

enum class TScrollGlyph { kUp, kDown, kLeft, kRight, kDot };

// A solid arrow 7 pixels wide and 4 deep, pointing the glyph's way, centred
// on the point; the browse mark is a round dot. Drawn row by row so that it
// stays crisp at every scale.
void DrawScrollGlyph(QPainter& painter, TScrollGlyph glyph, QPoint centre, const QColor& colour) {
  if (glyph == TScrollGlyph::kDot) {
    constexpr int kRows[] = {3, 5, 5, 5, 3};
    for (int row = 0; row < 5; ++row)
      painter.fillRect(centre.x() - kRows[row] / 2, centre.y() - 2 + row, kRows[row], 1, colour);
    return;
  }
  for (int i = 0; i < 4; ++i) {
    // The rows are 7, 5, 3 and 1 pixels broad, from the arrow's base to its tip; each case moves i
    // towards the side it points to.
    const int breadth = 7 - 2 * i;
    switch (glyph) {
      case TScrollGlyph::kUp:
        painter.fillRect(centre.x() - breadth / 2, centre.y() + 1 - i, breadth, 1, colour);
        break;
      case TScrollGlyph::kDown:
        painter.fillRect(centre.x() - breadth / 2, centre.y() - 2 + i, breadth, 1, colour);
        break;
      case TScrollGlyph::kLeft:
        painter.fillRect(centre.x() + 1 - i, centre.y() - breadth / 2, 1, breadth, colour);
        break;
      case TScrollGlyph::kRight:
        painter.fillRect(centre.x() - 2 + i, centre.y() - breadth / 2, 1, breadth, colour);
        break;
      case TScrollGlyph::kDot:
        break;
    }
  }
}

}  // namespace

void TScrollBarEx::DrawParts(QPainter& painter, int dx, int dy) const {
  if (width() <= 0) return;
  // The colours are read anew on each paint, which is why the colour watcher needs no more than
  // update().
  const TInterfaceColors& colours = InterfaceColors();
  const QColor trackColour = platform::ToQColor(colours.menuBackground);
  const QColor pressedColour = platform::ToQColor(colours.greyText);
  const QColor barColour = platform::ToQColor(CommandBarMetrics().barColor);
  const QColor activeFrame = platform::ToQColor(colours.selectionBackground);
  const QColor restingFrame = platform::ToQColor(HalfwayToWhite(colours.greyText));
  const QColor pressedGlyph = platform::ToQColor(colours.selectionText);
  const QColor restingGlyph = platform::ToQColor(colours.panelText);

  for (int part = 0; part < kScrollBarPartCount; ++part) {
    if (!Has(layout_.shown, part)) continue;
    const QRect rect = layout_.rects[static_cast<std::size_t>(part)].translated(dx, dy);
    if (part == kPartTrack) {
      // Before and after the thumb, which paints itself.
      const QRect thumb = layout_.rects[kPartThumb].translated(dx, dy);
      // QRect's right and bottom are inclusive, hence the one pixel off the thumb. With the thumb
      // at the track's start this rectangle has no extent and paints nothing.
      const QRect before = vertical_ ? QRect(rect.topLeft(), QPoint(rect.right(), thumb.top() - 1))
                                     : QRect(rect.topLeft(), QPoint(thumb.left() - 1, rect.bottom()));
      const QRect after = vertical_
                              ? QRect(QPoint(rect.left(), thumb.bottom() + 1), rect.bottomRight())
                              : QRect(QPoint(thumb.right() + 1, rect.top()), rect.bottomRight());
      painter.fillRect(before, trackColour);
      painter.fillRect(after, trackColour);
      continue;
    }
    if (part == kPartFiller) {
      painter.fillRect(rect, trackColour);
      continue;
    }
    const bool pressed = part == pressedPart_;
    // The whole rectangle is filled in the frame colour, and the face is laid over it one pixel
    // in, which leaves a frame one pixel wide.
    painter.fillRect(rect, pressed || part == hotPart_ ? activeFrame : restingFrame);
    painter.fillRect(rect.adjusted(1, 1, -1, -1), pressed ? pressedColour : barColour);

    const QColor& ink = pressed ? pressedGlyph : restingGlyph;
    const QPoint centre(rect.left() + rect.width() / 2, rect.top() + rect.height() / 2);
    // The double arrows of previous and next stand a sixth of the button
    // apart on either side of its centre.
    const int sixth = (vertical_ ? rect.height() : rect.width()) / 6;
    const QPoint shift = vertical_ ? QPoint(0, sixth) : QPoint(sixth, 0);
    switch (part) {
      case kPartBack:
        DrawScrollGlyph(painter, vertical_ ? TScrollGlyph::kUp : TScrollGlyph::kLeft, centre, ink);
        break;
      case kPartForward:
        DrawScrollGlyph(painter, vertical_ ? TScrollGlyph::kDown : TScrollGlyph::kRight, centre,
                        ink);
        break;
      case kPartPrevious:
        // Previous and next keep their up and down arrows on a horizontal bar too; only the shift
        // between the pair turns with the bar.
        DrawScrollGlyph(painter, TScrollGlyph::kUp, centre - shift, ink);
        DrawScrollGlyph(painter, TScrollGlyph::kUp, centre + shift, ink);
        break;
      case kPartBrowse:
        DrawScrollGlyph(painter, TScrollGlyph::kDot, centre, ink);
        break;
      case kPartNext:
        DrawScrollGlyph(painter, TScrollGlyph::kDown, centre - shift, ink);
        DrawScrollGlyph(painter, TScrollGlyph::kDown, centre + shift, ink);
        break;
      default:
        break;
    }
  }
}

void TScrollBarEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // What no part covers (a bar too short for its buttons) shows the track.
  painter.fillRect(rect(), platform::ToQColor(InterfaceColors().menuBackground));
  DrawParts(painter, 0, 0);
}

}  // namespace qm
