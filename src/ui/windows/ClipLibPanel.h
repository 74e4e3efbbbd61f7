// The Clip Library panel: the library's folder tree, the clips of the
// selected folder as a list or as thumbnails, and a preview of the selected
// clip. The selected clip is the "RecentClip" option, on which the clip
// commands act; a clip dragged from the list goes into a document window.
#pragma once

#include <QListWidget>
#include <QRect>

#include <cstdint>
#include <string>

#include "ui/windows/BoardPanels.h"

class QCheckBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qm {

class TClipLibFolder;
class TClipLibPanel;

// The "Flags" bits of the "ClipLib" section that the panel and the popup read.
enum TClipLibFlag : std::int32_t {
  kClipFlagThumbnails = 1 << 0,
  kClipFlagShowPreview = 1 << 1,
  kClipFlagReplaceNames = 1 << 2,
};
bool ClipFlag(TClipLibFlag flag);
void SetClipFlag(TClipLibFlag flag, bool on);

// The library changed on disk (or was never read): the next refresh of the
// panel rescans it. With `reload` the panel rebuilds its tree and list
// whatever the rescan answers (someone else rescanned in between).
void MarkClipLibraryChanged(bool reload = false);
bool ClipLibraryChanged();
// The preview of the selected clip is to be drawn at the next idle time.
void RequestClipPreview();
bool ClipPreviewPending();
// The idle step: draws the pending preview when the panel exists.
bool RunClipPreviewStep();

// Where the panel puts its parts for a size; pure, so that the rules of
// the preview area can be checked without a screen.
struct TClipPanelMetrics {
  int width = 0;
  int height = 0;
  int margin = 0;       // the shared interface margin
  int labelHeight = 0;  // each of the two labels
  int gap = 0;          // between the tree and the "Clips:" label
  int treeRowHeight = 0;
  int treeRows = 0;     // the rows the tree would show unscrolled
  int treeFrame = 0;    // both sides together
  bool treeHasNodes = false;
  bool folderHasClips = false;
  bool symbolsWithThumbnails = false;
  bool showPreview = false;
  int listHeight = 0;   // as it is now
  int itemHeight = 0;
};
struct TClipPanelLayout {
  QRect foldersLabel;
  QRect tree;
  QRect clipsLabel;
  QRect list;
  QRect previewPanel;
  bool previewArea = false;
};
TClipPanelLayout LayClipPanel(const TClipPanelMetrics& metrics);

// The least free height below the tree and labels that makes room for the
// preview area (before scaling by the interface font).
inline constexpr int kClipPreviewMinHeight = 190;

// The list of clips: Delete deletes the selected clip, a double-click
// inserts it, a right press selects before the menu opens, and a press and
// move with the left button drags the clip out.
class TClipListBox final : public QListWidget {
 public:
  explicit TClipListBox(TClipLibPanel& panel, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  TClipLibPanel& panel_;
  QPoint pressed_;
};

class TClipLibPanel final : public TSidePanel {
 public:
  explicit TClipLibPanel(QWidget* parent = nullptr);
  ~TClipLibPanel() override;

  void Refresh() override;
  void ApplyColors() override;
  void AddState(TPanelsState& state) const override;

  // The folder of the tree's selected node; null before the first refresh.
  const TClipLibFolder* SelectedFolder() const;
  // Draws the selected clip's preview (nothing while the area is hidden or
  // "Show preview" is off).
  void PaintPreview();
  // "RecentClip" follows the list's selection; the preview is requested
  // when it changed.
  void UpdateSelection();
  // Opens the zoomable preview of the selected clip (drawing the small
  // one once when it is off).
  void OpenPreview();

  bool ThumbnailMode() const { return thumbnailMode_; }
  bool PreviewShown() const { return previewShown_; }
  // The full file name of the clip in that row; empty for "(None)".
  std::u16string ClipAt(int row) const;
  std::u16string SelectedClip() const;
  // Selects the clip of that full file name when it is in the list.
  void SelectClip(const std::u16string& path);

  QTreeWidget& Tree() { return *tree_; }
  TClipListBox& List() { return *list_; }
  QCheckBox& ThumbnailsBox() { return *thumbnails_; }
  QCheckBox& ShowPreviewBox() { return *showPreview_; }
  QToolButton& PreviewButton() { return *previewButton_; }
  QWidget& PreviewPanel() { return *previewPanel_; }
  QLabel& PreviewImage() { return *image_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RebuildTree();
  void FolderSelected();
  void FillClipList();
  void LayOut();
  void ShowPlaceholder();
  void ThumbnailsClicked(bool on);
  void ShowPreviewClicked(bool on);
  int PreviewPanelHeight() const;
  int TreeRowsShown() const;
  // Tells the log what the panel shows when that changed.
  void LogShown() const;

  bool thumbnailMode_ = false;
  bool previewShown_ = false;
  std::u16string previewPath_;
  bool shown_ = false;
  std::u16string folderPath_;
  QLabel* foldersLabel_;
  QTreeWidget* tree_;
  QLabel* clipsLabel_;
  QCheckBox* thumbnails_;
  TClipListBox* list_;
  QWidget* previewPanel_;
  QCheckBox* showPreview_;
  QToolButton* previewButton_;
  QScrollArea* scrollBox_;
  QLabel* image_;
  int previewPanelWidth_ = -1;
  bool ready_ = false;
  mutable QString loggedAs_;
};

// The panel once a board made it; null before.
TClipLibPanel* ClipLibPanel();

// The zoomable preview of a clip file: a picture in the picture preview, a
// document's pages in the document preview. Returns when it closes.
void ShowFilePreview(const std::u16string& path);

// Installs the panel's maker for its board and the services through which
// the clip commands see the panel.
void InstallClipLibPanel();

}  // namespace qm
