// The Reveal Formatting report as text: the scopes, direct formatting only
// or every value, the fragments behind each value, the styles, languages
// and objects, and the formatting comparison.
#include "editing/RevealReport.h"

#include <gtest/gtest.h>

#include "core/AttrAccess.h"
#include "core/FormatDescription.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "core/text/Unicode.h"
#include "editing/EditingTestSupport.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"

namespace qm::test {
namespace {

// Supplies the descriptions with fixed lookups, so the expected texts do not depend on a program's
// own naming: a reference with no registered font reads "default", and every colour reads
// "colour".
TRevealReportServices PlainDescriptions() {
  TRevealReportServices services;
  services.describe = [](const TFontFormat* chars, const TParFormat* pars, std::string_view separator,
                         unsigned flags) {
    TDescribeContext context;
    context.fontName = [](std::int32_t reference) {
      const TRegFont* font = RegFontByRef(reference);
      return font ? Utf16ToUtf8(font->name) : std::string("default");
    };
    context.colorName = [](std::uint32_t) { return std::string("colour"); };
    return DescribeFormat(chars, pars, separator, flags, context);
  };
  return services;
}

// Builds a document and turns its report into text with link numbers, keys and band marks left in,
// so that the tests can compare the structure as well as the wording.
class RevealReport : public EditingFixture {
 protected:
  // The default styles must exist before style 0 can be changed. Without the matching size, the
  // plain test text would differ from its style and show up as direct formatting.
  RevealReport() {
    doc.Styles.AddDefaultStyles();
    // The test paragraphs resolve to the default size; so does their style.
    doc.Styles[0].charFormat[kCharSize] = DefaultCharFormat()[kCharSize];
  }

  // basedOn is the index of another style, or -1 for none. Both names are set alike, so the report
  // shows the name given here.
  TStyle& AddStyle(std::u16string_view name, std::int32_t basedOn) {
    TStyle& style = doc.Styles.AddNewStyle();
    style.name = style.displayName = name;
    style.basedOn = basedOn;
    return style;
  }

  std::string Report(bool wholeScope, bool directOnly, std::uint8_t sections = 0xFF) {
    // A reveal of unchanged bounds is otherwise reused even when the options differ, so it is
    // marked stale before each report. Each bit of sections opens the section of the same number:
    // 0x01 is section 0 and 0x10 is section 4.
    doc.Reveal.valid = false;
    report = BuildRevealReport(doc, {wholeScope, directOnly, sections}, services);
    return RevealReportText(report);
  }

  // The part of the report text from the section heading to the next rule.
  std::string Section(const std::string& text, const std::string& heading) {
    // The heading is passed with its section number, as in "0|Font formatting:", because the
    // report writes it as a link behind an asterisk.
    const std::size_t at = text.find("*<" + heading);
    if (at == std::string::npos) return "no section " + heading;
    const std::size_t end = text.find("{rule}", at);
    std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Strips the line ends and band marks that belong to the start of the next section. The
    // longest mark, "{band default}", has 14 characters, so the length test accepts a band mark
    // only at the very end; a closing "{default}" or "{indent}" stops the loop and is kept.
    while (!part.empty() && (part.back() == '\n' || part.back() == '}')) {
      const std::size_t band = part.rfind("{band");
      if (part.back() == '}' && band != std::string::npos && band + 14 >= part.size()) {
        part.erase(band);
      } else if (part.back() == '\n') {
        part.pop_back();
      } else {
        break;
      }
    }
    return part;
  }

  static std::string UnusedPart(const std::string& text) {
    const std::size_t at = text.find("   <6|");
    if (at == std::string::npos) return "no unused styles";
    // The part ends where the band returns to the default. If that mark is absent, the subtraction
    // still gives a huge count and substr takes the rest.
    return text.substr(at, text.find("\n\n{band default}", at) - at);
  }

  TRevealReportServices services = PlainDescriptions();
  TRevealReport report;
};

TEST_F(RevealReport, EveryValueIsListedWithItsFragmentsInBandsByAttribute) {
  Runs({u"ab", u"cd", u"ef", u"gh"});
  Runs({u"plain"});
  SetAttr(doc.Par(1).format, kParAlignment, 2);
  // Spacing is stored in twentieths of a point, so 720 is reported as 36 pt.
  SetAttr(doc.Par(1).format, kParSpaceBefore, 720);
  SetAttr(doc.Par(1).format, kParKeepWithNext, 1);
  const std::string text = Report(true, false);
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "<50|[ ] Report only direct formatting (i.e. the formatting that doesn't match the "
            "formatting of the corresponding paragraph styles)>");
  // A value shared by the whole text goes into the opening sentence, and only values that vary are
  // listed. The number after a colon is the entry's index and is left out for entry 0. The 7000
  // link that expands a value appears only when it has more than one fragment.
  EXPECT_EQ(Section(text, "0|Font formatting:"),
            "*<0|Font formatting:>*\n\n"
            "The document is formatted with <4900|font: default, font size: 12~pt>.\n"
            "The document includes:\n\n"
            "<200 \"font/not bold/\"|*3* fragments> formatted with <5000|not bold>~"
            "<7000 \"font/not bold/\"|{glyph 16}>\n"
            "<200:1 \"font/bold/\"|*2* fragments> formatted with <5000:1|bold>~"
            "<7000 \"font/bold/\"|{glyph 16}>");
  // The numbering continues from the font section, whose two entries were 0 and 1. The band
  // changes with each attribute, not with each value, so both alignments share one.
  EXPECT_EQ(Section(text, "1|Paragraph formatting:"),
            "*<1|Paragraph formatting:>*\n\n"
            "The document is formatted with <6250|single line spacing>.\n"
            "The document includes:\n\n"
            "<200:2 \"par/left alignment/\"|*1* fragment> formatted with <6350:2|left alignment>\n"
            "<200:3 \"par/right alignment/\"|*1* fragment> formatted with <6350:3|right alignment>"
            "\n{band header}\n"
            "<200:4 \"par/do not keep with next paragraph/\"|*1* fragment> formatted with "
            "<6350:4|do not keep with next paragraph>\n"
            "<200:5 \"par/keep with next paragraph/\"|*1* fragment> formatted with "
            "<6350:5|keep with next paragraph>"
            "\n{band panel}\n"
            "<200:6 \"par/spacing before: 0\u00A0pt/\"|*1* fragment> formatted with "
            "<6350:6|spacing before: 0~pt>\n"
            "<200:7 \"par/spacing before: 36\u00A0pt/\"|*1* fragment> formatted with "
            "<6350:7|spacing before: 36~pt>");
  EXPECT_EQ(Section(text, "3|Language:"),
            "*<3|Language:>*\n\n"
            "The document is marked as belonging to the <11000|English~(United~States)> language.");
  EXPECT_EQ(Section(text, "4|Objects and special characters:"),
            "*<4|Objects and special characters:>*\n{dimmed}\n"
            "The document contains no objects or special characters.{default}");

  // Values are expanded by the key in their link, not by their index, which can shift between
  // reports.
  doc.Extras.revealExpandedKeys = {u"font/bold/"};
  const std::string expanded = Report(true, false);
  EXPECT_NE(expanded.find("<200:1 \"font/bold/\"|*2* fragments> formatted with <5000:1|bold>~"
                          "<7001 \"font/bold/\"|{glyph 17}>:\n"
                          "      <8000:2|#*1*>~<9000:2|{glyph 13}>\n"
                          "      <8000:3|#*2*>~<9000:3|{glyph 13}>"),
            std::string::npos)
      << "two bold ranges are one line; expanded, each range has its own links\n"
      << expanded;
  ASSERT_GE(report.fragments.size(), 6u);
  // The expanded ranges take the entries right after their value: 1 is bold as a whole, 2 is its
  // first range and 3 its second, which is "gh" at offsets 6 to 8.
  EXPECT_TRUE(SameRange(report.fragments[3].Range(0), R(0, 6, 0, 8)));
}

TEST_F(RevealReport, AnEditOfTheSameTextIsRevealedAnew) {
  Runs({u"ab", u"cd"});
  const TRevealReportOptions options{true, false, 0xFF};
  // The report is built directly and not through Report(), whose reset of the valid flag would
  // hide what is tested: the edit itself has to make the old reveal stale.
  const std::string before = RevealReportText(BuildRevealReport(doc, options, services));
  // Everything but the italic attribute is undefined, so the command changes that one value and
  // leaves the rest of the formatting alone.
  TFontFormat italic = AllUndefinedCharFormat();
  italic[kCharItalic] = 1;
  TCompoundFragment all;
  all.SetRange(0, 0, 0, 2);
  PerformCommand(doc, dcFormatFont, &all, 0, PointerArg(&italic), 0);
  const std::string after = RevealReportText(BuildRevealReport(doc, options, services));
  EXPECT_EQ(before.find("italic"), std::string::npos);
  EXPECT_NE(after.find("|italic>"), std::string::npos)
      << "the text's bounds are the same, its formatting is not\n"
      << after;
}

TEST_F(RevealReport, CollapsedSectionsKeepOnlyTheirHeadings) {
  Runs({u"ab", u"cd"});
  // Clears bits 0 and 4, which closes the font and the object sections. A closed section also
  // loses the colon in its heading.
  const std::string text = Report(true, false, 0xFF & ~0x01 & ~0x10);
  EXPECT_EQ(Section(text, "0|Font formatting"), "*<0|Font formatting>*");
  EXPECT_EQ(Section(text, "4|Objects and special characters"),
            "*<4|Objects and special characters>*");
  EXPECT_NE(text.find("<0|[+]>"), std::string::npos);
  EXPECT_NE(text.find("<1|[-]>"), std::string::npos);
}

TEST_F(RevealReport, CaretBetweenTwoFormatsListsBothOneCharacterFragments) {
  Runs({u"ab", u"cd"});
  // Offset 2 lies between "ab" and "cd", so the caret touches two formats at once.
  SetCaret(doc, MakePos(0, 2), kCaretCollapseSelection);
  const std::string text = Report(false, false);
  EXPECT_EQ(report.scope, 4);
  EXPECT_EQ(Section(text, "0|Font formatting:"),
            "*<0|Font formatting:>*\n\n"
            "The text at current cursor position is formatted with <4900|font: default, font size: "
            "12~pt>.\n"
            "The text at current cursor position includes:\n\n"
            "<200 \"font/not bold/\"|*1* fragment> formatted with <5000|not bold>\n"
            "<200:1 \"font/bold/\"|*1* fragment> formatted with <5000:1|bold>");
  // The fragments are the single characters on either side of the caret, 1 to 2 and 2 to 3, not
  // the whole runs they belong to.
  EXPECT_TRUE(SameRange(report.fragments[0].Range(0), R(0, 1, 0, 2)));
  EXPECT_TRUE(SameRange(report.fragments[1].Range(0), R(0, 2, 0, 3)));
  EXPECT_NE(text.find("The text at the current cursor position is formatted with the "
                      "*<60|Normal>* style."),
            std::string::npos);
}

TEST_F(RevealReport, DirectOnlyWithoutDirectFormattingSaysSoInBothSections) {
  Runs({u"plain text"});
  const std::string text = Report(true, true);
  EXPECT_EQ(Section(text, "0|Font formatting:"),
            "*<0|Font formatting:>*\n{dimmed}\nNo direct font formatting. The font formatting of "
            "the document completely corresponds to the font formatting of the associated "
            "paragraph style(s).{default}");
  EXPECT_EQ(Section(text, "1|Paragraph formatting:"),
            "*<1|Paragraph formatting:>*\n{dimmed}\nNo direct paragraph formatting. The paragraph "
            "formatting of the document completely corresponds to the paragraph formatting of the "
            "associated paragraph style(s).{default}");
}

TEST_F(RevealReport, DirectOnlyGroupsByStyleAndOffersRemoveAndInclude) {
  Runs({u"ab", u"cd", u"ef"});
  Runs({u"one", u"two"});
  const std::string text = Report(true, true);
  // "Not bold" is missing because it is the style's own value. The two bold fragments are "cd" and
  // "two", and their key ends in the style's name because direct formatting is grouped by style.
  EXPECT_EQ(Section(text, "0|Font formatting:"),
            "*<0|Font formatting:>*\n{band header}\n"
            "The *<62|Normal>* <10500|paragraphs> include fragments with direct formatting:\n\n"
            "{band panel}{indent}\n"
            "<200:1 \"font/bold/Normal\"|*2* fragments> formatted with <5000:1|bold>~"
            "<6000:1|{glyph 12}>~<6200:1|{glyph 15}>~<7000 \"font/bold/Normal\"|{glyph 16}>"
            "{indent}");
  // Every paragraph of the style centred: the style's paragraphs are
  // entirely formatted with it.
  SetAttr(doc.Par(0).format, kParAlignment, 1);
  SetAttr(doc.Par(1).format, kParAlignment, 1);
  const std::string centred = Report(true, true);
  // Once no paragraph of the style lacks the value, the sentence changes from "include fragments"
  // to "entirely formatted", and the count of fragments is dropped. The entries start at 2 because
  // the font section still uses 0 and 1.
  EXPECT_EQ(Section(centred, "1|Paragraph formatting:"),
            "*<1|Paragraph formatting:>*\n{band header}\n"
            "The *<63|Normal>* <10500:2|paragraphs> are {warning}entirely formatted{default} with "
            "the following direct formatting:\n\n"
            "{band panel}{indent}\n<6400:2|centered alignment>~<6100:2|{glyph 12}>~"
            "<6220:2|{glyph 15}>"
            "{indent}");
}

TEST_F(RevealReport, MissingFontIsNamedInTheWarningNote) {
  const TFontRef missing = FindOrAddFont(u"Nowhere Sans").ref;
  Runs({u"ab"});
  TPar& sized = Runs({u"ef"});
  sized.AppendTag(kCharFont, static_cast<std::int32_t>(missing));
  // Font sizes are stored in half points, so 30 is reported as 15 pt.
  sized.AppendTag(kCharSize, 30);
  Fill(sized, u"gh");
  const std::string text = Report(true, false);
  EXPECT_NE(text.find("formatted with <5000:1|font: Nowhere~Sans> {warning}(unavailable on this "
                      "system){default}"),
            std::string::npos)
      << "a description of the font alone takes the short note\n"
      << text;
  // Direct formatting puts font and size into one description, so the note has to name the font it
  // means. In the full report above, each attribute has its own line and the short note is enough.
  const std::string merged = Report(true, true);
  EXPECT_NE(merged.find("formatted with <5000:1|font: Nowhere~Sans, font size: 15~pt> {warning}(the "
                        "\"Nowhere Sans\" font is unavailable on this system){default}"),
            std::string::npos)
      << merged;
}

TEST_F(RevealReport, UnusedStylesLeaveOutBasesOfUsedStylesAndNeverDeleteTheDefault) {
  AddStyle(u"Quote", 0);
  AddStyle(u"Loose", -1);
  // With the default style at index 0, the added ones are 1, 2 and 3, so "Child" is based on
  // "Loose". The links in the expected text carry the same indexes.
  AddStyle(u"Child", 2);
  Runs({u"text"});
  // Clears bits 0 and 1, which closes the font and paragraph sections.
  const std::string text = Report(true, true, 0xFF & ~0x03);
  EXPECT_EQ(UnusedPart(text),
            "   <6|[-]>*<6|Unused styles:>*{indent}\n"
            "*<61:3|Child>*~<65:3|{glyph 14}>\n"
            "*<61:2|Loose>*~<65:2|{glyph 14}>\n"
            "*<61:1|Quote>*~<65:1|{glyph 14}>\n\n"
            "<66|Delete all unused styles>{indent}");

  // The default style alone unused: it has no delete link and there is
  // nothing to delete all of.
  doc.Styles[1].basedOn = 2;
  SetAttr(doc.Par(0).format, kParStyle, 3);
  SetAttr(Runs({u"quoted"}).format, kParStyle, 1);
  const std::string only = Report(true, true, 0xFF & ~0x03);
  EXPECT_EQ(UnusedPart(only),
            "   <6|[-]>*<6|Unused styles:>*{indent}\n*<61|Normal>*{indent}");
}

TEST_F(RevealReport, AtATableRowEndOnlyTheReasonIsShown) {
  TableRow({u"a", u"b"});
  Runs({u"after"});
  // The two cells are paragraphs 0 and 1, and the end of the row is paragraph 2.
  SetCaret(doc, MakePos(2, 0), kCaretCollapseSelection);
  EXPECT_EQ(Report(false, true),
            "{dimmed}The formatting information is unavailable because the selected fragment in "
            "the active document contains only \"end of row\" characters.{default}");
  EXPECT_NE(Report(true, true).find("Font formatting"), std::string::npos)
      << "the whole document has no caret to stand at a row end";
}

TEST_F(RevealReport, ComparisonTextsFollowTheState) {
  Runs({u"ab", u"cd"});
  TPar& german = doc.AppendPar();
  german.AppendTag(kCharLanguage, 1031);
  Fill(german, u"ab");
  german.AppendTag(kTagSpecialChar, kSpecialParMark);
  TFormatComparison& comparison = doc.Extras.comparison;
  // While the state is not 0, the comparison text takes the place of the whole report, whatever
  // scope is asked for. In state 1 the OK button is dimmed and has no link, because no first
  // fragment has been chosen yet.
  comparison.state = 1;
  EXPECT_EQ(Report(true, true),
            "\nPlease select the *first fragment* in the document whose formatting you would like "
            "to compare, then click the *OK* button below.\n\nOr click the *Cancel* button below "
            "to cancel comparing formatting.\n\n\n\n{center}*{dimmed}[    OK    ]{default}       "
            "<20001|[  Cancel  ]>*{center}\n\n");
  comparison.state = 2;
  comparison.first.SetRange(0, 0, 0, 2);
  // The current selection stands for the second fragment in state 2, and with it the OK button
  // becomes a link.
  Select(doc, {R(1, 0, 1, 2)});
  const std::string second = Report(true, true);
  EXPECT_EQ(second.substr(0, second.find(" has")), "\nThe <200|first selection fragment>");
  EXPECT_NE(second.find("<20000|[    OK    ]>"), std::string::npos) << second;

  comparison.state = 3;
  // "cd" is bold and the first fragment, "ab", is not, so each side lists its own value and offers
  // to apply it to the other.
  comparison.second.SetRange(0, 2, 0, 4);
  EXPECT_EQ(Report(true, true),
            "\n*Formatting differences:*"
            "\n\nThe <200:1|fragment~*#1*> is formatted with <5000|not bold>.{indent}\n\n"
            "*<20005:1|Apply the above formatting to the fragment #2.>*{indent}"
            "\n\nThe <200:3|fragment~*#2*> is formatted with <5000:2|bold>.{indent}\n\n"
            "*<20005:2|Apply the above formatting to the fragment #1.>*{indent}"
            "\n\n\n\n\n{center}*<20001|[  Close  ]>*{center}\n\n");

  // A language or list of its own is no difference.
  comparison.second.SetRange(1, 0, 1, 2);
  const std::string same = Report(true, true);
  // The text is cut at the first run of three line ends, which leaves out the buttons below the
  // sentence.
  EXPECT_EQ(same.substr(0, same.find("\n\n\n")),
            "\nThe selected <200|fragment~*#1*> and <200:1|fragment~*#2*> are identically "
            "formatted.")
      << same;
}

}  // namespace
}  // namespace qm::test
