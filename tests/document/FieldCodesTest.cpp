/*
 * Checks how the text of a field code is split into arguments, read into option structures and
 * written back, and how its switches shape numbers, dates, letter case and symbols. Many tests run
 * a table of codes through one parser and print the code when a row fails. The round-trip tests
 * feed what a builder wrote back to the parser and compare the parsed parts, because a builder may
 * write an equivalent code in another form. The default character format and the user locale are
 * program-wide, so the tests that change them reset them; fonts added to the registry stay there.
 */
#include "document/FieldCodes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "core/text/Unicode.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"

namespace qm {
namespace {

using TArgs = std::vector<std::u16string>;

// Brackets every argument so that borders and empty arguments stay visible: an a followed by an
// empty argument gives [a][], while no arguments give an empty string.
std::string Show(const TArgs& args) {
  std::string text;
  for (const std::u16string& arg : args) text += "[" + Utf16ToUtf8(arg) + "]";
  return text;
}

// ---- Arguments ------------------------------------------------------------------

TEST(FieldCodesTest, SplitFieldCodeArgs) {
  struct Case {
    std::u16string code;
    TArgs args;
  };
  // The first word is the field name and does not appear among the arguments. The C++ literal
  // doubles each backslash of the code once more, so an escaped quotation mark takes four
  // characters here.
  const Case cases[] = {
      {u"", {}},
      {u"HYPERLINK", {}},
      {u"  HYPERLINK   ", {}},
      {u"PAGEREF _Ref1 \\h", {u"_Ref1", u"\\h"}},
      {u"PAGEREF   _Ref1    \\h  ", {u"_Ref1", u"\\h"}},
      {u"HYPERLINK \"page one.htm\" \\l \"top\"", {u"page one.htm", u"\\l", u"top"}},
      // An escaped quotation mark stays in the argument; so does an escaped backslash.
      {u"XE \"say \\\"hi\\\"\"", {u"say \"hi\""}},
      {u"XE \"a\\\\b\"", {u"a\\b"}},
      {u"XE \"\\\"\"", {u"\""}},
      {u"XE \"\\\u201Cx\\\u201D\"", {u"\u201Cx\u201D"}},
      // Any quotation mark opens and any closes.
      {u"XE \u201Cone two\u201D", {u"one two"}},
      {u"XE \u201Cone two\"", {u"one two"}},
      // A backslash before anything else is kept: switches keep theirs.
      {u"INDEX \\c \"2\" \\e \"\t\"", {u"\\c", u"2", u"\\e", u"\t"}},
      {u"SYMBOL 65 \\", {u"65", u"\\"}},
      {u"X a\\", {u"a\\"}},
      // An unquoted argument ends where a quotation mark begins the next one.
      {u"X abc\"def\"", {u"abc", u"def"}},
      {u"X \"abc\"def", {u"abc", u"def"}},
      // Empty quoted arguments are kept, at the end and in the middle.
      {u"TOC \\p \"\"", {u"\\p", u""}},
      {u"TOC \\p \"", {u"\\p", u""}},
      {u"HYPERLINK \"\" \\o \"tip\"", {u"", u"\\o", u"tip"}},
      {u"TOC \\p \" \"", {u"\\p", u" "}},
      // An unbalanced quotation mark takes the rest of the code.
      {u"X \"open to the end", {u"open to the end"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(SplitFieldCodeArgs(c.code)), Show(c.args)) << Utf16ToUtf8(c.code);
  }
}

TEST(FieldCodesTest, QuotedArgumentsSurviveSplitting) {
  const std::u16string texts[] = {
      u"plain",
      u"",
      u" ",
      u"with \"quotes\"",
      u"back\\slash\\",
      u"\\",
      u"\u201Csmart\u201D",
      u"mixed \\\" \u201D end",
  };
  // The \h after the quoted text shows that splitting found the right closing mark. A text ending
  // in a backslash would otherwise escape that mark, and a curly quotation mark would close the
  // argument early, since any quotation mark closes one.
  for (const std::u16string& text : texts) {
    const std::u16string code = u"X \"" + QuoteFieldArg(text) + u"\" \\h";
    EXPECT_EQ(Show(SplitFieldCodeArgs(code)), Show({text, u"\\h"})) << Utf16ToUtf8(text);
  }
  EXPECT_EQ(QuoteFieldArg(u"a\"b\\c"), u"a\\\"b\\\\c");
}

// ---- HYPERLINK ----------------------------------------------------------------

TEST(FieldCodesTest, ParseHyperlinkField) {
  struct Case {
    std::u16string code;
    std::u16string address, location, tip;
  };
  // The first argument that is neither empty nor part of a switch is the address, and later ones
  // are ignored, whereas a repeated \l replaces the earlier location. A lone #top is read as a
  // location, but next to an \l it stays in the address with its #. A switch at the end with no
  // value leaves its part empty.
  const Case cases[] = {
      {u"HYPERLINK \"page.htm\" \\l \"top\"", u"page.htm", u"top", u""},
      {u"HYPERLINK \"http://a.b/\" \\o \"Go there\"", u"http://a.b/", u"", u"Go there"},
      {u"HYPERLINK \\l \"top\" \\o \"tip\" \"page.htm\"", u"page.htm", u"top", u"tip"},
      {u"HYPERLINK #top", u"", u"top", u""},
      {u"HYPERLINK \"#top\" \\l \"other\"", u"#top", u"other", u""},
      {u"HYPERLINK \"one\" \"two\"", u"one", u"", u""},
      {u"HYPERLINK \"\" \"two\"", u"two", u"", u""},
      {u"HYPERLINK \\l \"a\" \\l \"b\"", u"", u"b", u""},
      // Switches without their value.
      {u"HYPERLINK \"page.htm\" \\l", u"page.htm", u"", u""},
      {u"HYPERLINK \"page.htm\" \\o", u"page.htm", u"", u""},
      {u"HYPERLINK", u"", u"", u""},
  };
  for (const Case& c : cases) {
    const THyperlinkParts parts = ParseHyperlinkField(c.code);
    EXPECT_EQ(parts.address, c.address) << Utf16ToUtf8(c.code);
    EXPECT_EQ(parts.location, c.location) << Utf16ToUtf8(c.code);
    EXPECT_EQ(parts.tip, c.tip) << Utf16ToUtf8(c.code);
  }
}

TEST(FieldCodesTest, BuildHyperlinkField) {
  EXPECT_EQ(BuildHyperlinkField(u"page.htm", u"top", u""), u"HYPERLINK \"page.htm\" \\l \"top\"");
  EXPECT_EQ(BuildHyperlinkField(u"page.htm", u"", u""), u"HYPERLINK \"page.htm\"");
  // Without an address only the location is written; with neither, an empty quoted address stands
  // in.
  EXPECT_EQ(BuildHyperlinkField(u"", u"top", u""), u"HYPERLINK \\l \"top\"");
  EXPECT_EQ(BuildHyperlinkField(u"", u"", u""), u"HYPERLINK \"\"");
  EXPECT_EQ(BuildHyperlinkField(u"a.htm", u"", u"Say \"hi\""),
            u"HYPERLINK \"a.htm\" \\o \"Say \\\"hi\\\"\"");
  EXPECT_EQ(BuildHyperlinkField(u"C:\\docs\\a.doc", u"", u""),
            u"HYPERLINK \"C:\\\\docs\\\\a.doc\"");
  // Mail addresses get their scheme.
  EXPECT_EQ(BuildHyperlinkField(u"me@example.org", u"", u""),
            u"HYPERLINK \"mailto:me@example.org\"");
  EXPECT_EQ(BuildHyperlinkField(u"mailto:me@example.org", u"", u""),
            u"HYPERLINK \"mailto:me@example.org\"");
  EXPECT_EQ(BuildHyperlinkField(u"http://me@example.org", u"", u""),
            u"HYPERLINK \"http://me@example.org\"");
}

TEST(FieldCodesTest, HyperlinkRoundTrip) {
  const std::u16string codes[] = {
      u"HYPERLINK \"page.htm\" \\l \"top\"",
      u"HYPERLINK \\l \"_Toc123\"",
      u"HYPERLINK #top",
      u"HYPERLINK \"http://x.org/a b\" \\o \"Tip with \\\"quotes\\\" and \\\u201Csmart\\\u201D "
      u"ones\"",
      u"HYPERLINK \\o \"only a tip\"",
      u"HYPERLINK \"\\\\\\\\server\\\\share\\\\file.doc\" \\l \"mark\" \\o \"t\"",
      u"HYPERLINK \"mailto:me@example.org\"",
  };
  for (const std::u16string& code : codes) {
    const THyperlinkParts first = ParseHyperlinkField(code);
    // The rebuilt code may differ from the first one: #top comes back as \l with a quoted top. So
    // the parts are compared, not the texts.
    const std::u16string built = BuildHyperlinkField(first.address, first.location, first.tip);
    const THyperlinkParts second = ParseHyperlinkField(built);
    EXPECT_EQ(second.address, first.address) << Utf16ToUtf8(code) << " -> " << Utf16ToUtf8(built);
    EXPECT_EQ(second.location, first.location) << Utf16ToUtf8(built);
    EXPECT_EQ(second.tip, first.tip) << Utf16ToUtf8(built);
  }
  // Texts that need escaping come back whole.
  const std::u16string tip = u"\u201Csmart\u201D and \"straight\" \\ tip";
  EXPECT_EQ(ParseHyperlinkField(BuildHyperlinkField(u"a.htm", u"", tip)).tip, tip);
  EXPECT_EQ(ParseHyperlinkField(BuildHyperlinkField(u"", u"", u"tip")).tip, u"tip");
}

TEST(FieldCodesTest, AppendLocationRef) {
  std::u16string text = u"page.htm";
  AppendLocationRef(text, u"");
  EXPECT_EQ(text, u"page.htm");
  AppendLocationRef(text, u"top");
  EXPECT_EQ(text, u"page.htm#top");
}

// ---- TOC ----------------------------------------------------------------------

TEST(FieldCodesTest, ParseTOCField) {
  TTOC_Options options;
  ParseTOCField(u"TOC \\o \"1-3\" \\h \\z \\u", options);
  EXPECT_EQ(options.levelCount, 3);
  EXPECT_TRUE(options.outlineLevels);
  EXPECT_TRUE(options.pageNumbers);
  EXPECT_FALSE(options.rightAligned);

  ParseTOCField(u"TOC \\o \"1-5\" \\n \\b \"Part 1\" \\e \"Contents\" \\t \"Title,1,Sub,2\"",
                options);
  EXPECT_EQ(options.levelCount, 5);
  EXPECT_FALSE(options.pageNumbers);
  EXPECT_EQ(options.bookmark, u"Part 1");
  EXPECT_TRUE(options.titleFlag);
  EXPECT_EQ(options.title, u"Contents");
  EXPECT_EQ(options.styleLevels, u"Title,1,Sub,2");

  // Parsing starts afresh except for the rebuild flag and the style source.
  options.rebuild = true;
  options.styleSource = u"styles.docx";
  ParseTOCField(u"TOC \\r3", options);
  EXPECT_EQ(options.levelCount, 3);
  EXPECT_TRUE(options.pageNumbers);
  EXPECT_TRUE(options.rightAligned);
  // The switch counts from 1 and the option from 0, so \r3 is stored as leader 2.
  EXPECT_EQ(options.leader, 2);
  EXPECT_FALSE(options.titleFlag);
  EXPECT_TRUE(options.bookmark.empty());
  EXPECT_TRUE(options.styleLevels.empty());
  EXPECT_TRUE(options.rebuild);
  EXPECT_EQ(options.styleSource, u"styles.docx");
}

TEST(FieldCodesTest, ParseTOCFieldClampsAndIgnores) {
  struct Case {
    std::u16string code;
    int levelCount;
    bool rightAligned;
    int leader;
  };
  // The level count falls back in several ways: 1-0 is raised to 1, an unreadable upper end gives
  // 9, and a range that does not start at 1 or a missing value keeps the default of 3. \r takes
  // one digit: \r9 is cut to leader 3 and \r0 raised to 0, while \r alone or with two digits has
  // no effect.
  const Case cases[] = {
      {u"TOC \\o \"2-5\"", 3, false, 0},  // only ranges from 1
      {u"TOC \\o \"1-0\"", 1, false, 0}, {u"TOC \\o \"1-x\"", 9, false, 0},
      {u"TOC \\o \"1\"", 1, false, 0},   {u"TOC \\o", 3, false, 0},
      {u"TOC \\r1", 3, true, 0},         {u"TOC \\r4", 3, true, 3},
      {u"TOC \\r9", 3, true, 3},         {u"TOC \\r0", 3, true, 0},
      {u"TOC \\r", 3, false, 0},         {u"TOC \\r12", 3, false, 0},
  };
  for (const Case& c : cases) {
    TTOC_Options options;
    ParseTOCField(c.code, options);
    EXPECT_EQ(options.levelCount, c.levelCount) << Utf16ToUtf8(c.code);
    EXPECT_EQ(options.rightAligned, c.rightAligned) << Utf16ToUtf8(c.code);
    EXPECT_EQ(options.leader, c.leader) << Utf16ToUtf8(c.code);
  }
  // "\p" takes its separator along; "\e" without a title changes nothing.
  TTOC_Options options;
  ParseTOCField(u"TOC \\p \\n \\e", options);
  EXPECT_TRUE(options.pageNumbers);
  EXPECT_FALSE(options.titleFlag);
}

TEST(FieldCodesTest, BuildTOCField) {
  TTOC_Options options;
  ParseTOCField(u"", options);
  EXPECT_EQ(BuildTOCField(options), u"TOC \\h \\o \"1-3\" \\p \" \"");

  // A code without "\u" reads with direct outline levels off, as it was
  // written: a table that leaves them out keeps leaving them out.
  ParseTOCField(u"TOC \\o \"1-4\"", options);
  EXPECT_EQ(BuildTOCField(options), u"TOC \\h \\o \"1-4\" \\p \" \"");

  options.outlineLevels = false;
  options.rightAligned = true;
  options.leader = 3;
  options.bookmark = u"My \"mark\"";
  options.titleFlag = true;
  options.title = u"Contents";
  EXPECT_EQ(BuildTOCField(options),
            u"TOC \\h \\o \"1-4\" \\r4 \\b \"My \\\"mark\\\"\" \\e \"Contents\"");

  // Style levels take the place of \o here, and without page numbers neither \r nor \p is written,
  // although rightAligned is still set.
  options.styleLevels = u"Title,1";
  options.pageNumbers = false;
  options.titleFlag = false;
  options.bookmark.clear();
  EXPECT_EQ(BuildTOCField(options), u"TOC \\h \\t \"Title,1\" \\n");

  // A leader taken from the entry paragraphs cannot be written; dots stand in.
  TTOC_Options fromParagraphs;
  fromParagraphs.rightAligned = true;
  // \r can carry only leaders 0 to 3, so 255 has no form of its own; the \r2 written instead reads
  // back as leader 1.
  fromParagraphs.leader = 255;
  EXPECT_EQ(BuildTOCField(fromParagraphs), u"TOC \\h \\o \"1-3\" \\u \\r2");
}

TEST(FieldCodesTest, TOCRoundTrip) {
  const std::u16string codes[] = {
      u"TOC \\o \"1-3\" \\h \\z \\u",
      u"TOC \\o \"1-9\" \\n",
      u"TOC \\h \\o \"1-2\" \\r1 \\b \"Chapter \\\"1\\\"\" \\e \"Table of contents\"",
      u"TOC \\t \"Heading 1,1,My style,2\" \\r4",
      u"TOC \\o \"1-6\" \\t \"Heading 0,8\" \\h",
      u"TOC \\o \"2-5\" \\p \"-\"",
      u"TOC",
  };
  for (const std::u16string& code : codes) {
    TTOC_Options first;
    ParseTOCField(code, first);
    // The builder uses its own order and adds \h, so the result need not equal the original code.
    // The first rebuilt text is the reference: reading it and writing it again must change
    // nothing.
    const std::u16string built = BuildTOCField(first);
    TTOC_Options second;
    ParseTOCField(built, second);
    EXPECT_EQ(BuildTOCField(second), built) << Utf16ToUtf8(code);
    EXPECT_EQ(second.styleLevels, first.styleLevels) << Utf16ToUtf8(built);
    EXPECT_EQ(second.levelCount, first.levelCount) << Utf16ToUtf8(built);
    EXPECT_EQ(second.outlineStylesToo, first.outlineStylesToo) << Utf16ToUtf8(built);
    EXPECT_EQ(second.outlineLevels, first.outlineLevels) << Utf16ToUtf8(built);
    EXPECT_EQ(second.pageNumbers, first.pageNumbers) << Utf16ToUtf8(built);
    EXPECT_EQ(second.rightAligned, first.rightAligned) << Utf16ToUtf8(built);
    EXPECT_EQ(second.leader, first.leader) << Utf16ToUtf8(built);
    EXPECT_EQ(second.titleFlag, first.titleFlag) << Utf16ToUtf8(built);
    EXPECT_EQ(second.bookmark, first.bookmark) << Utf16ToUtf8(built);
    EXPECT_EQ(second.title, first.title) << Utf16ToUtf8(built);
  }
}

// ---- XE and INDEX -------------------------------------------------------------

TEST(FieldCodesTest, ParseXEField) {
  // The spaces around the entry text and the bookmark name are cut off. The colon between the
  // parts of an entry is left in the text.
  TXEOptions xe =
      ParseXEField(u"XE \" Fruit:Apple \" \\b \\i \\f \"A\" \\r \" range \" \\t \"See Pear\"");
  EXPECT_EQ(xe.entryText, u"Fruit:Apple");
  EXPECT_TRUE(xe.bold);
  EXPECT_TRUE(xe.italic);
  EXPECT_EQ(xe.entryType, u"A");
  EXPECT_EQ(xe.pageRangeBookmark, u"range");
  EXPECT_EQ(xe.crossReference, u"See Pear");

  // "\y" takes its reading along, unknown switches are skipped, and a later
  // text replaces an earlier one.
  xe = ParseXEField(u"XE \"first\" \\y \"yomi\" \\q \"second\"");
  // The unknown \q takes no value along, so the text after it counts as entry text and replaces
  // the first one.
  EXPECT_EQ(xe.entryText, u"second");
  EXPECT_FALSE(xe.bold);
  EXPECT_TRUE(xe.entryType.empty());

  xe = ParseXEField(u"XE \"entry\" \\t");
  EXPECT_EQ(xe.entryText, u"entry");
  EXPECT_TRUE(xe.crossReference.empty());
}

TEST(FieldCodesTest, ParseIndexField) {
  // The separator after \e is a real tab character, which is what turns tabPageNumbers on. As with
  // \r in a TOC, \y counts from 1, so \y2 is leader 1.
  TIndexOptions index = ParseIndexField(
      u"INDEX \\c \"2\" \\e \"\t\" \\h \"A\" \\r \\y2 \\z \"1031\" \\f \"B\" \\b \"mark\"");
  EXPECT_EQ(index.columns, 2);
  EXPECT_TRUE(index.tabPageNumbers);
  EXPECT_TRUE(index.letterHeadings);
  EXPECT_TRUE(index.runIn);
  EXPECT_EQ(index.leader, 1);
  EXPECT_EQ(index.language, 1031);
  EXPECT_EQ(index.entryType, u"B");
  EXPECT_EQ(index.bookmark, u"mark");

  index = ParseIndexField(u"INDEX \\c \"12\" \\e \", \" \\y0 \\z \"x\"");
  EXPECT_EQ(index.columns, 4);
  EXPECT_FALSE(index.tabPageNumbers);
  EXPECT_EQ(index.leader, 255);  // "\y0" reads as leader -1, kept as a byte
  EXPECT_EQ(index.language, DefaultCharFormat()[kCharLanguage]);

  // An empty separator counts as a tab, and \y12 gives leader 1, not 11. The \cx value is read
  // after the first \c and decides the column count.
  index = ParseIndexField(u"INDEX \\c \"-3\" \\e \"\" \\y12 \\cx \"3\"");
  EXPECT_EQ(index.columns, 3);  // "\cx" counts as "\c"
  EXPECT_TRUE(index.tabPageNumbers);
  EXPECT_EQ(index.leader, 1);

  index = ParseIndexField(u"INDEX \\c \"notanumber\" \\h");
  EXPECT_EQ(index.columns, 0);
  EXPECT_TRUE(index.letterHeadings);
}

TEST(FieldCodesTest, IndexLanguageDefaultsToTheProgramLanguage) {
  // The call fills previous with the current defaults. They are shared by the whole program, so
  // the last line has to put font and language back for later tests.
  TFontFormat previous;
  SetDefaultCharFormatWithFont(previous);
  SetDefaultFontAndLanguage(previous[kCharFont], 1036);
  EXPECT_EQ(ParseIndexField(u"INDEX").language, 1036);
  EXPECT_EQ(ParseIndexField(u"INDEX \\z \"1033\"").language, 1033);
  SetDefaultFontAndLanguage(previous[kCharFont], previous[kCharLanguage]);
}

// ---- SYMBOL ---------------------------------------------------------------------

bool IsWingdings(std::u16string_view font) { return font == u"Wingdings"; }

TEST(FieldCodesTest, ParseSymbolField) {
  // A starting value shows whether the parser touched the font: a code with no number at all
  // leaves it alone, while a code with a number sets it, to an empty name when there is no \f.
  std::u16string font = u"before";
  EXPECT_EQ(ParseSymbolField(u"SYMBOL", font, IsWingdings), kSymbolWithoutNumber);
  EXPECT_EQ(font, u"before");

  // Characters of symbol fonts may be given from 0xF000 up, and the parser takes that off: 61472
  // is 0xF020, which becomes 0x20, or 32. IsWingdings decides here which fonts count, so the font
  // registry plays no part.
  EXPECT_EQ(ParseSymbolField(u"SYMBOL 61472 \\f \"Wingdings\"", font, IsWingdings), 32);
  EXPECT_EQ(font, u"Wingdings");
  // Only symbol fonts move down.
  EXPECT_EQ(ParseSymbolField(u"SYMBOL 61472 \\f \"Arial\"", font, IsWingdings), 61472);
  EXPECT_EQ(font, u"Arial");

  EXPECT_EQ(ParseSymbolField(u"SYMBOL 183 \\f \"Symbol\" \\s 10", font, IsWingdings), 183);
  EXPECT_EQ(font, u"Symbol");
  EXPECT_EQ(ParseSymbolField(u"SYMBOL 65", font, IsWingdings), 65);
  EXPECT_EQ(font, u"");
  // An unquoted font name runs to the end of the code, inner space included, and is trimmed;
  // ordinary argument splitting would have made two arguments of it.
  EXPECT_EQ(ParseSymbolField(u"SYMBOL 66 \\f   Courier New  ", font, IsWingdings), 66);
  EXPECT_EQ(font, u"Courier New");
  EXPECT_EQ(ParseSymbolField(u"SYMBOL x", font, IsWingdings), 0);
  // A number too large for 32 bits stops at the largest signed value instead of wrapping round.
  EXPECT_EQ(ParseSymbolField(u"SYMBOL 99999999999999999999", font, IsWingdings), 2147483647);
  EXPECT_EQ(ParseSymbolField(u"SYMBOL 1 \\f \"", font, IsWingdings), 1);
  EXPECT_EQ(font, u"");
}

TEST(FieldCodesTest, SymbolFontsComeFromTheFontRegistry) {
  RegisterInstalledFont(u"Field Test Dingbats", kSymbolCharset, 0);
  RegisterInstalledFont(u"Field Test Serif", kAnsiCharset, 0);
  const std::size_t registered = RegisteredFonts().size();
  std::u16string font;
  // Without a predicate the parser asks the font registry, where the name matches whatever its
  // case and the symbol character set decides. Unregistered names are not symbol fonts unless they
  // are among the fixed ones; 61558 is 0xF076, which gives 0x76.
  EXPECT_EQ(ParseSymbolField(u"SYMBOL 61472 \\f \"field test dingbats\"", font), 32);
  EXPECT_EQ(ParseSymbolField(u"SYMBOL 61472 \\f \"Field Test Serif\"", font), 61472);
  EXPECT_EQ(ParseSymbolField(u"SYMBOL 61472 \\f \"Field Test Unregistered\"", font), 61472);
  // The fixed symbol fonts are symbol fonts whether registered yet or not.
  EXPECT_EQ(ParseSymbolField(u"SYMBOL 61558 \\f \"Wingdings\"", font), 0x76);
  EXPECT_EQ(RegisteredFonts().size(), registered) << "the registry is searched, not added to";
}

TEST(FieldCodesTest, SymbolRoundTrip) {
  EXPECT_EQ(BuildSymbolField(65, u"Arial"), u"SYMBOL 65 \\f \"Arial\"");
  EXPECT_EQ(BuildSymbolField(8364, u"Arial"), u"SYMBOL 8364 \\f \"Arial\" \\u");
  EXPECT_EQ(BuildSymbolField(128, u""), u"SYMBOL 128 \\f \"\" \\u");

  const std::u16string codes[] = {
      u"SYMBOL 61472 \\f \"Wingdings\"",
      u"SYMBOL 183 \\f \"Symbol\" \\s 10",
      u"SYMBOL 8364 \\f \"Times New Roman\" \\u",
  };
  for (const std::u16string& code : codes) {
    std::u16string firstFont;
    const std::int32_t first = ParseSymbolField(code, firstFont, IsWingdings);
    // For Wingdings the first number is already 32, so the rebuilt code says 32 and not 61472.
    // Reading it again must not move the number down a second time.
    const std::u16string built = BuildSymbolField(first, firstFont);
    std::u16string secondFont;
    EXPECT_EQ(ParseSymbolField(built, secondFont, IsWingdings), first) << Utf16ToUtf8(built);
    EXPECT_EQ(secondFont, firstFont) << Utf16ToUtf8(built);
  }
}

// ---- STYLEREF, PAGEREF, NOTEREF ----------------------------------------------

class TFakeStyles : public TStyleRefLookup {
 public:
  // Matches the stored or the display name in exact case and returns the first hit, or -1. Both
  // lists are indexed together, so entry i of each has to describe the same style.
  int FindStyle(std::u16string_view name) const override {
    for (int i = 0; i < static_cast<int>(names_.size()); ++i) {
      if (names_[i] == name || displayNames_[i] == name) return i;
    }
    return -1;
  }
  int IndexOfCanonicalName(std::u16string_view name) const override {
    return name == u"Titre 1" ? FindStyle(u"heading 1") : -1;
  }
  std::u16string DisplayName(int index) const override {
    return displayNames_[static_cast<std::size_t>(index)];
  }

 private:
  std::vector<std::u16string> names_ = {u"Normal", u"heading 1", u"Quote"};
  std::vector<std::u16string> displayNames_ = {u"Normal", u"Heading 1", u"Citation"};
};

TEST(FieldCodesTest, ParseStyleRefField) {
  const TFakeStyles styles;
  struct Case {
    std::u16string code;
    int index;
    std::u16string name;
    bool number;
    bool bottom;
  };
  // The first argument that is not empty and not part of a switch settles the style: Missing gives
  // -1 and Quote after it is not tried. For that reason MERGEFORMAT has to be skipped as the value
  // of \*. A comma ends the name, so Heading 1,Heading 2 means the first. A style that is found is
  // reported by its display name, one that is not by the name in the code.
  const Case cases[] = {
      {u"STYLEREF \"heading 1\"", 1, u"Heading 1", false, false},
      {u"STYLEREF \"Citation\" \\l", 2, u"Citation", false, true},
      {u"STYLEREF \\n \"Heading 1,Heading 2\"", 1, u"Heading 1", true, false},
      {u"STYLEREF \"Titre 1\"", 1, u"Heading 1", false, false},
      {u"STYLEREF \\* MERGEFORMAT \"Quote\"", 2, u"Citation", false, false},
      {u"STYLEREF \"\" \\x \"Missing\" \"Quote\"", -1, u"Missing", false, false},
      {u"STYLEREF \\l \\n", -1, u"", true, true},
  };
  for (const Case& c : cases) {
    const TStyleRefArgs args = ParseStyleRefField(styles, c.code);
    EXPECT_EQ(args.styleIndex, c.index) << Utf16ToUtf8(c.code);
    EXPECT_EQ(args.styleName, c.name) << Utf16ToUtf8(c.code);
    EXPECT_EQ(args.numberFlag, c.number) << Utf16ToUtf8(c.code);
    EXPECT_EQ(args.bottomOfPage, c.bottom) << Utf16ToUtf8(c.code);
  }
}

TEST(FieldCodesTest, ParseStyleRefFieldAgainstAStyleList) {
  TStyleList list;
  for (const char16_t* name : {u"Normal", u"Heading 2", u"Quote"}) {
    TStyle& style = list.AddNewStyle();
    style.name = name;
    style.displayName = name;
  }
  list[1].displayName = u"Titre 2";
  list[2].displayName = u"Citation";
  const TStyleListRefLookup plain(list);
  const TStyleListRefLookup french(list, [](std::u16string_view name) {
    return name == u"titre 2" ? std::u16string(u"Heading 2") : std::u16string();
  });

  TStyleRefArgs args = ParseStyleRefField(plain, u"STYLEREF \"heading 2\"");
  EXPECT_EQ(args.styleIndex, 1);
  EXPECT_EQ(args.styleName, u"Titre 2");
  args = ParseStyleRefField(plain, u"STYLEREF CITATION \\n");
  EXPECT_EQ(args.styleIndex, 2);
  EXPECT_TRUE(args.numberFlag);
  // Now no style shows Titre 2 any more, so only the lookup with the translating function can
  // still lead from that name to style 1. The lookups read the list as it stands, not a copy made
  // earlier.
  list[1].displayName = u"Heading 2";
  EXPECT_EQ(ParseStyleRefField(plain, u"STYLEREF \"titre 2\"").styleIndex, -1);
  EXPECT_EQ(ParseStyleRefField(french, u"STYLEREF \"titre 2\"").styleIndex, 1);
  EXPECT_EQ(ParseStyleRefField(french, u"STYLEREF \"Missing\"").styleName, u"Missing");
}

TEST(FieldCodesTest, ParseRefAndNoteRefSwitches) {
  TRefSwitches ref = ParseRefSwitches(u"PAGEREF _Ref1 \\h");
  EXPECT_TRUE(ref.hyperlink);
  EXPECT_FALSE(ref.position);
  EXPECT_EQ(ref.argument, u"_Ref1");

  ref = ParseRefSwitches(u"PAGEREF \\p \"\" \"_Toc2\" \"_Other\"");
  EXPECT_FALSE(ref.hyperlink);
  EXPECT_TRUE(ref.position);
  EXPECT_EQ(ref.argument, u"_Toc2");

  TNoteRefSwitches note = ParseNoteRefSwitches(u"NOTEREF \\f \\h _Ref7");
  EXPECT_TRUE(note.hyperlink);
  EXPECT_TRUE(note.format);
  EXPECT_EQ(note.argument, u"_Ref7");

  // NOTEREF does not know \p, so the switch itself is taken as the argument and _Ref7 comes too
  // late.
  note = ParseNoteRefSwitches(u"NOTEREF \\p _Ref7");
  EXPECT_FALSE(note.hyperlink);
  EXPECT_FALSE(note.format);
  EXPECT_EQ(note.argument, u"\\p");
}

// ---- Switches of evaluated fields ---------------------------------------------

TEST(FieldCodesTest, FieldNumberFormatIndex) {
  struct Case {
    std::u16string code;
    std::uint8_t defaultKind;
    std::uint8_t kind;
  };
  // The case of the switch word chooses the case of the numerals, so ROMAN and roman differ, and
  // Roman matches neither and leaves the default kind. Arabic wins over a later roman. With no
  // switch the caller's default holds, and kDefaultNumberKind comes out as decimal.
  const Case cases[] = {
      {u"PAGE \\* ROMAN", 0, kNumberKindUpperRoman},
      {u"PAGE \\* roman", 0, kNumberKindLowerRoman},
      {u"PAGE \\* alphabetic", 0, kNumberKindLowerLetter},
      {u"PAGE \\* ALPHABETIC", 0, kNumberKindUpperLetter},
      {u"PAGE \\* Arabic \\* roman", 4, kNumberKindDecimal},
      {u"PAGE \\* Roman", 2, 2},
      {u"NUMPAGES", kDefaultNumberKind, kNumberKindDecimal},
      {u"PAGE", kNumberKindLowerRoman, kNumberKindLowerRoman},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldNumberFormatIndex(c.code, c.defaultKind), c.kind) << Utf16ToUtf8(c.code);
  }
}

TEST(FieldCodesTest, FormatFieldNumber) {
  EXPECT_EQ(FormatFieldNumber(u"PAGE \\* ROMAN", 14, 0), u"XIV");
  // Letters repeat after z: 28 is 26 + 2, so the second letter is written twice. The number comes
  // out as bb and the case switch then raises it.
  EXPECT_EQ(FormatFieldNumber(u"PAGE \\* alphabetic \\* Upper", 28, 0), u"BB");
  EXPECT_EQ(FormatFieldNumber(u"NUMPAGES", 12, kDefaultNumberKind), u"12");
  EXPECT_EQ(FormatFieldNumber(u"PAGE", 3, kNumberKindUpperLetter), u"C");

  const auto page = NewFieldOfType(kFieldTypePage);
  page->text = u"PAGE \\* roman \\* Upper";
  EXPECT_EQ(FormatFieldNumber(*page, 4, kDefaultNumberKind), u"IV");
  EXPECT_EQ(ApplyCaseSwitch(*page, u"iv"), u"IV");
}

TEST(FieldCodesTest, FieldDateFormatArg) {
  EXPECT_EQ(FieldDateFormatArg(u"DATE \\@ \"d MMMM yyyy\""), u"d MMMM yyyy");
  // The last \@ with a value wins; one at the end without a value does not clear the format found
  // earlier.
  EXPECT_EQ(FieldDateFormatArg(u"DATE \\@ \"d\" \\* Upper \\@ \"yyyy\""), u"yyyy");
  EXPECT_EQ(FieldDateFormatArg(u"DATE \\@ \"d\" \\@"), u"d");
  EXPECT_EQ(FieldDateFormatArg(u"DATE \\@"), u"");
  EXPECT_EQ(FieldDateFormatArg(u"DATE"), u"");
}

TEST(FieldCodesTest, ApplyTextCase) {
  struct Case {
    std::u16string text;
    std::uint8_t kind;
    std::u16string expected;
  };
  // FirstCap and Caps lower the other letters as well. Caps starts a new word after a space or a
  // hyphen, and a digit uses up the start, so 3rd keeps its small r. A letter stored as two UTF-16
  // units is converted as one. Kinds 0 and 9 leave the text as it is.
  const Case cases[] = {
      {u"hello World", kCaseUpper, u"HELLO WORLD"},
      {u"Hello WORLD", kCaseLower, u"hello world"},
      {u"hELLO wORLD", kCaseFirstCap, u"Hello world"},
      {u"hELLO wORLD-wide 3rd", kCaseCaps, u"Hello World-Wide 3rd"},
      {u"écrit à ÉTÉ", kCaseCaps, u"Écrit À Été"},
      {u"straße", kCaseUpper, u"STRAßE"},  // one character for one
      {u"𐐨𐐩 ab", kCaseCaps, u"𐐀𐐩 Ab"},
      {u"", kCaseUpper, u""},
      {u"MiXed", 0, u"MiXed"},
      {u"MiXed", 9, u"MiXed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(ApplyTextCase(c.text, c.kind)), Utf16ToUtf8(c.expected))
        << Utf16ToUtf8(c.text) << " kind " << int{c.kind};
  }
  // Unpaired surrogates pass through unchanged.
  const std::u16string broken = {u'a', 0xD800, u'b'};
  EXPECT_EQ(ApplyTextCase(broken, kCaseUpper), (std::u16string{u'A', 0xD800, u'B'}));
}

TEST(FieldCodesTest, ApplyCaseSwitch) {
  EXPECT_EQ(ApplyCaseSwitch(u"TITLE \\* Upper", u"my title"), u"MY TITLE");
  EXPECT_EQ(ApplyCaseSwitch(u"TITLE \\* Lower", u"MY TITLE"), u"my title");
  EXPECT_EQ(ApplyCaseSwitch(u"TITLE \\* FirstCap", u"MY TITLE"), u"My title");
  EXPECT_EQ(ApplyCaseSwitch(u"TITLE \\* Caps", u"my title"), u"My Title");
  // Tried in order, anywhere in the code.
  EXPECT_EQ(ApplyCaseSwitch(u"TITLE \\* Caps \\* Upper", u"my title"), u"MY TITLE");
  // The word after \* must match in exact case, so upper is not a switch and the text stays as it
  // was.
  EXPECT_EQ(ApplyCaseSwitch(u"TITLE \\* upper", u"my title"), u"my title");
  EXPECT_EQ(ApplyCaseSwitch(u"TITLE", u"mY tItle"), u"mY tItle");
}

class FieldDateTest : public ::testing::Test {
 protected:
  // Month names and the short date depend on the user locale, so it is fixed to US English, 1033,
  // for these tests. A value left behind would reach the tests that run afterwards, hence the
  // reset to 0.
  void SetUp() override { platform::SetUserDefaultLocale(1033); }
  void TearDown() override { platform::SetUserDefaultLocale(0); }
};

// A date is a day count with the time as a fraction: 45352 is 1 March 2024, and 14:03 is minute
// 843 of 1440, about 0.585.
constexpr double kFirstOfMarch2024At1403 = 45352.0 + (14 * 60 + 3) / 1440.0;
constexpr std::uint8_t kDateFieldType = kFieldTypeDate;
constexpr std::uint8_t kTimeFieldType = kFieldTypeTime;

TEST_F(FieldDateTest, FormatFieldDate) {
  // Counts the requests for a default format, by kind: false for dates, true for times. A code
  // with its own \@ format must not ask at all.
  std::map<bool, int> asked;
  const TDefaultDateTimeFormat formats = [&asked](platform::LangId language, bool time) {
    EXPECT_EQ(language, 1033);
    ++asked[time];
    return std::u16string(time ? u"HH:mm" : u"yyyy-MM-dd");
  };
  EXPECT_EQ(FormatFieldDate(u"DATE \\@ \"d MMMM yyyy\" \\* Upper", kDateFieldType, 1033,
                            kFirstOfMarch2024At1403, formats),
            u"1 MARCH 2024");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(FormatFieldDate(u"DATE", kDateFieldType, 1033, kFirstOfMarch2024At1403, formats),
            u"2024-03-01");
  EXPECT_EQ(FormatFieldDate(u"TIME", kTimeFieldType, 1033, kFirstOfMarch2024At1403, formats),
            u"14:03");
  EXPECT_EQ(asked[false], 1);
  EXPECT_EQ(asked[true], 1);
  EXPECT_EQ(FormatFieldDate(u"DATE \\@ \"yyyy\"", kDateFieldType, 1033, 0, formats), u"");
  // Without a list the locale's short date stands in.
  EXPECT_EQ(FormatFieldDate(u"DATE", kDateFieldType, 1033, kFirstOfMarch2024At1403, {}), u"3/1/24");
}

// ---- Outside input ------------------------------------------------------------

TEST(FieldCodesTest, HostileCodesParseWithoutHarm) {
  const std::u16string codes[] = {
      u"\\",
      u"\"",
      u"\\\"",
      u" \\ \\ \\",
      u"X \"\\",
      u"X \\\\\\",
      u"X \"\"\"\"\"",
      u"X \u201C\u201D\u201C",
      u"X " + std::u16string(10000, u'"'),
      u"X " + std::u16string(10000, u'\\'),
      u"X \\o \\l \\t \\b \\e \\r \\r1 \\y \\z \\c \\f \\@ \\*",
  };
  const TFakeStyles styles;
  for (const std::u16string& code : codes) {
    // The results are not looked at: these codes, with dangling backslashes, unbalanced quotation
    // marks and switches without values, only have to be read without a crash or an endless loop.
    SplitFieldCodeArgs(code);
    ParseHyperlinkField(code);
    TTOC_Options toc;
    ParseTOCField(code, toc);
    BuildTOCField(toc);
    ParseXEField(code);
    ParseIndexField(code);
    std::u16string font;
    ParseSymbolField(code, font, IsWingdings);
    ParseStyleRefField(styles, code);
    ParseRefSwitches(code);
    ParseNoteRefSwitches(code);
    FieldDateFormatArg(code);
    FormatFieldNumber(code, 5, kDefaultNumberKind);
  }
  // Each pair of quotation marks is one empty argument, so 10000 marks make 5000.
  EXPECT_EQ(SplitFieldCodeArgs(u"X " + std::u16string(10000, u'"')).size(), 5000u);
  EXPECT_TRUE(SplitFieldCodeArgs(std::u16string(10000, u'"')).empty());  // all field name
}

}  // namespace
}  // namespace qm
