// The Document Formats & Templates dialog: the template each format's new
// documents are made from, and the format of new documents. Beside it the
// template chooser, which only takes files inside the templates folder.
#pragma once

#include <functional>
#include <string>

#include "core/settings/ConfigMan.h"
#include "ui/dialogs/Forms.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qm {

// The formats in which new documents can be made, in format-code order; a
// format's position is the index of its template in the record.
inline constexpr std::int32_t kNewDocumentFormats[] = {0, 1, 2, 4, 6};
std::u16string& TemplateAt(TDefDocTemplates& templates, int position);

class TDocFmtAssocForm final : public TStdDlgForm {
 public:
  // Chooses a template, given and answered relative to the templates folder.
  using TChooser = std::function<bool(std::u16string& path)>;

  // With `plainText` the dialog also offers the Plain Text Files settings,
  // edited on that record.
  TDocFmtAssocForm(const TDefDocTemplates& templates, TLoadSaveOptions* plainText = nullptr,
                   QWidget* parent = nullptr);

  QListWidget& Formats() const { return *list_; }
  QLineEdit& Template() const { return *template_; }
  QPushButton& ChangeTemplate() const { return *change_; }
  QComboBox& DefaultFormat() const { return *defaultFormat_; }
  // Null unless the Plain Text Files settings are offered.
  QPushButton* PlainTextFiles() const { return plainTextButton_; }
  const TDefDocTemplates& Templates() const { return templates_; }
  void SetChooser(TChooser chooser) { chooser_ = std::move(chooser); }

 private:
  void ShowTemplate();
  void ChangeSelectedTemplate();

  TDefDocTemplates templates_;
  QListWidget* list_;
  QLineEdit* template_;
  QPushButton* change_;
  QComboBox* defaultFormat_;
  QPushButton* plainTextButton_ = nullptr;
  TChooser chooser_;
};

// Edits a copy of the record (and of the plain-text settings when given),
// copied back on OK; true on OK.
bool ExecDocFormatsDialog(TDefDocTemplates& templates, TLoadSaveOptions* plainText = nullptr);

// The open-document dialog "Choose Document Template" on the templates
// folder: a file outside the folder and its subfolders is refused and the
// dialog opens again. On a choice the path is set relative to the folder.
bool ChooseTemplate(std::u16string& path);

// The command's dialog on the live settings.
void InstallDocFormatsDialog();

}  // namespace qm
