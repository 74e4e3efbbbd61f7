/*
 * Builds each print job as a PDF in memory and writes it out when the job ends. TPdfSheetSink
 * guards the order of calls and names the files; TPdfJob holds the document being built. Within a
 * job each side runs from StartSide through PlacePage and DrawCutLines, which append drawing
 * commands to one content string, to EndSide, which turns that string into a page object. Finish
 * then completes the page tree and serializes everything. Sheet positions arrive in twips from the
 * top left and are converted to points from the bottom left.
 */
#include "output/print/PdfSheetSink.h"

#include <map>

#include "core/text/Unicode.h"
#include "output/pdf/PdfCanvas.h"
#include "output/pdf/PdfDocument.h"
#include "output/pdf/PdfFonts.h"
#include "output/pdf/PdfStrings.h"
#include "platform/base/FileIO.h"

namespace qm {

namespace {
constexpr double kTwipsPerPoint = 20.0;
}  // namespace

// One file being written: its objects, fonts and pictures shared by all
// sheets, and the sheet side being drawn.
class TPdfJob {
 public:
  // The fonts and images are built on pdf_, so pdf_ must stay declared before them. The three
  // object pointers are used again in EndSide and Finish, after many more NewObject calls, so the
  // document has to keep its objects at fixed addresses.
  TPdfJob() : pdf_(TSecretBytes{}), fonts_(pdf_), images_(pdf_) {
    catalog_ = &pdf_.NewObject(true);
    info_ = &pdf_.NewObject(true);
    pageTree_ = &pdf_.NewObject(true);
  }

  void StartSide(const TSheetPaper& paper) {
    paper_ = paper;
    content_.clear();
    forms_.clear();
  }

  // Paints the page at its own size into a form, then adds a command that scales the form into the
  // rectangle. An extent 1224 pixels wide at resolution 144 makes a form 612 points wide. A page
  // with an empty extent leaves its place on the sheet blank.
  void PlacePage(IPagePainter& painter, std::int32_t page, const TSheetRect& rect, bool turned) {
    const TBoxRect extent = painter.PageExtent(page);
    if (extent.Width() <= 0 || extent.Height() <= 0) return;
    const double resolution = painter.Resolution();
    const double width = extent.Width() * 72.0 / resolution;
    const double height = extent.Height() * 72.0 / resolution;
    TPdfCanvas canvas(fonts_, images_, extent.Width(), extent.Height(), resolution, height);
    painter.PaintPage(page, canvas);

    TPdfObject& form = pdf_.NewObject(false);
    form.Add("/Type/XObject/Subtype/Form/BBox[0 0 " + PdfNumber(width) + ' ' + PdfNumber(height) +
             "]/Resources<<" + canvas.Resources() + ">>");
    form.stream = canvas.TakeContent();
    pdf_.CompressSoon(form);
    // Names restart at P1 on each side because StartSide clears forms_; each side's resources list
    // just its own forms.
    const std::string name = "P" + std::to_string(forms_.size() + 1);
    forms_.emplace_back(name, form.Number());

    const double left = rect.left / kTwipsPerPoint;
    // PDF measures upwards from the bottom edge: on paper 16840 high, a rectangle with top 1000
    // and height 5000 has its bottom at (16840 - 6000) / 20 = 542 points.
    const double bottom = (paper_.heightTw - rect.top - rect.height) / kTwipsPerPoint;
    // The rectangle's width alone sets the scale, the same in both directions, so the page keeps
    // its proportions. When turned, the page's height lies across the rectangle, hence across /
    // height.
    const double across = rect.width / kTwipsPerPoint;
    // Turned a quarter turn counter-clockwise: the page's top runs up the
    // rectangle's left edge.
    const std::string matrix =
        turned ? "0 " + PdfNumber(across / height) + ' ' + PdfNumber(-across / height) + " 0 " +
                     PdfNumber(left + across) + ' ' + PdfNumber(bottom)
               : PdfNumber(across / width) + " 0 0 " + PdfNumber(across / width) + ' ' +
                     PdfNumber(left) + ' ' + PdfNumber(bottom);
    // q and Q confine the matrix to this page; without them it would also apply to the pages and
    // cut lines that follow.
    content_ += "q " + matrix + " cm /" + name + " Do Q\n";
  }

  void DrawCutLines(const std::vector<TCutLine>& lines) {
    // Round dots a point and a half apart: black shows on any paper.
    content_ += "q 0 G 0.6 w 1 J [0 1.5] 0 d\n";
    const auto x = [](std::int32_t twips) { return PdfNumber(twips / kTwipsPerPoint); };
    const auto y = [&](std::int32_t twips) {
      return PdfNumber((paper_.heightTw - twips) / kTwipsPerPoint);
    };
    for (const TCutLine& line : lines)
      content_ += x(line.x0) + ' ' + y(line.y0) + " m " + x(line.x1) + ' ' + y(line.y1) + " l S\n";
    content_ += "Q\n";
  }

  // Must run after the side's last page and cut lines, since it copies content_ and forms_ into
  // objects as they stand. The paper set by StartSide becomes the MediaBox.
  void EndSide() {
    TPdfObject& content = pdf_.NewObject(false);
    content.stream = content_;
    pdf_.CompressSoon(content);
    std::string forms;
    for (const auto& [name, object] : forms_)
      forms += '/' + name + ' ' + std::to_string(object) + " 0 R";
    TPdfObject& side = pdf_.NewObject(true);
    side.Add("/Type/Page");
    side.AddRef("Parent", pageTree_->Number());
    side.Add("/MediaBox[0 0 " + PdfNumber(paper_.widthTw / kTwipsPerPoint) + ' ' +
             PdfNumber(paper_.heightTw / kTwipsPerPoint) + "]");
    side.AddRef("Contents", content.Number());
    side.Add("/Resources<</XObject<<" + forms + ">>>>");
    kids_ += (kids_.empty() ? "" : " ") + std::to_string(side.Number()) + " 0 R";
    ++sides_;
  }

  // Runs once, after the last side: the page count and the list of kids are complete only then,
  // and so is the text the fonts have to cover.
  std::string Finish(const std::string& title) {
    pageTree_->Add("/Type/Pages");
    pageTree_->AddInt("Count", sides_);
    pageTree_->Add("/Kids[" + kids_ + "]");
    fonts_.WriteAll();
    catalog_->Add("/Type/Catalog");
    catalog_->AddRef("Pages", pageTree_->Number());
    info_->AddString("Title", PdfTextString(Utf8ToUtf16(title)));
    return pdf_.Serialize(catalog_->Number(), info_->Number());
  }

 private:
  TPdfDocument pdf_;
  TPdfFonts fonts_;
  TPdfImages images_;
  TPdfObject* catalog_;
  TPdfObject* info_;
  TPdfObject* pageTree_;
  TSheetPaper paper_;
  std::string content_;
  std::vector<std::pair<std::string, std::uint32_t>> forms_;
  std::string kids_;
  std::int32_t sides_ = 0;
};

// Puts the number before the extension. A dot in a folder name is no extension, so "/a.b/out" as
// job 2 becomes "/a.b/out (2)".
std::string NumberedJobPath(const std::string& path, std::int32_t job) {
  if (job <= 1) return path;
  const std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + " (" + std::to_string(job) + ")" + path.substr(dot);
}

TPdfSheetSink::TPdfSheetSink(IPagePainter& painter, std::string path)
    : painter_(painter), path_(std::move(path)) {}

// Defined here, where TPdfJob is complete, because unique_ptr needs the full type to delete it.
TPdfSheetSink::~TPdfSheetSink() = default;

std::string TPdfSheetSink::JobPath() const { return NumberedJobPath(path_, jobs_); }

bool TPdfSheetSink::StartJob(const std::string& documentName) {
  job_ = std::make_unique<TPdfJob>();
  // Counted at the start, so an aborted job uses up its number too.
  ++jobs_;
  title_ = documentName;
  return true;
}

bool TPdfSheetSink::StartSide(const TSheetPaper& paper) {
  if (!job_) return false;
  job_->StartSide(paper);
  return true;
}

void TPdfSheetSink::PlacePage(std::int32_t page, const TSheetRect& rect, bool turned) {
  if (job_) job_->PlacePage(painter_, page, rect, turned);
}

void TPdfSheetSink::DrawCutLines(const std::vector<TCutLine>& lines) {
  if (job_) job_->DrawCutLines(lines);
}

bool TPdfSheetSink::EndSide() {
  if (!job_) return false;
  job_->EndSide();
  return true;
}

bool TPdfSheetSink::EndJob() {
  if (!job_) return false;
  const std::string file = job_->Finish(title_);
  // The job is over whether or not the write succeeds; a second EndJob returns false.
  job_.reset();
  const std::string path = JobPath();
  if (const auto error = platform::WriteFileAtomically(path, file)) {
    error_ = error->message;
    return false;
  }
  written_.push_back(path);
  return true;
}

// Nothing reaches the disk before EndJob, so dropping the job leaves no partial file.
void TPdfSheetSink::AbortJob() { job_.reset(); }

}  // namespace qm
