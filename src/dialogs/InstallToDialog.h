// The two-step wizard that clones the running copy into the other kind: an
// installed copy makes a portable one in a chosen folder, a portable copy
// installs one for this user. Step 1 explains, step 2 takes the folder and
// copies on a worker thread while a timer shows the progress.
#pragma once

#include <QTimer>

#include <memory>
#include <string>

#include "core/InstallCopy.h"
#include "ui/dialogs/Forms.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qm {

class TInstallToForm2 final : public TStdDlgForm {
 public:
  explicit TInstallToForm2(TInstallMode mode, QWidget* parent = nullptr);
  ~TInstallToForm2() override;

  int Step() const { return step_; }
  QLabel& IntroLbl() const { return *introLbl_; }
  QLineEdit& DestDirEdt() const { return *destDirEdt_; }
  QProgressBar& ProgressBar() const { return *progressBar_; }
  // The worker while it copies; null before and after.
  TInstallThread* Worker() const { return thread_.get(); }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void ShowDestinationStep();
  void StartInstall();
  // True when the user chose to abort the copy under way.
  bool ConfirmAbort();
  void TimerTick();
  void Finish();
  void Browse();

  TInstallMode mode_;
  int step_ = 1;
  QLabel* introLbl_;
  QLabel* destLbl_;
  QLineEdit* destDirEdt_;
  QPushButton* browseBtn_;
  QLabel* psLbl_;
  QLabel* progressLbl_;
  QProgressBar* progressBar_;
  QTimer timer_;
  std::unique_ptr<TInstallThread> thread_;
  std::u16string destination_;
  bool destinationMade_ = false;
  TInstalledFolders installed_;
  std::u16string settingsFile_;  // the settings written for a portable copy
};

void InstallInstallToDialog();

}  // namespace qm
