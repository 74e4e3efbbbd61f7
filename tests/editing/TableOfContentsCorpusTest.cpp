// Rebuilding the tables of contents of real documents: the entries are the
// ones the other word processor's text shows for the table, each with the
// page its heading is laid out on once the page references are updated, and
// one undo gives the document back as it was opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "core/text/Unicode.h"
#include "document/DocumentDump.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "formats/CorpusTestSupport.h"
#include "formats/OpenSaveTestSupport.h"
#include "layout/Pagination.h"
#include "support/ExternalTools.h"
#include "support/HeadlessDocWindow.h"
#include "support/TestServices.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class TocCorpus : public ::testing::Test,
                  public testing::TWithTestServices,
                  public testing::TWithHeadlessWindows {};

// The lines of the table as the oracle shows them: from the line after the
// caption to the first empty line.
std::vector<std::string> OracleEntries(const fs::path& oracle, const std::string& caption) {
  const std::string bytes = testing::ReadFileBytes(oracle);
  std::vector<std::string> entries;
  bool inside = false;
  std::size_t start = 0;
  while (start <= bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    start = end + 1;
    if (!inside) {
      inside = testing::NormalizedLine(line) == caption;
      continue;
    }
    if (line.empty()) break;
    entries.push_back(line);
  }
  return entries;
}

struct TTocFile {
  const char* file;
  const char* oracle;
  const char* caption;
  std::vector<std::string> pages;  // where each entry's heading is laid out
};

TEST_F(TocCorpus, RebuiltTablesShowTheEntriesOfThePeersText) {
  const fs::path corpus = testing::SharedDir() / "corpus";
  // The pages are those of LibreOffice's layout, with two differences of
  // rule. In o_kurs the space before a paragraph is reduced by the space
  // after the one above it, where LibreOffice adds the two: a page of short
  // paragraphs then holds some lines more, the empty paragraph before the
  // appendix stays on page 5 and the appendix, which starts a page, lands
  // on 6, not 7. In 0_level_headers the page after the title is left blank
  // so that the contents start on an odd page; LibreOffice's layout counts
  // that page too (its PDF export drops such pages by default), and the
  // lower-roman numbering is written as digits because the numbering style
  // is the one of the section that starts the count, the title's.
  const TTocFile files[] = {
      {"rtf-lo/o_kurs.rtf",
       "oracle-lo-text/doc/o_kurs.txt",
       "Содержание",
       {"3", "3", "3", "5", "5", "6"}},
      {"rtf-lo/0_level_headers.rtf",
       "oracle-lo-text/docx/0_level_headers.txt",
       "Section Page",
       {"4", "4", "4"}},
  };
  int checked = 0;
  for (const TTocFile& f : files) {
    SCOPED_TRACE(f.file);
    if (!fs::exists(corpus / f.file) || !fs::exists(corpus / f.oracle)) continue;
    TDoc doc(true);
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16((corpus / f.file).string());
    ASSERT_TRUE(LoadFromFile(doc, options));
    RefreshFieldList(doc);
    const TField* toc = nullptr;
    for (const TField* field : doc.FieldList) {
      if (field->kind == kFieldField && field->fieldType == kFieldTypeTOC && !toc) toc = field;
    }
    ASSERT_NE(toc, nullptr);
    // Layout writes results of its own into the content (the page count of
    // the headers, the leaders of tabs): the document is compared laid out.
    CompletePagination(doc);
    const std::string before = DumpDocument(doc);
    doc.Caret = MakePos(toc->start.paragraph, 1);
    doc.Selection.SetCount(1);
    doc.Selection.Range(0) = {doc.Caret, doc.Caret};
    TTOC_Options rebuild;
    rebuild.rebuild = true;
    PerformCommand(doc, dcTableOfContents, &rebuild);
    RefreshFieldList(doc);
    toc = nullptr;
    for (const TField* field : doc.FieldList) {
      if (field->kind == kFieldField && field->fieldType == kFieldTypeTOC && !toc) toc = field;
    }
    ASSERT_NE(toc, nullptr);
    std::vector<std::string> ours;
    std::vector<std::string> oursWithoutPages;
    for (std::int32_t p = toc->start.paragraph; p <= toc->end.paragraph; ++p) {
      const TParText text = doc.Par(p).GetText();
      std::u16string line(text.View().substr(0, static_cast<std::size_t>(text.Length() - 1)));
      // The page number follows a tab, or a space where the old entries'
      // styles are not known as entry styles and their tab is not read back.
      const std::size_t tab = line.find_last_of(u"\t ");
      ASSERT_NE(tab, std::u16string::npos) << Utf16ToUtf8(line);
      EXPECT_NE(line.substr(tab + 1), u"?") << "every entry shows a page number";
      oursWithoutPages.push_back(testing::NormalizedLine(Utf16ToUtf8(line.substr(0, tab))));
      ours.push_back(Utf16ToUtf8(line.substr(tab + 1)));
    }
    std::vector<std::string> theirs = OracleEntries(corpus / f.oracle, f.caption);
    std::vector<std::string> theirsWithoutPages;
    for (const std::string& line : theirs)
      theirsWithoutPages.push_back(testing::NormalizedLine(line.substr(0, line.rfind('\t'))));
    EXPECT_EQ(oursWithoutPages, theirsWithoutPages);
    EXPECT_EQ(ours, f.pages);
    doc.Undo();
    const std::string after = DumpDocument(doc);
    EXPECT_EQ(after, before);
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "the corpus is not there";
}

}  // namespace
}  // namespace qm
