// AutoCorrect data of a language: built-in lists merged with the user's
// changes, the settings written as differences and read back, lookups in
// the replace list, ordinal endings, quotes and French ligatures.
#include <gtest/gtest.h>

#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "language/AutocorrectOptions.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

// Settings with no sections at all, so options built on them show the built-in data alone.
std::unique_ptr<TIniFile> Empty() { return TIniFile::FromBytes(""); }

TEST(AutocorrectOptions, LanguageWithoutListsGetsTheDefaultPairs) {
  auto settings = Empty();
  // The full language id is cut to its primary language, the low ten bits: 0x410 & 0x3FF = 0x10 =
  // 16.
  TAutocorrectLangOptions italian(0x410, *settings, 1033);
  EXPECT_EQ(italian.Language(), 16);
  EXPECT_EQ(italian.ReplaceList().size(), 8u);
  EXPECT_TRUE(italian.CapitalisationExceptions().empty());
  EXPECT_TRUE(italian.OtherExceptions().empty());
  EXPECT_TRUE(italian.OrdinalsEditable());
  EXPECT_TRUE(italian.Ordinals().empty());
  const std::int64_t dash = italian.FindReplacement(u"--");
  // FindReplacement gives a signed index, -1 for a miss; the test must stop here, because -1 cast
  // to size_t would become a huge index for GetPair.
  ASSERT_GE(dash, 0);
  EXPECT_EQ(italian.GetPair(static_cast<std::size_t>(dash)).second, u"\u2013");
  EXPECT_EQ(italian.quoteStyle, 0);
}

// The list is searched in the order it is kept in: every entry of every
// built-in list is found again, punctuation and case included.
TEST(AutocorrectOptions, EveryReplaceEntryIsFoundByItsOwnSearch) {
  // Pairs are split by "||", and the two halves of a pair by a tab. "a-b" and "a b" differ only in
  // the character between the letters, so a search that skipped punctuation, or ordered it unlike
  // the stored list, would miss one of them.
  auto settings = TIniFile::FromBytes(
      "[Autocorrect\\9]\nRplcTxt=Zz\tsleep||(C)x\tcopy||a-b\tdash||a b\tspace\n");
  // Only language 9 has a section in these settings. Asking for the same index, not just a hit,
  // also rules out two entries that the search takes as equal.
  for (std::int32_t language : {7, 9, 10, 12, 16}) {
    TAutocorrectLangOptions options(language, *settings, 1033);
    for (std::size_t i = 0; i < options.ReplaceList().size(); ++i) {
      const auto [from, with] = options.GetPair(i);
      EXPECT_EQ(options.FindReplacement(from), static_cast<std::int64_t>(i))
          << language << ": " << Utf16ToUtf8(from);
    }
  }
  // The search ignores case but wants the whole entry: "zZ" finds "Zz", while "te", a mere prefix
  // of "teh", gives -1.
  TAutocorrectLangOptions english(9, *settings, 1033);
  EXPECT_GE(english.FindReplacement(u"Teh"), 0);
  EXPECT_GE(english.FindReplacement(u"zZ"), 0);
  EXPECT_EQ(english.FindReplacement(u"te"), -1);
  EXPECT_EQ(english.LongestFrom(), 8u);  // "seperate"
}

TEST(AutocorrectOptions, ChangesAreStoredAsDifferencesAndReadBackTheSame) {
  // Section 21 is never asked for below, so it has to come through the save as it was read. The
  // "^^" in the pair for "xx" is read as "[sup]".
  auto startup = TIniFile::FromBytes(
      "[Autocorrect\\9]\nRplcTxt=xx\t[b]^^x[/b]\n"
      "[Autocorrect\\21]\nFlags=5\nRplcTxt=kept\tas is\n");
  TAutocorrectManager manager(*startup, 1033);
  // 0x809 & 0x3FF is 9, so this regional id reaches the data of section 9.
  TAutocorrectLangOptions& english = manager.LangOptions(0x809);
  ASSERT_GE(english.FindReplacement(u"xx"), 0);
  EXPECT_EQ(english.GetPair(static_cast<std::size_t>(english.FindReplacement(u"xx"))).second,
            u"[b][sup]x[/b]");
  // Each index is looked up right before its use, since adding or removing a pair can shift the
  // others.
  english.RemoveReplacement(static_cast<std::size_t>(english.FindReplacement(u"teh")));
  english.SetReplacement(u"hte", u"THE");
  english.SetReplacement(u"brb", u"be right back");
  // This replaces the whole list: the four built-in exceptions left out here are written as
  // OtherEx_Rmv, the new "iOS" as OtherEx.
  english.SetOtherExceptions({u"kHz", u"iOS"});
  english.quoteStyle = 1;
  // The built-in set must hold "%": with npos, erase would throw std::out_of_range. The dropped
  // character is what "SR=%" records.
  english.noSpaceBefore.erase(english.noSpaceBefore.find(u'%'), 1);

  TIniFile written(u"", true);
  manager.SaveToIni(written);
  const std::string text = written.FileBytes();
  // Only differences: the built-in pair replaced by the user is a removal
  // and an addition; untouched lists and defaults are not written.
  for (const char* expected :
       {"RplcTxt_Rmv=hte\tthe||teh\tthe", "Quotes=1", "SR=%", "OtherEx=iOS",
        "OtherEx_Rmv=CDs||IDs||MHz||PCs", "[Autocorrect\\21]", "Flags=5", "RplcTxt=kept\tas is"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  EXPECT_EQ(text.find("CapSentEx"), std::string::npos) << text;
  EXPECT_EQ(text.find("Flags2"), std::string::npos) << text;

  // The new object sees only the written text, so equal lists prove that the differences are
  // enough to rebuild the user's state over the built-in data.
  auto reread = TIniFile::FromBytes(text);
  TAutocorrectLangOptions again(9, *reread, 1033);
  EXPECT_EQ(again.ReplaceList(), english.ReplaceList());
  EXPECT_EQ(again.OtherExceptions(), english.OtherExceptions());
  EXPECT_EQ(again.CapitalisationExceptions(), english.CapitalisationExceptions());
  EXPECT_EQ(again.noSpaceBefore, english.noSpaceBefore);
  EXPECT_EQ(again.noSpaceAfter, english.noSpaceAfter);
  EXPECT_EQ(again.quoteStyle, 1);

  // Python's configparser reads the same file and the same values.
  if (!testing::HaveCommand("python3")) SKIP_WITHOUT_TOOL() << "python3 is missing";
  testing::TTempFolder dir;
  testing::WriteFileBytes(dir / "settings.ini", text);
  // The parser is set to split at "=" only, to keep the case of keys and to drop a byte order
  // mark. The section name is unescaped twice: four backslashes here are two for Python, which
  // reads them as one.
  const auto parsed = testing::CommandOutput(
      "python3 -c 'import configparser,sys\n"
      "c=configparser.RawConfigParser(delimiters=(\"=\",),strict=False)\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1],encoding=\"utf-8-sig\")\n"
      "print(c[\"Autocorrect\\\\9\"][\"RplcTxt\"])\n"
      "print(c[\"Autocorrect\\\\9\"][\"Quotes\"])' " +
      testing::ShellQuoted(dir / "settings.ini"));
  ASSERT_TRUE(parsed);
  // "teh" is missing because it is only a removal, and "xx" comes out with the "[sup]" it was
  // converted to on reading.
  EXPECT_EQ(*parsed, "brb\tbe right back||hte\tTHE||xx\t[b][sup]x[/b]\n1\n");
}

TEST(AutocorrectOptions, OrdinalEndings) {
  auto settings = Empty();
  TAutocorrectLangOptions english(9, *settings, 1033);
  TAutocorrectLangOptions french(12, *settings, 1036);
  struct Case {
    TAutocorrectLangOptions* options;
    const char16_t* word;
    // Start and length of the ending: "103RD" gives {3, 2}, the two letters after three digits. No
    // value means the word is not an ordinal.
    std::optional<std::pair<std::size_t, std::size_t>> ending;
  };
  // English endings must fit the number, so 11 takes "th" but not "st", and capitals pass. French
  // takes Roman numerals in capitals, hence "XIXe" but not "le"; "MMe" is refused although MM
  // could be a numeral, and so is a capital "E" after a digit.
  const Case cases[] = {
      {&english, u"21st", std::pair<std::size_t, std::size_t>{2, 2}},
      {&english, u"11st", std::nullopt},
      {&english, u"11th", std::pair<std::size_t, std::size_t>{2, 2}},
      {&english, u"103RD", std::pair<std::size_t, std::size_t>{3, 2}},
      {&english, u"3", std::nullopt},
      {&french, u"XIXe", std::pair<std::size_t, std::size_t>{3, 1}},
      {&french, u"MMe", std::nullopt},
      {&french, u"le", std::nullopt},
      {&french, u"1er", std::pair<std::size_t, std::size_t>{1, 2}},
      {&french, u"2E", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.options->FindOrdinalSuffix(c.word), c.ending) << Utf16ToUtf8(c.word);
  }
}

TEST(AutocorrectOptions, FrenchLigaturesAndTheirExpansion) {
  auto settings = Empty();
  TAutocorrectLangOptions french(12, *settings, 1036);
  // "oe" is joined only in some words: "coeur" changes, "moelle" and "coefficient" do not. The
  // last row has two words parted by a tab, each keeping its own case.
  const std::pair<const char16_t*, const char16_t*> applied[] = {
      {u"coeur", u"c\u0153ur"},
      {u"moelle", u"moelle"},
      {u"coefficient", u"coefficient"},
      {u"loess", u"l\u0153ss"},
      {u"caen", u"caen"},
      {u"CAEN", u"CAEN"},
      {u"OEUF\toeuf", u"\u0152UF\t\u0153uf"}};
  for (const auto& [text, expected] : applied) {
    EXPECT_EQ(french.ApplyLigatures(text), expected) << Utf16ToUtf8(text);
  }
  // The flag is read at each call, so the same object now returns the word unchanged.
  french.languageFlags &= ~kAcFrenchLigatures;
  EXPECT_EQ(french.ApplyLigatures(u"coeur"), u"coeur");

  const std::pair<const char16_t*, const char16_t*> expanded[] = {
      {u"\u00E6ther", u"aether"}, {u"\u00C6sop", u"Aesop"}, {u"\u0152UVRE", u"OEUVRE"}};
  // ExpandLigatures changes its argument in place, hence the copy. The second letter follows the
  // case of the rest: "Ae" before "sop", but "OE" before "UVRE".
  for (const auto& [text, expected] : expanded) {
    std::u16string word = text;
    EXPECT_TRUE(ExpandLigatures(word));
    EXPECT_EQ(word, expected);
  }
}

TEST(AutocorrectOptions, QuotesAndSpacesFollowTheStyle) {
  auto settings = Empty();
  TAutocorrectLangOptions french(12, *settings, 1036);
  EXPECT_EQ(french.quoteStyle, 1);
  EXPECT_TRUE(french.IsOpeningQuote(u'\u00AB'));
  EXPECT_TRUE(french.IsClosingQuoteOrBracket(u')'));
  // Style 3 turns the guillemets round: the mark that closes in the usual French style now opens.
  french.quoteStyle = 3;
  EXPECT_TRUE(french.IsOpeningQuote(u'\u00BB'));
  EXPECT_TRUE(french.IsClosingQuote(u'\u00AB'));
  EXPECT_EQ(french.NonBreakingSpaceFor(u':'), u'\u00A0');
  // The order of these steps counts: the thin space needs both flags, so clearing kAcNoBreakSpaces
  // gives a plain space even though kAcThinBeforeColon is still set.
  french.spacingFlags |= kAcThinBeforeColon;
  EXPECT_EQ(french.NonBreakingSpaceFor(u':'), u'\u202F');
  french.spacingFlags &= static_cast<std::uint8_t>(~kAcNoBreakSpaces);
  EXPECT_EQ(french.NonBreakingSpaceFor(u':'), u' ');
  // French spacing puts spaces before "!" and ":", so they leave the set.
  EXPECT_EQ(french.noSpaceBefore.find(u'!'), std::u16string::npos);
  // The language is again 12; only the last argument differs. 3084 is 0xC0C, French with another
  // region than 1036, and that alone keeps "!" in the set.
  TAutocorrectLangOptions canadian(12, *settings, 3084);
  EXPECT_NE(canadian.noSpaceBefore.find(u'!'), std::u16string::npos);
}

}  // namespace
}  // namespace qm
