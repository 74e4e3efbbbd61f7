// The scroll bar that hyper boxes, list boxes and tree views show in place
// of the system's. Its owners set it as a whole (range, page, position,
// steps) and hear its changes; this is the only place that knows which
// widget draws it, so that the themed bar can take over here alone.
#pragma once

#include <QRect>

#include <functional>
#include <memory>

class QScrollBar;
class QWheelEvent;
class QWidget;

namespace qm {

class TListScrollBar {
 public:
  TListScrollBar(QWidget* parent, bool vertical);
  ~TListScrollBar();
  TListScrollBar(const TListScrollBar&) = delete;
  TListScrollBar& operator=(const TListScrollBar&) = delete;

  // Positions run from min to max - page + 1, as a page-sized thumb reaching
  // the end of max allows.
  void Set(int min, int max, int page, int position, int smallChange, int largeChange);
  int Position() const;
  int Page() const;
  int Max() const { return max_; }
  int LargeChange() const { return largeChange_; }
  void SetBounds(const QRect& bounds);
  QRect Bounds() const;
  void SetShown(bool shown);
  bool Shown() const;
  // Mouse wheels over the owner turn the bar.
  void ForwardWheel(QWheelEvent* event);
  QWidget* Widget() const;

  // The system's thickness of a scroll bar.
  static int Thickness();

  // The user moved the bar; not called for Set.
  std::function<void(int position)> onChange;

 private:
  QScrollBar* bar_;
  int max_ = 0;
  int largeChange_ = 0;
  bool setting_ = false;
};

}  // namespace qm
