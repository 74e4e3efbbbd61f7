// Compiling find and replacement patterns: the error text of every mistake
// and the codes the special notations stand for.
#include "language/SearchPattern.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/Unicode.h"

namespace qm {
namespace {

TPatternOptions Wild() { return {.wildcards = true}; }

struct TErrorCase {
  const char* pattern;
  bool wildcards;
  const char* error;  // "" for a silent failure, nullptr for success
};

TEST(SearchPatternTest, FindPatternsGiveTheirErrorTexts) {
  // Neighbouring rows mark where a rule begins. "a{2 ,3}" compiles, but a space before the closing
  // brace counts as a missing brace; three "<" in a row pass and four do not; "(ab)\1" is valid,
  // while "(a\1)" refers to a group that is still open. 65601 is 65536 + 65, so wrapping to 16
  // bits would turn "^u65601" into a search for "A". The silent rows "<", "()", "(<)" and
  // "(a{0,1})@" can match without taking a character.
  const TErrorCase cases[] = {
      {"(ab", true, "Missing closing bracket \")\"."},
      {"[ab", true, "Missing closing bracket \"]\"."},
      {"a{2", true, "Missing closing bracket \"}\"."},
      {"a{2,3 }", true, "Missing closing bracket \"}\"."},
      {"a{2 ,3}", true, nullptr},
      {"a{ 2, 3}", true, nullptr},
      {"ab)", true, "Closing bracket \")\" with no opening bracket."},
      {"ab]", true, "Closing bracket \"]\" with no opening bracket."},
      {"ab}", true, "Closing bracket \"}\" with no opening bracket."},
      {"@a", true, "\"@\" must be preceded by a character."},
      {"{2}a", true, "\"{\" must be preceded by a character."},
      {"a\\", true, "\"\\\" must be followed by a character."},
      {"[a\\", true, "\"\\\" must be followed by a character."},
      {"\\1(a)", true, "\"\\1\" is not a valid group number."},
      {"(a\\1)", true, "\"\\1\" is not a valid group number."},
      {"(a)\\0", true, "\"\\0\" is not a valid group number."},
      {"(ab)\\1", true, nullptr},
      {"a^", false, "\"^\" must be followed by a character to form a valid special character."},
      {"(a(b))", true, "\"(...(...)...)\" is not allowed."},
      {"(a|b)", true, "\"(...|...)\" is not allowed."},
      {"a|b|c|d", true, "\"...|...|...|...\" is not allowed."},
      {"a||b", true, "\"||\" is not allowed."},
      {"a|@", true, "\"|@\" is not allowed."},
      {"a|{2}", true, "\"|{\" is not allowed."},
      {"a><b", true, "\"><\" is not allowed."},
      {"<<<<a", true, "\"<<<<\" is not allowed."},
      {"<<<a", true, nullptr},
      {"a>>", true, "\">>\" is not allowed."},
      {"<>a", true, "\"<>\" is not allowed."},
      {"a{0,0}", true, "\"{0,0}\" is not allowed."},
      {"a{0}", true, "\"{0}\" is not allowed."},
      {"a{3,1}", true, "\"{3,1}\" is not allowed."},
      {"a{x}", true, "\"{x}\" is not allowed."},
      {"a{2/3}", true, "\"{2/3}\" is not allowed."},
      {"a{99999999999}", true, "\"{99999999999}\" is not allowed."},
      {"a{70000}", true, "\"{70000}\" is not allowed."},
      {"[-a]", true, "\"[-\" is not allowed."},
      {"[a--b]", true, "\"[...--\" is not allowed."},
      {"[^p-a]", true, "\"[^...-\" is not allowed."},
      {"[a^?]", true, "\"[...^?...]\" is not allowed."},
      {"[z-a]", true, "\"[...z-a...\" is not allowed."},
      {"[a-]", true, "\"...-]\" is not allowed."},
      {"[]", true, "\"[]\" is not allowed."},
      {"^P", false, "\"^P\" is not allowed."},
      {"^&", false, "\"^&\" is not allowed."},
      {"^c", false, "\"^c\" is not allowed."},
      {"^u7", false, "\"^u7\" is not allowed."},
      {"^3", false, "\"^3\" is not allowed."},
      // Numbers past 16 bits are refused, never wrapped to another code.
      {"^u65601", false, "\"^u65601\" is not allowed."},
      {"^u999999999999", false, "\"^u999999999999\" is not allowed."},
      {"^65601", false, "\"^65601\" is not allowed."},
      {"<>", true, "\"<>\" is not allowed."},
      {"<", true, ""},
      {"()", true, ""},
      {"(<)", true, ""},
      {"(a{0,1})@", true, ""},
      {"a\x01", false, ""},
      {"\\\x01", true, ""},
  };
  for (const TErrorCase& c : cases) {
    TFindPattern pattern;
    const bool ok = CompileFindPattern(Utf8ToUtf16(c.pattern), {.wildcards = c.wildcards}, pattern);
    // The null case is settled first, because comparing pattern.error with a null pointer would be
    // undefined.
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << c.pattern << ": " << pattern.error;
    } else {
      EXPECT_FALSE(ok) << c.pattern;
      EXPECT_EQ(pattern.error, c.error) << c.pattern;
    }
  }
}

// The code of the single member a pattern compiles to.
char16_t OnlyCode(std::u16string_view text, bool* exact = nullptr) {
  TFindPattern pattern;
  EXPECT_TRUE(CompileFindPattern(text, {}, pattern)) << Utf16ToUtf8(text) << pattern.error;
  EXPECT_EQ(pattern.root.Children.size(), 1u);
  // EXPECT_EQ does not leave the function, and ASSERT_EQ cannot be used where a value is returned,
  // so this check keeps Children[0] from being read on an empty list.
  if (pattern.root.Children.size() != 1) return 0;
  if (exact != nullptr) *exact = pattern.root.Children[0]->Exact;
  return pattern.root.Children[0]->Code;
}

TEST(SearchPatternTest, NumberedCodesReadThroughTheirCodePages) {
  // A leading zero selects the ANSI page and a bare number the OEM page, so 169 is U+00A9 in one
  // and U+2310 in the other; "^u" reads decimal and "^x" hexadecimal, A9 being 169. Some numbers
  // become the program's own codes, as "^13" becomes kCodeParMark. "^u160" and "^s" share a code
  // and differ in the exact flag: without it the matcher also takes other no-break characters.
  // "^0160" goes with "^s" in spite of its number.
  struct TCase {
    std::u16string pattern;
    char16_t code;
    bool exact;
  } const cases[] = {
      {u"^0169", 0x00A9, true},  // the ANSI code page
      {u"^169", 0x2310, true},   // the OEM code page (437)
      {u"^u169", 0x00A9, true},
      {u"^xA9", 0x00A9, true},
      {u"^13", kCodeParMark, true},
      {u"^9", kCodeTab, true},
      {u"^u160", kCodeNoBreakSpace, true},
      {u"^s", kCodeNoBreakSpace, false},
      {u"^0160", kCodeNoBreakSpace, false},
      {u"^+", 8212, true},
      {u"^=", 8211, true},
      {u"^^", u'^', true},
      {u"\u00A0", kCodeNoBreakSpace, false},
      {u"\u00AD", kCodeOptionalHyphen, false},
      {u"\t", kCodeTab, false},
  };
  for (const TCase& c : cases) {
    bool exact = false;
    EXPECT_EQ(OnlyCode(c.pattern, &exact), c.code) << Utf16ToUtf8(c.pattern);
    EXPECT_EQ(exact, c.exact) << Utf16ToUtf8(c.pattern);
  }
}

TEST(SearchPatternTest, EmptyFindWhatBecomesAFormatOnlySearch) {
  TFindPattern runs;
  ASSERT_TRUE(CompileFindPattern(u"", {}, runs));
  EXPECT_TRUE(runs.formatOnly);
  ASSERT_EQ(runs.root.Children.size(), 1u);
  EXPECT_EQ(runs.root.Children[0]->Code, kCodeAnyChar);
  EXPECT_TRUE(runs.root.Children[0]->Greedy);  // the whole run, not one character

  TFindPattern paragraphs;
  // A paragraph condition changes the tree for the same empty text: two members in place of one.
  ASSERT_TRUE(CompileFindPattern(u"", {.paragraphCondition = true}, paragraphs));
  EXPECT_EQ(paragraphs.root.Children.size(), 2u);

  TFindPattern text;
  ASSERT_TRUE(CompileFindPattern(u"x", {}, text));
  EXPECT_FALSE(text.formatOnly);
  EXPECT_TRUE(text.skipOptionalHyphens);
  // The same object is compiled again, so the flag must be cleared and not merely left alone. "^-"
  // asks for the optional hyphen itself, so the search may no longer pass over such hyphens.
  ASSERT_TRUE(CompileFindPattern(u"ex^-ample", {}, text));
  EXPECT_FALSE(text.skipOptionalHyphens);
}

TEST(SearchPatternTest, WholeWordsAddBoundariesOnlyAtWordCharacters) {
  TFindPattern cat;
  ASSERT_TRUE(CompileFindPattern(u"cat", {.wholeWords = true}, cat));
  // Three letters plus a word start and a word end make five. The assert must come before front()
  // and back(), which are undefined on an empty list.
  ASSERT_EQ(cat.root.Children.size(), 5u);
  EXPECT_EQ(cat.root.Children.front()->Kind, TTokenKind::kWordStart);
  EXPECT_EQ(cat.root.Children.back()->Kind, TTokenKind::kWordEnd);

  TFindPattern dashed;
  ASSERT_TRUE(CompileFindPattern(u"-cat-", {.wholeWords = true}, dashed));
  // Also five, but these are the characters themselves: the hyphen at either edge is no word
  // character, so no boundary is added.
  EXPECT_EQ(dashed.root.Children.size(), 5u);

  TFindPattern wild;
  ASSERT_TRUE(CompileFindPattern(u"cat", {.wildcards = true, .wholeWords = true}, wild));
  // With wildcards on, the whole-words option adds nothing and the three letters remain.
  EXPECT_EQ(wild.root.Children.size(), 3u);
}

TEST(SearchPatternTest, RepeatsSetGreedinessAsTheLanguageSays) {
  TFindPattern pattern;
  ASSERT_TRUE(CompileFindPattern(u"?{2,}", Wild(), pattern));
  EXPECT_FALSE(pattern.root.Children[0]->Greedy);  // the shortest run
  // The same "{2,}" after a letter takes the longest run, so greediness depends on the repeated
  // member as well as on the bounds. Children[0] is the new member because compiling replaces the
  // old tree.
  ASSERT_TRUE(CompileFindPattern(u"a{2,}", Wild(), pattern));
  EXPECT_TRUE(pattern.root.Children[0]->Greedy);
  ASSERT_TRUE(CompileFindPattern(u"a@", Wild(), pattern));
  EXPECT_FALSE(pattern.root.Children[0]->Greedy);
  EXPECT_EQ(pattern.root.Children[0]->MaxCount, kUnboundedCount);
  ASSERT_TRUE(CompileFindPattern(u"<{3}a", Wild(), pattern));
  // A word start takes no characters, so three in one place say no more than one, and the count
  // falls to 1.
  EXPECT_EQ(pattern.root.Children[0]->MinCount, 1);
}

TEST(SearchPatternTest, ReplacementPatterns) {
  TFindPattern find;
  // References in a replacement are checked against the groups of the find pattern. This one has a
  // single group, which makes "\1" valid and "\2" not.
  ASSERT_TRUE(CompileFindPattern(u"(a)", Wild(), find));
  // "(x)" gives 3 members because brackets are plain characters in a replacement; "\1\1" gives two
  // references; "\1" without wildcards is a backslash and a digit, also 2. "^c" is accepted here
  // though a find pattern refuses it. An empty replacement is valid and has no members.
  struct TCase {
    const char* pattern;
    bool wildcards;
    const char* error;
    std::size_t members;
  } const cases[] = {
      {"(x)", true, nullptr, 3},
      {"\\1\\1", true, nullptr, 2},
      {"\\2", true, "\"\\2\" is not a valid group number.", 0},
      {"^&\\1", true, "\"^&...\\n\" is not allowed.", 0},
      {"^&^&", false, nullptr, 2},
      {"^1", false, "\"^1\" is not allowed.", 0},
      {"^2", false, "\"^2\" is not allowed.", 0},
      {"^b", false, "\"^b\" is not allowed.", 0},
      {"^c", false, nullptr, 1},
      {"\\1", false, nullptr, 2},
      {"", false, nullptr, 0},
  };
  for (const auto& c : cases) {
    TToken root;
    std::string error;
    const bool ok = CompileReplacePattern(Utf8ToUtf16(c.pattern), c.wildcards, find, root, error);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << c.pattern << ": " << error;
      EXPECT_EQ(root.Children.size(), c.members) << c.pattern;
    } else {
      EXPECT_FALSE(ok) << c.pattern;
      EXPECT_EQ(error, c.error) << c.pattern;
    }
  }
  // A group in the context part cannot be put back.
  TFindPattern context;
  ASSERT_TRUE(CompileFindPattern(u"(a)|b", Wild(), context));
  TToken root;
  std::string error;
  EXPECT_FALSE(CompileReplacePattern(u"\\1", true, context, root, error));
  // The group exists, so the text differs from the one for an unknown number such as "\2". In
  // "(a)|b" the found range holds just b, and what the group matched lies outside it.
  EXPECT_EQ(error, "\"\\1\" is not allowed.");
}

}  // namespace
}  // namespace qm
