/*
 * Runs the backup settings dialog, the copying of backups to a new folder, and the dialog that
 * deletes them. The settings form edits its own copy of the options, which ExecBackupFilesDialog
 * writes back once the form is accepted. Some actions take effect at once and Cancel does not undo
 * them: removing copies, moving files and changing the folder, which goes into the caller's
 * options as well. After a folder change, closing the form counts as accepting it. The progress
 * form polls a worker on a timer, and the worker must have ended before that form and the worker
 * itself are destroyed.
 */
#include "dialogs/BackupFilesDialog.h"

#include <QApplication>
#include <QGuiApplication>

#include <algorithm>
#include <array>

#include "core/Files.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/SettingsFile.h"
#include "core/text/Unicode.h"
#include "dialogs/PlacedControls.h"
#include "program/Backups.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {

namespace {

constexpr std::int32_t kViewBackupsCommand = 122;
constexpr std::int32_t kOneCopy = 0;  // the index of "1" among the maximum numbers

// The settings store the index, not the time, so reordering or inserting items would change the
// meaning of saved options. The clamp to 0..16 in the constructor has to follow the length.
constexpr std::array<const char*, 17> kIntervals = {
    "1 minute", "2 minutes", "5 minutes",  "10 minutes", "15 minutes", "20 minutes",
    "30 minutes", "45 minutes", "1 hour",  "2 hours",    "3 hours",    "4 hours",
    "5 hours",  "6 hours",   "9 hours",    "12 hours",   "24 hours"};
// Stored by index as well, and in ascending order: MaximumChosen takes a lower index to mean fewer
// copies. "1" must stay first to match kOneCopy.
constexpr std::array<const char*, 10> kMaximums = {"1",  "2",  "3",  "4",  "6",
                                                   "10", "20", "30", "50", "Max"};

QString AsQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Any answer other than Yes counts as a refusal, including a closed message box.
bool Confirmed(TUiText question) {
  return UserInterface().MessageBox(UiText(question), TMsgKind::kConfirmation,
                                    kBtnYes | kBtnCancel) == kResultYes;
}

// Looks for documents that have backups, whereas the FolderHasNoFiles checks below ask about files
// in general.
bool HoldsBackups(std::u16string_view folder) { return !BackupDocumentNames(folder).empty(); }

// folder_ normally ends in a backslash and a chosen path may not, so both lose it before they are
// compared.
bool SameFolder(std::u16string_view a, std::u16string_view b) {
  return ShellCanonicalPath(WithoutBackslash(a)) == ShellCanonicalPath(WithoutBackslash(b));
}

}  // namespace

// ---- Backup Files ----

TBackupFilesForm::TBackupFilesForm(TLoadSaveOptions& options, QWidget* parent)
    : TStdDlgForm(parent),
      live_(options),
      edited_(options),
      backup_(Placed(new QCheckBox("&Back up every", this), "BackupChkBx", Scaled(8, 10, 120, 20))),
      interval_(Placed(new QComboBox(this), "IntervalCmbBx", Scaled(132, 9, 110, 22))),
      location_(Placed(new QLineEdit(this), "LocatEdt", Scaled(8, 60, 250, 22))),
      browse_(Placed(new QPushButton("Br&owse...", this), "BrowseBtn", Scaled(265, 59, 78, 24))),
      separate_(Placed(new QCheckBox("Each document has a &separate backup sub-folder", this),
                       "SepFldrChkBx", Scaled(8, 90, 335, 20))),
      size_(Placed(new QLabel(this), "SizeLbl", Scaled(8, 114, 335, 18))),
      maximum_(Placed(new QComboBox(this), "FileNumLimitCmbBx", Scaled(278, 140, 65, 22))),
      autoRemove_(Placed(new QCheckBox("Automatically &remove backup files older than", this),
                         "AutoRmvBx", Scaled(8, 172, 262, 20))),
      removeDays_(Placed(new TValEdit(this), "AutoRmvEdt", Scaled(278, 171, 40, 22))),
      view_(Placed(new QPushButton("&View Backups...", this), "ViewBtn", Scaled(8, 206, 130, 24))),
      delete_(Placed(new QPushButton("&Delete Backup Files...", this), "DelBtn",
                     Scaled(146, 206, 160, 24))) {
  setWindowTitle(QStringLiteral("Backup Files"));
  SetHelpTopic(31000);
  // The folder actually in use, which is kept apart from edited_.backupFolder; that field is
  // written only when the user picks a new folder.
  folder_ = BackupSettingsOf(options).folder;

  auto* folderLabel = Placed(new QLabel("Backup &Folder:", this), "FolderLbl", Scaled(8, 40, 200, 18));
  folderLabel->setBuddy(location_);
  auto* maximumLabel =
      Placed(new QLabel("Maximum &number of backup files for a document:", this), "MaxLbl",
             Scaled(8, 142, 268, 18));
  maximumLabel->setBuddy(maximum_);
  auto* days = Placed(new QLabel("days", this), "DaysLbl", Scaled(322, 174, 30, 18));
  // The boxes follow their captions, however wide the interface font draws them.
  const int gap = ScaleByUIFont(6);
  maximumLabel->adjustSize();
  // The box keeps its designed place unless the caption reaches further, so it can move right but
  // never left.
  maximum_->move(std::max(maximum_->x(), maximumLabel->geometry().right() + gap), maximum_->y());
  autoRemove_->adjustSize();
  removeDays_->move(std::max(removeDays_->x(), autoRemove_->geometry().right() + gap),
                    removeDays_->y());
  // Has to follow the move of removeDays_, whose final right edge it is placed against.
  days->move(removeDays_->geometry().right() + gap, days->y());
  days->adjustSize();
  // The form grows with whichever row ends furthest right, plus a margin of 8 units.
  // QRect::right() is the last pixel inside the rectangle, hence the + 1.
  const int right = std::max({ScaleByUIFont(351), maximum_->geometry().right() + 1 + ScaleByUIFont(8),
                              days->geometry().right() + 1 + ScaleByUIFont(8)});
  location_->setReadOnly(true);
  for (const char* text : kIntervals) interval_->addItem(QString::fromUtf8(text));
  for (const char* text : kMaximums) maximum_->addItem(QString::fromUtf8(text));
  removeDays_->SetSepDigits(0);
  removeDays_->minimum = 1;
  removeDays_->maximum = 3650;

  backup_->setChecked((edited_.flags & kBackupFilesOn) != 0);
  // A stored index outside the list would otherwise leave the box with nothing selected.
  interval_->setCurrentIndex(std::clamp(edited_.backupMinDifference, 0, 16));
  maximum_->setCurrentIndex(std::clamp(edited_.backupMaxFiles, 0, 9));
  autoRemove_->setChecked((edited_.flags & kBackupRemoveOld) != 0);
  // Zero or a negative number of days would be below the field's minimum of 1, so 120 is offered
  // instead.
  removeDays_->SetValue(edited_.backupRemoveAfterDays > 0 ? edited_.backupRemoveAfterDays : 120);
  location_->setText(AsQString(folder_));
  // Setting the controls above does not emit the signals connected below, so the dependent states
  // are worked out by hand once.
  BackupClick();
  removeDays_->setEnabled(autoRemove_->isChecked());
  ShowSeparateFolders();
  RefreshDiskUsage();

  // `clicked` and `activated` come from the user only, not from setChecked or setCurrentIndex.
  // That lets the handlers put a refused choice back without being called again.
  connect(backup_, &QCheckBox::clicked, this, [this] { BackupClick(); });
  connect(autoRemove_, &QCheckBox::clicked, this,
          [this] { removeDays_->setEnabled(autoRemove_->isChecked()); });
  connect(separate_, &QCheckBox::clicked, this, [this] { SeparateFoldersClick(); });
  connect(maximum_, &QComboBox::activated, this, [this](int index) { MaximumChosen(index); });
  connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(view_, &QPushButton::clicked, this, [] { ExecuteCommand(kViewBackupsCommand); });
  // Files may have come or gone while another program was in front.
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) RefreshDiskUsage();
          });
  setFixedSize(right, ScaleByUIFont(274));
}

std::u16string TBackupFilesForm::Folder() const { return folder_; }

// Call this after anything that may add or remove files in the folder: both the size shown and the
// Delete button depend on what is there now.
void TBackupFilesForm::RefreshDiskUsage() {
  size_->setText(QString::fromStdString(
      FormatUiText(kTxtDiskSpaceUsedByBackups, FolderSizeText(folder_))));
  delete_->setEnabled(FolderExists(folder_) && !FolderHasNoFiles(folder_));
}

void TBackupFilesForm::BackupClick() { interval_->setEnabled(backup_->isChecked()); }

// With a single copy the box is cleared and disabled, but the flag in edited_ is left alone, so a
// later choice of more copies brings the earlier tick back.
void TBackupFilesForm::ShowSeparateFolders() {
  const bool offered = maximum_->currentIndex() != kOneCopy;
  separate_->setEnabled(offered);
  separate_->setChecked(offered && (edited_.flags & kBackupFolderPerDocument) != 0);
}

// Copies filed one way cannot be found the other way: they go first. Only
// stamped copies are removed; the folder and anything else in it stay.
void TBackupFilesForm::SeparateFoldersClick() {
  if (HoldsBackups(folder_)) {
    if (!Confirmed(kTxtTogglingOptionRemoveCurrentBackup)) {
      // The box has already changed by the time `clicked` arrives, so a refusal has to turn it
      // back.
      separate_->setChecked(!separate_->isChecked());
      return;
    }
    // A limit of 0 leaves no copy of any document. This happens on disk right away, and Cancel
    // does not bring the files back.
    RemoveExcessBackups(folder_, 0);
    RefreshDiskUsage();
  }
  // Flipping is enough because ShowSeparateFolders set the box from this flag, so the two were in
  // step before the click.
  edited_.flags ^= kBackupFolderPerDocument;
}

// A question is asked only when existing copies may have to go. From index 5 ("10") to index 2
// ("3") it asks if there are backups; from 2 to 5 it just takes the choice.
void TBackupFilesForm::MaximumChosen(int index) {
  const std::int32_t previous = edited_.backupMaxFiles;
  const auto take = [&] {
    edited_.backupMaxFiles = index;
    ShowSeparateFolders();
  };
  if (index >= previous || !HoldsBackups(folder_)) return take();
  const bool separate = (edited_.flags & kBackupFolderPerDocument) != 0;
  // Going down to one copy also ends the use of sub-folders, so the copies filed in them are all
  // removed instead of being thinned out.
  const bool clearing = index == kOneCopy && separate;
  if (!Confirmed(clearing ? kTxtTogglingOptionRemoveCurrentBackup
                          : kTxtAboutRemoveExcessBackupFiles)) {
    // Nothing has been stored yet at this point, so putting the box back undoes the choice
    // completely.
    maximum_->setCurrentIndex(previous);
    return;
  }
  take();
  RemoveExcessBackups(folder_, clearing ? 0 : BackupCopiesLimit(index));
  RefreshDiskUsage();
}

// Each check or question can end this with the current folder still in use; ChangeFolder comes
// last, after the files have been dealt with.
void TBackupFilesForm::Browse() {
  std::u16string chosen = folder_;
  if (!UserInterface().BrowseForFolder(Utf8ToUtf16(UiText(kTxtChooseFolderForBackups)), chosen)) return;
  if (chosen.empty() || SameFolder(chosen, folder_)) return;
  if (!CheckFileLocationAllowed(chosen)) return;
  // Files already in the chosen folder would end up among the backups, so the user has to agree to
  // that first.
  if (FolderExists(chosen) && !FolderHasNoFiles(chosen) &&
      !Confirmed(kTxtNewFolderSpecifiedBackupFiles))
    return;
  const std::u16string current = folder_;
  // An empty or missing current folder has nothing to take along, so the question about its files
  // is skipped.
  if (FolderExists(current) && !FolderHasNoFiles(current)) {
    TUserFolderChoice choice;
    choice.files = TUserFolderFiles::kIgnore;
    choice.caption = UiText(kTxtChangingBackupFolder);
    if (!UserInterface().AskUserFolderChange(choice)) return;
    // When the copy fails or is stopped, the current folder stays in use.
    if (choice.files != TUserFolderFiles::kIgnore &&
        !CopyFolderWithProgress(current, chosen, choice.overwrite,
                                choice.files == TUserFolderFiles::kMove))
      return;
  }
  ChangeFolder(chosen);
}

void TBackupFilesForm::ChangeFolder(const std::u16string& folder) {
  // Kept with a trailing backslash, and stored in both records: live_ so that it applies at once,
  // edited_ so that writing the record back later does not restore the old folder.
  folder_ = WithBackslash(folder);
  edited_.backupFolder = folder_;
  live_.backupFolder = folder_;
  location_->setText(AsQString(folder_));
  RefreshDiskUsage();
  // The button can no longer take everything back, and CheckInput treats it as OK from now on.
  if (TDlgButton* cancel = Buttons().Button(TDlgButtonKind::kCancel))
    cancel->setText(QStringLiteral("Close"));
  folderChanged_ = true;
}

void TBackupFilesForm::DeleteClick() {
  TDelBackupFilesForm form(folder_, this);
  form.exec();
  RefreshDiskUsage();
}

// The base class sets the modal result first, and the code below then changes or vetoes it. The
// maximum, the folder and the sub-folder flag are not read here because their handlers have
// already put them into edited_.
void TBackupFilesForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // Comes before the check for OK, so that closing after a folder change also validates and stores
  // the other choices.
  if (ModalResult() == kModalCancel && folderChanged_) SetModalResult(kModalOK);
  if (ModalResult() != kModalOK) return;
  // The days matter only while the box is ticked. Resetting the result keeps the form open for a
  // correction.
  if (autoRemove_->isChecked() && !removeDays_->Validate()) {
    SetModalResult(kModalNone);
    return;
  }
  auto flag = [this](std::int32_t bit, bool on) {
    edited_.flags = on ? (edited_.flags | bit) : (edited_.flags & ~bit);
  };
  flag(kBackupFilesOn, backup_->isChecked());
  flag(kBackupRemoveOld, autoRemove_->isChecked());
  edited_.backupMinDifference = interval_->currentIndex();
  edited_.backupRemoveAfterDays = removeDays_->Value();
}

// ---- Copying with progress ----

TFileCopyProgressForm::TFileCopyProgressForm(TFileCopyWorker& worker, const std::string& caption,
                                             QWidget* parent)
    : TStdDlgForm(parent), worker_(worker), progress_(new QProgressBar(this)) {
  setWindowTitle(QString::fromStdString(caption));
  Buttons().buttonSet = TDlgButtons::kSetCancel;
  Buttons().Rebuild();
  Placed(new QLabel(QString::fromStdString(UiText(kTxtCopyingBackupFiles)), this), "CopyingLbl",
         Scaled(12, 12, 296, 18));
  Placed(progress_, "ProgressBar", Scaled(12, 36, 296, 20));
  progress_->setRange(0, static_cast<int>(worker_.Total()));
  progress_->setValue(0);
  // The form reads the worker's progress every 50 ms, so the worker never has to touch a widget.
  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
  timer_.start();
  setFixedSize(ScaleByUIFont(320), ScaleByUIFont(104));
}

// Only the end of the copying closes the form. Waiting before done() makes sure that the worker
// has finished by the time exec() returns, and every end state but kDone counts as cancelled.
void TFileCopyProgressForm::Poll() {
  progress_->setValue(static_cast<int>(worker_.Copied()));
  const TCopyState state = worker_.State();
  if (state == TCopyState::kCopying) return;
  timer_.stop();
  worker_.Wait();
  done(state == TCopyState::kDone ? kModalOK : kModalCancel);
}

void TFileCopyProgressForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // Once the copying is over there is nothing left to stop, so Cancel goes through without a
  // question.
  if (ModalResult() != kModalCancel || worker_.State() != TCopyState::kCopying) return;
  // The worker finishes the file it is copying, then waits for the answer.
  worker_.Pause();
  if (UserInterface().MessageBox(UiText(kTxtSureWantAbortCopyingBackups),
                                 TMsgKind::kConfirmation, kBtnNo | kBtnAbort) == kResultAbort) {
    worker_.Abort();
    // Nothing of the worker may outlive the form.
    worker_.Wait();
    // Without this a later tick would see the ended worker and call done() on a form that is
    // already closing.
    timer_.stop();
    return;
  }
  worker_.Resume();
  // Clears the Cancel that the base class recorded, so the form stays open while the copying goes
  // on.
  SetModalResult(kModalNone);
}

bool CopyFolderWithProgress(const std::u16string& source, const std::u16string& target,
                            bool overwrite, bool move) {
  // Declared before the form, so it is destroyed after it; the form holds a reference to the
  // worker.
  TFileCopyWorker worker(FolderCopyEntries(WithoutBackslash(source), WithoutBackslash(target)),
                         [overwrite, move](const TFileCopyEntry& entry) {
                           return CopyFolderEntry(entry, overwrite, move);
                         });
  TFileCopyProgressForm form(worker, UiText(kTxtChangingBackupFolder),
                             QApplication::activeWindow());
  // The form's timer is already running, but it cannot fire until exec() processes events, so the
  // first poll finds the worker started.
  worker.Start();
  const bool copied = form.exec() == kModalOK;
  // Failed() is read only after the worker has ended, however the form was closed.
  worker.Wait();
  if (const TFileCopyEntry* failed = worker.Failed()) {
    UserInterface().MessageBox(FormatUiText(kTxtErrorWritingFile, failed->destination),
                               TMsgKind::kError, kBtnOK);
  }
  // Only after a complete move: when it was stopped or a file failed, the source folder remains in
  // use and keeps its structure.
  if (copied && move) RemoveEmptyBackupSubfolders(source);
  return copied;
}

// ---- Delete Backup Files ----

TDelBackupFilesForm::TDelBackupFilesForm(std::u16string folder, QWidget* parent)
    : TStdDlgForm(parent), folder_(std::move(folder)), list_(new TCheckListBox(this)) {
  setWindowTitle(QStringLiteral("Delete Backup Files"));
  auto* label = Placed(new QLabel("&Choose documents whose backup files you want to delete:", this),
                       "ChooseLbl", Scaled(8, 8, 374, 18));
  label->setBuddy(list_);
  Placed(list_, "DocsList", Scaled(8, 28, 374, 200));
  // The names shown are the ones CheckInput hands back to DeleteDocumentBackups, so they must be
  // listed unaltered.
  for (const std::u16string& name : BackupDocumentNames(folder_)) list_->addItem(AsQString(name));
  list_->AddSelectAllBox();
  if (TDlgButton* ok = Buttons().Button(TDlgButtonKind::kOK)) ok->setText(QStringLiteral("Delete"));
  setFixedSize(ScaleByUIFont(390), ScaleByUIFont(293));
}

void TDelBackupFilesForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  std::vector<std::u16string> chosen;
  for (int i = 0; i < list_->count(); ++i)
    if (list_->GetChecked(i) == kChecked) chosen.push_back(list_->item(i)->text().toStdU16String());
  // OK with nothing ticked explains what is missing and leaves the form open.
  if (chosen.empty()) {
    UserInterface().MessageBox(UiText(kTxtSpecifyDocumentsWhoseBackupFiles),
                               TMsgKind::kInformation, kBtnOK);
    SetModalResult(kModalNone);
    return;
  }
  // Runs before the form closes, so the RefreshDiskUsage that follows in DeleteClick already sees
  // the result.
  DeleteDocumentBackups(folder_, chosen);
}

// ---- Running it ----

bool ExecBackupFilesDialog(TLoadSaveOptions& options) {
  // The form holds a reference to `options`, which must outlive it. On a false return they are
  // unchanged, since only a folder change writes to them early.
  TBackupFilesForm form(options, QApplication::activeWindow());
  // A new folder is in use already: Close and Esc keep the other choices too.
  if (form.exec() != kModalOK && !form.FolderChanged()) return false;
  // Replaces the whole record, including the folder, which ChangeFolder had put into both copies.
  options = form.Edited();
  return true;
}

// Until this has run, the tool windows do not have this dialog as their backupOptions handler. The
// lambda captures nothing, so it can be kept for as long as the program runs.
void InstallBackupFilesDialog() {
  ToolWindows().backupOptions = [](TLoadSaveOptions& options) {
    return ExecBackupFilesDialog(options);
  };
}

}  // namespace qm
