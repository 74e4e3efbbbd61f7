// The Field, Hyperlink, Go To, Date & Time and Document Properties dialogs:
// the codes the Field dialog builds as a table, fields edited and made
// through it, the Hyperlink dialog's questions and paths, Go To's steps,
// and the properties kept exactly; with the dialogs' pictures.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/settings/ConfigMan.h"
#include "dialogs/DateTimeDialog.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/DocPropertiesDialog.h"
#include "dialogs/FieldDialog.h"
#include "dialogs/GoToWindow.h"
#include "dialogs/HyperlinkDialog.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "core/text/LocaleDateTime.h"
#include "core/text/Unicode.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/ReferenceDialogs.h"
#include "ui/windows/ScreenUnits.h"

namespace qm::test {
namespace {

using qm::testing::TScriptedUserInterfaceScope;

// ---- Field codes ----

TEST(FieldCodeTest, EachEntryBuildsItsSwitchesInOrder) {
  // The entry is a row of the dialog's field list, and a type with variants takes several rows,
  // such as 6 and 7 for the file name. The item numbers are positions in the case and number
  // format lists. Zero in the case list adds no switch, but zero in the number list depends on the
  // entry: the size in kilobytes gets "\* Arabic" from it, while the file name gets nothing.
  const struct {
    const char* name;
    int entry;
    int caseItem, numberItem;
    std::u16string_view format, style, bookmark, note;
    bool bottom, hyperlink, relative, formatted;
    // The code of the field being edited, without its type name. It matters where the choices
    // leave the bookmark empty: from "old \h" the bookmark is kept and quoted, while the \h is
    // dropped because the hyperlink choice is off.
    std::u16string_view oldCode;
    std::u16string_view code;
  } cases[] = {
      {"file name with path", 7, 0, 0, u"", u"", u"", u"", false, false, false, false, u"",
       u"\\p \\* MERGEFORMAT"},
      {"title in capitals", 0, 4, 0, u"", u"", u"", u"", false, false, false, false, u"",
       u"\\* Caps \\* MERGEFORMAT"},
      {"date picture then case", 13, 1, 0, u"dd.MM.yyyy", u"", u"", u"", false, false, false,
       false, u"", u"\\@ \"dd.MM.yyyy\" \\* Upper \\* MERGEFORMAT"},
      {"page, default numbering", 18, 0, 5, u"", u"", u"", u"", false, false, false, false, u"",
       u"\\* MERGEFORMAT"},
      {"page in roman", 18, 0, 3, u"", u"", u"", u"", false, false, false, false, u"",
       u"\\* roman \\* MERGEFORMAT"},
      {"size in kilobytes", 9, 2, 0, u"", u"", u"", u"", false, false, false, false, u"",
       u"\\k \\* Lower \\* Arabic \\* MERGEFORMAT"},
      {"style name with a quotation mark", 22, 0, 0, u"", u"He\"ad", u"", u"", false, false,
       false, false, u"", u"\"He\\\"ad\" \\* MERGEFORMAT"},
      {"style number from the bottom", 23, 0, 0, u"", u"Heading 1", u"", u"", true, false,
       false, false, u"", u"\\n \"Heading 1\" \\l \\* MERGEFORMAT"},
      {"page reference, all switches", 21, 0, 4, u"", u"", u"b\"m", u"", false, true, true,
       false, u"", u"\"b\\\"m\" \\h \\p \\* ROMAN \\* MERGEFORMAT"},
      {"page reference keeps its own bookmark", 21, 0, 5, u"", u"", u"", u"", false, false,
       false, false, u"old \\h", u"\"old\" \\* MERGEFORMAT"},
      {"note reference", 24, 0, 0, u"", u"", u"", u"_Ref1", false, true, false, true, u"",
       u"\"_Ref1\" \\f \\h \\* MERGEFORMAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFieldChoices choices;
    choices.entry = c.entry;
    choices.caseItem = c.caseItem;
    choices.numberItem = c.numberItem;
    choices.dateTimeFormat = c.format;
    choices.style = c.style;
    choices.bookmark = c.bookmark;
    choices.noteBookmark = c.note;
    choices.fromBottom = c.bottom;
    choices.hyperlink = c.hyperlink;
    choices.relativePosition = c.relative;
    choices.formatted = c.formatted;
    // The result holds switches and arguments but not the type name, so "\p \* MERGEFORMAT" is
    // what follows FILENAME in the field's text. The comparison is exact, which fixes the order of
    // the switches, the escaping of quotation marks and the closing MERGEFORMAT.
    EXPECT_EQ(BuildFieldCode(choices, c.oldCode), c.code);
  }
  // The way back from a code to a list row: the type alone is not enough when two rows share it,
  // so the switches decide. A file name with \p is row 7 and without it row 6; a style reference
  // with \n is row 23.
  EXPECT_EQ(EntryForField(kFieldTypeFileName, u"\\p", 0), 7);
  EXPECT_EQ(EntryForField(kFieldTypeFileName, u"", 0), 6);
  EXPECT_EQ(EntryForField(kFieldTypeStyleRef, u"\\n \"x\"", 0), 23);
  // The last argument is the row returned when no entry fits, here 3.
  EXPECT_EQ(EntryForField(kFieldTypeHyperlink, u"", 3), 3) << "a type the list lacks";
  // Blanks at both ends are trimmed before the cut, so the 24 characters kept start at "a note",
  // and three dots mark the rest.
  EXPECT_EQ(NoteItemText(u"  a note whose text is rather long  ", {}, 0),
            u"a note whose text is rat...");
}

// A world with the dialogs installed and two bookmarks, "a" and "b".
class TFieldWorld : public TRuleWorld {
 public:
  // Commands run through ExecuteEditCommand reach these dialogs once they are installed, so this
  // comes before a test issues one.
  TFieldWorld() {
    InstallFieldDialog();
    InstallHyperlinkDialog();
  }
  // Makes the bookmark object but does not place it in the text. The test's markup does that
  // afterwards by number, counting the objects in the order they were made: "[0x]0" puts the first
  // one around "x".
  TField* Bookmark(std::u16string_view name) {
    TField* bookmark = Object(kFieldBookmark);
    bookmark->text = std::u16string(name);
    return bookmark;
  }
};

void PressOK(QWidget& modal) { dialogtest::Press(modal, TDlgButtonKind::kOK); }

TEST(FieldDialogTest, TwoPageReferencesKeepTheirOwnBookmarksAsOneStep) {
  TFieldWorld w;
  // The order of creation matters to the markup below: bookmarks a and b become objects 0 and 1,
  // the two page references 2 and 3.
  w.Bookmark(u"a");
  w.Bookmark(u"b");
  TField* first = w.Object(kFieldField, kFieldTypePageRef);
  // The two codes differ on purpose: the first has \h and the second does not, and neither quotes
  // its bookmark. After OK both must have the switch and the quotes, yet still name different
  // bookmarks.
  first->text = u"PAGEREF a \\h";
  TField* second = w.Object(kFieldField, kFieldTypePageRef);
  second->text = u"PAGEREF b";
  w.P(u"[2p]2 [3q]3 [0x]0 [1y]1");
  w.Sel(0, 0, 0, 15);
  const std::string before = w.Dump();
  // The handler is set up before the command because the command does not return until the modal
  // dialog closes. Ran() afterwards proves that a dialog did open, since otherwise the checks
  // inside the handler would be skipped silently.
  uitest::TOnModal act([&](QWidget& modal) {
    auto& bookmarks = dialogtest::Child<QListWidget>(modal, "BookmarkLstBx");
    // No current row means no bookmark was chosen for the fields together. Pressing OK in this
    // state makes each code fall back on the bookmark it already had, as the "keeps its own
    // bookmark" case of the code table does.
    EXPECT_EQ(bookmarks.currentRow(), -1) << "the fields name different bookmarks";
    EXPECT_TRUE(dialogtest::Child<QCheckBox>(modal, "HyperlinkChkBx").isChecked());
    EXPECT_EQ(dialogtest::Child<QListWidget>(modal, "NumFmtLstBx").currentItem()->text(),
              "Use Default Numbering");
    PressOK(modal);
  });
  ExecuteEditCommand(4930);
  ASSERT_TRUE(act.Ran());
  EXPECT_EQ(first->text, u"PAGEREF \"a\" \\h \\* MERGEFORMAT");
  EXPECT_EQ(second->text, u"PAGEREF \"b\" \\h \\* MERGEFORMAT");
  // Two fields changed, but a single undo must bring both back, so the whole world is compared
  // with the dump taken before the command.
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

TEST(FieldDialogTest, ANoteReferenceBookmarksTheNoteWithTheFirstFreeName) {
  // The second pass occupies _Ref1 beforehand, so the dialog has to move on to _Ref2. With no
  // bookmark in the document it starts at _Ref1.
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "_Ref1 taken" : "no bookmark yet");
    TFieldWorld w;
    if (taken) w.Bookmark(u"_Ref1");
    const TRuleWorld::TNote note = w.NoteDoc();
    w.P(taken ? u"[0x]0 here" : u"x here");
    // The note has text of its own outside the main story, so the paragraph is taken from the main
    // story's end rather than assumed. It is used again below to check where the field and the
    // caret ended up.
    const std::int32_t last = w.doc.StoryEnd(kStoryMain);
    w.Caret(last, 2);
    uitest::TOnModal act([&](QWidget& modal) {
      auto& fields = dialogtest::Child<QListWidget>(modal, "FieldLstBx");
      // Row 24 is the note reference, the same entry number as in the code table. The note list is
      // read after this row is chosen.
      fields.setCurrentRow(24);
      auto& footnotes = dialogtest::Child<QListWidget>(modal, "FootnoteLstBx");
      ASSERT_EQ(footnotes.count(), 1);
      EXPECT_EQ(footnotes.item(0)->text(), "the note");
      footnotes.setCurrentRow(0);
      PressOK(modal);
    });
    ExecuteEditCommand(3630);
    ASSERT_TRUE(act.Ran());
    const std::u16string name = taken ? u"_Ref2" : u"_Ref1";
    TField* bookmark = FindBookmark(w.doc, name);
    ASSERT_NE(bookmark, nullptr) << w.Dump();
    // The bookmark has to start at the note's reference mark in the text, not at the caret where
    // the new field goes.
    EXPECT_EQ(ComparePos(bookmark->start, note.reference->start), 0);
    TField* inserted = nullptr;
    for (const auto& field : w.doc.Fields)
      if (field->fieldType == kFieldTypeNoteRef) inserted = field.get();
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->start.paragraph, last);
    EXPECT_EQ(inserted->text, u"NOTEREF \"" + name + u"\" \\* MERGEFORMAT");
    EXPECT_EQ(w.doc.Caret.paragraph, last) << "the caret came back from the note";
    // The insertion makes at least two undo steps, unlike the edit of existing page references,
    // which makes one.
    EXPECT_GT(w.doc.UndoList.size(), 1u) << "the bookmark is a step of its own";
  }
}

// Each entry shows only what it needs, and nothing shown covers anything
// else shown (a page reference has both number formats and bookmarks).
TEST(FieldDialogTest, NoEntryShowsOneControlOverAnother) {
  TFieldWorld w;
  w.Bookmark(u"chapter");
  w.P(u"[0x]0 y");
  TFieldForm form(w.doc, 0, {u""});
  // The form has to be shown, because Qt reports the children of a hidden window as not visible
  // and the list of controls to compare would stay empty.
  form.show();
  auto& fields = dialogtest::Child<QListWidget>(form, "FieldLstBx");
  for (int entry = 0; entry < fields.count(); ++entry) {
    fields.setCurrentRow(entry);
    SCOPED_TRACE(fields.currentItem()->text().toStdString());
    std::vector<QWidget*> shown;
    // Only direct children are compared, since a widget's geometry is relative to its parent.
    // Nested widgets, such as the viewport inside a list, use other coordinates and would give
    // false overlaps.
    for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isVisible()) shown.push_back(child);
    for (std::size_t a = 0; a < shown.size(); ++a)
      for (std::size_t b = a + 1; b < shown.size(); ++b)
        EXPECT_FALSE(shown[a]->geometry().intersects(shown[b]->geometry()))
            << shown[a]->objectName().toStdString() << " over "
            << shown[b]->objectName().toStdString();
  }
}

// ---- Hyperlinks ----

TEST(HyperlinkDialogTest, TargetsThatLookWrongAreQuestionedVerbatim) {
  // The answer is the scripted reply to whatever is asked, and the check is the outcome expected
  // from it. For a missing bookmark No leads back to choosing one and Yes accepts the target; for
  // a doubtful file name No keeps the dialog open. An empty target is refused even though the
  // reply is Yes.
  const struct {
    const char* name;
    std::u16string_view target;
    TMsgResult answer;
    TLinkTargetCheck check;
    const char* question;  // null: none asked
  } cases[] = {
      {"a missing bookmark, No", u"#gone", kResultNo, TLinkTargetCheck::kChooseBookmark,
       "The \"gone\" bookmark could not be found in this document.\r\rClick \"Yes\" if you still "
       "want to create a hyperlink to this non-existent bookmark.\r\rClick \"No\" to choose a "
       "target from the existing bookmarks."},
      {"a missing bookmark, Yes", u"#gone", kResultYes, TLinkTargetCheck::kAccept, nullptr},
      {"an existing bookmark", u"#a", kResultNo, TLinkTargetCheck::kAccept, nullptr},
      {"a \"#\" in a file name", u"/tmp/notes#2.txt", kResultNo, TLinkTargetCheck::kStay,
       "This hyperlink targets what looks like a filename. The target name contains the "
       "character \"#\" which is reserved by hyperlinks to flag bookmarks. Accordingly, any "
       "string of text following this \"#\" will be treated by Quilmere as a bookmark within a "
       "document.\r\rIs it your intention to create a hyperlink to a bookmark named \"2.txt\" "
       "within a document called \"/tmp/notes\"?"},
      {"a web address with \"#\"", u"https://example.com/a#b.htm", kResultNo,
       TLinkTargetCheck::kAccept, nullptr},
      {"an escape in a file name", u"/tmp/my%20file.rtf", kResultNo, TLinkTargetCheck::kStay,
       "This hyperlink targets what looks like a filename containing characters encoded in a "
       "hexadecimal format (\"%20\"). Hyperlinks to such files might not work correctly.\r\rAre "
       "you sure that you want to create this hyperlink?"},
      {"an empty target", u"", kResultYes, TLinkTargetCheck::kStay,
       "This value cannot be blank."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFieldWorld w;
    w.Bookmark(u"a");
    w.P(u"[0x]0");
    TScriptedUserInterfaceScope ui;
    // The reply is queued before the call because CheckLinkTarget asks its question while it runs.
    ui->answers = {c.answer};
    EXPECT_EQ(CheckLinkTarget(w.doc, std::u16string(c.target)), c.check);
    if (c.question) {
      ASSERT_FALSE(ui->asked.empty());
      // A target that starts with "#" is matched against the first message, the others against the
      // last one. "/tmp/notes#2.txt" starts with a slash, so it takes the second branch.
      if (c.target.starts_with(u'#')) {
        EXPECT_EQ(ui->asked.front().text, c.question);
      } else {
        EXPECT_EQ(ui->asked.back().text, c.question);
      }
    } else if (c.answer == kResultNo) {
      // Silence is checked just for rows answered No. The missing bookmark answered Yes also has a
      // null question, but its reply has to be asked for, so it is left out here.
      EXPECT_TRUE(ui->asked.empty());
    }
  }
}

// The expected links come from comparing whole folder names. "/home/u/docsx" and "/home/u/docs"
// share "/home/u" and not the letters "docs", hence "../docsx/a.rtf". For a document in
// "/home/u/docs/deep" the shared part is two folders up, which gives "../../pics/a.png".
TEST(HyperlinkDialogTest, PathsAreMadeRelativeToTheDocumentsFolder) {
  const struct {
    const char* path;
    const char* document;
    const char* link;
  } cases[] = {
      {"/home/u/docs/a.rtf", "/home/u/docs/b.rtf", "a.rtf"},
      {"/home/u/docs/sub/a.rtf", "/home/u/docs/b.rtf", "sub/a.rtf"},
      {"/home/u/pics/a.png", "/home/u/docs/deep/b.rtf", "../../pics/a.png"},
      {"/home/u/docsx/a.rtf", "/home/u/docs/b.rtf", "../docsx/a.rtf"},
      {"/srv/a.rtf", "/home/u/b.rtf", "/srv/a.rtf"},  // only "/" in common
      {"/srv/a.rtf", "", "/srv/a.rtf"},               // a new document
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(RelativeLinkPath(Utf8ToUtf16(c.path), Utf8ToUtf16(c.document)), Utf8ToUtf16(c.link));
  }
}

TEST(HyperlinkDialogTest, AMailAddressLinksWithMailtoAsOneStep) {
  TFieldWorld w;
  w.P(u"write to me");
  // Characters 9 to 11 are the word "me", which the dialog must offer as the link's text.
  w.Sel(0, 9, 0, 11);
  const std::string before = w.Dump();
  uitest::TOnModal act([&](QWidget& modal) {
    EXPECT_EQ(modal.windowTitle(), "Insert Hyperlink");
    EXPECT_EQ(dialogtest::Shows(modal, "TextEdt"), "me");
    dialogtest::Type(modal, "URLEdt", "me@example.com");
    PressOK(modal);
  });
  ExecuteEditCommand(4540);
  ASSERT_TRUE(act.Ran());
  // Position 10 lies within the range the selected word took up, so the new link has to be found
  // there.
  TField* link = FieldWithTypeAt(w.doc, MakePos(0, 10), kFieldTypeHyperlink);
  ASSERT_NE(link, nullptr);
  // The address was typed without a scheme, so the prefix must have been added by the dialog. The
  // text is searched rather than compared whole, which leaves the other switches of the code open.
  EXPECT_NE(link->text.find(u"mailto:me@example.com"), std::u16string::npos);
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

// ---- Go To ----

TEST(GoToTest, NumbersAndStepsLeadToTheirItem) {
  // The current item and the target count from zero, while a typed number counts from one, so "3"
  // gives 2. A sign turns the number into a step from the current item, and a step too far is held
  // at the first or last item. A plain number outside 1 to 10 is refused instead, as are text and
  // a lone sign.
  const struct {
    const char* text;
    int current;
    std::optional<int> target;
  } cases[] = {
      {"", 4, 5},       // Next
      {"3", 4, 2},      // page 3
      {"-2", 4, 2},     // from page 5 to page 3
      {"-2", 2, 0},     // and again to page 1
      {"-9", 2, 0},     // not before the first
      {"+100", 4, 9},   // to the last of 10
      {"11", 4, std::nullopt},
      {"0", 4, std::nullopt},
      {"x", 4, std::nullopt},
      {"+", 4, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GoToTargetIndex(Utf8ToUtf16(c.text), c.current, 10), c.target);
  }
}

TEST(GoToTest, PageIsOfferedInPageLayoutAndNextStopsAtTheLast) {
  TRuleWorld w;
  w.Text({u"one", u"two", u"three"});
  // Starting in the last of three paragraphs leaves room for one step back and then for a step
  // that is too long.
  w.Caret(2, 0);
  TGoToForm form;
  w.doc.ViewMode = 1;
  // The form takes up a changed view mode when it is refreshed, so Refresh follows each assignment
  // to ViewMode before the list is read.
  form.Refresh();
  EXPECT_NE(form.KindList().item(0)->text(), "Page") << "no pages in Draft";
  form.SetKind(kGoToTable);
  EXPECT_EQ(form.GoButton().text(), "&Next");
  EXPECT_FALSE(form.GoButton().isEnabled()) << "no tables";
  form.SetKind(kGoToParagraph);
  EXPECT_EQ(form.GoButton().text(), "&Next");
  EXPECT_TRUE(form.PreviousButton().isEnabled());
  form.Previous();
  EXPECT_EQ(w.doc.Caret.paragraph, 1);
  // From paragraph 1 a step of -5 would lead before the start, so Go must stop at paragraph 0. A
  // number in the box also changes the button's caption from Next to Go.
  form.NumberEdit().setText("-5");
  form.Refresh();
  EXPECT_EQ(form.GoButton().text(), "&Go");
  form.Go();
  EXPECT_EQ(w.doc.Caret.paragraph, 0);
  EXPECT_EQ(form.NumberEdit().text(), "-5") << "the step stays for the next press";
  w.doc.ViewMode = 0;
  form.Refresh();
  EXPECT_EQ(form.KindList().item(0)->text(), "Page");
  // Page comes back as the first row and pushes the other kinds down, so the selection has to
  // follow the kind and not the row number.
  EXPECT_EQ(form.Kind(), kGoToParagraph) << "the kind stays";
}

// ---- Document properties ----

TEST(DocPropertiesDialogTest, TheEightTextsComeBackExactlyAndOKIsOneStep) {
  TRuleWorld w;
  w.Plain();
  InstallDocPropertiesDialog();
  // Builds a text of exactly kMaxLength characters that ends in "ß", which is one UTF-16 unit but
  // two bytes in UTF-8. A limit counted in bytes would lose that last letter, while the right one
  // drops just the "y" or "z" added below.
  std::u16string longest(TDocPropertiesForm::kMaxLength - 1, u'x');
  longest += u"ß";
  uitest::TOnModal act([&](QWidget& modal) {
    dialogtest::Child<QLineEdit>(modal, "TitleEdt").setText(QStringLiteral("Grüße, 東京"));
    dialogtest::Child<QLineEdit>(modal, "KeywordsEdt").setText(QString::fromStdU16String(longest + u"y"));
    dialogtest::Child<QPlainTextEdit>(modal, "CommentMemo").setPlainText(QString::fromStdU16String(longest + u"z"));
    PressOK(modal);
  });
  EditDocumentProperties(w.doc);
  ASSERT_TRUE(act.Ran());
  EXPECT_EQ(w.doc.Props.Title, u"Grüße, 東京");
  EXPECT_EQ(w.doc.Props.Keywords, longest) << "cut at 2,048";
  EXPECT_EQ(w.doc.Props.Comments, longest);
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_TRUE(w.doc.Props.Title.empty());
  // The title is empty again after the undo, so a text that slipped through Cancel would show up
  // in the last check.
  uitest::TOnModal cancel([&](QWidget& modal) {
    dialogtest::Child<QLineEdit>(modal, "TitleEdt").setText(QStringLiteral("no"));
    dialogtest::Press(modal, TDlgButtonKind::kCancel);
  });
  EditDocumentProperties(w.doc);
  ASSERT_TRUE(cancel.Ran());
  EXPECT_TRUE(w.doc.Props.Title.empty());
}

// ---- Date & Time ----

TEST(DateTimeDialogTest, ButtonsFollowTheSelectedFormatAndRestoreBringsTheListBack) {
  TScriptedUserInterfaceScope ui;
  TDateTimeForm form(1033);
  ASSERT_GT(form.Formats().count(), 2);
  // Row 0 comes from the system's settings and not from the program's list, so it cannot be
  // edited.
  form.Formats().setCurrentRow(0);
  EXPECT_FALSE(form.EditButton().isEnabled()) << "the system's short date";
  const auto language = static_cast<platform::LangId>(1033);
  // The built-in formats are numbered with the dates first, so the number of dates is also the
  // index of the first time format.
  const int firstTime = BuiltinDateTimeFormats(language).dateCount;
  // The row is looked up by the index stored in the item, because the system's own formats at the
  // top make row numbers and format indexes differ.
  for (int i = 0; i < form.Formats().count(); ++i) {
    if (form.Formats().item(i)->data(Qt::UserRole).toInt() == firstTime) form.Formats().setCurrentRow(i);
  }
  EXPECT_TRUE(form.SelectedIsTime());
  EXPECT_FALSE(form.DefaultDateButton().isEnabled());
  EXPECT_FALSE(form.DefaultTimeButton().isEnabled()) << "it is the default time format";
  EXPECT_EQ(form.HintAt(form.Formats().currentRow(), 1),
            "Default time format for the selected language");
  EXPECT_EQ(form.HintAt(1, ScaleByUIFont(20)),
            "\"Long Date\" format from the system's regional settings");
  form.Formats().setCurrentRow(3);
  // A new default date makes the form's list differ from the built-in one, which is what enables
  // Restore.
  form.DefaultDateButton().click();
  EXPECT_TRUE(form.RestoreButton().isEnabled());
  // Restore asks for confirmation, so the Yes has to be waiting before the click.
  ui->answers = {kResultYes};
  form.RestoreButton().click();
  EXPECT_FALSE(form.RestoreButton().isEnabled());
  // The form edits a list of its own, so neither the new default nor the restore may show in the
  // program's configuration while OK has not been pressed.
  EXPECT_FALSE(GetConfigMan().DateTimeFormats().ForLanguage(language).IsModified())
      << "nothing reaches the program before OK";
}

TEST(DateTimeDialogTest, TheFormatEditorRefusesAnEmptyFormatAndShowsTheLegends) {
  TScriptedUserInterfaceScope ui;
  // The second argument selects a time format, whose legend leaves out the date codes. The date
  // editor further down lists both kinds, because it must show the day codes as well as the hour
  // codes.
  TEditDateFmtForm time(u"HH:mm", true, 1033);
  EXPECT_FALSE(time.Legend().toPlainText().contains("Day of month"));
  EXPECT_TRUE(time.Legend().toPlainText().contains("tt\tMulticharacter time marker"));
  TEditDateFmtForm date(u"yyyy", false, 1033);
  EXPECT_TRUE(date.Legend().toPlainText().contains("Day of month"));
  EXPECT_TRUE(date.Legend().toPlainText().contains("Hours with"));
  // "yyyy" gives a year of four digits, so the length can be checked without knowing today's date.
  EXPECT_EQ(date.Preview().text().size(), 4);
  date.FormatEdit().clear();
  EXPECT_TRUE(date.Preview().text().isEmpty());
  dialogtest::Press(date, TDlgButtonKind::kOK);
  // A modal result of none means that OK was refused and the dialog stays open. Exactly one
  // message must explain it.
  EXPECT_EQ(date.ModalResult(), kModalNone);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "This value cannot be blank.");
}

// The first two formats are the system locale's short and long (ICU's full,
// with the weekday) date: at a pinned moment they read as python3-icu, an
// independent binding of ICU, writes them.
TEST(DateTimeDialogTest, TheSystemDatesMatchIcuAtAPinnedMoment) {
  const std::string python = qm::testing::PythonWithIcu();
  if (python.empty()) SKIP_WITHOUT_TOOL() << "python3-icu is not installed";
  // The whole part counts days from 30 December 1899 and the fraction is the time of day:
  // 0.58829861111 of 86,400 seconds is 50,829 seconds, or 14:07:09.
  constexpr double kMoment = 46086.58829861111;  // 5 March 2026, 14:07:09
  qm::testing::TTempFolder folder;
  // Both the moment and the formatter are set to UTC, so the time zone of the machine cannot move
  // the date. The script prints the short date and then the full one, a line each.
  qm::testing::WriteFileBytes(
      folder / "dates.py",
      "import icu,sys,datetime\n"
      "d=datetime.datetime(2026,3,5,14,7,9,tzinfo=datetime.timezone.utc)\n"
      "for style in (icu.DateFormat.kShort, icu.DateFormat.kFull):\n"
      "  f=icu.DateFormat.createDateInstance(style, icu.Locale(sys.argv[1]))\n"
      "  f.setTimeZone(icu.TimeZone.getGMT())\n"
      "  print(f.format(d))\n");
  const struct {
    platform::Lcid language;
    const char* locale;
  } cases[] = {{1033, "en_US"}, {1031, "de_DE"}, {1036, "fr_FR"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // The system's date formats depend on the user's default locale, so it is switched for each
    // language before formatting. This is process-wide state, which is why US English is set again
    // after the loop.
    platform::SetUserDefaultLocale(c.language);
    const auto icu = qm::testing::CommandOutput(
        python + " " + qm::testing::ShellQuoted(folder / "dates.py") + " " + c.locale);
    ASSERT_TRUE(icu.has_value());
    // "ddddd" stands for the short system date and "dddddd" for the long one. A line break follows
    // each to match the two lines printed by the script.
    const std::string ours = Utf16ToUtf8(FormatDateTimeLocale(u"ddddd", c.language, kMoment)) +
                             "\n" +
                             Utf16ToUtf8(FormatDateTimeLocale(u"dddddd", c.language, kMoment)) +
                             "\n";
    EXPECT_EQ(ours, *icu);
  }
  platform::SetUserDefaultLocale(1033);
}

// ---- Pictures ----

class ReferenceDialogPicturesTest : public TDialogPicturesTest {};

TEST_F(ReferenceDialogPicturesTest, EachDialog) {
  TRuleWorld w;
  w.Text({u"one", u"two"});
  w.Caret(0, 0);
  TFieldForm field(w.doc, 0, {u""});
  // Row 18 is the page number entry, so the picture shows a fixed set of controls, including the
  // number formats.
  dialogtest::Child<QListWidget>(field, "FieldLstBx").setCurrentRow(18);
  Compare(field, "field_dialog");
  // The command number decides the dialog's role: 4540 inserts a link, and 4541, used in the other
  // test, edits an existing one.
  THyperlinkForm link(w.doc, 4540);
  Compare(link, "hyperlink_dialog");
  TGoToForm goTo;
  w.doc.ViewMode = 1;
  goTo.Refresh();
  Compare(goTo, "goto_window");
  TDateTimeForm dateTime(1033);
  // The formats are shown as examples of a date, so without a fixed moment the picture would
  // change from day to day.
  dateTime.SetMoment(46000.5);  // 9 December 2025, noon
  Compare(dateTime, "date_time_dialog");
  // The format is nothing but quoted text, which is copied as it stands, so the preview does not
  // depend on the clock.
  TEditDateFmtForm editFormat(u"'on the day'", false, 1033);
  Compare(editFormat, "edit_date_format_dialog");
  TDocPropertiesForm properties;
  Compare(properties, "doc_properties_dialog");
}

// The dialogs whose caption or controls follow what they were opened for,
// each in the role EachDialog does not show.
TEST_F(ReferenceDialogPicturesTest, EachDialogInItsOtherRole) {
  const struct {
    const char* name;
    const char* caption;
    // Each function fills a fresh world with what its dialog needs and then builds the dialog,
    // because the constructor reads the document and the selection to choose its role.
    std::function<std::unique_ptr<QWidget>(TFieldWorld&)> open;
  } cases[] = {
      {"hyperlink_dialog_editing", "Edit Hyperlink",
       [](TFieldWorld& w) -> std::unique_ptr<QWidget> {
         TField* link = w.Object(kFieldField, kFieldTypeHyperlink);
         link->text = u"HYPERLINK \"https://example.com/\" \\o \"The example\"";
         w.P(u"see [0the site]0 now");
         w.Sel(0, 4, 0, 12);
         return std::make_unique<THyperlinkForm>(w.doc, 4541);
       }},
      {"field_dialog_editing_page_reference", "Field",
       [](TFieldWorld& w) -> std::unique_ptr<QWidget> {
         w.Bookmark(u"chapter");
         w.P(u"[0x]0 y");
         // The code is passed without its type name, in the same form that BuildFieldCode returns:
         // the bookmark and then the switches.
         return std::make_unique<TFieldForm>(w.doc, kFieldTypePageRef,
                                             std::vector<std::u16string>{u"chapter \\h"});
       }},
      {"goto_window_bookmarks", "Go To",
       [](TFieldWorld& w) -> std::unique_ptr<QWidget> {
         w.Bookmark(u"chapter");
         w.P(u"[0x]0 y");
         auto goTo = std::make_unique<TGoToForm>();
         goTo->SetKind(kGoToBookmark);
         return goTo;
       }},
      {"edit_time_format_dialog", "Edit Date/Time Format",
       [](TFieldWorld&) -> std::unique_ptr<QWidget> {
         return std::make_unique<TEditDateFmtForm>(u"'at noon'", true, 1033);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The world is declared before the dialog, so it is destroyed after it. The dialogs are built
    // on the world's document and must not outlive it.
    TFieldWorld w;
    const std::unique_ptr<QWidget> dialog = c.open(w);
    EXPECT_EQ(dialog->windowTitle().toStdString(), c.caption);
    Compare(*dialog, c.name);
  }
}

}  // namespace
}  // namespace qm::test
