/*
 * Prints a document, or its envelope pages, on a printer or into a PDF file. A request brings
 * fields and pagination up to date, gets a print choice from a dialog or a named printer, and
 * picks the document itself or a laid-out copy of the selection. An empty printer name in the
 * choice selects the PDF route; otherwise the page scale comes from the printer's resolution.
 * While pages are produced, a scope object disables the main window and holds a picture of it,
 * which other windows paint through PaintPrintSnapshot. Messages about the outcome come after that
 * scope has ended.
 */
#include "ui/windows/PrintCommand.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QPageSize>
#include <QPrinterInfo>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>

#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Sections.h"
#include "editing/ClippyBank.h"
#include "editing/Envelopes.h"
#include "editing/FieldUpdate.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "output/print/PagePainter.h"
#include "output/print/PdfSheetSink.h"
#include "output/print/PrintChoice.h"
#include "output/print/PrintPaths.h"
#include "output/print/Printers.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EnvelopeCommands.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/PrinterSheetSink.h"

namespace qm {
namespace {

// Pages for a PDF are painted at five times the screen's scale: glyphs
// placed to a fifth of a pixel, as the PDF export does.
constexpr std::int32_t kPdfZoom = 500;
// The message "print the attached envelopes too?" among the optional ones.
constexpr int kMessageAttachedEnvelopes = 13;
// Run by PrintDocument after the user agrees to print the attached envelopes too.
constexpr std::int32_t kCmdEnvelopesOfPrint = 1200;
constexpr char kEnvelopeJobName[] = "Quilmere - Envelopes";

Q_LOGGING_CATEGORY(lcPrint, "quilmere.print", QtInfoMsg)

bool& PrintingFlag() {
  static bool printing = false;
  return printing;
}

QPixmap& PrintSnapshot() {
  static QPixmap snapshot;
  return snapshot;
}

// The main window as it looked is what its windows show while printing
// lays the document out at the printer's scale; the window is disabled.
class TPrintingScope {
 public:
  // The order matters: the picture is taken while the window is still enabled and before the flag
  // rises, or it would show disabled controls or widgets that already paint from the snapshot. The
  // flag is not a counter, so scopes must not nest: the inner one would clear it for the outer.
  TPrintingScope() {
    if (TMainWindow* window = MainWindow()) {
      PrintSnapshot() = window->grab();
      window->setEnabled(false);
    }
    PrintingFlag() = true;
  }
  // The flag falls before update() is called, so the repaint that follows draws the real content
  // again.
  ~TPrintingScope() {
    PrintingFlag() = false;
    PrintSnapshot() = QPixmap();
    if (TMainWindow* window = MainWindow()) {
      window->setEnabled(true);
      window->update();
    }
  }
  TPrintingScope(const TPrintingScope&) = delete;
  TPrintingScope& operator=(const TPrintingScope&) = delete;
};

std::string FileNameOnly(const std::u16string& path) {
  return std::filesystem::path(Utf16ToUtf8(path)).filename().string();
}

// The named printer (the default one when none is named) with the
// program's defaults; on a system without printers, a PDF file beside the
// document. Nullopt for a name the system does not know: nobody may be
// there to answer a message, so the log says why.
std::optional<TPrintChoice> NamedPrinterChoice(const TDoc& document, const std::string& name) {
  TPrintChoice choice;
  const QStringList printers = QPrinterInfo::availablePrinterNames();
  // Without printers the requested name is not looked at. The printer name stays empty, which is
  // what sends PrintOn to the PDF route.
  if (printers.isEmpty()) {
    choice.printer.outputFile = PdfBesideDocument(document.FileName);
    qCInfo(lcPrint).noquote() << "no printer on the system: printing to"
                              << QString::fromStdString(choice.printer.outputFile);
    return choice;
  }
  choice.printer.printerName =
      !name.empty() ? name : QPrinterInfo::defaultPrinterName().toStdString();
  // Also catches a system that has printers but no default one, since the name is then empty.
  if (!printers.contains(QString::fromStdString(choice.printer.printerName))) {
    qCWarning(lcPrint).noquote() << "no printer named"
                                 << QString::fromStdString(choice.printer.printerName);
    return std::nullopt;
  }
  return choice;
}

// The device is named: with several printers, which one refused matters.
void ShowFailure(const std::string& device) {
  std::string text = UiText(kTxtCannotInitializePrinter);
  if (!device.empty()) text += "\r\r" + device;
  UserInterface().MessageBox(text, TMsgKind::kError, kBtnOK);
}

// Prints the list of the document's pages on the device the choice names.
TPrintResult PrintOn(TDoc& printed, const TPrintChoice& choice, std::int32_t envelopePages,
                     std::string& device) {
  const std::string name = FileNameOnly(printed.FileName);
  const auto run = [&](ISheetSink& sink, const std::vector<TPrintPage>& pages) {
    // Envelope pages are counted off the end: of 12 pages with 2 envelope pages, the list is built
    // from the first 10.
    const std::int32_t before = static_cast<std::int32_t>(pages.size()) - envelopePages;
    const std::vector<std::int32_t> list =
        ExpandPrintList(choice.selectionOnly ? std::vector<TPageRange>{} : choice.ranges,
                        choice.which, choice.reverse, before);
    UserInterface().ProgressStart(UiText(kTxtPrinting),
                                  static_cast<std::int64_t>(list.size()) * choice.copies);
    // Slots count on across jobs and copies, as the maximum does.
    std::int64_t done = 0;
    std::int32_t last = 0;
    const TPrintResult result =
        RunPrintPaths(sink, pages, list, choice, name, [&](std::int32_t slots) {
          // The reported count starts again with a new run, and a drop marks that. Reports of 1,
          // 2, 3, 1, 2 give totals of 1, 2, 3, 4, 5; the value after a drop is added in full.
          done += slots >= last ? slots - last : slots;
          last = slots;
          UserInterface().ProgressStep(done);
        });
    UserInterface().ProgressEnd(result.outcome == TPrintOutcome::kPrinted);
    return result;
  };
  if (choice.printer.printerName.empty()) {
    // Set before anything can fail, so that the caller can name the device in its message. The
    // printer route does the same.
    device = choice.printer.outputFile;
    TDocumentPagePainter painter(printed, kPdfZoom);
    const std::vector<TPrintPage> pages = painter.PrintPages();
    TPdfSheetSink sink(painter, choice.printer.outputFile);
    return run(sink, pages);
  }
  device = choice.printer.printerName;
  // The sink comes first because the painter's scale needs the printer's resolution; the painter
  // is then handed to the sink, before any page is printed.
  TPrinterSheetSink sink(choice.printer.printerName);
  if (!sink.Valid()) return {TPrintOutcome::kFailed, false};
  // The scale in percent of the document's own resolution: 600 dpi against 96 gives 625. The lower
  // bound of 1 prevents a division by zero.
  TDocumentPagePainter painter(printed, sink.Resolution() * 100 / std::max(printed.DpiY, 1));
  sink.SetPagePainter(&painter);
  const std::vector<TPrintPage> pages = painter.PrintPages();
  return run(sink, pages);
}

// The printer's paper when none of its papers has the envelope's size.
std::optional<TSheetPaper> PaperUnlessEnvelopeSize(const std::string& printerName,
                                                   const TPrintPage& envelope) {
  const TPrinterPaper fitting =
      PrinterPaperFor(Printers().Papers(printerName), envelope.widthTw, envelope.heightTw);
  // A paper that fits needs no substitute. Nullopt is also returned below when the printer's
  // default page size is unknown.
  if (!fitting.key.empty()) return std::nullopt;
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printerName));
  const QSizeF points = info.defaultPageSize().size(QPageSize::Point);
  if (points.isEmpty()) return std::nullopt;
  // A point is 20 twips, and adding 0.5 rounds to the nearest: 595 x 842 points become 11900 x
  // 16840.
  return TSheetPaper{static_cast<std::int32_t>(points.width() * 20 + 0.5),
                     static_cast<std::int32_t>(points.height() * 20 + 0.5), false};
}

// The job description is taken by value because the printer route fills in its paper here, without
// touching the caller's copy.
TPrintResult PrintEnvelopesOn(TDoc& document, TEnvelopePrint print, const TPrintChoice& choice,
                              std::string& device) {
  if (choice.printer.printerName.empty()) {
    device = choice.printer.outputFile;
    TDocumentPagePainter painter(document, kPdfZoom);
    const std::vector<TPrintPage> pages = painter.PrintPages();
    TPdfSheetSink sink(painter, choice.printer.outputFile);
    return PrintEnvelopePages(sink, pages, print, kEnvelopeJobName);
  }
  device = choice.printer.printerName;
  TPrinterSheetSink sink(choice.printer.printerName);
  if (!sink.Valid()) return {TPrintOutcome::kFailed, false};
  TDocumentPagePainter painter(document, sink.Resolution() * 100 / std::max(document.DpiY, 1));
  sink.SetPagePainter(&painter);
  const std::vector<TPrintPage> pages = painter.PrintPages();
  // The first envelope stands for the whole job when the paper is chosen. The check guards the
  // index against an empty list and against a page past the end.
  if (!print.pages.empty() && print.pages.front() < static_cast<std::int32_t>(pages.size())) {
    print.printerPaper = PaperUnlessEnvelopeSize(
        choice.printer.printerName, pages[static_cast<std::size_t>(print.pages.front())]);
  }
  return PrintEnvelopePages(sink, pages, print, kEnvelopeJobName);
}

}  // namespace

bool PrintEnvelopes(TDoc& document, const std::vector<std::int32_t>& pages,
                    const TPrintChoice& choice, const TEnvelopeFeed& feed) {
  TEnvelopePrint print;
  print.pages = pages;
  print.copies = choice.copies;
  print.collate = choice.collate;
  print.feed = feed;
  std::string device;
  TPrintResult result;
  {
    // The block ends the scope before ShowFailure, so the main window is enabled again when the
    // message appears.
    const TPrintingScope printing;
    result = PrintEnvelopesOn(document, print, choice, device);
  }
  if (result.outcome == TPrintOutcome::kPrinted) return true;
  ShowFailure(device);
  return false;
}

bool PrintingInProgress() { return PrintingFlag(); }

// Returns true during printing even if nothing was drawn, because the caller must not paint a
// document laid out at the printer's scale. The source rectangle is in device pixels: at a ratio
// of 2, a widget at (100, 50) copies from (200, 100).
bool PaintPrintSnapshot(QWidget& widget, QPainter& painter) {
  if (!PrintingFlag()) return false;
  TMainWindow* window = MainWindow();
  if (window && !PrintSnapshot().isNull() && window->isAncestorOf(&widget)) {
    const QPoint place = widget.mapTo(window, QPoint(0, 0));
    const qreal ratio = PrintSnapshot().devicePixelRatio();
    painter.drawPixmap(QPoint(0, 0), PrintSnapshot(), QRect(place * ratio, widget.size() * ratio));
  }
  return true;
}

// For letter.doc this tries letter.pdf, then the numbered names from 2 upwards until one is free.
// Each number is applied to the plain path, so numbers do not pile up. An unnamed document gives
// Document.pdf in the current directory.
std::string PdfBesideDocument(const std::u16string& documentPath) {
  std::filesystem::path path(Utf16ToUtf8(documentPath));
  if (path.empty()) path = "Document";
  path.replace_extension(".pdf");
  std::string candidate = path.string();
  for (std::int32_t job = 2; std::filesystem::exists(candidate); ++job)
    candidate = NumberedJobPath(path.string(), job);
  return candidate;
}

// Returns true once the document itself has printed, whatever becomes of the envelopes afterwards.
// A cancelled choice, an unknown printer or a refused job gives false.
bool PrintDocument(TDoc& document, const TPrintRequestSwitches& switches) {
  // Fields come before pagination because their new text can move page breaks, and the envelope
  // count is read from the finished pages.
  UpdateFieldsForPrinting(document);
  CompletePagination(document);
  const std::int32_t envelopePages = EnvelopePageCount(document);

  std::optional<TPrintChoice> choice;
  if (switches.namedPrinter) {
    choice = NamedPrinterChoice(document, switches.printerName);
  } else {
    TPrintDialogRequest request;
    request.pageCount = PageCount(document) - envelopePages;
    request.envelopePageCount = envelopePages;
    // The caret's page; none when it stands on an envelope page.
    const std::int32_t caretPage = PageOfPosition(document, document.Caret).value_or(-1);
    // Main pages come first, so with 10 of them the index 10 is already an envelope page and
    // becomes -1.
    request.currentPage = caretPage < request.pageCount ? caretPage : -1;
    // Page 0 has to be a main page for its section's size to be meaningful, so a document of
    // envelopes alone leaves the size at its defaults.
    if (request.pageCount > 0) {
      const TPageParams& first = document.SectionOfPage(0).pageSetup;
      request.pageWidth = first.pageWidth;
      request.pageHeight = first.pageHeight;
    }
    request.hasSelection = HasSelection(document);
    request.pressOkAtOnce = switches.pressOkAtOnce;
    request.preferredPrinter = switches.printerName;
    choice = PrintDialogs().AskPrintChoice(request);
  }
  if (!choice) return false;
  // With neither a printer nor a file chosen, the PDF route would have no path to write to.
  if (choice->printer.printerName.empty() && choice->printer.outputFile.empty())
    choice->printer.outputFile = PdfBesideDocument(document.FileName);

  // A selection prints from a hidden copy laid out on its own.
  std::unique_ptr<TClippyBank> selection;
  TDoc* printed = &document;
  if (choice->selectionOnly) {
    selection = std::make_unique<TClippyBank>(&document);
    selection->AddFromDoc(document);
    printed = &selection->Document();
    // PrintOn takes the job's name from the printed document, so the copy needs the original's
    // file name.
    printed->FileName = document.FileName;
    UpdateViewLayout(*printed);
    UpdateFieldsForPrinting(*printed);
  } else {
    // The time is stamped before the second field update, so that fields depending on it show this
    // printing.
    StampPrintTime(document);
    UpdateFieldsForPrinting(document);
  }

  std::string device;
  TPrintResult result;
  {
    const TPrintingScope printing;
    // The copy is passed without envelope pages, so none are cut from the end of its page list. It
    // must stay alive until here, since printed points into it.
    result = PrintOn(*printed, *choice, selection ? 0 : envelopePages, device);
  }
  switch (result.outcome) {
    case TPrintOutcome::kLandscapeBooklet:
      UserInterface().MessageBox(UiText(kTxtSorryButLandscapeModeDocuments), TMsgKind::kInformation,
                                 kBtnOK);
      return false;
    case TPrintOutcome::kFailed:
      ShowFailure(device);
      return false;
    // These outcomes end without a message from this function.
    case TPrintOutcome::kWizardCancelled:
    case TPrintOutcome::kMarginsRefused:
      return false;
    case TPrintOutcome::kPrinted:
      break;
  }
  // The order of the conditions matters: envelopes are selected only after the user has said yes,
  // so a refusal leaves the selection alone. The command then runs with that selection in place,
  // and the caret goes back to the main text afterwards.
  if (envelopePages > 0 && !selection &&
      UserInterface().OptionalMessage(kMessageAttachedEnvelopes, UiText(kTxtPrintAttachedEnvelopes),
                                      TMsgKind::kConfirmation, kBtnYes | kBtnNo) == kResultYes &&
      SelectAttachedEnvelopes(document)) {
    ExecuteCommand(kCmdEnvelopesOfPrint);
    MoveCaretToMainTextEnd(document);
    Repaint(document);
  }
  return true;
}

}  // namespace qm
