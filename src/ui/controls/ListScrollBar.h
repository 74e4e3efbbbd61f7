// The themed scroll bar as hyper boxes, list boxes and tree views use it in
// place of the system's: its owners set it as a whole (range, page,
// position, steps) and hear the user's changes.
#pragma once

#include <QRect>

#include <functional>
#include <memory>

class QWheelEvent;
class QWidget;

namespace qm {

class TScrollBarEx;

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
  int Max() const;
  int LargeChange() const;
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
  TScrollBarEx* bar_;
  bool setting_ = false;
};

}  // namespace qm
