// The saved searches dialog (renaming and deleting saved searches, or
// choosing one) and the batch find and replace dialog (naming batches and
// listing the saved searches each runs). Both edit copies and keep them only
// on OK.
#pragma once

#include <string>
#include <vector>

#include "ui/commands/SavedSearches.h"
#include "ui/dialogs/Forms.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace qm {

enum TSavedSearchDialogMode : int {
  kEditSavedSearchesMode = 0,
  kChooseSavedSearchMode = 1,
};

class TEditSavedSearchForm final : public TStdDlgForm {
 public:
  explicit TEditSavedSearchForm(int mode, QWidget* parent = nullptr);

  QListWidget& List() const { return *list_; }
  QPlainTextEdit& Description() const { return *memo_; }
  void Rename();
  void Delete();
  int Mode() const { return mode_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Fill(int selected);
  void ShowDescription();

  int mode_;
  TSavedSearchList searches_;
  QListWidget* list_;
  QPlainTextEdit* memo_;
  QPushButton* rename_ = nullptr;
  QPushButton* delete_ = nullptr;
};

class TBFRForm final : public TStdDlgForm {
 public:
  TBFRForm(const std::u16string& batchName, int item, QWidget* parent = nullptr);

  QListWidget& Batches() const { return *batches_; }
  QListWidget& Items() const { return *items_; }
  const std::vector<std::u16string>& Lines() const { return lines_; }
  void NewBatch();
  void RenameBatch();
  void DuplicateBatch();
  void DeleteBatch();
  void AddItem();
  void MoveItem(int step);
  void DeleteItem();

 protected:
  void CheckInput(QObject* sender) override;

 private:
  bool AskName(const std::string& caption, std::u16string& name, int except);
  void FillBatches(int selected);
  void FillItems(int selected);
  void UpdateButtons();
  void SetItems(const std::vector<std::u16string>& items, int selected);

  std::vector<std::u16string> lines_;
  QListWidget* batches_;
  QListWidget* items_;
  QPushButton* newBatch_;
  QPushButton* renameBatch_;
  QPushButton* duplicateBatch_;
  QPushButton* deleteBatch_;
  QPushButton* add_;
  QPushButton* up_;
  QPushButton* down_;
  QPushButton* deleteItem_;
};

// True on OK; in mode 1 `index` receives the chosen search.
bool EditSavedSearches(int mode, int& index);
bool EditBatchFindReplace(const std::u16string& batchName, int item);
// Runs the batch; when it names a search that does not exist, the batch
// dialog opens on that batch and item.
TBatchRun RunBatchOrShowIt(TFindReplace& search, std::u16string_view line,
                           const std::vector<TDoc*>& documents);

}  // namespace qm
