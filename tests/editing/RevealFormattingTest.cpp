// Revealing formatting: each value with the ranges that carry it, runs
// joined across paragraphs, special characters one by one, broken
// references; selecting similarly formatted text; and the temporary
// highlight that panels show a fragment with.
#include "editing/RevealFormatting.h"

#include <gtest/gtest.h>

#include "core/AttrAccess.h"
#include "document/FieldPlaces.h"
#include "editing/EditingTestSupport.h"
#include "editing/FragmentHighlight.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

// Records every value, including those that merely repeat the paragraph's style.
constexpr TRevealOptions kAbsolute{.styleRelative = false, .absoluteRunFormat = true};

class RevealFormatting : public EditingFixture {
 protected:
  // Writes each range as paragraph:offset-paragraph:offset, separated by spaces. The end is
  // exclusive, so the "cd" of "abcd" in the first paragraph reads "0:2-0:4".
  static std::string Where(const TCompoundFragment& fragment) {
    std::string out;
    for (int r = 0; r < fragment.Count(); ++r) {
      const TDocRange& range = fragment.Range(r);
      out += (r ? " " : "") + std::to_string(range.start.paragraph) + ":" +
             std::to_string(range.start.offset) + "-" + std::to_string(range.end.paragraph) +
             ":" + std::to_string(range.end.offset);
    }
    return out;
  }

  // Returns the ranges that carry one value of one attribute, or "none" if the record has no entry
  // for that value.
  std::string Pair(int record, int kind, std::int32_t value) const {
    const auto* pair = doc.Reveal.records[static_cast<std::size_t>(record)].Find(kind, value);
    return pair ? Where(pair->where) : "none";
  }

  // The call below is qualified with ::qm:: because inside this fixture the plain name
  // RevealFormatting means the class, not the function.
  void RevealAll(const TRevealOptions& options = kAbsolute) {
    TCompoundFragment all;
    AllTextFragment(doc, all);
    ::qm::RevealFormatting(doc, all, options);
  }

  void SelectAt(std::int32_t par, std::int32_t from, std::int32_t to) {
    SelectRange(doc, {MakePos(par, from), MakePos(par, to)}, 0);
  }

  qm::testing::TScriptedUserInterfaceScope ui;
};

TEST_F(RevealFormatting, RunsJoinAcrossParagraphEndsAndEachSpecialCharacterStandsAlone) {
  // Runs alternates its formatting: the second string of each call is bold, the first and third
  // are not.
  Runs({u"ab", u"cd", u"ef"});
  Runs({u"gh", u"ij", u"\t\u2014"});
  SetAttr(doc.Par(0).format, kParAlignment, 1);
  SetAttr(doc.Par(1).format, kParAlignment, 1);
  RevealAll();
  EXPECT_EQ(Pair(kRevealChars, kCharBold, 1), "0:2-0:4 1:2-1:4");
  // The second range starts at "ef", passes the paragraph's mark and ends after "gh". The third
  // covers the tab at 4, the dash at 5 and the mark at 6, so it ends at 7.
  EXPECT_EQ(Pair(kRevealChars, kCharBold, 0), "0:0-0:2 0:4-1:2 1:4-1:7")
      << "a run reaching its paragraph's mark goes on at the next paragraph's start";
  EXPECT_EQ(Pair(kRevealPars, kParAlignment, 1), "0:0-1:7");
  // Special characters are looked up by character code, with 0 as the value.
  EXPECT_EQ(Pair(kRevealSpecials, 9, 0), "1:4-1:5") << "the tab";
  EXPECT_EQ(Pair(kRevealSpecials, 0x2014, 0), "1:5-1:6") << "the em dash";
  EXPECT_EQ(GetAttr(doc.Reveal.commonPars, kParAlignment), 1) << "one value over the whole text";
  EXPECT_EQ(doc.Reveal.commonChars[kCharBold], kUndefined) << "bold and not bold";
}

TEST_F(RevealFormatting, StyleRelativeRecordsOnlyWhatDiffersFromTheStyle) {
  doc.Styles.AddDefaultStyles();
  Runs({u"plain"});
  SetAttr(doc.Par(0).format, kParAlignment, 2);
  RevealAll({.styleRelative = true, .absoluteRunFormat = true});
  // The range ends at 6 because the paragraph's mark counts as one character after the five of
  // "plain".
  EXPECT_EQ(Pair(kRevealPars, kParAlignment, 2), "0:0-0:6");
  EXPECT_EQ(Pair(kRevealPars, kParKeepWithNext, GetAttr(doc.Par(0).format, kParKeepWithNext)),
            "none")
      << "the style's own value is not the user's formatting";
  RevealAll(kAbsolute);
  EXPECT_EQ(Pair(kRevealPars, kParAlignment, 2), "0:0-0:6")
      << "the same fragment is not revealed again";
  // Changing the options alone does not start a new reveal, but other bounds do. Only now is the
  // keep-with-next value recorded, although it equals the style's.
  TCompoundFragment first;
  first.SetRange(0, 0, 0, 3);
  ::qm::RevealFormatting(doc, first, kAbsolute);
  EXPECT_NE(Pair(kRevealPars, kParKeepWithNext, GetAttr(doc.Par(0).format, kParKeepWithNext)),
            "none")
      << "another fragment is revealed anew, here with absolute values";
}

TEST_F(RevealFormatting, ReferencesToMissingBookmarksAreListed) {
  // The objects are numbered in the order they are created, and the bracketed digits in the
  // paragraph text below place them by that number.
  TField* gone = Object(kFieldField, kFieldTypePageRef);
  gone->text = u" PAGEREF gone ";
  TField* kept = Object(kFieldField, kFieldTypePageRef);
  kept->text = u" PAGEREF here ";
  TField* bookmark = Object(kFieldBookmark);
  bookmark->text = u"here";
  P(u"[0x]0 [1y]1 [2z]2");
  RefreshFieldList(doc);
  RevealAll();
  // All three objects are listed, but only the reference whose name matches no bookmark counts as
  // broken.
  ASSERT_EQ(doc.Reveal.brokenReferences.size(), 1u);
  EXPECT_EQ(doc.Reveal.brokenReferences[0], gone);
  EXPECT_EQ(doc.Reveal.objects.size(), 3u);
}

TEST_F(RevealFormatting, SimilarCharacterFormattingSelectsEveryMatchingRun) {
  Runs({u"ab", u"cd", u"ef"});
  // The empty first run makes "gh" the bold one, so the match lies at the very start of the
  // paragraph, apart from the one in the paragraph above.
  Runs({u"", u"gh", u" ij"});
  SelectAt(0, 2, 4);
  // The two flags ask for character and paragraph formatting, in that order.
  SelectSimilarFormatting(doc, true, false);
  EXPECT_EQ(Where(doc.Selection), "0:2-0:4 1:0-1:2");
  EXPECT_EQ(doc.Caret.paragraph, 0);
  EXPECT_EQ(doc.Caret.offset, 2);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "2 similarly formatted fragment(s) found.");
}

TEST_F(RevealFormatting, FormattingFoundOnlyInTheSelectionKeepsIt) {
  Runs({u"ab", u"cd", u"ef"});
  Runs({u"no bold here"});
  SelectAt(0, 2, 4);
  SelectSimilarFormatting(doc, true, false);
  // When the selection itself is the only match, it is kept and the message says so, instead of
  // reporting a count of one.
  EXPECT_EQ(Where(doc.Selection), "0:2-0:4");
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text,
            "The document contains no fragments formatted similarly to the current selection.");
}

TEST_F(RevealFormatting, SimilarParagraphFormattingSelectsTheParagraphs) {
  Runs({u"one"});
  Runs({u"two"});
  Runs({u"three"});
  SetAttr(doc.Par(0).format, kParAlignment, 1);
  SetAttr(doc.Par(2).format, kParAlignment, 1);
  // A bare caret is enough here. The result covers whole paragraphs with their marks: "one" gives
  // 0 to 4 and "three" gives 0 to 6.
  SelectAt(0, 1, 1);
  SelectSimilarFormatting(doc, false, true);
  EXPECT_EQ(Where(doc.Selection), "0:0-0:4 2:0-2:6");
}

class FragmentHighlight : public RevealFormatting {};

TEST_F(FragmentHighlight, ShowsTheFragmentAndPutsTheSelectionBack) {
  Runs({u"alpha beta"});
  Runs({u"gamma"});
  SelectAt(0, 0, 5);
  const TDocRange shown{MakePos(1, 1), MakePos(1, 3)};
  // Showing only arms the highlight. The selection moves at the first step, which is what later
  // callers have to wait for.
  ShowFragment(doc, nullptr, &shown, false);
  EXPECT_EQ(ViewOf(doc).FragmentShow.state, 1);
  EXPECT_EQ(Where(doc.Selection), "0:0-0:5") << "nothing changes before the first step";
  ShowFragmentStep(doc);
  EXPECT_EQ(Where(doc.Selection), "1:1-1:3");
  EXPECT_EQ(doc.Caret.offset, 1);
  for (int step = 3; step <= 6; ++step) {
    ShowFragmentStep(doc);
    EXPECT_EQ(ViewOf(doc).FragmentShow.state, step);
  }
  // After state 6 the cycle returns to 2 and not to 1, the state that marks a highlight whose
  // first step is still to come.
  ShowFragmentStep(doc);
  EXPECT_EQ(ViewOf(doc).FragmentShow.state, 2) << "the steps repeat";

  const TDocRange other{MakePos(0, 6), MakePos(0, 10)};
  // Showing another fragment while one is up must not save the highlighted range as the user's
  // selection; the end of the test would then give 1:1-1:3 instead of 0:0-0:5.
  ShowFragment(doc, nullptr, &other, false);
  ShowFragmentStep(doc);
  EXPECT_EQ(Where(doc.Selection), "0:6-0:10") << "a running highlight is retargeted";

  EndShowFragment(doc);
  EXPECT_EQ(ViewOf(doc).FragmentShow.state, 0);
  EXPECT_EQ(Where(doc.Selection), "0:0-0:5") << "the selection from before the first show";
  EXPECT_FALSE(doc.Flag(kFlagFragmentHighlighted));
}

TEST_F(FragmentHighlight, EndingAtTheFragmentKeepsItOrPutsTheCaretAtItsStart) {
  Runs({u"alpha beta"});
  const TDocRange shown{MakePos(0, 6), MakePos(0, 10)};
  for (const bool caretToStart : {false, true}) {
    // Each pass starts from a fresh selection away from the fragment, so the outcome of the first
    // pass cannot satisfy the second.
    SelectAt(0, 0, 2);
    ShowFragment(doc, nullptr, &shown, true);
    ShowFragmentStep(doc);
    EXPECT_TRUE(ViewOptions().specialSymbols) << "special symbols were asked for";
    // Unlike EndShowFragment, this does not return to the earlier selection: it stays at the
    // fragment, either selected or collapsed to a caret. The caret is at offset 6 both ways.
    EndShowFragmentAt(doc, caretToStart);
    EXPECT_FALSE(ViewOptions().specialSymbols) << "and are put back";
    if (caretToStart) {
      EXPECT_FALSE(HasSelection(doc));
    } else {
      EXPECT_EQ(Where(doc.Selection), "0:6-0:10");
    }
    EXPECT_EQ(doc.Caret.offset, 6);
  }
}

}  // namespace
}  // namespace qm::test
