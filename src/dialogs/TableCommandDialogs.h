// The small dialogs of the table commands: Insert Table (which also
// converts selected text to a table), Insert Cells, Delete Cells, Split
// Cells, Sort Table Rows and Convert Table to Text; and the installation of
// all table dialogs, Table Properties included.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/commands/TableObjectCommands.h"
#include "ui/dialogs/Forms.h"

class QComboBox;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace qm {

class TUpDownEdit;

// ---- Separators of selected text ----

// The separator found in every paragraph's text the same nonzero number of
// times, tried in the order tab, comma, hyphen (which also counts form
// feeds, backspaces and en and em dashes); paragraph marks without one.
TSeparatorChoice DetectSeparator(const std::vector<std::u16string>& texts);
// The fewest cells any paragraph gives (separators + 1), at most 63; 1 for
// paragraph marks.
std::int32_t ProposedColumns(const std::vector<std::u16string>& texts, std::int32_t separator);

class TInsTableForm final : public TStdDlgForm {
 public:
  // `texts`: the selected part of each selected paragraph (converting).
  TInsTableForm(TInsertTableDialog& dialog, std::vector<std::u16string> texts,
                QWidget* parent = nullptr);

  TUpDownEdit& Columns() const { return *colEdt_; }
  TUpDownEdit& Rows() const { return *rowEdt_; }
  QRadioButton& Separator(int kind) const { return *separators_[static_cast<std::size_t>(kind)]; }
  QLineEdit& Other() const { return *otherEdt_; }
  QToolButton& Defaults() const { return *defaultsBtn_; }
  // Closed by choosing to edit the default table.
  bool EditDefaults() const { return editDefaults_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void SeparatorChanged(bool fromColumns, bool focusOther);
  TSeparatorChoice Choice() const;

  TInsertTableDialog& dialog_;
  std::vector<std::u16string> texts_;
  TUpDownEdit* colEdt_;
  TUpDownEdit* rowEdt_;
  std::array<QRadioButton*, 4> separators_{};
  QLineEdit* otherEdt_ = nullptr;
  QToolButton* defaultsBtn_;
  bool changing_ = false;
  bool editDefaults_ = false;
};

// Which dialog a TCellShiftForm is: "Insert Cells" (shift right or down)
// or "Delete Cells" (shift left or up).
enum class TCellShiftRole : std::uint8_t { kInsert, kDelete };

// Insert Cells and Delete Cells: two radio buttons choosing the shift.
class TCellShiftForm final : public TStdDlgForm {
 public:
  // `secondChecked`: down when inserting, up when deleting.
  TCellShiftForm(TCellShiftRole role, bool secondChecked, QWidget* parent = nullptr);
  QRadioButton& Choice(int k) const { return *choices_[static_cast<std::size_t>(k)]; }
  bool SecondChosen() const;

 private:
  std::array<QRadioButton*, 2> choices_{};
};

class TSplitCellsForm final : public TStdDlgForm {
 public:
  // `rowCells`: for each row holding selected cells, its cell count and
  // how many of them are selected.
  TSplitCellsForm(std::int32_t columns, std::int32_t rows,
                  std::vector<std::pair<std::int32_t, std::int32_t>> rowCells,
                  QWidget* parent = nullptr);
  TUpDownEdit& Columns() const { return *colEdt_; }
  TUpDownEdit& Rows() const { return *rowEdt_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  TUpDownEdit* colEdt_;
  TUpDownEdit* rowEdt_;
  std::vector<std::pair<std::int32_t, std::int32_t>> rowCells_;
};

// The three sort keys as the dialog keeps them: 1-based columns, 0 none.
struct TSortKeys {
  std::array<std::int32_t, 3> columns{1, 0, 0};
  // Key `k` chose `column` (0 for none); the others follow the rules.
  void Choose(int k, std::int32_t column, std::int32_t columnCount);
};

class TSortRowsForm final : public TStdDlgForm {
 public:
  TSortRowsForm(std::int32_t columnCount, bool caseSensitive, QWidget* parent = nullptr);
  QComboBox& Key(int k) const { return *keys_[static_cast<std::size_t>(k)]; }
  QComboBox& Order(int k) const { return *orders_[static_cast<std::size_t>(k)]; }
  QCheckBox& CaseSensitive() const { return *case_; }
  // The keys as the sort reads them: negative for descending.
  std::array<std::int8_t, 3> SortKeys() const;

 private:
  void ShowKeys();

  std::int32_t columnCount_;
  TSortKeys keys_model_;
  std::array<QComboBox*, 3> keys_{};
  std::array<QComboBox*, 3> orders_{};
  QCheckBox* case_;
};

class TTableToTextForm final : public TStdDlgForm {
 public:
  explicit TTableToTextForm(const TSeparatorChoice& choice, QWidget* parent = nullptr);
  QRadioButton& Separator(int kind) const { return *separators_[static_cast<std::size_t>(kind)]; }
  QLineEdit& Other() const { return *edt_; }
  TSeparatorChoice Choice() const;

 protected:
  void CheckInput(QObject* sender) override;

 private:
  std::array<QRadioButton*, 4> separators_{};
  QLineEdit* edt_;
};

void InstallTableDialogs();

}  // namespace qm
