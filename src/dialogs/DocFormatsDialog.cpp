/*
 * Lets the user choose the template behind each new-document format and the format that new
 * documents start in. The form edits its own copy of the template record: selecting a row shows
 * that row's path, and the button runs a replaceable chooser to change it. ExecDocFormatsDialog
 * copies the record back only after OK. Paths are held relative to the templates folder, and
 * ChooseTemplate makes them so by cutting the folder off the front of the chosen file's full path.
 */
#include "dialogs/DocFormatsDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>

#include "core/Files.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "dialogs/ReadOnlyField.h"
#include "dialogs/TxtSettingsDialog.h"
#include "formats/Dispatch.h"
#include "program/Templates.h"
#include "resources/UiTexts.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {

namespace {

constexpr std::uint32_t kDocFormatsHelpTopic = 2500;

// The error_code overload answers false for a missing or unreadable path instead of throwing. A
// directory is false too, so an empty template name, which leaves just the folder, counts as not
// there.
bool FileThere(const std::u16string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(Utf16ToUtf8(path), error);
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// The position is an index into kNewDocumentFormats, not a format code: code 4 stands at index 3
// and so gives the cod path. Index 0, and whatever falls outside 1 to 4, gives rtf. The result
// refers into the record, so callers can assign through it.
std::u16string& TemplateAt(TDefDocTemplates& templates, int position) {
  switch (position) {
    case 1:
      return templates.doc;
    case 2:
      return templates.docx;
    case 3:
      return templates.cod;
    case 4:
      return templates.txt;
    default:
      return templates.rtf;
  }
}

TDocFmtAssocForm::TDocFmtAssocForm(const TDefDocTemplates& templates, TLoadSaveOptions* plainText,
                                   QWidget* parent)
    : TStdDlgForm(parent),
      templates_(templates),
      list_(new QListWidget(this)),
      template_(new QLineEdit(this)),
      change_(new QPushButton(QStringLiteral("&Change Template..."), this)),
      defaultFormat_(new QComboBox(this)),
      chooser_(ChooseTemplate) {
  setWindowTitle(QStringLiteral("Document Formats & Templates"));
  SetHelpTopic(kDocFormatsHelpTopic);
  const int margin = ScaleByUIFont(10);
  const int width = ScaleByUIFont(330);
  const int label = ScaleByUIFont(18);
  const int row = ScaleByUIFont(24);
  int y = margin;
  Caption(QStringLiteral("Document &formats:"), list_, this)->setGeometry(margin, y, width, label);
  y += label;
  list_->setGeometry(margin, y, width, ScaleByUIFont(92));
  y += ScaleByUIFont(100);
  Caption(QStringLiteral("&Template:"), template_, this)->setGeometry(margin, y, width, label);
  y += label;
  const int buttonWidth = ScaleByUIFont(120);
  template_->setGeometry(margin, y, width - buttonWidth - ScaleByUIFont(6), row);
  MakeReadOnlyField(*template_);
  change_->setGeometry(margin + width - buttonWidth, y, buttonWidth, row);
  y += row + ScaleByUIFont(12);
  Caption(QStringLiteral("&Default format for new documents:"), defaultFormat_, this)
      ->setGeometry(margin, y, width, label);
  y += label;
  defaultFormat_->setGeometry(margin, y, ScaleByUIFont(200), row);
  // y moves on only when the button exists, so the form, sized from y below, comes out shorter
  // without it. The click handler keeps the bare pointer, so the record must outlive the form.
  if (plainText) {
    y += row + ScaleByUIFont(12);
    plainTextButton_ = new QPushButton(QStringLiteral("Save Plain &Text Files As..."), this);
    plainTextButton_->setGeometry(margin, y, ScaleByUIFont(200), row);
    connect(plainTextButton_, &QPushButton::clicked, this,
            [plainText] { ExecPlainTextSettingsDialog(*plainText); });
  }
  y += row;
  const TDlgButtons& buttons = Buttons();
  setFixedSize(width + 2 * margin, y + margin + buttons.buttonHeight + buttons.bottomMargin);

  // List and combo box are filled in the same order as the array, which is what lets ShowTemplate
  // pass a list row straight to TemplateAt.
  for (const std::int32_t format : kNewDocumentFormats) {
    const QString name = QString::fromStdString(FormatDisplayName(format));
    list_->addItem(name);
    defaultFormat_->addItem(name, format);
    if (format == templates_.defaultFormat) defaultFormat_->setCurrentIndex(defaultFormat_->count() - 1);
  }
  list_->setCurrentRow(0);
  ShowTemplate();
  // Connected only after the filling. The combo box selects its first item by itself when that is
  // added, and a connected handler would then overwrite the stored default format before the loop
  // had compared it.
  connect(list_, &QListWidget::currentRowChanged, this, [this] { ShowTemplate(); });
  connect(change_, &QPushButton::clicked, this, [this] { ChangeSelectedTemplate(); });
  connect(defaultFormat_, &QComboBox::currentIndexChanged, this,
          [this] { templates_.defaultFormat = defaultFormat_->currentData().toInt(); });
  list_->setFocus();
}

void TDocFmtAssocForm::ShowTemplate() {
  const int position = list_->currentRow();
  if (position < 0) return;
  const std::u16string& path = TemplateAt(templates_, position);
  template_->setText(QString::fromStdU16String(path));
  // Folder and path are joined as they are, so the folder text has to bring its own trailing
  // separator. The path is already on show when a missing file is reported.
  const std::u16string full = GetTemplatesFolder() + path;
  if (!FileThere(full)) {
    UserInterface().MessageBox(FormatUiText(kTxtCannotOpenFile, Utf16ToUtf8(full)),
                               TMsgKind::kError, kBtnOK);
  }
}

void TDocFmtAssocForm::ChangeSelectedTemplate() {
  const int position = list_->currentRow();
  if (position < 0) return;
  // The chooser starts from, and remembers, the program's document template.
  std::u16string& remembered = GetConfigMan().Options().general.documentTemplate;
  // One string serves as the chooser's input and output. It is loaded with the selected format's
  // path first, so the chooser opens on that template; the record itself changes only after the
  // chooser answers true.
  remembered = TemplateAt(templates_, position);
  if (!chooser_ || !chooser_(remembered)) return;
  TemplateAt(templates_, position) = remembered;
  ShowTemplate();
}

bool ExecDocFormatsDialog(TDefDocTemplates& templates, TLoadSaveOptions* plainText) {
  TLoadSaveOptions plainCopy;
  if (plainText) plainCopy = *plainText;
  // The form gets a pointer to plainCopy, which is declared before it and therefore outlives it.
  TDocFmtAssocForm form(templates, plainText ? &plainCopy : nullptr);
  if (form.exec() != kModalOK) return false;
  templates = form.Templates();
  if (plainText) {
    // Just these two members are written back, so the rest of the caller's load and save options
    // stays as it was.
    plainText->textEncoding = plainCopy.textEncoding;
    plainText->textLineEnd = plainCopy.textLineEnd;
  }
  return true;
}

bool ChooseTemplate(std::u16string& path) {
  const std::u16string folder = GetTemplatesFolder();
  if (folder.empty() || !ForceFolders(folder)) {
    UserInterface().MessageBox(FormatUiText(kTxtCannotCreateFolder, Utf16ToUtf8(folder)),
                               TMsgKind::kError, kBtnOK);
    return false;
  }
  // Both sides of the later comparison go through ShellCanonicalPath, and the trailing separator
  // keeps a neighbouring folder such as Templates2 from passing as Templates.
  const std::u16string root = WithBackslash(ShellCanonicalPath(folder));
  TOpenDialog dialog;
  dialog.title = UiText(kTxtChooseDocumentTemplate);
  dialog.filter = OpenDocumentFilter();
  dialog.fileName = folder + path;
  for (;;) {
    // Set again on each round, so that a refused file elsewhere does not decide the folder asked
    // for next time.
    dialog.folderSlot = -1;
    dialog.initialDir = folder;
    if (!dialog.Execute()) return false;
    const std::u16string chosen = ShellCanonicalPath(dialog.fileName);
    if (chosen.starts_with(root)) {
      // The root ends in the separator, so what remains starts with a subfolder or file name and
      // can be appended to the folder again.
      path = chosen.substr(root.size());
      return true;
    }
    UserInterface().MessageBox(
        FormatUiText(kTxtDocumentTemplatesShouldStoredUnder, Utf16ToUtf8(WithoutBackslash(folder))),
        TMsgKind::kWarning, kBtnOK);
  }
}

void InstallDocFormatsDialog() {
  // The options are fetched when the command runs, not when the hook is installed.
  ToolWindows().documentFormats = [] {
    TGlobalDynamicOptions& options = GetConfigMan().Options();
    ExecDocFormatsDialog(options.templates, &options.loadSave);
  };
}

}  // namespace qm
