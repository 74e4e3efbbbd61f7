// The HTML writer: escaping of text, attributes and addresses, lengths and
// formats as CSS, the page with its default style, tables on a grid, links
// that never carry script, the clipboard block's offsets, and pages that
// read back with the same text, lists and tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/HtmlTestSupport.h"
#include "support/TempFiles.h"

namespace qm::testing {
namespace {

// In a run of spaces all but the last become no-break spaces in text, so the run keeps its width
// and can still wrap. Attributes keep their spaces but escape the quote and the carriage return.
// Addresses are percent-encoded as UTF-8, é giving %C3%A9, and backslashes turn into slashes.
TEST(HtmlWriter, EscapesTextAttributesAndAddresses) {
  const struct {
    std::u16string in;
    std::string text, attribute, address;
  } cases[] = {
      {u"a   b", "a\u00A0\u00A0 b", "a   b", "a%20%20%20b"},
      {u"<&>\"", "&lt;&amp;&gt;\"", "&lt;&amp;&gt;&quot;", "%3C&%3E%22"},
      {u"x\r\ty", "x\r\ty", "x&#13;\ty", "x%0D%09y"},
      {u"C:\\d\u00E9", "C:\\d\u00E9", "C:\\d\u00E9", "C:/d%C3%A9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HtmlText(c.in), c.text);
    EXPECT_EQ(HtmlAttr(c.in), c.attribute);
    EXPECT_EQ(HtmlUrlPath(c.in), c.address);
  }
  // Browsers ignore letter case, leading spaces and tabs inside a scheme, so those spellings are
  // refused like the plain one. In the last row a slash comes before the colon, so "javascript:"
  // there is part of a path and not a scheme.
  const struct {
    std::u16string address;
    bool safe;
  } links[] = {{u"http://example.org/", true},
               {u"#top", true},
               {u"mailto:a@b.org", true},
               {u"javascript:alert(1)", false},
               {u" JavaScript:x", false},
               {u"java\tscript:x", false},
               {u"VBScript:x", false},
               {u"data:text/html,<p>", false},
               {u"notes/javascript:x.html", true}};
  for (const auto& link : links) EXPECT_EQ(IsSafeLinkAddress(link.address), link.safe);
}

TEST(HtmlWriter, WritesLengthsAndFormatsAsCss) {
  // Twenty twips make a point: 240 / 20 = 12pt and 1 / 20 = 0.05pt. Zero is written without a
  // unit.
  const std::pair<std::int32_t, std::string> points[] = {
      {0, "0"}, {240, "12pt"}, {30, "1.5pt"}, {-100, "-5pt"}, {1, "0.05pt"}};
  for (const auto& [twips, text] : points) EXPECT_EQ(CssPoints(twips), text);

  TFontFormat body;
  SetDefaultCharFormatWithFont(body);
  // Sizes are in half-points, so 24 is 12pt. The raised run below is written at 80 percent of
  // that, 12 * 0.8 = 9.6pt.
  body[kCharSize] = 24;
  body[kCharBold] = 0;
  // Copying the body first leaves bold and position as the only differences, and CharFormatToHtml
  // writes only what differs from the body.
  TFontFormat run = body;
  run[kCharBold] = 1;
  run[kCharVerticalPosition] = 1;
  THtmlRunTags tags = CharFormatToHtml(run, body);
  EXPECT_EQ(tags.open, "<b><sup><span style=\"font-size:9.6pt;\">");
  // The closing tags mirror the opening ones in reverse, so the elements nest properly.
  EXPECT_EQ(tags.close, "</span></sup></b>");
  // The opposite direction: the body is bold and spaced while the run is not. No tag turns bold
  // off, so the run needs CSS, and a spacing of zero has to be written out to override the
  // inherited one.
  body[kCharBold] = 1;
  run = body;
  run[kCharBold] = 0;
  run[kCharSpacing] = 0;
  body[kCharSpacing] = 20;
  tags = CharFormatToHtml(run, body);
  EXPECT_EQ(tags.open, "<span style=\"font-weight:normal;letter-spacing:0\">");

  TParFormat par;
  ClearParFormat(par);
  // With the multiple flag set, 240 stands for single spacing, so 360 / 240 gives a line-height of
  // 1.5 without a unit.
  SetAttr(par, kParLineSpacing, 360);
  SetAttr(par, kParLineSpacingMultiple, 1);
  SetAttr(par, kParAlignment, 3);
  SetAttr(par, kParSpaceBefore, 240);
  EXPECT_EQ(ParFormatToCss(par), "line-height:1.5;text-align:justify;margin-top:12pt");
}

TEST(HtmlWriter, WritesThePageWithItsDefaultStyleAndOnlyTheDifferences) {
  TOpened opened = PasteHtml(
      "<p>one <b>two</b>  three</p><p>four</p><pre>pre\n\nx</pre><p>  lead</p>"
      "<p><a href=\"http://x.org/&quot;onmouseover=&quot;alert(1)\">q</a> "
      "<a href=\"#b\">in</a><span id=\"b\">c</span></p>");
  ASSERT_TRUE(opened.ok);
  // Set on the model after the paste, so these quotes and angle brackets reach the writer
  // unescaped. The title is element text and keeps its quotes, while the author goes into an
  // attribute and needs &quot;.
  opened.document->Props.Author = u"A \"B\" <C>";
  opened.document->Props.Title = u"T \"1\"";
  const std::string html = HtmlInMemory(*opened.document);
  EXPECT_EQ(html.find("<!DOCTYPE"), std::string::npos);  // clipboard mode
  EXPECT_NE(html.find("<title>T \"1\"</title>"), std::string::npos);
  EXPECT_NE(html.find("<meta name=\"Author\" content=\"A &quot;B&quot; &lt;C&gt;\">"),
            std::string::npos);
  // The common paragraph format goes into one style rule, which is why the paragraph checked next
  // is a bare p element without a style attribute.
  EXPECT_NE(html.find("<style>p{margin-top:12pt;margin-bottom:12pt;font-size:12pt"),
            std::string::npos);
  EXPECT_NE(html.find("<p>one <b>two</b> three</p>"), std::string::npos);
  // The empty line of the pre block keeps its height.
  EXPECT_NE(html.find(">&nbsp;</span></p>"), std::string::npos);
  // The quote inside the address becomes %22 and so cannot end the href attribute. The word
  // onmouseover may therefore appear, but never followed by =" as an attribute would be.
  EXPECT_NE(html.find("href=\"http://x.org/%22onmouseover=%22alert(1)\""), std::string::npos);
  EXPECT_NE(html.find("<a href=\"#b\">"), std::string::npos);
  EXPECT_NE(html.find("<a id=\"b\"></a>"), std::string::npos);
  EXPECT_EQ(html.find("onmouseover=\""), std::string::npos);
}

TEST(HtmlWriter, LeavesOutLinksThatRunScriptButKeepsTheirText) {
  TOpened opened = PasteHtml("<p><a href=\"http://x.org/\">ok</a> bad</p>");
  ASSERT_TRUE(opened.ok);
  TDoc& document = *opened.document;
  // A link field whose address was typed as script, as a document could hold.
  for (const auto& field : document.Fields) {
    // The address is changed in the field itself, after the HTML reader has run, so only the
    // writer can keep the script out.
    if (field && field->kind == kFieldField) field->text = u"HYPERLINK \"javascript:alert(1)\"";
  }
  const std::string html = HtmlInMemory(document);
  EXPECT_EQ(html.find("javascript"), std::string::npos);
  // The link's text is still written with its character format, only without an anchor around it.
  EXPECT_NE(html.find(">ok</span> bad"), std::string::npos);
}

TEST(HtmlWriter, WritesTablesOnTheGridOfTheirEdges) {
  TOpened opened = PasteHtml(
      "<table><tr><td rowspan=3>m<td>1<tr><td>2<tr><td>3</table>"
      "<table><tr><td colspan=2>wide<tr><td>a<td>b</table>");
  ASSERT_TRUE(opened.ok);
  const std::string html = HtmlInMemory(*opened.document);
  EXPECT_NE(html.find("rowspan=\"3\""), std::string::npos);
  EXPECT_NE(html.find("colspan=\"2\""), std::string::npos);
  // Two tables, each with its rows; the covered cells write no td.
  std::size_t cells = 0;
  // Counts opening tags only, since "</td" does not match. The first table has m, 1, 2 and 3, the
  // second wide, a and b, making 7; writing the covered grid places too would give 10.
  for (std::size_t at = html.find("<td"); at != std::string::npos; at = html.find("<td", at + 1))
    ++cells;
  EXPECT_EQ(cells, 7u);
  EXPECT_NE(html.find("border-spacing:0;border-collapse:collapse;"), std::string::npos);
}

TEST(HtmlWriter, MakesAClipboardBlockWhoseOffsetsHitItsFragment) {
  TOpened opened = PasteHtml(
      "<p>Intro</p><ul><li>one<li>two</ul><table><tr><td>a<td>b<tr><td>c<td>d</table><p>end</p>");
  ASSERT_TRUE(opened.ok);
  const std::string page = HtmlInMemory(*opened.document);
  const std::string block = MakeClipboardHtmlBlock(page);
  // Reads up to ten characters after the first occurrence of the key. The header comes first in
  // the block, so its entries are found before any text of the page.
  const auto number = [&](std::string_view key) {
    return std::stoul(block.substr(block.find(key) + key.size(), 10));
  };
  // The page starts directly behind the header lines. A wrong start would make the checks below
  // meaningless, so the test stops here.
  ASSERT_EQ(number("StartHTML:"), 105u);
  EXPECT_EQ(number("EndHTML:"), block.size());
  EXPECT_EQ(block.substr(105, 6), "<html>");
  // The start offset points just past the comment and its line break, 20 + 2 = 22 bytes back. The
  // end offset points at the line break before the closing comment, so neither comment belongs to
  // the fragment.
  EXPECT_EQ(block.substr(number("StartFragment:") - 22, 22), "<!--StartFragment-->\r\n");
  EXPECT_EQ(block.substr(number("EndFragment:"), 20), "\r\n<!--EndFragment-->");

  // Read back: the same text, list and table.
  InstallHtml();
  TOpened back = OpenBytes(block, kFormatHTML);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(MainTexts(*back.document), MainTexts(*opened.document));
  // Compares only whether a paragraph lies in a table, not how deeply it is nested.
  for (std::int32_t p = 0; p < opened.document->ParCount(); ++p) {
    EXPECT_EQ(GetAttr(back.document->Par(p).format, kParTableLevel) > 0,
              GetAttr(opened.document->Par(p).format, kParTableLevel) > 0);
  }
  // Paragraph 1 is "one", the first list item, because "Intro" is paragraph 0.
  EXPECT_NE(GetAttrOr(back.document->Par(1).format, kParList, 0), 0);
}

TEST(HtmlWriter, PutsPicturesBesideTheWebPage) {
  const std::string png =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJg"
      "gg==";
  TOpened opened =
      PasteHtml("<p>a<img alt=\"x&quot;y\" src=\"data:image/png;base64," + png + "\">b</p><hr>");
  ASSERT_TRUE(opened.ok);
  TTempFolder folder("html-page");
  const std::filesystem::path page = folder.Path() / "my page.html";
  TDocSavingOptions options;
  options.target = kTargetFile;
  // No format is set; kSaveHtml is what asks for a web page.
  options.flags = kSaveCopy | kSaveHtml;
  options.fileName = Utf8ToUtf16(page.string());
  options.range = WholeDocumentRange(*opened.document);
  ASSERT_EQ(WriteDocument(*opened.document, options), kWriteDone);
  const std::string html = ReadFileBytes(page);
  // Searching backwards from position 0 can only match at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\r\n", 0), 0u);
  // The picture folder is named after the page. Its space is written as %20 in the address but
  // stays a space on disk.
  EXPECT_NE(html.find("<img alt=\"x&quot;y\" src=\"my%20page_files/image1.png\""),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "my page_files" / "image1.png"));
  EXPECT_NE(html.find("<hr style=\"width:100%;height:"), std::string::npos);
  // The page is no copy: no fragment comments.
  EXPECT_EQ(html.find("StartFragment"), std::string::npos);
}

}  // namespace
}  // namespace qm::testing
