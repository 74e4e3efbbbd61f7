// The border sample a dialog's user points at: hot zones over its border
// lines, the hovered one tinted and hinted, a click that applies a border
// or, held long, picks its width and colour, and a menu that copies and
// pastes borders. Subclasses own the borders and paint the sample's
// content; the pointing, tint and frame are the same for every sample.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/BorderRecord.h"

class QMenu;
class QPainter;
class QToolButton;

namespace qm {

// Milliseconds of a steady clock; tests put their own in.
using TBorderClock = std::function<std::int64_t()>;

class TBorderSample : public QWidget {
 public:
  TBorderClock clock;
  // A click or paste changed the borders, or a long press picked a width
  // and colour.
  std::function<void()> onChanged;
  std::function<void()> onPicked;
  // The pointer moved to another zone.
  std::function<void()> onHoverChanged;

  int Hovered() const { return hovered_; }
  void SetHovered(int zone);
  // The hot zones as last placed, one per border the sample knows; a zone
  // the sample lacks is empty.
  const std::vector<TZone>& Zones() const { return zones_; }
  // The picture at the widget's device pixel ratio, the hovered zone tinted.
  QImage Picture();
  // The right-click menu as it would open for the hovered zone.
  QMenu* MakeMenu();

 protected:
  // `separatePastes`: the menu puts a line between the copies and pastes.
  TBorderSample(QWidget* parent, bool separatePastes);

  // The zones for the widget's present size and content.
  virtual std::vector<TZone> HotZones() const = 0;
  // Everything but the tint and the frame, in widget pixels.
  virtual void PaintContent(QPainter& painter) = 0;
  // The tooltip of a zone; -1 for none.
  virtual std::string Hint(int zone) const = 0;
  // A left click on a zone held `heldMs`: true when it picked the border's
  // width and colour rather than changing borders.
  virtual bool Click(int zone, std::int64_t heldMs) = 0;
  virtual bool CanCopy(int zone) const = 0;
  virtual void Copy(int zone) = 0;
  virtual void CopyAll() = 0;
  virtual bool CanPaste(int zone) const = 0;
  virtual void Paste(int zone) = 0;
  virtual bool CanPasteAll() const = 0;
  virtual void PasteAll() = 0;

  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceZones() { zones_ = HotZones(); }
  void ShowHint();

  bool separatePastes_;
  std::vector<TZone> zones_;
  int hovered_ = -1;
  // When the pending left press began.
  std::optional<std::int64_t> pressedAt_;
};

// The row of four preset buttons under a border sample (none, inside,
// outside, all), square, one button width apart and centred over
// [left, left + width); a click passes the preset's index.
std::array<QToolButton*, 4> MakeBorderPresetButtons(QWidget& parent, int left, int width, int top,
                                                    const std::function<void(int)>& onPreset);

}  // namespace qm
