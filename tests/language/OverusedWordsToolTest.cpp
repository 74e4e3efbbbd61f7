// The Overused Words window's findings: repetitions within the distance,
// widened to repeated phrases, numbers and ignored pairs left alone, and
// frequencies grouped by inflected forms.
#include "language/OverusedWordsTool.h"

#include <gtest/gtest.h>

#include "core/text/Unicode.h"
#include "editing/EditingTestSupport.h"
#include "editing/WordFrequencies.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

// data must stay declared before tests, which is built from it. The tests object keeps working on
// that same data: a pair added to data later changes what the next search reports, without
// building tests again.
class OverusedWordsTool : public test::EditingFixture {
 protected:
  // The repetition found from the document's start, as "first | second".
  std::string Next(std::int32_t distance = 15, const TDocPos& from = MakePos(0, 0)) {
    const std::optional<TRepetition> found = FindRepetition(doc, from, true, distance, tests);
    // Gives "none" for no result, so a test can compare one string whether or not something was
    // found.
    if (!found) return "none";
    return Utf16ToUtf8(found->firstText) + " | " + Utf16ToUtf8(found->secondText);
  }

  TOverusedWordsLangData data{0x09};
  TWordTests tests{data, kOverusedInflected, {}};
  qm::testing::TScriptedUserInterfaceScope ui;
};

// "w0 w1 ... w(n-1)" with `word` in front and again as the n-th word after it.
std::u16string RepeatedAfter(int n) {
  std::u16string text = u"apple";
  // Adds n - 1 different words between the two apples. For n = 3 the text is "apple w1x w2x
  // apple", with the second apple as the third word after the first.
  for (int i = 1; i < n; ++i) text += u" w" + Utf8ToUtf16(std::to_string(i)) + u"x";
  return text + u" apple";
}

TEST_F(OverusedWordsTool, DistanceCountsTheWordsAfterTheFirstOccurrence) {
  P(RepeatedAfter(15));
  P(u"break");
  P(RepeatedAfter(16));
  EXPECT_EQ(Next(15), "apple | apple");
  const std::optional<TRepetition> found = FindRepetition(doc, MakePos(0, 0), true, 15, tests);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->second.start.paragraph, 0) << "the 15th word after it is reported";
  // Starts at paragraph 1 to leave out the last "apple" of paragraph 0, which stands just two
  // words before the first one of paragraph 2. From here the pair inside paragraph 2 is the
  // nearest, 16 words apart: too far for 15, and found with 16.
  EXPECT_EQ(Next(15, MakePos(1, 0)), "none") << "the 16th is not";
  EXPECT_EQ(Next(16, MakePos(1, 0)), "apple | apple");
}

// A match on one word grows over the words that follow as long as both places agree, and numbers
// at its ends are then cut off. "said 2020" shrinks to "said", "2020 came" to "came", and "2020"
// alone to nothing, so that case has no finding. Punctuation between the words stays in the
// reported text, while the full stop after the phrase does not.
TEST_F(OverusedWordsTool, RepetitionsWidenToPhrasesWithoutNumbersOrIgnoredPairs) {
  struct Case {
    std::u16string text;
    std::string found;
  } cases[] = {
      {u"the cat sat. the cat sat.", "the cat sat | the cat sat"},
      // A number inside a phrase stays; at either end it is left out.
      {u"In 2020 we met; in 2020 we left.", "In 2020 we | in 2020 we"},
      {u"2020 and 2020", "none"},
      {u"We said 2020, they said 2020.", "said | said"},
      {u"Year 2020 came; in 2020 came", "came | came"},
      {u"red - \u201Chot\u201D wine, red - \u201Chot\u201D wine", "red - \u201Chot\u201D wine | red - \u201Chot\u201D wine"},
  };
  // Each case in a paragraph of its own, kept apart by 16 words that
  // repeat nothing nearby.
  std::u16string filler;
  // Sixteen words are one more than the distance of 15 searched below. The filler itself is the
  // same each time, but its words come back no sooner than 19 words later, as the shortest case
  // adds three words to the gap.
  for (int i = 0; i < 16; ++i) filler += u" f" + Utf8ToUtf16(std::to_string(i)) + u"x";
  for (const Case& c : cases) {
    P(c.text);
    P(filler);
  }
  // Case k is in paragraph 2k, as a filler paragraph follows each case.
  for (std::int32_t k = 0; k < static_cast<std::int32_t>(std::size(cases)); ++k) {
    const std::optional<TRepetition> found =
        FindRepetition(doc, MakePos(2 * k, 0), true, 15, tests);
    // The search doesn't stop at the end of a case. From "2020 and 2020" it can run on to "said"
    // in a later paragraph, so a finding that starts elsewhere counts as "none" here.
    const bool inCase = found && found->first.start.paragraph == 2 * k;
    EXPECT_EQ(inCase ? Utf16ToUtf8(found->firstText) + " | " + Utf16ToUtf8(found->secondText)
                     : "none",
              cases[k].found)
        << Utf16ToUtf8(cases[k].text);
  }
}

TEST_F(OverusedWordsTool, AnIgnoredPairIsNotReportedInEitherOrder) {
  P(u"Close to the closing time.");
  // Stands in for a real table of inflected forms: two words are related when their first four
  // letters agree without regard to case, as "Clos" and "clos" do. A word shorter than that is
  // compared whole.
  tests.areForms = [](std::u16string_view a, std::u16string_view b) {
    return EqualNoCase(a.substr(0, 4), b.substr(0, 4));
  };
  EXPECT_EQ(Next(), "Close | closing");
  // The pair is added in the reverse of its order in the text, and with a capital. The search must
  // still drop it, so neither order nor case may matter in the lookup.
  AddIgnoredPair(data, u"closing", u"Close");
  EXPECT_TRUE(IsIgnoredPair(data, u"close", u"closing"));
  EXPECT_TRUE(IsIgnoredPair(data, u"closing", u"close"));
  EXPECT_EQ(Next(), "none");
}

TEST_F(OverusedWordsTool, FrequenciesGroupFormsAndKeepTheCommonWordFlag) {
  P(u"I go, she goes, they went; we go. Very well, very very good 2020.");
  // The index and the list of groups are filled by hand from the same line and must describe the
  // same words.
  IndexFrontCodedGroups(u"go,goes,went,gone", data.inflectionIndex);
  data.inflectionGroups = {u"go,goes,went,gone"};
  TWordFrequencyOptions options;
  // The common-word test runs while the words are collected. Its answer is stored with the entries
  // in doc.WordFrequencies, from where BuildFrequencyItems passes it on as unwanted, shown as "!"
  // in the rows below.
  options.isCommonWord = [](std::int32_t, std::u16string_view word) {
    return EqualNoCase(word, u"very");
  };
  ASSERT_TRUE(CollectWordFrequencies(doc, options));

  const auto rows = [&](std::uint8_t flags) {
    std::vector<std::string> out;
    for (const TFrequencyItem& item : BuildFrequencyItems(doc.WordFrequencies, data, flags))
      out.push_back(Utf16ToUtf8(item.text) + "=" + std::to_string(item.Count()) +
                    (item.unwanted ? "!" : ""));
    return out;
  };
  const std::vector<std::string> grouped = rows(kOverusedGroupForms);
  ASSERT_GE(grouped.size(), 2u);
  // "go" occurs twice, "goes" and "went" once each, which makes 4 and puts the group ahead of
  // "very" with 3. "gone" belongs to the group but not to the text, so the row doesn't name it.
  EXPECT_EQ(grouped[0], "go / goes / went=4");
  EXPECT_EQ(grouped[1], "very=3!") << "a common word keeps its mark";
  EXPECT_EQ(std::count(grouped.begin(), grouped.end(), "2020=1"), 0) << "numerals only on request";

  const std::vector<std::string> unwantedFirst = rows(kOverusedUnwantedFirst | kOverusedNumerals);
  EXPECT_EQ(unwantedFirst[0], "very=3!");
  // Without kOverusedGroupForms the forms are counted apart, so "go" has just its own two places.
  EXPECT_EQ(unwantedFirst[1], "go=2");
  EXPECT_EQ(std::count(unwantedFirst.begin(), unwantedFirst.end(), "2020=1"), 1);
}

// Language 1024 marks text that is not to be proofed. In the last case "red wine" occurs twice,
// but the first "wine" is marked, so the match can't grow past "red".
TEST_F(OverusedWordsTool, TextWithoutALanguageIsNotSearchedForRepetitions) {
  struct Case {
    const char* body;
    std::string found;
  } cases[] = {
      {"Mumble mumble, nothing else.", "Mumble | mumble"},
      {"{\\lang1024 Mumble mumble,} nothing else.", "none"},
      // The phrase stops where the unproofed text begins.
      {"red {\\lang1024 wine} and red wine", "red | red"},
  };
  for (const Case& c : cases) {
    // The text goes through the RTF reader, because the language is set there for part of a
    // paragraph. The search then runs on the opened document and not on the fixture's doc.
    qm::testing::TOpened opened = qm::testing::OpenRtf(
        std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\lang1033 ") + c.body +
        "\\par}");
    ASSERT_TRUE(opened.ok);
    const std::optional<TRepetition> found =
        FindRepetition(*opened.document, MakePos(0, 0), true, 15, tests);
    EXPECT_EQ(found ? Utf16ToUtf8(found->firstText) + " | " + Utf16ToUtf8(found->secondText)
                    : "none",
              c.found)
        << c.body;
  }
}

// The size is the least number of words that counts, the number itself included: "Short one." is
// found with 2 but not with 3. In paragraph 0 the sentences start at 0, 15 and 44. The search
// doesn't wrap: backwards from 0:15 with size 5 it finds nothing, although a six-word sentence
// stands in paragraph 2. With a selection, the forward search goes on behind its end, so selecting
// 15 to 43 skips that sentence.
TEST_F(OverusedWordsTool, OverlongSentencesFromTheCaretOrTheSelection) {
  P(u"One two three. One two three four five six. Short one.");
  P(u"Tiny.");
  P(u"Alpha beta gamma delta epsilon zeta.");
  struct Case {
    TDocPos caret;
    std::int32_t selectedUpTo;  // in the caret's paragraph; -1: nothing selected
    bool next;
    std::int32_t size;
    std::string found;  // "paragraph:offset words"
  } cases[] = {
      {MakePos(0, 0), -1, true, 5, "0:15 6"},
      // At a sentence's start the sentence itself counts; inside it, not.
      {MakePos(0, 15), -1, true, 5, "0:15 6"},
      {MakePos(0, 20), -1, true, 5, "2:0 6"},
      {MakePos(0, 15), 43, true, 5, "2:0 6"},
      {MakePos(2, 5), -1, false, 5, "0:15 6"},
      {MakePos(1, 0), -1, false, 5, "0:15 6"},
      {MakePos(0, 44), -1, false, 3, "0:15 6"},
      {MakePos(0, 44), -1, false, 2, "0:15 6"},
      {MakePos(1, 5), -1, false, 2, "0:44 2"},
      {MakePos(0, 0), -1, true, 7, "none"},
      {MakePos(0, 15), -1, false, 5, "none"},
      {MakePos(0, 40), -1, true, 2, "0:44 2"},
      {MakePos(1, 0), -1, false, 2, "0:44 2"},
  };
  for (const Case& c : cases) {
    if (c.selectedUpTo < 0) {
      // Collapsing also drops the selection a previous case may have left, which would otherwise
      // move the starting point.
      SetCaret(doc, c.caret, kCaretCollapseSelection);
    } else {
      SelectRange(doc, {c.caret, MakePos(c.caret.paragraph, c.selectedUpTo)}, 0);
    }
    const std::optional<TOverlongSentence> found = FindOverlongSentence(doc, c.next, c.size);
    EXPECT_EQ(found ? std::to_string(found->range.start.paragraph) + ":" +
                          std::to_string(found->range.start.offset) + " " +
                          std::to_string(found->words)
                    : "none",
              c.found)
        << c.caret.paragraph << ":" << c.caret.offset << (c.next ? " next" : " previous")
        << " size " << c.size;
  }
}

TEST_F(OverusedWordsTool, WordGroupEntriesAreCheckedAndTidied) {
  struct Case {
    std::u16string entry;
    bool group;
    bool pair;
  } cases[] = {
      {u"close,closing", true, true},    {u"bad,worse,worst", true, false},
      {u" a , b ", true, true},          {u"close,", false, false},
      {u"close", false, false},          {u"a,,b", false, false},
      {u"a, ,b", false, false},          {u"", false, false},
  };
  for (const Case& c : cases) {
    // An entry needs at least two words between commas, and none may be blank after trimming. With
    // true as the second argument it must have exactly two, so "bad,worse,worst" is a group but
    // not a pair.
    EXPECT_EQ(IsWordGroupEntry(c.entry, false), c.group) << Utf16ToUtf8(c.entry);
    EXPECT_EQ(IsWordGroupEntry(c.entry, true), c.pair) << Utf16ToUtf8(c.entry);
  }
  std::vector<std::u16string> lines{u"  close , closing ", u"a,,b",    u"single",
                                    u",x,",                u"bad,  worse ,worst"};
  // Tidying repairs lines that the check above refuses: spaces around words and empty parts go, so
  // "a,,b" becomes "a,b". A line left with fewer than two words is removed, as ",x," and "single"
  // are.
  TidyWordGroupLines(lines);
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"close,closing", u"a,b", u"bad,worse,worst"}));
}

TEST_F(OverusedWordsTool, UnwantedMarksAndTheListAsText) {
  TWordFrequencyList list;
  list.entries = {{u"big dog", {{0, 0, 7, false, true}}, true},
                  {u"dog", {{0, 4, 7}, {1, 0, 3}}, false}};
  // Entries are looked up without regard to case, and the mark is set on the existing entry.
  MarkUnwanted(list, u"DOG", true);
  EXPECT_TRUE(list.entries[1].isCommon);
  // Taking the mark off can shrink the list, so an index or reference into the entries doesn't
  // survive this call. Here "dog" moves from place 1 to place 0.
  MarkUnwanted(list, u"Big Dog", false);
  ASSERT_EQ(list.entries.size(), 1u) << "a phrase found once is listed only while unwanted";
  EXPECT_EQ(list.entries[0].text, u"dog");

  std::vector<TFrequencyItem> items(2);
  items[0] = {u"go / goes", {{}, {}, {}}, false};
  items[1] = {u"very", {{}, {}}, true};
  // The number is how many places an item holds. Rows are joined by CR LF with none after the
  // last, and the unwanted mark doesn't appear in the text.
  EXPECT_EQ(FrequencyListText(items), u"go / goes\t3\r\nvery\t2");
}

}  // namespace
}  // namespace qm
