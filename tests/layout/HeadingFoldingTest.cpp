// Folding of headings: which headings fold, the runs they hide, unfolding
// for a fragment, and a folded document that paginates like a copy without
// its hidden paragraphs.
#include "layout/HeadingFolding.h"

#include <gtest/gtest.h>

#include "core/AttrAccess.h"
#include "core/FontManager.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "layout/LineBreaking.h"
#include "layout/Pagination.h"
#include "layout/SelectionServices.h"
#include "layout/StoryRanges.h"
#include "platform/fonts/FontCoverage.h"
#include "platform/fonts/FontFaces.h"
#include "support/ExternalTools.h"
#include "support/PlainDocument.h"

namespace qm {
namespace {

// Routes the selection services to the folding functions for each test. The services are shared by
// the process, so the saved set is put back afterwards.
class HeadingFoldingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SelectionServices();
    // Starts from a copy so that the services not replaced here keep working.
    TSelectionServices services = saved_;
    services.collapsedHeadingOf = CollapsedHeadingOf;
    services.expandHeading = ExpandHeading;
    services.collapsedRanges = CollapsedRuns;
    SetSelectionServices(services);
  }
  void TearDown() override { SetSelectionServices(saved_); }

  // Outline levels of paragraphs 1.. ("9" body text); a "+" after a level
  // folds that heading.
  static void Outline(TDoc& document, const std::string& levels) {
    // Paragraph 0 keeps its format, because the index is raised before a level is set. "0+ 9"
    // makes paragraph 1 a folded heading of level 0 and paragraph 2 body text.
    std::int32_t p = 0;
    for (const char c : levels) {
      if (c == ' ') continue;
      if (c == '+') {
        SetAttr(document.Par(p).format, kParCollapsed, 1);
        continue;
      }
      // A new document has one paragraph, so paragraphs are appended as the outline outgrows it.
      if (++p >= document.ParCount()) document.AppendPar().AppendText(u"text");
      SetAttr(document.Par(p).format, kParOutlineLevel, c - '0');
    }
    // The attributes were written straight into the formats, so the collapsed ranges must be
    // marked as out of date by hand.
    document.SetFlag(kFlagCollapsedRangesDirty, true);
  }

  static std::string Runs(TDoc& document) {
    std::string out;
    // Called for its effect, not its result: it brings the range list up to date before the list
    // is read.
    CollapsedRangeCount(document);
    for (const auto& [first, last] : document.CollapsedRangeList)
      out += std::to_string(first) + "-" + std::to_string(last) + " ";
    return out;
  }

  TSelectionServices saved_;
};

TEST_F(HeadingFoldingTest, FoldedHeadingsHideWhatLiesUnderThem) {
  struct TCase {
    const char* outline;
    const char* runs;
  };
  // A run starts after the folded heading and ends before the next heading of the same or a higher
  // rank. In "0+ 9 1+ 9 0 9" paragraph 5 has level 0 again, so paragraphs 2 to 4 are hidden.
  const TCase cases[] = {
      {"0+ 9 9 0 9", "2-3 "}, {"0+ 9 1+ 9 0 9", "2-4 "},  // a fold inside a fold adds nothing
      {"0 1+ 9 1 9", "3-3 "}, {"0+ 1 2 1 9", "2-5 "},     // to the end of the main text
      {"1+ 0 9", ""},                                     // nothing deeper follows
      {"9+ 9 9", ""},                                     // body text does not fold
  };
  for (const TCase& c : cases) {
    TDoc doc(true);
    Outline(doc, c.outline);
    EXPECT_EQ(Runs(doc), c.runs) << c.outline;
  }

  TDoc doc(true);
  Outline(doc, "0 9 1 2 9");
  // None of these headings is folded: being collapsible depends on the level and on what follows,
  // not on the current state.
  const std::vector<bool> collapsible = {true, false, true, true, false};
  for (std::int32_t p = 1; p <= 5; ++p)
    EXPECT_EQ(IsCollapsibleHeading(doc, p), collapsible[static_cast<std::size_t>(p - 1)]) << p;

  TDoc windowless;
  Outline(windowless, "0+ 9 9");
  EXPECT_EQ(CollapsedRangeOf(windowless, 2).first, kNone) << "only a shown document folds";
}

TEST_F(HeadingFoldingTest, HiddenParagraphsUnfoldForAFragmentAndTheCaretSkipsThem) {
  TDoc doc(true);
  Outline(doc, "0+ 9 1+ 9 0 9");
  // The outermost fold is reported: paragraph 4 also lies under the folded heading 3, but heading
  // 1 hides both.
  EXPECT_EQ(CollapsedHeadingOf(doc, 4), 1);
  EXPECT_TRUE(IsHiddenPar(doc, 3));
  EXPECT_EQ(PrevVisiblePar(doc, 4), 1);
  EXPECT_EQ(NextVisiblePar(doc, 2), 5);

  TCompoundFragment fragment;
  fragment.SetRange(4, 0, 4, 2);
  // True means that something was opened; the second call finds nothing left to open and returns
  // false.
  EXPECT_TRUE(ExpandForFragment(doc, fragment));
  EXPECT_EQ(CollapsedHeadingOf(doc, 4), kNone) << "both folds above it opened";
  EXPECT_EQ(Runs(doc), "");
  EXPECT_FALSE(ExpandForFragment(doc, fragment));

  // Folding heading 1 again hides 2 to 4, the same run as at first, though heading 3 is now open.
  ToggleCollapsed(doc, MakePos(1, 0));
  EXPECT_EQ(Runs(doc), "2-4 ");
  ToggleCollapsed(doc, MakePos(1, 0));
  EXPECT_EQ(Runs(doc), "");
}

TEST_F(HeadingFoldingTest, FoldedDocumentPaginatesLikeACopyWithoutItsHiddenParagraphs) {
  if (!platform::IsFamilyInstalled("Liberation Serif"))
    SKIP_WITHOUT_TOOL() << "Liberation Serif is not installed (fonts-liberation2)";
  // Makes sure the shared font manager exists before the real line breaker measures text.
  FontManager();
  ILineBreaker* previous = SetLineBreaker(&TheLineBreaker());
  constexpr int kParagraphs = 200;
  constexpr std::int32_t kHeading = 20, kNextHeading = 150;

  TDoc folded(true);
  testing::FillPlainDocument(folded, kParagraphs);
  SetAttr(folded.Par(kHeading).format, kParOutlineLevel, 0);
  SetAttr(folded.Par(kHeading).format, kParCollapsed, 1);
  // A heading of the same level ends the fold, so paragraphs 21 to 149 are hidden, 129 in all.
  SetAttr(folded.Par(kNextHeading).format, kParOutlineLevel, 0);
  folded.SetFlag(kFlagCollapsedRangesDirty, true);
  ASSERT_EQ(CollapsedHeadingOf(folded, kHeading + 1), kHeading);
  Paginate(folded, 0, 0x7FFFFFFF);

  TDoc copy(true);
  testing::FillPlainDocument(copy, kParagraphs);
  // Takes out the same 129 paragraphs. Erasing them directly leaves the story length and the
  // cached indices behind, so both are set again before paginating.
  copy.Pars.erase(copy.Pars.begin() + kHeading + 1, copy.Pars.begin() + kNextHeading);
  copy.StoryLen[kStoryMain] = copy.ParCount();
  for (std::int32_t p = 0; p < copy.ParCount(); ++p) copy.Par(p).cachedIndex = p;
  Paginate(copy, 0, 0x7FFFFFFF);

  EXPECT_EQ(PageCount(folded), PageCount(copy));
  // Equal counts alone would not show that the hidden paragraphs take no room; the small bound
  // does.
  EXPECT_LT(PageCount(folded), 10);
  for (std::int32_t p = kHeading + 1; p < kNextHeading; ++p)
    ASSERT_TRUE(folded.Par(p).lines.empty()) << "hidden paragraph " << p << " took lines";
  SetLineBreaker(previous);
}

}  // namespace
}  // namespace qm
