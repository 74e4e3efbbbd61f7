// The update check: the "Check for updates" command, the start-up check that
// the idle handler drives, and the window that shows a new version's release
// notes. The information comes from the site the settings name; without one
// nothing is sent. A new version is never downloaded or run here: "Update >"
// opens its secure address in the browser.
#pragma once

#include <cstdint>
#include <string>

#include "core/UpdateInfo.h"
#include "ui/dialogs/Forms.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qm {

class TUpdateChecker {
 public:
  enum TStartupState : std::uint8_t { kStartupNotStarted = 0, kStartupStarted = 1, kStartupDone = 2 };

  // Starts the download of the information unless one runs.
  void StartNewsDownload();
  // Waits for a running download and reads what came.
  void ProcessUpdateInfo();
  // One step of the start-up check; true while it waits for the download.
  bool StartupCheckStep();
  void CheckForUpdatesCommand();

  const TUpdateInfo& Info() const { return info_; }
  TUpdateDownload& Download() { return download_; }
  TStartupState StartupState() const { return startup_; }
  // The site's address the information comes from (tests give their own).
  void SetSite(std::string site) { site_ = std::move(site); siteSet_ = true; }
  std::string Site() const;

 private:
  void AddStartupNotifications();

  TUpdateDownload download_;
  TUpdateInfo info_;
  TStartupState startup_ = kStartupNotStarted;
  std::string site_;
  bool siteSet_ = false;
};

TUpdateChecker& UpdateChecker();

// The window that offers a new version.
class TCheckUpdateForm : public TFormEx {
 public:
  TCheckUpdateForm(const TUpdateInfo& info, const std::string& site, QWidget* parent = nullptr);

  QPushButton& UpdateButton() { return *update_; }
  QPushButton& MoreButton() { return *more_; }
  QPlainTextEdit& Details() { return *details_; }

 private:
  QLabel* label_ = nullptr;
  QPlainTextEdit* details_ = nullptr;
  QPushButton* more_ = nullptr;
  QPushButton* update_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The command and the services the notifications' links need from it.
void InstallUpdateCheck();
// At start-up of an installed copy: copies what an installation left.
void FinishUpdateAtStart();

}  // namespace qm
