// Capturing the selected word whose other occurrences are marked, selecting
// the matches and stopping the search.
#include "editing/OccurrenceMarks.h"

#include <gtest/gtest.h>

#include "core/text/Unicode.h"
#include "editing/EditingTestSupport.h"
#include "layout/SelectionState.h"

namespace qm::test {
namespace {

class OccurrenceMarks : public EditingFixture {
 protected:
  // Selects the characters [from, to) of the paragraph and captures them.
  std::string Capture(std::int32_t par, std::int32_t from, std::int32_t to,
                      std::uint32_t editFlags = 0) {
    SelectRange(doc, {MakePos(par, from), MakePos(par, to)}, 0);
    CaptureSelectedWord(doc, editFlags);
    return Utf16ToUtf8(doc.Occurrences.word);
  }
};

TEST_F(OccurrenceMarks, WholeWordsInOneParagraphAreCaptured) {
  P(u"alpha beta John's gamma");
  P(u"x\ty");
  struct Case {
    std::int32_t par, from, to;
    std::uint32_t flags;
    const char* word;
    bool searching;
  };
  for (const Case& test : {
           Case{0, 6, 10, 0, "beta", true},
           Case{0, 6, 17, 0, "beta John's", true},
           Case{0, 11, 15, 0, "John", true},      // the apostrophe ends the word
           Case{0, 7, 10, 0, "", false},          // part of a word
           Case{0, 6, 10, 0x10000, "", false},    // marking switched off
           Case{1, 1, 2, 0, "^t", false},         // no letter or digit to look for
       }) {
    EXPECT_EQ(Capture(test.par, test.from, test.to, test.flags), test.word)
        << test.from << "-" << test.to;
    EXPECT_EQ(doc.Occurrences.state, test.searching ? 0 : TOccurrenceMarks::kIdle)
        << test.from << "-" << test.to;
  }
  SelectRange(doc, {MakePos(0, 18), MakePos(1, 1)}, 0);
  CaptureSelectedWord(doc, 0);
  EXPECT_EQ(doc.Occurrences.state, TOccurrenceMarks::kIdle) << "two paragraphs";
}

TEST_F(OccurrenceMarks, TheMatchesBecomeTheSelectionAndStoppingEndsTheSearch) {
  P(u"beta and beta");
  Capture(0, 0, 4);
  doc.Occurrences.matches.SetCount(0);
  doc.Occurrences.matches.Insert(0, {MakePos(0, 0), MakePos(0, 4)});
  doc.Occurrences.matches.Insert(1, {MakePos(0, 9), MakePos(0, 13)});
  doc.Occurrences.state = TOccurrenceMarks::kFinished;
  {
    TFlagScope highlighting(doc, kFlagKeepMatchSearch);
    StopMatchSearch(doc);
    EXPECT_EQ(doc.Occurrences.state, TOccurrenceMarks::kFinished) << "a highlight step selects";
  }
  SelectAllMatches(doc);
  ASSERT_EQ(doc.Selection.Count(), 2);
  EXPECT_EQ(doc.Selection.Range(1).start.offset, 9);
  EXPECT_EQ(doc.Occurrences.state, TOccurrenceMarks::kIdle);
  doc.Occurrences.state = 0;
  StopMatchSearch(doc);
  EXPECT_EQ(doc.Occurrences.state, TOccurrenceMarks::kIdle);
}

}  // namespace
}  // namespace qm::test
