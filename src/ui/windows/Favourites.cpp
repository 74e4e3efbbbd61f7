// The favourites folder's subfolders and dead links, and the two
// favourites dialogs.
#include "ui/windows/Favourites.h"

#include <QApplication>
#include <QCollator>
#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "program/DocFiles.h"
#include "program/DocProjects.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/ValuedFileCommands.h"

namespace qm {

namespace {

namespace fs = std::filesystem;

// ExecuteFavouritesCommand answers the first two. The third goes out through ExecuteValueCommand
// with a file and a subfolder as its value, once for each favourite added.
enum : std::int32_t {
  kCmdFavouritesAdd = 1260,
  kCmdFavouritesOrganize = 1270,
  kCmdAddOneFavourite = 200600,
};

constexpr std::uint32_t kOrganizeFavoritesHelp = 2700;
constexpr std::u16string_view kIndentPerLevel = u"     ";

// Puts a folder in the list before descending into it, so a parent precedes its children: "Work",
// then "Work\Bills". `relative` is the path so far, "" at the top. The calls take an error_code,
// so a folder that is missing or cannot be read adds nothing instead of throwing.
void CollectFolders(const fs::path& folder, const std::u16string& relative,
                    std::vector<std::u16string>& folders) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Links are tested before is_directory, which follows them. A link pointing back to a parent
    // folder would otherwise make the recursion run in circles.
    if (name.starts_with('.') || it->is_symlink(error) || !it->is_directory(error)) continue;
    const std::u16string path = (relative.empty() ? u"" : relative + u"\\") + Utf8ToUtf16(name);
    folders.push_back(path);
    CollectFolders(it->path(), path, folders);
  }
}

// Text without the separator comes back whole, and text ending in it gives "". With a backslash,
// "Work\Bills" gives "Bills".
std::u16string LastPart(std::u16string_view path, char16_t separator) {
  const std::size_t at = path.rfind(separator);
  return std::u16string(at == std::u16string_view::npos ? path : path.substr(at + 1));
}

// Hands one file to the command as its value: the path travels in `text`, the target in `folder`.
// `subfolder` is relative to the favourites folder, "" meaning that folder itself.
void AddFavouriteNow(const std::u16string& file, const std::u16string& subfolder) {
  TCommandValue value;
  value.text = file;
  value.folder = subfolder;
  ExecuteValueCommand(kCmdAddOneFavourite, value);
}

// The subfolder for new favourites: asked when there is a choice, else the
// folder itself; none when the question was cancelled.
std::optional<std::u16string> ChooseSubfolder() {
  const std::vector<std::u16string> folders = ListFavorites(FavouritesFolder());
  // ListFavorites puts "" in its result even when nothing else is found, so a size of 1 means
  // there are no subfolders and nothing to ask.
  if (folders.size() <= 1) return std::u16string();
  if (!ExecAddToFavoritesDialog(folders)) return std::nullopt;
  // The dialog has just stored the choice in this setting, so it is read back from there. An empty
  // string is a valid answer here; only nullopt means cancelled.
  return GetConfigMan().Options().general.favouritesSubfolder;
}

// "Add to Favorites": the target's file, or the open project's when the user says so.
void AddToFavorites(TDoc* target) {
  std::u16string favourite = target ? target->FileName : std::u16string();
  // The question comes up only while a project is open. Yes swaps the document's name for the
  // project's path, No goes on with the document after the two checks below, and any other answer
  // ends the command with nothing added.
  if (const TDocProject* project = CurrentProject()) {
    const TMsgResult answer = UserInterface().MessageBox(
        FormatUiText(kTxtAskAddProjectToFavorites, Utf16ToUtf8(ProjectDisplayName(*project)),
                     Utf16ToUtf8(favourite)),
        TMsgKind::kConfirmation, kBtnYes | kBtnNo | kBtnCancel);
    if (answer == kResultYes) {
      favourite = project->path;
    } else if (answer != kResultNo) {
      return;
    } else if (!target || target->Flag(kFlagIsClippyBank)) {
      UserInterface().MessageBox(UiText(kTxtDaderuVaviNotFavorite), TMsgKind::kInformation, kBtnOK);
      return;
    } else if (target->Flag(kFlagNeverSaved)) {
      UserInterface().MessageBox(UiText(kTxtNewDocumentNotFavorite), TMsgKind::kInformation,
                                 kBtnOK);
      return;
    }
  }
  // With neither a document nor a project there is no name, and the command ends before the
  // subfolder question.
  if (favourite.empty()) return;
  if (const std::optional<std::u16string> subfolder = ChooseSubfolder())
    AddFavouriteNow(favourite, *subfolder);
}

}  // namespace

std::vector<std::u16string> ListFavorites(std::u16string_view folder) {
  // The favourites folder itself is seeded here because CollectFolders reports only what lies
  // below it.
  std::vector<std::u16string> folders{u""};
  CollectFolders(fs::path(Utf16ToUtf8(folder)), u"", folders);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Whole relative paths are compared, not just their last parts. "archive" comes before "Work"
  // because case is ignored, and the stable sort leaves paths that compare equal in the order they
  // were found.
  std::stable_sort(folders.begin(), folders.end(), [&](const auto& a, const auto& b) {
    return collator.compare(QString::fromStdU16String(a), QString::fromStdU16String(b)) < 0;
  });
  return folders;
}

std::vector<std::u16string> FavouriteFolderCaptions(const std::vector<std::u16string>& folders,
                                                    std::u16string_view folderName) {
  std::vector<std::u16string> captions;
  for (const std::u16string& folder : folders) {
    if (folder.empty()) {
      captions.emplace_back(folderName);
      continue;
    }
    // The depth is the number of separators plus one: "Work" has none and is level 1, "Work\Bills"
    // has one and is level 2, so "Bills" gets ten blanks. Captions keep the order and number of
    // the folders, which lets a list row serve as an index into them.
    const auto levels = static_cast<std::size_t>(std::count(folder.begin(), folder.end(), u'\\')) + 1;
    std::u16string caption;
    for (std::size_t i = 0; i < levels; ++i) caption += kIndentPerLevel;
    captions.push_back(caption + LastPart(folder, u'\\'));
  }
  return captions;
}

int RemoveObsoleteFavourites(std::u16string_view folder) {
  // The links are gathered before the first one is moved, so recycling does not disturb the walk.
  const std::vector<std::u16string> links = ListFiles(folder, kShellLinkExtension);
  int removed = 0;
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    if (FileExists(ResolveShortcut(*it))) continue;
    // Only a link that really went to the trash counts; one that RecycleFile fails on stays out of
    // the result.
    if (RecycleFile(*it)) ++removed;
  }
  // Set on every run, even when no link was removed.
  FavouritesChangedMark() = true;
  return removed;
}

// ---- Add to Favorites ----

TAddToFavForm::TAddToFavForm(std::vector<std::u16string> folders,
                             const std::u16string& remembered, QWidget* parent)
    : TStdDlgForm(parent), folders_(std::move(folders)), list_(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Add to Favorites"));
  const int margin = ScaleByUIFont(8);
  auto* label = new QLabel(QStringLiteral("Choose a &folder:"), this);
  label->setBuddy(list_);
  label->setGeometry(margin, margin, ScaleByUIFont(300), ScaleByUIFont(16));
  list_->setObjectName(QStringLiteral("LstBx"));
  list_->setGeometry(margin, margin + ScaleByUIFont(20), ScaleByUIFont(300), ScaleByUIFont(173));
  // LastPart would return "" for a path that ends in the separator, so the ending is trimmed
  // first.
  const std::u16string folderName = LastPart(WithoutBackslash(FavouritesFolder()), u'/');
  // One row is added per folder, in the same order. Chosen relies on this when it uses the row
  // number as an index into folders_.
  for (const std::u16string& caption : FavouriteFolderCaptions(folders_, folderName))
    list_->addItem(QString::fromStdU16String(caption));
  // A subfolder stored by another system may use either separator.
  std::u16string wanted = remembered;
  // The listed paths are joined with backslashes, so a stored "Work/Bills" must become
  // "Work\Bills" before the exact comparison can find it.
  std::replace(wanted.begin(), wanted.end(), u'/', u'\\');
  const auto found = std::find(folders_.begin(), folders_.end(), wanted);
  // A remembered folder that is no longer listed selects nothing. A remembered "" matches the
  // first entry, the favourites folder itself.
  if (found != folders_.end()) list_->setCurrentRow(static_cast<int>(found - folders_.begin()));
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { RunCheckInput(list_); });
  setFixedSize(ScaleByUIFont(317), ScaleByUIFont(241));
}

// A list can have a current row that is not selected, so both are checked. The result is "" for
// the favourites folder as well as for no selection; callers tell them apart by reading it only
// after OK, which CheckInput refuses without a selection.
std::u16string TAddToFavForm::Chosen() const {
  const int row = list_->currentRow();
  return row >= 0 && row < static_cast<int>(folders_.size()) && list_->currentItem()->isSelected()
             ? folders_[static_cast<std::size_t>(row)]
             : std::u16string();
}

void TAddToFavForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // The base class decides first, then an OK without a selection is taken back. Other results,
  // such as cancelling, pass unchanged.
  if (ModalResult() == kModalOK && list_->selectedItems().isEmpty()) SetModalResult(kModalNone);
}

bool ExecAddToFavoritesDialog(const std::vector<std::u16string>& folders) {
  // A reference into the live options: the assignment after OK changes the setting directly, and
  // leaving the dialog any other way keeps the old value.
  std::u16string& remembered = GetConfigMan().Options().general.favouritesSubfolder;
  TAddToFavForm form(folders, remembered, QApplication::activeWindow());
  if (form.exec() != kModalOK) return false;
  remembered = form.Chosen();
  return true;
}

bool AddFavourites(const std::vector<std::u16string>& files) {
  // Nothing to add counts as success, and the user is not asked for a subfolder in vain.
  if (files.empty()) return true;
  const std::optional<std::u16string> subfolder = ChooseSubfolder();
  if (!subfolder) return false;
  for (const std::u16string& file : files) AddFavouriteNow(file, *subfolder);
  return true;
}

// ---- Organize Favorites ----

TOrgFavForm::TOrgFavForm(QWidget* parent)
    : TFormEx(parent), folderEdit_(new QLineEdit(this)), removeButton_(new QPushButton(this)) {
  setWindowTitle(QStringLiteral("Organize Favorites"));
  SetHelpTopic(kOrganizeFavoritesHelp);
  const int margin = ScaleByUIFont(8);
  // Sizes are given in unscaled units and pass through ScaleByUIFont, so the layout follows the
  // font.
  const int width = ScaleByUIFont(379);
  const int row = ScaleByUIFont(21);
  const int buttonWidth = ScaleByUIFont(110);

  auto* label = new QLabel(QStringLiteral("Favorites &folder:"), this);
  label->setBuddy(folderEdit_);
  label->setGeometry(margin, margin, width - 2 * margin, ScaleByUIFont(16));
  folderEdit_->setObjectName(QStringLiteral("FldrEdt"));
  folderEdit_->setReadOnly(true);
  folderEdit_->setBackgroundRole(QPalette::Button);
  folderEdit_->setText(QString::fromStdU16String(FavouritesFolder()));
  const int viewWidth = ScaleByUIFont(75);
  // The edit takes what the button and three margins leave: 379 - 24 - 75 = 280 unscaled units. It
  // ends at 288, and the button starts one margin later at 296.
  folderEdit_->setGeometry(margin, margin + ScaleByUIFont(18), width - 3 * margin - viewWidth, row);
  auto* view = new QPushButton(QStringLiteral("&View..."), this);
  view->setGeometry(width - margin - viewWidth, margin + ScaleByUIFont(18), viewWidth, row);
  connect(view, &QPushButton::clicked, this, [this] { ViewFldrBtnClick(); });

  auto* note = new QLabel(
      QStringLiteral("Note: the Quilmere Favorites folder does not contain actual documents but "
                     "only links to your favorite documents."),
      this);
  note->setWordWrap(true);
  note->setGeometry(margin, margin + ScaleByUIFont(42), width - 2 * margin, ScaleByUIFont(30));
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(margin, ScaleByUIFont(78), width - 2 * margin, 2);

  const int buttonsTop = ScaleByUIFont(84);
  auto* add = new QPushButton(QStringLiteral("&Add Documents..."), this);
  add->setGeometry(margin, buttonsTop, buttonWidth, row);
  connect(add, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  removeButton_->setObjectName(QStringLiteral("RmvBtn"));
  removeButton_->setText(QStringLiteral("&Remove Obsolete"));
  removeButton_->setGeometry(2 * margin + buttonWidth, buttonsTop, buttonWidth, row);
  connect(removeButton_, &QPushButton::clicked, this, [this] { RmvBtnClick(); });
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setGeometry(width - margin - ScaleByUIFont(75), buttonsTop, ScaleByUIFont(75), row);
  connect(close, &QPushButton::clicked, this, [this] { accept(); });
  setFixedSize(width, ScaleByUIFont(113));
}

void TOrgFavForm::ViewFldrBtnClick() {
  const std::u16string folder = FavouritesFolder();
  // Comes before the folder is opened, since the favourites folder need not exist yet.
  ForceFolders(folder);
  ShellOpen(folder);
}

void TOrgFavForm::AddBtnClick() {
  TOpenDialog dialog;
  dialog.title = UiText(kTxtAddDocumentsToFavorites);
  dialog.filter = OpenDocumentFilter();
  dialog.filterIndex = 8;
  dialog.multiSelect = true;
  dialog.folderSlot = 1;
  // The chosen files share one subfolder question. Cancelling either dialog adds nothing and
  // leaves this window open.
  if (dialog.Execute(this)) AddFavourites(dialog.files);
}

void TOrgFavForm::RmvBtnClick() {
  RemoveObsoleteFavourites(FavouritesFolder());
  // The button stays disabled for the rest of this window's life; opening the window again creates
  // a fresh one.
  removeButton_->setEnabled(false);
}

bool ExecuteFavouritesCommand(std::int32_t command, TDoc* target) {
  switch (command) {
    case kCmdFavouritesAdd:
      AddToFavorites(target);
      return true;
    case kCmdFavouritesOrganize: {
      TOrgFavForm form(QApplication::activeWindow());
      form.exec();
      // Asked for after the window closes, however it was closed, because links may have been
      // added or removed meanwhile.
      CommandContext().RequestUiUpdate();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace qm
