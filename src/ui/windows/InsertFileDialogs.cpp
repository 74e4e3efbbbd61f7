/*
 * Runs the file choosers for inserting documents and pictures and hands the result back to the
 * insert commands. InstallInsertFileDialogs registers the two Run functions; each sets up a
 * TExOpenDialog, runs it over the main window and returns nullopt when Execute reports false.
 * Otherwise Chosen packs the files with the filter index. Filter positions count from 1 inside the
 * dialog and from 0 in the result.
 */
#include "ui/windows/InsertFileDialogs.h"

#include <QFileInfo>

#include <optional>
#include <string>

#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "resources/UiTexts.h"
#include "ui/commands/InsertCommands.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

constexpr std::int8_t kOpenDocumentFolder = 1;
constexpr std::int8_t kPictureFolder = 5;
constexpr std::int32_t kAllDocumentTypesFilter = 8;

// One entry per picture kind, then "All Picture Types" and "All Files".
struct TPictureKindFilter {
  const char* name;
  const char* masks;
};
// The order counts: an entry's place, from 1, is its filter index in the dialog. Seven kinds make
// "All Picture Types" number 8.
constexpr TPictureKindFilter kPictureKindFilters[] = {
    {"Bitmaps", "*.bmp"},    {"Enhanced Metafiles", "*.emf"},
    {"Metafiles", "*.wmf"},  {"JPEG images", "*.jpg;*.jpeg"},
    {"GIF images", "*.gif"}, {"PNG images", "*.png"},
    {"SVG images", "*.svg"},
};
// The "All Picture Types" entry, which follows the kinds.
constexpr std::int32_t kAllPictureTypesFilter = std::size(kPictureKindFilters) + 1;

// Shows only the first mask of a kind in its caption but filters by them all: "JPEG images
// (*.jpg)|*.jpg;*.jpeg|". Each kind ends with a bar, so the closing entries of kTxtFilterPictures
// can be appended directly.
std::string PictureOpenFilter() {
  std::string filter;
  for (const TPictureKindFilter& kind : kPictureKindFilters) {
    const std::string masks = kind.masks;
    filter += std::string(kind.name) + " (" + masks.substr(0, masks.find(';')) + ")|" + masks + "|";
  }
  return filter + UiText(kTxtFilterPictures);
}

// Turns the dialog's index into a zero-based one: 8 becomes 7.
std::optional<TChosenFiles> Chosen(const TOpenDialog& dialog) {
  return TChosenFiles{dialog.files, dialog.filterIndex - 1};
}

std::optional<TChosenFiles> RunOpenDocumentDialog() {
  TExOpenDialog dialog;
  dialog.filter = OpenDocumentFilter();
  dialog.filterIndex = kAllDocumentTypesFilter;
  dialog.multiSelect = true;
  dialog.folderSlot = kOpenDocumentFolder;
  if (!dialog.Execute(MainWindow())) return std::nullopt;
  return Chosen(dialog);
}

// A folder given opens the dialog in it; a file is chosen in its folder.
std::optional<TChosenFiles> RunOpenPictureDialog(const std::u16string& initial,
                                                 std::int32_t filter) {
  TExOpenDialog dialog;
  dialog.pictureDialog = true;
  dialog.title = "Open Picture";
  dialog.filter = PictureOpenFilter();
  // Zero or a negative filter means no preference and selects all picture types.
  dialog.filterIndex = filter > 0 ? filter : kAllPictureTypesFilter;
  dialog.multiSelect = true;
  dialog.folderSlot = kPictureFolder;
  if (!initial.empty() && QFileInfo(QString::fromStdU16String(initial)).isDir()) {
    dialog.initialDir = initial;
  } else {
    // Also taken for an empty path and for one that doesn't exist, since isDir is false for both.
    dialog.fileName = initial;
  }
  if (!dialog.Execute(MainWindow())) return std::nullopt;
  return Chosen(dialog);
}

}  // namespace

void InstallInsertFileDialogs() {
  // Starts from the dialogs already installed, so the others in the record are kept.
  TInsertDialogs dialogs = InsertDialogs();
  dialogs.openDocuments = RunOpenDocumentDialog;
  dialogs.openPictures = RunOpenPictureDialog;
  SetInsertDialogs(std::move(dialogs));
}

}  // namespace qm
