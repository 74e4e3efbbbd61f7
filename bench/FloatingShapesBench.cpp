// Paginating about 300 generated pages with a square-wrapped picture
// anchored on each page, beside the same text without pictures, and beside
// LibreOffice converting our RTF of the pictured document to PDF, measured
// once in the same run. The pictures should cost the pagination at most a
// few times the plain text's time, and stay far ahead of the peer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "LibreOfficePdfPeer.h"
#include "PaginationLoop.h"
#include "core/FontManager.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "formats/PlaceholderPictures.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "layout/Pagination.h"
#include "support/ExternalTools.h"
#include "support/PlainDocument.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

// About 300 pages of the plain document; one picture every ten paragraphs
// is about one a page.
constexpr int kParagraphs = testing::kPlainDocumentParagraphs * 3 / 4;
constexpr int kParagraphsPerPicture = 10;

void AnchorPicture(TDoc& document, TPar& par, std::int32_t index) {
  auto shape = std::make_unique<TShape>();
  shape->props.wrapType = kWrapSquare;
  shape->props.Set(kPropShapeType, kShapeTypePictureFrame);
  shape->props.Set(kPropPosH, index % 2 == 0 ? 1 : 3);  // left and right by turns
  shape->props.naturalWidth = 2160;
  shape->props.naturalHeight = 1440;
  shape->props.floatRect = {0, 0, 2160, 1440};
  shape->graphic.AttachData(kGraphicPng, OnePixelPng(0x808080), TPictureBacking::kMemory);
  document.Fields.push_back(NewFieldOfKind(kFieldShapeAnchor));
  TField& anchor = *document.Fields.back();
  anchor.shape = shape.get();
  shape->anchor = &anchor;
  document.Shapes.push_back(std::move(shape));
  InsertFormatChange(par.content, par.CharStreamOffset(0), kTagFieldEnd, anchor.Ref());
  InsertFormatChange(par.content, par.CharStreamOffset(0), kTagFieldStart, anchor.Ref());
}

void FillWithPictures(TDoc& document, int paragraphs) {
  testing::FillPlainDocument(document, paragraphs);
  for (std::int32_t p = 0; p < paragraphs; p += kParagraphsPerPicture) {
    AnchorPicture(document, document.Par(p), p / kParagraphsPerPicture);
  }
}

void FillPlain(TDoc& document, int paragraphs) { testing::FillPlainDocument(document, paragraphs); }

// Our RTF of the pictured document, written once per run for LibreOffice.
std::filesystem::path PicturedRtf() {
  static const testing::TTempFolder folder;
  static const std::filesystem::path path = [] {
    const testing::TDefaultFontScope fonts;
    TDoc document(false);
    FillWithPictures(document, kParagraphs);
    const auto rtf = folder / "pictures.rtf";
    return testing::WriteToFile(document, rtf, kFormatRTF, 0).empty() ? std::filesystem::path{}
                                                                      : rtf;
  }();
  return path;
}

void Paginate(benchmark::State& state, void (*fill)(TDoc&, int), bool withPeer) {
  FontManager();
  TDoc document;
  fill(document, kParagraphs);
  const double seconds = bench::PaginateEveryIteration(state, document);
  if (withPeer && !PicturedRtf().empty()) {
    bench::ReportAgainstPdfPeer(state, bench::LibreOfficePdfFigure(PicturedRtf()),
                                PageCount(document), seconds);
  }
}

void BM_PaginateWithSquarePictures(benchmark::State& state) {
  Paginate(state, FillWithPictures, true);
}
BENCHMARK(BM_PaginateWithSquarePictures)->Unit(benchmark::kMillisecond);

// The same text without the pictures.
void BM_PaginateSameTextWithoutPictures(benchmark::State& state) {
  Paginate(state, FillPlain, false);
}
BENCHMARK(BM_PaginateSameTextWithoutPictures)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
