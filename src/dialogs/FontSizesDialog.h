// The font sizes the size lists offer: the list the dialog edits (no
// widgets, so its rules are tested as a table), the dialog, and the
// program-wide list it replaces on OK.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/dialogs/Forms.h"

class QListWidget;
class QPushButton;

namespace qm {

class TUpDownEdit;

// Sizes in half-points, in the order shown.
class TFontSizeList {
 public:
  explicit TFontSizeList(std::vector<std::int32_t> sizes) : sizes_(std::move(sizes)) {}
  const std::vector<std::int32_t>& Sizes() const { return sizes_; }
  // A size in tenths of a point goes in before the first larger one unless
  // it is there already; the index of the size either way.
  int Add(std::int32_t tenths);
  // The entry to select afterwards; none when it is the only size.
  std::optional<int> Remove(int index);
  void RestoreDefault();
  bool IsDefault() const;

 private:
  std::vector<std::int32_t> sizes_;
};

// A half-point size as the list shows it: "10", "10.5".
std::string FontSizeText(std::int32_t halfPoints);

class TFontSizesForm final : public TStdDlgForm {
 public:
  explicit TFontSizesForm(QWidget* parent = nullptr);

  QListWidget& List() const { return *list_; }
  TUpDownEdit& SizeBox() const { return *size_; }
  QPushButton& AddButton() const { return *add_; }
  QPushButton& RemoveButton() const { return *remove_; }
  QPushButton& DefaultButton() const { return *default_; }
  const TFontSizeList& Sizes() const { return sizes_; }

 private:
  void ShowList(int selected);
  void Add();
  void Remove();

  TFontSizeList sizes_;
  QListWidget* list_;
  TUpDownEdit* size_;
  QPushButton* add_;
  QPushButton* remove_;
  QPushButton* default_;
};

// The list the size boxes offer and the settings keep.
void SetOfferedFontSizes(const std::vector<std::int32_t>& sizes);

// True on OK, the program-wide list replaced.
bool ExecFontSizesDialog();

}  // namespace qm
