// The file dialogs' preview panel.
#include "ui/dialogs/FilePreviewPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "core/Files.h"
#include "core/TextLocalization.h"
#include "core/Twips.h"
#include "core/text/LocaleDateTime.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "formats/EncryptedDocument.h"
#include "layout/Boxes.h"
#include "layout/Pagination.h"
#include "layout/Pages.h"
#include "layout/ViewGeometry.h"
#include "output/PageImages.h"
#include "program/Templates.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/DocumentPreviewer.h"
#include "ui/windows/PreviewWindows.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// Loads the picked file and paints a small view of it for the file dialogs. ShowPreview decides
// whether a load is needed, LoadPicture or LoadDocument does it, and ShowState switches between
// the painted area and a "none" caption. A document is reshaped for the chosen mode, split by
// ArrangePages into page rectangles and rendered by PaintPreview as its pages come into view. The
// current file, the loaded flag and the mode steer this; reading an unchanged file again needs the
// flag cleared first.
Q_LOGGING_CATEGORY(lcFilePreview, "quilmere.window", QtInfoMsg)

constexpr std::int32_t kZoomGlyph = 1000000024;
// A readable preview is one tall page, so that the text runs on as in the
// normal view.
constexpr std::int32_t kTallPageTwips = kMaxTwips;
// The properties read as a list with the values in a column of their own.
constexpr std::int32_t kPropertyIndentTwips = 1728;
// Pages enough to fill any preview area many times over; a long document is
// not paginated to its end for a glance.
constexpr std::int32_t kMaxPreviewPages = 40;
constexpr int kPageGap = 8;  // around pages in the page-layout preview

QString ToQ(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Text as RTF: the specials escaped, everything beyond ASCII as \uN.
std::string RtfText(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      // A bare backslash or brace would be read as RTF control text and upset the groups around
      // the value.
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == u'\r' || c == u'\n' || c == u'\t') {
      // Becomes a space, so that a value with line breaks or tabs stays one paragraph in the value
      // column.
      out += ' ';
    } else if (c < 0x20) {
      continue;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // RTF takes the number as signed 16 bits: U+20AC gives 8364, U+FF01 gives -255. The "?"
      // stands in for readers without Unicode. A character beyond 16 bits is written as its two
      // surrogates.
      out += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?";
    }
  }
  return out;
}

// Every section gets the page of a preview: `width` × the tall page, with
// the same margin on every side.
void SetPreviewPages(TDoc& document, std::int32_t widthTwips, std::int32_t marginTwips) {
  for (const auto& section : document.Sections) {
    TPageParams& page = section->pageSetup;
    // Leaves at least 300 twips between the margins, even when the panel is so narrow that the
    // width passed in is tiny or negative.
    page.pageWidth = std::max(widthTwips, 2 * marginTwips + 300);
    page.pageHeight = kTallPageTwips;
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = marginTwips;
    page.headerDistance = page.footerDistance = 0;
  }
  // Comes after the loop, since a layout made for the old page sizes no longer fits.
  ResetLayout(document);
}

}  // namespace

// Builds the label and value pairs of the properties mode in the order shown. Empty values stay in
// the list, and LoadDocument prints a grey "none" for them. Plain text gets the creation date
// alone.
std::vector<TPreviewPropertyLine> PreviewPropertyLines(const TDocProps& props, bool plainText) {
  std::vector<TPreviewPropertyLine> lines;
  if (!plainText) {
    lines = {{kTxtPropTitle, props.Title},       {kTxtPropSubject, props.Subject},
             {kTxtPropAuthor, props.Author},     {kTxtPropManager, props.Manager},
             {kTxtPropCompany, props.Company},   {kTxtPropCategory, props.Category},
             {kTxtPropKeywords, props.Keywords}, {kTxtPropComment, props.Comments}};
  }
  lines.push_back({kTxtPropCreatedOn, props.Created != 0 ? FormatShortDateTime(props.Created)
                                                         : std::u16string()});
  if (plainText) return lines;
  // The change date and its author are left out for a document not changed since it was created,
  // where they would repeat the line above.
  if (props.Revised != 0 && props.Revised != props.Created) {
    lines.push_back({kTxtLastModifiedOn, FormatShortDateTime(props.Revised)});
    if (!props.LastAuthor.empty()) lines.push_back({kTxtLastModifiedBy, props.LastAuthor});
  }
  if (props.Revision >= 1)
    lines.push_back({kTxtPropRevisionNumber, Utf8ToUtf16(std::to_string(props.Revision))});
  return lines;
}

// Keeps mode as a reference, so the caller's byte must outlive the panel and follows the user's
// choice. The child widgets belong to their Qt parents; area_ must be initialised before the three
// widgets created inside it.
TFilePreviewPanel::TFilePreviewPanel(bool pictureMode, std::uint8_t& mode, QWidget* parent)
    : QWidget(parent),
      pictureMode_(pictureMode),
      mode_(mode),
      modeBox_(new QComboBox(this)),
      info_(new QLabel(this)),
      zoom_(new QToolButton(this)),
      area_(new QFrame(this)),
      areaCaption_(new QLabel(area_)),
      paintBox_(new QWidget(area_)),
      scrollBar_(new QScrollBar(Qt::Vertical, area_)),
      resized_(new QTimer(this)) {
  setObjectName(QStringLiteral("FilePreviewPanel"));
  modeBox_->setObjectName(QStringLiteral("PreviewModeBox"));
  info_->setObjectName(QStringLiteral("PreviewInfo"));
  zoom_->setObjectName(QStringLiteral("PreviewZoom"));
  area_->setObjectName(QStringLiteral("PreviewArea"));
  paintBox_->setObjectName(QStringLiteral("PreviewPaintBox"));
  scrollBar_->setObjectName(QStringLiteral("PreviewScrollBar"));
  // A remembered number beyond the last mode falls back to the readable preview, and the corrected
  // value goes back to the caller's byte.
  if (mode_ > kPreviewProperties) mode_ = kPreviewReadable;
  // One text holds the mode names, split at the carriage returns. An item's position is its mode
  // number, so the names must stand in the order of the modes.
  for (const QString& name : QString::fromStdString(UiText(kTxtNoPreviewReadablePreviewPage))
                                 .split('\r', Qt::SkipEmptyParts)) {
    modeBox_->addItem(name);
  }
  modeBox_->setCurrentIndex(mode_);
  modeBox_->setVisible(!pictureMode_);
  connect(modeBox_, &QComboBox::activated, this, [this](int chosen) { ModeChanged(chosen); });
  zoom_->setAutoRaise(true);
  zoom_->setFocusPolicy(Qt::NoFocus);
  zoom_->setToolTip(QString::fromStdString(UiText(kTxtPreviewHint)));
  const QImage glyph = CommandGlyphBitmap(kZoomGlyph);
  zoom_->setIcon(glyph.isNull() ? style()->standardIcon(QStyle::SP_FileDialogContentsView)
                                : QIcon(QPixmap::fromImage(glyph)));
  zoom_->hide();
  connect(zoom_, &QToolButton::clicked, this, [this] { OpenLargePreview(); });
  area_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  area_->setLineWidth(2);
  area_->setAutoFillBackground(true);
  areaCaption_->setAlignment(Qt::AlignCenter);
  // Qt no longer clears the box before a paint, so PaintPreview has to cover its whole area.
  paintBox_->setAttribute(Qt::WA_OpaquePaintEvent);
  // Lets the panel paint the plain child widget and handle its mouse events without a widget class
  // of its own.
  paintBox_->installEventFilter(this);
  paintBox_->hide();
  scrollBar_->hide();
  connect(scrollBar_, &QScrollBar::valueChanged, paintBox_, [this] { paintBox_->update(); });
  resized_->setSingleShot(true);
  // Starting a running timer begins its 200 ms again, so a drag leads to one reload after the last
  // change of size.
  resized_->setInterval(200);
  connect(resized_, &QTimer::timeout, this, [this] {
    if (!loaded_ || currentFile_.empty()) return;
    // Without this, ShowPreview would take the unchanged file as done and skip the new layout.
    loaded_ = false;
    ShowPreview(currentFile_);
  });
  // Must precede ShowState, which works from the paint box's geometry.
  LayOut();
  ShowState();
}

TFilePreviewPanel::~TFilePreviewPanel() = default;

QString TFilePreviewPanel::AreaCaption() const { return areaCaption_->text(); }

void TFilePreviewPanel::resizeEvent(QResizeEvent*) {
  // Measured before LayOut moves the area, so that the test below can tell whether the space for
  // the preview really changed.
  const QSize before = TargetSize();
  LayOut();
  // A new size lays the document out again for the new width, once the
  // user has stopped dragging the dialog's edge.
  if (loaded_ && TargetSize() != before && !currentFile_.empty()) resized_->start();
}

void TFilePreviewPanel::LayOut() {
  const int button = ScaleByUIFont(26);
  const int top = button + 4;
  // At normal scale, a panel 160 pixels wide leaves 160 - 26 - 4 = 130 for the box, less than its
  // preferred 140. It gets at least 40.
  modeBox_->setGeometry(0, 2, std::min(ScaleByUIFont(140), std::max(width() - button - 4, 40)),
                        button - 4);
  info_->setGeometry(0, 0, std::max(width() - button - 4, 0), button);
  zoom_->setGeometry(width() - button, 0, button, button);
  area_->setGeometry(0, top, width(), std::max(height() - top, 0));
  const QRect inner = area_->contentsRect();
  const int bar = scrollBar_->sizeHint().width();
  areaCaption_->setGeometry(inner);
  // The scroll bar's width is set aside even while the bar is hidden, so the paint box keeps its
  // width when the bar comes and goes.
  paintBox_->setGeometry(inner.x(), inner.y(), std::max(inner.width() - bar, 0), inner.height());
  // QRect's right edge is its last pixel, hence the + 1: an area from 2 to 101 with a bar of 16
  // puts the bar at 86 to 101.
  scrollBar_->setGeometry(inner.right() - bar + 1, inner.y(), bar, inner.height());
}

// The space inside the frame less 2 pixels on each side. LoadDocument fits pages to it, and
// resizeEvent compares it to see whether a reload is due.
QSize TFilePreviewPanel::TargetSize() const {
  return area_->contentsRect().size().shrunkBy(QMargins(2, 2, 2, 2));
}

// Drops the loaded content and the file name together, so that the next ShowPreview loads even the
// same file afresh.
void TFilePreviewPanel::Forget() {
  preview_.reset();
  picture_ = QImage();
  pageRects_.clear();
  pageImages_.clear();
  currentFile_.clear();
  loaded_ = false;
  ShowState();
}

// Makes the file current and loads it where needed. A call that arrives during a load is dropped.
// The load is skipped for an empty name, in the no-preview mode, and for the same file, compared
// without regard to case, while it is loaded and still exists. A loaded file that has vanished is
// tried again and fails, which brings up the "none" caption.
void TFilePreviewPanel::ShowPreview(const std::u16string& fileName) {
  if (busy_) return;
  busy_ = true;
  const bool exists = !fileName.empty() && QFileInfo::exists(ToQ(fileName));
  const bool same = !fileName.empty() && ToQ(fileName).compare(ToQ(currentFile_),
                                                               Qt::CaseInsensitive) == 0;
  if (fileName.empty()) loaded_ = false;
  const bool skip = (!pictureMode_ && Mode() == kPreviewNone) || fileName.empty() ||
                    (same && loaded_ && exists);
  if (!skip) {
    loaded_ = pictureMode_ ? LoadPicture(fileName) : LoadDocument(fileName);
  }
  if (!skip && loaded_) {
    qCDebug(lcFilePreview).noquote() << "file preview:" << ToQ(fileName) << "mode" << Mode();
  }
  // Stored even when nothing was loaded, so that ModeChanged can load this file once a mode with a
  // preview is chosen. ShowState also reads it for the file size.
  currentFile_ = fileName;
  if (pictureMode_ && loaded_ && pictureArea_ != TargetSize()) pictureArea_ = TargetSize();
  ShowState();
  busy_ = false;
}

bool TFilePreviewPanel::LoadPicture(const std::u16string& fileName) {
  // Cleared first, so that a missing or unreadable file leaves a null image, which the return
  // value reports as a failure.
  picture_ = QImage();
  if (QFileInfo(ToQ(fileName)).isFile()) picture_.load(ToQ(fileName));
  return !picture_.isNull();
}

// Opens the file, reshapes it for the mode and hands it to ArrangePages. The old preview goes
// first, so a failure on the way leaves no document of another file behind. True means that at
// least one page can be shown.
bool TFilePreviewPanel::LoadDocument(const std::u16string& fileName) {
  preview_.reset();
  pageRects_.clear();
  pageImages_.clear();
  const QFileInfo info(ToQ(fileName));
  // A folder, a link to one, or a pattern typed into the name box is no file.
  if (!info.isFile() || fileName.find_first_of(u"*?") != std::u16string::npos) return false;
  previewFormat_ = loadFormat ? loadFormat() : kPreviewDetectFormat;
  TDocPreviewer loader;
  if (!loader.Open(fileName, previewFormat_)) return false;
  std::unique_ptr<TDoc> document = loader.Take();
  // The format actually found replaces the requested one, so the large preview opens the file with
  // it instead of detecting again.
  previewFormat_ = document->Format;
  // Done before the properties mode replaces the document, since the password belongs to the
  // original. TExOpenDialog drops it unless the user opens this very file.
  if (!document->Password.empty()) CachePreviewPassword(fileName, document->Password);
  const QSize target = TargetSize();
  const int bar = scrollBar_->sizeHint().width();
  switch (Mode()) {
    case kPreviewReadable: {
      const std::int32_t width = (target.width() - bar - 20) * kTwipsPerPixel;
      // Pictures are reduced, never enlarged, to the width of the text.
      for (const auto& shape : document->Shapes) shape->FitInto(width, kTallPageTwips);
      SetPreviewPages(*document, width, 0);
      zoomPercent_ = 100;
      break;
    }
    case kPreviewPageLayout: {
      const TPageParams& page = document->Sections.front()->pageSetup;
      const int pageWidth = std::max(TwipsToPixels(page.pageWidth, kScreenDpi), 1);
      const int pageHeight = std::max(TwipsToPixels(page.pageHeight, kScreenDpi), 1);
      const int width = std::max(target.width() - bar - 2 * kPageGap, 10);
      const int height = std::max(target.height() - 2 * kPageGap, 10);
      // The smaller percentage wins, so that a whole page fits. With 400 × 300 pixels free and a
      // page of 794 × 1123, the width allows 50 and the height 26, so 26 is used. The first
      // section's page sets the zoom for the whole document.
      zoomPercent_ = std::clamp(std::min(width * 100 / pageWidth, height * 100 / pageHeight),
                                kMinZoom, kMaxZoom);
      break;
    }
    case kPreviewProperties: {
      const bool plainText = document->Format == kFormatTXT;
      const std::int32_t pageWidth = (target.width() - bar - 6) * kTwipsPerPixel;
      // A narrow panel keeps half its width for the values.
      const std::int32_t indent =
          std::min(kPropertyIndentTwips, (pageWidth - 14 * kTwipsPerPixel) / 2);
      // Colour 1 is the dark blue of the labels, colour 2 the grey of the "none" text.
      std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 " +
                        RtfText(QApplication::font().family().toStdU16String()) +
                        ";}}{\\colortbl;\\red0\\green0\\blue128;\\red192\\green192\\blue192;}";
      for (const TPreviewPropertyLine& line : PreviewPropertyLines(document->Props, plainText)) {
        // The negative first-line indent cancels the left indent, so the label starts at the
        // margin. The tab then leads to the indent, where wrapped lines of a long value start too.
        rtf += "\\pard\\li" + std::to_string(indent) + "\\fi-" + std::to_string(indent) +
               "\\tx" + std::to_string(indent) + "\\f0\\fs18{\\b\\cf1 " +
               RtfText(Utf8ToUtf16(UiText(line.label))) + "}\\tab ";
        rtf += line.value.empty() ? "{\\cf2 " + UiText(kTxtNoneInParens) + "}"
                                  : RtfText(line.value);
        rtf += "\\par\\par\n";
      }
      rtf += "}";
      auto properties = std::make_unique<TDoc>();
      if (!LoadFromMemory(*properties, rtf)) return false;
      // Carried over from the real file, since the document generated from the RTF takes its place
      // on the next lines.
      properties->Props = document->Props;
      properties->Format = document->Format;
      SetPreviewPages(*properties, pageWidth, 7 * kTwipsPerPixel);
      document = std::move(properties);
      zoomPercent_ = 100;
      break;
    }
    default:
      return false;
  }
  // ArrangePages works on preview_, so the document has to be handed over first.
  preview_ = std::move(document);
  ArrangePages();
  return !pageRects_.empty();
}

// Stacks the pages from the top in unscrolled paint box coordinates. With a gap of 8, two pages
// 300 high start at 8 and 316 in the page-layout mode; in the other modes they follow each other
// from 0 without a gap.
void TFilePreviewPanel::ArrangePages() {
  pageRects_.clear();
  pageImages_.clear();
  TDoc& document = *preview_;
  Paginate(document, 0, kMaxPreviewPages - 1);
  const int count = std::min(PageCount(document), kMaxPreviewPages);
  // The zoom must be in place before UpdateViewRects works out the size of each page.
  ViewOf(document).Zoom = zoomPercent_;
  const bool layout = Mode() == kPreviewPageLayout;
  int y = layout ? kPageGap : 0;
  for (int i = 0; i < count; ++i) {
    TPage& page = *Pages(document)[static_cast<std::size_t>(i)];
    page.UpdateViewRects();
    const QSize size(std::max(page.ViewRect.Width(), 1), std::max(page.ViewRect.Height(), 1));
    // Centres the page; one wider than the box starts at the gap instead of at a negative
    // position.
    const int x = layout ? std::max((paintBox_->width() - size.width()) / 2, kPageGap) : 0;
    pageRects_.emplace_back(QPoint(x, y), size);
    y += size.height() + (layout ? kPageGap : 0);
  }
  // Fills the list with null images, which PaintPreview takes as not rendered yet.
  pageImages_.resize(pageRects_.size());
}

// Brings the widgets in line with loaded_ and the mode. Pictures ignore the mode. A shown file
// starts at the top again, as the scroll position is reset on every such call.
void TFilePreviewPanel::ShowState() {
  const bool shown = loaded_ && (Mode() != kPreviewNone || pictureMode_);
  QPalette palette = area_->palette();
  if (shown) {
    // Hidden for the properties, for which OpenLargePreview has nothing to open.
    zoom_->setVisible(pictureMode_ || Mode() != kPreviewProperties);
    if (pictureMode_) {
      info_->setText(QString::fromStdString(
          FormatUiText(kTxtPictureInfoSize, picture_.width(), picture_.height(),
                       Utf16ToUtf8(FileSizeTextByName(currentFile_)))));
    }
    areaCaption_->clear();
    areaCaption_->hide();
    if (!pictureMode_) palette.setColor(QPalette::Window, PreviewPageColor());
    paintBox_->show();
    const int height = paintBox_->height();
    const int total = pageRects_.empty() ? 0 : pageRects_.back().bottom() + 1;
    // Pages 900 pixels high in a box of 400 scroll from 0 to 500; pages that fit give an empty
    // range.
    scrollBar_->setRange(0, std::max(total - height, 0));
    scrollBar_->setValue(0);
    scrollBar_->setSingleStep(std::max(height * 5 / 100, 1));
    scrollBar_->setPageStep(std::max(height * 90 / 100, 1));
    scrollBar_->setVisible(!pictureMode_);
    paintBox_->update();
  } else {
    info_->clear();
    zoom_->hide();
    areaCaption_->setText(QString::fromStdString(UiText(kTxtNoneInParens)));
    areaCaption_->show();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    paintBox_->hide();
    scrollBar_->hide();
  }
  area_->setPalette(palette);
}

void TFilePreviewPanel::ModeChanged(int mode) {
  if (mode < kPreviewNone || mode > kPreviewProperties) return;
  // Another mode needs the document laid out anew, so the flag is cleared to get past
  // ShowPreview's skip; choosing the same mode again keeps what is loaded.
  if (mode != mode_) loaded_ = false;
  mode_ = static_cast<std::uint8_t>(mode);
  // Matters when the mode is set by program. Setting the index does not emit activated, so this
  // method is not entered again.
  if (modeBox_->currentIndex() != mode) modeBox_->setCurrentIndex(mode);
  ShowPreview(currentFile_);
  if (mode == kPreviewReadable || mode == kPreviewPageLayout) scrollBar_->setFocus();
}

void TFilePreviewPanel::OpenLargePreview() {
  if (!loaded_) return;
  if (pictureMode_) {
    ShowPicturePreview(picture_, currentFile_, true);
    return;
  }
  if (Mode() == kPreviewProperties) return;
  TDocPreviewer full;
  // Opened afresh from the file, because the small preview's copy may have changed pages, reduced
  // pictures or hold just the property list.
  if (!full.Open(currentFile_, previewFormat_)) return;
  TDoc& document = *full.Doc();
  if (!document.Password.empty()) CachePreviewPassword(currentFile_, document.Password);
  ViewOf(document).Zoom = 100;
  CreateDocPreviewForm(document);
}

bool TFilePreviewPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == paintBox_) {
    if (event->type() == QEvent::Paint) {
      QPainter painter(paintBox_);
      PaintPreview(painter);
      // Tells Qt that the painting is done, so the plain widget does not handle the event again.
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress) scrollBar_->setFocus();
    if (event->type() == QEvent::MouseButtonDblClick) OpenLargePreview();
    if (event->type() == QEvent::Wheel) {
      // The scroll bar handles the wheel with its own steps, and its valueChanged signal repaints
      // the box.
      QApplication::sendEvent(scrollBar_, event);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFilePreviewPanel::PaintPreview(QPainter& painter) {
  if (pictureMode_) {
    DrawCentredPicture(painter, picture_.isNull() ? nullptr : &picture_, *paintBox_);
    return;
  }
  const bool layout = Mode() == kPreviewPageLayout;
  const QColor paper = PreviewPageColor();
  // Comes before the early return, so that the opaque box is filled even without a document.
  painter.fillRect(paintBox_->rect(), layout ? PreviewSurroundColor() : paper);
  if (!preview_ || Mode() == kPreviewNone) return;
  const int scroll = scrollBar_->value();
  const qreal ratio = paintBox_->devicePixelRatioF();
  for (std::size_t i = 0; i < pageRects_.size(); ++i) {
    const QRect rect = pageRects_[i].translated(0, -scroll);
    // The rectangles run from top to bottom, so no later page can be visible once one starts below
    // the box.
    if (rect.top() >= paintBox_->height()) break;
    if (rect.bottom() < 0) continue;
    if (layout) {
      painter.fillRect(rect, paper);
      painter.setPen(Qt::black);
      // An outline one pixel wide reaches one pixel past the rectangle's size, so this shift puts
      // it just outside the page on its four sides and the page image drawn next does not cover
      // it.
      painter.drawRect(rect.adjusted(-1, -1, 0, 0));
    }
    QImage& image = pageImages_[i];
    // A page is rendered the first time it is visible and kept for later scrolling, until
    // ArrangePages or Forget clears the list.
    if (image.isNull()) {
      // Rendered at the screen's pixel density, so that it is sharp at 200 %.
      image = RenderPage(*preview_, static_cast<std::int32_t>(i),
                         std::clamp(static_cast<std::int32_t>(zoomPercent_ * ratio), kMinZoom,
                                    kMaxZoom));
      // On a screen of ratio 2, a page at zoom 100 is rendered at 200; this makes the painter draw
      // it at its logical size instead of twice as large.
      image.setDevicePixelRatio(ratio);
    }
    painter.drawImage(rect.topLeft(), image);
  }
}

}  // namespace qm
