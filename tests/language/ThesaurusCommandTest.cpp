// The thesaurus command on small documents: which word is looked up, and
// how the chosen word replaces it (case, apostrophes, one Undo step).
#include "language/ThesaurusCommand.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/CharClasses.h"
#include "core/FormatTypes.h"
#include "document/DocumentDump.h"
#include "editing/EditingTestSupport.h"

namespace qm {
namespace {

using test::PlainText;
using test::R;

class ThesaurusCommandTest : public test::EditingFixture {
 protected:
  // Apostrophes inside words, as with "Always treat apostrophes as
  // punctuation marks" off.
  void SetUp() override {
    EditingFixture::SetUp();
    SetApostropheWordClass(kApostropheFromOption);
  }
  void TearDown() override {
    ResetWordClassCache();
    EditingFixture::TearDown();
  }
  // Runs the command with a window that answers `answer`; returns the word
  // it was asked about.
  std::u16string Run(const std::u16string& answer, const TThesaurusPlaces& places = {}) {
    std::u16string asked = u"(not asked)";
    RunThesaurusCommand(
        doc,
        [&](const std::u16string& word, std::int32_t language) {
          asked = word;
          askedLanguage = language;
          return answer;
        },
        places);
    return asked;
  }
  std::int32_t askedLanguage = -1;
};

TEST_F(ThesaurusCommandTest, ChosenWordReplacesTheLookedUpOneInItsCaseAsOneStep) {
  struct TCase {
    std::u16string text;
    std::int32_t from, to;  // the selection; the same: a caret
    std::u16string answer;
    std::u16string asked;
    std::string after;
  } const cases[] = {
      {u"a happy day", 4, 4, u"glad", u"happy", "a glad day"},
      {u"a happy day", 2, 7, u"glad", u"happy", "a glad day"},
      {u"Happy days", 0, 0, u"glad", u"Happy", "Glad days"},
      {u"HAPPY days", 3, 3, u"glad", u"HAPPY", "GLAD days"},
      // A mixed-case answer is the user's choice and stays.
      {u"Happy days", 0, 0, u"McGlad", u"Happy", "McGlad days"},
      {u"A day", 0, 0, u"one", u"A", "One day"},
      // The apostrophe is looked up plain and put back as it stood.
      {u"we can\u2019t go", 4, 4, u"won't", u"can't", "we won\u2019t go"},
      // Two words are not one word: nothing is looked up, the answer is
      // typed over the selection.
      {u"a happy day", 2, 11, u"fine", u"", "a fine"},
  };
  std::int32_t paragraph = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    P(c.text);
    test::Select(doc, {R(paragraph, c.from, paragraph, c.to)});
    const std::string before = DumpDocument(doc);
    EXPECT_EQ(Run(c.answer), c.asked);
    EXPECT_EQ(PlainText(doc, paragraph), c.after);
    ASSERT_EQ(doc.UndoIndex, 0);
    EXPECT_EQ(OperationName(doc.UndoList[0]->Kind), "thesaurus");
    doc.Undo();
    EXPECT_EQ(DumpDocument(doc), before);
    ++paragraph;
  }
}

TEST_F(ThesaurusCommandTest, ClosingTheWindowLeavesNoTrace) {
  P(u"a happy day");
  test::Select(doc, {R(0, 3, 0, 3)});
  const std::string before = DumpDocument(doc);
  EXPECT_EQ(Run(u""), u"happy");
  EXPECT_EQ(DumpDocument(doc), before);
  EXPECT_EQ(doc.UndoIndex, -1);
}

TEST_F(ThesaurusCommandTest, WordComesFromTheRightClickedRangeOrTheMisspeltWord) {
  P(u"one happy glad day");
  test::Select(doc, {R(0, 0, 0, 3), R(0, 10, 0, 14)});
  EXPECT_EQ(Run(u"", {MakePos(0, 11), std::nullopt}), u"glad");
  EXPECT_EQ(Run(u""), u"");  // from the main menu: no range to choose
  // The spellchecker's word at the caret wins over the plain word there.
  test::Select(doc, {R(0, 5, 0, 5)});
  EXPECT_EQ(Run(u"", {std::nullopt, R(0, 4, 0, 14)}), u"happy glad");
}

TEST_F(ThesaurusCommandTest, LanguageIsTheOneAtTheWord) {
  TPar& par = P(u"");
  par.content.clear();
  par.AppendTag(kCharLanguage, 1036);
  par.AppendText(u"heureux");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  test::Select(doc, {R(0, 2, 0, 2)});
  EXPECT_EQ(Run(u""), u"heureux");
  EXPECT_EQ(askedLanguage, 1036);
}

}  // namespace
}  // namespace qm
