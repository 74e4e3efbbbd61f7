// The background search for the other occurrences of the selected word:
// whole words without regard to case, searched slice by slice with each
// slice going on where the last one stopped.
#include "language/OccurrenceSearch.h"

#include <gtest/gtest.h>

#include <string>

#include "editing/EditingTestSupport.h"
#include "editing/OccurrenceMarks.h"
#include "layout/SelectionState.h"

namespace qm {
namespace {

using std::chrono_literals::operator""s;

class OccurrenceSearch : public test::EditingFixture {
 protected:
  // Captures the word at [from, to) of the paragraph and runs slices of the
  // budget until the search ends; the slices it took.
  int Search(std::int32_t par, std::int32_t from, std::int32_t to,
             std::chrono::steady_clock::duration budget) {
    SelectRange(doc, {MakePos(par, from), MakePos(par, to)}, 0);
    CaptureSelectedWord(doc, 0);
    int slices = 1;
    while (ContinueOccurrenceSearch(doc, budget) && slices < 100) ++slices;
    return slices;
  }
  std::string Matches() const {
    std::string out;
    for (const TDocRange& r : doc.Occurrences.matches.Ranges()) {
      out += (out.empty() ? "" : " ") + std::to_string(r.start.paragraph) + ":" +
             std::to_string(r.start.offset) + "-" + std::to_string(r.end.offset);
    }
    return out;
  }
};

TEST_F(OccurrenceSearch, FindsWholeWordsInAnyCaseAcrossSlices) {
  P(u"Red apple, red pear");
  P(u"reddish and bored");
  P(u"RED");
  // No time at all: every slice stops after its first match or paragraph,
  // and the next one goes on from there without finding a match twice.
  EXPECT_GT(Search(0, 11, 14, 0s), 3);
  EXPECT_EQ(Matches(), "0:0-3 0:11-14 2:0-3");
  EXPECT_EQ(doc.Occurrences.state, TOccurrenceMarks::kFinished);

  EXPECT_EQ(Search(0, 11, 14, 10s), 1) << "enough time finishes in one slice";
  EXPECT_EQ(Matches(), "0:0-3 0:11-14 2:0-3") << "a new capture starts afresh";
  EXPECT_FALSE(ContinueOccurrenceSearch(doc, 10s)) << "a finished search does nothing";
}

TEST_F(OccurrenceSearch, AWordInsideAnotherOrBeforeAnApostropheIsNoOccurrence) {
  P(u"I can read the scanner's can, can't I? CAN.");
  Search(0, 2, 5, 10s);
  EXPECT_EQ(Matches(), "0:2-5 0:25-28 0:39-42");
}

}  // namespace
}  // namespace qm
