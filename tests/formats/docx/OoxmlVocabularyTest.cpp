// The shared vocabularies of the package formats: every OOXML element name
// and value keyword finds its number, and CSS colours and underline styles
// are written and parsed as the HTML and DOCX code expects.
#include <gtest/gtest.h>

#include <string>

#include "core/FormatTypes.h"
#include "formats/CssValues.h"
#include "formats/docx/DocxRunFormat.h"
#include "formats/docx/OoxmlNames.h"

namespace qm {
namespace {

// Pins down lookup tables by literal values, so a change to a number or a colour byte order shows
// up as a failure. Names are looked up both ways, from number to name and back. The CSS parsers
// write through a reference and are fed a preset value, which shows whether they left it alone.
// Run and highlight colours are checked by return value instead, with a reserved value for names
// that are not known.
TEST(OoxmlNamesTest, EveryNameFindsItsNumberAndNothingElseDoes) {
  // Numbers start at 1 because 0 is the answer for an unknown name. The round trip also catches
  // duplicates: if two numbers shared a name, one of them would fail here.
  for (int number = 1; number <= kDocxElementCount; ++number) {
    const std::string name(DocxElementName(number));
    EXPECT_EQ(DocxElementIndex("w:" + name), number) << name;
    EXPECT_EQ(DocxElementIndex(name), 0) << "without the prefix: " << name;
  }
  for (int number = 1; number <= kDocxKeywordCount; ++number) {
    const std::string name(DocxKeywordName(number));
    EXPECT_EQ(DocxKeywordIndex(name), number) << name;
  }
  // The round trip would still pass if the table were renumbered, so literal numbers fix some
  // positions. The misses cover wrong case, a missing or foreign prefix, a bare prefix, a cut-off
  // name and one with an extra letter.
  const std::pair<const char*, int> elements[] = {
      {"w:pPr", 63},   {"w:pageBreakBefore", 65},
      {"w:zoom", 105}, {"w:p", kWP},
      {"pPr", 0},      {"w:PPr", 0},
      {"w:", 0},       {"w:pP", 0},
      {"w:zoomz", 0},  {"x:pPr", 0},
      {"", 0},         {"w:{", 0},
  };
  for (const auto& [name, number] : elements) EXPECT_EQ(DocxElementIndex(name), number) << name;
  const std::pair<const char*, int> keywords[] = {{"upperRoman", 51},    {"bar", 1}, {"Center", 0},
                                                  {"center", kKwCenter}, {"", 0},    {"zzz", 0}};
  for (const auto& [text, number] : keywords) EXPECT_EQ(DocxKeywordIndex(text), number) << text;
}

TEST(OoxmlNamesTest, ContentAndRelationshipTypes) {
  EXPECT_EQ(OoxmlContentType("styles"),
            "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
  EXPECT_EQ(OoxmlRelationshipUri("image"),
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
}

TEST(CssValuesTest, ColoursWrittenAsCss) {
  // Colours keep red in the low byte, so 0x123456 has red 0x56, green 0x34 and blue 0x12 and is
  // written "#563412".
  const std::pair<std::int32_t, const char*> cases[] = {
      {0x0000FF, "red"},   {0x123456, "#563412"}, {0x000001, "#010000"},
      {0x008080, "olive"}, {0xFFFFFF, "white"},   {0x010101, "#010101"},
  };
  for (const auto& [color, text] : cases) EXPECT_EQ(CssColor(color), text) << std::hex << color;
  EXPECT_EQ(CssColorHex(0x0000FF), "#ff0000");
}

TEST(CssValuesTest, ColoursParsedOrLeftAlone) {
  // Matches no expected parsed colour, so a rejected text can be told from a parsed one.
  constexpr std::int32_t kUntouched = 0x7E7E7E;
  // Percentages scale to 255 and round: 50% is 127.5, which becomes 0x80 in the blue byte of
  // 0x8000FF.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"#FF0000", 0x0000FF},
      {"#f00", kUntouched},  // three digits are not read
      {"rgb(255, 0, 0)", 0x0000FF},
      {"rgb(100%,0%,50%)", 0x8000FF},
      {"rgb(1,2)", kUntouched},
      {"rgb(256,0,0)", kUntouched},
      {"rgb(0,,0)", kUntouched},
      {"RGB(255,0,0)", kUntouched},  // looked up as a name
      {"darkgoldenrod", kUntouched},
      {"grey", kUntouched},
      {"gray", 0x808080},
      {"AliceBlue", 0xFFF8F0},
      {"yellowgreen", 0x32CD9A},
      {"", kUntouched},
  };
  for (const auto& [text, expected] : cases) {
    std::int32_t color = kUntouched;
    ParseCssColor(text, color);
    EXPECT_EQ(color, expected) << text;
  }
}

TEST(CssValuesTest, UnderlineStyles) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"double", 3}, {"wavy", 11},   {"solid", 1}, {"dotted", 4},
      {"dashed", 7}, {"Double", -1}, {"none", -1},
  };
  for (const auto& [text, expected] : cases) {
    // The preset -1 must survive "Double" and "none", as matching is case-sensitive and unknown
    // styles write nothing.
    std::int32_t kind = -1;
    ParseCssUnderlineStyle(text, kind);
    EXPECT_EQ(kind, expected) << text;
  }
}

TEST(DocxRunFormatTest, ColourNames) {
  // The text is in red, green, blue order and the number has red lowest, so the bytes swap ends.
  EXPECT_EQ(DocxColor("FF0000"), 0x0000FF);
  EXPECT_EQ(DocxColor("auto"), kAutoColor);
  EXPECT_EQ(DocxColor("nonsense"), kAutoColor);
  EXPECT_EQ(DocxHighlightColor("darkYellow"), 0x008080);
  EXPECT_EQ(DocxHighlightColor("none"), kAutoColor);
  EXPECT_EQ(DocxHighlightColor("Yellow"), kAutoColor);
  // Unlike the highlight names, a capitalised name is accepted here, and failure gives kUndefined
  // rather than kAutoColor.
  EXPECT_EQ(VmlColorByName("Red"), 0x0000FF);
  EXPECT_EQ(VmlColorByName("#f00"), kUndefined);
}

}  // namespace
}  // namespace qm
