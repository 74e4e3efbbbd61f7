/*
 * Shows a folder history as rows in a list widget and lets the user add, remove and select them.
 * The constructor copies the entries into the widget and does not keep the TFileList, so the
 * buttons change nothing but rows. ExecEditFolderHistoryDialog reads the rows and the check box
 * back after OK and rebuilds the caller's list from them in row order.
 */
#include "dialogs/FolderHistoryEditor.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "dialogs/StringListEditor.h"
#include "resources/UiTexts.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kFolderHistoryHelpTopic = 37400;

}  // namespace

TEdtFldrHistoryLstForm::TEdtFldrHistoryLstForm(const TFileList& list, QWidget* parent)
    : TStdDlgForm(parent),
      list_(new QListWidget(this)),
      add_(new QPushButton(QStringLiteral("&Add..."), this)),
      remove_(new QPushButton(QStringLiteral("&Remove"), this)),
      locked_(new QCheckBox(QStringLiteral("&Locked"), this)) {
  setWindowTitle(QStringLiteral("Edit Folder History List"));
  SetHelpTopic(kFolderHistoryHelpTopic);
  list_->setObjectName(QStringLiteral("LstBx"));
  add_->setObjectName(QStringLiteral("AddBtn"));
  remove_->setObjectName(QStringLiteral("DelBtn"));
  locked_->setObjectName(QStringLiteral("LockChkBx"));
  PlaceScaled(*list_, 9, 9, 470, 186);
  PlaceScaled(*add_, 9, 204, 80, 23);
  PlaceScaled(*remove_, 95, 204, 80, 23);
  PlaceScaled(*locked_, 185, 206, 100, 19);
  for (const std::u16string& entry : list.Entries()) {
    list_->addItem(QString::fromStdU16String(entry));
  }
  // Row -1 selects nothing, which is all an empty list allows.
  list_->setCurrentRow(list_->count() > 0 ? 0 : -1);
  locked_->setChecked(list.Locked());
  remove_->setEnabled(list_->count() > 0);
  connect(add_, &QPushButton::clicked, this, [this] {
    // The browser starts at the current directory, and the same variable carries the chosen folder
    // back.
    std::u16string folder = QDir::currentPath().toStdU16String();
    if (BrowseForFolder(Utf8ToUtf16(UiText(kTxtChooseFolderAddHistoryList)), folder)) {
      AddFolder(std::move(folder));
    }
  });
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveSelected(); });
  setFixedSize(ScaleByUIFont(488), ScaleByUIFont(239));
}

void TEdtFldrHistoryLstForm::AddFolder(std::u16string folder) {
  if (folder.empty()) return;
  // The ending is made uniform before the search, or "C:/Docs" and "C:/Docs/" would become two
  // rows. A path that already ends in "\" stays as it is.
  if (!folder.ends_with(u'/') && !folder.ends_with(u'\\')) folder += u'/';
  const QString text = QString::fromStdU16String(folder);
  const auto found = list_->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (found.isEmpty()) list_->addItem(text);
  // Searched again because a row added just now is not in the first result, so there is at least
  // one match here.
  const auto rows = list_->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  list_->setCurrentItem(rows.front());
  remove_->setEnabled(true);
}

void TEdtFldrHistoryLstForm::RemoveSelected() {
  const int row = list_->currentRow();
  if (row < 0) return;
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete list_->takeItem(row);
  // The selection stays at the same place or moves to the new last row: removing row 2 of three
  // gives min(2, 1) = 1, and removing the only row gives -1.
  list_->setCurrentRow(std::min(row, list_->count() - 1));
  remove_->setEnabled(list_->count() > 0);
}

std::vector<std::u16string> TEdtFldrHistoryLstForm::Rows() const {
  std::vector<std::u16string> rows;
  for (int i = 0; i < list_->count(); ++i) rows.push_back(list_->item(i)->text().toStdU16String());
  return rows;
}

bool TEdtFldrHistoryLstForm::LockedChecked() const { return locked_->isChecked(); }

bool ExecEditFolderHistoryDialog(TFileList& list) {
  TEdtFldrHistoryLstForm form(list);
  // On any other result the caller's list is still untouched.
  if (form.exec() != kModalOK) return false;
  list.Clear();
  for (std::u16string& row : form.Rows()) list.Add(std::move(row));
  list.SetLocked(form.LockedChecked());
  return true;
}

void InstallFolderHistoryEditor() { SetFolderHistoryEditor(ExecEditFolderHistoryDialog); }

}  // namespace qm
