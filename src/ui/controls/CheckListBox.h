// A list box with a check mark in front of every item, for dialogs that let
// the user pick several entries, with an optional "select all" check box.
#pragma once

#include <QListWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;

namespace qm {

// Check states of an item.
enum TCheckState : std::int32_t { kUnchecked = 0, kChecked = 1, kCheckedGrey = 2 };

class TCheckListBox : public QListWidget {
 public:
  explicit TCheckListBox(QWidget* parent = nullptr);

  // After the user changed check marks.
  std::function<void(TCheckListBox& sender)> onClickCheck;

  // The state of an item; unchecked beyond the stored states (which this
  // does not extend).
  std::int32_t GetChecked(int index) const;
  // Nothing for a disabled item; repaints the item's check mark when it
  // changes and brings the select-all box up to date.
  void SetChecked(int index, std::int32_t state);
  // Checks an unchecked item and clears a checked or grey one, then tells
  // onClickCheck; nothing for a disabled item.
  void ToggleChecked(int index);

  // Items whose state the user and the select-all box cannot change.
  void SetItemDisabled(int index, bool disabled);
  bool ItemDisabled(int index) const;

  // Adds the "select all" box below the list (on the list's parent, next in
  // the tab order) and switches Ctrl+A on. The box shows checked while every
  // item is checked or disabled, and checks or clears all items when clicked.
  void AddSelectAllBox();
  QCheckBox* SelectAllBox() const { return selectAll_; }

  // Every item set to the opposite of the first item's check (Ctrl+A).
  void selectAll() override;

  // The width of the check mark and the gap after it, left of the text.
  int CheckAreaWidth() const { return checkWidth_ + 2; }
  int CheckWidth() const { return checkWidth_; }
  int CheckHeight() const { return checkHeight_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SyncSelectAll();
  void SelectAllClick();
  void PlaceSelectAllBox();
  void RepaintCheck(int index);

  int checkWidth_ = 13;
  int checkHeight_ = 13;
  std::vector<std::int32_t> states_;
  QCheckBox* selectAll_ = nullptr;
  bool syncSelectAll_ = false;
  bool selectAllShortcut_ = false;
  std::vector<int> disabled_;
};

}  // namespace qm
