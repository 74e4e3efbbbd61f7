// LibreOffice prints what our fields show: the page numbers and counts of
// every page's header and footer, page references to bookmarks on several
// pages, and bookmarks and links that our RTF carries into its DOCX.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "document/FieldPlaces.h"
#include "editing/Bookmarks.h"
#include "editing/EditingTestSupport.h"
#include "editing/FieldUpdate.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "layout/Pagination.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Compares our field results with LibreOffice's, made from the same file in a temporary folder.
// Where the shared folder or a checked tool is missing, SetUp ends the test before its body runs.
class FieldPeers : public qm::testing::TWithTestServices, public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::SharedDir().empty()) GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set";
    for (const char* tool : {"soffice", "pdftotext", "python3"}) {
      if (!testing::HaveCommand(tool))
        SKIP_WITHOUT_TOOL() << tool << " is not installed; scripts/install-deps installs it";
    }
    if (std::getenv("QUILMERE_SANITIZER_RUN"))
      GTEST_SKIP()
          << "the sanitizer run leaves the comparisons with other programs to the main run";
  }

  // LibreOffice's conversion of the file into the folder; the result's path.
  fs::path Convert(const fs::path& file, const std::string& to) {
    // A profile inside the temporary folder keeps the run apart from the user's own settings and
    // from an office that is already open. The output is thrown away and no status is checked, so
    // a failed conversion shows only as a missing file at the returned path.
    testing::CommandOutput("soffice -env:UserInstallation=file://" +
                           (work.Path() / "profile").string() + " --headless --convert-to " + to +
                           " --outdir " + testing::ShellQuoted(work.Path()) + " " +
                           testing::ShellQuoted(file) + " >/dev/null 2>&1");
    // The converter names its result after the source: marks.rtf converted to docx becomes
    // marks.docx.
    return work.Path() / (file.stem().string() + "." + to);
  }

  static std::string PdfPageText(const fs::path& pdf, int page) {
    // Pages count from 1, and equal first and last limits select a single page. When the tool
    // gives nothing back the text is empty.
    const auto text = testing::CommandOutput("pdftotext -f " + std::to_string(page) + " -l " +
                                             std::to_string(page) + " " +
                                             testing::ShellQuoted(pdf) + " - 2>/dev/null");
    return text ? *text : std::string();
  }

  static int PdfPageCount(const fs::path& pdf) {
    // Takes the number from the Pages line of the tool's report; 0 means there was none, and the
    // caller stops on it.
    const auto info = testing::CommandOutput("pdfinfo " + testing::ShellQuoted(pdf) +
                                             " 2>/dev/null | sed -n 's/^Pages: *//p'");
    return info && !info->empty() ? std::atoi(info->c_str()) : 0;
  }

  // The pattern is a regular expression with one group per field, and results[k] belongs to group
  // k + 1.
  struct TShownLine {
    std::string pattern;               // the line with each page field as a capture
    std::vector<std::string> results;  // our results, in order
  };

  // The lines of the area's object that hold page fields, evaluated for the page.
  static std::vector<TShownLine> PageFieldLines(TDoc& doc, TField* area, TPage& page) {
    std::vector<TShownLine> lines;
    if (!area) return lines;
    // The results depend on the page, so the area is updated for this page first. The list is
    // refreshed afterwards, because new results can change the offsets used below.
    UpdateHeaderFooterForPage(doc, *area, page);
    RefreshFieldList(doc);
    const TFieldTypeSet pageTypes = LayoutFieldTypes() | PerPageFieldTypes();
    for (std::int32_t p = area->start.paragraph; p <= area->end.paragraph; ++p) {
      std::vector<const TField*> fields;
      for (const TField* field : doc.FieldList) {
        // Each line is built from one paragraph's text, so a field that reaches into another
        // paragraph is left out.
        if (field->kind == kFieldField && field->start.paragraph == p &&
            field->end.paragraph == p && FieldTypeIn(pageTypes, field->fieldType)) {
          fields.push_back(field);
        }
      }
      if (fields.empty()) continue;
      const TParText text = doc.Par(p).GetText();
      const std::u16string_view view = text.View();
      TShownLine line;
      std::int32_t at = 0;
      // Adds fixed text to the pattern. A run of spaces, tabs and no-break spaces becomes a single
      // \s*, since text extracted from a PDF need not keep the spacing, and characters special to
      // regular expressions get a backslash.
      const auto literal = [&line](std::u16string_view part) {
        for (char16_t c : part) {
          if (c <= u' ' || c == 0xA0) {
            if (!line.pattern.ends_with("\\s*")) line.pattern += "\\s*";
          } else if (std::string("\\^$.|?*+()[]{}").find(static_cast<char>(c)) !=
                     std::string::npos) {
            line.pattern += std::string("\\") + static_cast<char>(c);
          } else {
            line.pattern += Utf16ToUtf8(std::u16string(1, c));
          }
        }
      };
      // For example, Page 3 of 7 with a field on each number gives Page\s*(\S+)\s*of\s*(\S+) and
      // the results 3 and 7.
      for (const TField* field : fields) {
        // A field that begins inside the one just handled is skipped, as its text is already
        // covered by that group.
        if (field->start.offset < at) continue;
        literal(view.substr(static_cast<std::size_t>(at),
                            static_cast<std::size_t>(field->start.offset - at)));
        line.pattern += "(\\S+)";
        line.results.push_back(Utf16ToUtf8(std::u16string(
            view.substr(static_cast<std::size_t>(field->start.offset),
                        static_cast<std::size_t>(field->end.offset - field->start.offset)))));
        at = field->end.offset;
      }
      // Leaves out the paragraph's end mark, the last character of the text.
      const std::size_t rest = view.size() > 0 ? view.size() - 1 : 0;
      if (static_cast<std::size_t>(at) < rest) {
        literal(view.substr(static_cast<std::size_t>(at), rest - static_cast<std::size_t>(at)));
      }
      lines.push_back(std::move(line));
    }
    return lines;
  }

  testing::TDefaultFontScope defaults;
  testing::TTempFolder work;
};

TEST_F(FieldPeers, HeaderAndFooterPageFieldsShowLibreOfficesNumbers) {
  int compared = 0;
  int notPrinted = 0;
  for (const char* name :
       {"FancyFoot.rtf", "ChronologicalResume.rtf", "60329.rtf", "Bug50936_2.rtf"}) {
    SCOPED_TRACE(name);
    const fs::path source = testing::SharedDir() / "corpus" / "rtf-lo" / name;
    if (!fs::exists(source)) GTEST_SKIP() << source << " is missing from the shared folder";
    testing::TOpened opened = testing::OpenFile(source);
    ASSERT_TRUE(opened.ok);
    TDoc& doc = *opened.document;
    // Pagination has to be complete before the pages are counted and their headers and footers
    // read.
    CompletePagination(doc);
    const fs::path pdf = Convert(source, "pdf");
    const int theirs = PdfPageCount(pdf);
    ASSERT_GT(theirs, 0) << "LibreOffice made no PDF";
    std::vector<TPage*>& pages = Pages(doc);
    EXPECT_EQ(static_cast<int>(pages.size()), theirs) << "page counts differ";
    // A different page count is reported without ending the test, and the pages both sides have
    // are still compared.
    const std::size_t count = std::min(pages.size(), static_cast<std::size_t>(theirs));
    const int comparedBefore = compared;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string printed = PdfPageText(pdf, static_cast<int>(i) + 1);
      // Either area may be null, for which PageFieldLines returns no lines.
      for (TField* area : {pages[i]->HeaderField, pages[i]->FooterField}) {
        for (const TShownLine& line : PageFieldLines(doc, area, *pages[i])) {
          std::smatch match;
          if (!std::regex_search(printed, match, std::regex(line.pattern))) {
            ++notPrinted;  // LibreOffice does not print this line at all
            continue;
          }
          for (std::size_t k = 0; k < line.results.size(); ++k) {
            EXPECT_EQ(line.results[k], match[k + 1].str()) << "page " << i + 1;
            ++compared;
          }
        }
      }
    }
    std::printf("%s: %d pages, %d page fields compared\n", name, theirs, compared - comparedBefore);
  }
  std::printf("page fields compared: %d; lines LibreOffice does not print: %d\n", compared,
              notPrinted);
  // Lines that are not printed are passed over above, so without this check the test could succeed
  // having compared nothing.
  EXPECT_GT(compared, 0) << "no page field was compared";
}

TEST_F(FieldPeers, PageReferencesGiveTheBookmarksPages) {
  // Bookmarks on pages 1, 2, 4 and 5 (page breaks between), references to
  // them at the end.
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24\n";
  // Page 3 has no bookmark, so a bookmark's number in the sequence cannot pass for its page: the
  // third one is on page 4.
  const std::vector<int> marked = {1, 2, 4, 5};
  for (int page = 1; page <= 5; ++page) {
    if (page > 1) rtf += "\\page ";
    rtf += "Page text.";
    if (std::find(marked.begin(), marked.end(), page) != marked.end()) {
      const std::string id = "mark" + std::to_string(page);
      rtf += "{\\*\\bkmkstart " + id + "}target{\\*\\bkmkend " + id + "}";
    }
    rtf += "\\par\n";
  }
  for (int page : marked) {
    const std::string id = "mark" + std::to_string(page);
    // The stored result 9 is wrong for all four bookmarks, so the test passes only if the fields
    // are updated. The two backslashes that reach the RTF stand for one literal backslash before
    // the h.
    rtf += "ref" + id + " {\\field{\\*\\fldinst PAGEREF " + id + " \\\\h}{\\fldrslt 9}} end\\par\n";
  }
  rtf += "}";
  const fs::path file = work.Path() / "pagerefs.rtf";
  testing::WriteFileBytes(file, rtf);

  testing::TOpened opened = testing::OpenFile(file);
  ASSERT_TRUE(opened.ok);
  TDoc& doc = *opened.document;
  UpdateAllFields(doc, nullptr, nullptr);
  // The references follow the last page's text, so they are looked for on page 5.
  const std::string theirs = PdfPageText(Convert(file, "pdf"), 5);
  for (int page : marked) {
    const std::string id = "mark" + std::to_string(page);
    const std::regex printed("ref" + id + R"(\s+(\S+)\s+end)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(theirs, match, printed)) << theirs;
    std::string ours;
    for (std::int32_t p = 0; p < doc.StoryEnd(kStoryMain) + 1; ++p) {
      const std::string text = PlainText(doc, p);
      // Drops ref, the name and one space: refmark4 4 end loses its first 9 characters and leaves
      // 4 end.
      if (text.rfind("ref" + id + " ", 0) == 0) ours = text.substr(id.size() + 4);
    }
    EXPECT_EQ(ours, match[1].str() + " end") << id;
    // Checks LibreOffice's answer against the known page too, so two equal but wrong results do
    // not pass.
    EXPECT_EQ(match[1].str(), std::to_string(page));
  }
}

TEST_F(FieldPeers, BookmarksAndLinksReachLibreOfficesDocx) {
  testing::TOpened opened = testing::OpenBytes(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 alpha beta gamma delta\\par 2nd quarter "
      "(draft)\\par visit our site\\par}",
      kFormatRTF);
  ASSERT_TRUE(opened.ok);
  TDoc& doc = *opened.document;
  Select(doc, {R(0, 17, 0, 22)});
  // Inserted first, so that this name is already taken when the three ranges below are numbered.
  InsertBookmark(doc, u"n_2");
  Select(doc, {R(0, 0, 0, 5), R(0, 6, 0, 10), R(0, 11, 0, 16)});
  // Each range gets a bookmark of its own. The first is N; N_2 would be next, but n_2 exists and
  // names ignore case, so the numbering goes on with N_3 and N_4.
  InsertBookmark(doc, u"N");
  Select(doc, {R(1, 0, 1, 19)});
  // The text 2nd quarter (draft) is turned into a usable name: an underscore goes before the
  // leading digit, each space and the opening bracket become one, and the closing bracket is
  // dropped.
  const std::u16string suggested = SuggestBookmarkName(doc, R(1, 0, 1, 19));
  ASSERT_EQ(suggested, u"_2nd_quarter__draft");
  InsertBookmark(doc, suggested);
  Select(doc, {R(2, 10, 2, 14)});
  InsertHyperlink(doc, u"HYPERLINK \"http://example.com/\"", nullptr);
  Select(doc, {R(2, 0, 2, 5)});
  // This link leads to a bookmark whose name came from the numbering above.
  InsertHyperlink(doc, u"HYPERLINK \\l \"N_3\"", nullptr);

  const fs::path rtf = work.Path() / "marks.rtf";
  ASSERT_FALSE(testing::WriteToFile(doc, rtf, kFormatRTF, 0).empty());
  const fs::path docx = Convert(rtf, "docx");
  // A DOCX is a zip archive. Bookmarks and links to them stand in word/document.xml, while the
  // addresses of web links are kept in the relationships part, which is read separately below.
  const auto xml = testing::CommandOutput(
      "python3 -c 'import sys,zipfile; "
      "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(\"word/document.xml\").decode())' " +
      testing::ShellQuoted(docx));
  ASSERT_TRUE(xml && !xml->empty()) << "no DOCX from LibreOffice";
  for (const char* name : {"n_2", "N", "N_3", "N_4", "_2nd_quarter__draft"}) {
    EXPECT_NE(xml->find("w:name=\"" + std::string(name) + "\""), std::string::npos) << name;
  }
  EXPECT_NE(xml->find("w:anchor=\"N_3\""), std::string::npos) << "the link to a bookmark";
  const auto rels = testing::CommandOutput(
      "python3 -c 'import sys,zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("
      "\"word/_rels/document.xml.rels\").decode())' " +
      testing::ShellQuoted(docx));
  ASSERT_TRUE(rels);
  EXPECT_NE(rels->find("http://example.com/"), std::string::npos) << "the web link";
}

}  // namespace
}  // namespace qm::test
