// The file and colour dialogs.
#include "ui/dialogs/FileDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>

#include "core/Errors.h"
#include "core/FileList.h"
#include "core/Files.h"
#include "core/settings/ConfigMan.h"
#include "core/ShellHelpers.h"
#include "core/settings/Settings.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "formats/EncryptedDocument.h"
#include "ui/dialogs/FilePreviewPanel.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/dialogs/UiSession.h"

namespace qm {
namespace {

// Runs the toolkit's file and colour dialogs and carries their results and remembered settings
// back to the caller. An open or save run parses the filter into type names and extensions, builds
// a QFileDialog on the stack, hooks its signals to the caller's callbacks and lets DialogShown add
// to it before exec. The extended dialog uses that hook for a recent-folder box and an optional
// preview panel, refreshed as the selection, folder or type changes. Folders, sizes, preview modes
// and custom colours live in the shared FileDialogMemory. Pointers to the dialog and its widgets
// are nulled once exec is over.
QRect WholeScreenArea(const QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text) { return text.toStdU16String(); }

struct TFileType {
  QString nameFilter;     // as the toolkit lists it
  std::string extension;  // with its dot; empty when the type has none
};

// "Description|*.a;*.b|..." as file types with their default extensions:
// the first mask without its "*".
std::vector<TFileType> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1) {
    parts.push_back(filter.substr(start, bar - start));
  }
  // The text after the last bar is a part too, so an empty filter gives one empty part and, below,
  // no types.
  parts.push_back(filter.substr(start));
  std::vector<TFileType> types;
  // Takes the parts in pairs; a single one left over, such as the empty part after a closing bar,
  // makes no type.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    QString masks = QString::fromStdString(parts[i + 1]);
    std::string extension = parts[i + 1].substr(0, parts[i + 1].find(';'));
    std::erase(extension, '*');
    // "*.txt;*.text" gives ".txt", while "*.*" shrinks to "." and counts as having no extension,
    // so that nothing is appended to a name for it.
    if (extension.size() < 2 || extension.front() != '.') extension.clear();
    // The toolkit separates the masks inside the parentheses by spaces, not semicolons.
    masks.replace(';', ' ');
    types.push_back({QString::fromStdString(parts[i]) + " (" + masks + ")", extension});
  }
  return types;
}

// Replaces the extension, or appends one where there is none. A dot counts only after the first
// character of the last path part: "a.d/report" and ".profile" keep their whole text, while
// "report.txt" with ".rtf" becomes "report.rtf".
QString WithExtension(const QString& name, const std::string& extension) {
  const qsizetype slash = name.lastIndexOf('/');
  const qsizetype dot = name.lastIndexOf('.');
  const QString stem = dot > slash + 1 ? name.left(dot) : name;
  return stem + QString::fromStdString(extension);
}

// The 1-based index of a type from the text the dialog gives for it: the
// whole filter, or only its description while the masks are hidden; 0 when
// none matches.
std::int32_t TypeIndex(const QStringList& nameFilters, const QString& text) {
  for (qsizetype i = 0; i < nameFilters.size(); ++i) {
    // The " (" after the description keeps "Text" from matching "Text files (*.txt)".
    if (nameFilters[i] == text || nameFilters[i].startsWith(text + " (")) {
      return static_cast<std::int32_t>(i) + 1;
    }
  }
  return 0;
}

// Finds the name box by the object name the toolkit gives it inside its own dialog. The result can
// be null, so the callers test it before use.
QLineEdit* FileNameEdit(QFileDialog& dialog) {
  return dialog.findChild<QLineEdit*>("fileNameEdit");
}

// Holds the one editor shared by the extended dialogs; it is empty until SetFolderHistoryEditor
// fills it.
std::function<bool(TFileList&)>& FolderHistoryEditor() {
  static std::function<bool(TFileList&)> editor;
  return editor;
}

// The preview's width in dialog units beside the standard controls: wider
// on a screen of at least 1024 pixels.
constexpr int kPreviewUnits = 310 - 204;
// This makes 186 units against 106 on a smaller screen; DialogShown turns them into pixels.
constexpr int kPreviewUnitsHiRes = 390 - 204;

// Keeps the closing slash: "/a/b.txt" gives "/a/", and a name without a slash gives an empty
// folder.
std::u16string FolderOf(const std::u16string& file) {
  const std::size_t slash = file.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : file.substr(0, slash + 1);
}

// The clamp to 1 to 95 keeps the result within a byte and a later dialog smaller than the screen;
// 960 of 1280 pixels gives 75. A screen size of zero is raised to 1 before the division.
std::uint8_t PercentOfScreen(int size, int screen) {
  return static_cast<std::uint8_t>(std::clamp(MulDiv(size, 100, std::max(screen, 1)), 1, 95));
}

}  // namespace

// ---- Memory ----

void TFileDialogMemory::ReadCustomColors(const TSettingsStorage& store) {
  const std::string text = store.ReadString("ColDlg_CustCols", "");
  // 128 hex digits are 64 bytes, exactly the size of the array below, so this test must come
  // before the copy.
  if (text.size() > 128 || text.size() % 2 != 0) return;
  const auto bytes = store.ReadBinary("ColDlg_CustCols");
  if (!bytes) return;
  std::array<std::uint8_t, 64> all;
  // WriteCustomColors drops the trailing 0xFF bytes; filling with them first puts them back, and
  // slots beyond the stored text come out as unset.
  all.fill(0xFF);
  std::copy(bytes->begin(), bytes->end(), all.begin());
  for (std::size_t i = 0; i < customColors.size(); ++i) {
    // The bytes are stored lowest first. The top one is cast before its shift, because 0xFF
    // shifted by 24 does not fit a signed int.
    customColors[i] = all[4 * i] | (all[4 * i + 1] << 8) | (all[4 * i + 2] << 16) |
                      (static_cast<TColor>(all[4 * i + 3]) << 24);
  }
}

// Splits each colour into four bytes, lowest first, the order in which ReadCustomColors joins them
// again.
void TFileDialogMemory::WriteCustomColors(TSettingsStorage& store) const {
  std::vector<std::uint8_t> bytes;
  for (const TColor color : customColors) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back((color >> shift) & 0xFF);
  }
  while (!bytes.empty() && bytes.back() == 0xFF) bytes.pop_back();
  if (!bytes.empty()) store.WriteBinary("ColDlg_CustCols", bytes);
}

TFileDialogMemory& FileDialogMemory() { return UiSession().fileDialogs; }

// Works from the frame's size and the screen's own origin, so a second screen that starts at x =
// 1920 is handled too: a window 1000 wide on a 1920 wide screen there goes to x = 2380.
void CenterWindow(QWidget& window) {
  const QRect screen = WholeScreenArea(window);
  const QSize size = window.frameGeometry().size();
  window.move(screen.left() + (screen.width() - size.width()) / 2,
              screen.top() + (screen.height() - size.height()) / 2);
}

// ---- TOpenDialog ----

std::u16string TOpenDialog::StartFolder() const {
  std::u16string folder = initialDir;
  if (folder.empty()) {
    const std::size_t slash = fileName.rfind(u'/');
    if (slash != std::u16string::npos) folder = fileName.substr(0, slash + 1);
  }
  if (folder.empty() && folderSlot >= 0 && folderSlot < 6) {
    folder = FileDialogMemory().folders[static_cast<std::size_t>(folderSlot)];
  }
  if (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  return folder;
}

bool TOpenDialog::Execute(QWidget* parent) {
  // The virtual call lets one run serve opening and saving; the derived save classes override
  // nothing else.
  const bool save = IsSaveDialog();
  const std::vector<TFileType> types = ParseFilter(filter);
  std::vector<std::string> extensions;
  QStringList nameFilters;
  for (const TFileType& type : types) {
    nameFilters << type.nameFilter;
    extensions.push_back(type.extension);
  }

  QFileDialog dialog(parent);
  // The name box, the layout and the list view are looked up as child widgets later on, and a
  // native dialog would not have them.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save          ? QFileDialog::AnyFile
                     : multiSelect ? QFileDialog::ExistingFiles
                                   : QFileDialog::ExistingFile);
  if (!title.empty()) dialog.setWindowTitle(QString::fromStdString(title));
  if (!nameFilters.isEmpty()) dialog.setNameFilters(nameFilters);
  // The filterSelected handler changes filterIndex while the dialog is open, so the old value is
  // needed to undo that on a cancel.
  const std::int32_t filterBefore = filterIndex;
  if (filterIndex >= 1 && filterIndex <= nameFilters.size()) {
    dialog.selectNameFilter(nameFilters[filterIndex - 1]);
  }
  const std::u16string folder = StartFolder();
  if (!folder.empty()) dialog.setDirectory(ToQString(folder));
  const std::size_t slash = fileName.rfind(u'/');
  // The folder has been set already, perhaps from initialDir, so the name goes in without its
  // path; a full path could lead the dialog elsewhere.
  const std::u16string name = slash == std::u16string::npos ? fileName : fileName.substr(slash + 1);
  if (!name.empty()) dialog.selectFile(ToQString(name));

  QCheckBox* second = nullptr;
  if (secondAction) {
    QString caption = QString::fromStdString(UiText(save ? kTxtMoveFile : kTxtOpenAsReadOnly));
    caption.replace('\r', ' ');
    second = new QCheckBox(caption, &dialog);
    second->setObjectName(QStringLiteral("OptionCheckBox"));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      // A new last row, spanning to the right edge; TExOpenDialog::DialogShown moves the box into
      // its history row.
      grid->addWidget(second, grid->rowCount(), 0, 1, -1);
    }
  }

  QObject::connect(&dialog, &QFileDialog::currentChanged, [this] {
    if (onSelectionChange) onSelectionChange(*this);
  });
  QObject::connect(&dialog, &QFileDialog::directoryEntered, [this] {
    if (onFolderChange) onFolderChange(*this);
  });
  // The lists are parallel: entry i of the names belongs to entry i of the extensions, and
  // filterIndex is i + 1. An unknown or unchanged type is ignored. The index is stored before
  // TypeChanged and onTypeChange run, since both go by the new value.
  QObject::connect(&dialog, &QFileDialog::filterSelected,
                   [this, &dialog, nameFilters, extensions](const QString& chosen) {
                     const std::int32_t index = TypeIndex(nameFilters, chosen);
                     if (index == 0 || index == filterIndex) return;
                     filterIndex = index;
                     if (IsSaveDialog()) TypeChanged(dialog, extensions);
                     if (onTypeChange) onTypeChange(*this);
                   });

  const QRect screen = WholeScreenArea(dialog);
  // The remembered percentages are cut to 95 before use, as they may have been set elsewhere than
  // by PercentOfScreen.
  FileDialogMemory().widthPercent = std::min<std::uint8_t>(FileDialogMemory().widthPercent, 95);
  FileDialogMemory().heightPercent = std::min<std::uint8_t>(FileDialogMemory().heightPercent, 95);
  dialog.resize(PercentOf(screen.width(), FileDialogMemory().widthPercent),
                PercentOf(screen.height(), FileDialogMemory().heightPercent));
  CenterWindow(dialog);
  // Emptied before the dialog shows, so that a cancel cannot leave the files of an earlier run.
  files.clear();
  // Set ahead of DialogShown, because from here on Window and CurrentFileName must see the live
  // dialog.
  window_ = &dialog;
  DialogShown(dialog);
  const bool confirmed = dialog.exec() == QDialog::Accepted;
  // The dialog is a local of this method, so the pointer must not outlive the call; from here
  // CurrentFileName answers with fileName again.
  window_ = nullptr;
  FileDialogMemory().widthPercent = PercentOfScreen(dialog.width(), screen.width());
  FileDialogMemory().heightPercent = PercentOfScreen(dialog.height(), screen.height());

  if (confirmed) {
    Confirmed(dialog, extensions);
    if (second) secondActionChosen = second->isChecked();
  } else {
    filterIndex = filterBefore;
  }
  // Reset only now, since Confirmed still needs the slot to store the chosen folder.
  folderSlot = 0;
  initialDir.clear();
  return confirmed;
}

// Gives the typed name the extension of the new type in a save dialog. The caller has already set
// filterIndex to a matched type, so the subscript is within range. A type without an extension
// leaves the name alone.
void TOpenDialog::TypeChanged(QFileDialog& dialog, const std::vector<std::string>& extensions) {
  QLineEdit* edit = FileNameEdit(dialog);
  if (!edit || edit->text().isEmpty()) return;
  const std::string& extension = extensions[static_cast<std::size_t>(filterIndex - 1)];
  if (!extension.empty()) edit->setText(WithExtension(edit->text(), extension));
}

// Turns the dialog's choice into files, fileName and filterIndex, then stores the first file's
// folder in the slot. A type that cannot be matched leaves filterIndex as the signal handler last
// set it.
void TOpenDialog::Confirmed(QFileDialog& dialog, const std::vector<std::string>& extensions) {
  const std::int32_t chosen = TypeIndex(dialog.nameFilters(), dialog.selectedNameFilter());
  if (chosen > 0) filterIndex = chosen;
  for (QString path : dialog.selectedFiles()) {
    // "report" saved under a type with ".rtf" becomes "report.rtf"; a name with a suffix stays as
    // typed. The range test matters without filters, when filterIndex may be 1 while the extension
    // list is empty.
    if (IsSaveDialog() && QFileInfo(path).suffix().isEmpty() && filterIndex >= 1 &&
        static_cast<std::size_t>(filterIndex) <= extensions.size()) {
      path += QString::fromStdString(extensions[static_cast<std::size_t>(filterIndex - 1)]);
    }
    files.push_back(FromQString(path));
  }
  if (files.empty()) return;
  fileName = files.front();
  if (folderSlot >= 0 && folderSlot < 6) {
    const std::size_t slash = fileName.rfind(u'/');
    FileDialogMemory().folders[static_cast<std::size_t>(folderSlot)] =
        slash == std::u16string::npos ? std::u16string() : fileName.substr(0, slash);
  }
}

std::u16string TOpenDialog::CurrentFileName() const {
  if (!window_) return fileName;
  QLineEdit* edit = FileNameEdit(*window_);
  const QString name = edit ? edit->text() : QString();
  if (name.isEmpty()) return fileName;
  // A bare name is joined to the folder shown; an absolute path typed into the box is returned as
  // it is.
  return FromQString(window_->directory().filePath(name));
}

// ---- TExOpenDialog ----

void SetFolderHistoryEditor(std::function<bool(TFileList&)> editor) {
  FolderHistoryEditor() = std::move(editor);
}

// Returns a reference to the configuration's own list, so moving, pruning or editing entries
// through it acts directly on that list.
TFileList& TExOpenDialog::FolderHistory() const {
  return pictureDialog ? GetConfigMan().PictureFolders() : GetConfigMan().DocumentFolders();
}

bool TExOpenDialog::Execute(QWidget* parent) {
  fileNameKept_ = false;
  previewSkipped_ = false;
  const bool confirmed = TOpenDialog::Execute(parent);
  // The three widgets were children of the dialog, which was destroyed when the base method
  // returned.
  panel_ = nullptr;
  historyBox_ = nullptr;
  historyLabel_ = nullptr;
  if (confirmed && !files.empty()) FolderHistory().MoveToTop(FolderOf(files.front()));
  // A previewed document's password serves only the opening of that very
  // file right after OK; a cancel, a save or another choice drops it.
  const bool opening =
      confirmed && !IsSaveDialog() &&
      std::any_of(files.begin(), files.end(),
                  [](const std::u16string& file) { return PreviewPasswordCachedFor(file); });
  if (!opening) ForgetPreviewPassword();
  return confirmed;
}

void TExOpenDialog::DialogShown(QFileDialog& dialog) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  Check(grid != nullptr, "file dialog without its grid");
  // Taken before anything is added, so that the label, the history box and the option box share
  // one new row.
  const int row = grid->rowCount();
  historyLabel_ = new QLabel(QString::fromStdString(UiText(kTxtFoldersLabel)), &dialog);
  historyBox_ = new QComboBox(&dialog);
  historyBox_->setObjectName(QStringLiteral("FolderHistoryBox"));
  historyLabel_->setBuddy(historyBox_);
  grid->addWidget(historyLabel_, row, 0);
  grid->addWidget(historyBox_, row, 1);
  // The option box sits beside the history, under the buttons.
  if (auto* option = dialog.findChild<QCheckBox*>(QStringLiteral("OptionCheckBox"))) {
    grid->removeWidget(option);
    grid->addWidget(option, row, 2);
  }
  // The activated signal comes from a choice by the user, not from setCurrentIndex, so refilling
  // the box or marking a folder in it does not run a command.
  QObject::connect(historyBox_, &QComboBox::activated, historyBox_,
                   [this](int index) { FolderHistoryChosen(index); });
  QObject::connect(&dialog, &QFileDialog::directoryEntered, historyBox_,
                   [this] { FolderChanged(); });
  FillFolderHistory();
  if (!preview) return;

  // A reference, not a copy: the panel writes a newly chosen mode straight into the memory shared
  // by later dialogs.
  std::uint8_t& mode =
      templateChoice ? FileDialogMemory().templatePreviewMode : FileDialogMemory().previewMode;
  panel_ = new TFilePreviewPanel(pictureDialog, mode, &dialog);
  panel_->loadFormat = [this] {
    if (previewFormat) return previewFormat(filterIndex);
    // Filter indexes 1 to 7 map to formats 0 to 6, so the third type reads as format 2; other
    // indexes give 7.
    return filterIndex >= 1 && filterIndex <= 7 ? filterIndex - 1 : std::int32_t{7};
  };
  const QRect screen = WholeScreenArea(dialog);
  const int units = screen.width() >= 1024 ? kPreviewUnitsHiRes : kPreviewUnits;
  // Four horizontal dialog units make one average character: 106 units at 6 pixels a character
  // give 159 pixels.
  const int width = units * QFontMetrics(dialog.font()).averageCharWidth() / 4;
  panel_->setMinimumWidth(width);
  // A new column at the right over the rows except the last, which stays free for the folder
  // history.
  grid->addWidget(panel_, 0, grid->columnCount(), grid->rowCount() - 1, 1);
  dialog.resize(std::min(dialog.width() + width, PercentOf(screen.width(), 95)), dialog.height());
  // Execute centred the dialog before the panel widened it, so it has to be centred again.
  CenterWindow(dialog);
  QObject::connect(&dialog, &QFileDialog::currentChanged, panel_, [this](const QString& path) {
    if (!previewSkipped_) panel_->ShowPreview(path.toStdU16String());
    previewSkipped_ = false;
  });
  // A name typed into the name box selects the file it completes to.
  if (auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
      list && list->selectionModel()) {
    QItemSelectionModel* selection = list->selectionModel();
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, panel_, [this, selection] {
      const QModelIndexList rows = selection->selectedRows();
      // With several files selected, or none, the preview stays as it is. A single file may also
      // be reported by currentChanged; ShowPreview skips the second load once the first has
      // succeeded.
      if (rows.size() != 1 || previewSkipped_) return;
      panel_->ShowPreview(rows.front().data(QFileSystemModel::FilePathRole).toString().toStdU16String());
    });
  }
  // Connected after the base class's handler, so filterIndex is already the new one here. Forget
  // is needed because the same file may now be read in another format, and ShowPreview would skip
  // a file it has loaded.
  QObject::connect(&dialog, &QFileDialog::filterSelected, panel_, [this] {
    panel_->Forget();
    RefreshPreview();
  });
  // The file named at the start is previewed once the dialog shows.
  QTimer::singleShot(0, panel_, [this] { RefreshPreview(); });
}

std::u16string TExOpenDialog::SelectedFile() const {
  const std::u16string name = CurrentFileName();
  // Several quoted names are no one file.
  return name.find(u'"') == std::u16string::npos ? name : std::u16string();
}

void TExOpenDialog::RefreshPreview() {
  if (panel_) panel_->ShowPreview(SelectedFile());
}

// Brings the dialog's extras in line with its folder. The kept name goes back first, because
// RefreshPreview builds its path from the name box. A folder missing from the history leaves the
// history box without a selection.
void TExOpenDialog::FolderChanged() {
  QFileDialog* dialog = Window();
  if (!dialog || !historyBox_) return;
  if (fileNameKept_) {
    if (QLineEdit* edit = FileNameEdit(*dialog)) edit->setText(savedFileName_);
    fileNameKept_ = false;
  }
  const std::u16string here = WithBackslash(dialog->directory().absolutePath().toStdU16String());
  const std::vector<std::u16string>& folders = FolderHistory().Entries();
  int found = -1;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // Both paths go through the same call, so that they are compared in one form.
    if (WithBackslash(folders[i]) == here) found = static_cast<int>(i);
  }
  historyBox_->setCurrentIndex(found);
  RefreshPreview();
}

void TExOpenDialog::FillFolderHistory() {
  if (!historyBox_) return;
  historyBox_->clear();
  const TFileList& history = FolderHistory();
  const QFontMetrics metrics(historyBox_->font());
  const int room = historyBox_->width() -
                   historyBox_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 13;
  const auto textWidth = [&metrics](std::u16string_view text) {
    return metrics.horizontalAdvance(
        QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  };
  if (history.Count() > 0) {
    for (const std::u16string& folder : history.Entries()) {
      // The text is shortened for display alone; the folder itself is looked up by its index, so
      // the items must stay in the order of the history.
      historyBox_->addItem(ToQString(ShortenPath(folder, textWidth, std::max(room, 40), true)));
    }
    // The line fills about half the room: 200 pixels with a dash of 4 give 25 dashes, and 3 is the
    // least.
    const int dashes = std::max(room / 2 / std::max(metrics.horizontalAdvance('-'), 1), 3);
    historyBox_->addItem(QString(dashes, '-'));
    historyBox_->addItem(QString::fromStdString(UiText(kTxtRemoveObsolete)));
    historyBox_->addItem(QString::fromStdString(UiText(kTxtRemoveAll)));
  }
  historyBox_->addItem(QString::fromStdString(UiText(kTxtEditHistoryList)));
  historyBox_->setMaxVisibleItems(historyBox_->count() + 2);
  historyBox_->setCurrentIndex(-1);
}

// Commands are recognised by their distance from the end, folders by their index. Two folders make
// six items: 0 and 1 the folders, 2 the line, 3 to 5 the commands. An empty history has just the
// edit command, at 0, which the first test catches. A change in FillFolderHistory's order must be
// made here too.
void TExOpenDialog::FolderHistoryChosen(int index) {
  if (!historyBox_ || index < 0) return;
  const int count = historyBox_->count();
  TFileList& history = FolderHistory();
  if (index == count - 1) {
    Check(static_cast<bool>(FolderHistoryEditor()), "folder history without its editor");
    FolderHistoryEditor()(history);
    FillFolderHistory();
  } else if (index == count - 2) {
    history.Clear();
    FillFolderHistory();
  } else if (index == count - 3) {
    history.RemoveMissing();
    FillFolderHistory();
  } else if (index == count - 4) {
    historyBox_->setCurrentIndex(-1);
  } else if (static_cast<std::size_t>(index) < history.Count()) {
    QFileDialog* dialog = Window();
    if (!dialog) return;
    QLineEdit* edit = FileNameEdit(*dialog);
    // Saved before the folder changes, so that FolderChanged can put the typed name back whatever
    // setDirectory does to the box.
    if (!fileNameKept_ && edit) {
      savedFileName_ = edit->text();
      fileNameKept_ = true;
    }
    dialog->setDirectory(ToQString(history.Entries()[static_cast<std::size_t>(index)]));
    FolderChanged();
  }
}

// ---- TColorDialog ----

bool TColorDialog::Execute(QWidget* parent) {
  QColorDialog dialog(parent);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  // The toolkit keeps its custom colours for the whole process, so the remembered ones are copied
  // in before the dialog shows and read back after it, on a cancel too.
  std::array<TColor, 16>& custom = FileDialogMemory().customColors;
  for (int i = 0; i < 16; ++i) {
    const TColor value = custom[static_cast<std::size_t>(i)];
    QColorDialog::setCustomColor(
        i, QColor(static_cast<int>(RedOf(value)), static_cast<int>(GreenOf(value)),
                  static_cast<int>(BlueOf(value))));
  }
  dialog.setCurrentColor(QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
                                static_cast<int>(BlueOf(color))));
  // The window needs its final size before it can be centred.
  dialog.adjustSize();
  CenterWindow(dialog);
  const bool confirmed = dialog.exec() == QDialog::Accepted;
  for (int i = 0; i < 16; ++i) {
    const QColor chosen = QColorDialog::customColor(i);
    const TColor value = MakeRgb(static_cast<std::uint32_t>(chosen.red()),
                                 static_cast<std::uint32_t>(chosen.green()),
                                 static_cast<std::uint32_t>(chosen.blue()));
    // A slot the user left alone keeps its stored form (unset stays unset).
    if ((custom[static_cast<std::size_t>(i)] & 0xFFFFFF) != value) {
      custom[static_cast<std::size_t>(i)] = value;
    }
  }
  if (!confirmed) return false;
  const QColor chosen = dialog.selectedColor();
  color =
      MakeRgb(static_cast<std::uint32_t>(chosen.red()), static_cast<std::uint32_t>(chosen.green()),
              static_cast<std::uint32_t>(chosen.blue()));
  return true;
}

}  // namespace qm
