// Word frequencies: words counted without regard to case, numbers whole,
// phrases that add nothing left out, hidden text not counted, the list kept
// until the undo history changes, and Esc leaving no list.
#include "editing/WordFrequencies.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/AttrAccess.h"
#include "document/StateFlags.h"
#include "editing/EditingTestSupport.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

class WordFrequencies : public EditingFixture {
 protected:
  // Text of each listed entry with its count; a "*" marks a common word.
  std::map<std::string, int> Listed() {
    std::map<std::string, int> listed;
    for (const TWordFrequency& entry : doc.WordFrequencies.entries) {
      listed[std::string(entry.text.begin(), entry.text.end()) + (entry.isCommon ? "*" : "")] =
          entry.Count();
    }
    return listed;
  }
  std::map<std::string, int> Phrases() {
    std::map<std::string, int> phrases;
    for (const TWordFrequency& entry : doc.WordFrequencies.entries) {
      if (entry.occurrences.front().isPhrase)
        phrases[std::string(entry.text.begin(), entry.text.end())] = entry.Count();
    }
    return phrases;
  }

  qm::testing::TScriptedUserInterfaceScope ui;
};

TEST_F(WordFrequencies, WordsIgnoreCaseAndNumbersStayWhole) {
  P(u"The cat saw THE Cat.");
  P(u"Paid 1,000 for 1,000 cats.");
  TWordFrequencyOptions options;
  options.isCommonWord = [](std::int32_t, std::u16string_view word) { return word == u"for"; };
  ASSERT_TRUE(CollectWordFrequencies(doc, options));
  const std::map<std::string, int> listed = Listed();
  EXPECT_EQ(listed.at("the"), 2) << "listed as the lexicon spells it";
  EXPECT_EQ(listed.at("cat"), 2);
  EXPECT_EQ(listed.at("1,000"), 2);
  EXPECT_EQ(listed.at("cats"), 1);
  EXPECT_EQ(listed.at("for*"), 1) << "a common word is flagged";
  EXPECT_TRUE(Phrases().empty()) << "no phrase occurs twice";
  const TWordFrequency& cat = doc.WordFrequencies.entries[1];
  ASSERT_EQ(cat.Count(), 2);
  EXPECT_EQ(cat.occurrences[0].start, 4);
  EXPECT_EQ(cat.occurrences[1].start, 16) << "occurrences by position";
}

TEST_F(WordFrequencies, PhrasesThatAddNothingAreLeftOut) {
  P(u"I ate red apple pie. You ate red apple pie. Red apple trees grow.");
  P(u"Go to the house. Go to the house.");
  ASSERT_TRUE(CollectWordFrequencies(doc));
  // "red apple pie" and "apple pie" occur only inside "ate red apple pie";
  // "red apple" also stands alone. English phrases that begin or end with
  // "the" or "to" go; "to the house" goes inside "Go to the house".
  EXPECT_EQ(Phrases(), (std::map<std::string, int>{
                           {"ate red apple pie", 2}, {"red apple", 3}, {"go to the house", 2}}));
}

// "ß" has the two-letter capital "SS": a paragraph holding it is compared
// key by key, the others letter by letter, and the two must still meet.
TEST_F(WordFrequencies, WordsWhoseCapitalsAreLongerGroupWithTheirSpelledOutForm) {
  P(u"Die Straße.");
  P(u"die STRASSE.");
  P(u"DIE strasse.");
  ASSERT_TRUE(CollectWordFrequencies(doc));
  std::map<std::u16string, int> listed;
  for (const TWordFrequency& entry : doc.WordFrequencies.entries)
    listed[entry.text] = entry.Count();
  EXPECT_EQ(listed,
            (std::map<std::u16string, int>{{u"die", 3}, {u"Straße", 3}, {u"die Straße", 3}}));
}

TEST_F(WordFrequencies, ACommonPhraseFoundOnceIsListed) {
  P(u"by and large it works");
  TWordFrequencyOptions options;
  options.isCommonWord = [](std::int32_t, std::u16string_view word) {
    return word == u"by and large";
  };
  ASSERT_TRUE(CollectWordFrequencies(doc, options));
  EXPECT_EQ(Phrases(), (std::map<std::string, int>{{"by and large", 1}}));
}

TEST_F(WordFrequencies, KeptUntilTheUndoHistoryChanges) {
  P(u"one two two");
  int builds = 0;
  ui->progressStart = [&](const std::string&, std::int64_t) { ++builds; };
  ASSERT_TRUE(CollectWordFrequencies(doc));
  ASSERT_TRUE(CollectWordFrequencies(doc));
  EXPECT_EQ(builds, 1);
  doc.Caret = MakePos(0, 0);
  std::u16string text = u"two ";
  PerformCommand(doc, dcTypeText, &text, 0);
  ASSERT_TRUE(CollectWordFrequencies(doc));
  EXPECT_EQ(Listed().at("two"), 3);
  doc.Undo();
  ASSERT_TRUE(CollectWordFrequencies(doc));
  EXPECT_EQ(builds, 3);
  EXPECT_EQ(Listed().at("two"), 2) << "an undo builds the list again";
}

TEST_F(WordFrequencies, EscLeavesNoList) {
  for (int p = 0; p < 60; ++p) P(u"word");
  TWordFrequencyOptions options;
  options.escPressed = [] { return true; };
  bool ended = false;
  ui->progressEnd = [&](bool) { ended = true; };
  EXPECT_FALSE(CollectWordFrequencies(doc, options));
  EXPECT_TRUE(ended) << "the progress is hidden";
  EXPECT_FALSE(doc.WordFrequencies.built);
  EXPECT_TRUE(doc.WordFrequencies.entries.empty());
}

TEST_F(WordFrequencies, TextUnderAFoldedHeadingIsNotCounted) {
  P(u"Heading");
  P(u"hidden words");
  P(u"Next");
  P(u"visible");
  SetAttr(doc.Par(0).format, kParOutlineLevel, 0);
  SetAttr(doc.Par(1).format, kParOutlineLevel, 9);
  SetAttr(doc.Par(2).format, kParOutlineLevel, 0);
  SetAttr(doc.Par(3).format, kParOutlineLevel, 9);
  SetAttr(doc.Par(0).format, kParCollapsed, 1);
  doc.SetFlag(kFlagCollapsedRangesDirty, true);
  ASSERT_TRUE(CollectWordFrequencies(doc));
  const std::map<std::string, int> listed = Listed();
  EXPECT_FALSE(listed.contains("hidden"));
  EXPECT_TRUE(listed.contains("heading"));
  EXPECT_TRUE(listed.contains("visible"));
}

}  // namespace
}  // namespace qm::test
