// Tests of the process-wide character tables: sets, word classes, special
// characters, shape properties, name tables and screen-dependent defaults.
#include "core/text/CharClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FormatTypes.h"

namespace qm {
namespace {

// ---------------------------------------------------------------------------
// Character sets

struct TMembershipCase {
  // Used just to label a failure; the set under test comes from the function pointer beside it.
  const char* setName;
  // An accessor rather than a set, so a row asks for its set at the moment of the check.
  const TCharSetW& (*set)();
  char16_t c;
  bool member;
};

// Many rows sit on either side of an edge: U+200B is white space while its neighbour U+200C is
// not, and U+000A stays out of the break-or-space set although U+0009 is in it. Tab shows that the
// sets are not nested by name: it is in the blank set but not in the white-space set.
TEST(CharClassesSets, MembershipSpotChecks) {
  const TMembershipCase cases[] = {
      {"WhiteSpace", WhiteSpaceChars, 0x000B, true},
      {"WhiteSpace", WhiteSpaceChars, 0x200B, true},
      {"WhiteSpace", WhiteSpaceChars, 0x200C, false},
      {"WhiteSpace", WhiteSpaceChars, 0xFEFF, true},
      {"WhiteSpace", WhiteSpaceChars, u'\t', false},
      {"Blank", BlankChars, u'\t', true},
      {"Blank", BlankChars, 0x3000, true},
      {"SpecialSpace", SpecialSpaceChars, 0x202F, true},
      {"SpecialSpace", SpecialSpaceChars, u' ', false},
      {"Quote", QuoteChars, u'`', true},
      {"Quote", QuoteChars, 0x201E, true},
      {"Quote", QuoteChars, 0x201A, false},
      {"Dash", DashChars, 0x000F, true},
      {"Dash", DashChars, 0x2012, false},
      {"Punctuation", PunctuationChars, 0x0002, true},
      {"Punctuation", PunctuationChars, 0x000B, true},  // through white space
      {"Punctuation", PunctuationChars, 0x000D, false},
      {"Punctuation", PunctuationChars, u'&', false},
      {"Punctuation", PunctuationChars, u'\'', false},
      {"Punctuation", PunctuationChars, 0x2122, true},
      {"BreakOrSpace", BreakOrSpaceChars, 0x0009, true},
      {"BreakOrSpace", BreakOrSpaceChars, 0x000A, false},
      {"Mark", MarkChars, 0x0008, true},
      {"Mark", MarkChars, 0x0009, false},
      {"ReservedName", ReservedNameChars, 0x0000, true},
      {"ReservedName", ReservedNameChars, u'|', true},
      {"ReservedName", ReservedNameChars, u' ', false},
      {"LinkStop", LinkStopChars, u' ', true},
      {"LinkStop", LinkStopChars, u'.', false},
      {"LineBreak", LineBreakChars, 0x0005, true},
      {"LineBreak", LineBreakChars, 0x0003, false},
      {"UrlText", UrlTextChars, u'z', true},
      {"UrlText", UrlTextChars, u'^', false},
      {"WordBreakPunct", WordBreakPunctChars, u']', true},
      {"WordBreakPunct", WordBreakPunctChars, u'[', false},
      {"SpellTrim", SpellTrimChars, 0x2019, true},
      {"SpellTrim", SpellTrimChars, u'-', false},
  };
  for (const TMembershipCase& test : cases) {
    // The cast to int makes the stream print the code as a number, so a failure reads like
    // "WhiteSpace U+b" for U+000B.
    EXPECT_EQ(test.set().Contains(test.c), test.member)
        << test.setName << " U+" << std::hex << static_cast<int>(test.c);
  }
}

// The sizes catch what spot checks can't: an entry lost or added in a join. The 57 punctuation
// characters and the 20 white-space ones overlap nowhere and give 77, while the link stops come to
// 45 + 20 - 1 = 64 because a shared character counts once.
TEST(CharClassesSets, SizesOfTheJoinedSets) {
  EXPECT_EQ(WhiteSpaceChars().Size(), 20u);
  EXPECT_EQ(PunctuationChars().Size(), 57u + 20u);
  EXPECT_EQ(ReservedNameChars().Size(), 45u);
  EXPECT_EQ(LinkStopChars().Size(), 45u + 20u - 1u);  // U+000B is in both
}

// Both tables are indexed by byte value. In the first, 1 marks a byte as plain and 0 covers
// control bytes, the backslash, the braces and byte 160. The second gives 0, not the byte itself,
// for '@' and 0xC4, so a caller has to test for 0 before using the result as a character.
TEST(CharClassesSets, RtfByteTables) {
  EXPECT_EQ(RtfPlainChars[31], 0);
  EXPECT_EQ(RtfPlainChars[' '], 1);
  EXPECT_EQ(RtfPlainChars['\\'], 0);
  EXPECT_EQ(RtfPlainChars['{'], 0);
  EXPECT_EQ(RtfPlainChars['}'], 0);
  EXPECT_EQ(RtfPlainChars[160], 0);
  EXPECT_EQ(RtfPlainChars[161], 1);
  EXPECT_EQ(AsciiLowerCase['A'], 'a');
  EXPECT_EQ(AsciiLowerCase['Z'], 'z');
  EXPECT_EQ(AsciiLowerCase['q'], 'q');
  EXPECT_EQ(AsciiLowerCase['@'], 0);
  EXPECT_EQ(AsciiLowerCase[0xC4], 0);
}

// ---------------------------------------------------------------------------
// Word classes

std::vector<std::u16string> SplitWords(std::u16string_view text) {
  // Words are the runs of characters that IsNonWordChar classes as word characters. The answer
  // therefore depends on the overrides, the apostrophe mode and the link mode in force at the time
  // of the call, which is what the tests below vary.
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : text) {
    if (IsNonWordChar(c) == kWordChar) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it must be cleared before the next word
      // is gathered in it.
      word.clear();
    }
  }
  // A word that runs to the end of the text has no separator after it to close it.
  if (!word.empty()) words.push_back(word);
  return words;
}

// Word classes, link mode and the apostrophe option reader are shared by the whole process, so a
// change made in one test would show up in the next. Tests that change them belong in this
// fixture.
class CharClassesWords : public ::testing::Test {
 protected:
  // Restoring before the test as well as after it also covers state left behind by tests that do
  // not use this fixture.
  void SetUp() override { Restore(); }
  void TearDown() override { Restore(); }

  static void Restore() {
    SetLinkMode(false);
    // With no reader installed the apostrophe option counts as off, as the mode test below relies
    // on.
    SetApostropheOptionReader(nullptr);
    ResetWordClassCache();
  }
};

// Classes as they stand right after a reset. Both halves of a surrogate pair are separators, so a
// character beyond U+FFFF breaks a word: U+1D400 is stored as 0xD835 0xDC00, and neither unit
// joins the letters around it.
TEST_F(CharClassesWords, ClassesAtStart) {
  struct {
    char16_t c;
    int expected;
  } const cases[] = {
      {u'a', kWordChar},      {0x0416, kWordChar},  // Cyrillic Zhe
      {u'7', kWordChar},      {0x4E2D, kWordChar},  // CJK ideograph
      {0x0301, kWordChar},    {0x093F, kWordChar},  // combining marks
      {u' ', kNonWordChar},   {u'.', kNonWordChar},   {0x2026, kNonWordChar},
      {u'&', kNonWordChar},   {u'\'', kNonWordChar},  {0x000F, kWordChar},
      {0x00B2, kNonWordChar}, {0x00BD, kNonWordChar}, {0x00BA, kNonWordChar},
      {0x00AA, kWordChar},                             // ª is not among the exceptions
      {0xD835, kNonWordChar}, {0xDC00, kNonWordChar},  // surrogates
  };
  for (const auto& test : cases) {
    EXPECT_EQ(IsNonWordChar(test.c), test.expected) << "U+" << std::hex << static_cast<int>(test.c);
    // The second answer comes from the cache and must agree.
    EXPECT_EQ(IsNonWordChar(test.c), test.expected) << "U+" << std::hex << static_cast<int>(test.c);
  }
}

TEST_F(CharClassesWords, SetClassOverridesAndResetRestores) {
  SetCharWordClass(u'-', kWordChar);
  SetCharWordClass(u'x', kNonWordChar);
  SetCharWordClass(u'y', 2);  // anything but a word class is a separator
  // The hyphen now holds "e-mail" together and the space ends it. In "box" the 'x' has become a
  // separator, so "bo" is closed there, and with nothing after it no empty word is added.
  EXPECT_EQ(SplitWords(u"e-mail box"), (std::vector<std::u16string>{u"e-mail", u"bo"}));
  EXPECT_EQ(IsNonWordChar(u'y'), kNonWordChar);

  // The reset drops overrides in both directions: the hyphen separates again and 'x' is a letter
  // again.
  ResetWordClassCache();
  EXPECT_EQ(IsNonWordChar(u'-'), kNonWordChar);
  EXPECT_EQ(IsNonWordChar(u'x'), kWordChar);
}

// Initialising must not discard classes set earlier, unlike ResetWordClassCache, so code that
// needs the tables may ask for them without undoing an override.
TEST_F(CharClassesWords, InitCharClassesKeepsClassesAlreadySet) {
  SetCharWordClass(u'-', kWordChar);
  InitCharClasses();
  // The repeat shows that a second initialisation leaves the override alone too.
  InitCharClasses();
  EXPECT_EQ(IsNonWordChar(u'-'), kWordChar);
}

// The steps build on one another: a mode stays in force until the next valid one replaces it, so
// the order of the blocks matters.
TEST_F(CharClassesWords, ApostropheModes) {
  const std::vector<std::u16string> oneWord{u"don't"};
  const std::vector<std::u16string> twoWords{u"don", u"t"};

  SetApostropheWordClass(kApostropheWord);
  EXPECT_EQ(SplitWords(u"don't"), oneWord);
  EXPECT_EQ(SplitWords(u"don\u2019t"), (std::vector<std::u16string>{u"don\u2019t"}));

  // The mode covers the backtick as well as the straight apostrophe.
  SetApostropheWordClass(kApostropheSeparator);
  EXPECT_EQ(SplitWords(u"don't"), twoWords);
  EXPECT_EQ(SplitWords(u"don`t"), twoWords);

  SetApostropheWordClass(kApostropheFromOption);  // no option reader: the option is off
  // The previous mode split this word, so a single word here proves that the option was evaluated
  // and the class set back.
  EXPECT_EQ(SplitWords(u"don't"), oneWord);

  SetApostropheOptionReader([] { return true; });
  // The mode is set again after the reader is installed, because the check depends on the option
  // being read with the new reader in place.
  SetApostropheWordClass(kApostropheFromOption);
  EXPECT_EQ(SplitWords(u"don\u2018t"), (std::vector<std::u16string>{u"don", u"t"}));

  SetApostropheWordClass(7);  // not a mode: nothing changes
  // Still two words, as left by the option mode above; an unknown mode must not fall back to a
  // default.
  EXPECT_EQ(SplitWords(u"don't"), twoWords);
}

// True needs both conditions: the character separates words and is not a space. The no-break space
// U+00A0 fails as a space, the letter fails because it does not separate at all.
TEST_F(CharClassesWords, NonSpaceSeparator) {
  EXPECT_TRUE(IsNonSpaceSeparator(u','));
  EXPECT_TRUE(IsNonSpaceSeparator(0x2026));
  EXPECT_FALSE(IsNonSpaceSeparator(u' '));
  EXPECT_FALSE(IsNonSpaceSeparator(0x00A0));
  EXPECT_FALSE(IsNonSpaceSeparator(u'a'));
}

TEST_F(CharClassesWords, LinkModeUsesLinkStopCharsAndScopesNest) {
  const std::u16string_view text = u"see http://a.b/c?d=1 <now>";
  // Outside link mode the period and the equals sign split too: see, http, a, b, c, d, 1, now.
  EXPECT_EQ(SplitWords(text).size(), 8u);
  {
    // The scope switches link mode on for its lifetime. In this mode the link stop characters
    // decide where a word ends, so "a.b" and "d=1" stay whole while ':', '/', '?', '<' and '>'
    // still split.
    TLinkModeScope outer;
    EXPECT_EQ(SplitWords(text),
              (std::vector<std::u16string>{u"see", u"http", u"a.b", u"c", u"d=1", u"now"}));
    EXPECT_EQ(IsNonWordChar(u'\''), kWordChar);
    {
      TLinkModeScope inner;
      EXPECT_TRUE(LinkMode());
    }
    // The inner scope must put back the state it found, which was on. Simply switching the mode
    // off at its end would break the outer scope.
    EXPECT_TRUE(LinkMode());
  }
  EXPECT_FALSE(LinkMode());
  // No cache reset comes before this check: answers given in link mode must not linger as ordinary
  // word classes.
  EXPECT_EQ(IsNonWordChar(u'.'), kNonWordChar);
}

// ---------------------------------------------------------------------------
// Single-character tests

TEST(CharClassesSingle, SpecialCharKinds) {
  // Kind 0 means not special. Two characters may share a kind, as U+0010 and U+2011 do with 12, so
  // a kind can't be turned back into one character. U+2010 next to U+2011 has none.
  struct {
    char16_t c;
    int kind;
  } const cases[] = {
      {0x0009, 9},  {0x000B, 7},  {0x000C, 8},  {0x000F, 6}, {0x0010, 12}, {0x2011, 12},
      {0x001F, 15}, {0x00AD, 15}, {0x00A0, 11}, {u'A', 0},   {0x000D, 0},  {0x2010, 0},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(SpecialCharKind(test.c), test.kind) << "U+" << std::hex << static_cast<int>(test.c);
  }
}

// Tests the first and last code of four ranges together with their outer neighbours, so moving a
// bound by one fails. The gap from U+2FE0 to U+2FEF lies between two ranges and must stay out.
TEST(CharClassesSingle, CJKBounds) {
  struct {
    char16_t c;
    bool cjk;
  } const cases[] = {
      {0x2E7F, false}, {0x2E80, true}, {0x2FDF, true}, {0x2FE0, false},
      {0x2FEF, false}, {0x2FF0, true}, {0x9FFF, true}, {0xA000, false},
      {0xF8FF, false}, {0xF900, true}, {0xFAFF, true}, {0xFB00, false},
      {0xFE2F, false}, {0xFE30, true}, {0xFE4F, true}, {0xFE50, false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(IsCJKChar(test.c), test.cjk) << "U+" << std::hex << static_cast<int>(test.c);
  }
}

TEST(CharClassesSingle, CurrencyWords) {
  EXPECT_EQ(CurrencyWord(0), u"dollars");
  EXPECT_EQ(CurrencyWord(5), u"eur");
  EXPECT_EQ(CurrencyWord(7), u"\u20AC");
  EXPECT_EQ(CurrencyWord(9), u"\u00A5");
  // Valid indexes run from 0 to kCurrencyWordCount - 1; the values just outside give an empty text
  // instead of reading past the table.
  EXPECT_EQ(CurrencyWord(-1), u"");
  EXPECT_EQ(CurrencyWord(kCurrencyWordCount), u"");
}

// ---------------------------------------------------------------------------
// RTF shape properties

TEST(CharClassesShapeProps, LookupByNameIgnoresCase) {
  EXPECT_EQ(ShapePropCodeByName("FILLCOLOR"), 385);
  EXPECT_EQ(ShapePropCodeByName("fillColor"), 385);
  EXPECT_EQ(ShapePropCodeByName("alignhr"), 916);        // first entry
  EXPECT_EQ(ShapePropCodeByName("WZDESCRIPTION"), 897);  // last entry
  EXPECT_EQ(ShapePropCodeByName("pWrapPolygonVertices"), 899);
  // A name must match in full: "fill" is a mere beginning of a known name and "fillColors" runs
  // past one. "zzz" sorts behind the last entry and the empty name before the first, which tries
  // the lookup beyond both ends.
  EXPECT_EQ(ShapePropCodeByName("fill"), -1);
  EXPECT_EQ(ShapePropCodeByName("fillColors"), -1);
  EXPECT_EQ(ShapePropCodeByName("zzz"), -1);
  EXPECT_EQ(ShapePropCodeByName(""), -1);
}

TEST(CharClassesShapeProps, NameAndDefaultByCode) {
  EXPECT_EQ(ShapePropNameByCode(385), "fillColor");
  EXPECT_EQ(ShapePropNameByCode(1), "shapeType");
  // An unknown code gives an empty name, not an error.
  EXPECT_EQ(ShapePropNameByCode(12345), "");
  EXPECT_EQ(ShapePropDefault(900), 114305);
  EXPECT_EQ(ShapePropDefault(902), 114305);
  EXPECT_EQ(ShapePropDefault(385), 0xFFFFFF);
  EXPECT_EQ(ShapePropDefault(944), 1);
  EXPECT_EQ(ShapePropDefault(912), 2);
  // Zero is a real default, so a caller has to compare with kUndefined to learn that there is
  // none.
  EXPECT_EQ(ShapePropDefault(903), 0);
  EXPECT_EQ(ShapePropDefault(260), kUndefined);
  EXPECT_EQ(ShapePropDefault(12345), kUndefined);
}

// ---------------------------------------------------------------------------
// Name tables

TEST(CharClassesNames, FieldTypes) {
  const TNameTable& names = FieldTypeNames();
  EXPECT_EQ(names.NameOf(33), "PAGE");
  EXPECT_EQ(names.NameOf(34), "=");
  EXPECT_EQ(names.NameOf(95), "SHAPE");
  EXPECT_EQ(names.NameOf(4), "XE");  // not one of its aliases
  EXPECT_EQ(names.NameOf(0), "?");
  // Numbers may have gaps; a number without a name gives "?", just as 0 does.
  EXPECT_EQ(names.NameOf(36), "?");
  EXPECT_EQ(names.NumberOf("page"), 33);
  EXPECT_EQ(names.NumberOf("MergeField"), 59);
  EXPECT_EQ(names.NumberOf("="), 34);
  // Several names can lead to one number, but NameOf gives back a single one: "E", "EX" and "XE"
  // all read as 4, and 4 is written as "XE".
  EXPECT_EQ(names.NumberOf("E"), 4);
  EXPECT_EQ(names.NumberOf("ex"), 4);
  EXPECT_EQ(names.NumberOf("XE"), 4);
  // The placeholder for unknown numbers is not itself a name, so it does not read back.
  EXPECT_EQ(names.NumberOf("?"), -1);
  EXPECT_EQ(names.NumberOf("PAGES"), -1);
}

// Case carries meaning here: the lower-case spelling is 0 and the upper-case one is 1. Folding
// case would merge the two, and the mixed "Alphabetique" must match neither.
TEST(CharClassesNames, FieldSwitchesAreCaseSensitive) {
  const TNameTable& names = FieldSwitchNames();
  EXPECT_EQ(names.Count(), 18u);
  EXPECT_EQ(names.NumberOf("alphabetique"), 0);
  EXPECT_EQ(names.NumberOf("ALPHABETIQUE"), 1);
  EXPECT_EQ(names.NumberOf("alfabético"), 0);
  EXPECT_EQ(names.NumberOf("ALFABÉTICO"), 1);
  EXPECT_EQ(names.NumberOf("Alphabetique"), -1);
  EXPECT_EQ(names.NumberOf("SatzanfangGross"), 4);
  EXPECT_EQ(names.NumberOf("COMFORMATO"), 5);
  EXPECT_EQ(names.NameOf(3), "Initialesmaj");
}

TEST(CharClassesNames, BuiltinStylesInWordOrder) {
  const TNameTable& names = BuiltinStyleNamesEnglish();
  // A wrong count ends the test at once, since the numbers checked below would then no longer line
  // up.
  ASSERT_EQ(names.Count(), static_cast<std::size_t>(kBuiltinStyleCount));
  struct {
    int number;
    const char* name;
  } const cases[] = {
      {0, "Normal"},         {9, "Heading 9"},      {10, "Index 1"},
      {27, "TOC 9"},         {28, "Normal Indent"}, {30, "Annotation Text"},
      {31, "Header"},        {33, "Index Heading"}, {47, "List"},
      {48, "List Bullet"},   {49, "List Number"},   {50, "List 2"},
      {54, "List Bullet 2"}, {61, "List Number 5"}, {65, "Default Paragraph Font"},
      {68, "List Continue"}, {84, "Block Text"},    {86, "Followed Hyperlink"},
      {90, "Plain Text"},    {91, "TOC Title"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(names.NameOf(test.number), test.name);
    EXPECT_EQ(names.NumberOf(test.name), test.number) << test.name;
  }
  EXPECT_EQ(names.NumberOf("heading 3"), 3);
  EXPECT_EQ(names.NumberOf("toc title"), 91);
  EXPECT_EQ(names.NumberOf("Heading"), -1);
  // Every number has its own name.
  for (const TNumberedName& entry : names.Sorted()) {
    // Lookup ignores case, so two entries whose names differ in case alone would find the same
    // number, and one of them would fail here.
    EXPECT_EQ(names.NumberOf(entry.name), entry.number) << entry.name;
  }
  // Compares addresses: both functions must hand out the same table object, not equal copies.
  EXPECT_EQ(&BuiltinStyleNames(), &names);
}

TEST(CharClassesNames, InsensitiveTableFoldsNonAsciiLetters) {
  const TNameTable names({{"Überschrift 1", 1}, {"Titre", 2}, {"ÉTÉ", 3}},
                         TNameTable::TCase::kInsensitive);
  // The first letter takes two bytes in UTF-8, so folding single ASCII bytes would not find this
  // name.
  EXPECT_EQ(names.NumberOf("überschrift 1"), 1);
  EXPECT_EQ(names.NumberOf("été"), 3);
  EXPECT_EQ(names.NumberOf("TITRE"), 2);
  EXPECT_EQ(names.NumberOf("Titr"), -1);
  // A table built without a placeholder gives an empty name for an unknown number, where the field
  // types give "?".
  EXPECT_EQ(names.NameOf(7), "");
}

// ---------------------------------------------------------------------------
// Screen-dependent defaults

TEST(CharClassesScreen, PanelsAndMenuWidthByScreen) {
  constexpr std::uint32_t kFirst = kStatusBarPanelsDefault;
  constexpr std::uint32_t kAlt = kStatusBarPanelsAltDefault;
  struct {
    // Real pixels, not yet scaled to 96 DPI.
    int width;
    int dpi;
    // Thresholds apply to the width at 96 DPI: from 1200 both panel sets gain 0x20A, from 1400 the
    // first set also gains 0x1800. A 3840 pixel screen at 192 DPI counts as 1920 and gets both.
    std::uint32_t panels;
    std::uint32_t panelsAlt;
    // Half the real width, rounded down and capped at 800 for 96 DPI: 1199 gives 599 and 1920
    // gives 800 instead of 960. The cap grows with the DPI, so 3840 at 192 gives 1600.
    int menuLimit;
  } const cases[] = {
      {1920, 96, kFirst | 0x20A | 0x1800, kAlt | 0x20A, 800},
      {1280, 96, kFirst | 0x20A, kAlt | 0x20A, 640},
      {1024, 96, kFirst, kAlt, 512},
      {1199, 96, kFirst, kAlt, 599},
      {1200, 96, kFirst | 0x20A, kAlt | 0x20A, 600},
      {1399, 96, kFirst | 0x20A, kAlt | 0x20A, 699},
      {1400, 96, kFirst | 0x20A | 0x1800, kAlt | 0x20A, 700},
      {1920, 192, kFirst, kAlt, 960},  // 960 pixels at 96 DPI
      {1280, 192, kFirst, kAlt, 640},
      {1024, 192, kFirst, kAlt, 512},
      {2560, 192, kFirst | 0x20A, kAlt | 0x20A, 1280},
      {3840, 192, kFirst | 0x20A | 0x1800, kAlt | 0x20A, 1600},
      {1920, 0, kFirst | 0x20A | 0x1800, kAlt | 0x20A, 800},  // no DPI: 96
  };
  for (const auto& test : cases) {
    const TScreenDefaults defaults = ScreenDependentDefaults(test.width, test.dpi);
    EXPECT_EQ(defaults.statusBarPanels, test.panels) << test.width << " px at " << test.dpi;
    EXPECT_EQ(defaults.statusBarPanelsAlt, test.panelsAlt) << test.width << " px at " << test.dpi;
    EXPECT_EQ(defaults.menuTextWidthLimit, test.menuLimit) << test.width << " px at " << test.dpi;
  }
}

}  // namespace
}  // namespace qm
