/*
 * Prints page sides through one QPrinter and the QPainter drawing on it. StartJob only names the
 * job; the painter begins with the first side, and each later side asks for a new page instead.
 * PlacePage and DrawCutLines then draw on the side just started, turning twips into device pixels.
 * EndJob finishes the painter, and AbortJob, which the destructor also runs, drops a job still
 * active.
 */
#include "ui/windows/PrinterSheetSink.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>

#include <algorithm>

#include "platform/gui/QtCanvas.h"

namespace qm {

TPrinterSheetSink::TPrinterSheetSink(const std::string& printerName)
    : name_(printerName),
      printer_(QPrinterInfo::printerInfo(QString::fromStdString(printerName)),
               QPrinter::HighResolution) {
  printer_.setFullPage(true);
  // Copies and pages a side are the program's: the system adds none.
  printer_.setCopyCount(1);
}

TPrinterSheetSink::~TPrinterSheetSink() { AbortJob(); }

bool TPrinterSheetSink::Valid() const {
  // A QPrinter can be valid while standing for another printer than the one asked for, so the
  // names are compared too.
  return printer_.isValid() && printer_.printerName() == QString::fromStdString(name_);
}

bool TPrinterSheetSink::StartJob(const std::string& documentName) {
  if (!Valid()) return false;
  printer_.setDocName(QString::fromStdString(documentName));
  firstSide_ = true;
  return true;
}

namespace {

QPageLayout LayoutOf(const TSheetPaper& paper) {
  // The page size is always given upright and the orientation turns it. At 20 twips a point, a
  // landscape paper of 15840 by 12240 twips becomes a 612 by 792 point size with Landscape.
  const auto [shorter, longer] = std::minmax(paper.widthTw, paper.heightTw);
  return QPageLayout(QPageSize(QSizeF(shorter / 20.0, longer / 20.0), QPageSize::Point),
                     paper.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

}  // namespace

TSheetMargins TPrinterSheetSink::MinimumMargins(const TSheetPaper& paper) const {
  // The layout must not change under a running painter, so during a job the answer is zero
  // margins.
  if (!Valid() || device_.isActive() || !printer_.setPageLayout(LayoutOf(paper))) return {};
  QPageLayout layout = printer_.pageLayout();
  layout.setUnits(QPageLayout::Point);
  const QMarginsF points = layout.minimumMargins();
  // The added half rounds to the nearest twip: 14.17 points give 283.4, then 283.9, cut to 283.
  const auto twips = [](qreal value) { return static_cast<std::int32_t>(value * 20 + 0.5); };
  return {twips(points.left()), twips(points.top()), twips(points.right()), twips(points.bottom())};
}

bool TPrinterSheetSink::StartSide(const TSheetPaper& paper) {
  if (!printer_.setPageLayout(LayoutOf(paper))) return false;
  if (firstSide_) {
    // Cleared before the painter begins: if that fails, EndJob still reaches device_.end() and
    // reports the failure, not an empty job.
    firstSide_ = false;
    if (!device_.begin(&printer_)) return false;
  } else if (!printer_.newPage()) {
    return false;
  }
  return printer_.printerState() != QPrinter::Error;
}

void TPrinterSheetSink::PlacePage(std::int32_t page, const TSheetRect& rect, bool turned) {
  if (!painter_ || !device_.isActive()) return;
  const TBoxRect extent = painter_->PageExtent(page);
  // An empty extent would make the scale below divide by zero.
  if (extent.Width() <= 0 || extent.Height() <= 0) return;
  device_.save();
  device_.translate(ToDevice(rect.left), ToDevice(rect.top));
  const double across = ToDevice(rect.width);
  if (turned) {
    // A quarter turn counter-clockwise: the page's top along the left edge.
    const double scale = across / extent.Height();
    // The origin moves to the lower left corner, because after the turn the page's x runs up the
    // sheet and its y runs right. The page's height therefore fills the rectangle's width.
    device_.translate(0, ToDevice(rect.height));
    device_.rotate(-90);
    device_.scale(scale, scale);
  } else {
    const double scale = across / extent.Width();
    device_.scale(scale, scale);
  }
  // The clip is set after scaling, so it is in the page's own units and keeps drawing inside the
  // page.
  device_.setClipRect(QRect(0, 0, extent.Width(), extent.Height()));
  platform::TQtCanvas canvas(device_, QRect(0, 0, extent.Width(), extent.Height()));
  painter_->PaintPage(page, canvas);
  device_.restore();
}

void TPrinterSheetSink::DrawCutLines(const std::vector<TCutLine>& lines) {
  if (!device_.isActive()) return;
  device_.save();
  // Black dots: printers have no inverting ink.
  QPen pen(Qt::black, std::max(1.0, ToDevice(12)), Qt::DotLine);
  // The pen is 12 twips wide, 5 pixels at 600 dpi, and at least one pixel on a coarse device.
  device_.setPen(pen);
  for (const TCutLine& line : lines)
    device_.drawLine(QPointF(ToDevice(line.x0), ToDevice(line.y0)),
                     QPointF(ToDevice(line.x1), ToDevice(line.y1)));
  device_.restore();
}

bool TPrinterSheetSink::EndSide() { return printer_.printerState() != QPrinter::Error; }

bool TPrinterSheetSink::EndJob() {
  if (firstSide_) return true;  // a job with no side
  const bool ended = device_.end();
  return ended && printer_.printerState() != QPrinter::Error;
}

void TPrinterSheetSink::AbortJob() {
  if (!device_.isActive()) return;
  // The abort comes first: ending the painter on its own would complete the job.
  printer_.abort();
  device_.end();
}

}  // namespace qm
