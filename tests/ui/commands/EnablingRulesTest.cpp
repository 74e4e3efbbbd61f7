// The enabled rules of files and tools, view, windows and help and the valued
// commands, the read-only rule, and the reason stack of nested queries: each
// rule once enabled and once disabled, in a world built for the row.
#include <gtest/gtest.h>

#include "document/Sections.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "resources/CommandNames.h"
#include "ui/RuleWorld.h"

namespace qm::test {
namespace {

using W = TRuleWorld;

// A row holds a command number, a function that shapes a new world, and the answer expected there.
// nullptr expects the command to be enabled; a text expects it disabled with that reason, and
// kNoReason stands for a rule that refuses without giving a reason of its own. A new rule needs a
// row of both kinds, since a rule stuck on one answer would pass with one row.
TEST(EnablingRulesTest, FilesAndTools) {
  const TRuleCase cases[] = {
      {100, [](W& w) { w.NoDocument(); }, nullptr},
      {1503, [](W& w) { w.NoDocument(); }, nullptr},
      {810, [](W& w) { w.Plain(); }, kNoReason},
      {600, [](W& w) { w.Plain(); }, nullptr},
      {600, [](W& w) { w.NoDocument(); }, kNoDocument},
      {121, [](W& w) { w.Plain(); }, nullptr},
      {121, [](W& w) { w.DaderuVavi(); }, kDaderuVavi},
      {170, [](W& w) { w.context->deletableDocuments = 1; }, nullptr},
      {170, [](W& w) { w.Plain(); }, "no document is selected that can be deleted"},
      {180, [](W& w) { w.doc.Modified = true; }, nullptr},
      {180, [](W& w) { w.doc.SetFlag(kFlagNeverSaved, true); }, nullptr},
      {180, [](W& w) { w.Plain(); }, "the active document doesn't require saving"},
      {220,
       [](W& w) {
         // With the document list empty, the modified document can be reached through daderuVavi
         // alone. The row therefore fails if the rule for 220 walks just the list and forgets that
         // pointer.
         w.context->documents.clear();
         w.context->daderuVavi = &w.doc;
         w.doc.Modified = true;
       },
       nullptr},
      {220, [](W& w) { w.Plain(); }, "none of the open documents require saving"},
      {360, [](W& w) { w.Plain(); }, nullptr},
      {360, [](W& w) { w.context->mainWindowEnabled = false; }, kNoReason},
      {702, [](W& w) { w.Plain(); }, nullptr},
      {880, [](W& w) { w.SelectObject(); }, kObjects},
      {706, [](W& w) { w.Plain(); }, nullptr},
      {706, [](W& w) { w.FormatBrushOn(); }, kBrush},
      {811, [](W& w) { w.context->spelling.missingSpellcheckerDownloadable = true; }, nullptr},
      {811, [](W& w) { w.Plain(); }, kNoReason},
      {816, [](W& w) { w.context->spelling.wordMisspelt = true; }, nullptr},
      {816, [](W& w) { w.Plain(); }, "no misspelt word selected"},
      {828, [](W& w) { w.context->spelling.asYouType = true; }, nullptr},
      {828, [](W& w) { w.Plain(); }, kNoReason},
      {845, [](W& w) { w.Plain(); }, nullptr},
      {845, [](W& w) { w.context->printPreview = true; }, kPreview},
      {864,
       [](W& w) {
         // One run of four characters, selected from offset 0 to 4 of paragraph 0, so the
         // selection meets a single language.
         w.LanguageRuns({{1031, u"Wort"}});
         w.Sel(0, 0, 0, 4);
       },
       nullptr},
      {864,
       [](W& w) {
         // The same four selected characters now come from two runs, "ab" in 1033 and "cd" in
         // 1031. A rule that looked just at the start of the selection would wrongly find one
         // language here.
         w.LanguageRuns({{1033, u"ab"}, {1031, u"cd"}});
         w.Sel(0, 0, 0, 4);
       },
       "selection contains fragments associated with different languages"},
      {864, [](W& w) { w.Plain(); }, kNothingSelected},
      {1260, [](W& w) { w.doc.FileName = u"/home/a/letter.rtf"; }, nullptr},
      {1260, [](W& w) { w.Plain(); },
       "the active document is newly created, and doesn't have a corresponding file on a disk yet"},
      {1260,
       [](W& w) {
         // The row gives the document no FileName, so it is the open project that has to satisfy
         // 1260. The Plain() row above shows the refusal when neither is there.
         w.DaderuVavi();
         w.context->projectOpen = true;
       },
       nullptr},
      {1313, [](W& w) { w.context->projectOpen = true; }, nullptr},
      {1316, [](W& w) { w.Plain(); }, kNoReason},
      {1400, [](W& w) { w.context->writingTimes[&w.doc] = 60; }, nullptr},
      {1400, [](W& w) { w.Plain(); }, kNoReason},
      {1401, [](W& w) { w.context->writingDataStored = true; }, nullptr},
      {1401, [](W& w) { w.context->writingTimes[&w.doc] = 60; }, nullptr},
      {1401, [](W& w) { w.Plain(); }, kNoReason},
      {1420,
       [](W& w) {
         // The same document stands in the list twice. That is enough because the rule goes by the
         // number of entries and doesn't ask whether they differ; a rule that began to drop
         // duplicates would need a second real document here.
         w.context->documents = {&w.doc, &w.doc};
       },
       nullptr},
      {1420, [](W& w) { w.Plain(); }, kNoReason},
      {1421, [](W& w) { w.context->documentBarSelection = 2; }, nullptr},
      {1430, [](W& w) { w.context->documentBarSelection = 1; }, kNoReason},
  };
  ExpectRules(cases);
}

// Full Screen on, keeping only the given element.
void FullScreenKeeping(W& w, TScreenElement kept) {
  // Both fields are needed: the mask of kept elements matters to the rules while Full Screen is
  // on, and rows combine this with other settings by calling it first or last in their own
  // function.
  w.context->fullScreen.on = true;
  // The enumerator's value is the bit's position, so an element numbered 2 gives the mask 4.
  // Assignment, not |=, drops whatever was kept before, which makes a second call replace the
  // first. The mask is eight bits wide: an enumerator of 8 or more would be cut to 0 and nothing
  // would be kept.
  w.context->fullScreen.keptElements = static_cast<std::uint8_t>(1u << static_cast<int>(kept));
}

// ViewMode separates two kinds of rule here. 6020, 6065 and 8110 refuse mode 1 with
// kNotPrintLayout, while 6060 and 6171 accept mode 1 and refuse mode 2 with kWrapView. The Full
// Screen rows work in the same way: 6060 passes when the rulers are kept and fails when the
// toolbars are, and 6071 does the reverse, so a rule testing the wrong bit fails one of them.
TEST(EnablingRulesTest, View) {
  const TRuleCase cases[] = {
      {6000, [](W& w) { w.Plain(); }, nullptr},
      {6000, [](W& w) { w.context->printPreview = true; }, kPreview},
      {6020, [](W& w) { w.Plain(); }, nullptr},
      {6020, [](W& w) { w.doc.ViewMode = 1; }, kNotPrintLayout},
      {6060, [](W& w) { w.doc.ViewMode = 1; }, nullptr},
      {6060, [](W& w) { w.doc.ViewMode = 2; }, kWrapView},
      {6060, [](W& w) { FullScreenKeeping(w, TScreenElement::kRulers); }, nullptr},
      {6060, [](W& w) { FullScreenKeeping(w, TScreenElement::kToolbars); }, kFullScreen},
      {6065, [](W& w) { w.Plain(); }, nullptr},
      {6065, [](W& w) { w.doc.ViewMode = 1; }, kNotPrintLayout},
      {6071, [](W& w) { FullScreenKeeping(w, TScreenElement::kToolbars); }, nullptr},
      {6071, [](W& w) { FullScreenKeeping(w, TScreenElement::kRulers); }, kFullScreen},
      {6075,
       [](W& w) {
         // 6075 needs both flags. The row after it leaves toolbarBands out and expects a refusal,
         // while 6078 is content with the first flag alone.
         w.context->bars.toolbarsShownOrAutoHidden = true;
         w.context->bars.toolbarBands = true;
       },
       nullptr},
      {6075, [](W& w) { w.context->bars.toolbarsShownOrAutoHidden = true; }, kNoReason},
      {6078, [](W& w) { w.context->bars.toolbarsShownOrAutoHidden = true; }, nullptr},
      {6079, [](W& w) { w.Plain(); }, kNoReason},
      {6080, [](W& w) { ViewOf(w.doc).ZoomFit = 3; }, nullptr},
      {6080, [](W& w) { w.context->bars.pagesWiderThanWindow = true; }, nullptr},
      {6080, [](W& w) { w.Plain(); }, kNoReason},
      {6080, [](W& w) { ViewOf(w.doc).ZoomFit = 1; }, kNoReason},
      {6080, [](W& w) { w.doc.ViewMode = 2; }, kWrapView},
      {6081, [](W& w) { w.Plain(); }, nullptr},
      {6081, [](W& w) { FullScreenKeeping(w, TScreenElement::kRulers); }, kFullScreen},
      {6100, [](W& w) { w.Plain(); }, nullptr},
      {6100, [](W& w) { w.context->bars.documentBarHidesWithOneDocument = true; }, kNoReason},
      {6100,
       [](W& w) {
         // The mask keeps just the rulers, so Full Screen alone would refuse 6100 with
         // kFullScreen, as the next row shows. An embedded document bar lifts that refusal.
         FullScreenKeeping(w, TScreenElement::kRulers);
         w.context->bars.documentBarEmbedded = true;
       },
       nullptr},
      {6100, [](W& w) { FullScreenKeeping(w, TScreenElement::kRulers); }, kFullScreen},
      {6120, [](W& w) { w.context->bars.documentBarShown = true; }, nullptr},
      {6120, [](W& w) { w.Plain(); }, kNoReason},
      {6133,
       [](W& w) {
         // A shown bar isn't enough for 6133: the row below shows the bar, leaves its direction as
         // the world made it, and is refused. Turning documentBarHorizontal off is what enables
         // the command.
         w.context->bars.documentBarShown = true;
         w.context->bars.documentBarHorizontal = false;
       },
       nullptr},
      {6133, [](W& w) { w.context->bars.documentBarShown = true; }, kNoReason},
      {6134,
       [](W& w) {
         // 6134 depends on the single row in the way 6133 depends on the direction; with the bar
         // merely shown it is refused.
         w.context->bars.documentBarShown = true;
         w.context->bars.documentBarSingleRow = true;
       },
       nullptr},
      {6134, [](W& w) { w.context->bars.documentBarShown = true; }, kNoReason},
      {6135,
       [](W& w) {
         // This is the world that enables 6133 above, and it must disable 6135, so the two rules
         // can't be exchanged unnoticed.
         w.context->bars.documentBarShown = true;
         w.context->bars.documentBarHorizontal = false;
       },
       kNoReason},
      {6140, [](W& w) { w.NoDocument(); }, nullptr},
      {6140, [](W& w) { w.context->bars.statusBarBlinking = true; }, kNoReason},
      {6140, [](W& w) { FullScreenKeeping(w, TScreenElement::kRulers); }, kFullScreen},
      {6170, [](W& w) { w.Plain(); }, nullptr},
      {6172, [](W& w) { w.doc.ViewMode = 2; }, kNotPrintLayout},
      {6171, [](W& w) { w.doc.ViewMode = 1; }, nullptr},
      {6171, [](W& w) { w.doc.ViewMode = 2; }, kWrapView},
      {6400, [](W& w) { w.NoDocument(); }, nullptr},
      {8142, [](W& w) { w.NoDocument(); }, nullptr},
      {6500, [](W& w) { w.Plain(); }, nullptr},
      {6500, [](W& w) { FullScreenKeeping(w, TScreenElement::kToolbars); }, kFullScreen},
      {6511, [](W& w) { w.context->panels.shownOnBothSides = true; }, nullptr},
      {6511, [](W& w) { w.Plain(); }, kNoReason},
      {6550,
       [](W& w) {
         // levelSetting has to be raised as well: the next row has headings listed but keeps the
         // world's own setting, and 6550 is refused.
         w.context->documentMap.listsHeadings = true;
         w.context->documentMap.levelSetting = 1;
       },
       nullptr},
      {6550, [](W& w) { w.context->documentMap.listsHeadings = true; }, kNoReason},
      {6580,
       [](W& w) {
         // A shown map and listed headings are both required. The rows below take the headings
         // away and get a reason that names the heading styles searched for.
         w.context->documentMap.shown = true;
         w.context->documentMap.listsHeadings = true;
       },
       nullptr},
      {6570, [](W& w) { w.Plain(); }, kNoReason},
      {6580, [](W& w) { w.context->documentMap.shown = true; },
       "the document contains no paragraphs associated with the \"Heading 1\" style"},
      {6575,
       [](W& w) {
         // levelSetting counts from zero, and the reason's wording follows it. Left alone it names
         // "Heading 1", a setting of 1 names "Heading 1" or "Heading 2", and a setting of 2 names
         // the range "Heading 1".."Heading 3".
         w.context->documentMap.shown = true;
         w.context->documentMap.levelSetting = 1;
       },
       "the document contains no paragraphs associated with the \"Heading 1\" or \"Heading 2\" "
       "style"},
      {6580,
       [](W& w) {
         // A setting of 2 covers three levels, and from there on the text gives the two ends of
         // the range in place of a list.
         w.context->documentMap.shown = true;
         w.context->documentMap.levelSetting = 2;
       },
       "the document contains no paragraphs associated with the \"Heading 1\"..\"Heading 3\" "
       "style"},
      {6582,
       [](W& w) {
         // The map's state is filled by position, so a member added or moved in that struct
         // silently changes what these rows mean.
         w.context->documentMap = {true, true, 0, true, false};
       },
       nullptr},
      {6582,
       [](W& w) {
         // Compared with the row before, the last two flags have changed places, and that alone
         // turns the enabled promotion into a refusal at level 1.
         w.context->documentMap = {true, true, 0, false, true};
       },
       "some of the selected headings are of level 1, and can't be promoted even further"},
      {6583,
       [](W& w) {
         // The third value counts levels from zero while the text counts from one: 3 here is the
         // "level 4" of the reason.
         w.context->documentMap = {true, true, 3, true, false};
       },
       "some of the selected headings are of level 4, and can't be demoted even further"},
      {7350, [](W& w) { w.EditHeader(); }, nullptr},
      {7350, [](W& w) { w.Plain(); }, "no header/footer selected"},
      {7340, [](W& w) { w.EditHeader(); },
       "the active header/footer is the first header/footer in the document"},
      {8050,
       [](W& w) {
         // 8050 wants a selection that isn't wholly in view. The two refusals that follow take
         // away one condition at a time: Plain() has no selection, and PlainSelected() alone has
         // one that is fully visible.
         w.PlainSelected();
         w.context->selectionFullyVisible = false;
       },
       nullptr},
      {8050, [](W& w) { w.Plain(); }, kNothingSelected},
      {8050, [](W& w) { w.PlainSelected(); },
       "all items of the current selection are visible in the document window"},
      {8101, [](W& w) { w.Plain(); }, nullptr},
      {8120, [](W& w) { w.context->printPreview = true; }, kPreview},
      {8110, [](W& w) { w.Plain(); }, nullptr},
      {8110, [](W& w) { w.doc.ViewMode = 1; }, kNotPrintLayout},
      {8122, [](W& w) { w.context->spotlight = true; }, nullptr},
      {8122, [](W& w) { w.Plain(); }, "the Spotlight mode is off"},
      {8128, [](W& w) { w.context->splitView = true; }, nullptr},
      {8133, [](W& w) { w.Plain(); }, "the Split view is off"},
      {8139, [](W& w) { w.context->systemTheme = true; }, nullptr},
      {8139, [](W& w) { w.Plain(); }, kNoReason},
      {7200, [](W& w) { w.Plain(); }, nullptr},
      {7200, [](W& w) { w.NoDocument(); }, kNoDocument},
  };
  ExpectRules(cases);
}

// "Same as previous" needs the header being edited to belong to a section
// after the first: two sections on two pages, the second page's header.
TEST(EnablingRulesTest, SameAsPreviousNeedsALaterSection) {
  W w;
  // The section end has to come before the second paragraph, since the text after it is what makes
  // the later section whose header can follow a previous one.
  w.SectionEnd(u"first section", 2);
  w.P(u"second section");
  w.EditHeader();
  // Pages are laid out before they are counted. PageCount is used below to find the second
  // section's page, so an unfinished layout could yield too small a number.
  CompletePagination(w.doc);
  // This must stop the test: with a single page, PageCount - 1 would be 0, and the two halves
  // below would ask opposite answers of the same page.
  ASSERT_GE(PageCount(w.doc), 2);
  // EditedPage counts from zero, so with two pages this is 1, the page of the second section.
  w.doc.EditedPage = PageCount(w.doc) - 1;
  EXPECT_TRUE(IsCommandEnabled(7340));
  // Moving the edited page back is the sole change between the two queries, which shows that the
  // rule looks the section up again and doesn't keep its first answer.
  w.doc.EditedPage = 0;
  EXPECT_FALSE(IsCommandEnabled(7340));
}

TEST(EnablingRulesTest, WindowsHelpAndValuedCommands) {
  // Some commands carry a number in their identifier. With the one document of Plain(), 90105
  // finds its document and 90106, the next number, finds none. The pair 209050 and 209150 shows
  // that an active Format Brush blocks some valued commands and leaves others enabled.
  const TRuleCase cases[] = {
      {90060, [](W& w) { w.context->windows.someNotMinimized = true; }, nullptr},
      {90060, [](W& w) { w.Plain(); }, "there are no document windows to minimize"},
      {90080, [](W& w) { w.context->windows.minimizedByMinimizeAll = true; }, nullptr},
      {90080, [](W& w) { w.Plain(); },
       "there are no document windows previously minimized by the \"Minimize all\" command"},
      {90105, [](W& w) { w.Plain(); }, nullptr},
      {90106, [](W& w) { w.Plain(); }, "there is no open document associated with this number"},
      {90161, [](W& w) { w.Plain(); }, nullptr},
      {90160, [](W& w) { w.Plain(); }, kNoReason},
      {90400,
       [](W& w) {
         // Two entries for one document satisfy the rule for 90400, which counts the list and
         // doesn't compare its members.
         w.context->documents = {&w.doc, &w.doc};
       },
       nullptr},
      {90400, [](W& w) { w.Plain(); }, "you do not have at least two open documents"},
      {90400, [](W& w) { w.NoDocument(); }, kNoDocument},
      {90000, [](W& w) { w.NoDocument(); }, kNoDocument},
      {101220, [](W& w) { w.NoDocument(); }, nullptr},
      {200600, [](W& w) { w.NoDocument(); }, nullptr},
      {203600, [](W& w) { w.Plain(); }, nullptr},
      {204000, [](W& w) { w.SelectObject(); }, kObjects},
      {206100, [](W& w) { w.Plain(); }, nullptr},
      {206100, [](W& w) { w.NoDocument(); }, kNoDocument},
      {212100, [](W& w) { w.Plain(); }, nullptr},
      {212100,
       [](W& w) {
         // The caret must stand in paragraph 3, a row end of this table. In the ordinary text of
         // Plain() the same command is enabled.
         w.Table();
         w.Caret(3, 0);
       },
       kRowEnds},
      {209150, [](W& w) { w.FormatBrushOn(); }, kBrush},
      {209050, [](W& w) { w.FormatBrushOn(); }, nullptr},
      {215100, [](W& w) { w.SelectObject(); }, kObjects},
      {215100, [](W& w) { w.Plain(); }, nullptr},
      {150100, [](W& w) { w.Plain(); }, kNoReason},
      {150101, [](W& w) { w.Plain(); }, kNoReason},
      {150230, [](W& w) { w.NoDocument(); }, nullptr},
  };
  ExpectRules(cases);
}

TEST(EnablingRulesTest, ReadOnlyDocuments) {
  const TRuleCase cases[] = {
      // Copy only reads the document; Paste and Document properties change it.
      {3340,
       [](W& w) {
         w.ReadOnly();
         w.PlainSelected();
       },
       nullptr},
      {3360,
       [](W& w) {
         // The clipboard needs text here. Without it Paste would be refused for its empty
         // clipboard before the read-only rule had its say, as the last row of this table shows.
         w.ReadOnly();
         w.ClipboardText();
       },
       kReadOnly},
      {3360, [](W& w) { w.ClipboardText(); }, nullptr},
      {240, [](W& w) { w.ReadOnly(); }, kReadOnly},
      {240, [](W& w) { w.Plain(); }, nullptr},
      {600, [](W& w) { w.ReadOnly(); }, nullptr},
      {3000, [](W& w) { w.ReadOnly(); }, kReadOnly},
      {9080, [](W& w) { w.ReadOnly(); }, kReadOnly},
      {17001, [](W& w) { w.ReadOnly(); }, nullptr},
      {203600, [](W& w) { w.ReadOnly(); }, nullptr},
      {209050, [](W& w) { w.ReadOnly(); }, kReadOnly},
      {6000, [](W& w) { w.ReadOnly(); }, nullptr},
      {6570,
       [](W& w) {
         // The map is filled so that the rule of 6570 has no objection of its own; otherwise its
         // own refusal would come first and kReadOnly would not be reached.
         w.ReadOnly();
         w.context->documentMap = {true, true, 0, true, true};
       },
       kReadOnly},
      // A rule's own reason comes first.
      {3360, [](W& w) { w.ReadOnly(); },
       "the clipboard contains no data in any of the supported formats"},
  };
  ExpectRules(cases);
}

// A rule that asks about another command must not overwrite its own query's
// reason: 6078 asks whether 6071 is enabled, which Full Screen disables with
// reason 25, and then fails without a reason of its own.
TEST(EnablingRulesTest, ANestedQueryKeepsTheOuterReason) {
  W w;
  // Outside Full Screen this flag alone enables 6078, so the refusal below can come just from the
  // nested question about 6071.
  w.context->bars.toolbarsShownOrAutoHidden = true;
  FullScreenKeeping(w, TScreenElement::kRulers);
  EXPECT_FALSE(IsCommandEnabled(6071));
  // This confirms that the inner query really leaves 25 when asked directly. Without that, the
  // next check could pass although nothing had been there to leak.
  EXPECT_EQ(DisabledReason(), 25);
  EXPECT_FALSE(IsCommandEnabled(6078));
  // A document is open, so this value doesn't describe the world; it is what a query reports when
  // its rule fails without setting a reason. A 25 here would mean that the nested query had
  // written into the outer one's place.
  EXPECT_EQ(DisabledReason(), kReasonNoDocument);
  // A further query with a reason of its own shows that the nesting was fully undone: its answer
  // isn't hidden by anything left over from 6078.
  EXPECT_FALSE(IsCommandEnabled(3340));
  EXPECT_EQ(DisabledReasonText(), kNothingSelected);
}

// The states and reasons of every command, in order.
std::vector<std::pair<bool, std::uint8_t>> AllStates() {
  std::vector<std::pair<bool, std::uint8_t>> states;
  for (const TNameEntry& command : CommandCaptionTable()) {
    const bool enabled = IsCommandEnabled(command.id);
    // DisabledReason() belongs to the latest query, so it is read before the next command is
    // asked. Enabled commands get 0 in its place, which keeps a leftover reason from making two
    // equal lists differ.
    states.emplace_back(enabled, enabled ? 0 : DisabledReason());
  }
  return states;
}

// An update computes each selection condition once; the answers must be the
// ones that computing them afresh for every query gives.
TEST(EnablingRulesTest, TheConditionCacheChangesNoAnswer) {
  // Functions without captures convert to plain pointers, which lets one array hold them. The
  // worlds differ in what is selected: plain text, cells across table rows, a whole footnote
  // paragraph, and a bare caret at a row end.
  void (*const worlds[])(W&) = {
      [](W& w) { w.PlainSelected(); },
      [](W& w) {
        w.Table();
        w.Sel(0, 2, 5, 1);
      },
      [](W& w) {
        w.NoteDoc();
        // Footnote text shares the document's paragraph numbering, so its first paragraph has to
        // be looked up and can't be written as a constant.
        const std::int32_t note = w.doc.StoryStart(kStoryFootnotes);
        w.Sel(note, 0, note, w.doc.Par(note).length);
      },
      [](W& w) {
        w.Table();
        w.Caret(3, 0);
      },
  };
  for (const auto build : worlds) {
    W w;
    build(w);
    // These answers are taken before the scope below opens. Taken inside it, they would come from
    // the cache too, and the comparison would prove nothing.
    const auto fresh = AllStates();
    // The scope lasts to the end of the loop body and, being declared after the world, ends before
    // it. No stored condition is therefore carried into the next world.
    TConditionCacheScope update;
    // The first pass fills the cache as it goes and the second finds it filled, so both a wrong
    // value stored and a wrong value read back would show.
    EXPECT_EQ(AllStates(), fresh);
    EXPECT_EQ(AllStates(), fresh);
  }
}

TEST(EnablingRulesTest, EveryReasonHasItsText) {
  W w;
  // Reason 66 quotes the highlighted style, so it needs a name to put into its text.
  w.context->panels.highlightedStyle = u"Quote";
  // Reasons above 111 belong to the program tools, one for each, so the last valid number is 111 +
  // kProgramToolCount. The numbers are passed as eight bits: should the count grow past 143, the
  // check of 112 + kProgramToolCount would wrap round to reason 0 and no longer lie beyond the
  // end.
  for (int reason = 0; reason <= 111 + kProgramToolCount; ++reason) {
    const std::string text = ReasonText(static_cast<std::uint8_t>(reason));
    EXPECT_FALSE(text.empty()) << reason;
    // A percent sign left in the text would be a placeholder that nothing had filled.
    EXPECT_EQ(text.find('%'), std::string::npos) << reason;
  }
  EXPECT_EQ(ReasonText(110), kReadOnly);
  EXPECT_EQ(ReasonText(111), "the table contains vertically merged cells");
  EXPECT_EQ(ReasonText(66), "the \"Quote\" style is the default style and cannot be deleted");
  // The first number past the tools has no text, which fixes the upper end of the range checked by
  // the loop.
  EXPECT_EQ(ReasonText(112 + kProgramToolCount), "");
}

}  // namespace
}  // namespace qm::test
