#include "editing/ListDefinitionCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "document/AutoLists.h"
#include "document/Paragraph.h"
#include "editing/EditingTestSupport.h"

namespace qm::test {
namespace {

class ListDefinitionCommands : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    doc.Styles.AddDefaultStyles();
    doc.ListDefs.push_back(NewAutoList());
    list = doc.ListDefs.back().get();
    for (int level = 0; level < kListLevelCount; ++level) {
      SetAttr(list->Level(level).parFormat, kParLeftIndent, 720 * (level + 1));
      SetAttr(list->Level(level).parFormat, kParFirstIndent, -360);
    }
  }
  void Join(std::int32_t p, int level) {
    TParFormat& format = doc.Par(p).format;
    SetAttr(format, kParList, list->Ref());
    SetAttr(format, kParListLevel, level);
    SetAttr(format, kParLeftIndent, GetAttr(list->Level(level).parFormat, kParLeftIndent));
    SetAttr(format, kParFirstIndent, -360);
  }
  std::int32_t ListOf(std::int32_t p) const { return GetAttr(doc.Par(p).format, kParList); }
  std::int32_t Attr(std::int32_t p, int attribute) const {
    return GetAttr(doc.Par(p).format, attribute);
  }
  // The numbering that lays labels out is not this file's: a stand-in gives
  // each list paragraph "<n>.<tab>" as its label.
  void LabelEachItem() {
    doc.renumberLists = [](TDoc& d) {
      int n = 0;
      for (std::int32_t p = 0; p < d.ParCount(); ++p) {
        TPar& par = d.Par(p);
        if (GetAttr(par.format, kParList) <= 0) continue;
        par.listLabel = std::make_unique<TAutoListPar>(&d);
        par.listLabel->AppendText(std::u16string(1, char16_t(u'1' + n++)) + u".\t");
      }
      d.listsNeedRenumbering = false;
    };
    doc.listsNeedRenumbering = true;
  }
  TAutoList* list = nullptr;
};

// Numbers become the paragraphs' own text; the list goes but the indents,
// which the text now needs, stay. Undo brings the list back exactly.
TEST_F(ListDefinitionCommands, NumbersBecomeTextAndTheIndentsStay) {
  P(u"first");
  P(u"second");
  P(u"third");
  Join(0, 0);
  Join(2, 1);
  LabelEachItem();
  doc.Caret = MakePos(2, 3);
  const std::string before = Dump();
  PerformCommand(doc, dcListNumbersToText, list);
  EXPECT_EQ(PlainText(doc, 0), "1.\tfirst");
  EXPECT_EQ(PlainText(doc, 1), "second");
  EXPECT_EQ(PlainText(doc, 2), "2.\tthird");
  for (const std::int32_t p : {0, 2}) EXPECT_EQ(ListOf(p), 0) << p;
  EXPECT_EQ(Attr(0, kParLeftIndent), 720);
  EXPECT_EQ(Attr(2, kParLeftIndent), 1440);
  EXPECT_EQ(doc.Caret.paragraph, 2);
  EXPECT_EQ(doc.Caret.offset, 6);
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

// Removing a list everywhere reaches the headers and the styles that link
// it; the removed paragraphs take their style's indents.
TEST_F(ListDefinitionCommands, RemovedEverywhereIncludingHeadersAndStyles) {
  P(u"body");
  StoryP(kStoryHeadersFooters, u"head");
  Join(0, 0);
  Join(1, 0);
  TStyle& linked = doc.Styles.AddNewStyle();
  linked.name = linked.displayName = u"Listed";
  linked.basedOn = 0;
  SetAttr(linked.parFormat, kParList, list->Ref());
  const std::string before = Dump();
  PerformCommand(doc, dcRemoveList, list);
  EXPECT_EQ(ListOf(0), 0);
  EXPECT_EQ(ListOf(1), 0);
  EXPECT_EQ(Attr(0, kParLeftIndent), 0);
  const int style = doc.Styles.FindStyle(u"Listed");
  ASSERT_GE(style, 0);
  EXPECT_NE(GetAttr(doc.Styles[style].parFormat, kParList), static_cast<std::int32_t>(list->Ref()));
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

// A new copy of the list takes over its paragraphs and the look of each
// level goes with them.
TEST_F(ListDefinitionCommands, ACopyTakesOverTheParagraphsWithTheirLook) {
  P(u"one");
  P(u"two");
  Join(0, 0);
  Join(1, 1);
  SetAttr(doc.Par(1).format, kParSpaceBefore, 240);
  const std::string before = Dump();
  PerformCommand(doc, dcApplyListCopy, list);
  ASSERT_EQ(doc.ListDefs.size(), 2u);
  const auto copy = static_cast<std::int32_t>(doc.ListDefs.back()->Ref());
  EXPECT_EQ(ListOf(0), copy);
  EXPECT_EQ(ListOf(1), copy);
  EXPECT_EQ(Attr(1, kParListLevel), 1);
  EXPECT_EQ(Attr(1, kParSpaceBefore), 240);
  EXPECT_TRUE(SameAutoList(*doc.ListDefs.back(), *list, 0));
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

// Number sizes step by 15% (at least 2 points) and stop at 4 and 72 points.
TEST_F(ListDefinitionCommands, NumberSizesStepWithinTheirLimits) {
  struct TCase {
    std::int32_t size;  // half-points
    bool grow;
    std::int32_t expected;
  } cases[] = {
      {24, true, 28},   {24, false, 20}, {100, true, 115}, {144, true, 144},
      {140, true, 144}, {10, false, 8},  {8, false, 8},
  };
  P(u"item");
  Join(0, 0);
  for (const TCase& c : cases) {
    list->Level(0).charFormat[kCharSize] = c.size;
    const bool possible = FormatListLevel(doc, c.grow, false);
    EXPECT_EQ(possible, c.expected != c.size) << c.size << (c.grow ? " grow" : " shrink");
    PerformCommand(doc, dcListLevel, reinterpret_cast<void*>(c.grow ? 1 : 0));
    EXPECT_EQ(list->Level(0).charFormat[kCharSize], c.expected) << c.size;
  }
}

// A changed definition moves the paragraphs of the levels whose indents
// changed; the same definition again records nothing.
TEST_F(ListDefinitionCommands, ANewDefinitionMovesTheParagraphsOfChangedLevels) {
  P(u"zero");
  P(u"one");
  Join(0, 0);
  Join(1, 1);
  SetAttr(doc.Par(0).format, kParLeftIndent, 700);
  const std::string before = Dump();
  const std::unique_ptr<TAutoList> changed = NewAutoListFrom(*list);
  SetAttr(changed->Level(1).parFormat, kParLeftIndent, 2000);
  PerformCommand(doc, dcFormatAutoList, list, PointerArg(changed.get()));
  EXPECT_EQ(Attr(1, kParLeftIndent), 2000);
  EXPECT_EQ(GetAttr(list->Level(1).parFormat, kParLeftIndent), 2000);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
  doc.UndoList.clear();
  const std::unique_ptr<TAutoList> same = NewAutoListFrom(*list);
  PerformCommand(doc, dcFormatAutoList, list, PointerArg(same.get()));
  EXPECT_TRUE(doc.UndoList.empty());
}

}  // namespace
}  // namespace qm::test
