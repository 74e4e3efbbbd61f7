// The "Backup Files" dialog: periodic backups, the backup folder, a
// subfolder per document, how many copies a document keeps, removal of old
// copies and the folder's disk usage; and "Delete Backup Files", which
// removes the copies of the documents chosen.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <string>

#include "core/FileCopyWorker.h"
#include "core/settings/ConfigMan.h"
#include "ui/controls/CheckListBox.h"
#include "ui/dialogs/Forms.h"
#include "ui/dialogs/ValueEdit.h"

namespace qm {

class TBackupFilesForm final : public TStdDlgForm {
 public:
  // Works on a copy of `options`; only a new backup folder reaches them at
  // once, since moving files cannot be undone by Cancel.
  explicit TBackupFilesForm(TLoadSaveOptions& options, QWidget* parent = nullptr);

  const TLoadSaveOptions& Edited() const { return edited_; }
  // The folder the copies go to now.
  std::u16string Folder() const;
  // A new folder for the copies, as "Browse..." takes one once chosen.
  void ChangeFolder(const std::u16string& folder);
  void RefreshDiskUsage();
  bool FolderChanged() const { return folderChanged_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void BackupClick();
  void SeparateFoldersClick();
  void MaximumChosen(int index);
  void Browse();
  void DeleteClick();
  void ShowSeparateFolders();

  TLoadSaveOptions& live_;
  TLoadSaveOptions edited_;
  std::u16string folder_;
  bool folderChanged_ = false;
  QCheckBox* backup_;
  QComboBox* interval_;
  QLineEdit* location_;
  QPushButton* browse_;
  QCheckBox* separate_;
  QLabel* size_;
  QComboBox* maximum_;
  QCheckBox* autoRemove_;
  TValEdit* removeDays_;
  QPushButton* view_;
  QPushButton* delete_;
};

// The progress of a worker copying files, with Cancel: the worker pauses
// before its next file while the user is asked whether to stop; No lets it
// go on, Abort stops it and the form closes once the worker has ended.
class TFileCopyProgressForm final : public TStdDlgForm {
 public:
  TFileCopyProgressForm(TFileCopyWorker& worker, const std::string& caption,
                        QWidget* parent = nullptr);

  QProgressBar& Progress() { return *progress_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Poll();

  TFileCopyWorker& worker_;
  QProgressBar* progress_;
  QTimer timer_;
};

// Copies (or moves) the tree of one folder into another on a worker, the
// progress shown; false when the user stopped it or a file failed, which
// has then been reported.
bool CopyFolderWithProgress(const std::u16string& source, const std::u16string& target,
                            bool overwrite, bool move);

class TDelBackupFilesForm final : public TStdDlgForm {
 public:
  explicit TDelBackupFilesForm(std::u16string folder, QWidget* parent = nullptr);

  TCheckListBox& Documents() { return *list_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  std::u16string folder_;
  TCheckListBox* list_;
};

// True on OK, the record then holding the choices.
bool ExecBackupFilesDialog(TLoadSaveOptions& options);

void InstallBackupFilesDialog();

}  // namespace qm
