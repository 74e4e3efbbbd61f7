// Printing to a PDF file through our own writer, read back by poppler:
// sheets and their sizes (a landscape section switches the paper and back),
// two pages side by side on one sheet, booklets in imposed order, and a
// second job written beside the first instead of over it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "formats/Open.h"
#include "layout/LineBreaking.h"
#include "output/print/PagePainter.h"
#include "output/print/PdfSheetSink.h"
#include "output/print/PrintPaths.h"
#include "support/HeadlessDocWindow.h"
#include "support/PdfWords.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

constexpr const char* kWords[] = {"Alpha", "Bravo", "Charlie", "Delta"};

// One word a page; the second page in a landscape section when asked.
std::string WordPagesRtf(bool landscapeSecond) {
  std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\paperw11906\\paperh16838\\f0\\fs48";
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      const bool landscape = landscapeSecond && i == 1;
      rtf += landscape ? "\\sect\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906 "
                       : (landscapeSecond && i == 2 ? "\\sect\\sectd\\pgwsxn11906\\pghsxn16838 "
                                                    : "\\page ");
    }
    rtf += std::string("\\pard ") + kWords[i] + "\\par\n";
  }
  return rtf + "}";
}

class PrintToPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveCommand("pdftotext"))
      SKIP_WITHOUT_TOOL() << "pdftotext is not installed; scripts/install-deps installs it";
    FontManager();
    InstallLineBreaker();
  }

  // Prints the document made of the RTF and returns the files written.
  std::vector<std::string> Print(const std::string& rtf, const TPrintChoice& choice,
                                 TPrintOutcome expected = TPrintOutcome::kPrinted,
                                 const std::string& file = "printed.pdf") {
    const std::string source = (temp / "pages.rtf").string();
    std::ofstream(source, std::ios::binary) << rtf;
    TDoc doc(true);
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16(source);
    options.mode = kOpenComplete;
    EXPECT_TRUE(LoadFromFile(doc, options));
    TDocumentPagePainter painter(doc, 400);
    const std::vector<TPrintPage> pages = painter.PrintPages();
    EXPECT_EQ(pages.size(), 4u);
    TPdfSheetSink sink(painter, (temp / file).string());
    const auto list = ExpandPrintList(choice.ranges, choice.which, choice.reverse,
                                      static_cast<std::int32_t>(pages.size()));
    EXPECT_EQ(RunPrintPaths(sink, pages, list, choice, "pages.rtf").outcome, expected);
    return sink.Written();
  }

  // The words of each sheet, left to right.
  static std::vector<std::string> SheetWords(const testing::TPdfPage& sheet) {
    std::vector<testing::TPdfWord> words = sheet.words;
    std::sort(words.begin(), words.end(),
              [](const auto& a, const auto& b) { return a.xMin < b.xMin; });
    std::vector<std::string> texts;
    for (const auto& word : words) texts.push_back(word.text);
    return texts;
  }

  const testing::TTempFolder temp;
  const testing::THeadlessWindows windows;
  testing::TScriptedUserInterfaceScope ui;
};

TEST_F(PrintToPdf, EachSectionOnItsPaper) {
  const auto files = Print(WordPagesRtf(true), TPrintChoice{});
  ASSERT_EQ(files.size(), 1u);
  const auto sheets = testing::PdfPages(files[0]);
  ASSERT_EQ(sheets.size(), 4u);
  const std::pair<int, int> sizes[] = {{595, 842}, {842, 595}, {595, 842}, {595, 842}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(sheets[i].width, sizes[i].first, 1) << i;
    EXPECT_NEAR(sheets[i].height, sizes[i].second, 1) << i;
    EXPECT_EQ(SheetWords(sheets[i]), std::vector<std::string>{kWords[i]}) << i;
  }
}

// The margin check measures each page from its own header and footer: a
// title page without them keeps its margins.
TEST_F(PrintToPdf, PagesWithoutAHeaderKeepTheirMarginsForTheMarginCheck) {
  const std::string source = (temp / "titled.rtf").string();
  std::ofstream(source, std::ios::binary)
      << "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24\\margt1440\\margb1440"
         "\\headery500\\footery600\\titlepg{\\header\\pard Head\\par}{\\footer\\pard Foot\\par}"
         "\\pard Title\\page Body\\par}";
  TDoc doc(true);
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(source);
  options.mode = kOpenComplete;
  ASSERT_TRUE(LoadFromFile(doc, options));
  const std::vector<TPrintPage> pages = TDocumentPagePainter(doc, 400).PrintPages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].marginTop, 1440);
  EXPECT_EQ(pages[0].marginBottom, 1440);
  EXPECT_EQ(pages[1].marginTop, 500);
  EXPECT_EQ(pages[1].marginBottom, 600);
}

TEST_F(PrintToPdf, TwoPagesSideBySideAndBookletsImposed) {
  TPrintChoice choice;
  choice.pagesPerSheetIndex = 1;
  auto sheets = testing::PdfPages(Print(WordPagesRtf(false), choice).at(0));
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_GT(sheets[0].width, sheets[0].height);
  EXPECT_EQ(SheetWords(sheets[0]), (std::vector<std::string>{"Alpha", "Bravo"}));
  EXPECT_EQ(SheetWords(sheets[1]), (std::vector<std::string>{"Charlie", "Delta"}));
  // The right-hand page starts in the sheet's right half.
  EXPECT_GT(sheets[0].words[1].xMin, sheets[0].width / 2);

  choice.booklet = true;
  choice.twoSided = true;
  choice.duplex.duplex = 1;
  sheets = testing::PdfPages(Print(WordPagesRtf(false), choice).at(0));
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(SheetWords(sheets[0]), (std::vector<std::string>{"Delta", "Alpha"}));
  EXPECT_EQ(SheetWords(sheets[1]), (std::vector<std::string>{"Bravo", "Charlie"}));
}

TEST_F(PrintToPdf, SecondJobIsWrittenBesideTheFirst) {
  TPrintChoice choice;
  choice.copies = 2;
  choice.twoSided = true;
  choice.duplex.duplex = 1;
  const auto files = Print(WordPagesRtf(false), choice);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1], (temp / "printed (2).pdf").string());
  EXPECT_EQ(testing::PdfPages(files[1]).size(), 4u);
}

TEST_F(PrintToPdf, AFileThatCannotBeWrittenIsAFailure) {
  EXPECT_TRUE(
      Print(WordPagesRtf(false), TPrintChoice{}, TPrintOutcome::kFailed, "missing/printed.pdf")
          .empty());
}

}  // namespace
}  // namespace qm
