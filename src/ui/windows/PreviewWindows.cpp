/*
 * Shows a picture or a document's pages in modal windows of their own. The picture form sizes its
 * window to the picture or puts it in a scroll area, and its resize handler does the layout and
 * refreshes the zoom in the caption. The document form stacks the page rectangles on a canvas
 * while it is built, sets its scroll bars from that canvas on resize, and paints the visible part
 * through a buffer, rendering a page when it first comes into view. Both forms hold references to
 * the caller's data, so the caller must keep it alive until the window closes. Show calls build
 * the form on the stack, call Start and then run its event loop.
 */
#include "ui/windows/PreviewWindows.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "core/Colors.h"
#include "core/TextLocalization.h"
#include "document/Document.h"
#include "layout/Boxes.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "output/PageImages.h"
#include "resources/UiTexts.h"
#include "ui/windows/DocumentPreviewer.h"
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

QWidget* PreviewMainWindow() { return MainWindow(); }

// The result can still be null when there is no primary screen either, so callers test it and fall
// back to a fixed size or skip placing.
QScreen* PreviewWindowScreen() {
  QWidget* main = PreviewMainWindow();
  return main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
}

// The rectangle dialogs are centred over: the main window while it shows,
// else the work area.
QRect PreviewReferenceRect() {
  QWidget* main = PreviewMainWindow();
  if (main && main->isVisible()) return main->frameGeometry();
  QScreen* screen = PreviewWindowScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

QColor PreviewPaletteColor(int slot) {
  const TColor color = ColorManager().StandardPalette().Color(slot);
  return QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
                static_cast<int>(BlueOf(color)));
}

// The picture, stretched into its rectangle in proportion (the sizeable
// window) or at its natural size (the borderless one). A click closes the form.
class TPreviewPicture final : public QWidget {
 public:
  // The fixed size matters in the scroll area, which takes its scroll ranges from the widget's
  // size. The stretched variant is left free, as the form sets its geometry on each resize.
  TPreviewPicture(const QImage& picture, bool stretch, QWidget* parent)
      : QWidget(parent), picture_(picture), stretch_(stretch) {
    if (!stretch_) setFixedSize(picture_.size());
  }
  // The smaller of the two ratios is used so that both sides fit. A 400 x 200 picture in a 300 x
  // 300 widget gets the factor 0.75, hence 300 x 150 placed at (0, 75). A picture without width or
  // height yields the whole widget, which avoids dividing by zero.
  QRect Shown() const {
    if (!stretch_ || picture_.width() <= 0 || picture_.height() <= 0) return rect();
    const double factor = std::min(static_cast<double>(width()) / picture_.width(),
                                   static_cast<double>(height()) / picture_.height());
    const QSize size(static_cast<int>(std::lround(picture_.width() * factor)),
                     static_cast<int>(std::lround(picture_.height() * factor)));
    return QRect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                 size.height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(Shown(), picture_);
  }
  // Closes the enclosing top-level window, since this widget sits inside a container or a scroll
  // area.
  void mouseReleaseEvent(QMouseEvent*) override { window()->close(); }

 private:
  // A reference, not a copy: it binds to the image the form itself refers to, which belongs to the
  // form's caller.
  const QImage& picture_;
  bool stretch_;
};

}  // namespace

// Reduces the picture until it fits the room on the screen, but does not enlarge it for that. With
// 1000 x 750 of room, a 2000 x 500 picture gets the divisor 2, a client of 1006 x 256 and the
// maximized flag.
TPictureStartSize PicturePreviewStartSize(QSize picture, const TPreviewScreenMetrics& screen) {
  // At least 1, because the width also becomes the divisor's numerator below, and a divisor of
  // zero would then divide the height.
  const double pw = std::max(picture.width(), 1);
  const double ph = std::max(picture.height(), 0);
  const double roomX =
      std::max(1, screen.screenWidth - 2 * screen.dialogFrame - screen.nonClientWidth - 50);
  const double roomY = std::max(1, screen.screenHeight - screen.smallCaption -
                                       2 * screen.dialogFrame - screen.nonClientHeight - 50);
  double divisor = std::max({pw / roomX, ph / roomY, 1.0});
  TPictureStartSize start;
  // Decided before the minimum width can replace the divisor, so it tells whether the screen
  // forced a reduction.
  start.maximized = divisor > 1;
  std::int32_t width = static_cast<std::int32_t>(pw / divisor) + kPicturePreviewFrame;
  if (width < kPreviewMinClientWidth) {
    width = kPreviewMinClientWidth;
    // The height must follow the widened window. A 57 x 100 picture would need a width of 63, gets
    // 120, and so the divisor 57 / 114 = 0.5 and a height of 206.
    divisor = pw / (kPreviewMinClientWidth - kPicturePreviewFrame);
  }
  start.client = QSize(width, static_cast<std::int32_t>(ph / divisor) + kPicturePreviewFrame);
  return start;
}

// Example: a 400 x 200 picture dragged from 406 x 206 to 506 x 206 moved in width alone, so the
// factor is 500 / 400 = 1.25 and the result 506 x 256.
QSize ProportionalClientSize(QSize picture, QSize before, QSize proposed, QSize largest) {
  const double pw = std::max(picture.width(), 1);
  const double ph = std::max(picture.height(), 1);
  // The frame is taken off before the factor is computed and added again in sizeAt. Both must use
  // the same constant, or the window would change size with each snap.
  const double areaW = std::max(1, std::max(proposed.width(), kPreviewMinClientWidth) - kPicturePreviewFrame);
  const double areaH = std::max(1, proposed.height() - kPicturePreviewFrame);
  const bool widthMoved = proposed.width() != before.width();
  const bool heightMoved = proposed.height() != before.height();
  double factor = std::max(areaW / pw, areaH / ph);
  if (widthMoved && !heightMoved) factor = areaW / pw;
  if (heightMoved && !widthMoved) factor = areaH / ph;
  const auto sizeAt = [&](double f) {
    // The minimum width can leave the client wider than the picture needs; the picture widget then
    // centres the picture in the spare room.
    return QSize(std::max(static_cast<int>(std::lround(pw * f)) + kPicturePreviewFrame, kPreviewMinClientWidth),
                 static_cast<int>(std::lround(ph * f)) + kPicturePreviewFrame);
  };
  QSize size = sizeAt(factor);
  if (size.width() > largest.width() || size.height() > largest.height()) {
    // The limits are compared without the frame, as the factor scales the bare picture. A limit
    // smaller than the frame would make it negative, hence the floor of zero below.
    factor = std::min({factor, (largest.width() - kPicturePreviewFrame) / pw,
                       (largest.height() - kPicturePreviewFrame) / ph});
    size = sizeAt(std::max(factor, 0.0));
  }
  return size;
}

TImagePreviewForm::TImagePreviewForm(const QImage& picture, const std::u16string& fileName,
                                     bool sizeable, QWidget* parent)
    : QDialog(parent), picture_(picture), sizeable_(sizeable) {
  if (sizeable_) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    container_ = new QWidget(this);
    // These margins make contentsRect() smaller by the frame that the size functions add, so the
    // picture gets the space computed for it.
    container_->setContentsMargins(kPicturePreviewFrame / 2, kPicturePreviewFrame / 2, kPicturePreviewFrame / 2,
                                   kPicturePreviewFrame / 2);
    image_ = new TPreviewPicture(picture_, true, container_);
  } else {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    scrollBox_ = new QScrollArea(this);
    scrollBox_->setFrameShape(QFrame::NoFrame);
    scrollBox_->setAlignment(Qt::AlignCenter);
    // Created without a parent because setWidget hands it to the scroll area, which owns it from
    // then on.
    image_ = new TPreviewPicture(picture_, false, nullptr);
    scrollBox_->setWidget(image_);
    scrollBox_->verticalScrollBar()->setSingleStep(2 * scrollBox_->verticalScrollBar()->singleStep());
    // The scroll area would handle the arrow and page keys itself; the filter lets the form's key
    // handling see them first.
    scrollBox_->installEventFilter(this);
    // The alias lets the resize handler and the background setup below treat both kinds of window
    // alike.
    container_ = scrollBox_;
  }
  container_->setAutoFillBackground(true);
  container_->setBackgroundRole(QPalette::Base);
  if (!fileName.empty()) {
    setWindowIcon(QFileIconProvider().icon(QFileInfo(QString::fromStdU16String(fileName))));
  }
  UpdateCaption();
}

// The cast holds because both constructor branches create image_ as a TPreviewPicture. In the
// borderless window the mapping includes the scroll offset, so the rectangle can start outside the
// form.
QRect TImagePreviewForm::ShownPictureRect() const {
  const QRect shown = static_cast<const TPreviewPicture*>(image_)->Shown();
  return QRect(image_->mapTo(this, shown.topLeft()), shown.size());
}

// Integer division cuts the fraction: 300 of 400 pixels gives 75, and 999 of 1000 gives 99. A
// picture without width reports 100.
std::int32_t TImagePreviewForm::Zoom() const {
  if (picture_.width() <= 0) return 100;
  return ShownPictureRect().width() * 100 / picture_.width();
}

void TImagePreviewForm::UpdateCaption() {
  setWindowTitle(QString::fromStdString(FormatUiText(kTxtPreviewZoom, Zoom())));
}

// The borderless form is simply maximized. The sizeable one gets its start size first and is
// centred by its client size, so that this is also the geometry it holds before a maximized start.
void TImagePreviewForm::Start() {
  QScreen* screen = PreviewWindowScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 800, 600);
  bool maximized = !sizeable_;
  if (sizeable_) {
    TPreviewScreenMetrics metrics;
    metrics.screenWidth = area.width();
    metrics.screenHeight = area.height();
    metrics.dialogFrame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    metrics.smallCaption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const TPictureStartSize start = PicturePreviewStartSize(picture_.size(), metrics);
    // Marks the size change as the form's own, so resizeEvent does not take it for a drag.
    adjusting_ = true;
    resize(start.client);
    adjusting_ = false;
    QRect place(QPoint(), start.client);
    place.moveCenter(PreviewReferenceRect().center());
    move(place.topLeft());
    maximized = start.maximized;
  }
  started_ = true;
  if (maximized) {
    showMaximized();
  } else {
    show();
  }
}

// Children are laid out before the proportions are checked, so the picture fits even when no
// correction follows. The correction calls resize(), which re-enters this handler; adjusting_
// makes the inner call do the layout and caption without correcting again. An event without a
// valid old size is not corrected, as it cannot show which edge moved.
void TImagePreviewForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  container_->setGeometry(rect());
  if (sizeable_) {
    image_->setGeometry(container_->contentsRect());
    // While the user drags an edge the window follows the picture's
    // proportions; a maximized window shows it centred instead.
    if (started_ && !adjusting_ && event->oldSize().isValid() &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
      QScreen* screen = PreviewWindowScreen();
      const QSize largest = screen ? screen->availableSize() : QSize(800, 600);
      const QSize target = ProportionalClientSize(picture_.size(), event->oldSize(), size(), largest);
      if (target != size()) {
        adjusting_ = true;
        resize(target);
        adjusting_ = false;
        return;  // the resize above updated the caption
      }
    }
  }
  UpdateCaption();
}

// Keys the form handles stay accepted, so true is returned and the scroll area does not act on
// them a second time. A key the dialog ignores goes on to the scroll area.
bool TImagePreviewForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scrollBox_ && event->type() == QEvent::KeyPress) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return event->isAccepted();
  }
  return QDialog::eventFilter(watched, event);
}

// Without a scroll box, in the sizeable window, keys go straight to the dialog. Here Page Up and
// Page Down jump to the ends just like Home and End, unlike in the document preview.
void TImagePreviewForm::keyPressEvent(QKeyEvent* event) {
  if (scrollBox_) {
    QScrollBar* vertical = scrollBox_->verticalScrollBar();
    QScrollBar* horizontal = scrollBox_->horizontalScrollBar();
    switch (event->key()) {
      case Qt::Key_PageUp:
      case Qt::Key_Home:
        vertical->setValue(vertical->minimum());
        return;
      case Qt::Key_PageDown:
      case Qt::Key_End:
        vertical->setValue(vertical->maximum());
        return;
      case Qt::Key_Up:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return;
      case Qt::Key_Down:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return;
      case Qt::Key_Left:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return;
      case Qt::Key_Right:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return;
      default:
        break;
    }
  }
  QDialog::keyPressEvent(event);  // Esc closes
}

void ShowPicturePreview(const QImage& picture, const std::u16string& fileName, bool sizeable) {
  // A preview is a look only: whatever goes wrong in it must not end the
  // work that asked for it.
  try {
    TImagePreviewForm form(picture, fileName, sizeable, PreviewMainWindow());
    // Modality takes effect when a window is shown, so it must be set before Start shows the form.
    form.setWindowModality(Qt::ApplicationModal);
    form.Start();
    form.exec();
  } catch (...) {
  }
}

// ---- The document preview ---------------------------------------------------------------

TDocPreviewForm::TDocPreviewForm(TDoc& document, QWidget* parent)
    : QDialog(parent), doc_(document) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // Qt then no longer clears the background before painting, which obliges paintEvent and the
  // child widgets to cover the whole form.
  setAttribute(Qt::WA_OpaquePaintEvent);
  vertical_ = new QScrollBar(Qt::Vertical, this);
  horizontal_ = new QScrollBar(Qt::Horizontal, this);
  corner_ = new QWidget(this);
  corner_->setAutoFillBackground(true);
  for (QScrollBar* bar : {vertical_, horizontal_}) {
    // Keeps the keyboard focus off the bars, so the keys reach the form's own handler.
    bar->setFocusPolicy(Qt::NoFocus);
    connect(bar, &QScrollBar::valueChanged, this, [this] { update(); });
  }
  const TStandardPaletteScope palette;
  // Pages must be complete before ArrangePages walks them, as it builds the rectangles and the
  // canvas size once, here.
  CompletePagination(doc_);
  ArrangePages();
}

// Stacks the pages from top to bottom, then centres them once the widest is known. With a gap of
// 10, pages of 100 x 200 and 200 x 100 get the tops 10 and 220, a canvas of 220 x 330 and the left
// edges 60 and 10.
void TDocPreviewForm::ArrangePages() {
  const std::int32_t gap = PreviewPageMargin();
  const std::int32_t zoom = ViewOf(doc_).Zoom;
  pageRects_.clear();
  std::int32_t widest = 0;
  std::int32_t y = gap;
  for (TPage* page : Pages(doc_)) {
    page->UpdateViewRects();
    const QSize size(std::max(page->ViewRect.Width(), 1), std::max(page->ViewRect.Height(), 1));
    pageRects_.emplace_back(QPoint(0, y), size);
    widest = std::max(widest, size.width());
    y += size.height() + gap;
  }
  canvas_ = QSize(widest + 2 * gap, y);
  for (QRect& rect : pageRects_) rect.moveLeft((canvas_.width() - rect.width()) / 2);
  // One null image per rectangle: both vectors share the page index, and a null image means not
  // rendered yet.
  pageImages_.assign(pageRects_.size(), QImage());
  ViewOf(doc_).Zoom = zoom;
}

// Renders on first use and keeps the image as long as the form lives, so scrolling back costs
// nothing but memory grows with the pages seen. The index must be below the number of page
// rectangles.
const QImage& TDocPreviewForm::PageImage(std::size_t page) {
  if (pageImages_[page].isNull()) {
    pageImages_[page] = RenderPage(doc_, static_cast<std::int32_t>(page), ViewOf(doc_).Zoom);
  }
  return pageImages_[page];
}

void TDocPreviewForm::Start() {
  if (QScreen* screen = PreviewWindowScreen()) setGeometry(screen->availableGeometry());
  showMaximized();
}

// The strips for the bars are reserved even when nothing needs scrolling, so the view size does
// not depend on the content. For 3000 pixels of content in a view of 1000 the range is 0 to 2000,
// the page step 900 and the single step 50.
void TDocPreviewForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int across = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const QSize view(std::max(width() - across, 1), std::max(height() - across, 1));
  horizontal_->setGeometry(0, view.height(), view.width(), across);
  vertical_->setGeometry(view.width(), 0, across, view.height());
  corner_->setGeometry(view.width(), view.height(), across, across);
  const auto setUp = [](QScrollBar* bar, int content, int shown) {
    bar->setRange(0, std::max(content - shown, 0));
    bar->setPageStep(std::max(shown * 9 / 10, 1));
    bar->setSingleStep(std::max(shown / 20, 1));
  };
  setUp(horizontal_, canvas_.width(), view.width());
  setUp(vertical_, canvas_.height(), view.height());
}

void TDocPreviewForm::paintEvent(QPaintEvent*) {
  // The bars' positions, set in resizeEvent, mark the right and bottom edges of the view.
  const QSize view(std::max(vertical_->x(), 1), std::max(horizontal_->y(), 1));
  // Allocated in device pixels but painted in logical ones, which keeps pages placed correctly on
  // scaled screens.
  QImage buffer(view * devicePixelRatio(), QImage::Format_RGB32);
  buffer.setDevicePixelRatio(devicePixelRatio());
  QPainter painter(&buffer);
  painter.fillRect(QRect(QPoint(), view), PreviewPaletteColor(kColorInterpageSpace));
  // Pages narrower than the view stand in its middle.
  const int centring = std::max(0, (view.width() - canvas_.width()) / 2);
  const QPoint shift(centring - horizontal_->value(), -vertical_->value());
  for (std::size_t k = 0; k < pageRects_.size(); ++k) {
    const QRect place = pageRects_[k].translated(shift);
    // Rectangles are ordered by their top edge, so no later page can be visible either. Pages
    // above the view are skipped before PageImage is called, which spares rendering them.
    if (place.top() >= view.height()) break;
    if (!place.intersects(QRect(QPoint(), view))) continue;
    painter.fillRect(place, PreviewPaletteColor(kColorPageBackground));
    painter.drawImage(place.topLeft(), PageImage(k));
    painter.setPen(PreviewPaletteColor(kColorPageBorder));
    // The outline runs just outside the page: for a page covering x 10 to 109, the lines fall on 9
    // and 110, so the image is not overdrawn.
    painter.drawRect(place.adjusted(-1, -1, 0, 0));
  }
  painter.end();
  QPainter window(this);
  window.drawImage(0, 0, buffer);
}

void TDocPreviewForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageUp:
      vertical_->triggerAction(QAbstractSlider::SliderPageStepSub);
      return;
    case Qt::Key_PageDown:
      vertical_->triggerAction(QAbstractSlider::SliderPageStepAdd);
      return;
    case Qt::Key_Home:
      vertical_->setValue(vertical_->minimum());
      return;
    case Qt::Key_End:
      vertical_->setValue(vertical_->maximum());
      return;
    case Qt::Key_Up:
      vertical_->triggerAction(QAbstractSlider::SliderSingleStepSub);
      return;
    case Qt::Key_Down:
      vertical_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      return;
    case Qt::Key_Left:
      horizontal_->triggerAction(QAbstractSlider::SliderSingleStepSub);
      return;
    case Qt::Key_Right:
      horizontal_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      return;
    default:
      QDialog::keyPressEvent(event);  // Esc closes
  }
}

void TDocPreviewForm::mousePressEvent(QMouseEvent*) { close(); }

// Unlike the picture preview, this lets exceptions through to the caller.
void CreateDocPreviewForm(TDoc& document) {
  TDocPreviewForm form(document, PreviewMainWindow());
  form.setWindowModality(Qt::ApplicationModal);
  form.Start();
  form.exec();
}

}  // namespace qm
