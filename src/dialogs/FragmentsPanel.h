// The side boards' Selected fragments panel: one row a range of the active
// document's selection or, when the document has locked fragments, one row a
// locked fragment. Resting the mouse on a row shows its fragment in the
// document; a double click takes the caret there.
#pragma once

#include <QLabel>

#include <string>
#include <vector>

#include "document/Document.h"
#include "ui/controls/ThemedListBox.h"
#include "ui/windows/BoardPanels.h"

namespace qm {

// The longest beginning of a fragment a row shows.
inline constexpr std::int32_t kFragmentRowChars = 100;

// What the panel lists of a document: the locked fragments when it has any,
// else the ranges of a selection; each row the range's beginning within its
// first paragraph, at most kFragmentRowChars characters.
struct TFragmentRows {
  bool locked = false;
  std::vector<TDocRange> ranges;
  std::vector<std::u16string> texts;
};
TFragmentRows FragmentRowsOf(TDoc& document);

class TSelPanel;

class TSelListBox final : public TNonFlickListBox {
 public:
  explicit TSelListBox(TSelPanel& panel);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TSelPanel& panel_;
};

class TSelPanel final : public TSidePanel {
 public:
  explicit TSelPanel(QWidget* host);

  void Refresh() override { UpdateFromDoc(); }
  void UpdateFromDoc();
  void ApplyColors() override;
  void AddState(TPanelsState& state) const override;

  // Takes the caret to the row's fragment.
  void GoToRow(int row);
  void Hovered(const QPoint& at);
  void EndHover();

  QLabel& Heading() const { return *heading_; }
  TSelListBox& List() const { return *list_; }
  bool Empty() const { return empty_; }
  bool ListsLocked() const { return rows_.locked; }
  const std::vector<std::u16string>& RowTexts() const { return rows_.texts; }
  // How often the rows were replaced (a refresh with the same texts keeps them).
  int RowsReplaced() const { return rowsReplaced_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();
  void LogPlaces() const;

  QLabel* heading_;
  TSelListBox* list_;
  TFragmentRows rows_;
  bool empty_ = true;
  bool shownOnce_ = false;
  int rowsReplaced_ = 0;
};

void InstallFragmentsPanel();
// The panel once a board made it; null before.
TSelPanel* FragmentsPanel();

}  // namespace qm
