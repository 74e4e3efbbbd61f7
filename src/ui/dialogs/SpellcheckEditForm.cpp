// The spellcheckers and dictionaries dialog.
#include "ui/dialogs/SpellcheckEditForm.h"

#include <QLabel>

#include <algorithm>

#include "core/Languages.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "language/SpellFiles.h"
#include "language/SpellcheckBackup.h"
#include "language/SpellingText.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "ui/dialogs/DlgButtons.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// Shows the installed spellcheckers with their dictionaries and applies the user's changes
// straight to the shared spellcheck manager. The selection is held as two row numbers; the
// handlers that change the manager's data adjust them and end in FillLists, which reads the lists
// back and sets the rows and buttons. While FillLists runs, updating_ keeps the row changes it
// causes from being taken for clicks. ExecSpellcheckersDialog puts a file backup around the form's
// life, and a result other than OK restores the files.
constexpr std::uint32_t kSpellcheckersHelpTopic = 30000;
constexpr const char* kDictionaryFilter =
    "Dictionaries (*.tlx;*.dic;*.txt)|*.tlx;*.dic;*.txt|All Files (*.*)|*.*";

QString SpellQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString FileNameOnly(const std::u16string& path) { return SpellQString(FileNamePart(path)); }

// The language's name when the settings load and name a known language,
// else the settings file's name without folder and extension.
QString SpellcheckerName(TSpellchecker& spellchecker) {
  // Settings are loaded only if they are not loaded yet. An empty name, or one that begins with
  // '<', does not count as a known language and falls through to the file name.
  if (spellchecker.SettingsLoaded() || spellchecker.LoadSettings()) {
    const std::string name = GetLanguageName(spellchecker.Language());
    if (!name.empty() && name.front() != '<') return QString::fromStdString(name);
  }
  std::u16string file = FileNamePart(spellchecker.SettingsPath());
  // Cuts at the last dot only: "a.b.cfg" becomes "a.b", and a name without a dot stays whole.
  if (const std::size_t dot = file.rfind(u'.'); dot != std::u16string::npos) file.resize(dot);
  return SpellQString(file);
}

// Refills the list only when its names differ, so its scroll position and
// the user's view of it stay when nothing changed.
void SetListNames(QListWidget& list, const QStringList& names) {
  QStringList shown;
  for (int i = 0; i < list.count(); ++i) shown.push_back(list.item(i)->text());
  if (shown == names) return;
  list.clear();
  list.addItems(names);
}

// The whole folder must be equal apart from letter case, so a file in a subfolder does not match.
// The closing backslash is added to make both sides comparable.
bool FolderMatches(const std::u16string& file, const std::u16string& folder) {
  return EqualNoCase(FolderOfPath(file), WithBackslash(folder));
}

}  // namespace

TSpellcheckEditForm::TSpellcheckEditForm(QWidget* parent)
    : TStdDlgForm(parent),
      spellcheckers_(new QListWidget(this)),
      mainDictionaries_(new QListWidget(this)),
      userDictionaries_(new QListWidget(this)),
      uninstall_(new QPushButton(QStringLiteral("Uninstall"), this)),
      add_(new QPushButton(QStringLiteral("Add..."), this)),
      new_(new QPushButton(QStringLiteral("New..."), this)),
      remove_(new QPushButton(QStringLiteral("Remove"), this)),
      edit_(new QPushButton(QStringLiteral("Edit..."), this)) {
  setWindowTitle(QStringLiteral("Spellcheckers & Dictionaries"));
  SetHelpTopic(kSpellcheckersHelpTopic);
  const int margin = ScaleByUIFont(10);
  const int listWidth = ScaleByUIFont(170);
  const int listHeight = ScaleByUIFont(150);
  const int buttonWidth = ScaleByUIFont(86);
  const int buttonHeight = ScaleByUIFont(24);
  const int gap = ScaleByUIFont(6);
  // The label is sized before the list is placed, because the list hangs 3 scaled pixels below the
  // label's real bottom. The button column and the form's height are later taken from the lists,
  // so they follow the font too.
  const auto placeList = [&](QListWidget* list, const QString& caption, int x) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(list);
    label->move(x, margin);
    label->adjustSize();
    list->setGeometry(x, label->geometry().bottom() + ScaleByUIFont(3), listWidth, listHeight);
  };
  placeList(spellcheckers_, QStringLiteral("&Spellcheckers:"), margin);
  placeList(mainDictionaries_, QStringLiteral("&Main dictionaries:"), margin + listWidth + 2 * gap);
  // With unscaled sizes the columns start at 10, 10 + 170 + 12 = 192 and 10 + 2 * 182 = 374; the
  // button column then starts at 374 + 170 + 6 = 550.
  const int userX = margin + 2 * (listWidth + 2 * gap);
  placeList(userDictionaries_, QStringLiteral("&User dictionaries:"), userX);
  const int listTop = spellcheckers_->y();
  uninstall_->setGeometry(margin, spellcheckers_->geometry().bottom() + gap, buttonWidth,
                          buttonHeight);
  const int buttonX = userX + listWidth + gap;
  int y = listTop;
  for (QPushButton* button : {add_, new_, remove_, edit_}) {
    button->setGeometry(buttonX, y, buttonWidth, buttonHeight);
    y += buttonHeight + gap;
  }
  // The main dictionaries are for show: no signal of this list is connected and no handler reads
  // its row.
  mainDictionaries_->setEnabled(false);

  connect(spellcheckers_, &QListWidget::currentRowChanged, this,
          [this] { SpellcheckerClicked(); });
  connect(userDictionaries_, &QListWidget::currentRowChanged, this,
          [this] { UserDictionaryClicked(); });
  connect(uninstall_, &QPushButton::clicked, this, [this] { Uninstall(); });
  connect(add_, &QPushButton::clicked, this, [this] { AddUserDictionary(false); });
  connect(new_, &QPushButton::clicked, this, [this] { AddUserDictionary(true); });
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveUserDictionary(); });
  connect(edit_, &QPushButton::clicked, this, [this] { EditUserDictionary(); });

  TDlgButtons& buttons = Buttons();
  // The buttons are built before setFixedSize, which reads their height and bottom margin to leave
  // room below Uninstall.
  buttons.buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetCancel;
  buttons.ScaleAndBuild();
  setFixedSize(buttonX + buttonWidth + margin,
               uninstall_->geometry().bottom() + 2 * gap + buttons.buttonHeight +
                   2 * buttons.bottomMargin);
  FillLists();
}

// Looks the row up on every call instead of keeping a pointer, which Uninstall could leave
// dangling. The result belongs to the manager. With no spellcheckers the starting row 0 is out of
// range too, and the result is null.
TSpellchecker* TSpellcheckEditForm::Selected() const {
  const auto& list = GetSpellcheckManager().Spellcheckers();
  if (selectedSpellchecker_ < 0 || selectedSpellchecker_ >= static_cast<int>(list.size()))
    return nullptr;
  return list[static_cast<std::size_t>(selectedSpellchecker_)].get();
}

void TSpellcheckEditForm::FillLists() {
  // Clearing the lists and setting rows below emits currentRowChanged. Without this flag
  // SpellcheckerClicked would start FillLists again from inside itself, and UserDictionaryClicked
  // would turn a cleared row -1 into 0.
  updating_ = true;
  const auto& list = GetSpellcheckManager().Spellcheckers();
  // The list may have shrunk since the row was stored. On an empty list the row becomes 0, and
  // Selected still answers null.
  if (selectedSpellchecker_ >= static_cast<int>(list.size())) selectedSpellchecker_ = 0;
  QStringList names;
  for (const auto& spellchecker : list) names.push_back(SpellcheckerName(*spellchecker));
  SetListNames(*spellcheckers_, names);
  TSpellchecker* selected = Selected();
  // Lexicons are loaded when their spellchecker is first shown as selected, before the loops below
  // read them. If loading fails, the four dictionary buttons stay disabled while Uninstall remains
  // available.
  if (selected && !selected->LexiconsLoaded()) selected->LoadLexicons();
  spellcheckers_->setCurrentRow(selected ? selectedSpellchecker_ : -1);
  uninstall_->setEnabled(selected != nullptr);

  QStringList fixed;
  QStringList user;
  if (selected) {
    for (const TLexiconEntry& entry : selected->FixedLexicons())
      fixed.push_back(FileNameOnly(entry.path));
    for (const TLexiconEntry& entry : selected->EditableLexicons())
      user.push_back(FileNameOnly(entry.path));
  }
  SetListNames(*mainDictionaries_, fixed);
  SetListNames(*userDictionaries_, user);
  // Drops a row that no longer exists. After Add with 2 dictionaries the stored row is 2: it
  // stands if the list grew to 3, and becomes -1 if nothing was added.
  if (selectedUserDictionary_ >= user.size()) selectedUserDictionary_ = -1;
  userDictionaries_->setCurrentRow(selectedUserDictionary_);
  userDictionaries_->setEnabled(selected != nullptr);
  const bool loaded = selected && selected->LexiconsLoaded();
  add_->setEnabled(loaded);
  new_->setEnabled(loaded);
  // Remove and Edit need a dictionary but no selected row, since their handlers take the first one
  // when the row is -1.
  remove_->setEnabled(loaded && !user.isEmpty());
  edit_->setEnabled(loaded && !user.isEmpty());
  updating_ = false;
}

void TSpellcheckEditForm::SpellcheckerClicked() {
  if (updating_ || spellcheckers_->currentRow() < 0) return;
  selectedSpellchecker_ = spellcheckers_->currentRow();
  // The old row counted within the previous spellchecker's dictionaries and means nothing for the
  // new one.
  selectedUserDictionary_ = -1;
  FillLists();
}

void TSpellcheckEditForm::UserDictionaryClicked() {
  if (updating_) return;
  selectedUserDictionary_ = std::max(0, userDictionaries_->currentRow());
}

void TSpellcheckEditForm::Uninstall() {
  TSpellchecker* selected = Selected();
  if (!selected) return;
  const std::string name = SpellcheckerName(*selected).toStdString();
  if (UserInterface().MessageBox(FormatUiText(kTxtSureWantRemoveSpellcheckerCompletely, name),
                                 TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes)
    return;
  // Selected has just proved the row to be in range. The pointer must not be used after this call,
  // and both rows start over because they counted positions in the old list.
  GetSpellcheckManager().Uninstall(static_cast<std::size_t>(selectedSpellchecker_));
  selectedSpellchecker_ = 0;
  selectedUserDictionary_ = -1;
  FillLists();
}

void TSpellcheckEditForm::AddUserDictionary(bool create) {
  TSpellchecker* selected = Selected();
  if (!selected) return;
  const std::u16string folder = GetSpellcheckManager().Folder();
  // TSaveDialog derives from TOpenDialog, so one pointer serves both cases and the code below need
  // not tell them apart.
  std::unique_ptr<TOpenDialog> dialog =
      create ? std::make_unique<TSaveDialog>() : std::make_unique<TOpenDialog>();
  dialog->title = create ? "Create New User Dictionary" : "Add Dictionary";
  dialog->filter = kDictionaryFilter;
  dialog->folderSlot = -1;
  dialog->fileName = create ? FileNamePart(selected->NewUserDictionaryName()) : std::u16string();
  // Each round reuses the same dialog and sets its folder again, so after a file from elsewhere
  // the user starts back in the spellcheck folder.
  for (;;) {
    dialog->initialDir = folder;
    const bool chosen = runFileDialog ? runFileDialog(*dialog) : dialog->Execute(this);
    if (!chosen || dialog->files.empty()) return;
    const std::u16string path = dialog->files.front();
    if (FolderMatches(path, folder)) {
      // The file keeps its own folder's spelling of the name.
      selectedUserDictionary_ = static_cast<int>(selected->EditableLexicons().size());
      // The row above is the count before this call, which is the place of an entry added at the
      // end. Here 2 marks a new file and 1 an existing one.
      selected->AddLexiconFile(folder + FileNamePart(path), create ? 2 : 1);
      FillLists();
      return;
    }
    UserInterface().MessageBox(
        FormatUiText(kTxtSpellcheckerFilesShouldStoredUnder, Utf16ToUtf8(folder)),
        TMsgKind::kInformation, kBtnOK);
  }
}

void TSpellcheckEditForm::RemoveUserDictionary() {
  TSpellchecker* selected = Selected();
  if (!selected || selected->EditableLexicons().empty()) return;
  // With no row selected the first dictionary is removed; the test for an empty list above
  // guarantees that row 0 exists.
  selected->RemoveLexicon(static_cast<std::size_t>(std::max(0, selectedUserDictionary_)), true);
  selectedUserDictionary_ = -1;
  FillLists();
}

void TSpellcheckEditForm::EditUserDictionary() {
  TSpellchecker* selected = Selected();
  if (!selected || selected->EditableLexicons().empty()) return;
  selected->EditUserDictionary(std::max(0, selectedUserDictionary_));
  FillLists();
}

int ExecSpellcheckersDialog(QWidget* parent, const std::function<int(TSpellcheckEditForm&)>& run) {
  // The options dialog's backup waits while this dialog keeps its own, so
  // Cancel here undoes only what was done here.
  TSpellcheckBackup outer = TakeSpellcheckBackup();
  // This must follow TakeSpellcheckBackup, so that the new backup does not take the place of the
  // one set aside.
  BackupSpellcheckFiles();
  int result = kModalCancel;
  {
    // The inner block destroys the form before any file is restored, so none of its handlers can
    // run on data that is being put back.
    TSpellcheckEditForm form(parent);
    result = run ? run(form) : form.exec();
  }
  if (result != kModalOK) RestoreSpellcheckFiles();
  // This dialog's own backup is dropped first, so that the one set aside can take its place again.
  // That happens after OK as well as after Cancel.
  if (outer.exists) {
    DiscardSpellcheckBackup();
    PutBackSpellcheckBackup(std::move(outer));
  }
  return result;
}

}  // namespace qm
