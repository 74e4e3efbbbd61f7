// Import Addresses from CSV File: the file's columns ticked and arranged
// into the lines of an address by dragging them on a layout area, with a
// sample address from the file.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "output/addresses/CsvAddresses.h"
#include "ui/dialogs/Forms.h"

class QPlainTextEdit;
class QScrollBar;

namespace qm {

class TCheckListBox;

// The layout area: each chosen column a box on its line; a box dragged
// elsewhere moves the column there.
class TCsvLayoutArea : public QWidget {
 public:
  explicit TCsvLayoutArea(QWidget* parent = nullptr);

  void SetChoice(const TCsvChoice* choice) {
    choice_ = choice;
    update();
  }
  // Asked to move a column: index, target line, position on that line.
  std::function<void(std::size_t from, int line, std::size_t position)> onDrop;
  void SetScroll(int offset) {
    scroll_ = offset;
    update();
  }
  // The width of the widest line of boxes.
  int ContentWidth() const;
  QRect BoxRect(std::size_t column) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct TTarget {
    int line = 0;
    std::size_t position = 0;
    int markX = 0;
  };
  int BoxHeight() const;
  TTarget TargetAt(const QPoint& point) const;

  const TCsvChoice* choice_ = nullptr;
  std::optional<std::size_t> dragged_;
  std::optional<TTarget> target_;
  int scroll_ = 0;
};

class TImportCSVForm : public TStdDlgForm {
 public:
  TImportCSVForm(TCsvTable table, QWidget* parent = nullptr);

  TCheckListBox& Columns() { return *columns_; }
  TCsvLayoutArea& Layout() { return *layout_; }
  QPlainTextEdit& Sample() { return *sample_; }
  const TCsvChoice& Choice() const { return choice_; }
  void MoveColumn(std::size_t from, int line, std::size_t position);
  TAddressList Imported() const { return ImportCsvAddresses(table_, choice_); }

 private:
  void Ticked();
  void Refresh();

  TCsvTable table_;
  TCsvChoice choice_;
  TCheckListBox* columns_;
  TCsvLayoutArea* layout_;
  QScrollBar* scroll_;
  QPlainTextEdit* sample_;
};

// The addresses of the file as the user arranged them; nothing when the
// file is no CSV file (after saying so) or the user cancelled. The choice
// is remembered for the next import.
std::optional<TAddressList> ExecImportCsvDialog(const std::u16string& file,
                                               QWidget* parent = nullptr);

}  // namespace qm
