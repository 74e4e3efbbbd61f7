// The sources that styles and templates come from (the templates folder and
// the open documents), the Import Styles dialog that picks styles of one of
// them, and the merge of the picked styles into a style-list visit.
#pragma once

#include <QListWidget>

#include <memory>
#include <string>
#include <vector>

#include "editing/StyleImport.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class TCheckListBox;
class TDoc;
class TStyleListVisit;

// One document to take styles from: a file, or an open document used as it is.
struct TStyleSource {
  std::u16string path;
  TDoc* open = nullptr;
};

// Every file of the templates folder with a document extension (".rtf",
// ".doc", ".docx", ".cod", ".wri", ".txt") plus its "Normal.rtf" and
// "Plain.rtf" even when missing, sorted; then every open document not yet
// listed. The target's own file is left out.
std::vector<TStyleSource> StyleSources(const std::u16string& templatesFolder,
                                       const std::vector<TDoc*>& openDocuments, const TDoc* target);
// How a source is listed: "Template" and its path inside the folder in
// double quotes, or the file name alone.
std::u16string StyleSourceCaption(const TStyleSource& source,
                                  const std::u16string& templatesFolder);
// The source as a document: the open one, else the file read for the moment.
TStyleSourceDoc LoadStyleSource(const TStyleSource& source);

class TImportStylesForm final : public TStdDlgForm {
 public:
  explicit TImportStylesForm(const TDoc* target, QWidget* parent = nullptr);

  QListWidget& Sources() const { return *docList_; }
  TCheckListBox& StyleList() const { return *styleList_; }
  const TDoc* SourceDocument() const { return source_.get(); }
  // The source's style indexes that are checked.
  std::vector<int> Chosen() const;
  // Hands the loaded source over.
  TStyleSourceDoc TakeSource() { return std::move(source_); }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void SourceChosen();

  std::vector<TStyleSource> sources_;
  std::u16string folder_;
  TStyleSourceDoc source_;
  QListWidget* docList_;
  TCheckListBox* styleList_;
};

// Runs the Import Styles dialog for the visit and merges the checked styles;
// `first` becomes the first imported style. True when something was imported.
bool ImportStylesIntoList(TStyleListVisit& visit, int& first);

}  // namespace qm
