// Showing a document or a picture without opening a document window: the
// previewer loads a file into a hidden document and paints its first page
// into a bitmap (file dialogs, the clip library, the table templates of the
// toolbar drop-downs), and pictures are drawn centred and reduced into a
// control.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>

class QPainter;
class QWidget;

namespace qm {

class TDoc;

// The format number with which Open detects the format from the file.
inline constexpr std::int32_t kPreviewDetectFormat = 7;

class TDocPreviewer {
 public:
  TDocPreviewer();
  ~TDocPreviewer();
  TDocPreviewer(const TDocPreviewer&) = delete;
  TDocPreviewer& operator=(const TDocPreviewer&) = delete;

  // Loads the file (POSIX path; a format number, or above 6 to detect it)
  // into a fresh hidden document, closing any earlier one first. Quiet: a
  // file another program holds is read without asking, a named format that
  // does not fit fails without a question. False keeps no document.
  bool Open(const std::u16string& fileName, std::int32_t format);
  // Paints the first page into the bitmap. Without fit the bitmap is made
  // the page's size at 100 % plus a margin (no larger than the screen);
  // with fit it keeps its size and the page is zoomed so that its text
  // width fills the bitmap's width. Nothing when no document is loaded.
  void RenderPage(QImage& bitmap, bool fit);
  // Frees the document, when one is loaded.
  void Close();

  bool Loaded() const { return doc_ != nullptr; }
  // Hands the loaded document over; the previewer is empty afterwards.
  std::unique_ptr<TDoc> Take() { return std::move(doc_); }
  TDoc* Doc() const { return doc_.get(); }

 private:
  std::unique_ptr<TDoc> doc_;
};

// The room around the page in a previewer's bitmap, on each side.
std::int32_t PreviewPageMargin();

// The first page of a file as a picture (the call the clip panel and the
// table-template drop-downs make): fit in a bitmap of `size`, or the page at
// 100 % when `size` is empty. A null image when the file does not open.
QImage PreviewFirstPage(const std::u16string& fileName, std::int32_t format, QSize size);

// The part of a rendered page that is not plain white paper (the whole
// width kept with `fullWidth`); the whole image when it is all paper.
QRect PreviewContentRect(const QImage& page, bool fullWidth = false);
// The colour of the paper in the document palette.
QColor PreviewPageColor();
// The colour around the pages in the document palette.
QColor PreviewSurroundColor();

// Fills the control's rectangle with its background colour and draws the
// picture into it: at its size and centred when it fits, else reduced by
// the whole-picture fit divisor (to at least 2 × 2 pixels) and centred;
// "(None)" centred for no picture or an empty one. For the control's
// paintEvent.
void DrawCentredPicture(QPainter& painter, const QImage* picture, const QWidget& control);

}  // namespace qm
