/*
 * Answers what printers exist and what each can do, by asking Qt anew at each call, with nothing
 * kept between calls. A printer is passed around as its name and looked up again when its papers
 * or margins are wanted. Lengths leave here in twips, twenty to the point, with a paper's shorter
 * side as its width. The key stored in a listed paper lets PageSizeOf find the printer's own page
 * size again, and MinMargins relies on that before it reads the page layout.
 */
#include "dialogs/SystemPrinters.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QSizeF>
#include <QString>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Rounds to the nearest twip: 14.17 points are 283.4 twips and give 283.
std::int32_t Twips(qreal points) { return static_cast<std::int32_t>(std::lround(points * 20)); }

std::string StateText(QPrinter::PrinterState state) {
  switch (state) {
    case QPrinter::Idle: return "Ready";
    case QPrinter::Active: return "Printing";
    case QPrinter::Aborted: return "Stopped";
    case QPrinter::Error: return "Error";
  }
  return "";
}

TPrinterPaper PaperOf(const QPageSize& size) {
  const QSizeF points = size.size(QPageSize::Point);
  const std::int32_t width = Twips(points.width()), height = Twips(points.height());
  // The smaller side becomes the width, so a sheet reported as 792 x 612 points is stored as 12240
  // x 15840 twips. Orientation is passed separately.
  return {size.key().toStdString(), size.name().toStdString(), std::min(width, height),
          std::max(width, height)};
}

class TSystemPrinters final : public IPrinters {
 public:
  std::vector<TPrinterInfo> List() override {
    std::vector<TPrinterInfo> printers;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
      printers.push_back({info.printerName().toStdString(), StateText(info.state()),
                          info.makeAndModel().toStdString(), info.location().toStdString(),
                          info.description().toStdString()});
    }
    return printers;
  }

  std::string DefaultName() override { return QPrinterInfo::defaultPrinterName().toStdString(); }

  std::vector<TPrinterPaper> Papers(const std::string& printer) override {
    std::vector<TPrinterPaper> papers;
    for (const QPageSize& size : Info(printer).supportedPageSizes()) papers.push_back(PaperOf(size));
    return papers;
  }

  std::optional<TPrinterMargins> MinMargins(const std::string& printer, const TPrinterPaper& paper,
                                            bool landscape) override {
    const QPrinterInfo info = Info(printer);
    // A name that matches no printer gives a null info, and so no margins.
    if (info.isNull()) return std::nullopt;
    QPrinter device(info, QPrinter::HighResolution);
    if (!device.isValid()) return std::nullopt;
    // Size and orientation are set before the layout is read, because the least margins belong to
    // that paper as it is turned.
    device.setPageSize(PageSizeOf(info, paper));
    device.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageLayout layout = device.pageLayout();
    // Twips expects points, so the units change before the margins are read; the layout is a copy
    // and the device keeps its own.
    layout.setUnits(QPageLayout::Point);
    const QMarginsF least = layout.minimumMargins();
    return TPrinterMargins{Twips(least.left()), Twips(least.top()), Twips(least.right()),
                           Twips(least.bottom())};
  }

 private:
  static QPrinterInfo Info(const std::string& printer) {
    return QPrinterInfo::printerInfo(QString::fromStdString(printer));
  }
};

}  // namespace

std::unique_ptr<IPrinters> MakeSystemPrinters() { return std::make_unique<TSystemPrinters>(); }

QPageSize PageSizeOf(const QPrinterInfo& printer, const TPrinterPaper& paper) {
  if (!paper.key.empty()) {
    for (const QPageSize& size : printer.supportedPageSizes()) {
      if (size.key().toStdString() == paper.key) return size;
    }
  }
  // Dividing by 20.0 keeps fractions of a point: 11907 twips are 595.35 points.
  return QPageSize(QSizeF(paper.width / 20.0, paper.height / 20.0), QPageSize::Point, QString(),
                   QPageSize::ExactMatch);
}

}  // namespace qm
