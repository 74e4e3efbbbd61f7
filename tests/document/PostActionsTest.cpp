/*
 * Exercises the notes an operation leaves on a document (where to lay out again, what to repaint,
 * the new caret and selection) and the update that later acts on them. Marking a paragraph turns
 * its page into a restart page, and UpdateAfterOperation then consumes the record, restores caret
 * and selection or lets a view do it, and notifies watchers. Layout states made for the tests
 * replace real layout: one places lines where the test says, the other logs each request. Notes go
 * to the main record or, under a null operation, to a nested one.
 */
#include "document/PostActions.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "support/HeadlessDocWindow.h"

namespace qm {
namespace {

// A layout state whose placement the test decides: lines on pages, pages
// carrying note text.
class TFakeLayout final : public TLayoutState {
 public:
  // Keyed by line address and used for lookup only, so an entry whose line has since been dropped
  // does no harm.
  std::map<const TLine*, std::int32_t> pageOfLine;
  std::set<std::int32_t> notePages;

  std::int32_t PageOfLine(const TLine& line) const override {
    // A line that was never placed reports kNone instead of a page.
    const auto found = pageOfLine.find(&line);
    return found == pageOfLine.end() ? kNone : found->second;
  }
  bool PageCarriesNotes(std::int32_t page) const override { return notePages.count(page) > 0; }
  TSection* PageSection(std::int32_t) const override { return nullptr; }
  std::int32_t PageCount() const override { return 0; }
};

class PostActionsFixture : public ::testing::Test {
 protected:
  TDoc doc;
  TFakeLayout* layout = nullptr;

  // The document owns the layout state; the raw pointer is taken before the move so that tests can
  // still fill it in, and is valid only while the document keeps that state.
  void SetUp() override {
    auto state = std::make_unique<TFakeLayout>();
    layout = state.get();
    doc.LayoutState = std::move(state);
  }

  // `count` main-text paragraphs "p0", "p1", ... (paragraph 0 is the first).
  void MainPars(int count) {
    for (int i = 0; i < count; ++i) {
      // A new document already has paragraph 0, so only the others are appended.
      TPar& par = i == 0 ? doc.Par(0) : doc.AppendPar();
      par.AppendText(u"p" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
      // The mark goes last, so the position just before it is the paragraph's length minus one.
      par.AppendTag(kTagSpecialChar, kSpecialParMark);
    }
  }

  // Adds the paragraph straight to the list, so the cached index and the story's length have to be
  // kept in step by hand. Call it after MainPars, since it belongs behind the main text.
  TPar& HeaderPar() {
    doc.Pars.push_back(doc.NewPar());
    doc.Pars.back()->cachedIndex = doc.ParCount() - 1;
    ++doc.StoryLen[kStoryHeadersFooters];
    TPar& par = *doc.Pars.back();
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    return par;
  }

  // Gives the paragraph one line on the page.
  void Place(std::int32_t paragraph, std::int32_t page) {
    TPar& par = doc.Par(paragraph);
    TLine* line = NewPooledLine();
    line->paragraph = &par;
    // Read before the line is added, so the first line gets index 0 and a further call adds the
    // next one.
    line->index = par.LineCount();
    par.lines.push_back(line);
    layout->pageOfLine[line] = page;
  }

  void KeepWithNext(std::int32_t paragraph) {
    SetAttr(doc.Par(paragraph).format, kParKeepWithNext, 1);
  }
};

// One marking scenario. The size of pageOfPar also sets how many paragraphs the document gets.
struct TMarkCase {
  const char* name;
  std::vector<std::int32_t> pageOfPar;  // by paragraph; kNone: not placed
  std::vector<std::int32_t> keepWithNext;
  std::vector<std::int32_t> notePages;
  std::vector<std::int32_t> marks;  // paragraphs, in order
  std::int32_t relayoutFrom;
  // The paragraph the restart belongs to. It can be earlier than the marked one: a keep-with-next
  // chain records its own start.
  std::int32_t relayoutFromPar;
};

class MarkRelayout : public PostActionsFixture, public ::testing::WithParamInterface<TMarkCase> {};

TEST_P(MarkRelayout, GivesThePageToLayOutAgainFrom) {
  const TMarkCase& c = GetParam();
  MainPars(static_cast<int>(c.pageOfPar.size()));
  for (std::size_t p = 0; p < c.pageOfPar.size(); ++p) {
    if (c.pageOfPar[p] != kNone) Place(static_cast<std::int32_t>(p), c.pageOfPar[p]);
  }
  for (std::int32_t p : c.keepWithNext) KeepWithNext(p);
  layout->notePages.insert(c.notePages.begin(), c.notePages.end());
  // Set beforehand so that the last check can show a mark clearing it.
  doc.MainPostActions.RepaintRange = {MakePos(0, 0), MakePos(0, 1)};

  for (std::int32_t p : c.marks) doc.MarkRelayoutFrom(p);

  EXPECT_EQ(doc.MainPostActions.RelayoutFrom, c.relayoutFrom);
  EXPECT_EQ(doc.MainPostActions.RelayoutFromPar, c.relayoutFromPar);
  EXPECT_TRUE(IsRangeEmpty(doc.MainPostActions.RepaintRange))
      << "any mark cancels a partial repaint";
}

// Layout restarts one page before the marked paragraph's page, but not below 0: page 4 gives 3. Of
// several marks the smallest page wins, with its paragraph. In the chain case, marking 5 walks
// back over 4, 3 and 2, so page 2 gives 1. In the notes case page 5 gives 4, and the mark goes on
// back while the preceding page carries notes, past 3, 2 and 1, and stops at 1 because page 0 has
// none. Without a page only the paragraph is noted.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkRelayout,
    ::testing::Values(
        TMarkCase{"OnPageZeroStaysZero", {0, 0, 1}, {}, {}, {1}, 0, 1},
        TMarkCase{"OnePageEarlier", {0, 1, 2, 3, 4}, {}, {}, {4}, 3, 4},
        TMarkCase{"SmallestPageWins", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, {7, 3}, 2, 3},
        TMarkCase{"LaterMarkOnLaterPageKeepsIt", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, {3, 7}, 2, 3},
        TMarkCase{"KeepWithNextChainMarksFromPageBeforeItsStart",
                  {0, 1, 2, 3, 4, 5},
                  {2, 3, 4},
                  {},
                  {5},
                  1,
                  2},
        TMarkCase{"ChainStopsAtTheStoryStart", {0, 1, 2, 3, 4}, {0, 1, 2, 3}, {}, {4}, 0, 0},
        TMarkCase{"NotesRunningOverPullTheMarkBack", {0, 1, 2, 3, 4, 5}, {}, {1, 2, 3}, {5}, 1, 5},
        TMarkCase{"NotesOnTheMarkedPageItselfDoNot", {0, 1, 2, 3, 4, 5}, {}, {4}, {5}, 4, 5},
        TMarkCase{"UnplacedParagraphGivesNoPage", {0, 1, kNone}, {}, {}, {2}, kNone, 2}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PostActionsFixture, MarkingFlagsAndWhereMarksGo) {
  MainPars(3);
  Place(2, 1);
  const std::int32_t header = HeaderPar().Index();

  doc.MarkRelayoutFrom(2);
  // Marking sets this flag only while an operation is open; the same call is repeated below with
  // one open.
  EXPECT_FALSE(doc.Flag(kFlagPageFieldsPending)) << "no operation open";

  auto operation = doc.BeginOperation(kOpGeneric);
  doc.MarkRelayoutFrom(2);
  EXPECT_TRUE(doc.Flag(kFlagPageFieldsPending));
  EXPECT_FALSE(doc.Flag(kFlagHeaderFooterFieldsChanged));
  // A mark in the header and footer story sets a flag of its own, which a main-text mark leaves
  // alone.
  doc.MarkRelayoutFrom(header);
  EXPECT_TRUE(doc.Flag(kFlagHeaderFooterFieldsChanged));

  // From here marks go to the nested record, so the main one must still name paragraph 2
  // afterwards.
  doc.PushOperation(nullptr);
  doc.MarkRelayoutFrom(0);
  EXPECT_EQ(doc.NestedPostActions.RelayoutFromPar, 0) << "a null operation keeps its own notes";
  EXPECT_EQ(doc.MainPostActions.RelayoutFromPar, 2);
  // Two calls, innermost first: one for the null operation and one for the generic operation begun
  // above.
  doc.EndOperation();
  doc.EndOperation();

  // Cleared first, so that any value found below could only come from the suppressed mark.
  doc.MainPostActions.Reset();
  doc.PushFlag(kFlagNoRelayoutMarks);
  doc.MarkRelayoutFrom(2);
  doc.PopFlag();
  EXPECT_EQ(doc.MainPostActions.RelayoutFrom, kNone);
  EXPECT_EQ(doc.MainPostActions.RelayoutFromPar, kNone);

  // The paragraph count is the first index out of range.
  EXPECT_THROW(doc.MarkRelayoutFrom(doc.ParCount()), EInternalError);
}

TEST_F(PostActionsFixture, RelayoutParWithoutALayoutDropsTheLinesAfterMarkingTheirPage) {
  MainPars(3);
  Place(2, 4);
  doc.RelayoutPar(2);
  // The page is found through the paragraph's lines, so the mark has to come before they are
  // dropped; the other way round there would be no page to derive 3 from.
  EXPECT_EQ(doc.MainPostActions.RelayoutFrom, 3);
  EXPECT_EQ(doc.Par(2).LineCount(), 0);
}

TEST_F(PostActionsFixture, UpdateWithoutALayoutRestoresCaretAndSelectionAndEndsTheStep) {
  MainPars(2);
  int renumbered = 0;
  doc.renumberLists = [&renumbered](TDoc&) { ++renumbered; };
  doc.SetFlag(kFlagListNumbersDirty, true);
  // These flags hold for one step only, and the update must clear each of them.
  const std::vector<int> endedFlags{kFlagKeepCaretOffView, kFlagKeepShapeSelection,
                                    kFlagTypingFormatLocked};
  for (int flag : endedFlags) doc.SetFlag(flag, true);
  doc.StatsScanPar = 4;
  TPostActions& actions = doc.MainPostActions;
  // Offset 99 is far past the end of the paragraph, so the update has to pull the caret back.
  actions.Caret = MakePos(1, 99);
  actions.Selection.SetRange(0, 1, 1, 2);
  actions.RelayoutFrom = 3;
  actions.ScrollX = 10;

  doc.UpdateAfterOperation();

  EXPECT_EQ(renumbered, 1);
  EXPECT_EQ(doc.Caret.paragraph, 1);
  EXPECT_EQ(doc.Caret.offset, doc.Par(1).length - 1) << "the caret stays before the mark";
  ASSERT_EQ(doc.Selection.Count(), 1);
  EXPECT_TRUE(SameRange(doc.Selection.Range(0), TDocRange{MakePos(0, 1), MakePos(1, 2)}));
  // The anchor is taken from the start of the restored selection.
  EXPECT_EQ(ComparePos(doc.SelectionAnchor, MakePos(0, 1)), 0);
  EXPECT_TRUE(IsFragmentEmpty(&actions.Selection));
  // The record is used up: with its notes reset, a later update does not repeat them.
  EXPECT_EQ(actions.RelayoutFrom, kNone);
  EXPECT_EQ(actions.ScrollX, kNone);
  EXPECT_EQ(doc.StatsScanPar, 0x7FFFFFFF);
  for (int flag : endedFlags) EXPECT_FALSE(doc.Flag(flag)) << flag;
  EXPECT_FALSE(doc.Flag(kFlagUpdatingAfterOperation));
  EXPECT_TRUE(doc.Flag(kFlagOperationDone));
}

// A layout state that records what the model asks of it.
class TRecordingLayout final : public TLayoutState {
 public:
  // Refers to a log owned by the test and shared with the view, so calls to either appear in one
  // sequence. The log must outlive both.
  std::vector<std::string>& calls;
  explicit TRecordingLayout(std::vector<std::string>& log) : calls(log) {}

  std::int32_t PageOfLine(const TLine&) const override { return kNone; }
  bool PageCarriesNotes(std::int32_t) const override { return false; }
  TSection* PageSection(std::int32_t) const override { return nullptr; }
  std::int32_t PageCount() const override { return 0; }
  std::int32_t PageOfParForRelayout(TDoc&, std::int32_t paragraph) override {
    calls.push_back("Page " + std::to_string(paragraph));
    // A fixed page, so the test can expect 5, one page earlier.
    return 6;
  }
  void RelayoutPar(TDoc&, std::int32_t paragraph) override {
    calls.push_back("Relayout " + std::to_string(paragraph));
  }
};

// A view that shows the document: it takes the main record and moves the
// caret where the record asks, one paragraph on (as a view fixing it would).
class TShowingView final : public IDocWatcher {
 public:
  std::vector<std::string>& calls;
  TPostActions* updated = nullptr;
  explicit TShowingView(std::vector<std::string>& log) : calls(log) {}

  void OnOperationDone(TDoc& document, TPostActions& actions) override {
    calls.push_back("Shown");
    updated = &actions;
    // Moves the caret to a paragraph the record does not name, which tells the view's caret from
    // one the document restored itself.
    document.Caret = MakePos(actions.Caret.paragraph + 1, 0);
    actions.Reset();
    // Set after the reset, so that the reset cannot undo it.
    actions.ShownByView = true;
  }
};

// The document's layout state answers for pages; a view that shows the
// document takes the update, and without one the document restores caret
// and selection itself.
TEST(PostActionsSeam, TheLayoutStateAnswersForPagesAndAViewShowsTheOutcome) {
  std::vector<std::string> calls;
  TDoc shown(false);
  shown.AppendPar();
  shown.AppendPar();
  shown.LayoutState = std::make_unique<TRecordingLayout>(calls);
  TShowingView view(calls);
  shown.AddWatcher(view);

  shown.MarkRelayoutFrom(0);
  // With a layout state that handles the request, the paragraph is passed on and its page is not
  // asked for again: the log has a single "Page 0".
  shown.RelayoutPar(0);
  EXPECT_EQ(shown.MainPostActions.RelayoutFrom, 5);
  shown.MainPostActions.Caret = MakePos(0, 0);
  // Makes the nested record the current one, to show that the view is still handed the main
  // record.
  shown.PushOperation(nullptr);
  shown.UpdateAfterOperation();
  shown.EndOperation();
  EXPECT_EQ(view.updated, &shown.MainPostActions) << "never the nested record";
  EXPECT_EQ(shown.Caret.paragraph, 1) << "the view's caret stays";
  // The view is destroyed before the document, which tells its remaining watchers when it closes,
  // so it has to leave first.
  shown.RemoveWatcher(view);

  // With no view attached, the document itself applies the recorded caret and selection.
  TDoc alone(false);
  alone.AppendPar();
  alone.MainPostActions.Caret = MakePos(1, 0);
  alone.MainPostActions.Selection.SetRange(0, 0, 1, 0);
  alone.UpdateAfterOperation();
  EXPECT_EQ(alone.Caret.paragraph, 1);
  EXPECT_EQ(alone.SelectionAnchor.paragraph, 0);

  const std::vector<std::string> expected{"Page 0", "Relayout 0", "Shown"};
  EXPECT_EQ(calls, expected);
}

// A paragraph hidden under a folded heading has no lines: the heading's page
// is laid out again, once the runs of hidden paragraphs are known.
TEST_F(PostActionsFixture, AFoldedParagraphIsLaidOutFromItsHeading) {
  MainPars(5);
  for (std::int32_t p : {0, 1, 4}) Place(p, p);
  // Paragraphs 2 and 3 are hidden under paragraph 1, so they get no lines.
  doc.CollapsedRangeList = {{2, 3}};
  doc.MarkRelayoutFrom(3);
  EXPECT_EQ(doc.MainPostActions.RelayoutFromPar, 3) << "runs out of date: not trusted";
  EXPECT_EQ(doc.MainPostActions.RelayoutFrom, kNone);

  doc.MainPostActions.Reset();
  // Declares the runs up to date. Now the heading's page 1 stands in for the hidden paragraph and
  // gives 0, while the noted paragraph remains 3.
  doc.SetFlag(kFlagCollapsedRangesDirty, false);
  doc.MarkRelayoutFrom(3);
  EXPECT_EQ(doc.MainPostActions.RelayoutFromPar, 3);
  EXPECT_EQ(doc.MainPostActions.RelayoutFrom, 0) << "a page before the heading's";
}

// Writes down what the document tells it, one entry a notice.
class TRecordingWatcher final : public IDocWatcher {
 public:
  std::vector<std::string> heard;
  void OnRangeChanged(TDoc&, std::int32_t first, std::int32_t last) override {
    heard.push_back("Range " + std::to_string(first) + "-" + std::to_string(last));
  }
  void OnStructureChanged(TDoc&) override { heard.push_back("Structure"); }
  void OnStateChanged(TDoc&) override { heard.push_back("State"); }
  void OnSavePoint(TDoc& document) override {
    // Reads the state inside the notice, so the document must have changed it before telling
    // watchers.
    heard.push_back(document.Modified ? "Modified" : "Saved");
  }
  void OnClosing(TDoc&) override { heard.push_back("Closing"); }
};

// What an update after an operation tells the watchers follows from the
// notes the operation left: a range changed in place, a layout redone, or
// only the caret moved.
TEST_F(PostActionsFixture, WatchersHearWhatTheOperationChanged) {
  // No paragraph is placed on a page here, so the second case marks a paragraph without a page,
  // and that alone still counts as a structure change.
  MainPars(4);
  struct TCase {
    const char* name;
    // A plain function pointer, which is enough because the lambdas capture nothing.
    void (*note)(TDoc&);
    std::vector<std::string> heard;
  };
  const TCase cases[] = {
      {"in place",
       [](TDoc& d) { MakeParRange(d.MainPostActions.RepaintRange, 1, 0, 3); },
       {"Range 1-1", "State"}},
      {"laid out again", [](TDoc& d) { d.MarkRelayoutFrom(2); }, {"Structure", "State"}},
      {"caret only", [](TDoc& d) { d.MainPostActions.Caret = MakePos(3, 1); }, {"State"}},
  };
  for (const TCase& c : cases) {
    // A new watcher for each case starts with an empty record; it must be removed before the loop
    // body ends and destroys it.
    TRecordingWatcher watcher;
    doc.AddWatcher(watcher);
    c.note(doc);
    doc.UpdateAfterOperation();
    doc.RemoveWatcher(watcher);
    EXPECT_EQ(watcher.heard, c.heard) << c.name;
  }
}

TEST(DocWatchers, HearTheSavePointAndTheClosingUntilTheyLeave) {
  // Both watchers are declared outside the block so that they outlive the document, whose
  // destruction sends the closing notice.
  TRecordingWatcher staying;
  TRecordingWatcher leaving;
  {
    TDoc doc;
    doc.AddWatcher(staying);
    doc.AddWatcher(leaving);
    doc.SetModified(true);
    doc.SetModified(true);  // no change, no notice
    doc.RemoveWatcher(leaving);
    doc.SetModified(false);
    // Adding the same watcher twice is refused, so it cannot hear each notice double.
    EXPECT_THROW(doc.AddWatcher(staying), EInternalError);
  }
  const std::vector<std::string> all{"Modified", "State", "Saved", "State", "Closing"};
  EXPECT_EQ(staying.heard, all);
  const std::vector<std::string> untilLeft{"Modified", "State"};
  EXPECT_EQ(leaving.heard, untilLeft);
}

}  // namespace
}  // namespace qm
