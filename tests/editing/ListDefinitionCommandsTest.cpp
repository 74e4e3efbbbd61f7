/*
 * Runs the commands that act on a whole list definition: turning numbers into text, removing or
 * copying the list, resizing its numbers, replacing its definition, and editing the list that a
 * style links. The base fixture puts one definition into the document and joins paragraphs to it
 * by writing their formats directly, so the undo list holds only what the commands record. Most
 * tests dump the document, run one command, check the result and expect undo to reproduce the
 * dump. The style tests add a scripted user interface, whose queued answers stand in for the
 * message box and the list dialog.
 */
#include "editing/ListDefinitionCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "editing/EditingTestSupport.h"
#include "editing/StyleListFormat.h"
#include "support/ScriptedUserInterface.h"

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
  // Writes the same attributes a listed paragraph carries, with the indents copied from the level,
  // without going through a command. Level 0 gives a left indent of 720, level 1 gives 1440.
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
    // The count runs over all list paragraphs whatever their level, so a level 1 item after a
    // level 0 item is labelled "2.", not "1.". The digit is a single character, which holds for up
    // to nine items.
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
    // Marks the labels as out of date, so that the hook above gets to run before they are read.
    doc.listsNeedRenumbering = true;
  }
  // Not owned: doc.ListDefs holds the definition. The tests keep reading through this pointer
  // after commands and undo, so the object has to stay at its address.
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
  // The label "2." and its tab put three characters before the caret, which moves from offset 3 to
  // 6 and so stays at the same place in "third".
  EXPECT_EQ(doc.Caret.offset, 6);
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

// A picture bullet becomes the picture itself at the start of each item, a
// copy of the paragraph's own at the size the label showed; undo takes the
// copies out again.
TEST_F(ListDefinitionCommands, PictureBulletsBecomeInlinePictures) {
  P(u"one");
  P(u"two");
  Join(0, 0);
  Join(1, 0);
  auto bullet = std::make_unique<TShape>();
  bullet->props.naturalWidth = bullet->props.naturalHeight = 2880;
  // The level keeps a plain pointer while doc.Shapes owns the shape, so the address is taken
  // before the move on the next line empties the unique_ptr.
  list->Level(0).pictureBullet = bullet.get();
  doc.Shapes.push_back(std::move(bullet));
  doc.listsNeedRenumbering = true;
  const std::string before = Dump();
  PerformCommand(doc, dcListNumbersToText, list);

  std::vector<const TShape*> copies;
  for (std::int32_t p = 0; p < 2; ++p) {
    EXPECT_EQ(ListOf(p), 0) << p;
    // The first character is the picture's place; what follows must be the tab and the item's
    // text.
    EXPECT_EQ(PlainText(doc, p).substr(1), p == 0 ? "\tone" : "\ttwo");
    TContentWalker walker(doc.Par(p).content);
    TStreamItem item;
    // Passes over tags that don't count as characters. The shape tag does count, so the loop stops
    // on the picture if it comes first; text ahead of it would stop the loop earlier and fail the
    // assertion.
    while (walker.Next(item) && !item.IsCharacter()) {
    }
    ASSERT_TRUE(item.isTag && item.code == kTagShape) << "paragraph " << p << " starts with it";
    const TShape* copy = ObjectFromRef<TShape>(item.value);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, list->Level(0).pictureBullet);
    EXPECT_EQ(copy->props.naturalWidth, 2880);
    EXPECT_EQ(copy->props.wrapType, kWrapInline);
    EXPECT_LT(copy->props.scaleX, 100) << "the size the label showed, not the file's";
    EXPECT_EQ(copy->props.scaleY, copy->props.scaleX);
    copies.push_back(copy);
  }
  EXPECT_NE(copies[0], copies[1]);
  // The bullet's own shape plus one copy for each of the two paragraphs.
  EXPECT_EQ(doc.Shapes.size(), 3u);
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(doc.Shapes.size(), 1u);
}

// Removing a list everywhere reaches the headers and the styles that link
// it; the removed paragraphs take their style's indents.
TEST_F(ListDefinitionCommands, RemovedEverywhereIncludingHeadersAndStyles) {
  P(u"body");
  // The header paragraph follows the body in the document's numbering, so it is paragraph 1 below.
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
  // Join had set 720; with the list gone the paragraph falls back to its style's indent of 0.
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
  // Formatting of the paragraph's own that no list level supplies; it has to survive the change of
  // list.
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
  // A step is the larger of 15% and 4 half-points, then clamped to 8..144. From 24, 15% is 3.6, so
  // the minimum of 4 applies and gives 28 or 20; 100 gains 15. 140 would reach 161 and stops at
  // 144, and 10 would fall to 6 and stops at 8.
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
    // With false as its last argument this only answers whether the size could change. If it also
    // changed the size, the command below would step a second time and 24 would end at 32.
    const bool possible = FormatListLevel(doc, c.grow, false);
    EXPECT_EQ(possible, c.expected != c.size) << c.size << (c.grow ? " grow" : " shrink");
    // The direction travels in the pointer argument itself, as 1 or 0; nothing is pointed to.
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
  // Sets this paragraph apart from its level's 720. The dump that follows records the 700, so undo
  // must end with it.
  SetAttr(doc.Par(0).format, kParLeftIndent, 700);
  const std::string before = Dump();
  const std::unique_ptr<TAutoList> changed = NewAutoListFrom(*list);
  SetAttr(changed->Level(1).parFormat, kParLeftIndent, 2000);
  PerformCommand(doc, dcFormatAutoList, list, PointerArg(changed.get()));
  EXPECT_EQ(Attr(1, kParLeftIndent), 2000);
  // The document's own definition takes over the new values; the changed copy stays with the test,
  // which frees it.
  EXPECT_EQ(GetAttr(list->Level(1).parFormat, kParLeftIndent), 2000);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
  // Emptied so that the check at the end sees only what the second command records. Undo has
  // already restored the list, so the new copy equals it.
  doc.UndoList.clear();
  const std::unique_ptr<TAutoList> same = NewAutoListFrom(*list);
  PerformCommand(doc, dcFormatAutoList, list, PointerArg(same.get()));
  EXPECT_TRUE(doc.UndoList.empty());
}

// Two paragraphs of a style that links a list at level 2, a third of
// "Normal"; the caret in the first.
class StyleListFormat : public ListDefinitionCommands {
 protected:
  void SetUp() override {
    ListDefinitionCommands::SetUp();
    TStyle& style = doc.Styles.AddNewStyle();
    style.name = style.displayName = u"Steps";
    SetAttr(style.parFormat, kParList, Ref(*list));
    SetAttr(style.parFormat, kParListLevel, 2);
    steps = style.Index();
    for (const char16_t* text : {u"one", u"two", u"plain"}) P(text);
    // The paragraphs carry the list and level themselves as well as the style, matching what the
    // style links.
    for (const std::int32_t p : {0, 1}) {
      SetFormat(doc.Par(p), kParStyle, steps);
      SetFormat(doc.Par(p), kParList, Ref(*list));
      SetFormat(doc.Par(p), kParListLevel, 2);
    }
    Select(doc, {R(0, 1, 0, 1)});
  }
  static std::int32_t Ref(const TAutoList& l) { return static_cast<std::int32_t>(l.Ref()); }
  // A change to the style reaches a paragraph's format only when it is resolved again, so this
  // resolves before reading.
  std::int32_t Resolved(std::int32_t p, int attribute) {
    doc.Par(p).ResolveFormats();
    return GetAttr(doc.Par(p).format, attribute);
  }
  std::int32_t StyleAttr(int attribute) const {
    return GetAttr(doc.Styles[steps].parFormat, attribute);
  }

  qm::testing::TScriptedUserInterfaceScope ui;
  int steps = -1;
};

// Outside a list style the check returns true and asks nothing. Inside one it returns false
// whatever the answer, as the next test shows for Yes; answering No opens no dialog and records
// nothing.
TEST_F(StyleListFormat, OnlyAListStyleRefusesAndAsks) {
  Select(doc, {R(2, 1, 2, 1)});
  EXPECT_TRUE(CheckStyleListFormat(doc));
  EXPECT_TRUE(ui->asked.empty());

  Select(doc, {R(0, 1, 0, 1)});
  ui->answers = {kResultNo};
  const std::string before = Dump();
  EXPECT_FALSE(CheckStyleListFormat(doc));
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].kind, TMsgKind::kConfirmation);
  EXPECT_EQ(ui->asked[0].buttons, kBtnYes | kBtnNo);
  EXPECT_NE(ui->asked[0].text.find("select the associated \"Steps\" style"), std::string::npos);
  EXPECT_NE(ui->asked[0].text.find("of the \"Steps\" style right now?"), std::string::npos);
  EXPECT_EQ(ui->listFormatDialogs, 0);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(doc.UndoList.empty());
}

// The dialog's answers: each edits what it was given as a user would. The
// document must end as the answer says in one undo step, or untouched.
TEST_F(StyleListFormat, TheDialogsAnswerBecomesOneUndoStep) {
  // The answer edits the request in place and returns true for OK, false for cancel. A null list
  // means "no list" unless created holds a new one.
  struct TCase {
    const char* name;
    std::function<bool(TListFormatRequest&)> answer;
    bool changes;
  };
  const TCase cases[] = {
      {"a new list at level 1",
       [](TListFormatRequest& r) {
         r.created = NewAutoList();
         r.created->Level(0).startValue = 7;
         r.list = nullptr;
         r.level = 1;
         return true;
       },
       true},
      {"no list",
       [](TListFormatRequest& r) {
         r.list = nullptr;
         return true;
       },
       true},
      {"the same list edited in place",
       [](TListFormatRequest& r) {
         // The request points at the document's own list, so this edit lands there at once, before
         // the dialog closes. It must still become undoable, and in the cancel case below be taken
         // back.
         r.list->Level(2).startValue = 5;
         return true;
       },
       true},
      {"cancel after an edit in place",
       [](TListFormatRequest& r) {
         r.list->Level(2).startValue = 9;
         return false;
       },
       false},
  };
  // Each case leaves the document as it found it, so the next starts from the same state with
  // UndoIndex at -1.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Dump();
    const std::size_t lists = doc.ListDefs.size();
    ui->answers = {kResultYes};
    TListFormatRequest seen;
    ui->listFormatAnswers = {[&](TListFormatRequest& r) {
      // Copied before the answer runs, since the answer may overwrite list and level.
      seen.caption = r.caption;
      seen.flags = r.flags;
      seen.previewStyle = r.previewStyle;
      seen.list = r.list;
      seen.level = r.level;
      return c.answer(r);
    }};
    EXPECT_FALSE(CheckStyleListFormat(doc));
    EXPECT_EQ(seen.caption, "\"Steps\" Style - List Format");
    EXPECT_EQ(seen.flags, kListDialogGallery | kListDialogNoList);
    EXPECT_EQ(seen.previewStyle, steps);
    EXPECT_EQ(seen.list, list);
    EXPECT_EQ(seen.level, 2);
    if (!c.changes) {
      EXPECT_EQ(Dump(), before);
      EXPECT_EQ(list->Level(2).startValue, 1);
      EXPECT_EQ(doc.UndoIndex, -1);
      continue;
    }
    // The index moves from -1 to 0 for exactly one step. It is checked instead of the list's size,
    // as undone steps from earlier cases can still be in the list.
    ASSERT_EQ(doc.UndoIndex, 0);
    const std::string after = Dump();
    if (std::string(c.name) == "a new list at level 1") {
      ASSERT_EQ(doc.ListDefs.size(), lists + 1);
      const TAutoList& added = *doc.ListDefs.back();
      EXPECT_EQ(added.Level(0).startValue, 7);
      EXPECT_EQ(StyleAttr(kParList), Ref(added));
      EXPECT_EQ(StyleAttr(kParListLevel), 1);
      // Paragraph 1 lies outside the selection, so it shows that the change went through the style
      // and not just to the caret's paragraph.
      EXPECT_EQ(Resolved(1, kParList), Ref(added));
      EXPECT_EQ(Resolved(1, kParListLevel), 1);
    } else if (std::string(c.name) == "no list") {
      EXPECT_FALSE(doc.Styles[steps].HasList());
      // Zero or less counts as no list.
      EXPECT_LE(Resolved(0, kParList), 0);
      EXPECT_LE(Resolved(1, kParList), 0);
    } else {
      EXPECT_EQ(list->Level(2).startValue, 5);
      EXPECT_EQ(StyleAttr(kParList), Ref(*list));
    }
    doc.Undo();
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(doc.ListDefs.size(), lists);
    EXPECT_EQ(list->Level(2).startValue, 1);
    doc.Redo();
    EXPECT_EQ(Dump(), after);
    // Takes back the redone step so that the next case starts clean.
    doc.Undo();
  }
}

}  // namespace
}  // namespace qm::test
