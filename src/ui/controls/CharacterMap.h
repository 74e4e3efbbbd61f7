// The grid of characters of the symbol dialog: sixteen cells a row, a
// vertical scroll bar, one selected cell, an enlarged preview while the mouse
// button is held, and keyboard navigation. A map shows every character of one
// font, or (the favourites) cells that each come from a font of their own.
#pragma once

#include <QFont>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/controls/LargeScrollBar.h"

namespace qm {

class TCharMap;

// The enlarged character beside the selected cell while the button is held.
class TCharPreview final : public QWidget {
 public:
  explicit TCharPreview(QWidget* parent = nullptr);
  void ShowCharacter(std::uint32_t code, const QFont& font, QSize size);
  std::uint32_t Code() const { return code_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::uint32_t code_ = 0;
  QFont font_;
};

// What a map needs of the dialog that holds it.
class ICharMapOwner {
 public:
  virtual ~ICharMapOwner() = default;
  // The code the dialog shows now.
  virtual std::uint32_t CurrentCode() const = 0;
  // The map that last had the focus.
  virtual TCharMap* ActiveMap() const = 0;
  virtual void SetActiveMap(TCharMap* map) = 0;
  virtual TCharMap* AllCharactersMap() const = 0;
  virtual TCharMap* FavouritesMap() const = 0;
  // Writes the code into the dialog's code box without the dialog acting on
  // the change; ClearCode empties the box.
  virtual void ShowCode(std::uint32_t code) = 0;
  virtual void ClearCode() = 0;
  // Codes in hexadecimal rather than decimal.
  virtual bool HexCodes() const = 0;
  // The subset box: cleared, then one item a block (kNoSubset for the
  // characters outside every block); Select picks the item of an index.
  virtual void ClearSubsets() = 0;
  virtual void AddSubset(const std::string& name, std::int32_t index) = 0;
  virtual void SelectSubset(std::int32_t index) = 0;
  // Refreshes the favourites buttons.
  virtual void UpdateButtons() = 0;
  virtual TCharPreview& Preview() = 0;
};

// The map's vertical scroll bar: the 32-bit bar, paging by the large
// change.
// Its range counts like a page-sized thumb's: the last position is
// maximum - page + 1.
class TCharMapScrollBar {
 public:
  explicit TCharMapScrollBar(QWidget* parent);
  QScrollBar& Bar() const { return *bar_; }
  void SetRange(int minimum, int maximum, int page);
  void SetLargeChange(int change);
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  int PageSize() const { return page_; }
  int LargeChange() const { return largeChange_; }
  int Position() const { return bar_->value(); }
  void SetPosition(int position) { bar_->setValue(position); }
  std::function<void()> onChange;

 private:
  TScrollBar95* bar_;
  int minimum_ = 0, maximum_ = 0, page_ = 1, largeChange_ = 1;
};

inline constexpr std::uint32_t kNoRowHint = 0x80000000u;
inline constexpr std::int32_t kNoCell = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::int32_t kNoSubset = static_cast<std::int32_t>(0x80000000u);

class TCharMap final : public QWidget {
 public:
  TCharMap(ICharMapOwner& owner, QWidget* parent = nullptr);

  // A single-font map shows every character of its font, or the explicit
  // codes when there are some.
  std::u16string fontName;
  std::optional<std::vector<std::uint32_t>> explicitCodes;
  int columns = 16;
  int visibleRows = 5;
  // After a double click has selected the cell again without its preview.
  std::function<void(TCharMap& sender)> onDoubleClick;

  // Makes the map a mixed-font one: each cell's code with its own font.
  void SetMixedCells(std::vector<std::uint32_t> codes, std::vector<std::u16string> fonts);

  void AdjustSize();
  // Makes the fonts, fills the codes, the scroll bar and the owner's subsets,
  // and selects the previous code again when it is still there.
  void MeasureCells();
  void UpdateScrollBar();
  void Select(std::uint32_t code, const std::u16string& font, std::uint32_t rowHint, bool preview);
  void SelectIndex(std::int32_t index, std::uint32_t rowHint);
  // The cell at the point; kNoCell outside the cells unless the nearest one
  // is asked for.
  std::int32_t HitTest(int x, int y, bool nearest) const;
  void PaintNow() { repaint(); }
  std::string FormatCharCode(std::uint32_t code) const;

  const std::vector<std::uint32_t>& Codes() const { return codes_; }
  bool Mixed() const { return cellFonts_.has_value(); }
  std::u16string CellFont(std::int32_t index) const;
  std::int32_t TotalRows() const { return totalRows_; }
  std::int32_t TopRow() const { return topRow_; }
  std::uint32_t SelectedCode() const { return selCode_; }
  std::int32_t SelectedIndex() const { return selIndex_; }
  const std::u16string& SelectedFont() const { return selFont_; }
  bool Previewing() const { return preview_; }
  bool Tracking() const { return tracking_; }
  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }
  TCharMapScrollBar& ScrollBar() { return scrollBar_; }
  // While tracking: one row up or down when the pointer is above or below.
  void AutoScroll(QPoint pointer);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void ScrollChanged();
  void EndTracking();
  void PlacePreview();
  QRect CellRect(std::int32_t index) const;
  QFont CellQFont(std::int32_t index, bool enlarged) const;
  // The map the owner's current code belongs to.
  const TCharMap* OwnersCurrentMap() const;
  void FillSubsets();

  ICharMapOwner& owner_;
  bool syncScroll_ = true;
  bool tracking_ = false;
  TCharMapScrollBar scrollBar_;
  std::vector<std::uint32_t> codes_;
  std::optional<std::vector<std::u16string>> cellFonts_;
  QFont normalFont_, enlargedFont_;
  int normalHeight_ = 0, enlargedHeight_ = 0;
  std::int32_t totalRows_ = 0, topRow_ = 0;
  int cellWidth_, cellHeight_;
  std::uint32_t selCode_ = 0;
  std::int32_t selIndex_ = 0;
  std::u16string selFont_;
  bool preview_ = false;
  QTimer autoScroll_;
};

}  // namespace qm
