// LibreOffice prints what our RTF says of a section's own header: the
// second section of a three-section file loses its header, gets its own
// copy of the first section's and a word added to it, and the word shows on
// the second section's pages only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "document/Fields.h"
#include "editing/EditingTestSupport.h"
#include "editing/InsertDelete.h"
#include "editing/SectionLinks.h"
#include "editing/SectionsReport.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "layout/Boxes.h"
#include "layout/Pagination.h"
#include "support/ExternalTools.h"
#include "support/PdfWords.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// The document comes from a file on disk, so the fixture adds just a default font scope and a
// temporary folder, which is handed to both the RTF writing and the PDF conversion.
class SectionHeaderPeers : public qm::testing::TWithTestServices, public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so the body can use the shared folder
  // without checking for it again.
  void SetUp() override {
    if (testing::SharedDir().empty()) GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set";
    SKIP_WITHOUT_LIBREOFFICE_PDF();
  }
  testing::TDefaultFontScope defaults;
  testing::TTempFolder work;
};

TEST_F(SectionHeaderPeers, OwnCopiedHeaderShowsOnItsSectionsPagesOnly) {
  const fs::path source = testing::SharedDir() / "corpus" / "rtf-lo" / "Headers.rtf";
  if (!fs::exists(source)) GTEST_SKIP() << source << " is missing";
  testing::TOpened opened = testing::OpenFile(source);
  ASSERT_TRUE(opened.ok);
  TDoc& document = *opened.document;
  // SectionsByStart is read by index from here on, so the bounds are brought up to date first;
  // index 1 is the second section.
  document.UpdateSectionBounds();
  ASSERT_EQ(document.SectionsByStart.size(), 3u);
  qm::testing::TScriptedUserInterfaceScope ui;
  // Deleting first leaves the section with no header, so the one found after the next call must
  // have been made by it.
  RunHeaderFooterLink(document, 1, kDefaultHeader, kHeaderFooterDelete);
  ASSERT_EQ(document.SectionsByStart[1]->HeaderFooter(kDefaultHeader), nullptr);
  RunHeaderFooterLink(document, 1, kDefaultHeader, kHeaderFooterCreateOwn);
  // The message is built only when the check fails, that is when something was asked, so front()
  // is not called on an empty list.
  EXPECT_TRUE(ui->asked.empty()) << ui->asked.front().text;
  const TField* own = document.SectionsByStart[1]->HeaderFooter(kDefaultHeader);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(own, document.SectionsByStart[0]->HeaderFooter(kDefaultHeader));
  // The trailing space keeps "Copied" a word by itself; run together with the header's first word
  // it would not match the whole-word comparison below.
  InsertText(document, u"Copied ", MakePos(own->start.paragraph, 0), 0);

  CompletePagination(document);
  std::vector<int> sectionOfPage;
  for (const TPage* page : Pages(document)) {
    const auto& sections = document.SectionsByStart;
    // A section that is not found gives 3, the size of the list, which counts as a page without
    // the word.
    sectionOfPage.push_back(static_cast<int>(
        std::find(sections.begin(), sections.end(), page->Section) - sections.begin()));
  }
  const fs::path rtf = work.Path() / "own-header.rtf";
  ASSERT_FALSE(testing::WriteToFile(document, rtf, kFormatRTF, 0).empty());
  const std::vector<testing::TPdfPage> pages =
      testing::PdfPages(testing::LibreOfficePdf(rtf, work.Path()));
  // This must stop the test on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(pages.size(), sectionOfPage.size());
  bool secondShown = false;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    bool copied = false;
    for (const testing::TPdfWord& word : pages[i].words) copied = copied || word.text == "Copied";
    // The check works both ways: for pages in sections 0, 1, 2 it wants no word, the word, no
    // word.
    EXPECT_EQ(copied, sectionOfPage[i] == 1) << "page " << i + 1;
    secondShown = secondShown || sectionOfPage[i] == 1;
  }
  // Without a page of the second section the loop would pass with the word printed nowhere.
  EXPECT_TRUE(secondShown);
}

}  // namespace
}  // namespace qm::test
