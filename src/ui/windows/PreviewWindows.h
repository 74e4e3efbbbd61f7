// Windows that show a picture or a loaded document's pages on their own,
// modally: the picture preview (a sizeable window that keeps the picture's
// proportions, or borderless over the whole screen with scroll bars) and the
// document preview (every page, full screen, with scroll bars).
#pragma once

#include <QDialog>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>
#include <vector>

class QScrollArea;
class QScrollBar;

namespace qm {

class TDoc;

// What the start size of a sizeable picture preview depends on besides the
// picture: the screen and the window's frame.
struct TPreviewScreenMetrics {
  std::int32_t screenWidth = 0;
  std::int32_t screenHeight = 0;
  std::int32_t dialogFrame = 0;     // one side of a dialog's frame
  std::int32_t nonClientWidth = 0;  // the window's frame, both sides together
  std::int32_t nonClientHeight = 0;
  std::int32_t smallCaption = 0;
};

// The client area never gets narrower than this.
inline constexpr std::int32_t kPreviewMinClientWidth = 120;
// The picture's frame in the sizeable window: 3 pixels on each side.
inline constexpr std::int32_t kPicturePreviewFrame = 6;

struct TPictureStartSize {
  QSize client;
  bool maximized = false;  // the picture had to be reduced to fit the screen
};
TPictureStartSize PicturePreviewStartSize(QSize picture, const TPreviewScreenMetrics& screen);

// The client size a sizeable preview snaps to when the user resized it to
// `proposed` from `before`: the picture's proportions kept, taking the
// factor from the dimension that changed (from the larger one when both
// did), and no larger than `largest`.
QSize ProportionalClientSize(QSize picture, QSize before, QSize proposed, QSize largest);

class TImagePreviewForm final : public QDialog {
 public:
  // `picture` stays the caller's and must outlive the form.
  TImagePreviewForm(const QImage& picture, const std::u16string& fileName, bool sizeable,
                    QWidget* parent = nullptr);

  bool Sizeable() const { return sizeable_; }
  // The picture as shown: its rectangle in the form.
  QRect ShownPictureRect() const;
  // The zoom of the caption: the width shown × 100 ÷ the picture's width.
  std::int32_t Zoom() const;
  // Places and shows the form as it starts (not modal; tests, and
  // ShowPicturePreview before it runs it).
  void Start();
  QScrollArea* ScrollBox() const { return scrollBox_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateCaption();

  const QImage& picture_;
  bool sizeable_;
  QWidget* container_ = nullptr;
  QWidget* image_ = nullptr;
  QScrollArea* scrollBox_ = nullptr;
  bool adjusting_ = false;
  bool started_ = false;
};

// Shows the picture modally (with the file's icon when a name is given) and
// returns when the window closes.
void ShowPicturePreview(const QImage& picture, const std::u16string& fileName, bool sizeable);

class TDocPreviewForm final : public QDialog {
 public:
  // The document stays the caller's and must outlive the form.
  explicit TDocPreviewForm(TDoc& document, QWidget* parent = nullptr);

  QScrollBar* VerticalBar() const { return vertical_; }
  QScrollBar* HorizontalBar() const { return horizontal_; }
  // The pages' rectangles on the scrolled canvas.
  const std::vector<QRect>& PageRects() const { return pageRects_; }
  void Start();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void ArrangePages();
  const QImage& PageImage(std::size_t page);

  TDoc& doc_;
  QScrollBar* vertical_ = nullptr;
  QScrollBar* horizontal_ = nullptr;
  QWidget* corner_ = nullptr;
  std::vector<QRect> pageRects_;
  std::vector<QImage> pageImages_;
  QSize canvas_;
};

// Shows the document's pages modally over the whole work area and returns
// when the window closes.
void CreateDocPreviewForm(TDoc& document);

}  // namespace qm
