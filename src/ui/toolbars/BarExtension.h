// A bar's extension: a borderless window under (or beside) a band bar that
// holds the bar's inner bar with the commands that did not fit, shown
// without taking the focus; and the caption window under it that names the
// bar's category.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "ui/toolbars/CommandBar.h"

namespace qm {

// Where a dropped extension stands: below a top bar (left edges aligned),
// right of a left bar or left of a right bar overlapping it by one pixel,
// and at the side not lower than the monitor's bottom minus its height and a
// reserve (30 pixels, 60 with names on).
QRect ExtensionFormRect(TBarPlacement placement, const QRect& barOnScreen, QSize formSize,
                        const QRect& monitor, bool namesOn, int onePixel = 1);

// The caption's rectangle under the extension: the text's size plus twice
// the margin, at least as wide as the extension, kept inside the monitor on
// the right and cut at its left edge.
QRect CaptionRect(const QRect& formOnScreen, QSize textSize, const QRect& monitor, int margin);

class TExtCommandBarForm : public QWidget {
 public:
  // Takes the bar's inner bar as its child (it gives it back when freed).
  explicit TExtCommandBarForm(TCommandBar& owner);
  ~TExtCommandBarForm() override;

  TCommandBar& OwnerBar() const { return *owner_; }
  TCommandBar* InnerBar() const { return owner_->ExtensionBar(); }
  // Shows the form at the rectangle without activating it.
  void ShowAt(const QRect& rect);

 protected:
  bool event(QEvent* event) override;

 private:
  TCommandBar* owner_;
};

class TCommandBarCatHintWindow : public QWidget {
 public:
  TCommandBarCatHintWindow();

  QString caption;
  QRect captionRect;
  TCommandBar* bar = nullptr;

  // Places the window under the extension form's rectangle.
  void Place(const QRect& formOnScreen);
  QSize TextSize() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace qm
