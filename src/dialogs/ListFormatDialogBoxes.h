// The framed paint boxes in which the list dialogs show list previews.
#pragma once

#include <QWidget>

#include <functional>

#include "core/Colors.h"

namespace qm {

// The widget's panel colour as previews take their background.
TColor PanelColourOf(const QWidget& widget);

// A box with a one-pixel frame in the button shadow colour; what it shows is
// painted by its owner into the rectangle inside the frame.
class TListPreviewBox final : public QWidget {
 public:
  explicit TListPreviewBox(QWidget* parent = nullptr) : QWidget(parent) {}

  std::function<void(QPainter& painter, const QRect& inside)> paint;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
