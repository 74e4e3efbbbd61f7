// The file and colour dialogs.
#include "ui/dialogs/FileDialogs.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

#include "core/settings/Settings.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/dialogs/UiSession.h"

namespace qm {
namespace {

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
  parts.push_back(filter.substr(start));
  std::vector<TFileType> types;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    QString masks = QString::fromStdString(parts[i + 1]);
    std::string extension = parts[i + 1].substr(0, parts[i + 1].find(';'));
    std::erase(extension, '*');
    if (extension.size() < 2 || extension.front() != '.') extension.clear();
    masks.replace(';', ' ');
    types.push_back({QString::fromStdString(parts[i]) + " (" + masks + ")", extension});
  }
  return types;
}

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
    if (nameFilters[i] == text || nameFilters[i].startsWith(text + " (")) {
      return static_cast<std::int32_t>(i) + 1;
    }
  }
  return 0;
}

QLineEdit* FileNameEdit(QFileDialog& dialog) {
  return dialog.findChild<QLineEdit*>("fileNameEdit");
}

std::uint8_t PercentOfScreen(int size, int screen) {
  return static_cast<std::uint8_t>(std::clamp(MulDiv(size, 100, std::max(screen, 1)), 1, 95));
}

}  // namespace

// ---- Memory ----

void TFileDialogMemory::ReadCustomColors(const TSettingsStorage& store) {
  const std::string text = store.ReadString("ColDlg_CustCols", "");
  if (text.size() > 128 || text.size() % 2 != 0) return;
  const auto bytes = store.ReadBinary("ColDlg_CustCols");
  if (!bytes) return;
  std::array<std::uint8_t, 64> all;
  all.fill(0xFF);
  std::copy(bytes->begin(), bytes->end(), all.begin());
  for (std::size_t i = 0; i < customColors.size(); ++i) {
    customColors[i] = all[4 * i] | (all[4 * i + 1] << 8) | (all[4 * i + 2] << 16) |
                      (static_cast<TColor>(all[4 * i + 3]) << 24);
  }
}

void TFileDialogMemory::WriteCustomColors(TSettingsStorage& store) const {
  std::vector<std::uint8_t> bytes;
  for (const TColor color : customColors) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back((color >> shift) & 0xFF);
  }
  while (!bytes.empty() && bytes.back() == 0xFF) bytes.pop_back();
  if (!bytes.empty()) store.WriteBinary("ColDlg_CustCols", bytes);
}

TFileDialogMemory& FileDialogMemory() { return UiSession().fileDialogs; }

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
  const bool save = IsSaveDialog();
  const std::vector<TFileType> types = ParseFilter(filter);
  std::vector<std::string> extensions;
  QStringList nameFilters;
  for (const TFileType& type : types) {
    nameFilters << type.nameFilter;
    extensions.push_back(type.extension);
  }

  QFileDialog dialog(parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save          ? QFileDialog::AnyFile
                     : multiSelect ? QFileDialog::ExistingFiles
                                   : QFileDialog::ExistingFile);
  if (!title.empty()) dialog.setWindowTitle(QString::fromStdString(title));
  if (!nameFilters.isEmpty()) dialog.setNameFilters(nameFilters);
  const std::int32_t filterBefore = filterIndex;
  if (filterIndex >= 1 && filterIndex <= nameFilters.size()) {
    dialog.selectNameFilter(nameFilters[filterIndex - 1]);
  }
  const std::u16string folder = StartFolder();
  if (!folder.empty()) dialog.setDirectory(ToQString(folder));
  const std::size_t slash = fileName.rfind(u'/');
  const std::u16string name = slash == std::u16string::npos ? fileName : fileName.substr(slash + 1);
  if (!name.empty()) dialog.selectFile(ToQString(name));

  QCheckBox* second = nullptr;
  if (secondAction) {
    QString caption = QString::fromStdString(UiText(save ? kTxtMoveFile : kTxtOpenAsReadOnly));
    caption.replace('\r', ' ');
    second = new QCheckBox(caption, &dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      grid->addWidget(second, grid->rowCount(), 0, 1, -1);
    }
  }

  QObject::connect(&dialog, &QFileDialog::currentChanged, [this] {
    if (onSelectionChange) onSelectionChange(*this);
  });
  QObject::connect(&dialog, &QFileDialog::directoryEntered, [this] {
    if (onFolderChange) onFolderChange(*this);
  });
  QObject::connect(&dialog, &QFileDialog::filterSelected,
                   [this, &dialog, nameFilters, extensions](const QString& chosen) {
                     const std::int32_t index = TypeIndex(nameFilters, chosen);
                     if (index == 0 || index == filterIndex) return;
                     filterIndex = index;
                     if (IsSaveDialog()) TypeChanged(dialog, extensions);
                     if (onTypeChange) onTypeChange(*this);
                   });

  const QRect screen = WholeScreenArea(dialog);
  FileDialogMemory().widthPercent = std::min<std::uint8_t>(FileDialogMemory().widthPercent, 95);
  FileDialogMemory().heightPercent = std::min<std::uint8_t>(FileDialogMemory().heightPercent, 95);
  dialog.resize(PercentOf(screen.width(), FileDialogMemory().widthPercent),
                PercentOf(screen.height(), FileDialogMemory().heightPercent));
  CenterWindow(dialog);
  files.clear();
  window_ = &dialog;
  DialogShown(dialog);
  const bool confirmed = dialog.exec() == QDialog::Accepted;
  window_ = nullptr;
  FileDialogMemory().widthPercent = PercentOfScreen(dialog.width(), screen.width());
  FileDialogMemory().heightPercent = PercentOfScreen(dialog.height(), screen.height());

  if (confirmed) {
    Confirmed(dialog, extensions);
    if (second) secondActionChosen = second->isChecked();
  } else {
    filterIndex = filterBefore;
  }
  folderSlot = 0;
  initialDir.clear();
  return confirmed;
}

void TOpenDialog::TypeChanged(QFileDialog& dialog, const std::vector<std::string>& extensions) {
  QLineEdit* edit = FileNameEdit(dialog);
  if (!edit || edit->text().isEmpty()) return;
  const std::string& extension = extensions[static_cast<std::size_t>(filterIndex - 1)];
  if (!extension.empty()) edit->setText(WithExtension(edit->text(), extension));
}

void TOpenDialog::Confirmed(QFileDialog& dialog, const std::vector<std::string>& extensions) {
  const std::int32_t chosen = TypeIndex(dialog.nameFilters(), dialog.selectedNameFilter());
  if (chosen > 0) filterIndex = chosen;
  for (QString path : dialog.selectedFiles()) {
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
  return FromQString(window_->directory().filePath(name));
}

// ---- TColorDialog ----

bool TColorDialog::Execute(QWidget* parent) {
  QColorDialog dialog(parent);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  std::array<TColor, 16>& custom = FileDialogMemory().customColors;
  for (int i = 0; i < 16; ++i) {
    const TColor value = custom[static_cast<std::size_t>(i)];
    QColorDialog::setCustomColor(
        i, QColor(static_cast<int>(RedOf(value)), static_cast<int>(GreenOf(value)),
                  static_cast<int>(BlueOf(value))));
  }
  dialog.setCurrentColor(QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
                                static_cast<int>(BlueOf(color))));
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
