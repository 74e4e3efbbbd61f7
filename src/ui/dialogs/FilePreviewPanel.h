// The preview beside the file list of the open and save dialogs: the
// selected document as readable text, as laid-out pages or as its
// properties, or the selected picture reduced to fit, with a button that
// opens the large preview. Loading is quiet: a file that cannot be read shows
// "(None)" and no message.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "resources/UiTexts.h"

class QComboBox;
class QFrame;
class QLabel;
class QPainter;
class QScrollBar;
class QTimer;
class QToolButton;

namespace qm {

class TDoc;
struct TDocProps;

enum TPreviewMode : std::uint8_t {
  kPreviewNone = 0,
  kPreviewReadable = 1,
  kPreviewPageLayout = 2,
  kPreviewProperties = 3,
};

// One line of the properties preview; an empty value shows as "(None)".
struct TPreviewPropertyLine {
  TUiText label;
  std::u16string value;
};
// The lines the properties preview shows, in order: the descriptive fields
// (not for plain text), the creation time, then (not for plain text) the
// last change and its author when they tell something, and the revision.
std::vector<TPreviewPropertyLine> PreviewPropertyLines(const TDocProps& props, bool plainText);

class TFilePreviewPanel final : public QWidget {
 public:
  // `mode` is the remembered preview mode the panel reads and changes; it
  // must outlive the panel.
  TFilePreviewPanel(bool pictureMode, std::uint8_t& mode, QWidget* parent = nullptr);
  ~TFilePreviewPanel() override;

  // The format the next document is read in (a format number, above 6 to
  // detect it). Empty: detected.
  std::function<std::int32_t()> loadFormat;

  // Loads and shows the file's preview; the same file again is not reloaded
  // while it still exists. Re-entry during a load is ignored.
  void ShowPreview(const std::u16string& fileName);
  // Frees what was loaded and forgets the current file.
  void Forget();
  // The mode box chose another mode: stored, and the preview reloaded.
  void ModeChanged(int mode);
  // The large preview of what is loaded (a document, or a picture).
  void OpenLargePreview();

  bool Loaded() const { return loaded_; }
  const std::u16string& CurrentFile() const { return currentFile_; }
  // The document shown (properties: the document of the property lines).
  TDoc* PreviewDoc() const { return preview_.get(); }
  QComboBox* ModeBox() const { return modeBox_; }
  QLabel* InfoLabel() const { return info_; }
  QToolButton* ZoomButton() const { return zoom_; }
  QScrollBar* ScrollBar() const { return scrollBar_; }
  QWidget* PaintBox() const { return paintBox_; }
  // The text the preview area shows when nothing is loaded ("(None)").
  QString AreaCaption() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();
  bool LoadDocument(const std::u16string& fileName);
  bool LoadPicture(const std::u16string& fileName);
  void ArrangePages();
  void PaintPreview(QPainter& painter);
  void ShowState();
  QSize TargetSize() const;
  int Mode() const { return mode_; }

  bool pictureMode_;
  std::uint8_t& mode_;
  bool busy_ = false;
  bool loaded_ = false;
  std::u16string currentFile_;
  QComboBox* modeBox_;
  QLabel* info_;
  QToolButton* zoom_;
  QFrame* area_;
  QLabel* areaCaption_;
  QWidget* paintBox_;
  QScrollBar* scrollBar_;
  QTimer* resized_;
  std::unique_ptr<TDoc> preview_;
  std::int32_t previewFormat_ = 0;
  std::int32_t zoomPercent_ = 100;
  std::vector<QRect> pageRects_;  // on the scrolled surface, in logical pixels
  std::vector<QImage> pageImages_;
  QImage picture_;
  QSize pictureArea_;
};

}  // namespace qm
