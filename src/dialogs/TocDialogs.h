// The Table Of Contents dialog (title, page numbers, their alignment and
// leader, the template whose TOC styles format the table, with a preview
// built from sample headings) and the Entries Of Table Of Contents dialog
// (outline levels or custom styles with their levels, and a bookmark).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/FieldCodes.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableWidget;

namespace qm {

class TDoc;

class TTOCForm final : public TStdDlgForm {
 public:
  TTOCForm(TDoc& target, const TTOC_Options& record, const std::u16string& formatTemplate,
           QWidget* parent = nullptr);
  ~TTOCForm() override;

  const TTOC_Options& Record() const { return record_; }
  // Relative to the templates folder; empty for the document's own styles.
  const std::u16string& FormatTemplate() const { return template_; }
  const QLabel& Preview() const { return *preview_; }

  QCheckBox& ShowTitleBox() { return *showTitle_; }
  QLineEdit& TitleEdit() { return *title_; }
  QCheckBox& PageNumbersBox() { return *pageNumbers_; }
  QCheckBox& RightAlignBox() { return *rightAlign_; }
  QComboBox& LeaderBox() { return *leader_; }
  QComboBox& FormatBox() { return *format_; }
  QPushButton& EntriesButton() { return *entries_; }

  // Takes the template's TOC styles' tab stops as alignment and leader.
  void ChooseTemplate(int item);

 private:
  void Refresh();
  void Changed(QObject* cause);
  void RebuildPreview();

  TDoc& target_;
  TTOC_Options record_;
  std::u16string template_;
  std::vector<std::u16string> templates_;  // relative paths, in list order after "This document"
  std::unique_ptr<TDoc> templateDoc_;
  bool filling_ = false;
  QScrollArea* box_;
  QLabel* preview_;
  QCheckBox* showTitle_;
  QLineEdit* title_;
  QPushButton* entries_;
  QCheckBox* pageNumbers_;
  QCheckBox* rightAlign_;
  QComboBox* leader_;
  QComboBox* format_;
};

class TTOCEntryForm final : public TStdDlgForm {
 public:
  TTOCEntryForm(TDoc& document, const TTOC_Options& record, QWidget* parent = nullptr);

  const TTOC_Options& Record() const { return record_; }

  QRadioButton& OutlineButton() { return *outline_; }
  QRadioButton& CustomButton() { return *custom_; }
  QComboBox& LevelsBox() { return *levels_; }
  QCheckBox& DirectBox() { return *direct_; }
  QTableWidget& StyleList() { return *styles_; }
  // The level box of a row of the style list.
  QComboBox& LevelOfRow(int row);
  QComboBox& BookmarkBox() { return *bookmark_; }
  // The row of a style by its name; -1 when it is not listed.
  int RowOfStyle(const std::u16string& name) const;

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Enable();

  TDoc& document_;
  TTOC_Options record_;
  std::vector<std::u16string> names_;  // the listed styles, in list order
  QRadioButton* outline_;
  QComboBox* levels_;
  QCheckBox* direct_;
  QRadioButton* custom_;
  QTableWidget* styles_;
  QComboBox* bookmark_;
};

// True on OK with the record's custom styles, levels, direct outline levels
// and bookmark edited; Cancel changes nothing.
bool ExecTocEntriesDialog(TTOC_Options& record, TDoc& document);

// "Table Of Contents" (a new table from the remembered options) and "Modify
// Table of Contents" (the existing table's options, the remembered ones
// left as they were apart from the format template).
void RunTocDialogCommand(TDoc& document, std::int32_t command);

}  // namespace qm
