// The Table Properties dialog: pages for the table, its rows, columns and
// cells, the cell borders (a sample the user clicks) and the cell shading,
// all editing copies of the table's row records; OK hands the copies back
// as one row-format change.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/BorderSample.h"
#include "dialogs/TableProps.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace qm {

class TColorPalComboBox;
class TDoc;
class TTableRow;
class TUpDownEdit;
struct TRowFormatChange;

// The sample the user points at: one or two rows and columns whose six
// border segments show what the target cells' borders are.
class TTableBorderPreview final : public TBorderSample {
 public:
  TTableBorderPreview(TTableProps& props, QWidget* parent);

 protected:
  std::vector<TZone> HotZones() const override;
  void PaintContent(QPainter& painter) override;
  std::string Hint(int segment) const override { return props_.SegmentHint(segment); }
  bool Click(int segment, std::int64_t heldMs) override;
  bool CanCopy(int segment) const override;
  void Copy(int segment) override { props_.CopySegment(segment); }
  void CopyAll() override { props_.CopyAllSegments(); }
  bool CanPaste(int segment) const override { return props_.CanPasteSegment(segment); }
  void Paste(int segment) override { props_.PasteSegment(segment); }
  bool CanPasteAll() const override { return props_.CanPasteAllSegments(); }
  void PasteAll() override { props_.PasteAllSegments(); }

 private:
  TTableProps& props_;
};

class TTablePropsForm final : public TStdDlgForm {
 public:
  // `rows`: the table's rows in the document (for navigation; may be empty).
  TTablePropsForm(TDoc* document, std::vector<TTableRow*> rows, TTableProps& props,
                  QWidget* parent = nullptr);

  enum TPage : int { kTablePage, kRowPage, kColumnPage, kCellPage, kBordersPage, kShadingPage };

  QTabWidget& Pages() const { return *pages_; }
  TTableProps& Props() const { return props_; }
  // Table page.
  QComboBox& TableWidthType() const { return *tableWidthCmbBx_; }
  TUpDownEdit& TableWidth() const { return *tableWidthEdt_; }
  QRadioButton& Alignment(int k) const { return *alignment_[static_cast<std::size_t>(k)]; }
  TUpDownEdit& LeftIndent() const { return *leftIndentEdt_; }
  TUpDownEdit& DefaultMargin(int side) const { return *defaultMargins_[static_cast<std::size_t>(side)]; }
  // Row page.
  QLabel& RowLabel() const { return *rowLbl_; }
  QToolButton& RowStep(bool next) const { return next ? *nextRowBtn_ : *prevRowBtn_; }
  QCheckBox& RowHeightCheck() const { return *rowHeightChkBx_; }
  QComboBox& RowHeightKind() const { return *rowHeightCmbBx_; }
  TUpDownEdit& RowHeight() const { return *rowHeightEdt_; }
  QCheckBox& AllowSplit() const { return *cantSplitChkBx_; }
  QCheckBox& HeaderRow() const { return *headerRowChkBx_; }
  // Column and Cell pages.
  QLabel& ColumnLabel() const { return *colLbl_; }
  QToolButton& ColumnStep(bool next) const { return next ? *nextColBtn_ : *prevColBtn_; }
  QComboBox& ColumnWidthType() const { return *colWidthCmbBx_; }
  TUpDownEdit& ColumnWidth() const { return *colWidthEdt_; }
  QComboBox& CellWidthType() const { return *cellWidthCmbBx_; }
  TUpDownEdit& CellWidth() const { return *cellWidthEdt_; }
  QRadioButton& VerticalAlignment(int k) const { return *vAlign_[static_cast<std::size_t>(k)]; }
  QCheckBox& SameAsTable() const { return *sameAsTableChkBx_; }
  TUpDownEdit& CellMargin(int side) const { return *cellMargins_[static_cast<std::size_t>(side)]; }
  // Borders and Shading pages.
  QComboBox& BorderTarget() const { return *borderCmbBx_; }
  QComboBox& BorderWidthBox() const { return *borderWidthCmbBx_; }
  TColorPalComboBox& BorderColorBox() const { return *borderColorCmbBx_; }
  TTableBorderPreview& Preview() const { return *preview_; }
  QToolButton& Preset(int k) const { return *presets_[static_cast<std::size_t>(k)]; }
  QComboBox& ShadingTarget() const { return *shadingCmbBx_; }
  TColorPalComboBox& ShadingColor() const { return *shadingColorCmbBx_; }
  QPushButton& DefaultButton() const { return *defaultBtn_; }

  // Applies the width typed but not yet applied.
  void ApplyPendingWidth();

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void BuildTablePage(QWidget& page);
  void BuildRowPage(QWidget& page);
  void BuildColumnPage(QWidget& page);
  void BuildCellPage(QWidget& page);
  void BuildBordersPage(QWidget& page);
  void BuildShadingPage(QWidget& page);
  void Load(QObject* sender);
  void LoadWidth(QComboBox& type, TUpDownEdit& edit, const std::vector<TCellRef>& cells);
  void Changed(QObject* sender);
  void Apply(QObject* sender);
  void Navigate(bool rows, bool next);
  void ApplyPreset(int preset);
  bool ValidateChanged();
  void SaveAsDefault();
  std::vector<TCellRef> WidthCells(QObject* sender) const;
  bool OfferCells() const;

  TDoc* document_;
  std::vector<TTableRow*> rows_;
  TTableProps& props_;
  bool loaded_ = false;
  bool navigated_ = true;
  QObject* pendingWidth_ = nullptr;
  std::vector<QObject*> changed_;

  QTabWidget* pages_;
  QComboBox* tableWidthCmbBx_ = nullptr;
  TUpDownEdit* tableWidthEdt_ = nullptr;
  std::array<QRadioButton*, 3> alignment_{};
  TUpDownEdit* leftIndentEdt_ = nullptr;
  std::array<TUpDownEdit*, 4> defaultMargins_{};
  QLabel* rowLbl_ = nullptr;
  QToolButton* prevRowBtn_ = nullptr;
  QToolButton* nextRowBtn_ = nullptr;
  QCheckBox* rowHeightChkBx_ = nullptr;
  QComboBox* rowHeightCmbBx_ = nullptr;
  TUpDownEdit* rowHeightEdt_ = nullptr;
  QCheckBox* cantSplitChkBx_ = nullptr;
  QCheckBox* headerRowChkBx_ = nullptr;
  QLabel* colLbl_ = nullptr;
  QToolButton* prevColBtn_ = nullptr;
  QToolButton* nextColBtn_ = nullptr;
  QComboBox* colWidthCmbBx_ = nullptr;
  TUpDownEdit* colWidthEdt_ = nullptr;
  QComboBox* cellWidthCmbBx_ = nullptr;
  TUpDownEdit* cellWidthEdt_ = nullptr;
  std::array<QRadioButton*, 3> vAlign_{};
  QCheckBox* sameAsTableChkBx_ = nullptr;
  std::array<TUpDownEdit*, 4> cellMargins_{};
  QComboBox* borderCmbBx_ = nullptr;
  QComboBox* borderWidthCmbBx_ = nullptr;
  TColorPalComboBox* borderColorCmbBx_ = nullptr;
  TTableBorderPreview* preview_ = nullptr;
  std::array<QToolButton*, 4> presets_{};
  QComboBox* shadingCmbBx_ = nullptr;
  TColorPalComboBox* shadingColorCmbBx_ = nullptr;
  QPushButton* defaultBtn_ = nullptr;
};

// The targets of the selection in the table of `rows`: its cells (the
// caret's without a selection) and the rows they lie in.
void SelectionTargets(TDoc& document, const std::vector<TTableRow*>& rows,
                      std::vector<TCellRef>& cells, std::vector<std::int32_t>& selectedRows);
// The width a 100 % table takes at the table's first row end.
std::int32_t TableAvailableWidth(TDoc& document, const std::vector<TTableRow*>& rows);

// One visit on the rows of `change`, whose formats it edits; false on
// Cancel.
bool ExecTablePropsDialog(TDoc& document, TRowFormatChange& change);

}  // namespace qm
