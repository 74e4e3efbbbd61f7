// The Apply Document Template dialog: another document's page setup and
// styles given to the active document as one undo step, tried out on the
// document itself while "Enable preview" is on.
#pragma once

#include <QListWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/StyleImportDialog.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;

namespace qm {

class TDoc;

inline constexpr std::uint32_t kTemplatePreviewFlag = 0x100;

// Gives the document the page setup of the source's first section and all
// the source's styles (replacing those of the same name) as one undoable
// step of kind "apply document template".
void ApplyDocumentTemplate(TDoc& document, const TDoc& source);

class TApplyTemplateForm final : public TStdDlgForm {
 public:
  explicit TApplyTemplateForm(TDoc& document, QWidget* parent = nullptr);

  QListWidget& Sources() const { return *list_; }
  QCheckBox& PreviewBox() const { return *preview_; }
  bool PreviewApplied() const { return previewApplied_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Apply();
  void RemovePreview();
  void PreviewChanged();

  TDoc& document_;
  std::vector<TStyleSource> sources_;
  bool previewApplied_ = false;
  QListWidget* list_;
  QCheckBox* preview_;
};

// The whole visit on the document.
void ExecApplyTemplateDialog(TDoc& document);

}  // namespace qm
