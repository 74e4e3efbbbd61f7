// The file and colour dialogs through the program's own small classes:
// open and save dialogs with file-type filters, several files at once, a
// remembered folder per kind of file, a second action offered beside the
// Open (Save) button, the extension following the chosen type and a
// remembered size; a colour dialog with sixteen remembered custom colours.
#pragma once

#include <QColorDialog>
#include <QFileDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Colors.h"

class QComboBox;
class QLabel;

namespace qm {

class TFileList;
class TFilePreviewPanel;
class TSettingsStorage;

// What the dialogs remember between runs.
struct TFileDialogMemory {
  // One folder per kind of file (slot): 0 general, 1 opening documents,
  // 2 saving documents, 3 web pages, 4 e-books, 5 pictures.
  std::array<std::u16string, 6> folders;
  // The preview modes of the document dialogs and of the template choice.
  std::uint8_t previewMode = 1;
  std::uint8_t templatePreviewMode = 1;
  // The file dialog's size in percent of the screen's (at most 95).
  std::uint8_t widthPercent = 75;
  std::uint8_t heightPercent = 75;
  // The colour dialog's custom colours; 0xFFFFFFFF (white) when unset.
  std::array<TColor, 16> customColors;

  TFileDialogMemory() { customColors.fill(0xFFFFFFFF); }

  // "ColDlg_CustCols" of the open section: the colours' bytes in hex, read
  // only when the text has an even length of at most 128 characters, written
  // without its trailing 0xFF bytes and not at all when none is left.
  void ReadCustomColors(const TSettingsStorage& store);
  void WriteCustomColors(TSettingsStorage& store) const;
};
TFileDialogMemory& FileDialogMemory();

// Centres a window on its screen without changing its size.
void CenterWindow(QWidget& window);

class TOpenDialog {
 public:
  TOpenDialog() = default;
  virtual ~TOpenDialog() = default;

  // Pairs of description and pattern, each part followed by "|" but the
  // last; a pattern may list several masks separated by ";".
  std::string filter;
  std::string title;  // empty: the toolkit's own
  std::u16string fileName;
  std::vector<std::u16string> files;  // the chosen full paths
  std::int32_t filterIndex = 1;       // 1-based
  bool multiSelect = false;
  // Offers a second action beside the Open (Save) button as a check box:
  // "Open as read-only" for opening, "Move file" for saving.
  bool secondAction = false;
  bool secondActionChosen = false;
  // The remembered folder used and updated; -1 none. Set before every run:
  // it is 0 again afterwards.
  std::int8_t folderSlot = 0;
  // Cleared after every run.
  std::u16string initialDir;

  std::function<void(TOpenDialog&)> onSelectionChange;
  std::function<void(TOpenDialog&)> onFolderChange;
  std::function<void(TOpenDialog&)> onTypeChange;

  // Shows the dialog; true when the user confirmed, with files, fileName
  // and filterIndex set. A cancel leaves files empty and the rest as before.
  virtual bool Execute(QWidget* parent = nullptr);
  // While shown: the path chosen so far; otherwise fileName.
  std::u16string CurrentFileName() const;
  // The dialog while it is shown (tests, extended dialogs); null otherwise.
  QFileDialog* Window() const { return window_; }
  virtual bool IsSaveDialog() const { return false; }

 protected:
  // Called once the dialog is built, before it shows (extended dialogs add
  // their preview here).
  virtual void DialogShown(QFileDialog&) {}

 private:
  std::u16string StartFolder() const;
  void TypeChanged(QFileDialog& dialog, const std::vector<std::string>& extensions);
  void Confirmed(QFileDialog& dialog, const std::vector<std::string>& extensions);

  QFileDialog* window_ = nullptr;
};

class TSaveDialog : public TOpenDialog {
 public:
  bool IsSaveDialog() const override { return true; }
};

// The editor of a folder history (the recent folders of the dialogs); true
// on OK. Installed by the dialogs' library.
void SetFolderHistoryEditor(std::function<bool(TFileList&)> editor);

// The document and picture dialogs: a preview of the selected file beside
// the list and, under the name box, the recent folders with commands that
// prune them. OK moves the chosen file's folder to the top of the history.
class TExOpenDialog : public TOpenDialog {
 public:
  bool preview = true;
  bool pictureDialog = false;
  // The template choice previews in a mode of its own.
  bool templateChoice = false;
  // The format the preview reads a file in for a filter index; empty: the
  // open dialog's rule (the index − 1, detected from 7 on).
  std::function<std::int32_t(std::int32_t filterIndex)> previewFormat;

  bool Execute(QWidget* parent = nullptr) override;
  // Refills the history box: the folders, a separator, "Remove Obsolete",
  // "Remove All" (only with folders), and "Edit History List...".
  void FillFolderHistory();
  // Acts on the history box's entry.
  void FolderHistoryChosen(int index);
  // While shown (tests); null otherwise.
  TFilePreviewPanel* PreviewPanel() const { return panel_; }
  QComboBox* FolderHistoryBox() const { return historyBox_; }
  TFileList& FolderHistory() const;

 protected:
  void DialogShown(QFileDialog& dialog) override;

 private:
  void FolderChanged();
  void RefreshPreview();
  std::u16string SelectedFile() const;

  TFilePreviewPanel* panel_ = nullptr;
  QComboBox* historyBox_ = nullptr;
  QLabel* historyLabel_ = nullptr;
  bool fileNameKept_ = false;
  QString savedFileName_;
  bool previewSkipped_ = false;
};

class TExSaveDialog : public TExOpenDialog {
 public:
  bool IsSaveDialog() const override { return true; }
};

class TColorDialog {
 public:
  TColor color = 0;
  // Shows the dialog with the remembered custom colours; true with the
  // chosen colour on OK. The custom colours are remembered either way.
  bool Execute(QWidget* parent = nullptr);
};

}  // namespace qm
