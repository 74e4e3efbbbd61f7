// The typing animation's frames over the document window. A paint of the
// window under the frames ends the animation, so the frames never go
// through the window's own paint: a child widget over the animated part of
// the text area shows each one, the saved background with the character
// drawn larger on it.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include "core/FormatTypes.h"

namespace qm {

class TDoc;
struct TTypingAnimation;

class TTypedCharOverlay final : public QWidget {
 public:
  explicit TTypedCharOverlay(QWidget* parent);

  // The text area's pixels under the animation, the typed character left
  // out; `place` is where they lie in the text area.
  void SetBackground(QImage background, const QRect& place);
  // Draws the frame over the background and shows it at the place, moved
  // by the text area's origin in the window; false without a background.
  bool ShowFrame(const TDoc& document, const TTypingAnimation& animation, const TFontFormat& format,
                 QPoint textOrigin);
  // The frame shown last.
  const QImage& Frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage background_;
  QRect place_;
  QImage frame_;
};

}  // namespace qm
