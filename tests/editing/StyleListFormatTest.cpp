#include "editing/StyleListFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "document/AutoLists.h"
#include "editing/EditingTestSupport.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

// Two paragraphs of a style that links a list at level 2, a third of
// "Normal"; the caret in the first.
class StyleListFormat : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    doc.Styles.AddDefaultStyles();
    doc.ListDefs.push_back(NewAutoList());
    // The document owns the list. ListDefs holds pointers, so this one stays good when a test adds
    // another list.
    list = doc.ListDefs.back().get();
    TStyle& style = doc.Styles.AddNewStyle();
    style.name = style.displayName = u"Steps";
    SetAttr(style.parFormat, kParList, Ref(*list));
    SetAttr(style.parFormat, kParListLevel, 2);
    steps = style.Index();
    for (const char16_t* text : {u"one", u"two", u"plain"}) P(text);
    // The list is set on the paragraphs as well as through the style, so a change to the style's
    // list has to reach them too. The third paragraph gets neither.
    for (const std::int32_t p : {0, 1}) {
      SetFormat(doc.Par(p), kParStyle, steps);
      SetFormat(doc.Par(p), kParList, Ref(*list));
      SetFormat(doc.Par(p), kParListLevel, 2);
    }
    // An empty range serves as the caret.
    Select(doc, {R(0, 1, 0, 1)});
  }
  static std::int32_t Ref(const TAutoList& l) { return static_cast<std::int32_t>(l.Ref()); }
  // Gives the value in effect after resolving, whereas StyleAttr reads what the style itself
  // holds.
  std::int32_t Attr(std::int32_t p, int attribute) {
    doc.Par(p).ResolveFormats();
    return GetAttr(doc.Par(p).format, attribute);
  }
  std::int32_t StyleAttr(int attribute) const {
    return GetAttr(doc.Styles[steps].parFormat, attribute);
  }

  qm::testing::TScriptedUserInterfaceScope ui;
  TAutoList* list = nullptr;
  int steps = -1;
};

TEST_F(StyleListFormat, OnlyAListStyleRefusesAndAsks) {
  // The paragraph "plain" has no list style, so the command may go on without a question.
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
  // No ends the matter at the question: the command is still refused, but no dialog opens.
  EXPECT_EQ(ui->listFormatDialogs, 0);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(doc.UndoList.empty());
}

// The dialog's answers: each edits what it was given as a user would. The
// document must end as the answer says in one undo step, or untouched.
TEST_F(StyleListFormat, TheDialogsAnswerBecomesOneUndoStep) {
  struct TCase {
    const char* name;
    // True stands for OK and false for Cancel. The callback may already have changed the request,
    // or the list it points to, when it returns false.
    std::function<bool(TListFormatRequest&)> answer;
    bool changes;
  };
  // The cases share one document, so each has to leave it as it found it.
  const TCase cases[] = {
      {"a new list at level 1",
       [](TListFormatRequest& r) {
         // The start value 7 only marks the new list so that it can be recognised later. The level
         // to apply is r.level, independent of the level edited here.
         r.created = NewAutoList();
         r.created->Level(0).startValue = 7;
         r.list = nullptr;
         r.level = 1;
         return true;
       },
       true},
      {"no list",
       [](TListFormatRequest& r) {
         // A null list with nothing in r.created means that the style loses its list.
         r.list = nullptr;
         return true;
       },
       true},
      {"the same list edited in place",
       [](TListFormatRequest& r) {
         r.list->Level(2).startValue = 5;
         return true;
       },
       true},
      {"cancel after an edit in place",
       [](TListFormatRequest& r) {
         // r.list is the document's own list, not a copy, so Cancel has to put the start value
         // back to 1.
         r.list->Level(2).startValue = 9;
         return false;
       },
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Dump();
    const std::size_t lists = doc.ListDefs.size();
    ui->answers = {kResultYes};
    TListFormatRequest seen;
    ui->listFormatAnswers = {[&](TListFormatRequest& r) {
      // The fields are recorded before the answer runs, because the answer may overwrite list and
      // level.
      seen.caption = r.caption;
      seen.flags = r.flags;
      seen.previewStyle = r.previewStyle;
      seen.list = r.list;
      seen.level = r.level;
      return c.answer(r);
    }};
    // The result is false even after OK: the style was edited in place of running the command.
    EXPECT_FALSE(CheckStyleListFormat(doc));
    EXPECT_EQ(seen.caption, "\"Steps\" Style - List Format");
    EXPECT_EQ(seen.flags, kListDialogGallery | kListDialogNoList);
    EXPECT_EQ(seen.previewStyle, steps);
    EXPECT_EQ(seen.list, list);
    EXPECT_EQ(seen.level, 2);
    if (!c.changes) {
      EXPECT_EQ(Dump(), before);
      EXPECT_EQ(list->Level(2).startValue, 1);
      // The index is checked rather than the list of steps, since a step undone by an earlier case
      // may still be there for redo.
      EXPECT_EQ(doc.UndoIndex, -1);
      continue;
    }
    // Each case starts at -1, so 0 means exactly one step.
    ASSERT_EQ(doc.UndoIndex, 0);
    const std::string after = Dump();
    if (std::string(c.name) == "a new list at level 1") {
      ASSERT_EQ(doc.ListDefs.size(), lists + 1);
      const TAutoList& added = *doc.ListDefs.back();
      EXPECT_EQ(added.Level(0).startValue, 7);
      EXPECT_EQ(StyleAttr(kParList), Ref(added));
      EXPECT_EQ(StyleAttr(kParListLevel), 1);
      // The caret is in paragraph 0; checking paragraph 1 shows that the change reaches the
      // style's other paragraphs.
      EXPECT_EQ(Attr(1, kParList), Ref(added));
      EXPECT_EQ(Attr(1, kParListLevel), 1);
    } else if (std::string(c.name) == "no list") {
      EXPECT_FALSE(doc.Styles[steps].HasList());
      // Zero and negative references both count as no list.
      EXPECT_LE(Attr(0, kParList), 0);
      EXPECT_LE(Attr(1, kParList), 0);
    } else {
      EXPECT_EQ(list->Level(2).startValue, 5);
      EXPECT_EQ(StyleAttr(kParList), Ref(*list));
    }
    doc.Undo();
    EXPECT_EQ(Dump(), before);
    // Undo must also remove a list that the dialog added, not just the links to it.
    EXPECT_EQ(doc.ListDefs.size(), lists);
    EXPECT_EQ(list->Level(2).startValue, 1);
    doc.Redo();
    EXPECT_EQ(Dump(), after);
    doc.Undo();
  }
}

}  // namespace
}  // namespace qm::test
