/*
 * Gathers the files and open documents that styles can be taken from, shows them beside the styles
 * of the chosen one, and merges the checked styles into a style-list visit. Choosing a row loads
 * that source into source_ and refills the check list, so the two belong together until the next
 * choice. After OK, ImportStylesIntoList reads the checked indexes, takes the loaded source out of
 * the form and passes both to the merge.
 */
#include "dialogs/StyleImportDialog.h"

#include <QDir>
#include <QLabel>

#include <algorithm>

#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/AsciiText.h"
#include "dialogs/StyleListWork.h"
#include "document/Document.h"
#include "program/Templates.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/controls/CheckListBox.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

QString StyleImportText(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FileNameOf(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Only case is evened out, through AsciiLowered. Paths are not normalized, so the same file
// written with other separators or as a relative path counts as different.
bool SamePath(const std::u16string& a, const std::u16string& b) {
  return AsciiLowered(a) == AsciiLowered(b);
}

}  // namespace

// File names are appended to the folder as it stands, so templatesFolder must end with a
// separator. An empty folder name skips the templates and leaves just the open documents.
std::vector<TStyleSource> StyleSources(const std::u16string& templatesFolder,
                                       const std::vector<TDoc*>& openDocuments,
                                       const TDoc* target) {
  std::vector<TStyleSource> sources;
  if (!templatesFolder.empty()) {
    std::vector<std::u16string> paths = {templatesFolder + u"Normal.rtf",
                                         templatesFolder + u"Plain.rtf"};
    const QDir folder(StyleImportText(templatesFolder));
    const QStringList files =
        folder.entryList({"*.rtf", "*.doc", "*.docx", "*.cod", "*.wri", "*.txt"},
                         QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
      const std::u16string path = templatesFolder + file.toStdU16String();
      // The two fixed names are in the list already; a file "normal.rtf" in the folder matches
      // "Normal.rtf" and is not added twice.
      if (std::none_of(paths.begin(), paths.end(),
                       [&](const std::u16string& known) { return SamePath(known, path); }))
        paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end(), [](const std::u16string& a, const std::u16string& b) {
      return AsciiLowered(a) < AsciiLowered(b);
    });
    for (std::u16string& path : paths) sources.push_back({std::move(path), nullptr});
  }
  for (TDoc* document : openDocuments) {
    if (!document || document == target) continue;
    const std::u16string& path = document->FileName;
    // A document whose path is already listed gets no second row; the existing template row keeps
    // its null `open` and is read as a file. A document without a file name skips this test and is
    // listed under its default name.
    if (!path.empty() && std::any_of(sources.begin(), sources.end(),
                                     [&](const TStyleSource& s) { return SamePath(s.path, path); }))
      continue;
    sources.push_back({path.empty() ? document->MakeDefaultFileName() : path, document});
  }
  if (target && !target->FileName.empty()) {
    // The loop above skips only the target object. Its file can still have come in from the
    // templates folder, so it is removed by path here.
    std::erase_if(sources,
                  [&](const TStyleSource& s) { return SamePath(s.path, target->FileName); });
  }
  return sources;
}

// With the folder "C:/T/", the path "C:/T/Plain.rtf" is listed as Template "Plain.rtf". An open
// document is listed by its file name alone, even when it lies in that folder.
std::u16string StyleSourceCaption(const TStyleSource& source,
                                  const std::u16string& templatesFolder) {
  if (!source.open && !templatesFolder.empty() && source.path.starts_with(templatesFolder))
    return u"Template \"" + source.path.substr(templatesFolder.size()) + u"\"";
  return FileNameOf(source.path);
}

TStyleSourceDoc LoadStyleSource(const TStyleSource& source) {
  if (source.open) return TStyleSourceDoc::Open(*source.open);
  const std::u16string folder = GetTemplatesFolder();
  if (!folder.empty() && source.path.starts_with(folder)) return LoadTemplateDoc(source.path);
  return LoadStyleSourceDoc(source.path);
}

// ---- The dialog ----

TImportStylesForm::TImportStylesForm(const TDoc* target, QWidget* parent)
    : TStdDlgForm(parent),
      sources_(StyleSources(GetTemplatesFolder(), CommandContext().OpenDocuments(), target)),
      folder_(GetTemplatesFolder()),
      docList_(new QListWidget(this)),
      styleList_(new TCheckListBox(this)) {
  setWindowTitle(QStringLiteral("Import Styles"));
  docList_->setObjectName("DocLstBx");
  styleList_->setObjectName("StyleLstBx");
  const int margin = ScaleByUIFont(9);
  const int row = ScaleByUIFont(18);
  auto* docLabel = new QLabel(QStringLiteral("&Documents && templates to import from:"), this);
  docLabel->setBuddy(docList_);
  docLabel->setGeometry(margin, margin, ScaleByUIFont(274), row);
  docList_->setGeometry(margin, margin + row, ScaleByUIFont(274), ScaleByUIFont(200));
  const int right = margin + ScaleByUIFont(274) + ScaleByUIFont(10);
  auto* styleLabel = new QLabel(QStringLiteral("&Styles to import:"), this);
  styleLabel->setBuddy(styleList_);
  styleLabel->setGeometry(right, margin, ScaleByUIFont(150), row);
  styleList_->AddSelectAllBox();
  const int selectAllHeight = row + ScaleByUIFont(4);
  // Leaves room for the select-all box: in unscaled units the style list is 200 - (18 + 4) = 178
  // high, against 200 for the document list.
  styleList_->setGeometry(right, margin + row, ScaleByUIFont(150),
                          ScaleByUIFont(200) - selectAllHeight);
  const TDlgButtons& buttons = Buttons();
  setFixedSize(ScaleByUIFont(452), margin + row + ScaleByUIFont(200) + ScaleByUIFont(16) +
                                       buttons.buttonHeight + buttons.bottomMargin);

  const std::u16string& last = GetConfigMan().Options().general.styleImportFile;
  // Row 0 is the fallback when no file is remembered or the remembered one is not among the
  // sources.
  int selected = 0;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    docList_->addItem(StyleImportText(StyleSourceCaption(sources_[i], folder_)));
    if (!last.empty() && SamePath(sources_[i].path, last)) selected = static_cast<int>(i);
  }
  // Connected before the start row is set, so that setting it also loads the first source and
  // fills the style list.
  connect(docList_, &QListWidget::currentRowChanged, this, [this] { SourceChosen(); });
  if (!sources_.empty()) docList_->setCurrentRow(selected);
  docList_->setFocus();
}

// The styles and the old source go first. When there is no valid row or the load gives no
// document, both stay empty, Chosen returns nothing and CheckInput refuses OK.
void TImportStylesForm::SourceChosen() {
  styleList_->clear();
  source_ = TStyleSourceDoc();
  const int row = docList_->currentRow();
  if (row < 0 || row >= static_cast<int>(sources_.size())) return;
  source_ = LoadStyleSource(sources_[static_cast<std::size_t>(row)]);
  const TDoc* document = source_.get();
  if (!document) return;
  for (const TStyleRow& entry : StyleRows(document->Styles, false)) {
    auto* item = new QListWidgetItem(StyleImportText(StyleCaption(document->Styles[entry.index])));
    item->setData(Qt::UserRole, entry.index);
    styleList_->addItem(item);
  }
  for (int i = 0; i < styleList_->count(); ++i) styleList_->SetChecked(i, kUnchecked);
}

std::vector<int> TImportStylesForm::Chosen() const {
  std::vector<int> chosen;
  for (int i = 0; i < styleList_->count(); ++i) {
    if (styleList_->GetChecked(i) == kChecked)
      chosen.push_back(styleList_->item(i)->data(Qt::UserRole).toInt());
  }
  // The rows may show the styles in another order than the source holds them; checked rows with
  // the indexes 7, 2 and 5 are returned as 2, 5, 7.
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

void TImportStylesForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  if (Chosen().empty()) {
    SetModalResult(kModalNone);
    TellUser(kTxtSelectStylesImported, TMsgKind::kWarning);
    return;
  }
  const int row = docList_->currentRow();
  // A checked style means that a source is loaded, so the current row is a valid index here. The
  // path is stored only for an accepted OK, and the constructor selects it the next time.
  GetConfigMan().Options().general.styleImportFile = sources_[static_cast<std::size_t>(row)].path;
}

bool ImportStylesIntoList(TStyleListVisit& visit, int& first) {
  TImportStylesForm form(&visit.Document());
  if (form.exec() != kModalOK) return false;
  const std::vector<int> chosen = form.Chosen();
  // The indexes in `chosen` refer to this source's styles. Moving the source into a local keeps
  // its document available until the merge has finished.
  const TStyleSourceDoc source = form.TakeSource();
  if (!source.get()) return false;
  return MergeImportedStyles(visit, source.get()->Styles, chosen, first);
}

}  // namespace qm
