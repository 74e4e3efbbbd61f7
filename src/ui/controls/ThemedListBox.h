// List boxes that show the program's own scroll bar in place of the
// system's: the base of the side panels' lists (sections, fragments, index
// entries, bookmarks, the clip library, the list manager), and a variant
// that fills the room below its items in a colour of its own.
#pragma once

#include <QListWidget>

#include <memory>

#include "core/Colors.h"
#include "ui/controls/ListScrollBar.h"

namespace qm {

class TListBoxEx : public QListWidget {
 public:
  explicit TListBoxEx(QWidget* parent = nullptr);
  ~TListBoxEx() override;

  // Every item has this height.
  void SetItemHeight(int height);
  int ItemHeight() const { return itemHeight_; }
  // The first item shown.
  int TopIndex() const;
  void SetTopIndex(int index);

  // Shows the bar, set from the items, when they do not fit; hides it
  // otherwise. Painting calls it; so do changes of the items and the size.
  void UpdateScrollBar();
  TListScrollBar& ScrollBar() { return *scrollBar_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int itemHeight_ = 16;
  std::unique_ptr<TListScrollBar> scrollBar_;
};

// The client height over the item height (whole rows only) is less than
// the number of items.
bool ListNeedsScrollBar(const TListBoxEx& list);

// A list box that fills only the room below its items.
class TNonFlickListBox : public TListBoxEx {
 public:
  static constexpr TColor kSystemWindowColor = 0x80000000u;

  explicit TNonFlickListBox(QWidget* parent = nullptr) : TListBoxEx(parent) {}

  // The system's window colour (the default), the automatic colour
  // (kAutoColorValue: the active palette's automatic text background) or an
  // RGB colour.
  TColor backgroundColor = kSystemWindowColor;
  // The room below the shown items, in viewport coordinates.
  QRect RoomBelowItems() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
