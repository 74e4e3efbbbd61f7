// Tests of what painting hands the PDF writer: link annotations (web and
// mail addresses only, bookmarks and notes as GoTo links), outline entries,
// and numbers and strings written without regard to the locale.
#include "layout/PdfLinks.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "layout/LineGeometry.h"
#include "layout/PaintTestSupport.h"

namespace qm::painttest {
namespace {

// Checks what painting hands the PDF writer, first through the functions that turn addresses,
// numbers and strings into PDF text, then through whole pages painted with a TPdfLinkCollector
// attached. The fixture's export hangs the collector on the view, tells it the page number before
// painting each page and detaches it afterwards; the links and outline entries are then read from
// the collector. Pages must be laid out with Show before an export, since the export walks the
// pages that exist.
TEST(PdfLinksTest, OnlyWebAndMailAddressesBecomeLinks) {
  struct Case {
    std::u16string address;
    std::u16string location;
    std::optional<std::string> uri;
  };
  // An address with no value in the last column is refused. For the others a space becomes %20, é
  // becomes the escapes of its two UTF-8 bytes, outer blanks go, and a location is joined on with
  // "#". The scheme matches in either case but keeps its spelling.
  const std::vector<Case> cases = {
      {u"http://example.com/a b", u"", "http://example.com/a%20b"},
      {u"HTTPS://example.com", u"top", "HTTPS://example.com#top"},
      {u"mailto:joe@example.com", u"", "mailto:joe@example.com"},
      {u"ftp://files.example.com/x", u"", "ftp://files.example.com/x"},
      {u"http://example.com/\u00e9", u"", "http://example.com/%C3%A9"},
      {u"  http://example.com  ", u"", "http://example.com"},
      // Local files, programs and other schemes never become links.
      {u"file:///etc/passwd", u"", std::nullopt},
      {u"C:\\Windows\\calc.exe", u"", std::nullopt},
      {u"../notes/readme.rtf", u"", std::nullopt},
      {u"javascript:alert(1)", u"", std::nullopt},
      {u"smb://server/share", u"", std::nullopt},
      {u"httpx://example.com", u"", std::nullopt},
      {u"", u"", std::nullopt},
  };
  for (const auto& [address, location, uri] : cases) {
    EXPECT_EQ(PdfLinkUri(address, location), uri);
  }
}

TEST(PdfLinksTest, NumbersAndStringsIgnoreTheLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // A copy is needed because later setlocale calls may overwrite the string that the query
  // returned.
  const std::string saved = previous ? previous : "C";
  // A locale with a decimal comma, when the system has one.
  const bool comma =
      std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  EXPECT_EQ(FormatPdfNumber(0.5), "0.5");
  EXPECT_EQ(FormatPdfNumber(72), "72");
  // Negative zero must lose its sign, which plain formatting would print as "-0".
  EXPECT_EQ(FormatPdfNumber(-0.0), "0");
  EXPECT_EQ(FormatPdfNumber(612.123456), "612.123");
  EXPECT_EQ(FormatPdfNumber(1234567.0), "1.23457e+06");
  EXPECT_EQ(FormatPdfRect(10.25, 700, 95.5, 712), "10.25 700 95.5 712");
  // The locale belongs to the whole process, so it is put back before later tests can inherit the
  // decimal comma.
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!comma) GTEST_LOG_(INFO) << "no locale with a decimal comma installed; checked in C only";
  // Parentheses and the backslash are escaped with a backslash. Other bytes outside printable
  // ASCII become three octal digits: the newline, 10, gives \012 and 0xC3, 195, gives \303.
  EXPECT_EQ(PdfLiteralString("a(b)c\\d\n\xC3"), "(a\\(b\\)c\\\\d\\012\\303)");
  EXPECT_EQ(PdfUriAnnotation("http://x.org", 1, 2, 3, 4),
            "<< /Border [0 0 0] /Subtype /Link /Type /Annot /F 4 /Rect [1 2 3 4] /A << /S /URI "
            "/URI (http://x.org) >> >>");
}

TEST(PdfLinksTest, OutlineLevelsGoDownOneStepAtATime) {
  TPdfLinkCollector collector;
  // A level may exceed the one stored before it by at most one, and the first must be 0. So 2
  // becomes 0, 0 stays, 3 is cut to 1, and both 1s stay.
  for (std::int32_t level : {2, 0, 3, 1, 1}) collector.AddOutlineEntry(u"h", level, {});
  std::vector<std::int32_t> levels;
  for (const TPdfOutlineEntry& entry : collector.outline) levels.push_back(entry.level);
  EXPECT_EQ(levels, (std::vector<std::int32_t>{0, 0, 1, 1, 1}));
}

class PdfExportPainting : public PaintFixture {
 protected:
  // A member rather than a local of ExportLinks, so that a test can still read the outline after
  // the export.
  TPdfLinkCollector collector;

  // Paints every page as the PDF writer does and returns the links of page 0.
  std::vector<TPdfLink> ExportLinks() {
    TMemoryCanvas canvas(600, 400);
    ViewOf(doc).PdfExport = &collector;
    for (std::int32_t page = 0; page < PageCount(doc); ++page) {
      collector.page = page;
      PaintPageDirect(doc, page, canvas, 0, 0);
    }
    // The view only borrows the collector, which is destroyed before the document of the base
    // fixture, so the pointer must not stay behind.
    ViewOf(doc).PdfExport = nullptr;
    return collector.linksByPage.empty() ? std::vector<TPdfLink>{} : collector.linksByPage[0];
  }
};

TEST_F(PdfExportPainting, HyperlinksAndReferencesBecomeAnnotations) {
  TPar& links = OpenPar();
  AppendField(links, kFieldField, kFieldTypeHyperlink, u"HYPERLINK \"http://example.com\"", u"web");
  Text(links, u" ");
  // The only one of the four fields that must leave no link, because it names a local program.
  AppendField(links, kFieldField, kFieldTypeHyperlink, u"HYPERLINK \"C:\\\\tools\\\\run.exe\"",
              u"exe");
  Text(links, u" ");
  AppendField(links, kFieldField, kFieldTypePageRef, u"PAGEREF target \\h", u"3");
  Text(links, u" ");
  AppendField(links, kFieldField, kFieldTypeHyperlink, u"HYPERLINK \\l \"target\"", u"here");
  End(links);
  // The "|" is a page break, which puts the heading on the second page, so a correct destination
  // differs from the default 0.
  TPar& next = Par(u"x|");
  (void)next;
  // The bookmark's marks stand at the heading's start.
  TPar& target = OpenPar();
  AppendField(target, kFieldBookmark, 0, u"target", u"");
  Text(target, u"Target heading");
  End(target);
  SetFormat(target, kParOutlineLevel, 1);
  Show();

  const std::vector<TPdfLink> found = ExportLinks();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].kind, TPdfLink::TKind::kUri);
  EXPECT_EQ(found[0].uri, "http://example.com");
  const TLine& line = *doc.Par(0).lines.front();
  // Link rectangles are relative to the page, which is painted at 0, 0, while LineViewRect gives
  // view coordinates; the page's left edge is therefore taken off. The link then spans the three
  // characters of "web".
  const std::int32_t onPage = LineViewRect(line).left - Pages(doc).front()->ViewRect.left;
  EXPECT_EQ(found[0].rect.left, onPage + ZoomedX(line, 0));
  EXPECT_EQ(found[0].rect.right, onPage + ZoomedX(line, 3));
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(found[i].kind, TPdfLink::TKind::kGoTo);
    EXPECT_EQ(found[i].destination.page, 1);
  }
  ASSERT_EQ(collector.outline.size(), 1u);
  EXPECT_EQ(collector.outline[0].text, u"Target heading");
  EXPECT_EQ(collector.outline[0].destination.page, 1);
}

}  // namespace
}  // namespace qm::painttest
