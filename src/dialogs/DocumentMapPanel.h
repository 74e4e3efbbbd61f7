// The side boards' Headings panel: the active document's headings indented
// by level. A click moves the caret to a heading, a double-click or the box
// before it folds its subheadings away, Ctrl and Shift mark several;
// dragging up or down moves the marked headings with their body text,
// dragging sideways promotes or demotes them.
#pragma once

#include <QCursor>
#include <QFont>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <vector>

#include "ui/windows/BoardPanels.h"

class QMenu;

namespace qm {

class TDoc;
class TScrollBarEx;
class TDocMapHintWindow;

class TDocumentMapPanel final : public TSidePanel {
 public:
  explicit TDocumentMapPanel(QWidget* host);
  ~TDocumentMapPanel() override;

  void Refresh() override { UpdateFromDoc(); }
  void UpdateFromDoc();
  // Lays the shown headings out around `current` (an item index). From an
  // update, a single mark follows the caret's heading.
  void RebuildVisibleItems(std::int32_t current, bool fromUpdate = false);

  // The item indices shown, in order, and where row `row` stands (its text
  // rectangle, in the panel's coordinates).
  const std::vector<std::int32_t>& Visible() const { return visible_; }
  QRect RowTextRect(std::int32_t row) const;
  std::int32_t RowHeight() const { return rowHeight_; }
  std::int32_t Indent() const { return indent_; }
  // The document shown, while it is still the active one.
  TDoc* Document() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  enum class TTracking : std::uint8_t { kIdle, kMove, kLevels };

  void TakeMetrics();
  const QFont& FontOf(std::int32_t level) const;
  QRect ListArea() const;
  std::int32_t RowsPerPage() const;
  std::int32_t RowAt(QPoint at) const;
  bool OnExpandBox(std::int32_t row, QPoint at) const;
  void LayOutScrollBars();
  void ScrollToRow(std::int32_t row);
  void Click(std::int32_t row, Qt::KeyboardModifiers modifiers);
  void ToggleCollapsed(std::int32_t row);
  void StartTracking(TTracking tracking);
  void Track(QPoint at);
  void EndTracking(bool perform);
  void AutoScroll();
  void ShowLevelHint();
  // The full text over a heading the map cuts off.
  void ShowCutOffHeading(std::int32_t row);
  void Hover(QPoint at);
  void EndHover();
  void LogRows() const;

  TDoc* document_ = nullptr;
  std::vector<std::int32_t> visible_;
  std::int32_t caretHeading_ = -2;
  std::int32_t limit_ = -1;
  std::int32_t rowHeight_ = 18;
  std::int32_t indent_ = 22;
  std::int32_t margin_ = 3;
  std::int32_t boxSize_ = 9;
  std::array<QFont, 3> fonts_;
  TScrollBarEx* vbar_ = nullptr;
  TScrollBarEx* hbar_ = nullptr;
  std::int32_t contentWidth_ = 0;

  TTracking tracking_ = TTracking::kIdle;
  bool pressed_ = false;
  bool ignoreRelease_ = false;
  QPoint pressAt_;
  std::int32_t pressedRow_ = -1;
  std::vector<std::int32_t> moving_;
  std::int32_t dropRow_ = -1;
  std::int32_t levelChange_ = 0;
  bool allOneLevel_ = false;
  QTimer scrollTimer_;
  std::int32_t scrollStep_ = 0;
  TDocMapHintWindow* hint_ = nullptr;
  QCursor moveCursor_;
  QCursor levelCursor_;
  QMenu* menu_ = nullptr;
  bool hovering_ = false;
};

// Registers the panel with the boards.
void InstallDocumentMapPanel();

}  // namespace qm
