// LibreOffice lays out what our RTF says of sections: page numbers put into
// the footers land on every page but the first, centred under the text (or
// outside), and a selected stretch of text turned landscape and into two
// columns gives pages of the sizes and count our pagination gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "editing/EditingTestSupport.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/SectionWorkers.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "layout/Pagination.h"
#include "support/ExternalTools.h"
#include "support/PdfWords.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

using testing::PdfPages;
using testing::TPdfPage;
using testing::TPdfWord;

// The program's own services and line breaker: the pages are the ones a
// user gets.
class SectionPeers : public qm::testing::TWithTestServices, public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::SharedDir().empty()) GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set";
    SKIP_WITHOUT_LIBREOFFICE_PDF();
  }

  // Our RTF of the document, to be printed by LibreOffice.
  fs::path WriteRtf(TDoc& document, const std::string& name) {
    const fs::path rtf = work.Path() / (name + ".rtf");
    EXPECT_FALSE(testing::WriteToFile(document, rtf, kFormatRTF, 0).empty());
    return rtf;
  }

  fs::path LibreOfficePdf(TDoc& document, const std::string& name) {
    return testing::LibreOfficePdf(WriteRtf(document, name), work.Path());
  }

  // The words below the text area of the page: the footer's.
  static std::vector<TPdfWord> FooterWords(const TPdfPage& page, const TPageParams& setup) {
    std::vector<TPdfWord> words;
    const double textBottom = (setup.pageHeight - setup.bottomMargin) / 20.0;
    for (const TPdfWord& word : page.words) {
      if (word.yMin >= textBottom - 1) words.push_back(word);
    }
    return words;
  }

  testing::TDefaultFontScope defaults;
  testing::TTempFolder work;
};

TEST_F(SectionPeers, PageNumbersStandWhereTheSettingsPutThem) {
  struct TCase {
    const char* name;
    TPageNumberSettings settings;
  };
  const TCase cases[] = {{"centred", {1, 1, false}}, {"outside", {1, 4, true}}};
  struct TPrinted {
    std::string trace;
    TPageNumberSettings settings;
    TPageParams setup;
  };
  std::vector<TPrinted> printed;
  std::vector<fs::path> rtfs;
  for (const fs::path& source : {testing::SharedDir() / "bench-docs" / "long.rtf",
                                 testing::SharedDir() / "corpus" / "rtf-lo" / "Bug53380_1.rtf"}) {
    if (!fs::exists(source)) GTEST_SKIP() << source << " is missing from the shared folder";
    for (const TCase& c : cases) {
      testing::TOpened opened = testing::OpenFile(source);
      ASSERT_TRUE(opened.ok);
      TDoc& document = *opened.document;
      qm::testing::TScriptedUserInterfaceScope ui;
      ui->pageNumberChoices.push_back(c.settings);
      ASSERT_TRUE(InsertPageNumbers(document));
      document.UpdateSectionBounds();
      printed.push_back({source.filename().string() + " " + c.name, c.settings,
                         document.SectionOfPar(0).pageSetup});
      rtfs.push_back(WriteRtf(document, source.stem().string() + "-" + c.name));
    }
  }
  const std::vector<fs::path> pdfs = testing::LibreOfficePdfs(rtfs, work.Path());
  for (std::size_t k = 0; k < printed.size(); ++k) {
    SCOPED_TRACE(printed[k].trace);
    const TPageNumberSettings& settings = printed[k].settings;
    const TPageParams& setup = printed[k].setup;
    const std::vector<TPdfPage> pages = PdfPages(pdfs[k]);
    ASSERT_GE(pages.size(), 2u);
    const double left = setup.leftMargin / 20.0;
    const double right = (setup.pageWidth - setup.rightMargin) / 20.0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const std::vector<TPdfWord> footer = FooterWords(pages[i], setup);
      const std::string number = std::to_string(i + 1);
      const TPdfWord* shown = nullptr;
      for (const TPdfWord& word : footer) {
        if (word.text == number) shown = &word;
      }
      if (i == 0 && !settings.showOnFirstPage) {
        EXPECT_EQ(shown, nullptr) << "page 1 shows a number";
        continue;
      }
      ASSERT_NE(shown, nullptr) << "page " << number << " shows no number";
      if (settings.alignment == 1) {
        EXPECT_NEAR((shown->xMin + shown->xMax) / 2, (left + right) / 2, 1.0) << number;
      } else if ((i + 1) % 2 == 1) {
        EXPECT_NEAR(shown->xMax, right, 1.0) << "odd page " << number;
      } else {
        EXPECT_NEAR(shown->xMin, left, 1.0) << "even page " << number;
      }
    }
  }
}

TEST_F(SectionPeers, SelectedTextInLandscapeColumnsKeepsOurPagesInLibreOffice) {
  const fs::path source = testing::SharedDir() / "bench-docs" / "long.rtf";
  if (!fs::exists(source)) GTEST_SKIP() << source << " is missing";
  testing::TOpened opened = testing::OpenFile(source);
  ASSERT_TRUE(opened.ok);
  TDoc& document = *opened.document;
  // Inside one paragraph near the start, so that both typesetters reach it
  // on the same page.
  std::int32_t p = 5;
  while (p < document.StoryEnd(kStoryMain) && document.Par(p).length < 40) ++p;
  document.Selection.SetCount(0);
  document.Selection.Insert(0, R(p, 10, p, 30));
  document.Caret = MakePos(p, 30);

  TSectionFormatting landscape;
  ClearPageParams(landscape.pageSetup);
  landscape.pageSetup.landscape = 1;
  ASSERT_TRUE(ApplySectionFormat(document, kScopeSelectedText, nullptr, landscape));
  document.UpdateSectionBounds();
  ASSERT_EQ(document.Sections.size(), 3u);
  TSectionFormatting columns;
  columns.what = kApplySectionLayout;
  columns.layout.breakType = 255;
  columns.layout.columnCount = 2;
  columns.layout.equalColumns = 1;
  columns.layout.separatorLine = kUndefined;
  const TDocRange middle =
      R(document.SectionsByStart[1]->firstPar, 0, document.SectionsByStart[1]->firstPar, 1);
  ASSERT_TRUE(ApplySectionFormat(document, kScopeSelectedSections, &middle, columns));

  CompletePagination(document);
  const std::vector<TPage*>& ours = Pages(document);
  const std::vector<TPdfPage> theirs = PdfPages(LibreOfficePdf(document, "landscape"));
  ASSERT_FALSE(theirs.empty());
  // Up to the page after the landscape pages the two paginations agree page
  // for page; over the hundreds of pages after it, line breaks of another
  // typesetter may move the total by a page or so.
  std::size_t compared = 0;
  while (compared < ours.size() && ours[compared]->Section != document.SectionsByStart[2]) {
    ++compared;
  }
  compared = std::min({compared + 1, ours.size(), theirs.size()});
  for (std::size_t i = 0; i < compared; ++i) {
    const TPageParams& setup = ours[i]->Section->pageSetup;
    EXPECT_NEAR(theirs[i].width, setup.pageWidth / 20.0, 1.0) << "page " << i + 1;
    EXPECT_NEAR(theirs[i].height, setup.pageHeight / 20.0, 1.0) << "page " << i + 1;
  }
  const auto landscapePages = [](const auto& pages, auto isLandscape) {
    return std::count_if(pages.begin(), pages.end(), isLandscape);
  };
  EXPECT_EQ(landscapePages(theirs, [](const TPdfPage& page) { return page.width > page.height; }),
            landscapePages(ours, [](const TPage* page) {
              return page->Section->pageSetup.pageWidth > page->Section->pageSetup.pageHeight;
            }));
  EXPECT_NEAR(static_cast<double>(theirs.size()), static_cast<double>(ours.size()),
              ours.size() / 100.0);
}

}  // namespace
}  // namespace qm::test
