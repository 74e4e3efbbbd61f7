// The HTML writer: escaping of text, attributes and addresses, lengths and
// formats as CSS, the page with its default style, tables on a grid, links
// that never carry script, the clipboard block's offsets, and pages that
// read back with the same text, lists and tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/pictures/Bitmap.h"
#include "core/settings/ConfigMan.h"
#include "core/Fonts.h"
#include "core/pictures/Png.h"
#include "document/AutoLists.h"
#include "document/ListNumbering.h"
#include "formats/HtmlGlyphs.h"
#include "formats/html/HtmlTestSupport.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "support/TempFiles.h"

namespace qm::testing {
namespace {

// The three functions escape for three places. In text, all but the last of a run of blanks become
// no-break blanks, which keeps the run visible and still leaves a place to break the line. An
// attribute keeps its blanks but escapes quotes and the carriage return. An address turns
// backslashes into slashes and writes other characters as percent codes of their UTF-8 bytes, as
// in %C3%A9.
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
  // The scheme is recognised in any letter case and also behind a leading blank or with a tab
  // inside it. A colon that comes after a slash does not end a scheme, so the last address is an
  // ordinary relative path.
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
  // Twips are divided by 20: 30 gives 1.5pt and 1 gives 0.05pt. Zero is written without a unit.
  const std::pair<std::int32_t, std::string> points[] = {
      {0, "0"}, {240, "12pt"}, {30, "1.5pt"}, {-100, "-5pt"}, {1, "0.05pt"}};
  for (const auto& [twips, text] : points) EXPECT_EQ(CssPoints(twips), text);

  // The body format stands for what the page's default style already says, so only the slots in
  // which a run differs from it produce tags.
  TFontFormat body;
  SetDefaultCharFormatWithFont(body);
  body[kCharSize] = 24;
  body[kCharBold] = 0;
  TFontFormat run = body;
  run[kCharBold] = 1;
  run[kCharVerticalPosition] = 1;
  // Raised text is written at 0.8 of its size, so 12 points become 9.6. The closing tags have to
  // come in the reverse order of the opening ones.
  THtmlRunTags tags = CharFormatToHtml(run, body);
  EXPECT_EQ(tags.open, "<b><sup><span style=\"font-size:9.6pt;\">");
  EXPECT_EQ(tags.close, "</span></sup></b>");
  // The other direction: what the body turns on, the run has to turn off. No HTML tag takes bold
  // away, so this must be CSS, and a spacing of 0 has to be written out because leaving it away
  // would inherit the 20 twips of the body.
  body[kCharBold] = 1;
  run = body;
  run[kCharBold] = 0;
  run[kCharSpacing] = 0;
  body[kCharSpacing] = 20;
  tags = CharFormatToHtml(run, body);
  EXPECT_EQ(tags.open, "<span style=\"font-weight:normal;letter-spacing:0\">");

  TParFormat par;
  // Clears the format first, so that only the four settings made below can appear in the CSS.
  ClearParFormat(par);
  SetAttr(par, kParLineSpacing, 360);
  // With this flag the line spacing is a factor of a single line of 240 twips, so 360 becomes 1.5
  // without a unit.
  SetAttr(par, kParLineSpacingMultiple, 1);
  SetAttr(par, kParAlignment, 3);
  SetAttr(par, kParSpaceBefore, 240);
  EXPECT_EQ(ParFormatToCss(par), "line-height:1.5;text-align:justify;margin-top:12pt");
}

TEST(HtmlWriter, WritesThePageWithItsDefaultStyleAndOnlyTheDifferences) {
  // The default font as start-up gives it; without one the page names none.
  TDefaultFontScope defaults;
  // The &quot; references are decoded by the reader, so the document's link address holds real
  // quote characters. The writer has to escape them again, or they would end the href attribute
  // early.
  TOpened opened = PasteHtml(
      "<p>one <b>two</b>  three</p><p>four</p><pre>pre\n\nx</pre><p>  lead</p>"
      "<p><a href=\"http://x.org/&quot;onmouseover=&quot;alert(1)\">q</a> "
      "<a href=\"#b\">in</a><span id=\"b\">c</span></p>");
  ASSERT_TRUE(opened.ok);
  // The same characters go to two places with different rules: a title is element text and keeps
  // its quotes, while the author stands in an attribute and needs them escaped.
  opened.document->Props.Author = u"A \"B\" <C>";
  opened.document->Props.Title = u"T \"1\"";
  const std::string html = HtmlInMemory(*opened.document);
  EXPECT_EQ(html.find("<!DOCTYPE"), std::string::npos);  // clipboard mode
  EXPECT_NE(html.find("<meta name=Generator content=\"Quilmere Word Processor 5.0.0.15, "
                      "https://www.quilmere.example/\">\r\n"),
            std::string::npos);
  EXPECT_NE(html.find("<title>T \"1\"</title>"), std::string::npos);
  EXPECT_NE(html.find("<meta name=\"Author\" content=\"A &quot;B&quot; &lt;C&gt;\">"),
            std::string::npos);
  // The paragraph settings the text shares are said once here, which is why the paragraph checked
  // next is a bare p tag with no style.
  EXPECT_NE(html.find("<style>p{margin-top:12pt;margin-bottom:12pt;"
                      "font-family:'Times New Roman';font-size:12pt"),
            std::string::npos);
  EXPECT_NE(html.find("<p>one <b>two</b> three</p>"), std::string::npos);
  // The empty line of the pre block keeps its height.
  EXPECT_NE(html.find(">&nbsp;</span></p>"), std::string::npos);
  // The quotes from the address appear as %22 inside href. If one came through unescaped, the last
  // check would find an onmouseover attribute of its own.
  EXPECT_NE(html.find("href=\"http://x.org/%22onmouseover=%22alert(1)\""), std::string::npos);
  EXPECT_NE(html.find("<a href=\"#b\">"), std::string::npos);
  // The id of the span was read as a bookmark, and a bookmark is written as an empty anchor in
  // front of its text, so the link to #b has its target.
  EXPECT_NE(html.find("<a id=\"b\"></a>"), std::string::npos);
  EXPECT_EQ(html.find("onmouseover=\""), std::string::npos);
}

TEST(HtmlWriter, LeavesOutLinksThatRunScriptButKeepsTheirText) {
  TOpened opened = PasteHtml("<p><a href=\"http://x.org/\">ok</a> bad</p>");
  ASSERT_TRUE(opened.ok);
  TDoc& document = *opened.document;
  // A link field whose address was typed as script, as a document could hold.
  for (const auto& field : document.Fields) {
    if (field && field->kind == kFieldField) field->text = u"HYPERLINK \"javascript:alert(1)\"";
  }
  const std::string html = HtmlInMemory(document);
  // The address must not appear anywhere in the page, not even as text. The link's text stays,
  // still in a span for the character format it had as a link.
  EXPECT_EQ(html.find("javascript"), std::string::npos);
  EXPECT_NE(html.find(">ok</span> bad"), std::string::npos);
}

// Only web and mail addresses link; whatever they hold stays inside href.
TEST(HtmlWriter, LinksOnlyWebAndMailAddressesEscaped) {
  const struct {
    std::string address;
    std::string href;  // empty: no link, the text alone
  } cases[] = {
      {"http://x.org/a?b=1&c=<2>", "http://x.org/a?b=1&amp;c=%3C2%3E"},
      {"https://x.org/a b&amp", "https://x.org/a%20b&amp;amp"},
      {"FTP://x.org/f", "FTP://x.org/f"},
      {"mailto:a@b.org", "mailto:a@b.org"},
      {"a.b@c.org", "mailto:a.b@c.org"},
      {"www.x.org", "http://www.x.org"},
      {"javascript:alert(1)//a@b.org", ""},
      {"tel:+15551234", ""},
      {"news:comp.lang", ""},
  };
  for (const auto& c : cases) {
    // The link comes from RTF because a field there can name any address, also those from which
    // the HTML reader makes no link.
    TOpened opened = OpenBytes(
        "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"" + c.address + "\"}{\\fldrslt go}}\\par}",
        kFormatRTF);
    ASSERT_TRUE(opened.ok) << c.address;
    const std::string html = HtmlInMemory(*opened.document);
    if (c.href.empty()) {
      EXPECT_EQ(html.find("<a href"), std::string::npos) << c.address << html;
    } else {
      EXPECT_NE(html.find("<a href=\"" + c.href + "\">"), std::string::npos) << c.address << html;
    }
    EXPECT_NE(html.find("go"), std::string::npos);
  }
}

// Both tables are read with merged cells and must be written back with the same spans, worked out
// from the cell edges and from the marks of the covered cells.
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
  for (std::size_t at = html.find("<td"); at != std::string::npos; at = html.find("<td", at + 1))
    ++cells;
  // Four cells of the first table, m, 1, 2 and 3, and three of the second, wide, a and b. Writing
  // the two cells covered by m as well would give nine.
  EXPECT_EQ(cells, 7u);
  EXPECT_NE(html.find("border-spacing:0;border-collapse:collapse;"), std::string::npos);
}

TEST(HtmlWriter, MakesAClipboardBlockWhoseOffsetsHitItsFragment) {
  TOpened opened = PasteHtml(
      "<p>Intro</p><ul><li>one<li>two</ul><table><tr><td>a<td>b<tr><td>c<td>d</table><p>end</p>");
  ASSERT_TRUE(opened.ok);
  const std::string page = HtmlInMemory(*opened.document);
  const std::string block = MakeClipboardHtmlBlock(page);
  // Each offset in the header is a field of ten digits directly after its key, and the first match
  // of a key is the one in the header.
  const auto number = [&](std::string_view key) {
    return std::stoul(block.substr(block.find(key) + key.size(), 10));
  };
  // The header takes up 105 bytes, so the page begins at that offset. The checks below cut the
  // block at fixed places and need this to hold, hence the ASSERT.
  ASSERT_EQ(number("StartHTML:"), 105u);
  EXPECT_EQ(number("EndHTML:"), block.size());
  EXPECT_EQ(block.substr(105, 6), "<html>");
  // The start offset points just behind the opening comment and its line end, 20 and 2 characters.
  // The end offset points to the line end in front of the closing comment, so neither comment is
  // part of the fragment.
  EXPECT_EQ(block.substr(number("StartFragment:") - 22, 22), "<!--StartFragment-->\r\n");
  EXPECT_EQ(block.substr(number("EndFragment:"), 20), "\r\n<!--EndFragment-->");

  // Read back: the same text, list and table.
  InstallHtml();
  // The block goes to OpenBytes as it is. PasteHtml would put a second header in front of the one
  // being tested.
  TOpened back = OpenBytes(block, kFormatHTML);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(MainTexts(*back.document), MainTexts(*opened.document));
  for (std::int32_t p = 0; p < opened.document->ParCount(); ++p) {
    EXPECT_EQ(GetAttr(back.document->Par(p).format, kParTableLevel) > 0,
              GetAttr(opened.document->Par(p).format, kParTableLevel) > 0);
  }
  // Paragraph 1 is "one", the first list item after the introduction. A reference of 0 would mean
  // that it came back without a list.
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
  // The blank in the name is deliberate: the folder on disk keeps it, but the src address has to
  // write it as %20.
  const std::filesystem::path page = folder.Path() / "my page.html";
  TDocSavingOptions options;
  options.target = kTargetFile;
  options.flags = kSaveCopy | kSaveHtml;
  options.fileName = Utf8ToUtf16(page.string());
  options.range = WholeDocumentRange(*opened.document);
  ASSERT_EQ(WriteDocument(*opened.document, options), kWriteDone);
  const std::string html = ReadFileBytes(page);
  // Searching backwards from position 0 can only match at the very start, so this checks how the
  // file begins without searching through it.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\r\n", 0), 0u);
  EXPECT_NE(html.find("<img alt=\"x&quot;y\" src=\"my%20page_files/Img000001.png\""),
            std::string::npos);
  // The picture folder is named after the page without its extension, with "_files" added. The
  // rule is also a shape in the document but is written as an hr element and gets no picture file.
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "my page_files" / "Img000001.png"));
  EXPECT_NE(html.find("<hr style=\"width:100%;height:"), std::string::npos);
  // The page is no copy: no fragment comments.
  EXPECT_EQ(html.find("StartFragment"), std::string::npos);
}


// The page written to a file; empty when the writer failed.
std::string WebPage(TDoc& document, const std::filesystem::path& page) {
  // Several tests get their document from RTF and so have not been through PasteHtml, which would
  // otherwise have installed the HTML routines.
  InstallHtml();
  if (!SaveWebPage(document, Utf8ToUtf16(page.string()))) return {};
  return ReadFileBytes(page);
}

std::size_t Count(const std::string& text, std::string_view piece) {
  std::size_t count = 0;
  // Moves on by one character after a match, so overlapping matches would be counted as well; the
  // pieces searched for here cannot overlap themselves.
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// Two characters that the font standing in for Symbol on this machine
// draws; empty when it draws fewer.
std::u16string DrawnSymbolCharacters(const TFontFormat& symbol) {
  std::u16string found;
  // The candidates are tried in this order and the search ends at the second one that gives a
  // picture. With fewer than two the test above has nothing to compare, so an empty string is
  // returned and the test is skipped.
  for (char16_t c : {u'a', u'b', u'\u2022', u'\u2192', u'\u221E', u'\u2211', u'\u00B0', u'\u00B1'}) {
    if (!RenderSymbolGlyphPng(symbol, c).empty()) found.push_back(c);
    if (found.size() == 2) return found;
  }
  return {};
}

TEST(HtmlWriter, DrawsSymbolFontCharactersIntoOnePictureEach) {
  TFontFormat symbol;
  SetDefaultCharFormatWithFont(symbol);
  symbol[kCharFont] = FindOrAddFont(u"Symbol").ref;
  const std::u16string drawn = DrawnSymbolCharacters(symbol);
  if (drawn.empty()) GTEST_SKIP() << "no font file draws Symbol";
  // The three characters as they would look if they were written as text; the page must not
  // contain them.
  const std::string aba = Utf16ToUtf8(std::u16string{drawn[0], drawn[1], drawn[0]});
  const auto code = [](char16_t c) { return "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?"; };
  TOpened opened = OpenBytes("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\f0 x {\\f1 " +
                                 code(drawn[0]) + code(drawn[1]) + code(drawn[0]) + "} y\\par}",
                             kFormatRTF);
  ASSERT_TRUE(opened.ok);
  TTempFolder folder("html-glyphs");
  const std::string html = WebPage(*opened.document, folder.Path() / "g.html");
  // Two characters, two pictures; the second of the first shows its picture again.
  EXPECT_EQ(Count(html, "<img alt=\"\" src=\"g_files/Img000001.png\">"), 2u) << html;
  EXPECT_EQ(Count(html, "<img alt=\"\" src=\"g_files/Img000002.png\">"), 1u);
  EXPECT_EQ(html.find(aba), std::string::npos);
  EXPECT_NE(html.find("x "), std::string::npos);
  const std::string png = ReadFileBytes(folder.Path() / "g_files" / "Img000001.png");
  // Decodes the picture file to make sure that it shows something: a glyph that was not drawn
  // would still be a valid PNG, but all white. One pixel of another colour is enough.
  const TReadResult<TBitmap> glyphRead =
      LoadPng({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
  ASSERT_TRUE(glyphRead) << glyphRead.Failure().detail;
  const TBitmap& glyph = *glyphRead;
  EXPECT_GT(glyph.Width(), 1);
  EXPECT_GT(glyph.Height(), 1);
  bool ink = false;
  for (std::int32_t y = 0; y < glyph.Height() && !ink; ++y) {
    for (std::int32_t x = 0; x < glyph.Width() && !ink; ++x) ink = glyph.PixelRgb(x, y) != 0xFFFFFF;
  }
  EXPECT_TRUE(ink) << "the glyph picture is blank";
  // A copy carries the glyph inside the page.
  EXPECT_NE(HtmlInMemory(*opened.document).find("<img alt=\"\" src=\"data:image/png;base64,"),
            std::string::npos);
}

TEST(HtmlWriter, ShowsSymbolFieldsInTheFontTheyName) {
  // The doubled backslash reaches the RTF reader as an escaped backslash, so the field's
  // instruction holds the switch \f with the font name. The numbers 97 to 99 are the letters a to
  // c.
  TOpened opened = OpenBytes(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 "
      "{\\field{\\*\\fldinst SYMBOL 97 \\\\f \"Courier New\"}{\\fldrslt a}} "
      "{\\field{\\*\\fldinst SYMBOL 98 \\\\f \"Sym<x>bol\"}{\\fldrslt b}} "
      "{\\field{\\*\\fldinst SYMBOL 99 \\\\f \"Symbol\"}{\\fldrslt c}}\\par}",
      kFormatRTF);
  ASSERT_TRUE(opened.ok);
  const std::string html = HtmlInMemory(*opened.document);
  // A name with a blank is put into single quotes. The second name loses its angle brackets and,
  // having no blank, is written without quotes.
  EXPECT_NE(html.find("<span style=\"font-family:'Courier New'\">"), std::string::npos) << html;
  // A font name cannot leave the style attribute.
  EXPECT_NE(html.find("<span style=\"font-family:Symxbol\">"), std::string::npos);
  EXPECT_EQ(html.find("<x>"), std::string::npos);
  // A symbol font's character is a picture, when a font file draws it.
  TFontFormat symbol = FormatAtFirstText(opened.document->Par(0));
  symbol[kCharFont] = FindOrAddFont(u"Symbol").ref;
  // Whether a picture appears depends on the fonts of the machine, so the page is compared with
  // what the drawing function itself returns for this character and not with a fixed result.
  const bool drawn = !RenderSymbolGlyphPng(symbol, u'c').empty();
  EXPECT_EQ(html.find("<img alt=\"\" src=\"data:image/png;base64,") != std::string::npos, drawn);
}

// The widths are measured with the paragraph's own format and the expected counts are worked out
// from them, so the test does not depend on which font the machine provides.
TEST(HtmlWriter, WritesTabsAsWideAsTheLayoutMadeThem) {
  TOpened opened = OpenBytes("{\\rtf1 a\\tab b\\par}", kFormatRTF);
  ASSERT_TRUE(opened.ok);
  TPar& paragraph = opened.document->Par(0);
  std::size_t tabOffset = 0;
  // Finds the place of the tab in the raw content, because the cases below change a byte of its
  // value directly. The offset must be above 0, as the letter a comes first.
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && item.code == kTagSpecialChar && item.value == kSpecialTab) tabOffset = item.offset;
  }
  ASSERT_GT(tabOffset, 0u);
  const TFontFormat format = FormatAtFirstText(paragraph);
  const std::int32_t dot = CharAdvancePixels(format, u'.');
  const std::int32_t blank = CharAdvancePixels(format, u' ');
  ASSERT_GT(dot, 0);
  ASSERT_GT(blank, 0);
  struct TCase {
    bool laidOut;
    int leader;
    std::string fill;
    std::int32_t count;
  };
  // The count is a whole-number division: with a blank 5 pixels wide, a tab of 96 pixels takes 19
  // blanks, and the remaining pixel is dropped.
  const TCase cases[] = {
      {false, 0, "&nbsp;", 1},          // no layout: one no-break space
      {true, 0, "&nbsp;", 96 / blank},  // as many blanks as fill the tab
      {true, 1, ".", 96 / dot},         // the dot leader
      {true, 3, "_", 96 / CharAdvancePixels(format, u'_')},
  };
  for (const TCase& c : cases) {
    // The layout keeps the tab's alignment and leader in the value's second byte.
    paragraph.content[tabOffset + 4] = static_cast<std::uint8_t>(c.leader << 4);
    // The hook returns the laid-out width of the unit at the given index. Index 1 is the tab after
    // the a; the -1 stands for units without a width. An empty function means that there is no
    // layout to ask.
    HtmlTabWidth() = c.laidOut ? THtmlTabWidth([](TPar&, std::int32_t index) {
      return index == 1 ? 96 : -1;
    })
                               : THtmlTabWidth();
    std::string fill;
    for (std::int32_t i = 0; i < c.count; ++i) fill += c.fill;
    const std::string html = HtmlInMemory(*opened.document);
    EXPECT_NE(html.find("a" + fill + "b"), std::string::npos) << c.leader << " " << c.laidOut;
  }
  // The hook is shared by the whole program, so it is emptied again; a later test would otherwise
  // write its tabs with these widths.
  HtmlTabWidth() = {};
}

TEST(HtmlWriter, GivesTheWebPageTheBackgroundOfTheOptions) {
  TOpened opened = PasteHtml("<p>text</p>");
  ASSERT_TRUE(opened.ok);
  TTempFolder folder("html-background");
  TBitmap tile;
  ASSERT_TRUE(tile.Create(2, 2, 24));
  const std::vector<std::uint8_t> png = SavePng(tile);
  WriteFileBytes(folder.Path() / "tile.png",
                 std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  // The options belong to the whole program. They are saved here and put back before the first
  // check on the pages, so a failing check cannot leave them changed for other tests.
  TMiscOptions& options = GetConfigMan().Options().misc;
  const TMiscOptions saved = options;
  // Blue is in the highest byte, so 0x800000 is half-strength blue, which HTML names navy.
  options.webBackgroundColor = 0x800000;  // navy
  options.webBackgroundPicture = Utf8ToUtf16((folder.Path() / "tile.png").string());
  const std::string html = WebPage(*opened.document, folder.Path() / "bg.html");
  const std::string copy = HtmlInMemory(*opened.document);
  // A background picture that cannot be found drops only its attribute: the second page is still
  // written and keeps its colour.
  options.webBackgroundPicture = Utf8ToUtf16((folder.Path() / "missing.png").string());
  const std::string withoutPicture = WebPage(*opened.document, folder.Path() / "bg2.html");
  options = saved;
  EXPECT_NE(html.find("<body bgcolor=navy background=\"bg_files/Img000001.png\">"),
            std::string::npos);
  // The background is copied byte for byte into the page's folder and takes the first picture
  // number.
  EXPECT_EQ(ReadFileBytes(folder.Path() / "bg_files" / "Img000001.png"),
            ReadFileBytes(folder.Path() / "tile.png"));
  // Automatic text on the dark page is written white.
  EXPECT_NE(html.find("color:white"), std::string::npos);
  EXPECT_NE(withoutPicture.find("<body bgcolor=navy>"), std::string::npos);
  // A copy takes no page background.
  EXPECT_NE(copy.find("<body>"), std::string::npos);
  EXPECT_EQ(copy.find("white"), std::string::npos);
}

TEST(HtmlWriter, LinksNoteAndPageReferencesThatAskForIt) {
  // Two footnotes numbered in small roman figures; the bookmark covers the
  // second reference.
  TOpened opened = OpenBytes(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\ftnnrlc\\f0 A{\\super\\chftn{\\footnote{\\super\\chftn} "
      "One.}} B{\\*\\bkmkstart n2}{\\super\\chftn{\\footnote{\\super\\chftn} Two.}}"
      "{\\*\\bkmkend n2} [{\\field{\\*\\fldinst NOTEREF n2 \\\\h}{\\fldrslt {\\super 9}}}]"
      "[{\\field{\\*\\fldinst NOTEREF n2}{\\fldrslt 8}}]"
      "[{\\field{\\*\\fldinst PAGEREF n2 \\\\h}{\\fldrslt 7}}]"
      "[{\\field{\\*\\fldinst PAGEREF n2}{\\fldrslt 6}}]\\par}",
      kFormatRTF);
  ASSERT_TRUE(opened.ok);
  const std::string html = HtmlInMemory(*opened.document);
  // The anchor of the second note's text, in the notes after the rule.
  const std::size_t notes = html.find("<hr");
  ASSERT_NE(notes, std::string::npos);
  // Finds the note by its text and then searches backwards for the nearest anchor. The anchor must
  // lie behind the rule, or it would belong to the text and not to the notes.
  const std::size_t two = html.find("Two.");
  const std::size_t anchor = html.rfind("<a id=\"_", two);
  ASSERT_TRUE(two != std::string::npos && anchor != std::string::npos && anchor > notes) << html;
  // The 7 characters skipped are the opening of the tag up to and including the quote, so the id
  // starts at its underscore.
  const std::string id = html.substr(anchor + 7, html.find('"', anchor + 7) - anchor - 7);
  const std::string sup = "<sup><span style=\"font-size:9.6pt;\">ii</span></sup>";
  // The reference's own number and the NOTEREF both link to the note and
  // show its number as the note shows it, not the field's stale result.
  EXPECT_EQ(Count(html.substr(0, notes), "<a href=\"#" + id + "\">" + sup + "</a>"), 2u) << html;
  EXPECT_EQ(html.find(">9<"), std::string::npos);
  EXPECT_NE(html.find("[8]"), std::string::npos);  // no \h: no link, its own text
  // A PAGEREF links to the bookmark by name and keeps the result stored in the field, here 7,
  // unlike the NOTEREF, which shows the number of the note.
  EXPECT_NE(html.find("[<a href=\"#n2\">7</a>]"), std::string::npos);
  EXPECT_NE(html.find("[6]"), std::string::npos);
}

// A relative address is meant from the folder of the document and has to be rewritten for the
// folder of the page. From docs/web the file docs/pics/a b.png is ../pics/a%20b.png. A copy has no
// place of its own, so it gets the full file address. Web addresses and links within the page stay
// as they are.
TEST(HtmlWriter, WritesFileLinksRelativeToThePage) {
  TTempFolder folder("html-links");
  const std::string root = (folder.Path() / "docs").string();
  std::filesystem::create_directories(folder.Path() / "docs" / "web");
  const struct {
    std::string address, page, copy;
  } cases[] = {
      {"pics/a b.png", "../pics/a%20b.png", "file://" + root + "/pics/a%20b.png"},
      {"web/sub/c.html", "sub/c.html", "file://" + root + "/web/sub/c.html"},
      {"file://" + root + "/web/d.html", "d.html", "file://" + root + "/web/d.html"},
      {root + "/e.txt", "../e.txt", "file://" + root + "/e.txt"},
      {"http://example.org/x", "http://example.org/x", "http://example.org/x"},
      {"#top", "#top", "#top"},
  };
  for (const auto& c : cases) {
    TOpened opened = OpenBytes(
        "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"" + c.address + "\"}{\\fldrslt go}}\\par}",
        kFormatRTF);
    ASSERT_TRUE(opened.ok);
    // The document was read from memory, so it is given a file name here; its folder is where the
    // relative addresses start.
    opened.document->FileName = Utf8ToUtf16(root + "/report.rtf");
    const std::string page = WebPage(*opened.document, folder.Path() / "docs" / "web" / "p.html");
    EXPECT_NE(page.find("<a href=\"" + c.page + "\""), std::string::npos) << c.address << page;
    const std::string copy = HtmlInMemory(*opened.document);
    EXPECT_NE(copy.find("<a href=\"" + c.copy + "\""), std::string::npos) << c.address << copy;
  }
}

// A 1 x 1 PNG shown 300 twips (20 pixels) square.
std::string PictureRtf(std::string_view keywords = "") {
  // The keywords go in front of the blank that ends the picture's own keywords. Put after it, they
  // would be read as part of the hex data.
  return "{\\pict\\pngblip\\picw1\\pich1\\picwgoal300\\pichgoal300" + std::string(keywords) +
         " 89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000b4944415478"
         "9c6360000200000500017a5eab3f0000000049454e44ae426082}";
}

// An RTF document showing one PNG picture of each width given, all black.
std::string DocumentWithPictures(std::initializer_list<int> widths) {
  // The widths differ so that the pictures differ, which lets a test tell by the width which
  // picture a file holds.
  std::string rtf = "{\\rtf1\\ansi ";
  for (const int width : widths) {
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Create(width, 2, 24));
    std::string hex;
    for (const std::uint8_t byte : SavePng(bitmap)) {
      // Writes the upper four bits first, so the byte 0x89 becomes "89".
      hex.push_back("0123456789abcdef"[byte >> 4]);
      hex.push_back("0123456789abcdef"[byte & 15]);
    }
    rtf += "{\\pict\\pngblip\\picw" + std::to_string(width) + "\\pich2 " + hex + "}\\par ";
  }
  return rtf + "}";
}

// A page saved over another: its folder ends up holding the pictures the new
// page names and no picture of the old one, and the pictures of a page saved
// again keep their names. The user's own file in the folder stays. While the
// new page is written, no file the old page names is touched (the kill test
// of web pages shows that side).
TEST(HtmlWriter, APageSavedOverAnotherLeavesOnlyItsOwnPictures) {
  TTempFolder folder("html-resave");
  const std::filesystem::path page = folder.Path() / "out.html";
  const std::filesystem::path pictures = folder.Path() / "out_files";
  // Both lists are sorted, because the order in which a folder gives its files is not fixed and
  // the two are compared directly.
  const auto namedFiles = [&](const std::string& html) {
    std::vector<std::string> names;
    for (std::size_t at = html.find("src=\"out_files/"); at != std::string::npos;
         at = html.find("src=\"out_files/", at + 1)) {
      const std::size_t start = at + std::strlen("src=\"out_files/");
      names.push_back(html.substr(start, html.find('"', start) - start));
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto folderFiles = [&] {
    std::vector<std::string> names;
    // Iterating over a folder that is not there would throw, so a missing folder counts as one
    // without files.
    if (!std::filesystem::exists(pictures)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(pictures))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  TOpened large = OpenBytes(DocumentWithPictures({3, 4, 5}), kFormatRTF);
  TOpened small = OpenBytes(DocumentWithPictures({6}), kFormatRTF);
  TOpened none = OpenBytes("{\\rtf1\\ansi no pictures\\par}", kFormatRTF);
  ASSERT_TRUE(large.ok && small.ok && none.ok);

  const std::string first = WebPage(*large.document, page);
  ASSERT_EQ(namedFiles(first).size(), 3u) << first;
  EXPECT_EQ(folderFiles(), namedFiles(first));
  WriteFileBytes(pictures / "notes.txt", "the user's");

  const std::string second = WebPage(*small.document, page);
  ASSERT_EQ(namedFiles(second).size(), 1u) << second;
  // The name alone proves little, as an old file could carry it. The width of 6 shows that the
  // file holds the picture of the small document and not one of the three before it.
  const std::string picture = ReadFileBytes(pictures / namedFiles(second)[0]);
  const TReadResult<TBitmap> read =
      LoadPng({reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size()});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Width(), 6);
  auto expected = namedFiles(second);
  expected.push_back("notes.txt");
  EXPECT_EQ(folderFiles(), expected);

  // Saving the same document again must give exactly the same page, including the picture names in
  // it.
  EXPECT_EQ(WebPage(*small.document, page), second);
  EXPECT_EQ(folderFiles(), expected);

  // With the user's file gone, a page without pictures leaves nothing that needs the folder, and
  // the folder itself is expected to disappear.
  std::filesystem::remove(pictures / "notes.txt");
  EXPECT_FALSE(WebPage(*none.document, page).empty());
  EXPECT_FALSE(std::filesystem::exists(pictures));
}

// Pictures are numbered in the order the page shows them, the background
// first, in the page's own folder or beside the page; a number whose file
// is there already is skipped. The page information given replaces the
// document's properties in the head.
TEST(HtmlWriter, NamesWebPicturesInPageOrder) {
  TTempFolder folder("html-names");
  TOpened two = OpenBytes(DocumentWithPictures({3, 4}), kFormatRTF);
  ASSERT_TRUE(two.ok);
  two.document->Props.Title = u"Document title";
  TMiscOptions& options = GetConfigMan().Options().misc;
  const TMiscOptions saved = options;
  TBitmap tile;
  ASSERT_TRUE(tile.Create(2, 2, 24));
  const std::vector<std::uint8_t> png = SavePng(tile);
  WriteFileBytes(folder.Path() / "Back.PNG",
                 std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  // Collects the src values in the order of the page. The background is not among them, since it
  // stands in an attribute of its own on the body.
  const auto names = [](const std::string& html) {
    std::vector<std::string> found;
    for (std::size_t at = html.find("src=\""); at != std::string::npos;
         at = html.find("src=\"", at + 1))
      found.push_back(html.substr(at + 5, html.find('"', at + 5) - at - 5));
    return found;
  };

  options.webSeparateFolder = true;
  const TWebPageInfo info{u"Page <title>", u"k1, k2", u"A. Author"};
  InstallHtml();
  // Calls SaveWebPage directly, because the helper WebPage passes no page information. The title
  // given here must win over the one set in the document's properties.
  ASSERT_TRUE(SaveWebPage(*two.document, Utf8ToUtf16((folder.Path() / "Report.htm").string()), &info));
  const std::string page = ReadFileBytes(folder.Path() / "Report.htm");
  EXPECT_EQ(names(page),
            (std::vector<std::string>{"Report_files/Img000001.png", "Report_files/Img000002.png"}));
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Report_files" / "Img000002.png"));
  EXPECT_NE(page.find("<title>Page &lt;title&gt;</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("<meta name=\"Author\" content=\"A. Author\">"), std::string::npos);
  EXPECT_NE(page.find("<meta name=\"keywords\" content=\"k1, k2\">"), std::string::npos);

  options.webSeparateFolder = false;
  options.webBackgroundPicture = Utf8ToUtf16((folder.Path() / "Back.PNG").string());
  // Occupies number 2 with a file that is not a picture of this page. The background takes 1, so
  // the two pictures have to move on to 3 and 4, and the file must keep its content.
  WriteFileBytes(folder.Path() / "Img000002.png", "the user's");
  const std::string beside = WebPage(*two.document, folder.Path() / "Beside.htm");
  options = saved;
  EXPECT_NE(beside.find("<body background=\"Img000001.png\">"), std::string::npos) << beside;
  EXPECT_EQ(names(beside), (std::vector<std::string>{"Img000003.png", "Img000004.png"}));
  EXPECT_EQ(ReadFileBytes(folder.Path() / "Img000002.png"), "the user's");
  EXPECT_NE(beside.find("<title>Document title</title>"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Beside_files"));
  // A name counts only with the exact letters Img, at least one digit, nothing but digits up to
  // the dot, and a small-letter extension with nothing after it. The number of digits does not
  // matter, so Img7.jpg is accepted.
  const struct {
    std::string_view name;
    bool ours;
  } files[] = {{"Img000001.png", true}, {"Img7.jpg", true},       {"Img000001.PNG", false},
               {"Img.png", false},      {"Img0001", false},       {"img000001.png", false},
               {"Img01x.png", false},   {"Img000001.png~", false}};
  for (const auto& f : files) EXPECT_EQ(IsWebPictureFileName(f.name), f.ours) << f.name;
}

TEST(HtmlWriter, SizesPicturesFittedToCellsAndPictureBullets) {
  // The same picture is used three times: as the bullet of the list, fitted inside a table cell,
  // and with the same keyword outside any cell.
  TOpened opened = OpenBytes(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
      "{\\*\\listtable{\\*\\listpicture{\\shppict" + PictureRtf() + "}}"
      "{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\levelstartat1\\levelpicture0"
      "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}\\f0\\fs24 "
      "\\trowd\\cellx2000\\intbl " + PictureRtf("\\zoomtofitpage") + "\\cell\\row\\pard "
      "out " + PictureRtf("\\zoomtofitpage") + "\\par\\pard\\ls1 item\\par}",
      kFormatRTF);
  ASSERT_TRUE(opened.ok);
  TDoc& document = *opened.document;
  ASSERT_TRUE(document.ListDefs.size() == 1 && document.ListDefs[0]->Level(0).pictureBullet);
  const TPar& item = document.Par(document.ParCount() - 1);
  const std::string html = HtmlInMemory(document);
  ASSERT_TRUE(item.listLabel);
  const std::int32_t scale = item.listLabel->pictureScale;
  ASSERT_LT(scale, 100);  // a bullet as high as 12-point text
  // In its cell the browser fits it; outside a cell it keeps its size.
  const std::size_t cell = html.find("<td");
  const std::size_t fitted = html.find(" style=\"width:100%;max-height:100%\">");
  ASSERT_NE(fitted, std::string::npos) << html;
  // The only fitted picture must stand between the start and the end of the first cell; the count
  // after it shows that the one outside got no such style.
  EXPECT_TRUE(cell < fitted && fitted < html.find("</td>"));
  EXPECT_EQ(Count(html, "max-height:100%"), 1u);
  EXPECT_NE(html.find("out <img"), std::string::npos);
  // The bullet replaces the browser's own and is as large as laid out.
  const std::string size = std::to_string((300 * scale / 100 * 96 + 720) / 1440);
  EXPECT_NE(html.find("<li style=\"list-style-type:none\"><img alt=\"\" src=\"data:image/png;"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find(" width=\"" + size + "\" height=\"" + size + "\">&nbsp;item</li>"),
            std::string::npos)
      << html;
}

// The label texts of the document's list paragraphs, numbered afresh.
std::vector<std::string> ListLabels(TDoc& document) {
  RenumberLists(document);
  std::vector<std::string> labels;
  for (const auto& paragraph : document.Pars) {
    // A label is itself a small paragraph and is read like one. Paragraphs without a number have
    // none and are left out, so the result can be shorter than the document.
    if (paragraph->listLabel) labels.push_back(ParText8(*paragraph->listLabel));
  }
  return labels;
}

// Numbers in letters and Roman numerals, and a first number other than 1,
// survive a web page: a browser, and our reader, number from 1 in digits
// unless the ol says otherwise.
TEST(HtmlWriter, KeepsTheStyleAndFirstNumberOfOrderedLists) {
  struct TCase {
    std::string list;
    std::string written;
    std::string firstLabel;
  };
  // A style wins over the type attribute, so upper-alpha beats type i and comes back as type A. A
  // style for which type has no letter, such as decimal-leading-zero, has to stay a style, and the
  // plain list gets no attributes at all.
  const TCase cases[] = {
      {"<ol type=\"a\">", "<ol type=\"a\">", "a."},
      {"<ol type=\"A\">", "<ol type=\"A\">", "A."},
      {"<ol type=\"i\">", "<ol type=\"i\">", "i."},
      {"<ol type=\"I\" start=\"4\">", "<ol type=\"I\" start=\"4\">", "IV."},
      {"<ol start=\"7\">", "<ol start=\"7\">", "7."},
      {"<ol style=\"list-style-type:upper-alpha\" type=\"i\">", "<ol type=\"A\">", "A."},
      {"<ol style=\"list-style-type:decimal-leading-zero\">",
       "<ol style=\"list-style-type:decimal-leading-zero\">", "01."},
      {"<ol>", "<ol>", "1."},
  };
  for (const TCase& c : cases) {
    TOpened pasted = PasteHtml(c.list + "<li>one<li>two</ol>");
    ASSERT_TRUE(pasted.ok) << c.list;
    const std::vector<std::string> labels = ListLabels(*pasted.document);
    ASSERT_EQ(labels.size(), 2u) << c.list;
    // Only the beginning is compared, as the label may hold more behind the number.
    EXPECT_TRUE(labels[0].starts_with(c.firstLabel)) << c.list << " gave " << labels[0];
    const std::string html = HtmlInMemory(*pasted.document);
    EXPECT_NE(html.find(c.written + "\r\n<li>one"), std::string::npos) << html;
    TOpened again = PasteHtml(html);
    ASSERT_TRUE(again.ok);
    // Comparing all labels after the second reading catches a page that looks right but numbers
    // differently when it is read.
    EXPECT_EQ(ListLabels(*again.document), labels) << html;
  }
}

// A list that goes on after other paragraphs is written as a second ol that
// starts at the number its next item has.
TEST(HtmlWriter, ContinuesAListInterruptedByOtherParagraphs) {
  TOpened pasted = PasteHtml("<ol type=\"a\"><li>one<li>two</ol><p>between</p><ol><li>three</ol>");
  ASSERT_TRUE(pasted.ok);
  TDoc& document = *pasted.document;
  const TPar& first = document.Par(0);
  TPar& third = document.Par(3);
  // Makes sure that paragraph 3 is the item meant before its list is changed; the paragraph
  // "between" is at index 2.
  ASSERT_EQ(ParText8(third).substr(0, 5), "three");
  // The third item joins the first list, as in a document where a
  // paragraph was put between two items.
  SetAttr(third.format, kParList, GetAttr(first.format, kParList));
  // The list was changed directly in the paragraph's format, so the flag is set by hand to mark
  // the numbers as out of date.
  document.listsNeedRenumbering = true;
  const std::vector<std::string> labels = ListLabels(document);
  ASSERT_EQ(labels.size(), 3u);
  ASSERT_TRUE(labels[2].starts_with("c."));
  const std::string html = HtmlInMemory(document);
  // The second ol must repeat the letters of the first list and start at 3. Without the start
  // number the item would read back as "a." instead of "c."
  EXPECT_NE(html.find("<ol type=\"a\" start=\"3\">"), std::string::npos) << html;
  TOpened again = PasteHtml(html);
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(ListLabels(*again.document), labels);
}
}  // namespace
}  // namespace qm::testing
