// The list commands: Bullets and Numbering with the List Gallery (switching
// off, continuing an adjacent list), Start new and Resume, the List dialog
// through a scripted dialog, selecting a list or a list level, and the
// refusal of direct list formatting where a style controls the list. Each
// change is one Undo away from the document before it.
#include "ui/commands/ListStyleCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Styles.h"
#include "editing/StyleListFormat.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/ListGallery.h"
#include "ui/commands/ParagraphFormatCommands.h"

namespace qm::test {
namespace {

using qm::testing::TScriptedUserInterface;

// The selected ranges as "paragraph.offset-paragraph.offset", blank between.
std::string Ranges(const TDoc& doc) {
  std::string out;
  for (const TDocRange& range : doc.Selection.Ranges()) {
    if (!out.empty()) out += ' ';
    out += std::to_string(range.start.paragraph) + '.' + std::to_string(range.start.offset) + '-' +
           std::to_string(range.end.paragraph) + '.' + std::to_string(range.end.offset);
  }
  return out;
}

class TListWorld : public TRuleWorld {
 public:
  TListWorld() { InstallParagraphCommands(); }
  std::int32_t ListOf(std::int32_t p) { return GetAttr(doc.Par(p).format, kParList); }
  const TAutoList* ListObject(std::int32_t p) {
    return ListOf(p) > 0 ? ObjectFromRef<TAutoList>(ListOf(p)) : nullptr;
  }
  // Runs the command and checks that it left one Undo step that gives the
  // document before it back; redone, the command's result stands again.
  void RunUndoable(std::int32_t command, const std::function<void()>& check) {
    const std::string before = Dump();
    const std::int32_t index = doc.UndoIndex;
    ExecuteCommand(command);
    check();
    const std::string after = Dump();
    ASSERT_GT(doc.UndoIndex, index);
    doc.Undo();
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(doc.UndoIndex, index);
    doc.Redo();
    EXPECT_EQ(Dump(), after);
  }
};

// The scripted list format dialog, over a scripted message service.
class TListDialogScript final : public TForwardingUserInterface {
 public:
  explicit TListDialogScript(std::unique_ptr<TScriptedUserInterface> inner)
      : TForwardingUserInterface(std::move(inner)) {}
  std::function<bool(TListFormatRequest&)> dialog;
  int shown = 0;
  bool ShowListFormatDialog(TListFormatRequest& request) override {
    ++shown;
    return dialog && dialog(request);
  }
};

class TListDialogScope {
 public:
  TListDialogScope() {
    auto messages = std::make_unique<TScriptedUserInterface>();
    messages_ = messages.get();
    auto script = std::make_unique<TListDialogScript>(std::move(messages));
    script_ = script.get();
    previous_ = SetUserInterface(std::move(script));
  }
  ~TListDialogScope() { SetUserInterface(std::move(previous_)); }
  TListDialogScript* operator->() { return script_; }
  TScriptedUserInterface& Messages() { return *messages_; }

 private:
  TListDialogScript* script_;
  TScriptedUserInterface* messages_;
  std::unique_ptr<IUserInterface> previous_;
};

TEST(ListStyleCommandsTest, BulletsApplyTheDefaultGalleryListAsOneStep) {
  TListWorld w;
  w.Plain();
  w.Caret(1, 2);
  w.RunUndoable(9320, [&] {
    const TAutoList* list = w.ListObject(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Kind(), kListKindBulleted);
    EXPECT_EQ(list->Level(0).levelText, u"\u00B7");
    EXPECT_EQ(GetAttr(w.doc.Par(1).format, kParLeftIndent), 720);
    EXPECT_EQ(w.ListOf(0), 0);
    EXPECT_EQ(w.doc.ListDefs.size(), 1u);
  });
  EXPECT_EQ(w.context->sounds, (std::vector<std::int32_t>{4100}));
}

struct TToggleCase {
  const char* name;
  bool bulletedItem;     // the caret paragraph's list: bullets, else numbers
  std::int32_t command;  // 9320 Bullets, 9321 Numbering, 9322 Outline list
  bool removes;          // else a list of the command's kind replaces it
};

// Bullets on a bulleted item takes the list away; on a numbered one it
// gives bullets; likewise Numbering. Outline list switches any nine-level
// list off.
TEST(ListStyleCommandsTest, TheListCommandsSwitchTheirOwnSortOff) {
  const TToggleCase cases[] = {
      {"bullets on bullets", true, 9320, true},
      {"numbering on numbers", false, 9321, true},
      {"bullets on numbers", false, 9320, false},
      {"numbering on bullets", true, 9321, false},
      {"outline on a nine-level list", true, 9322, true},
  };
  for (const TToggleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TListWorld w;
    w.Plain();
    TAutoList& own = w.List(1, 1, c.bulletedItem);
    w.Caret(1, 2);
    w.RunUndoable(c.command, [&] {
      if (c.removes) {
        EXPECT_EQ(w.ListOf(1), 0);
        return;
      }
      const TAutoList* list = w.ListObject(1);
      ASSERT_NE(list, nullptr);
      EXPECT_NE(list, &own);
      EXPECT_EQ(list->Kind(), c.command - 9320);
    });
  }
}

// Bullets next to a list of the same format joins it: no second list.
TEST(ListStyleCommandsTest, BulletsContinueTheAdjacentList) {
  TListWorld w;
  w.Plain();
  w.Caret(0, 1);
  ExecuteCommand(9320);
  const std::int32_t first = w.ListOf(0);
  ASSERT_GT(first, 0);
  w.Caret(1, 1);
  w.RunUndoable(9320, [&] {
    EXPECT_EQ(w.ListOf(1), first);
    EXPECT_EQ(w.doc.ListDefs.size(), 1u);
  });
}

// A bar's drop-down applies its entry even on a list of that sort, and its
// "no list" takes the list away.
TEST(ListStyleCommandsTest, AGalleryEntryFromADropDownIsAppliedNotSwitched) {
  TListWorld w;
  w.Plain();
  w.List(1, 1, true);
  w.Caret(1, 2);
  {
    const TGalleryChoiceScope choice(kListKindBulleted, 2);
    ExecuteCommand(9320);
  }
  const TAutoList* list = w.ListObject(1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Level(0).levelText, u"\u00A7");
  EXPECT_EQ(LoadListGallery().defaults[kListKindBulleted], 0);
  const TGalleryChoiceScope none(kListKindBulleted, -1);
  ExecuteCommand(9320);
  EXPECT_EQ(w.ListOf(1), 0);
}

TEST(ListStyleCommandsTest, TheBuiltInGalleryHoldsEachKind) {
  const TListGallery& gallery = LoadListGallery();
  EXPECT_EQ(gallery.kinds[kListKindBulleted].size(), 8u);
  EXPECT_EQ(gallery.kinds[kListKindNumbered].size(), 7u);
  EXPECT_EQ(gallery.kinds[kListKindOutline].size(), 5u);
  // The second outline entry numbers each level with all the levels above.
  const TAutoList& legal = *gallery.kinds[kListKindOutline][1];
  EXPECT_EQ(legal.Level(2).levelText, (std::u16string{0, u'.', 1, u'.', 2, u'.'}));
  EXPECT_EQ(GetAttr(legal.Level(8).parFormat, kParLeftIndent), 4320);
}

// Resume: the caret in the second of two numbered lists joins the whole
// second list to the first. Start new: the list restarts at the caret.
TEST(ListStyleCommandsTest, StartNewAndResumeMoveTheListsParagraphs) {
  {
    SCOPED_TRACE("resume");
    TListWorld w;
    w.Text({u"one", u"two", u"between", u"three", u"four"});
    TAutoList& first = w.List(0, 1, false);
    w.List(3, 4, false);
    w.Caret(4, 1);
    w.RunUndoable(9351, [&] {
      for (const std::int32_t p : {0, 1, 3, 4}) EXPECT_EQ(w.ListObject(p), &first) << p;
      EXPECT_EQ(w.ListOf(2), 0);
    });
  }
  {
    SCOPED_TRACE("start new");
    TListWorld w;
    w.Text({u"one", u"two", u"three", u"four"});
    TAutoList& list = w.List(0, 3, false);
    w.Caret(2, 1);
    w.RunUndoable(9350, [&] {
      EXPECT_EQ(w.ListObject(1), &list);
      const TAutoList* restarted = w.ListObject(2);
      ASSERT_NE(restarted, nullptr);
      EXPECT_NE(restarted, &list);
      EXPECT_EQ(w.ListObject(3), restarted);
      EXPECT_EQ(w.doc.ListDefs.size(), 2u);
    });
  }
}

// The dialog shows the indents the list's paragraphs use; cancelled, the
// list keeps its own level indents.
TEST(ListStyleCommandsTest, ACancelledListDialogKeepsTheLevelIndents) {
  TListWorld w;
  TListDialogScope ui;
  w.Plain();
  TAutoList& list = w.List(0, 2, true);
  SetAttr(list.Level(0).parFormat, kParLeftIndent, 360);
  for (std::int32_t p = 0; p < 3; ++p) SetAttr(w.doc.Par(p).format, kParLeftIndent, 1080);
  w.Caret(1, 1);
  const std::string before = w.Dump();
  std::int32_t shownIndent = 0;
  ui->dialog = [&](TListFormatRequest& request) {
    EXPECT_EQ(request.list, &list);
    EXPECT_EQ(request.caption, "List");
    shownIndent = GetAttr(request.list->Level(0).parFormat, kParLeftIndent);
    return false;
  };
  ExecuteCommand(9315);
  EXPECT_EQ(ui->shown, 1);
  EXPECT_EQ(shownIndent, 1080);
  EXPECT_EQ(GetAttr(list.Level(0).parFormat, kParLeftIndent), 360);
  EXPECT_EQ(w.Dump(), before);
  EXPECT_TRUE(w.doc.UndoList.empty());
}

// Confirmed with a new list, the selected paragraphs take it in one step;
// with "no list" they lose theirs.
TEST(ListStyleCommandsTest, AConfirmedListDialogAppliesItsChoice) {
  TListWorld w;
  TListDialogScope ui;
  w.Plain();
  w.List(0, 2, true);
  w.Caret(1, 1);
  ui->dialog = [](TListFormatRequest& request) {
    request.created = NewAutoListFrom(*LoadListGallery().Default(kListKindNumbered));
    return true;
  };
  w.RunUndoable(9315, [&] {
    ASSERT_NE(w.ListObject(1), nullptr);
    EXPECT_EQ(w.ListObject(1)->Kind(), kListKindNumbered);
    EXPECT_NE(w.ListOf(0), w.ListOf(1));
  });
  ui->dialog = [](TListFormatRequest& request) {
    request.list = nullptr;
    return true;
  };
  w.RunUndoable(9315, [&] { EXPECT_EQ(w.ListOf(1), 0); });
}

// The level's picture goes to the clipboard as a copy of a document that
// holds only that picture; the document itself is not touched.
TEST(ListStyleCommandsTest, TheBulletPictureGoesToTheClipboard) {
  TListWorld w;
  InstallEditCommands();
  w.Plain();
  TAutoList& list = w.List(0, 1, true);
  w.doc.Shapes.push_back(std::make_unique<TShape>());
  TShape& picture = *w.doc.Shapes.back();
  const std::uint8_t bytes[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  ASSERT_TRUE(picture.graphic.AttachData(kGraphicPng, bytes));
  picture.props.naturalWidth = picture.props.naturalHeight = 240;
  list.Level(0).pictureBullet = &picture;
  w.Caret(1, 1);
  const std::string before = w.Dump();
  ExecuteCommand(9532);
  const std::optional<std::string> rtf = w.clipboard->Data("text/rtf");
  ASSERT_TRUE(rtf.has_value());
  EXPECT_NE(rtf->find("\\pict"), std::string::npos);
  EXPECT_NE(rtf->find("89504e470d0a1a0a"), std::string::npos);
  EXPECT_EQ(w.Dump(), before);
  EXPECT_EQ(CommandTargetDoc(), &w.doc);
}

// A cell of two paragraphs of one list at two levels: Select list level
// from the last one stops before the cell's end mark; Select list takes
// both paragraphs and the mark.
TEST(ListStyleCommandsTest, SelectingAListLevelInACellLeavesTheCellMarkOut) {
  TListWorld w;
  w.P(u"before");
  w.P(u"x");
  SetAttr(w.doc.Par(1).format, kParTableLevel, 1);
  w.Row({u"y", u"b"});
  w.P(u"after");
  w.RowRecord(0).format.cellCount = 2;
  w.List(1, 2, true);
  SetAttr(w.doc.Par(1).format, kParListLevel, 1);
  w.Caret(2, 0);
  ExecuteCommand(9564);
  EXPECT_EQ(Ranges(w.doc), "2.0-2.1");
  w.Caret(2, 0);
  ExecuteCommand(9562);
  EXPECT_EQ(Ranges(w.doc), "1.0-2.2");
  EXPECT_TRUE(w.doc.UndoList.empty());
}

// Where a style links the list, the commands that format lists directly
// are refused with the offer to edit the style's list; Bullets gives the
// style's own refusal.
TEST(ListStyleCommandsTest, AStyleControlledListIsRefused) {
  TListWorld w;
  TListDialogScope ui;
  w.Plain();
  TAutoList& list = w.List(1, 1, true);
  TStyle& style = w.doc.Styles.AddNewStyle();
  style.name = u"Listing";
  SetAttr(style.parFormat, kParList, static_cast<std::int32_t>(list.Ref()));
  SetAttr(style.parFormat, kParStyle, style.Index());
  w.Caret(1, 1);
  const std::string before = w.Dump();
  ExecuteCommand(9535);
  ASSERT_EQ(ui.Messages().asked.size(), 1u);
  EXPECT_EQ(ui.Messages().asked[0].text,
            "The \"Remove bullets\" command formats lists directly. Accordingly, it cannot be "
            "used on the selected bullets/numbers because these are style-controlled. In "
            "Quilmere, direct list formatting cannot be used to override the list formatting "
            "characteristics of a style.\r\rIf you want to change the list formatting "
            "characteristics of the selected paragraphs, please open the \"Format | Style...\" "
            "dialog, select the associated \"Listing\" style, click \"Modify > List\", and "
            "adjust the list formatting characteristics of this style to your liking.\r\rWould "
            "you like to adjust the list formatting characteristics of the \"Listing\" style "
            "right now?");
  EXPECT_EQ(w.Dump(), before);

  // The paragraph of the style: Bullets refuses before it looks at the gallery.
  SetAttr(w.doc.Par(1).format, kParStyle, style.Index());
  w.Caret(1, 1);
  const std::string styled = w.Dump();
  ExecuteCommand(9320);
  ASSERT_EQ(ui.Messages().asked.size(), 2u);
  EXPECT_EQ(ui.Messages().asked[1].text.rfind("The list format of the selected paragraphs is "
                                              "style-controlled.",
                                              0),
            0u);
  EXPECT_EQ(w.Dump(), styled);
  EXPECT_EQ(ui->shown, 0);
}

}  // namespace
}  // namespace qm::test
