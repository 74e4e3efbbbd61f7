/*
 * Tests the commands that open and close header and footer editing and that put page numbers into
 * footers, running them on a small document built in memory. The fixture wraps the toggle call and
 * reads back an object's text, its alignment and the number of page fields. Most checks compare
 * text dumps of the document taken before and after a command, an undo or a redo. Dialog answers
 * are scripted, and callbacks installed by one test are put back at its end because they outlive
 * the document.
 */
#include "editing/HeaderFooterEditing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TabStops.h"
#include "document/FieldPlaces.h"
#include "editing/EditingTestSupport.h"
#include "layout/LinePainting.h"
#include "layout/Pages.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

using qm::testing::TScriptedUserInterfaceScope;

class HeaderFooterEditing : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    // ViewOptions() hands out shared state that a test below changes, so each test starts from the
    // defaults.
    ViewOptions() = TDisplayOptions{};
  }

  // The same call leaves when editing is already open, so calls must alternate; the tests spell
  // out the leaving call to keep the two apart.
  void Enter() { ToggleHeaderFooter(doc, nullptr, 0, nullptr); }

  // The text of the object's paragraphs, "|" between them.
  std::string ObjectText(const TField* object) {
    // Edits can shift paragraphs, so the stored places are refreshed before start and end are used
    // as indexes.
    RefreshObjectPlaces(doc);
    std::string out;
    for (std::int32_t p = object->start.paragraph; p <= object->end.paragraph; ++p) {
      out += (p > object->start.paragraph ? "|" : "") + Show(p);
    }
    return out;
  }

  std::int32_t AlignmentOf(const TField* object) {
    RefreshObjectPlaces(doc);
    // The format is resolved first, so that the alignment read from it is up to date.
    doc.Par(object->start.paragraph).ResolveFormats();
    return GetAttr(doc.Par(object->start.paragraph).format, kParAlignment);
  }

  std::int32_t PageFieldCount() {
    std::int32_t count = 0;
    for (const auto& field : doc.Fields) {
      // The comparison adds 1 or 0, and fields are counted over the whole document, not just one
      // footer.
      count += field->kind == kFieldField && field->fieldType == kFieldTypePage;
    }
    return count;
  }
};

TEST_F(HeaderFooterEditing, FirstEntryGivesTheFirstSectionSixObjectsInOneStep) {
  P(u"one");
  P(u"two");
  // A position other than the start of the document shows that leaving really restores the caret.
  doc.Caret = MakePos(1, 2);
  const std::string before = Dump();
  Enter();
  ASSERT_NE(doc.EditedHeaderFooter, nullptr);
  TSection& section = *doc.Sections.front();
  for (int slot = 0; slot < kHeaderFooterSlots; ++slot) {
    ASSERT_NE(section.HeaderFooter(slot), nullptr) << slot;
    const int style =
        GetAttr(doc.Par(section.HeaderFooter(slot)->start.paragraph).format, kParStyle);
    const bool header = slot == kEvenHeader || slot == kDefaultHeader || slot == kFirstHeader;
    EXPECT_EQ(doc.Styles[style].identifier, header ? kStyleHeader : kStyleFooter) << slot;
  }
  // The length counts paragraphs: six new objects with one paragraph each.
  EXPECT_EQ(doc.StoryLen[kStoryHeadersFooters], 6);
  // This has to be an assertion that stops the test, since back() on an empty list is undefined.
  ASSERT_EQ(doc.UndoList.size(), 1u);
  EXPECT_EQ(doc.UndoList.back()->Kind, kOpHeaderFooter);
  // The header styles come with stops at half and the whole text width.
  const TStyle& header = doc.Styles[doc.Styles.IndexOfId(kStyleHeader)];
  const std::int32_t width = TextWidthOf(section.pageSetup);
  // The style holds only a key to its tab stops; the shared manager turns it into the table.
  const TTabTable& tabs = SharedTabManager().Table(GetAttr(header.parFormat, kParTabTable));
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(TabPosition(tabs[0]), width / 2);
  EXPECT_EQ(TabPosition(tabs[1]), width);

  // Editing the header dims the body, not the headers; the option turns it off.
  EXPECT_TRUE(IsParDimmed(doc, doc.Par(0)));
  EXPECT_FALSE(IsParDimmed(doc, doc.Par(doc.StoryStart(kStoryHeadersFooters))));
  ViewOptions().dimInactiveHeadersFooters = false;
  EXPECT_FALSE(IsParDimmed(doc, doc.Par(0)));
  ViewOptions().dimInactiveHeadersFooters = true;

  // Leaving returns the caret; entering again creates nothing.
  ToggleHeaderFooter(doc, nullptr, 0, nullptr);
  EXPECT_EQ(doc.EditedHeaderFooter, nullptr);
  EXPECT_EQ(doc.Caret.paragraph, 1);
  EXPECT_EQ(doc.Caret.offset, 2);
  EXPECT_FALSE(IsParDimmed(doc, doc.Par(0)));
  // Taken after leaving, this dump holds the six new objects and serves as the expected state for
  // both re-entry and redo.
  const std::string entered = Dump();
  Enter();
  EXPECT_EQ(doc.UndoList.size(), 1u);
  ToggleHeaderFooter(doc, nullptr, 0, nullptr);
  EXPECT_EQ(Dump(), entered);

  doc.Undo();
  EXPECT_EQ(Dump(), before);
  doc.Redo();
  EXPECT_EQ(Dump(), entered);
}

TEST_F(HeaderFooterEditing, EnteringKeepsExistingObjectsAndAddsTheMissingOnes) {
  P(u"body");
  TField* own = Header(*doc.Sections.front(), kDefaultHeader, u"head");
  const std::string before = Dump();
  Enter();
  EXPECT_EQ(doc.Sections.front()->HeaderFooter(kDefaultHeader), own);
  EXPECT_EQ(ObjectText(own), "[0head¶]0");
  // One existing paragraph plus five added ones; undo must then remove just those five and keep
  // "head".
  EXPECT_EQ(doc.StoryLen[kStoryHeadersFooters], 6);
  ToggleHeaderFooter(doc, nullptr, 0, nullptr);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(HeaderFooterEditing, EnteringClosesNavigationAndLeavingRestartsTheSpellScan) {
  P(u"body");
  std::vector<std::string> calls;
  SetHeaderFooterServices({[&] { calls.push_back("close windows"); },
                           [&](TDoc&) { calls.push_back("forget go back"); }});
  TUndoServices undo = UndoServices();
  // The copy is taken before the spell callback is replaced, because the test's lambda refers to
  // the local list and must not stay installed after it.
  const TUndoServices saved = undo;
  undo.restartSpellScan = [&](TDoc&) { calls.push_back("spell"); };
  SetUndoServices(undo);
  // The first entry's new objects restart the scan as every edit does.
  Enter();
  ToggleHeaderFooter(doc, nullptr, 0, nullptr);
  calls.clear();
  Enter();
  const std::vector<std::string> entering{"close windows", "forget go back", "spell"};
  EXPECT_EQ(calls, entering);
  calls.clear();
  ToggleHeaderFooter(doc, nullptr, 0, nullptr);
  EXPECT_EQ(calls, std::vector<std::string>{"spell"});
  SetUndoServices(saved);
  SetHeaderFooterServices({});
}

// One row of the page number test: the scripted dialog answer, followed by the alignments,
// first-footer result and page setup flags expected in the first section.
struct TNumbersCase {
  const char* name;
  TPageNumberSettings settings;
  std::int32_t defaultAlignment, evenAlignment;
  bool firstNumbered;
  std::int8_t facingPages, titlePage;
};

class PageNumbers : public HeaderFooterEditing,
                    public ::testing::WithParamInterface<TNumbersCase> {};

TEST_P(PageNumbers, GoIntoEveryFooterOfTheSideAsOneUndoStep) {
  const TNumbersCase& c = GetParam();
  TSection& first = SectionEnd(u"one");
  P(u"two");
  TSection& second = *doc.Sections.back();
  // The second section starts with an empty default footer while the first has none, so both
  // reused and newly made footers are covered.
  TField* secondFooter = Header(second, kDefaultFooter, u"");
  const std::string before = Dump();
  TScriptedUserInterfaceScope ui;
  ui->pageNumberChoices.push_back(c.settings);
  ASSERT_TRUE(InsertPageNumbers(doc));

  for (TField* object : {first.HeaderFooter(kDefaultFooter), secondFooter}) {
    // Equal first and last positions mean the digit is not repeated within the footer.
    EXPECT_EQ(ObjectText(object).find("1"), ObjectText(object).rfind("1")) << ObjectText(object);
    EXPECT_EQ(AlignmentOf(object), c.defaultAlignment);
  }
  EXPECT_EQ(AlignmentOf(first.HeaderFooter(kEvenFooter)), c.evenAlignment);
  const bool firstHasNumber =
      ObjectText(first.HeaderFooter(kFirstFooter)).find('1') != std::string::npos;
  EXPECT_EQ(firstHasNumber, c.firstNumbered);
  // The three are the default footers of both sections and the even footer of the first;
  // RightOnEveryPage adds the first-page footer, giving four.
  EXPECT_EQ(PageFieldCount(), 3 + (c.firstNumbered ? 1 : 0));
  EXPECT_EQ(first.pageSetup.facingPages, c.facingPages);
  EXPECT_EQ(first.pageSetup.titlePage, c.titlePage);
  EXPECT_TRUE(ui->asked.empty());

  // One undo takes the page numbers, the page setup and the new objects back.
  ToggleHeaderFooter(doc, nullptr, 0, nullptr);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

// Outside expects alignment 2 on default and 0 on even footers, and Inside swaps them. The
// first-page footer gets a number only in the last row, though Outside and Inside pass true as
// well; titlePage is 1 only where that setting is false.
const TNumbersCase kNumbersCases[] = {
    {"BottomCentredNotOnTheFirstPage", {1, 1, false}, 1, 1, false, 0, 1},
    {"Outside", {1, 4, true}, 2, 0, false, 1, 0},
    {"Inside", {1, 3, true}, 0, 2, false, 1, 0},
    {"RightOnEveryPage", {1, 2, true}, 2, 2, true, 0, 0},
};
// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// hence the plain case names.
INSTANTIATE_TEST_SUITE_P(Cases, PageNumbers, ::testing::ValuesIn(kNumbersCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(HeaderFooterEditing, PageNumbersAreRefusedBesideOtherFooterText) {
  P(u"body");
  Header(*doc.Sections.front(), kDefaultFooter, u"Confidential");
  const std::string before = Dump();
  TScriptedUserInterfaceScope ui;
  ui->pageNumberChoices.push_back({1, 1, false});
  EXPECT_FALSE(InsertPageNumbers(doc));
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, kNonEmptyHeadersMessage);
  EXPECT_EQ(Dump(), before);
  // A refusal must leave no undo step and none of the missing header and footer objects behind.
  EXPECT_TRUE(doc.UndoList.empty());

  // A cancelled dialog changes nothing either.
  EXPECT_FALSE(InsertPageNumbers(doc));
  EXPECT_EQ(Dump(), before);
}

}  // namespace
}  // namespace qm::test
