/*
 * Applies another document's page setup and styles to the open document, with a live preview made
 * of a real undo step. Apply loads the chosen source, takes back the preview before it and runs
 * ApplyDocumentTemplate; previewApplied_ records whether a step of the form's own now stands on
 * the undo stack. OK keeps that step or makes it, while Cancel undoes it.
 */
#include "dialogs/DocTemplateDialog.h"

#include <QCheckBox>
#include <QLabel>

#include <memory>
#include <utility>

#include "core/Styles.h"
#include "core/settings/ConfigMan.h"
#include "dialogs/StyleListWork.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Sections.h"
#include "document/Undo.h"
#include "editing/FormattingWorkers.h"
#include "editing/ListDefinitionCommands.h"
#include "layout/StoryRanges.h"
#include "program/Templates.h"
#include "ui/commands/CommandContext.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint8_t kOpApplyDocumentTemplate = 36;

bool TemplatePreviewOn() {
  return (static_cast<std::uint32_t>(GetConfigMan().Options().general.flags) &
          kTemplatePreviewFlag) != 0;
}

// Changes the one bit and keeps the others: flags of 0x103 become 0x003 when it is switched off.
// The work is done unsigned because the setting is stored as a signed number.
void SetTemplatePreviewOn(bool on) {
  auto& flags = GetConfigMan().Options().general.flags;
  auto bits = static_cast<std::uint32_t>(flags);
  bits = on ? bits | kTemplatePreviewFlag : bits & ~kTemplatePreviewFlag;
  flags = static_cast<std::int32_t>(bits);
}

}  // namespace

void ApplyDocumentTemplate(TDoc& document, const TDoc& source) {
  document.BeginEdit();
  // Page setup, list definitions and styles all run before EndOperation, so they make up one step.
  // RemovePreview depends on this, as it calls Undo just once.
  auto operation = document.BeginOperation(kOpApplyDocumentTemplate);
  if (!source.Sections.empty()) {
    const TDocRange main = MainTextRange(document);
    ChangePageParams(document, source.Sections.front()->pageSetup, &main);
  }
  auto info = std::make_unique<TFormatStyleListInfo>(&document);
  TImportStylesInfo import(source.Styles);
  import.options = TImportStylesInfo::kReplaceSameName;
  // Every style index of the source is queued, so the import covers the full list and not a
  // selection.
  for (int i = 0; i < source.Styles.Count(); ++i) import.pending.push_back(i);
  if (info->List.ImportStyles(import, info.get(), false)) {
    std::vector<std::unique_ptr<TAutoList>> lists;
    CopyForeignStyleLists(document, info->List, import.changed, lists);
    // The list definitions gathered for the changed styles go into the document ahead of the style
    // list. Both are handed over by move, so neither info nor the lists may be used afterwards.
    for (auto& list : lists) AddListDefinition(document, std::move(list));
    TSubOperation::Execute(std::make_unique<TFormatStyleListOperation>(document, std::move(info)));
  }
  document.SavePostSelection();
  document.EndOperation();
  document.UpdateAfterOperation();
  document.CommitOperation(std::move(operation));
  document.EndEdit();
}

TApplyTemplateForm::TApplyTemplateForm(TDoc& document, QWidget* parent)
    : TStdDlgForm(parent),
      document_(document),
      sources_(StyleSources(GetTemplatesFolder(), CommandContext().OpenDocuments(), &document)),
      list_(new QListWidget(this)),
      preview_(new QCheckBox(QStringLiteral("Enable &preview"), this)) {
  setWindowTitle(QStringLiteral("Apply Document Template"));
  list_->setObjectName("LstBx");
  preview_->setObjectName("PreviewChkBx");
  const int margin = ScaleByUIFont(9);
  auto* label = new QLabel(
      QStringLiteral("Choose the &document whose styles and page settings you wish to apply to "
                     "the active document:"),
      this);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  label->setWordWrap(true);
  label->setBuddy(list_);
  label->setGeometry(margin, margin, ScaleByUIFont(300), ScaleByUIFont(34));
  list_->setGeometry(margin, margin + ScaleByUIFont(38), ScaleByUIFont(300), ScaleByUIFont(134));
  preview_->setGeometry(margin, margin + ScaleByUIFont(178), ScaleByUIFont(300), ScaleByUIFont(20));
  const TDlgButtons& buttons = Buttons();
  setFixedSize(ScaleByUIFont(319),
               margin + ScaleByUIFont(206) + buttons.buttonHeight + buttons.bottomMargin);
  const std::u16string folder = GetTemplatesFolder();
  // Rows are added in the order of sources_, so a row number is also the index Apply uses.
  for (const TStyleSource& source : sources_) {
    const std::u16string caption = StyleSourceCaption(source, folder);
    list_->addItem(QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));
  }
  preview_->setChecked(TemplatePreviewOn());
  if (!sources_.empty()) list_->setCurrentRow(0);
  // With the preview on, the document is already changed before the form is shown. Connecting the
  // row signal afterwards keeps setCurrentRow from applying the same template twice.
  if (preview_->isChecked()) Apply();
  connect(list_, &QListWidget::currentRowChanged, this, [this] {
    if (preview_->isChecked()) Apply();
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { RunCheckInput(list_); });
  // clicked is emitted for the user's action but not for setChecked, so the initial state set
  // above does not run PreviewChanged.
  connect(preview_, &QCheckBox::clicked, this, [this] { PreviewChanged(); });
  list_->setFocus();
}

// Undo takes back the latest step, so this relies on the preview still being that step. Clearing
// the redo tail keeps a dropped preview from coming back through Redo.
void TApplyTemplateForm::RemovePreview() {
  if (!previewApplied_) return;
  document_.Undo();
  document_.ClearRedoTail();
  previewApplied_ = false;
}

void TApplyTemplateForm::Apply() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(sources_.size())) return;
  // Loading comes before RemovePreview, so a source that cannot be loaded leaves the current
  // preview standing.
  const TStyleSourceDoc source = LoadStyleSource(sources_[static_cast<std::size_t>(row)]);
  if (!source.get()) return;
  // The preview tried before makes way: one step stays, and no redo.
  RemovePreview();
  // Read after the old preview is gone: with UndoIndex 5 including a preview, removal gives 4, and
  // a new step gives 5, which is above 4. If it stays at 4 the flag stays false, and no earlier
  // edit of the user's gets undone by mistake.
  const std::int32_t before = document_.UndoIndex;
  ApplyDocumentTemplate(document_, *source.get());
  // A template that changed nothing left no step to take back.
  previewApplied_ = document_.UndoIndex > before;
}

void TApplyTemplateForm::PreviewChanged() {
  // The choice is stored at once, so it outlasts a Cancel.
  SetTemplatePreviewOn(preview_->isChecked());
  if (preview_->isChecked())
    Apply();
  else
    RemovePreview();
}

void TApplyTemplateForm::CheckInput(QObject* sender) {
  // The base class goes first because it settles ModalResult, which the branches below read.
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() == kModalOK) {
    // A standing preview already is the wanted result; applying again would only replace it with
    // the same step.
    if (!previewApplied_) Apply();
  } else if (ModalResult() == kModalCancel) {
    RemovePreview();
  }
}

void ExecApplyTemplateDialog(TDoc& document) {
  TApplyTemplateForm form(document);
  form.exec();
}

}  // namespace qm
