// The book's small texts: how an author is filed, the language code and
// title page name, em lengths, heading elements, which link addresses stay
// links, and which custom metadata is refused before it spoils the package.
#include <gtest/gtest.h>

#include "core/text/Unicode.h"
#include "output/epub/EpubText.h"

namespace qm {
namespace {

// The last word becomes the surname and moves to the front. A suffix such as Jr., JR or III is not
// taken for it and stays at the end. A particle directly before the surname joins it, so "Jean de
// La Fontaine" takes "La" along but leaves "de" behind. In "Le Corbusier" the particle is the
// first word and counts as a given name.
TEST(EpubText, AuthorsAreFiledUnderTheirSurname) {
  const struct {
    const char* author;
    const char* fileAs;
  } cases[] = {
      {"Plato", "Plato"},
      {"Jane Austen", "Austen, Jane"},
      {"Austen, Jane", "Jane, Austen"},
      {"John Ronald Smith Jr.", "Smith, John Ronald Jr."},
      {"John Ronald Smith JR", "Smith, John Ronald JR"},
      {"Henry Ford III", "Ford, Henry III"},
      {"Smith Jr", "Smith, Jr"},
      {"Jean de La Fontaine", "La Fontaine, Jean de"},
      {"Marie le Pen", "le Pen, Marie"},
      {"Le Corbusier", "Corbusier, Le"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(MakeFileAs(Utf8ToUtf16(c.author))), c.fileAs) << c.author;
  }
}

// Regional ids share one code, as 0x0409 and 0x0809 do. An id without an entry, zero included,
// falls back to English.
TEST(EpubText, LanguageCodesAndTitlePages) {
  const struct {
    std::int32_t id;
    const char* code;
    const char* titlePage;
  } cases[] = {
      {0x0409, "en", "Title page"},   {0x0809, "en", "Title page"},
      {0x0407, "de", "Titelblatt"},   {0x0C07, "de", "Titelblatt"},
      {0x040C, "fr", "Page titre"},   {0x0C0A, "es", "T\u00EDtulo p\u00E1gina"},
      {0x0416, "pt", "P\u00E1gina de t\u00EDtulo"}, {0x041D, "sv", "Titel siden"},
      {0x0414, "no", "Tittelblad"},   {0x0476, "la", "Title page"},
      {0x0417, "en", "Title page"},  // Romansh is not in the table
      {0, "en", "Title page"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EbookLanguageCode(c.id), c.code) << c.id;
    // The name is looked up by code, not id, so Latin keeps "la" yet gets the English title page.
    EXPECT_EQ(Utf16ToUtf8(TitlePageName(EbookLanguageCode(c.id))), c.titlePage) << c.id;
  }
}

TEST(EpubText, LengthsAreEmOfTheBaseSize) {
  const struct {
    std::int64_t twips;
    // Half-points: 24 is 12 points or 240 twips, so 360 twips give 1.5em.
    std::int32_t base;
    const char* em;
  } cases[] = {
      {360, 24, "1.5em"}, {120, 24, ".5em"},  {0, 24, "0"},       {-60, 24, "-.25em"},
      {240, 24, "1em"},   {100, 22, ".455em"}, {1, 24, ".004em"}, {-1, 24000, "0"},
      {720, 20, "3.6em"}, {2400, 24, "10em"},
  };
  // Three decimals are kept, so 100/220 gives .455em. Zeros before the point and at the end are
  // dropped, and a value that rounds to nothing is a bare 0 without sign or unit.
  for (const auto& c : cases) EXPECT_EQ(EmLength(c.twips, c.base), c.em) << c.twips << "/" << c.base;
}

TEST(EpubText, PageMarginsInTheirUnitHoldTheStyleSheetTogether) {
  const struct {
    // A unit outside the range takes the nearest end: 9 gives px as 5 does, -1 gives % as 0 does.
    int unit;
    const char* top;
    const char* right;
    const char* bottom;
    const char* left;
    const char* css;
  } cases[] = {
      {2, "0.5", "0.5", "0.5", "0.5", "@page{margin:0.5cm 0.5cm 0.5cm 0.5cm}"},
      {0, "5", "1,25", "0", "10", "@page{margin:5% 1.25% 0% 10%}"},
      {5, "12", "12", "24", "24", "@page{margin:12px 12px 24px 24px}"},
      // Nothing but a number reaches the style sheet.
      {1, "1}body{display:none", "-1", "", "1.2.3", "@page{margin:0in 0in 0in 0in}"},
      {9, "1", "2", "3", "4", "@page{margin:1px 2px 3px 4px}"},
      {-1, "1", "2", "3", "4", "@page{margin:1% 2% 3% 4%}"},
  };
  // A decimal comma turns into a point, while a sign, a second point or empty text makes that
  // margin 0.
  for (const auto& c : cases) {
    EXPECT_EQ(EbookPageMarginsCss(c.unit, c.top, c.right, c.bottom, c.left),
              std::string(c.css) + "\r\nbody{margin:0}\r\n")
        << c.unit << " " << c.top;
  }
}

TEST(EpubText, HeadingsBelowSixShareTheLastElement) {
  // One entry for each kind from 0 to 9; the loop bound below must change with it.
  const char* expected[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "h6", "h6", "h6"};
  for (int kind = 0; kind <= 9; ++kind) EXPECT_EQ(EbookElementName(kind), expected[kind]);
}

// The scheme is matched in any case but kept as written. It has to be judged before the "@" rule,
// or "javascript:alert('a@b')" would pass as a mail address.
TEST(EpubText, OnlyWebFtpAndMailAddressesBecomeEscapedLinks) {
  const struct {
    const char16_t* address;
    const char16_t* location;
    // Escaped for an attribute value; empty means no link is made.
    const char* href;
  } cases[] = {
      {u"http://example.com/a b", u"", "http://example.com/a%20b"},
      {u"HTTPS://example.com/?a=1&b=2", u"", "HTTPS://example.com/?a=1&amp;b=2"},
      {u"www.example.com", u"top", "http://www.example.com#top"},
      {u"ftp://files.example.com/x", u"", "ftp://files.example.com/x"},
      {u"mailto:ann@example.com", u"", "mailto:ann@example.com"},
      {u"ann@example.com", u"", "mailto:ann@example.com"},
      {u"http://x/\"onmouseover=\"alert(1)", u"", "http://x/%22onmouseover=%22alert(1)"},
      {u"http://x/<b>", u"", "http://x/%3Cb%3E"},
      {u"javascript:alert('a@b')", u"", ""},
      {u"JavaScript:alert(1)", u"", ""},
      {u"data:text/html,<p>@</p>", u"", ""},
      {u"file:///etc/passwd", u"", ""},
      {u"../other.doc", u"", ""},
      {u"C:\\Documents\\report.doc", u"", ""},
      {u"", u"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EbookLinkHref(c.address, c.location), c.href) << Utf16ToUtf8(c.address);
}

// The dc and opf prefixes count as declared, others need their own xmlns. Named entities are
// limited to XML's own, so &nbsp; is refused. A stray </metadata> must fail because it would close
// the package's own element early.
TEST(EpubText, CustomDataMustBeWellFormedAndNamesItsFaultyLine) {
  const struct {
    const char* text;
    // Counted from 1, with 0 for accepted text. An element left open is reported where the text
    // ends, so "A" and two line breaks give 3.
    int line;
  } cases[] = {
      {"", 0},
      {"<dc:contributor opf:role=\"edt\">Ann &amp; Bob</dc:contributor>", 0},
      {"<meta name=\"series\" content=\"One\"/>\n<dc:source>Book &#x41;</dc:source>\n", 0},
      {"<!-- note --><dc:type>Text</dc:type>", 0},
      {"<x:y xmlns:x=\"urn:x\">z</x:y>", 0},
      {"<dc:title>Tom & Jerry</dc:title>", 1},
      {"<dc:title>A</dc:title>\n<dc:title>1 < 2</dc:title>", 2},
      {"<dc:title>A</dc:subject>", 1},
      {"<dc:title>A\n\n", 3},
      {"<meta name=series/>", 1},
      {"<meta name=\"a\" name=\"b\"/>", 1},
      {"<foo:bar>x</foo:bar>", 1},
      {"<dc:title>&nbsp;</dc:title>", 1},
      {"text\n</metadata><manifest>", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(CustomDataFaultLine(c.text), c.line) << c.text;
}

}  // namespace
}  // namespace qm
