// First pages of real documents as the previewer renders them, beside the
// first pages LibreOffice prints of the same files (rasterised by pdftoppm
// at the screen's 96 pixels per inch): the same page size (cut to the
// screen), ink on both, and
// with QUILMERE_UI_PNG_DIR set the pairs written side by side to be looked at.
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/text/Unicode.h"
#include "formats/OpeningContext.h"
#include "support/ExternalTools.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/windows/DocumentPreviewer.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Scans row by row and stops at the first dark pixel. QRect's right() and bottom() are the last
// pixels inside the area, hence the <= in both loops; an empty area gives false. QImage::pixel
// needs coordinates inside the image, so the caller must clip the area first.
bool PreviewHasInk(const QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      // qGray runs from 0 for black to 255 for white, so white paper and light grey shades do not
      // count as ink.
      if (qGray(image.pixel(x, y)) < 160) return true;
    }
  }
  return false;
}

class DocumentPreviewerPeers : public testing::TWithTestServices, public ::testing::Test {};

TEST_F(DocumentPreviewerPeers, FirstPagesMatchLibreOfficesPageSizes) {
  SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP();
  if (!testing::HaveCommand("pdftoppm"))
    SKIP_WITHOUT_TOOL() << "pdftoppm (poppler-utils) is not installed";
  const fs::path corpus = testing::SharedDir() / "corpus";
  const std::vector<fs::path> documents = {
      corpus / "docx" / "SampleDoc.docx", corpus / "docx" / "golden-lists.docx",
      corpus / "docx" / "TestTableCellAlign.docx", corpus / "odt" / "headers.odt",
      corpus / "odt" / "listBlocks.odt"};
  for (const fs::path& document : documents) {
    if (!fs::exists(document)) GTEST_SKIP() << document << " is missing from the shared folder";
  }
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  const fs::path folder = work.path().toStdString();
  // The list of PDFs runs parallel to the documents: pdfs[k] is read below as the print of
  // documents[k].
  const std::vector<fs::path> pdfs = testing::LibreOfficePdfs(documents, folder);
  const std::int32_t margin = PreviewPageMargin();
  for (std::size_t k = 0; k < documents.size(); ++k) {
    SCOPED_TRACE(documents[k].filename().string());
    ASSERT_TRUE(fs::exists(pdfs[k]));
    const fs::path prefix = folder / documents[k].stem();
    // With -singlefile pdftoppm adds no page number, so the picture is exactly the prefix plus
    // ".png", the name loaded next.
    ASSERT_TRUE(testing::CommandOutput("pdftoppm -r 96 -f 1 -l 1 -singlefile -png " +
                                       testing::ShellQuoted(pdfs[k]) + " " +
                                       testing::ShellQuoted(prefix)));
    const QImage theirs(QString::fromStdString(prefix.string() + ".png"));
    ASSERT_FALSE(theirs.isNull());

    TDocPreviewer previewer;
    ASSERT_TRUE(previewer.Open(Utf8ToUtf16(documents[k].string()), kDetectFormat));
    QImage ours;
    previewer.RenderPage(ours, false);
    ASSERT_FALSE(ours.isNull());
    // The page and its margin, cut to the screen.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // At 96 pixels per inch a Letter page is 816 by 1056 pixels, so the expected picture is 816
    // plus two margins wide unless the screen is narrower. The two pixels allow for rounding.
    EXPECT_NEAR(ours.width(), std::min(screen.width(), theirs.width() + 2 * margin), 2);
    EXPECT_NEAR(ours.height(), std::min(screen.height(), theirs.height() + 2 * margin), 2);
    // Leaves the margin out of the ink check and, by the intersection, keeps the area inside a
    // picture that was cut to the screen.
    const QRect page = QRect(margin, margin, theirs.width(), theirs.height()) & ours.rect();
    EXPECT_TRUE(PreviewHasInk(ours, page));
    EXPECT_TRUE(PreviewHasInk(theirs, theirs.rect()));

    QImage pair(ours.width() + theirs.width() + margin, std::max(ours.height(), theirs.height()),
                QImage::Format_RGB32);
    pair.fill(Qt::darkGray);
    QPainter painter(&pair);
    painter.drawImage(0, 0, ours);
    // Drawn one margin lower, so that the top of this page lines up with the top of the page
    // inside the previewer's picture.
    painter.drawImage(ours.width() + margin, margin, theirs);
    painter.end();
    uitest::SaveForLooking(QPixmap::fromImage(pair),
                           QString::fromStdString("previewer-" + documents[k].stem().string()));
  }
}

}  // namespace
}  // namespace qm
