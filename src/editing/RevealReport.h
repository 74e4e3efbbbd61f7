// The Reveal Formatting report as a sequence of rich-text elements (text,
// bold and colour switches, bands, rules, indented and centred blocks,
// glyphs, check boxes and links), built from the document without any
// window, so that its text can be compared as it is. The panel turns the
// elements into hyper-box markup; the link actions read the fragments the
// links carry back from the report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/Document.h"

namespace qm {

// Link ids of the report; the second number of a link is its value.
enum TRevealLink : std::int32_t {
  kRevealLinkSectionLast = 7,  // 0..7: section headings
  kRevealLinkDirectOnly = 50,
  kRevealLinkCaretStyle = 60,
  kRevealLinkUnusedStyle = 61,
  kRevealLinkFontStyle = 62,
  kRevealLinkParStyle = 63,
  kRevealLinkDeleteStyle = 65,
  kRevealLinkDeleteUnused = 66,
  kRevealLinkChooseStyle = 70,
  kRevealLinkChooseStyleRange = 71,
  kRevealLinkFragment = 200,
  kRevealLinkObjectKinds = 1000,  // + kind; 1020 drop caps
  kRevealLinkFieldTypes = 3000,   // + field type; 3088 hyperlinks
  kRevealLinkHyperlinks = 3088,
  kRevealLinkShapes = 4100,
  kRevealLinkShape = 4101,
  kRevealLinkFontScope = 4900,
  kRevealLinkFontGroup = 5000,
  kRevealLinkFontStyleWhole = 5100,
  kRevealLinkFontRemove = 6000,
  kRevealLinkParRemove = 6100,
  kRevealLinkFontInclude = 6200,
  kRevealLinkParInclude = 6220,
  kRevealLinkParScope = 6250,
  kRevealLinkParGroup = 6350,
  kRevealLinkParStyleWhole = 6400,
  kRevealLinkExpand = 7000,
  kRevealLinkCollapse = 7001,
  kRevealLinkRange = 8000,
  kRevealLinkFontRange = 9000,
  kRevealLinkFontRangeRemove = 10000,
  kRevealLinkParRange = 10100,
  kRevealLinkParRangeRemove = 10200,
  kRevealLinkStyleParagraphs = 10500,
  kRevealLinkLanguage = 11000,
  kRevealLinkLanguageGroup = 12000,
  kRevealLinkLanguageRange = 13000,
  kRevealLinkCompareRecord = 20000,
  kRevealLinkCompareEnd = 20001,
  kRevealLinkCompareApply = 20005,
};

// Glyphs of the shared strip the report shows.
enum TRevealGlyph : std::int32_t {
  kRevealGlyphSpellchecker = 11,
  kRevealGlyphRemove = 12,
  kRevealGlyphChange = 13,
  kRevealGlyphDelete = 14,
  kRevealGlyphInclude = 15,
  kRevealGlyphExpand = 16,
  kRevealGlyphCollapse = 17,
};

// Colours by role; the panel gives them their values.
enum class TRevealColor : std::uint8_t {
  kDefault,      // the report's own text colour or background
  kDimmed,
  kWarning,
  kHeaderBand,   // the boards' header colour
  kPanelBand,    // the side panels' base colour
};

struct TRevealElement {
  enum TKind : std::uint8_t {
    kText,         // text; "\r" is a paragraph break
    kBold,         // switches bold on or off
    kTextColor,    // the text colour from here on
    kBand,         // the background of the lines from here on
    kRule,
    kIndent,       // switches the indented block on or off
    kCenter,       // switches centred lines on or off
    kGlyph,        // number
    kSwatch,       // a colour sample, number = the colour
    kCheck,        // number 1 ticked
    kExpander,     // number 1 expanded (a collapse glyph), 0 an expand glyph
    kLinkStart,    // id, number (the value), text = the data key
    kLinkEnd,
  };
  TKind kind = kText;
  TRevealColor color = TRevealColor::kDefault;
  std::int32_t id = 0;
  std::int32_t number = 0;
  std::u16string text;
};

// What a link's value stands for beside plain numbers: an index into the
// report's fragments.
struct TRevealReport {
  std::vector<TRevealElement> elements;
  // The fragments and single ranges that links carry, by index.
  std::vector<TCompoundFragment> fragments;
  // The unused styles listed, for "Delete all unused styles".
  std::vector<std::u16string> unusedStyles;
  // The scope index: 0 document, 1 active header, 2 active footer,
  // 3 selection, 4 the text at the caret.
  int scope = 0;
  // The fragment analysed (empty for the row-end message and comparisons).
  TCompoundFragment analysed;
  // The scope's common formats as reported.
  TFontFormat commonChars{};
  TParFormat commonPars{};
};

// The settings the report follows.
struct TRevealReportOptions {
  bool wholeScope = true;  // the scope box's second entry
  bool directOnly = true;  // "Report only direct formatting"
  std::uint8_t expandedSections = 0xFF;
};

// What the report needs of the program beyond the document.
struct TRevealReportServices {
  // DescribeFormat with the program's units, font and colour names.
  std::function<std::string(const TFontFormat*, const TParFormat*, std::string_view separator,
                            unsigned flags)>
      describe;
  // Whether the program has a working spellchecker for the language.
  // Empty: none has.
  std::function<bool(std::int32_t language)> hasSpellchecker;
};

// The option bits of the "General" flags and the section byte of
// "CBCats" that the panel keeps its choices in.
inline constexpr std::uint32_t kRevealWholeScopeFlag = 0x20;
inline constexpr std::uint32_t kRevealDirectOnlyFlag = 0x40;
TRevealReportOptions RevealReportOptions(std::uint32_t generalFlags, std::uint8_t sections);

// The scope index for the options and the document's state.
int RevealScope(const TDoc& document, bool wholeScope);
// The fragment a scope analyses.
TCompoundFragment RevealScopeFragment(TDoc& document, int scope);

// Builds the report (or, while a comparison runs, the comparison text),
// revealing the scope's formatting first.
TRevealReport BuildRevealReport(TDoc& document, const TRevealReportOptions& options,
                                const TRevealReportServices& services);

// The report as plain text: switches and links in brackets, so that a
// report can be compared as a whole.
std::string RevealReportText(const TRevealReport& report);

// The style of the paragraph in which the fragment's last range starts
// (that range's end for a single range when `atEnd`).
std::int32_t RevealStyleOf(const TDoc& document, const TCompoundFragment& fragment,
                           bool atEnd = false);

// The comparison's formats of a fragment: its common formats with the
// attributes that a comparison ignores (character style and language, list
// membership) left undefined.
void ComparisonFormats(TDoc& document, const TCompoundFragment& fragment, TFontFormat& chars,
                       TParFormat& pars);

}  // namespace qm
