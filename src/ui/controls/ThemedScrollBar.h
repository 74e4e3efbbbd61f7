// The program's own scroll bar: arrows, track and thumb drawn in the
// interface colours of the colour mode, with up to three extra buttons
// (previous, browse, next) and a filler square at its far end.
#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QPainter;

namespace qm {

// a × b ÷ c with a 64-bit product, rounded to the nearest integer (halves
// away from zero); -1 when c is 0 or the result does not fit 32 bits. The
// scroll bar's geometry relies on the -1 (a bar without travel puts its
// thumb at the track's start), unlike the units' MulDiv, which gives 0.
std::int32_t ScrollMulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// The parts of a scroll bar, also its bits in a set of parts.
enum TScrollBarPart : int {
  kPartNone = -1,
  kPartBack = 0,     // up or left arrow
  kPartTrack = 1,
  kPartThumb = 2,
  kPartForward = 3,  // down or right arrow
  kPartPrevious = 4,
  kPartBrowse = 5,
  kPartNext = 6,
  kPartFiller = 7,   // drawn like the track, never pressed
};
inline constexpr int kScrollBarPartCount = 8;
constexpr std::uint8_t PartBit(int part) { return static_cast<std::uint8_t>(1u << part); }
inline constexpr std::uint8_t kArrowParts = 0x0F;   // parts 0 to 3
inline constexpr std::uint8_t kBrowseParts = 0x70;  // parts 4 to 6

// Range, page and position of a bar.
struct TScrollRange {
  std::int32_t min = 0;
  std::int32_t max = 100;
  std::int32_t pageSize = 0;
  std::int32_t position = 0;
};

// Where the parts of a bar lie. Rectangles are in the bar's client
// coordinates; a part not in `shown` has an empty rectangle.
struct TScrollBarLayout {
  std::uint8_t shown = 0;
  std::array<QRect, kScrollBarPartCount> rects{};
  std::int32_t thumbTravel = 0;
};

// Brings the range into order (max ≥ min, page ≤ max − min, position within
// min..max) and lays out the requested parts on a bar of the given length
// whose buttons are `button` long (the bar's thickness). Requesting any of
// parts 0 to 3 requests all four. The arrows come first; the extra buttons
// give way when room runs short (all three need 3 buttons' room, previous
// and next 2); track and thumb appear only while room is left between the
// arrows.
TScrollBarLayout LayOutScrollBar(TScrollRange& range, std::uint8_t requested, bool vertical,
                                 int length, int button);

class TScrollBarEx : public QWidget {
 public:
  explicit TScrollBarEx(bool vertical, QWidget* parent = nullptr);
  ~TScrollBarEx() override;

  // Fired after every change of the position.
  std::function<void(TScrollBarEx& sender)> onChange;
  // When the thumb is pressed and at each move of it.
  std::function<void(TScrollBarEx& sender)> onTrack;
  // A completed click on the previous, browse or next button.
  std::function<void(TScrollBarEx& sender, int part)> onButtonClick;
  // When the mouse is released, or the press is abandoned.
  std::function<void(TScrollBarEx& sender)> onEndScroll;
  // The tooltip of the previous, browse or next button; none when empty.
  std::function<std::string(TScrollBarEx& sender, int part)> onButtonHint;

  bool Vertical() const { return vertical_; }
  std::int32_t Min() const { return range_.min; }
  std::int32_t Max() const { return range_.max; }
  std::int32_t PageSize() const { return range_.pageSize; }
  std::int32_t Position() const { return range_.position; }
  std::int32_t SmallChange() const { return smallChange_; }
  std::int32_t LargeChange() const { return largeChange_; }
  void SetSmallChange(std::int32_t step) { smallChange_ = step; }
  void SetLargeChange(std::int32_t step) { largeChange_ = step; }

  // Range and page; the caller recalculates (Recalc or UpdateIfChanged).
  void SetRange(std::int32_t min, std::int32_t max) { range_.min = min, range_.max = max; }
  void SetPageSize(std::int32_t page) { range_.pageSize = page; }

  // Clamps into min .. max − page + 1 (max itself while there is no page);
  // a changed position is stored, laid out, repainted and reported.
  void SetPosition(std::int32_t position);

  // The parts wanted (bits of TScrollBarPart); recalculates.
  std::uint8_t RequestedParts() const { return requested_; }
  void SetRequestedParts(std::uint8_t parts);
  std::uint8_t ShownParts() const { return layout_.shown; }
  QRect PartRect(int part) const { return layout_.rects[static_cast<std::size_t>(part)]; }
  std::int32_t ThumbTravel() const { return layout_.thumbTravel; }

  // Lays out the parts on the given length, 0 meaning the control's own.
  void Recalc(int length = 0);
  // Remembers min, max and page; UpdateIfChanged recalculates and repaints
  // only when one of them changed since.
  void SaveState();
  void UpdateIfChanged();

  // The highest-numbered shown part holding the point; kPartNone outside.
  int PartAt(QPoint point) const;
  int HotPart() const { return hotPart_; }
  int PressedPart() const { return pressedPart_; }
  // Shows a part pressed (or none) without a mouse press, as a button whose
  // picker is open stays down.
  void SetPressedPart(int part);

  // Paints the shown parts offset by (dx, dy).
  void DrawParts(QPainter& painter, int dx, int dy) const;

  // One tick of the repeat timer (every 50 ms while an arrow or the track is
  // held): after ten ticks each one steps again.
  void RepeatTick();
  int RepeatTicks() const { return repeatTicks_; }
  // Abandons a press, as when the window loses the mouse.
  void CancelMode();

  // The thickness a bar takes: the style's scroll-bar extent.
  int ButtonSize() const;
  QSize sizeHint() const override;

  static constexpr int kRepeatIntervalMs = 50;
  static constexpr int kRepeatDelayTicks = 10;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int Along(QPoint point) const { return vertical_ ? point.y() : point.x(); }
  int LeadingEdge(int part) const;
  void Step();
  void StopTimer();
  void SetHotPart(int part);

  bool vertical_;
  std::int32_t dragAnchor_ = 0;
  std::int32_t dragOffset_ = 0;
  int repeatTicks_ = 0;
  TScrollRange saved_{};
  TScrollRange range_{};
  std::int32_t smallChange_ = 1;
  std::int32_t largeChange_ = 1;
  std::uint8_t requested_ = kArrowParts;
  TScrollBarLayout layout_{};
  int hotPart_ = kPartNone;
  int pressedPart_ = kPartNone;
  QPoint cursor_;
  QTimer repeat_;
  int colourWatch_ = 0;
};

}  // namespace qm
