// The style dialogs and the Styles panel on a small document of five
// styles: each visit of the style list is one undo step (none without a
// change, none after Cancel), deleting asks about derived styles, imported
// styles bring one copy of a shared list, drops are checked, the Edit Style
// checks speak their messages and a hot key taken from a command leaves it
// only when the change is performed; template previews leave no trace on
// Cancel; the style chooser; the pictures of the dialogs and the panel.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/DocTemplateDialog.h"
#include "dialogs/EditStyleChecks.h"
#include "dialogs/EditStyleDialog.h"
#include "dialogs/StyleChooserDialog.h"
#include "dialogs/StyleImportDialog.h"
#include "dialogs/StyleListDialog.h"
#include "dialogs/StyleListWork.h"
#include "dialogs/StylesPanel.h"
#include "document/ListNumbering.h"
#include "document/Sections.h"
#include "editing/StyleListFormat.h"
#include "layout/LineBreaking.h"
#include "platform/gui/GuiPaintSupport.h"
#include "platform/gui/KeyCodes.h"
#include "program/OptionHooks.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/controls/CheckListBox.h"
#include "ui/controls/HotKeyBox.h"
#include "ui/input/HotKeys.h"

namespace qm::test {
namespace {

using platform::kAltKey;
using platform::kCtrlKey;
using qm::testing::TScriptedUserInterfaceScope;

// The cast to a reference throws if the window is not a standard dialog, so an unexpected window
// fails the test instead of being clicked blindly. It serves dialogs opened by the program as well
// as forms a test builds itself.
void PressStyleButton(QWidget& modal, TDlgButtonKind kind) {
  dynamic_cast<TStdDlgForm&>(modal).Buttons().Button(kind)->click();
}

// Normal; Heading 1 and Body on Normal; Quote on Body; Aside on Quote.
class TStylesWorld : public TRuleWorld {
 public:
  // The order of the calls fixes the indices the tests use as plain numbers: Normal 0, Heading 1
  // 1, Body 2, Quote 3, Aside 4. A base is given by index, so it has to be added before the styles
  // derived from it.
  TStylesWorld() {
    InitHotKeyManager();
    Plain();
    TStyle& normal = doc.Styles[0];
    normal.name = normal.displayName = u"Normal";
    normal.identifier = kStyleNormal;
    Add(doc.Styles, u"Heading 1", 0, kStyleHeading1);
    Add(doc.Styles, u"Body", 0);
    Add(doc.Styles, u"Quote", 2);
    Add(doc.Styles, u"Aside", 3);
    // Paragraph 1 gets Body, so a caret placed there makes the panel highlight style 2.
    StyleParagraph(1, 2);
  }
  // Appends a style and returns its index. It takes the list as a parameter so that tests can fill
  // source documents in the same way. Without an identifier the style gets -1, which makes it one
  // of the user's own and not a built-in one.
  static int Add(TStyleList& list, const std::u16string& name, int base, int id = -1) {
    TStyle& style = list.AddNewStyle();
    style.name = style.displayName = name;
    style.identifier = id;
    style.basedOn = base;
    style.nextStyle = style.Index();
    // The style's own paragraph format names the style itself, so the index stored there must be
    // the one it has just been given.
    SetAttr(style.parFormat, kParStyle, style.Index());
    return style.Index();
  }
  void StyleParagraph(std::int32_t paragraph, int style) {
    SetAttr(doc.Par(paragraph).format, kParStyle, style);
  }
  // "name<base" for every style in order.
  static std::string Styles(const TStyleList& list) {
    std::string text;
    for (int i = 0; i < list.Count(); ++i) {
      if (!text.empty()) text += "; ";
      text += Utf16ToUtf8(list[i].name);
      // A negative base means none and is tested before it is used as an index. Quote, based on
      // Body, becomes "Quote<Body", while Normal stands alone.
      if (list[i].basedOn >= 0) text += "<" + Utf16ToUtf8(list[list[i].basedOn].name);
    }
    return text;
  }
  std::string Styles() const { return Styles(doc.Styles); }
};

constexpr const char* kFiveStyles =
    "Normal; Heading 1<Normal; Body<Normal; Quote<Body; Aside<Quote";

// ---- Deleting ----

TEST(StyleListWorkTest, DeletingAStyleWithDerivedStylesAsksFirst) {
  // The question names indirect descendants too: Aside is based on Quote and not on Body itself.
  const std::string question =
      "The following styles are based on the \"Body\" style:\r\r\rQuote, Aside\r\r\rClick "
      "\"Yes\" to delete \"Body\" with all its derivatives.\r\rClick \"No\" to delete \"Body\" "
      "alone.";
  // The index column is where the highlight goes, since ConfirmDeleteStyle changes the index it is
  // given. After a deletion it is the base of the deleted style: 2 becomes 0 for Body and 4
  // becomes 3 for Aside. After a refusal it stays as it was.
  const struct {
    const char* name;
    int style;
    TMsgResult answer;
    bool deleted;
    const char* left;
    int index;
    const char* told;
  } cases[] = {
      {"Yes takes the family", 2, kResultYes, true, "Normal; Heading 1<Normal", 0,
       question.c_str()},
      {"No takes the style alone", 2, kResultNo, true,
       "Normal; Heading 1<Normal; Quote<Normal; Aside<Quote", 0, question.c_str()},
      {"Cancel takes nothing", 2, kResultCancel, false, kFiveStyles, 2, question.c_str()},
      {"a leaf goes without a question", 4, kResultYes, true,
       "Normal; Heading 1<Normal; Body<Normal; Quote<Body", 3, nullptr},
      {"never the default style", 0, kResultYes, false, kFiveStyles, 0,
       "This style cannot be deleted."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TStylesWorld w;
    TScriptedUserInterfaceScope ui;
    // The answer is queued in all cases, also where no question is expected. The empty list of
    // questions then shows that the leaf was deleted without asking.
    ui->answers.push_back(c.answer);
    TStyleListVisit visit(w.doc);
    int index = c.style;
    EXPECT_EQ(ConfirmDeleteStyle(visit.Copy(), index, false), c.deleted);
    // The styles are read from the visit, because the deletion is made there and not yet in the
    // document.
    EXPECT_EQ(TStylesWorld::Styles(visit.Styles()), c.left);
    EXPECT_EQ(index, c.index);
    if (c.told) {
      ASSERT_EQ(ui->asked.size(), 1u);
      EXPECT_EQ(ui->asked[0].text, c.told);
    } else {
      EXPECT_TRUE(ui->asked.empty());
    }
  }
}

TEST(StyleListWorkTest, TheStyleToApplyFollowsTheDeletion) {
  TStylesWorld w;
  TStyleListVisit visit(w.doc);
  // Style 4 is Aside, based on Quote. With true as the last argument, deleting Quote takes Aside
  // along, and the style to apply becomes -1 instead of an index past the end.
  visit.Copy().StyleToApply = 4;
  int index = 3;
  ASSERT_TRUE(ConfirmDeleteStyle(visit.Copy(), index, true));
  EXPECT_EQ(visit.Copy().StyleToApply, -1) << "Aside went with Quote";
  // A new visit starts again from the document's five styles, because the first one deleted from
  // its own copy.
  TStyleListVisit other(w.doc);
  other.Copy().StyleToApply = 4;
  index = 1;
  ASSERT_TRUE(ConfirmDeleteStyle(other.Copy(), index, true));
  // Heading 1 at index 1 is gone, so Aside moved from 4 to 3, and the stored index has to move
  // with it or it would point past the last style.
  EXPECT_EQ(other.Copy().StyleToApply, 3);
}

// ---- Listing ----

TEST(StyleListWorkTest, RowsNestUnderTheirBasesSortedByDisplayName) {
  TStylesWorld w;
  TStylesWorld::Add(w.doc.Styles, u"apple", 0);
  // Writes one dash for each level of depth before the name, so one string shows both the order
  // and the nesting. In the flat list all depths are 0.
  auto rows = [&](bool tree) {
    std::string text;
    for (const TStyleRow& row : StyleRows(w.doc.Styles, tree))
      text += std::string(static_cast<std::size_t>(row.depth), '-') +
              Utf16ToUtf8(w.doc.Styles[row.index].name) + " ";
    return text;
  };
  // The lower-case "apple" sorts before "Body", so the order ignores case. Sorting is done among
  // the styles of one base, which is why Aside, under Quote, still comes before Heading 1.
  EXPECT_EQ(rows(true), "Normal -apple -Body --Quote ---Aside -Heading 1 ");
  EXPECT_EQ(rows(false), "apple Aside Body Heading 1 Normal Quote ");
  // A base chain in a cycle still lists every style once.
  w.doc.Styles[2].basedOn = 4;
  // Body now rests on Aside, Aside on Quote and Quote on Body, so none of the three can be reached
  // from Normal. They follow the others, with Aside at the top level and Body and Quote nested
  // under it.
  EXPECT_EQ(rows(true), "Normal -apple -Heading 1 Aside -Body --Quote ");
}

// ---- Visits ----

// A Style list visit: New (Edit Style, OK), Modify, Delete and Import, then
// the button that closes it.
TEST(StyleListDialogTest, AVisitIsOneStepAndOKWithoutChangeNone) {
  TStylesWorld w;
  TDoc source(false);
  source.InitNewDocument();
  source.Styles[0].name = source.Styles[0].displayName = u"Normal";
  TStylesWorld::Add(source.Styles, u"Imported", 0);
  // The source has to be among the open documents for the import dialog to offer it.
  w.context->documents = {&w.doc, &source};
  TScriptedUserInterfaceScope ui;
  const std::string before = w.Dump();
  {
    // OK reports true even when nothing was changed, so the return value does not tell whether the
    // document was. The empty undo list does.
    uitest::TOnModal act([](QWidget& modal) { PressStyleButton(modal, TDlgButtonKind::kOK); });
    EXPECT_TRUE(ExecEditStyleListDialog(w.doc));
    ASSERT_TRUE(act.Ran());
  }
  EXPECT_TRUE(w.doc.UndoList.empty()) << "OK without a change";
  EXPECT_EQ(w.Dump(), before);

  uitest::TOnModal act([&](QWidget& modal) {
    auto& form = dynamic_cast<TEditStyleListForm&>(modal);
    // The inner action is prepared inside the outer one because NewStyle opens a second dialog
    // over the list and returns only when that is closed.
    uitest::TOnModal edit([](QWidget& dialog) {
      dialogtest::Type(dialog, "NameEdt", "Fresh");
      PressStyleButton(dialog, TDlgButtonKind::kOK);
    });
    form.NewStyle();
    EXPECT_TRUE(edit.Ran());
    form.Highlight(1);
    uitest::TOnModal modify([](QWidget& dialog) {
      auto& editing = dynamic_cast<TEditStyleForm&>(dialog);
      // The box is sorted by name and its item data hold the style indices, so Body is looked up
      // by its index 2 and not by its row.
      dialogtest::Choose(editing.BasedOnBox(), editing.BasedOnBox().findData(2));
      PressStyleButton(dialog, TDlgButtonKind::kOK);
    });
    form.ModifyStyle();
    // Aside has no derived styles, so it is deleted without a question and no answer has to be
    // queued.
    form.Highlight(4);
    form.DeleteStyle();
    uitest::TOnModal import([](QWidget& dialog) {
      auto& importing = dynamic_cast<TImportStylesForm&>(dialog);
      importing.Sources().setCurrentRow(0);
      // The row is found by its text, so the test does not depend on how the list orders the
      // source's styles.
      for (int i = 0; i < importing.StyleList().count(); ++i) {
        if (importing.StyleList().item(i)->text() == "Imported")
          importing.StyleList().SetChecked(i, kChecked);
      }
      PressStyleButton(dialog, TDlgButtonKind::kOK);
    });
    form.ImportStyles();
    PressStyleButton(modal, TDlgButtonKind::kOK);
  });
  EXPECT_TRUE(ExecEditStyleListDialog(w.doc));
  ASSERT_TRUE(act.Ran());
  // Heading 1 now rests on Body. Fresh was added at index 5 and moved to 4 when Aside was deleted,
  // so the imported style follows it at 5.
  EXPECT_EQ(w.Styles(),
            "Normal; Heading 1<Body; Body<Normal; Quote<Body; Fresh<Normal; Imported<Normal");
  // Adding, modifying, deleting and importing together are one step, so a single Undo must bring
  // back the five styles and the whole earlier state.
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Styles(), kFiveStyles);
  EXPECT_EQ(w.Dump(), before);
}

TEST(StyleListDialogTest, ApplyWithoutChangesOnlyAppliesTheStyle) {
  TStylesWorld w;
  // The caret decides which paragraph Apply formats.
  w.Caret(0, 0);
  TScriptedUserInterfaceScope ui;
  uitest::TOnModal act([](QWidget& modal) {
    auto& form = dynamic_cast<TEditStyleListForm&>(modal);
    form.Highlight(3);
    PressStyleButton(modal, TDlgButtonKind::kApply);
  });
  EXPECT_TRUE(ExecEditStyleListDialog(w.doc));
  EXPECT_EQ(GetAttr(w.doc.Par(0).format, kParStyle), 3);
  EXPECT_EQ(w.Styles(), kFiveStyles);
  // The single step belongs to the paragraph that got style 3. The style list itself was not
  // changed and adds none.
  EXPECT_EQ(w.doc.UndoList.size(), 1u);
}

TEST(StyleListDialogTest, ACancelledNewStyleLeavesStylesAndListsAsTheyWere) {
  TStylesWorld w;
  w.doc.ListDefs.push_back(NewAutoList());
  SetAttr(w.doc.Styles[1].parFormat, kParList, static_cast<std::int32_t>(w.doc.ListDefs[0]->Ref()));
  // Copies are needed because the list is about to be changed in place. A pointer to it would show
  // the changed values and the comparison at the end would compare the list with itself.
  const auto lists = CopyAutoLists(w.doc);
  TScriptedUserInterfaceScope ui;
  // The List dialog changes the document's list in place; then Cancel.
  ui->listFormatAnswers.push_back([](TListFormatRequest& request) {
    // The change goes straight into the document's list, outside the visit's copy of the styles,
    // so Cancel has to restore the lists as well as drop the new style.
    SetAttr(request.document->ListDefs[0]->Level(0).parFormat, kParLeftIndent, 999);
    return true;
  });
  uitest::TOnModal act([](QWidget& modal) {
    auto& form = dynamic_cast<TEditStyleListForm&>(modal);
    uitest::TOnModal edit([](QWidget& dialog) {
      // EditList asks the scripted user interface, which runs the answer queued above.
      dynamic_cast<TEditStyleForm&>(dialog).EditList();
      PressStyleButton(dialog, TDlgButtonKind::kCancel);
    });
    form.NewStyle();
    EXPECT_TRUE(edit.Ran());
    EXPECT_EQ(form.Tree().topLevelItemCount(), 1);
    PressStyleButton(modal, TDlgButtonKind::kCancel);
  });
  EXPECT_FALSE(ExecEditStyleListDialog(w.doc));
  EXPECT_EQ(w.Styles(), kFiveStyles);
  ASSERT_EQ(w.doc.ListDefs.size(), lists.size());
  // The indent of 999 is gone although no undo step exists: cancelling restores the list itself
  // and does not record a change and take it back.
  EXPECT_TRUE(SameAutoList(*w.doc.ListDefs[0], *lists[0], 0));
  EXPECT_TRUE(w.doc.UndoList.empty());
}

TEST(StyleListWorkTest, TwoImportedStylesSharingAListBringOneList) {
  TStylesWorld w;
  TDoc source(false);
  source.InitNewDocument();
  source.ListDefs.push_back(NewAutoList());
  const auto shared = static_cast<std::int32_t>(source.ListDefs[0]->Ref());
  const int first = TStylesWorld::Add(source.Styles, u"Step", 0);
  const int second = TStylesWorld::Add(source.Styles, u"Substep", 0);
  SetAttr(source.Styles[first].parFormat, kParList, shared);
  SetAttr(source.Styles[second].parFormat, kParList, shared);
  TScriptedUserInterfaceScope ui;
  // The count is taken before the visit, so the check after Perform holds however many lists the
  // document starts with.
  const std::size_t lists = w.doc.ListDefs.size();
  TStyleListVisit visit(w.doc);
  int imported = -1;
  // The merge works on the visit. The document gets the styles and their list when the visit is
  // performed.
  ASSERT_TRUE(MergeImportedStyles(visit, source.Styles, {first, second}, imported));
  visit.Perform();
  ASSERT_EQ(w.doc.ListDefs.size(), lists + 1);
  // The new list is the last one, and both styles must refer to it. The reference they had in the
  // source document means nothing here, and copying the list for each style would split one
  // numbering into two.
  const auto own = static_cast<std::int32_t>(w.doc.ListDefs.back()->Ref());
  for (const char16_t* name : {u"Step", u"Substep"})
    EXPECT_EQ(GetAttr(w.doc.Styles[w.doc.Styles.FindStyle(name)].parFormat, kParList), own);
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Styles(), kFiveStyles);
}

TEST(StyleListWorkTest, AValidDropIsOneStepAndOthersAreRefused) {
  // The last case would close a circle: Body on Aside, Aside on Quote, Quote on Body. A drop on
  // the current base would change nothing, so it is refused too and leaves no empty undo step.
  const struct {
    const char* name;
    int style;
    int target;
    bool allowed;
  } cases[] = {
      {"on another style", 1, 2, true},
      {"on itself", 2, 2, false},
      {"on its current base", 3, 2, false},
      {"on its descendant", 2, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TStylesWorld w;
    EXPECT_EQ(RebaseStyle(w.doc, c.style, c.target), c.allowed);
    EXPECT_EQ(w.doc.UndoList.size(), c.allowed ? 1u : 0u);
    if (c.allowed) {
      EXPECT_EQ(w.doc.Styles[c.style].basedOn, c.target);
    }
  }
}

// ---- Edit Style ----

TEST(EditStyleChecksTest, NamesAreCheckedWithTheirMessages) {
  TStylesWorld w;
  // All names are checked for style 2, Body. The limit is tried on both sides, 255 and 256
  // characters. "quote" collides with Quote because case is ignored, while "Body" passes because a
  // style does not collide with itself.
  const struct {
    const char* name;
    std::u16string text;
    const char* told;
  } cases[] = {
      {"blank", u"", "This value cannot be blank."},
      {"256 characters", std::u16string(256, u'x'),
       "Style name cannot be longer than 255 characters."},
      {"255 characters", std::u16string(255, u'x'), nullptr},
      {"another style's name", u"quote", "Style \"quote\" is already present in the style list."},
      {"its own name", u"Body", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedUserInterfaceScope ui;
    // The check returns true exactly in the cases without a message, so a refusal is never silent.
    EXPECT_EQ(CheckStyleName(w.doc.Styles, 2, c.text), c.told == nullptr);
    if (c.told) {
      ASSERT_EQ(ui->asked.size(), 1u);
      EXPECT_EQ(ui->asked[0].text, c.told);
    }
  }
}

TEST(EditStyleChecksTest, AKeyTakenFromItsOwnerAsksAndLeavesItOnlyWhenPerformed) {
  TStylesWorld w;
  const THotKey bold = MakeHotKey(kCtrlKey, 'B');
  // The command is looked up by its key and must exist, since -1 means that no command has the key
  // and the cases below would have nothing to take away.
  const std::int32_t boldCommand = GetHotKeyManager().CommandOfKey(bold);
  ASSERT_NE(boldCommand, -1);
  // The caption comes from the manager, so the expected text follows whatever the owner is called.
  const std::string caption = GetHotKeyManager().OwnerName(GetHotKeyManager().OwnerOfKey(bold));
  w.doc.Styles[1].hotKey = static_cast<std::int32_t>(MakeHotKey(kCtrlKey | kAltKey, '1'));
  // A reserved key and another style's key are refused with one message, and the queued Yes does
  // not help. A command's key can be taken over, so there the answer decides.
  const struct {
    const char* name;
    THotKey key;
    TMsgResult answer;
    bool kept;
    std::string told;
  } cases[] = {
      {"reserved", MakeHotKey(0, platform::kVkEscape), kResultYes, false,
       "The \"Esc\" hot key is reserved. Please choose another hot key."},
      {"another style's", MakeHotKey(kCtrlKey | kAltKey, '1'), kResultYes, false,
       "The \"Ctrl+Alt+1\" hot key is already assigned to style \"Heading 1\"."},
      {"a command's, No", bold, kResultNo, false,
       "The \"Ctrl+B\" hot key is already assigned to the \"" + caption +
           "\" command.\rWould you like to reassign this hot key to style \"Body\"?"},
      {"a command's, Yes", bold, kResultYes, true,
       "The \"Ctrl+B\" hot key is already assigned to the \"" + caption +
           "\" command.\rWould you like to reassign this hot key to style \"Body\"?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedUserInterfaceScope ui;
    ui->answers.push_back(c.answer);
    // A visit of its own for each case keeps a key agreed to in one case out of the pending keys
    // of the next.
    TStyleListVisit visit(w.doc);
    EXPECT_EQ(CheckStyleHotKey(visit.Styles(), 2, u"Body", c.key, visit.PendingKeys()), c.kept);
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_EQ(ui->asked[0].text, c.told);
    // After Yes the key is only noted among the visit's pending keys. Taking it from the command
    // at once would lose it if the user then cancelled.
    EXPECT_EQ(GetHotKeyManager().CommandOfKey(bold), boldCommand) << "nothing freed yet";
    visit.Cancel();
    EXPECT_EQ(GetHotKeyManager().CommandOfKey(bold), boldCommand) << "Cancel keeps the key";
  }
  // Yes, then the visit performed: the command no longer has the key.
  TScriptedUserInterfaceScope ui;
  ui->answers.push_back(kResultYes);
  TStyleListVisit visit(w.doc);
  ASSERT_TRUE(CheckStyleHotKey(visit.Styles(), 2, u"Body", bold, visit.PendingKeys()));
  // The check does not assign the key, so the test writes it into the visit's style before the
  // visit is performed.
  visit.Styles()[2].hotKey = static_cast<std::int32_t>(bold);
  visit.Copy().AddStyleFamily(2);
  visit.Perform();
  // Perform makes both changes together: the command loses the key and the document's style 2
  // receives it.
  EXPECT_EQ(GetHotKeyManager().CommandOfKey(bold), -1);
  EXPECT_EQ(w.doc.Styles[2].hotKey, static_cast<std::int32_t>(bold));
}

TEST(EditStyleChecksTest, AStyleWithAHotKeyDescribesItselfWithTheKeysText) {
  TStylesWorld w;
  w.doc.Styles[2].hotKey = static_cast<std::int32_t>(MakeHotKey(kCtrlKey | kAltKey, 'Q'));
  // The description is taken from the style in the document, and the key must appear in it as
  // readable text and not as its stored number.
  const std::string text = w.doc.Styles[2].Describe(false, OptionsStyleDescription());
  EXPECT_NE(text.find("Ctrl+Alt+Q"), std::string::npos) << text;
}

TEST(EditStyleDialogTest, TheFormOffersOnlyValidBasesAndRefusesATakenName) {
  TStylesWorld w;
  TScriptedUserInterfaceScope ui;
  TStyleListVisit visit(w.doc);
  // The form edits this separate copy, which the test owns and which therefore has to outlive the
  // form. Index 2 tells the form which style the copy stands for.
  std::unique_ptr<TStyle> copy = visit.Styles().NewStyle(&visit.Styles()[2]);
  TEditStyleForm form(visit, *copy, 2, false);
  QStringList bases;
  for (int i = 0; i < form.BasedOnBox().count(); ++i) bases << form.BasedOnBox().itemText(i);
  // The style itself and everything derived from it are left out, since any of them as a base
  // would close a circle. "(None)" comes first, the others are sorted by name.
  EXPECT_EQ(bases.join(","), "(None),Heading 1,Normal") << "not Body, Quote or Aside";
  EXPECT_TRUE(form.NameEdit().isEnabled());
  form.NameEdit().setText("Aside");
  PressStyleButton(form, TDlgButtonKind::kOK);
  // With no modal result the dialog stays open, so the user can correct the name after the
  // message.
  EXPECT_EQ(form.ModalResult(), kModalNone);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "Style \"Aside\" is already present in the style list.");

  std::unique_ptr<TStyle> first = visit.Styles().NewStyle(&visit.Styles()[0]);
  TEditStyleForm normal(visit, *first, 0, false);
  EXPECT_FALSE(normal.BasedOnBox().isEnabled());
  EXPECT_FALSE(normal.NameEdit().isEnabled()) << "a built-in style keeps its name";
}

// ---- Templates ----

TEST(ApplyTemplateDialogTest, PreviewsThenCancelLeaveTheDocumentAndNoRedo) {
  TStylesWorld w;
  std::vector<std::unique_ptr<TDoc>> templates;
  // Three different page widths show which template was applied last.
  for (const std::int32_t width : {10000, 11000, 12000}) {
    auto source = std::make_unique<TDoc>(false);
    source->InitNewDocument();
    source->Sections.front()->pageSetup.pageWidth = width;
    // Body has index 1 in the templates but 2 in the document, so the bold found in style 2 below
    // shows that styles are matched by name.
    TStylesWorld::Add(source->Styles, u"Body", 0);
    source->Styles[1].charFormat[kCharBold] = 1;
    templates.push_back(std::move(source));
  }
  w.context->documents = {&w.doc, templates[0].get(), templates[1].get(), templates[2].get()};
  // Without this option, selecting a row would not change the document before OK.
  GetConfigMan().Options().general.flags |= static_cast<std::int32_t>(kTemplatePreviewFlag);
  const std::string before = w.Dump();
  const std::string styles = w.Styles();
  {
    TApplyTemplateForm form(w.doc);
    // Four documents are open. The one being formatted is not offered as its own template.
    ASSERT_EQ(form.Sources().count(), 3);
    // Every selection previews another template. Row 0 comes last so that the expected width of
    // 10000 requires a real change of the selection.
    for (int row : {1, 2, 0}) form.Sources().setCurrentRow(row);
    EXPECT_EQ(w.doc.Sections.front()->pageSetup.pageWidth, 10000);
    EXPECT_EQ(w.doc.Styles[2].charFormat[kCharBold], 1);
    // Each preview replaces the one before it. If they piled up, three steps would stand here and
    // Cancel would have to undo them all.
    EXPECT_EQ(w.doc.UndoList.size(), 1u);
    PressStyleButton(form, TDlgButtonKind::kCancel);
  }
  EXPECT_EQ(w.Dump(), before);
  EXPECT_EQ(w.Styles(), styles);
  // Undoing the preview alone would leave it to be redone, so Cancel has to remove the step as
  // well.
  EXPECT_TRUE(w.doc.UndoList.empty()) << "no redo step behind";
  {
    TApplyTemplateForm form(w.doc);
    form.Sources().setCurrentRow(2);
    PressStyleButton(form, TDlgButtonKind::kOK);
  }
  // On OK the template of row 2 stays applied and is one named undo step, just as if it had been
  // chosen without previews.
  EXPECT_EQ(w.doc.Sections.front()->pageSetup.pageWidth, 12000);
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  EXPECT_EQ(OperationName(w.doc.UndoList[0]->Kind), "apply document template");
}

// ---- The style chooser ----

TEST(StyleChooserTest, RefusesAStyleTheDocumentLacksButAcceptsAnEmptyBox) {
  TStylesWorld w;
  TScriptedUserInterfaceScope ui;
  // "Quo" is only the beginning of a style's name. It selects no row and shows no description,
  // because a name has to match in full.
  TStyleNameForm form(w.doc, u"Quo");
  EXPECT_EQ(form.List().currentRow(), -1);
  EXPECT_TRUE(form.Memo().toPlainText().isEmpty());
  PressStyleButton(form, TDlgButtonKind::kOK);
  EXPECT_EQ(form.ModalResult(), kModalNone);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text,
            "The \"Quo\" style is not present in the active document.\r\rPlease choose a style "
            "from the list, or clear the \"Style\" box.");
  // A full name is found whatever its case, and the list then shows the style as the document
  // spells it.
  form.Edit().setText("quote");
  EXPECT_EQ(form.List().currentItem()->text(), "Quote");
  EXPECT_FALSE(form.Memo().toPlainText().isEmpty());
  form.Edit().clear();
  PressStyleButton(form, TDlgButtonKind::kOK);
  // An empty box means no style and is a valid choice, unlike a name the document does not have.
  EXPECT_EQ(form.ModalResult(), kModalOK);
}

// ---- The panel ----

TEST(StylesPanelTest, ThePanelHighlightsTheCaretStyleAndSelectsItsParagraphs) {
  TStylesWorld w;
  w.Caret(1, 0);
  TStylesPanel panel(nullptr);
  // The new panel takes its highlight from the caret of the active document without being told to
  // update.
  EXPECT_EQ(panel.HighlightedStyle(), 2);
  TPanelsState state;
  panel.AddState(state);
  EXPECT_EQ(state.highlightedStyle, u"Body");
  EXPECT_FALSE(state.highlightedStyleIsDefault);
  EXPECT_TRUE(state.highlightedStyleParagraphsSelectable);
  EXPECT_EQ(panel.SelectParsWithStyle(false), 1);
  EXPECT_EQ(w.doc.Selection.Range(0).start.paragraph, 1);
  // A style no paragraph uses: nothing to select.
  panel.HighlightName(u"Aside");
  // AddState fills in a state the caller owns, so it is emptied before each reading and no value
  // of the earlier one can pass for a new one.
  state = {};
  panel.AddState(state);
  EXPECT_EQ(state.highlightedStyle, u"Aside");
  EXPECT_FALSE(state.highlightedStyleParagraphsSelectable);
  panel.HighlightName(u"Normal");
  state = {};
  panel.AddState(state);
  EXPECT_TRUE(state.highlightedStyleIsDefault);
}

TEST(StylesPanelTest, HintsDescribeTheStyleWithinOneAndAHalfListWidths) {
  TStylesWorld w;
  // Several attributes make the description long enough that it has to be broken at the narrow
  // width below.
  TStyle& aside = w.doc.Styles[4];
  aside.charFormat[kCharBold] = 1;
  aside.charFormat[kCharItalic] = 1;
  aside.charFormat[kCharSize] = 26;
  SetAttr(aside.parFormat, kParLeftIndent, 720);
  SetAttr(aside.parFormat, kParSpaceBefore, 240);
  SetAttr(aside.parFormat, kParSpaceAfter, 120);
  w.StyleParagraph(0, 4);
  w.Caret(0, 0);
  TStylesPanel panel(nullptr);
  // The limit follows the list's width, so a list 100 wide would allow lines of up to 150.
  panel.resize(120, 400);
  panel.show();
  panel.SetListView(true);
  panel.UpdateFromDoc();
  QListWidget& list = panel.List();
  QListWidgetItem* row = nullptr;
  // The rows are sorted by name, so Aside is found by the style index kept in the item's user data
  // and not by its row.
  for (int i = 0; i < list.count(); ++i)
    if (list.item(i)->data(Qt::UserRole).toInt() == 4) row = list.item(i);
  ASSERT_TRUE(row);
  const QPoint over = list.visualItemRect(row).center();
  QCheckBox& hints = panel.HintsBox();
  // The box may start either way, so it is switched off first. The same point then gives no hint
  // without it and a hint with it.
  if (hints.isChecked()) hints.click();
  EXPECT_TRUE(panel.HintAt(over).isEmpty());
  hints.click();
  const QString hint = panel.HintAt(over);
  hints.click();

  // The unbroken text is the standard for the comparison below, where runs of blanks count as one
  // and the hint's line breaks as blanks.
  const QString description = QString::fromStdString(aside.Describe(true, OptionsStyleDescription()));
  const QStringList lines = hint.split(QLatin1Char('\n'));
  EXPECT_GT(lines.size(), 1) << hint.toStdString();
  // The lines are measured in the tooltip font, the one hints are shown in. The panel's own font
  // could give other widths.
  const QFontMetrics metrics(QToolTip::font());
  for (const QString& line : lines)
    EXPECT_LE(metrics.horizontalAdvance(line), list.width() * 3 / 2) << line.toStdString();
  // Broken only where it had blanks: no word is lost or cut.
  EXPECT_EQ(lines.join(QLatin1Char(' ')).simplified(), description.simplified());
}

// ---- Pictures ----

class StyleDialogsPicturesTest : public qm::testing::TWithFreshProgramState,
                                 public ::testing::Test {
 protected:
  // The widget is shown first so that its layout is settled before it is rendered. A mismatch is
  // recorded without stopping, so the picture is still saved and the remaining dialogs are still
  // compared.
  static void Compare(QWidget& widget, const QString& name) {
    widget.show();
    const QImage picture = uitest::RenderedWidget(widget);
    const QString full = name + uitest::ScaleSuffix();
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           full.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(picture), full);
  }
};

TEST_F(StyleDialogsPicturesTest, EachDialogAndThePanel) {
  TStylesWorld w;
  // The previews are laid out as the program lays them out, not on the grid.
  SetLineBreaker(&TheLineBreaker());
  // A style indented beyond the row still shows its name.
  SetAttr(w.doc.Styles[4].parFormat, kParLeftIndent, 20000);
  w.doc.Styles[3].charFormat[kCharItalic] = 1;
  w.doc.Styles[1].charFormat[kCharBold] = 1;
  w.doc.Styles[1].charFormat[kCharSize] = 32;
  w.Caret(1, 0);
  // The edit and list forms share this visit, which is neither performed nor cancelled here. The
  // blocks below end the life of each form before the next one is built.
  TStyleListVisit visit(w.doc);
  {
    std::unique_ptr<TStyle> copy = visit.Styles().NewStyle(&visit.Styles()[3]);
    TEditStyleForm form(visit, *copy, 3, false);
    Compare(form, "edit-style");
  }
  {
    TEditStyleListForm form(visit, 3);
    Compare(form, "style-list");
  }
  {
    // With no other document open, the import and template dialogs are pictured without another
    // open document to take styles from.
    w.context->documents = {&w.doc};
    TImportStylesForm form(nullptr);
    Compare(form, "import-styles");
  }
  {
    TApplyTemplateForm form(w.doc);
    Compare(form, "apply-template");
  }
  {
    TStyleNameForm form(w.doc, u"Quote");
    Compare(form, "style-chooser");
  }
  // A new panel for each view keeps the highlight and scroll position of one from showing in the
  // picture of the other.
  for (const bool list : {true, false}) {
    TStylesPanel panel(nullptr);
    panel.resize(220, 300);
    panel.SetListView(list);
    Compare(panel, list ? "styles-panel-list" : "styles-panel-tree");
  }
}

}  // namespace
}  // namespace qm::test
