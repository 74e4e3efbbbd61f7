// The map of headings over a document: what it lists, the walks it costs,
// and restructuring through it: sections moved before a heading and levels
// changed, each one step that one Undo takes back, none when nothing
// changes or the document is read-only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "document/DocMapItems.h"
#include "editing/DocumentMapEditing.h"
#include "editing/EditingTestSupport.h"
#include "editing/StyleImport.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "layout/CaretAndScroll.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

class DocumentMapEditing : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    if (doc.Styles.Count() == 0) doc.Styles.AddNewStyle();  // style 0 of every paragraph
    SetMapLevelLimit(kMapAllLevels);
  }

  // A paragraph of the level (9: body text).
  void H(std::u16string_view text, std::int32_t level) {
    SetAttr(P(text).format, kParOutlineLevel, level);
  }

  // Intro (1), its body, Details (2), its body, Next (1), its body.
  void Outline() {
    H(u"Intro", 0);
    H(u"intro text", 9);
    H(u"Details", 1);
    H(u"details text", 9);
    H(u"Next", 0);
    H(u"next text", 9);
  }

  // The headings marked, by their texts.
  std::vector<std::int32_t> Mark(const std::vector<std::u16string>& texts) {
    doc.DocMap.Refresh(doc);
    doc.DocMap.ClearSelection();
    for (const TDocMapItem& item : doc.DocMap.Items())
      for (const std::u16string& text : texts)
        if (item.text == text) SetMapSelected(*item.par, true);
    return MovingMapItems(doc.DocMap, MapLevelLimit());
  }

  std::string Texts() const {
    std::string out;
    for (std::int32_t p = 0; p <= doc.StoryEnd(kStoryMain); ++p)
      out += (p ? "|" : "") + PlainText(doc, p);
    return out;
  }

  std::int32_t Steps() const { return doc.UndoIndex + 1; }
};

TEST_F(DocumentMapEditing, ListsHeadingsAndCopiesTheShownOnesAsText) {
  H(u"Intro", 0);
  H(u"body", 9);
  H(u"Details", 1);
  H(u"", 2);
  H(u"Deep", 3);
  doc.DocMap.Refresh(doc);
  ASSERT_EQ(doc.DocMap.Count(), 4);
  EXPECT_EQ(doc.DocMap[2].text, kTextlessHeading);
  struct TCase {
    std::int32_t limit;
    const char16_t* text;
  };
  const TCase cases[] = {{0, u"Intro"},
                         {1, u"Intro\r\n\tDetails"},
                         {kMapAllLevels, u"Intro\r\n\tDetails\r\n\t\t_textless heading_\r\n\t\t\tDeep"}};
  for (const TCase& c : cases) {
    EXPECT_EQ(MapAsText(doc.DocMap, VisibleMapItems(doc.DocMap, c.limit), u"none"), c.text)
        << "limit " << c.limit;
  }
  // Collapsing Details hides what lies below it, and its caret heading
  // shows at Details.
  SetMapCollapsed(*doc.DocMap[1].par, true);
  EXPECT_EQ(MapAsText(doc.DocMap, VisibleMapItems(doc.DocMap, kMapAllLevels), u"none"),
            u"Intro\r\n\tDetails");
  EXPECT_EQ(ShownMapHeading(doc.DocMap, 3), 1);
  EXPECT_EQ(MapAsText(doc.DocMap, {}, u"none"), u"none");
}

TEST_F(DocumentMapEditing, BodyTextTypingWalksNoHeadings) {
  const std::filesystem::path source = qm::testing::LongRtfPath();
  if (!std::filesystem::exists(source)) GTEST_SKIP() << source << " is missing";
  qm::testing::TOpened opened = qm::testing::OpenFile(source);
  ASSERT_TRUE(opened.ok);
  TDoc& long_ = *opened.document;
  // Its chapter titles are only big and bold: they become level-1 headings.
  for (std::int32_t p = 0; p <= long_.StoryEnd(kStoryMain); ++p) {
    if (PlainText(long_, p).rfind("Chapter ", 0) == 0)
      SetAttr(long_.Par(p).format, kParOutlineLevel, 0);
  }
  long_.SetFlag(kFlagDocMapDirty, true);
  long_.DocMap.Refresh(long_);
  ASSERT_EQ(long_.DocMap.Count(), 60);
  const std::uint64_t walks = long_.DocMap.Walks();
  // The first body paragraph after the first heading.
  std::int32_t body = long_.DocMap[0].paragraph + 1;
  while (OutlineLevelOfPar(long_.Par(body)) != kMapBodyTextLevel) ++body;
  long_.Caret = MakePos(body, 0);
  for (int i = 0; i < 5; ++i) {
    TypeText(long_, u"x", 0);
    long_.DocMap.Refresh(long_);
  }
  EXPECT_EQ(long_.DocMap.Walks(), walks);
  // Typing into a heading changes what the map shows.
  long_.Caret = MakePos(long_.DocMap[0].paragraph, 0);
  TypeText(long_, u"y", 0);
  EXPECT_TRUE(long_.DocMap.Refresh(long_));
  EXPECT_EQ(long_.DocMap.Walks(), walks + 1);
  EXPECT_EQ(long_.DocMap[0].text.front(), u'y');
}

TEST_F(DocumentMapEditing, DropsMoveSectionsInOneStep) {
  struct TCase {
    std::vector<std::u16string> marked;
    std::int32_t row;  // of Intro, Details, Next; 3 past the end
    const char* expected;  // empty: nothing changes, no step
  };
  const TCase cases[] = {
      {{u"Intro"}, 3, "Details|details text|Next|next text|Intro|intro text"},
      {{u"Next"}, 0, "Next|next text|Intro|intro text|Details|details text"},
      {{u"Details"}, 0, "Details|details text|Intro|intro text|Next|next text"},
      {{u"Intro"}, 0, ""},
      {{u"Intro"}, 1, ""},
      {{u"Next"}, 3, ""},
      // The first section holds the target and stays; the second lands
      // right behind it.
      {{u"Intro", u"Next"}, 1, "Intro|intro text|Next|next text|Details|details text"},
      {{u"Intro", u"Next"}, 3, "Details|details text|Intro|intro text|Next|next text"},
  };
  Outline();
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.marked.front()) + " to row " + std::to_string(c.row));
    const std::string before = Dump();
    const std::string beforeTexts = Texts();
    const std::vector<std::int32_t> moving = Mark(c.marked);
    const std::vector<std::int32_t> shown = VisibleMapItems(doc.DocMap, MapLevelLimit());
    const bool moved =
        MoveMapSections(doc, moving, MapDropTarget(doc, shown, c.row), MapLevelLimit());
    if (std::string(c.expected).empty()) {
      EXPECT_FALSE(moved);
      EXPECT_EQ(Steps(), 0);
      EXPECT_EQ(doc.NextRedoId(), 0u) << "no step was recorded";
      EXPECT_EQ(Texts(), beforeTexts);
      continue;
    }
    ASSERT_TRUE(moved);
    EXPECT_EQ(Texts(), c.expected);
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(doc.UndoList.back()->Kind, 21);
    const std::string after = Dump();
    ExpectUndoRedo(before, after);
    doc.Undo();
    doc.ClearRedoTail();
  }
}

TEST_F(DocumentMapEditing, TheMainTextStillEndsAfterAFinalSectionBreak) {
  H(u"Intro", 0);
  SectionEnd(u"intro text");
  SetAttr(doc.Par(1).format, kParOutlineLevel, kMapBodyTextLevel);
  H(u"Last", 0);
  H(u"last text", 9);
  const std::string before = Dump();
  const std::vector<std::int32_t> last = Mark({u"Last"});
  ASSERT_TRUE(MoveMapSections(doc, last, MapDropTarget(doc, VisibleMapItems(doc.DocMap, 8), 0), 8));
  EXPECT_EQ(Texts(), "Last|last text|Intro|intro text|");
  EXPECT_NE(doc.Par(3).EndingSection(), nullptr) << "the break moved with its paragraph";
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(0, 0)), 0);
  ASSERT_EQ(Steps(), 1);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(DocumentMapEditing, SectionsFollowTheLevelLimit) {
  // With levels 1 and 2 shown, a level-3 paragraph is body text of the
  // heading above it, unless it carries the built-in Heading 3 style.
  SetMapLevelLimit(1);
  H(u"Intro", 0);
  H(u"deep", 2);
  H(u"intro text", 9);
  H(u"Styled", 2);
  H(u"styled text", 9);
  H(u"Details", 1);
  const int heading3 = ImportStyleIfMissing(doc, kStyleHeading1 + 2);
  ASSERT_GE(heading3, 0);
  SetAttr(doc.Par(3).format, kParStyle, heading3);
  doc.Par(3).flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  EXPECT_EQ(MapSectionEnd(doc, 0, 1), 3);
  // Selecting with the body text runs past the styled paragraph.
  const std::vector<std::int32_t> intro = Mark({u"Intro"});
  const TCompoundFragment withBody = MapHeadingsFragment(doc, intro, true, 1);
  ASSERT_EQ(withBody.Count(), 1);
  EXPECT_EQ(withBody.Range(0).end.paragraph, 4);
  const std::vector<std::int32_t> shown = VisibleMapItems(doc.DocMap, 1);
  ASSERT_TRUE(MoveMapSections(doc, intro, MapDropTarget(doc, shown, 2), 1));
  EXPECT_EQ(Texts(), "Styled|styled text|Details|Intro|deep|intro text");
}

TEST_F(DocumentMapEditing, LevelChangesAreClampedAndOneStep) {
  Outline();
  const std::vector<std::int32_t> intro = Mark({u"Intro"});
  // Nothing is left of level 1; with levels 1 and 2 shown, one step down.
  EXPECT_EQ(ClampMapLevelChange(doc, intro, -3, 1), 0);
  EXPECT_EQ(ClampMapLevelChange(doc, intro, 5, 1), 1);
  EXPECT_FALSE(ShiftMapLevels(doc, intro, ClampMapLevelChange(doc, intro, -3, 1), 21));
  EXPECT_EQ(Steps(), 0);
  const std::vector<std::int32_t> both = Mark({u"Intro", u"Details"});
  EXPECT_EQ(ClampMapLevelChange(doc, both, 5, 1), 0) << "Details has no room left";
  EXPECT_FALSE(CanShiftMapLevels(doc, both, 1, 1));
  EXPECT_TRUE(CanShiftMapLevels(doc, both, 1, kMapAllLevels));
  const std::string before = Dump();
  ASSERT_TRUE(ShiftMapLevels(doc, both, 1, 21));
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(doc.UndoList.back()->Kind, 21);
  doc.DocMap.Refresh(doc);
  EXPECT_EQ(doc.DocMap[0].level, 1);
  EXPECT_EQ(doc.DocMap[1].level, 2);
  ExpectUndoRedo(before, Dump());
  ASSERT_TRUE(ClearMapHeadingLevels(doc, Mark({u"Next"})));
  EXPECT_EQ(doc.UndoList.back()->Kind, kOpFormatParagraph);
  doc.DocMap.Refresh(doc);
  EXPECT_EQ(doc.DocMap.Count(), 2);
}

TEST_F(DocumentMapEditing, ReadOnlyDocumentRefusesWithTheMessage) {
  Outline();
  doc.SetFlag(kFlagOpenedReadOnly, true);
  qm::testing::TScriptedUserInterfaceScope ui;
  const std::vector<std::int32_t> intro = Mark({u"Intro"});
  const std::string before = Dump();
  EXPECT_FALSE(MoveMapSections(doc, intro, doc.StoryEnd(kStoryMain) + 1, kMapAllLevels));
  EXPECT_FALSE(ShiftMapLevels(doc, intro, 1, 21));
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(Steps(), 0);
  ASSERT_EQ(ui->asked.size(), 2u);
  EXPECT_NE(ui->asked[0].text.find("read-only"), std::string::npos) << ui->asked[0].text;
}

}  // namespace
}  // namespace qm::test
