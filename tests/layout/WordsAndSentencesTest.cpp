// Word starts left and right, words, addresses and file names at a
// position, sentences, list markers and the rendering of special characters.
#include "layout/WordsAndSentences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "layout/LayoutTestSupport.h"
#include "support/FreshProgramState.h"
#include "layout/SelectionServices.h"
#include "layout/StoryRanges.h"

namespace qm::test {
namespace {

class Words : public qm::testing::TWithFreshProgramState, public LayoutFixture {
 protected:
  void TearDown() override {
    SetSelectionServices({});
    LayoutFixture::TearDown();
  }

  TPar& P(std::u16string_view text) { return CodedPar(text); }

  std::string Text(const TParSpan& span) { return Utf16ToUtf8(RangeText(doc, span, 0)); }
  std::string Text(const TDocRange& range) { return Utf16ToUtf8(FragmentText(doc, range, 0)); }

  // The successive word starts from the position, while they move.
  std::vector<std::int32_t> Starts(TDocPos from, bool right) {
    std::vector<std::int32_t> starts;
    for (int i = 0; i < 12; ++i) {
      const TDocPos next = right ? WordRightPos(doc, from) : WordLeftPos(doc, from);
      if (ComparePos(next, from) == 0) break;
      starts.push_back(next.paragraph * 100 + next.offset);
      from = next;
    }
    return starts;
  }
};

TEST_F(Words, WordStartsStopAtWordsAndAtEachRunOfPunctuation) {
  struct TCase {
    const char16_t* text;
    std::vector<std::int32_t> right, left;  // from the start, and from the end of the text
  };
  const TCase cases[] = {
      // The comma is a stop of its own; blanks go with the word before.
      {u"one, two three", {3, 5, 9, 14, 15}, {9, 5, 3, 0}},
      // A run of punctuation is one stop, at its first character. From
      // the last mark of the story, the end of the paragraph.
      {u"a ... b", {2, 6, 7, 8}, {6, 2, 0}},
      // An apostrophe is punctuation: "don" and "t" are words of their own.
      {u"don't stop", {3, 4, 6, 10, 11}, {6, 4, 3, 0}},
      // A line break is a stop; the character before it is not passed.
      {u"ab\x07"
       u"cd",
       {2, 3, 5, 6},
       {3, 2, 0}},
      // Digits and letters make one word; a decimal point is a stop.
      {u"x1 2.5", {3, 4, 5, 6, 7}, {5, 4, 3, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    StartOver();
    const TPar& par = P(c.text);
    const std::int32_t end = par.length - 1;
    EXPECT_EQ(Starts(MakePos(0, 0), true), c.right);
    EXPECT_EQ(Starts(MakePos(0, end), false), c.left);
  }
}

TEST_F(Words, MovementStaysInTheNavigationRangeAndCrossesParagraphMarks) {
  TPar& first = P(u"ab cd");
  P(u"ef");
  AddNote(first, u"note");
  // Word left at the story's first offset stays; in a later paragraph it
  // goes before the previous paragraph's mark.
  EXPECT_EQ(ComparePos(WordLeftPos(doc, MakePos(0, 0)), MakePos(0, 0)), 0);
  EXPECT_EQ(ComparePos(WordLeftPos(doc, MakePos(1, 0)), MakePos(0, first.length - 1)), 0);
  // Word right from the mark goes to the next paragraph's start; from the
  // main text's last mark to its end, and no further.
  EXPECT_EQ(ComparePos(WordRightPos(doc, MakePos(0, first.length - 1)), MakePos(1, 0)), 0);
  const TDocPos last = WordRightPos(doc, MakePos(1, 2));
  EXPECT_EQ(ComparePos(last, MakePos(1, 3)), 0);
  EXPECT_EQ(ComparePos(WordRightPos(doc, last), last), 0) << "the notes are another story";
  // Ctrl+Home and Ctrl+End move over the main text and the notes.
  doc.SetFlag(kFlagNavigateAllStories, true);
  EXPECT_EQ(NavigationRange(doc).end.paragraph, 2);
  doc.SetFlag(kFlagNavigateAllStories, false);
  EXPECT_EQ(NavigationRange(doc).end.paragraph, 1);
}

TEST_F(Words, AddressesAreOneWordWhenTheOptionSaysSo) {
  P(u"see http://example.com/a/b now");
  const std::int32_t insidePath = 25;
  EXPECT_EQ(WordLeftPos(doc, MakePos(0, insidePath)).offset, 25 - 1) << "the segment \"b\"";
  CaretMoveOptions().addressesAsWords = true;
  EXPECT_EQ(WordLeftPos(doc, MakePos(0, insidePath)).offset, 4) << "the address's start";
  EXPECT_EQ(WordRightPos(doc, MakePos(0, 4)).offset, 27) << "past the address and its blank";
  EXPECT_EQ(Text(WordAt(doc, MakePos(0, 10))), "http://example.com/a/b");
}

TEST_F(Words, AddressesAndFileNamesAroundAPosition) {
  P(u"mail bob@example.com. (www.example.org) C:\\docs\\report.txt notes.docx x.zz");
  const auto at = [&](std::u16string_view word) {
    const TParText text = doc.Par(0).GetText();
    return MakePos(0, static_cast<std::int32_t>(text.View().find(word)) + 1);
  };
  EXPECT_EQ(Text(WordAtEx(doc, at(u"bob"))), "bob@example.com") << "trailing stop trimmed";
  EXPECT_EQ(Text(WordAtEx(doc, at(u"www"))), "www.example.org") << "brackets trimmed";
  EXPECT_EQ(WordAtEx(doc, at(u"mail")).count, 0);
  EXPECT_EQ(LinkAt(doc, at(u"notes")).count, 0) << "no extension is listed";
  TSelectionServices services;
  services.isSupportedFileExtension = [](std::u16string_view extension) {
    return extension == u"docx" || extension == u"txt";
  };
  SetSelectionServices(services);
  EXPECT_EQ(Text(LinkAt(doc, at(u"notes"))), "notes.docx");
  // Colons and backslashes separate file names as blanks do.
  EXPECT_EQ(Text(LinkAt(doc, at(u"report"))), "report.txt");
  EXPECT_EQ(LinkAt(doc, at(u"zz")).count, 0);
  EXPECT_EQ(Text(AnyWordAt(doc, at(u"mail"))), "mail");
  EXPECT_TRUE(IsFileNameLink(u"C:x"));
  EXPECT_TRUE(IsFileNameLink(u"\\\\server\\share\\x"));
  EXPECT_FALSE(IsFileNameLink(u"\\\\server"));
}

TEST_F(Words, RangeTextRendersSpecialCharactersByFlags) {
  // tab, "^", line break, page break, optional hyphen, no-break space,
  // non-breaking hyphen, picture, em space
  P(u"a\x09^\x07\x08\x0F\x0B\x0C\uFFFC\u2003");
  const TParSpan span{MakePos(0, 0), 10};
  struct TCase {
    std::uint32_t flags;
    const char16_t* expected;
  };
  const TCase cases[] = {
      {0, u"a\t^\r\n\f -\u0020\u2003"},
      {kTextSpacesForSpecials, u"a ^   -  "},
      {kTextFindCodes, u"a^t^^^l^m\u00A0\u2011^g\u2003"},
      {kTextPlaceholders, u"a<tab character>^<line break><page break> -<picture>\u2003"},
      {kTextKeepHyphens, u"a\t^\r\n\f\u00AD \u2011 \u2003"},
      {kTextOptionalHyphenAsSpace, u"a\t^\r\n\f  - \u2003"},
      {kTextKeepNoBreakSpace, u"a\t^\r\n\f\u00A0- \u2003"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(Utf16ToUtf8(RangeText(doc, span, c.flags)), Utf16ToUtf8(c.expected));
  }
  P(u"bc");
  const TDocRange twoPars{MakePos(0, 8), MakePos(1, 1)};
  EXPECT_EQ(Utf16ToUtf8(FragmentText(doc, twoPars, 0)), " \u2003") << "the first part";
  EXPECT_EQ(Utf16ToUtf8(RangeTextAllPars(doc, twoPars, 0)), " \u2003\r\nb");
}

TEST_F(Words, SentencesEndAtStopsButNotAtAbbreviationsEllipsesOrQuotedQuestions) {
  struct TCase {
    const char16_t* text;
    std::int32_t language;
    const char16_t* word;  // the sentence around its second character
    const char* sentence;
  };
  const TCase cases[] = {
      {u"One two. Three four.", 1033, u"four", "Three four."},
      {u"One two. Three four.", 1033, u"two", "One two."},
      // A title listed among AutoCorrect's exceptions of the language.
      {u"Ask Dr. Smith now. Then go.", 1033, u"Smith", "Ask Dr. Smith now."},
      {u"Ask Dr. Smith now. Then go.", 1031, u"Smith", "Smith now."},
      // Letters each followed by a stop, twice or more: never a sentence end.
      {u"Born in the U.S.A. Today here. End.", 1033, u"Today", "Born in the U.S.A. Today here."},
      // An ellipsis; in English also one written with blanks.
      {u"Wait... then go. Next.", 1036, u"then", "Wait... then go."},
      {u"Wait . . . then go. Next.", 1036, u"then", "then go."},
      {u"Wait . . . then go. Next.", 1033, u"then", "Wait . . . then go."},
      // A list number starts the sentence of the words after it.
      {u"1. First item here. Second.", 1033, u"item", "1. First item here."},
      {u"b) First item here. Second.", 1033, u"First", "b) First item here."},
      // Quotes and inverted marks belong to their sentence; a question
      // inside quotes does not end one.
      {u"\"Stop.\" He ran.", 1033, u"ran", "He ran."},
      {u"He said \"why?\" and left. Then.", 1033, u"left", "He said \"why?\" and left."},
      {u"\u00BFQu\u00E9 pasa? \u00A1Nada!", 3082, u"Nada", "\u00A1Nada!"},
      {u"\u00BFQu\u00E9 pasa? \u00A1Nada!", 3082, u"pasa", "\u00BFQu\u00E9 pasa?"},
  };
  TSelectionServices services;
  services.isSentenceException = [](std::int32_t language, std::u16string_view word) {
    return (language & 0x3FF) == 9 && word == u"Dr.";
  };
  SetSelectionServices(services);
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text) + " / " + Utf16ToUtf8(c.word));
    StartOver();
    TPar& par = *doc.Pars.front();
    par.AppendTag(kCharLanguage, c.language);
    firstUsed = true;
    par.AppendText(c.text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    const TParText text = par.GetText();
    const auto at = static_cast<std::int32_t>(text.View().find(c.word)) + 1;
    EXPECT_EQ(Text(SentenceAt(doc, MakePos(0, at))), c.sentence);
    if (std::u16string_view(c.text).starts_with(u"Wait . . .")) {
      EXPECT_EQ(IsSentenceStart(doc, MakePos(0, at - 1)), c.language != 1033);
    }
  }
}

TEST_F(Words, ListMarkersStandAtTheParagraphStartOrAfterABreak) {
  P(u"1. a) iv. ab. x\x07"
    u"12) vi)");
  struct TCase {
    std::int32_t offset, count;
    bool marker;
  };
  const TCase cases[] = {
      {0, 1, true},   // "1." at the start
      {3, 1, false},  // "a)" after a blank
      {16, 2, true},  // "12)" after a line break
      {6, 2, false},  // "iv." not at the start
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(IsListMarkerWord(doc, {MakePos(0, c.offset), c.count}), c.marker);
  }
  P(u"iv. text");
  P(u"ab. text");
  P(u"abc. text");
  EXPECT_TRUE(IsListMarkerWord(doc, {MakePos(1, 0), 2})) << "a roman numeral";
  EXPECT_FALSE(IsListMarkerWord(doc, {MakePos(2, 0), 2})) << "two letters, no numeral";
  EXPECT_FALSE(IsListMarkerWord(doc, {MakePos(3, 0), 3}));
  EXPECT_FALSE(IsListMarkerWord(doc, {MakePos(1, 0), 0}));
}

TEST_F(Words, TheTitleProposalTakesTheFirstSentence) {
  InstallSentenceFinder();
  P(u"");
  P(u"Mr. Brown's plan. More text");
  TSelectionServices services;
  services.isSentenceException = [](std::int32_t, std::u16string_view word) {
    return word == u"Mr.";
  };
  SetSelectionServices(services);
  EXPECT_EQ(Utf16ToUtf8(doc.SuggestTitle(u"Doc1", true)), "Mr. Brown's plan");
  SetSentenceFinder({});
}

}  // namespace
}  // namespace qm::test
