// The HTML reader: the page found in the clipboard block, tokenizing with
// implicit ends, references, white space, the CSS cascade, and the
// paragraphs, lists, tables, links, bookmarks and pictures it builds, also
// from hostile pages that must end quickly and unharmed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "document/AutoLists.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"
#include "document/ObjectRefs.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/html/HtmlTestSupport.h"

namespace qm::testing {
namespace {

// Gives the texts of the main paragraphs with the empty ones at the end dropped, so a case need
// not say whether a block leaves an empty paragraph behind it. Empty paragraphs before or between
// texts stay in the list and would show up in a comparison.
std::vector<std::string> PastedTexts(std::string_view html) {
  TOpened opened = PasteHtml(html);
  EXPECT_TRUE(opened.ok) << html;
  // EXPECT_TRUE records the failure but goes on, and ASSERT_TRUE cannot be used in a function that
  // returns a value, so this return keeps the document of a failed open from being read.
  if (!opened.ok) return {};
  std::vector<std::string> texts = MainTexts(*opened.document);
  while (!texts.empty() && texts.back().empty()) texts.pop_back();
  return texts;
}

// The page is a std::string and not a char pointer because some cases hold NUL bytes, which need a
// length of their own.
struct TTextCase {
  std::string html;
  std::vector<std::string> paragraphs;
};

// An unknown name such as &foo; and the number &#0; stay as typed, while &#x41; gives A. A line
// end inside pre starts a new paragraph, but a br elsewhere stays inside its paragraph as a line
// feed.
TEST(HtmlReader, TokenizesReferencesAndWhiteSpaceAsABrowserShowsThem) {
  // The cases with NUL bytes pass their length, since a string built from a bare literal would
  // stop at the first NUL. The length 27 is 13 bytes for the first paragraph, one NUL, 5 bytes up
  // to "af", one NUL and 7 bytes for the rest. In the 14-byte UTF-16 case the last two units, D83D
  // and DE00, are the surrogate pair of U+1F600. A changed literal needs its length changed too.
  const TTextCase cases[] = {
      {"<p>one<p>two", {"one", "two"}},
      {"<li>a<li>b", {"a", "b"}},
      {"a<div>b</div>c", {"a", "b", "c"}},
      {"<p>&#x41;&amp;&foo; &#0; x</p>", {"A&&foo; &#0; x"}},
      {"<p>a  b\r\nc</p>", {"a b c"}},
      {"<pre>a  b\nc</pre>", {"a  b", "c"}},
      {"<p><b>x</b> <i>y</i></p>", {"x y"}},
      {"<p>  lead <br> after </p>", {"lead\nafter"}},
      {"<p>a</span>b</p>", {"ab"}},
      {"<p>a<blink>b</blink>c</p>", {"abc"}},
      {"<p>a<script>alert(1)</script>b</p>", {"ab"}},
      {"<p>x<!-- hidden -->y<!doctype z>z</p>", {"xyz"}},
      // References that name no character become U+FFFD; those above
      // U+FFFF become surrogate pairs.
      {"<p>&#xD800;&#55296;&#x110000;</p>", {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},
      {"<p>&#x1F600;&#128512;</p>", {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80"}},
      {"<p>\xF0\x9F\x98\x80 \xFF\xFE</p>", {"\xF0\x9F\x98\x80 \xEF\xBF\xBD\xEF\xBF\xBD"}},
      {"<p>a<q>b</q></p>", {"a\"b\""}},
      // A NUL is a blank, not the end of the page.
      {std::string("<p>before</p>\0<p>af\0ter</p>", 27), {"before", "af ter"}},
      // Byte-order marks: UTF-16 as some browsers put pages on the clipboard.
      {std::string("\xFF\xFE<\0p\0>\0\xE9\0\x3D\xD8\0\xDE", 14), {"\xC3\xA9\xF0\x9F\x98\x80"}},
      {std::string("\xFE\xFF\0<\0p\0>\0\xE9", 10), {"\xC3\xA9"}},
      {"\xEF\xBB\xBF<p>x</p>", {"x"}},
  };
  for (const TTextCase& c : cases) EXPECT_EQ(PastedTexts(c.html), c.paragraphs) << c.html;
}

// A blank does not end an attribute name that has no value yet: "nowrap class=" gives the one name
// "nowrapclass", and a lone "nowrap" ends at the closing bracket. Single quotes do not quote, so
// the value of src stops at the blank as 'a, and the rest, b.png', becomes a name that loses its
// dot and quote.
TEST(HtmlReader, ParsesAttributesForgivingly) {
  const auto page = ParseHtmlPage("<td nowrap class=\"x\"><td nowrap><img src='a b.png'>");
  // With no table around them, the two cells hang directly under the root. They are siblings
  // because the second td ends the first.
  const THtmlNode& first = *page->root->children[0];
  ASSERT_EQ(first.attributes.size(), 1u);
  EXPECT_EQ(first.attributes[0].first, "nowrapclass");
  EXPECT_EQ(first.attributes[0].second, u"x");
  const THtmlNode& second = *page->root->children[1];
  ASSERT_EQ(second.attributes.size(), 1u);
  EXPECT_EQ(second.attributes[0].first, "nowrap");
  const THtmlNode& image = *second.children[0];
  ASSERT_EQ(image.attributes.size(), 2u);
  EXPECT_EQ(image.attributes[0].second, u"'a");
  EXPECT_EQ(image.attributes[1].first, "bpng");

  // Holds the unknown element names met so far on one page. The first gets the number
  // kHtmlKnownElements and the next one more; asking again in another letter case finds the entry
  // already there, so "BLINK" and "blink" share a number.
  std::vector<std::string> names;
  EXPECT_EQ(HtmlElementNumber("BLINK", names), kHtmlKnownElements);
  EXPECT_EQ(HtmlElementNumber("marquee", names), kHtmlKnownElements + 1);
  EXPECT_EQ(HtmlElementNumber("blink", names), kHtmlKnownElements);
  // Another page numbers its unknown names from the start again.
  std::vector<std::string> other;
  EXPECT_EQ(HtmlElementNumber("marquee", other), kHtmlKnownElements);
}

TEST(HtmlReader, FindsThePageByItsHeader) {
  // The start is the number written in the header, or -1 when there is no usable one. It is not
  // checked against the place where the markup begins: in the first case 30 still lies within the
  // header's own digits. The value 4294967296 is 2 to the power 32, which would turn into the
  // plausible offset 0 if it were cut to 32 bits.
  const struct {
    std::string block;
    std::int64_t start;
  } cases[] = {
      {"Version:0.9\r\nStartHTML:0000000030\r\n<p>x</p>", 30},
      {"<p>no header</p>", -1},
      {"StartHTML:99999999999\r\n<p>x</p>", -1},  // eleven digits
      {"StartHTML:4294967296\r\n", -1},           // past the block
      {"StartHTML:\r\n<p>x</p>", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ClipboardHtmlStart(c.block), c.start) << c.block;
  // This part goes round PasteHtml, which would frame the page with a header, so the reader has to
  // be installed here. A block without a header opens successfully but yields no text.
  InstallHtml();
  const TOpened opened = OpenBytes("<p>no header</p>", kFormatHTML);
  EXPECT_TRUE(opened.ok);
  EXPECT_TRUE(MainTexts(*opened.document).empty());
}

// The slot is an index into TFontFormat, and the value is in that slot's own unit.
struct TFormatCase {
  const char* html;
  int slot;
  std::int32_t value;
};

// Sizes are in half points, so 12pt is 24, and colours keep red in the lowest byte, so red is
// 0x0000FF. White text is expected as the automatic colour. The two rules with the selector "div
// p" change nothing, even for a p that stands in a div, and neither does a rule wrapped in comment
// marks inside the style element.
TEST(HtmlReader, ComputesCharacterFormatsThroughTheCascade) {
  // Some sizes worked through: "larger" takes 13.5pt to 18pt, which is 36, and "smaller" takes
  // 7.5pt to 5.5pt, which is 11. 1500pt would be 3000 and is held at 2000. A size in cm is not
  // taken, so the default of 24 stays.
  const TFormatCase cases[] = {
      {"<b><i>x</i></b>", kCharItalic, 1},
      {"<b><i>x</i></b>", kCharBold, 1},
      {"<b><span style=\"font-weight:400\">x</span></b>", kCharBold, 0},
      {"<span style=\"font-weight:bolder\">x</span>", kCharBold, 1},
      {"<span style=\"font: italic bold 12pt/1.5 Arial, monospace\">x</span>", kCharSize, 24},
      {"<span style=\"font: italic bold 12pt/1.5 Arial, monospace\">x</span>", kCharItalic, 1},
      {"<span style=\"font-size:13.5pt\"><span style=\"font-size:larger\">x</span></span>",
       kCharSize, 36},
      {"<span style=\"font-size:7.5pt\"><span style=\"font-size:smaller\">x</span></span>",
       kCharSize, 11},
      {"<span style=\"font-size:1500pt\">x</span>", kCharSize, 2000},
      {"<span style=\"font-size:99999999999px\">x</span>", kCharSize, 2000},
      {"<span style=\"font-size:2cm\">x</span>", kCharSize, 24},
      {"<span style=\"text-decoration: underline line-through\">x</span>", kCharStrike, 1},
      {"<u><span style=\"text-decoration:none\">x</span></u>", kCharUnderline, 0},
      {"<span style=\"color:#ffffff\">x</span>", kCharColor, kAutoColor},
      {"<span style=\"color:red\">x</span>", kCharColor, 0x0000FF},
      {"<span style=\"background: url(x.png) #ff0000\">x</span>", kCharHighlight, 0x0000FF},
      {"<sup>x</sup>", kCharVerticalPosition, 1},
      {"<html><head><style>p.note{color:red} div p{color:blue}</style></head><body>"
       "<p class=\"note\">x</p>",
       kCharColor, 0x0000FF},
      {"<html><head><style>.note{color:lime}</style></head><body><p class=\"a note\">x</p>",
       kCharColor, 0x00FF00},
      {"<html><head><style>div p{color:lime}</style></head><body><div><p>x</p></div>", kCharColor,
       kAutoColor},
      {"<html><head><style><!-- p{color:lime} --></style></head><body><p>x</p>", kCharColor,
       kAutoColor},
  };
  for (const TFormatCase& c : cases) {
    const std::string html = c.html;
    // Cases with a style element bring their own html and head; the others are only a fragment and
    // get a body opened in front of them.
    TOpened opened = PasteHtml(html.starts_with("<html>") ? html : "<html><body>" + html);
    ASSERT_TRUE(opened.ok) << c.html;
    // The first paragraph that holds text.
    const TPar* paragraph = nullptr;
    for (std::int32_t p = 0; p < opened.document->ParCount() && !paragraph; ++p) {
      if (ParText8(opened.document->Par(p)).find('x') != std::string::npos)
        paragraph = &opened.document->Par(p);
    }
    ASSERT_NE(paragraph, nullptr) << c.html;
    // FormatAtFirstText starts from the default format and applies the attributes found before the
    // first text, so a slot the page never sets compares against the default.
    TFontFormat format = FormatAtFirstText(*paragraph);
    EXPECT_EQ(format[c.slot], c.value) << c.html;
  }
}

// Lengths are in twips, 20 to a point. The negative top margin is expected as 0, and a line height
// of 1.5 as 360, which is 1.5 times 240.
TEST(HtmlReader, ComputesParagraphSettings) {
  TOpened opened = PasteHtml(
      "<p style=\"margin: -10px 0 1em; line-height:1.5; text-align:center\">a</p>"
      "<h2>b</h2><p style=\"text-indent:50%\">c</p>");
  ASSERT_TRUE(opened.ok);
  const TParFormat& first = opened.document->Par(0).format;
  EXPECT_EQ(GetAttr(first, kParSpaceBefore), 0);
  EXPECT_EQ(GetAttr(first, kParSpaceAfter), 240);  // one em of 12 points
  EXPECT_EQ(GetAttr(first, kParLeftIndent), 0);
  EXPECT_EQ(GetAttr(first, kParAlignment), 1);
  EXPECT_EQ(GetAttr(first, kParLineSpacing), 360);
  // The heading's size of 36 half points is 18 points. Outline levels count from 0, so h2 gives 1,
  // and its space of 0.83 em is 298.8 twips, rounded to 299.
  const TPar& heading = opened.document->Par(1);
  EXPECT_EQ(FormatAtFirstText(heading)[kCharSize], 36);
  EXPECT_EQ(FormatAtFirstText(heading)[kCharBold], 1);
  EXPECT_EQ(GetAttr(heading.format, kParOutlineLevel), 1);
  EXPECT_EQ(GetAttr(heading.format, kParSpaceBefore), 299);  // 0.83 em of 18 points
  // A percentage indent needs a width to refer to: 6120 twips is half of 12240, or 8.5 inches.
  EXPECT_EQ(GetAttr(opened.document->Par(2).format, kParFirstIndent), 6120);
}

// The inner ul is a further level of the outer list, so its bullet is looked up in levels[1] of
// the list found at the first paragraph. The ol after it must be a list object of its own.
TEST(HtmlReader, BuildsNestedListsWithTheirBullets) {
  TOpened opened = PasteHtml("<ul><li>a<ul><li>b</ul></ul><ol><li>c<li>d</ol>");
  ASSERT_TRUE(opened.ok);
  TDoc& document = *opened.document;
  EXPECT_EQ(MainTexts(document), (std::vector<std::string>{"a", "b", "c", "d"}));
  const auto* list = ObjectFromRef<TAutoList>(GetAttr(document.Par(0).format, kParList));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetAttr(document.Par(1).format, kParListLevel), 1);
  EXPECT_EQ(list->levels[0].levelText, u"\u00B7");
  EXPECT_EQ(list->levels[1].levelText, u"\u00B0");
  EXPECT_EQ(GetAttr(document.Par(1).format, kParLeftIndent), 1080);
  const auto* numbered = ObjectFromRef<TAutoList>(GetAttr(document.Par(2).format, kParList));
  ASSERT_NE(numbered, nullptr);
  EXPECT_NE(numbered, list);
  EXPECT_EQ(numbered->levels[0].numberingStyle, kNumberingDecimal);
  // Paragraphs name their list by a reference value, so equal values mean that both items belong
  // to the same list and count on together.
  EXPECT_EQ(GetAttr(document.Par(3).format, kParList), GetAttr(document.Par(2).format, kParList));
}

// The rows of a pasted document with their cell texts.
std::vector<std::vector<std::string>> TableCells(TDoc& document,
                                                 std::vector<const TTableRow*>* rows = nullptr) {
  // Starts with one open row. Each row end opens another, so the last entry is always one too many
  // and is removed before returning.
  std::vector<std::vector<std::string>> cells(1);
  std::string cell;
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    const TPar& paragraph = document.Par(p);
    if (GetAttrOr(paragraph.format, kParTableLevel, 0) <= 0) continue;
    // An empty paragraph has no last character to ask for, hence the 0, which matches neither
    // mark.
    const char16_t last = paragraph.length ? paragraph.LastChar() : 0;
    if (last == kTextRowEnd) {
      // The row's properties hang on a tag in the paragraph that holds the row end, and the tag's
      // value is the reference to the TTableRow. The pointers belong to the document and are valid
      // only while it lives.
      if (rows) {
        for (const TStreamItem& item : Items(paragraph))
          if (item.isTag && item.code == kTagRowEnd)
            rows->push_back(ObjectFromRef<TTableRow>(item.value));
      }
      cells.emplace_back();
      continue;
    }
    // Paragraphs of one cell are joined with a bar until the cell end mark arrives, so "4|in" is a
    // single cell of two paragraphs.
    cell += (cell.empty() ? "" : "|") + ParText8(paragraph);
    if (last == kTextCellEnd) {
      cells.back().push_back(cell);
      cell.clear();
    }
  }
  cells.pop_back();
  return cells;
}

// The first row sets three columns: a takes two of them and b the third. The inner table makes no
// rows of its own: its text becomes another paragraph of the cell that holds it, which is why four
// rows are expected and not five.
TEST(HtmlReader, BuildsTablesWithSpansMergesAndImplicitEnds) {
  TOpened opened = PasteHtml(
      "<table><tr><td colspan=\"2\">a<td>b<tr><td rowspan=3>c<td>1</tr><tr><td>2<td>3"
      "<tr><td>4<table><tr><td>in</table></td></tr></table>");
  ASSERT_TRUE(opened.ok);
  std::vector<const TTableRow*> rows;
  const auto cells = TableCells(*opened.document, &rows);
  EXPECT_EQ(cells, (std::vector<std::vector<std::string>>{
                       {"a", "b"}, {"c", "1"}, {"", "2", "3"}, {"", "4|in"}}));
  ASSERT_EQ(rows.size(), 4u);
  // Three columns without widths share the width; the span takes two.
  const TRowFormat& first = rows[0]->format;
  // Compares the edges by cross multiplication to stay in whole numbers: edges of 6000 and 9000,
  // for example, both give 18000.
  EXPECT_EQ(first.cells[0].rightEdge * 3, first.cells[1].rightEdge * 2);
  // The cells below c remain in their rows as covered cells with empty text, which accounts for
  // the empty strings at the start of the third and fourth rows.
  EXPECT_TRUE(rows[1]->format.cells[0].mergeStart);
  EXPECT_TRUE(rows[2]->format.cells[0].Covered());
  EXPECT_TRUE(rows[3]->format.cells[0].Covered());
  EXPECT_TRUE(opened.document->Flag(kFlagHoldsTables));
}

// One table row holds at most 63 cells, and the remaining 7 go into a second row. The last text,
// "69", shows that no cell is lost or moved by the split.
TEST(HtmlReader, SplitsARowOfSeventyCellsAfterSixtyThree) {
  std::string html = "<table><tr>";
  for (int i = 0; i < 70; ++i) html += "<td>" + std::to_string(i);
  TOpened opened = PasteHtml(html + "</table>");
  ASSERT_TRUE(opened.ok);
  const auto cells = TableCells(*opened.document);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].size(), 63u);
  EXPECT_EQ(cells[1].size(), 7u);
  EXPECT_EQ(cells[1].back(), "69");
}

// The script and data addresses keep their text but make no field, also when a blank, a tab or
// capitals disguise the scheme. The empty anchor still makes a link, so two fields come out of
// five anchors. An address is split at the number sign into address and location.
TEST(HtmlReader, MakesLinksAndBookmarksButNeverScriptLinks) {
  TOpened opened = PasteHtml(
      "<p id=\"top\"><a href=\"http://example.org/a#b\" title=\"T\">web</a> "
      "<a href=\"javascript:alert(1)\">js</a> <a href=\" JaVa\tScript:x\">js2</a> "
      "<a href=\"data:text/html,x\">data</a> <a href=\"#top\"></a></p>");
  ASSERT_TRUE(opened.ok);
  TDoc& document = *opened.document;
  EXPECT_EQ(MainTexts(document).front(), "web js js2 data ");
  const auto links = FieldsOfKind(document, kFieldField);
  ASSERT_EQ(links.size(), 2u);
  const THyperlinkParts web = ParseHyperlinkField(links[0]->text);
  EXPECT_EQ(web.address, u"http://example.org/a");
  EXPECT_EQ(web.location, u"b");
  EXPECT_EQ(web.tip, u"T");
  EXPECT_EQ(ParseHyperlinkField(links[1]->text).location, u"top");
  const auto bookmarks = FieldsOfKind(document, kFieldBookmark);
  ASSERT_EQ(bookmarks.size(), 1u);
  EXPECT_EQ(bookmarks[0]->text, u"top");
}

TEST(HtmlReader, InsertsDataPicturesAndRulesWithoutTheNetwork) {
  // A 1 by 1 PNG.
  const std::string png =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJg"
      "gg==";
  TOpened opened =
      PasteHtml("<p>a<img alt=\"dot\" style=\"width:96px\" src=\"data:image/png;base64," + png +
                "\"><img src=\"http://example.org/x.png\">b</p><hr width=\"50%\">");
  ASSERT_TRUE(opened.ok);
  TDoc& document = *opened.document;
  // Only the data picture and the rule become shapes; the picture with a web address leaves
  // nothing behind.
  ASSERT_EQ(document.Shapes.size(), 2u);
  const TShape& picture = *document.Shapes[0];
  EXPECT_EQ(picture.props.description, u"dot");
  EXPECT_EQ(picture.props.scaleX, 1000);  // 96 pixels of a 1-pixel picture, capped
  const TShape& rule = *document.Shapes[1];
  EXPECT_TRUE(rule.IsHorizontalLine());
  // The property counts tenths of a percent, so 50% is 500.
  EXPECT_EQ(rule.props.Get(kPropPctHR, 0), 500);
}

// The time limit covers all three pages together and is measured with a steady clock, which a
// change of the system time does not disturb.
TEST(HtmlReader, EndsHostilePagesQuicklyAndUnharmed) {
  const auto started = std::chrono::steady_clock::now();
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<div>";
  deep += "deep text";
  EXPECT_EQ(PastedTexts(deep), std::vector<std::string>{"deep text"});
  std::string spans;
  // Each span doubles the size, so without a limit the value would overflow long before the last
  // one. From 24 half points the limit of 2000 is reached at the seventh doubling.
  for (int i = 0; i < 100000; ++i) spans += "<span style=\"font-size:200%\">";
  spans += "x";
  EXPECT_EQ(PastedTexts(spans), std::vector<std::string>{"x"});
  // The colspan is the largest 32-bit signed number and the rowspan does not fit into 32 bits at
  // all. The second table is never closed, yet its text must arrive.
  EXPECT_EQ(PastedTexts("<table><tr><td colspan=2147483647 rowspan=99999999999>a<td>b</table>"
                        "<table><tr><td>c"),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

}  // namespace
}  // namespace qm::testing
