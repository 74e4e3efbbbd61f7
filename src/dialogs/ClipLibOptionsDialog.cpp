/*
 * Shows the clip library's folder and the switch for replacing clip names while typing. There is
 * no OK or Cancel: the check box writes its flag at once, and both Close and Esc merely end the
 * dialog. ExecClipLibraryOptionsDialog therefore ignores the result and marks the library changed
 * after each visit.
 */
#include "dialogs/ClipLibOptionsDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/settings/ConfigMan.h"
#include "core/ShellHelpers.h"
#include "dialogs/ReadOnlyField.h"
#include "ui/commands/ClipLibrary.h"
#include "ui/windows/ClipLibPanel.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kClipLibraryHelpTopic = 37200;

std::u16string LibraryFolder() { return GetConfigMan().Options().misc.clipLibraryFolder; }

}  // namespace

TOrganizeClipLibForm::TOrganizeClipLibForm(QWidget* parent)
    : TFormEx(parent),
      location_(new QLineEdit(this)),
      view_(new QPushButton(QStringLiteral("&View..."), this)),
      replace_(new QCheckBox(QStringLiteral("&Replace clip names As-You-Type"), this)),
      close_(new QPushButton(QStringLiteral("Close"), this)) {
  setWindowTitle(QStringLiteral("Clip Library Options"));
  SetHelpTopic(kClipLibraryHelpTopic);
  const int margin = ScaleByUIFont(10);
  const int width = ScaleByUIFont(360);
  const int row = ScaleByUIFont(24);
  const int buttonWidth = ScaleByUIFont(80);
  auto* label = new QLabel(QStringLiteral("Clip Library &Folder:"), this);
  label->setBuddy(location_);
  label->setGeometry(margin, margin, width, ScaleByUIFont(18));
  int y = margin + ScaleByUIFont(18);
  location_->setGeometry(margin, y, width - buttonWidth - ScaleByUIFont(6), row);
  MakeReadOnlyField(*location_);
  location_->setText(QString::fromStdU16String(WithoutBackslash(LibraryFolder())));
  // Shows a long path from its beginning.
  location_->setCursorPosition(0);
  view_->setGeometry(margin + width - buttonWidth, y, buttonWidth, row);
  y += row + ScaleByUIFont(12);
  replace_->setGeometry(margin, y, width, row);
  // Set before the signal is connected, so opening the dialog writes no flag.
  replace_->setChecked(ClipFlag(kClipFlagReplaceNames));
  y += row + ScaleByUIFont(12);
  close_->setGeometry(margin + width - buttonWidth, y, buttonWidth, row);
  close_->setDefault(true);
  setFixedSize(width + 2 * margin, y + row + margin);

  connect(view_, &QPushButton::clicked, this, [] {
    // Read from the settings at each click, not from the field, whose text has lost its closing
    // backslash. The folder is created first if need be, so that there is something to open.
    const std::u16string folder = LibraryFolder();
    ForceFolders(folder);
    ShellOpen(folder);
  });
  connect(replace_, &QCheckBox::toggled, this,
          [](bool on) { SetClipFlag(kClipFlagReplaceNames, on); });
  // Close is also the Esc key's button: the dialog has nothing to cancel.
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

void ExecClipLibraryOptionsDialog() {
  TOrganizeClipLibForm form;
  form.exec();
  MarkClipLibraryChanged();
}

// Hands over the function only; a form is built each time it is called.
void InstallClipLibraryOptionsDialog() {
  SetClipLibraryOptionsDialog(ExecClipLibraryOptionsDialog);
}

}  // namespace qm
