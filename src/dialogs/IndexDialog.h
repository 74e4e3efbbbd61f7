// The Index dialog over the instruction of an index: indented or run-in,
// page numbers at a right tab with a leader, columns, the sorting language,
// letter headings, the identifier and bookmark that restrict the entries,
// and a preview built from sample entries.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/TocIndexRecords.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QScrollArea;

namespace qm {

class TDoc;
class TUpDownEdit;

class TIndexForm final : public TStdDlgForm {
 public:
  TIndexForm(TDoc& target, const std::u16string& instruction, bool columnsAllowed,
             QWidget* parent = nullptr);

  // The instruction the controls give, in one of its forms.
  std::u16string Instruction(TIndexInstructionForm form) const;
  // The picture the preview shows.
  const QLabel& Preview() const { return *preview_; }

  QRadioButton& IndentedButton() { return *indented_; }
  QRadioButton& RunInButton() { return *runIn_; }
  QCheckBox& AlignBox() { return *align_; }
  QComboBox& LeaderBox() { return *leader_; }
  TUpDownEdit& ColumnsEdit() { return *columns_; }
  QCheckBox& HeadingsBox() { return *headings_; }
  QComboBox& IdentifierBox() { return *identifier_; }
  QComboBox& BookmarkBox() { return *bookmark_; }
  QComboBox& LanguageBox() { return *language_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  TIndexInstructionInput Input() const;
  void Changed();
  void RebuildPreview();

  TDoc& target_;
  bool columnsAllowed_;
  QRadioButton* indented_;
  QRadioButton* runIn_;
  QCheckBox* align_;
  QComboBox* leader_;
  TUpDownEdit* columns_;
  QComboBox* language_;
  QCheckBox* headings_;
  QComboBox* identifier_;
  QComboBox* bookmark_;
  QScrollArea* previewBox_;
  QLabel* preview_;
};

// True on OK, with the instruction built for the document. A new index
// remembers its settings for the next one.
bool ExecIndexDialog(TDoc& target, std::u16string& instruction, bool columnsAllowed,
                     bool newIndex);

// "Index" (a new index, or on request the existing one) and "Modify index".
void RunIndexDialogCommand(TDoc& document, std::int32_t command);

}  // namespace qm
