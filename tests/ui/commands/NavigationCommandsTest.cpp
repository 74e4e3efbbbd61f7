// The navigation, bookmark and note commands on a shown document: the
// commands that change the document are one step that Undo gives back; the
// moves change nothing and keep no step; bookmark names are checked; the
// commands whose window is missing are disabled with the reason.
#include "ui/commands/NavigationCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/DocumentDump.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "editing/InsertDelete.h"
#include "editing/NoteCommands.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/ShownDocument.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace navigation_test {

using testing::TScriptedUserInterfaceScope;

TDocPos At(std::int32_t paragraph, std::int32_t offset) { return MakePos(paragraph, offset); }

// A position as "paragraph:offset", to compare and print.
std::string Where(const TDocPos& pos) {
  return std::to_string(pos.paragraph) + ":" + std::to_string(pos.offset);
}

// The fixture shared by the tests here. A test calls Open, adds notes or fields, sets the caret
// with Place, then runs commands on the shown document. The members are public because the table
// rows are lambdas that take the fixture from outside. Each Open replaces the document, so no row
// sees the text or the undo steps of the one before.
class NavigationCommandsTest : public testing::TWithTestServices, public ::testing::Test {
 public:
  // SetWindowFactory hands back the factory it replaces, which is kept so that the destructor can
  // put it back for later tests.
  NavigationCommandsTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
  }
  ~NavigationCommandsTest() override {
    // The dialog is a global hook, so a lambda left by a test would otherwise still be called by
    // the next one.
    SetStrEditDialog({});
    // The document goes while the window factory it was shown with is still installed; only then
    // does the old factory return.
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  // The old document is destroyed before the new one is built, so a reference from an earlier Open
  // is dead after this call.
  TDoc& Open(const std::vector<std::u16string>& paragraphs) {
    document_.reset();
    document_ = uitest::NewDocumentOfParagraphs(paragraphs);
    TDoc& doc = *document_;
    uitest::ShowAsActiveDocument(doc, context_, 600, 400);
    return doc;
  }

  // Without a second position the caret stands alone at the first; with one, the text between them
  // is selected.
  void Place(TDocPos from, std::optional<TDocPos> to = {}) {
    TDoc& doc = *document_;
    // The layout has to reach the position before the caret is set there, since the document may
    // be laid out only in part.
    LayOutToPos(doc, from, false);
    SetCaret(doc, from, kCaretCollapseSelection);
    // Select takes the end as offset first, then paragraph, the reverse of the start: At(0, 0) to
    // At(0, 5) is passed as 0, 0, 0, 5, 0.
    if (to) Select(doc, from.paragraph, from.offset, 0, to->offset, to->paragraph);
  }

  // A note whose reference stands at the position; no undo step kept.
  void AddNote(TDocPos at, bool endnote, const std::u16string& text) {
    TDoc& doc = *document_;
    Place(at);
    TInsertNoteOptions options;
    options.endnote = endnote;
    // The insertion leaves the caret in the new note, so the typing below lands in the note's text
    // and not at the reference.
    PerformCommand(doc, dcInsertNote, &options);
    std::u16string typed = text;
    PerformCommand(doc, dcTypeText, &typed, 0);
    // The list and its index are reset together, so a row counts its steps from an empty list and
    // Undo cannot reach back into the setup.
    doc.UndoList.clear();
    doc.UndoIndex = -1;
  }

  void AddField(std::unique_ptr<TField> field, TDocPos start, TDocPos end) {
    // The field is handed over to the document, and its place is refreshed straight after, because
    // this path does not go through a command.
    InsertRangeObject(*document_, std::move(field), start, end, 0, kAfterAllMarks);
    RefreshObjectPlaces(*document_);
  }

  // Each field gets the text "F", so an empty field in the rows is one whose range is empty, such
  // as At(0, 9) to At(0, 9).
  void AddFieldOfType(std::uint8_t type, TDocPos start, TDocPos end) {
    auto field = NewFieldOfType(type);
    field->text = u"F";
    AddField(std::move(field), start, end);
  }

  testing::TScriptedCommandContextScope context_;
  // Declared after the context, so it is also destroyed before it.
  std::unique_ptr<TDoc> document_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};





// One command that must change the document. The test runs setUp, takes a dump, runs the command,
// calls check on the changed document, and then undoes.
struct TChangeRow {
  const char* name;
  std::function<void(NavigationCommandsTest&)> setUp;
  std::int32_t command;
  bool throughHandler;  // run by the handler itself, past the enabled test
  std::function<void(TDoc&)> check;
};

// Both kinds must match. With kFieldNoteText a note counts once, by its text, and its linked
// reference is not added to the count.
std::int32_t CountFields(const TDoc& doc, std::uint8_t kind, std::uint8_t noteKind) {
  std::int32_t count = 0;
  for (const auto& field : doc.Fields) {
    if (field->kind == kind && field->noteKind == noteKind) ++count;
  }
  return count;
}

TEST_F(NavigationCommandsTest, ChangingCommandsAreOneStepThatUndoGivesBack) {
  // The notes go in at 3 and 8 and the selection runs from 0 to 10, so it covers a reference of
  // each kind.
  const auto twoKinds = [](NavigationCommandsTest& t) {
    t.Open({u"one two three"});
    t.AddNote(At(0, 3), false, u"first");
    t.AddNote(At(0, 8), true, u"second");
    t.Place(At(0, 0), At(0, 10));
  };
  const TChangeRow rows[] = {
      {"insert footnote",
       [](NavigationCommandsTest& t) {
         t.Open({u"text"});
         t.Place(At(0, 2));
       },
       5051, false,
       [](TDoc& doc) {
         EXPECT_EQ(CountFields(doc, kFieldNoteText, kFootnote), 1);
         // The caret must have moved into the new footnote, ready for typing.
         EXPECT_EQ(doc.StoryOfPar(doc.Caret.paragraph), kStoryFootnotes);
       }},
      {"insert endnote",
       [](NavigationCommandsTest& t) {
         t.Open({u"text"});
         t.Place(At(0, 2));
       },
       5052, false, [](TDoc& doc) { EXPECT_EQ(CountFields(doc, kFieldNoteText, kEndnote), 1); }},
      {"convert to footnote",
       [](NavigationCommandsTest& t) {
         t.Open({u"one two"});
         t.AddNote(At(0, 3), true, u"end");
         t.Place(At(0, 0), At(0, 5));
       },
       5057, false,
       [](TDoc& doc) {
         EXPECT_EQ(CountFields(doc, kFieldNoteText, kFootnote), 1);
         EXPECT_EQ(CountFields(doc, kFieldNoteText, kEndnote), 0);
       }},
      {"swap notes", twoKinds, 5059, false,
       [](TDoc& doc) {
         // There is one note of each kind before the swap as well, so the counts show that none
         // was lost or doubled; the step count in the loop shows that something changed.
         EXPECT_EQ(CountFields(doc, kFieldNoteText, kFootnote), 1);
         EXPECT_EQ(CountFields(doc, kFieldNoteText, kEndnote), 1);
         EXPECT_EQ(doc.StoryEnd(kStoryEndnotes) - doc.StoryStart(kStoryEndnotes), 0);
       }},
      {"delete endnote over both kinds", twoKinds, 5064, true,
       [](TDoc& doc) {
         // The selection holds both kinds, and the footnote must survive the deletion of the
         // endnote.
         EXPECT_EQ(CountFields(doc, kFieldNoteText, kFootnote), 1);
         EXPECT_EQ(CountFields(doc, kFieldNoteText, kEndnote), 0);
       }},
      {"delete all notes", twoKinds, 5062, false,
       [](TDoc& doc) {
         EXPECT_EQ(CountFields(doc, kFieldNoteText, kFootnote), 0);
         EXPECT_EQ(CountFields(doc, kFieldNoteText, kEndnote), 0);
       }},
      {"new bookmark replaces one of the same name",
       [](NavigationCommandsTest& t) {
         t.Open({u"alpha beta"});
         t.Place(At(0, 0), At(0, 5));
         std::u16string name = u"mark";
         PerformCommand(*t.document_, dcInsertBookmark, &name);
         // The first bookmark's step is dropped, so the count in the loop covers only the
         // replacement.
         t.document_->UndoList.clear();
         t.document_->UndoIndex = -1;
         t.Place(At(0, 6), At(0, 10));
         // Stands in for the user: it checks what the command offers, with the selected word
         // "beta" as the suggested name, then types a name that differs from the existing "mark"
         // only in case. That must count as the same name, so the check asks its question and gets
         // the Yes queued in the loop.
         SetStrEditDialog([](const std::string& caption, std::u16string& value, int maxLength,
                             const std::function<bool(const std::u16string&)>& check) {
           EXPECT_EQ(caption, "New bookmark");
           EXPECT_EQ(value, u"beta");
           EXPECT_EQ(maxLength, 40);
           value = u"MARK";
           return check(value);
         });
       },
       4531, false,
       [](TDoc& doc) {
         // One bookmark is left and it starts at 6, under "beta", so the old one at 0 is gone.
         ASSERT_EQ(Bookmarks(doc, false).size(), 1u);
         EXPECT_EQ(Where(Bookmarks(doc, false)[0]->start), "0:6");
       }},
  };
  for (const TChangeRow& row : rows) {
    SCOPED_TRACE(row.name);
    TScriptedUserInterfaceScope ui;
    // Queued for every row, though the bookmark row is the one known to need it; the scope is new
    // for each row, so an unused answer does not carry over.
    ui->answers.push_back(TMsgResult::kResultYes);
    row.setUp(*this);
    TDoc& doc = *document_;
    // Taken after the setup, so the Undo below is measured against the document the command found.
    const std::string before = DumpDocument(doc);
    const std::size_t steps = doc.UndoList.size();
    if (row.throughHandler) {
      // The selection leaves this command disabled, so the handler is called directly to test what
      // it does with mixed notes.
      EXPECT_FALSE(IsCommandEnabled(row.command));
      EXPECT_TRUE(RunNavigationCommand(doc, row.command));
    } else {
      ExecuteCommand(row.command);
    }
    row.check(doc);
    // Replacing a bookmark is two steps linked into one Undo.
    EXPECT_EQ(doc.UndoList.size(), steps + (row.command == 4531 ? 2 : 1));
    // Run once for every row, so the two linked steps of 4531 must also come back together.
    ExecuteCommand(3840);
    EXPECT_EQ(DumpDocument(doc), before);
    SetStrEditDialog({});
  }
}

struct TMoveRow {
  const char* name;
  std::function<void(NavigationCommandsTest&)> setUp;
  // Run in order: {4237, 4226, 4226} first chooses what to browse by, then goes to the next one
  // twice, from 0 past the bookmark at 3 to the one at 6.
  std::vector<std::int32_t> commands;
  std::function<TDocPos(TDoc&)> caret;  // where the caret (or the selection) starts after
};

// Two footnotes (at 3 and 13) and an endnote (at 8) in "one two three four".
void ThreeNotes(NavigationCommandsTest& t) {
  t.Open({u"one two three four"});
  // The notes are added from the last to the first, because a reference takes up room in the text:
  // adding at 13 first leaves 8 and 3 where they were.
  t.AddNote(At(0, 13), false, u"third");
  t.AddNote(At(0, 8), true, u"second");
  t.AddNote(At(0, 3), false, u"first");
}

// The index follows the order of the references in the text, not the order of insertion: after
// ThreeNotes footnote 0 is "first" and footnote 1 is "third". It is not range-checked, so the note
// must exist.
TDocPos NoteStart(TDoc& doc, int story, int index) {
  return CollectNotes(doc, story)[static_cast<std::size_t>(index)]->start;
}

// Goes from the note's text to its mark in the main text through linked, which must be set.
TDocPos ReferenceStart(TDoc& doc, int story, int index) {
  return CollectNotes(doc, story)[static_cast<std::size_t>(index)]->linked->start;
}

TEST_F(NavigationCommandsTest, MovesChangeNothingAndKeepNoStep) {
  const auto threeNotesAt = [](TDocPos at) {
    // The position is captured by value, because the setup runs after the function that made it
    // has returned.
    return [at](NavigationCommandsTest& t) {
      ThreeNotes(t);
      t.Place(at);
    };
  };
  const auto bookmarks = [](TDocPos at) {
    return [at](NavigationCommandsTest& t) {
      t.Open({u"aa bb cc dd"});
      // In "aa bb cc dd" b1 covers 3 to 5 ("bb") and b2 covers 6 to 8 ("cc"). From 9 the next
      // bookmark therefore wraps to 3, and from 1 the previous one wraps to 6.
      for (const auto& [name, start] : {std::pair{u"b1", 3}, std::pair{u"b2", 6}}) {
        t.AddField(NewBookmarkField(name), At(0, start), At(0, start + 2));
      }
      t.Place(at);
    };
  };
  const auto fields = [](NavigationCommandsTest& t) {
    t.Open({u"ab cd ef gh ij"});
    // The first three fields are the ones to skip: an index entry, a symbol and a page field of no
    // length. The page field at 12 is the first that browsing from 0 may stop at.
    t.AddFieldOfType(kFieldTypeXE, At(0, 3), At(0, 5));
    t.AddFieldOfType(kFieldTypeSymbol, At(0, 6), At(0, 8));
    t.AddFieldOfType(kFieldTypePage, At(0, 9), At(0, 9));
    t.AddFieldOfType(kFieldTypePage, At(0, 12), At(0, 14));
    t.Place(At(0, 0));
  };
  const auto pages = [](TDocPos at) {
    return [at](NavigationCommandsTest& t) {
      t.Open(std::vector<std::u16string>(150, u"line of text"));
      // The page count is final only once the whole document is paginated.
      CompletePagination(*t.document_);
      // Three pages keep the first, the next and the last distinct. A failure here leaves only
      // this lambda, not the test.
      ASSERT_GE(PageCount(*t.document_), 3);
      t.Place(at);
    };
  };
  // Finds the first paragraph on a page counted from 0. If there is none it returns paragraph -1,
  // which no caret can match, so the row fails.
  const auto pageStart = [](int page) {
    return [page](TDoc& doc) {
      for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
        if (PageOfPar(doc, p) == page) return At(p, 0);
      }
      return At(-1, 0);
    };
  };
  const auto fixed = [](TDocPos pos) { return [pos](TDoc&) { return pos; }; };
  // Expected places are functions and not plain positions, because references and page breaks are
  // known only once the row's document exists.
  const TMoveRow rows[] = {
      {"next bookmark", bookmarks(At(0, 0)), {4511}, fixed(At(0, 3))},
      {"next bookmark after the last wraps", bookmarks(At(0, 9)), {4511}, fixed(At(0, 3))},
      {"previous bookmark before the first wraps", bookmarks(At(0, 1)), {4510}, fixed(At(0, 6))},
      {"browse next bookmark", bookmarks(At(0, 0)), {4237, 4226, 4226}, fixed(At(0, 6))},
      {"browse next field skips index entries, symbols and empty fields", fields, {4235, 4226},
       fixed(At(0, 12))},
      {"browse previous footnote", threeNotesAt(At(0, 18)), {4238, 4225},
       [](TDoc& doc) { return ReferenceStart(doc, kStoryFootnotes, 1); }},
      {"browse next endnote", threeNotesAt(At(0, 0)), {4239, 4226},
       [](TDoc& doc) { return ReferenceStart(doc, kStoryEndnotes, 0); }},
      {"previous page on the first page stays there", pages(At(2, 3)), {4234, 4225},
       pageStart(0)},
      {"next page moves a page", pages(At(0, 0)), {4234, 4226}, pageStart(1)},
      {"next page on the last page stays there", pages(At(149, 2)), {4234, 4226},
       [](TDoc& doc) {
         // The last page may begin in the middle of a paragraph, so this looks for its first line
         // and takes that line's first character.
         const std::int32_t last = PageCount(doc) - 1;
         for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
           const TPar& par = doc.Par(p);
           for (const TLine* line : par.lines) {
             if (LayoutOf(doc).PageOfLine(*line) == last) return At(p, line->firstChar);
           }
         }
         return At(-1, 0);
       }},
      {"go to footnote from the main text", threeNotesAt(At(0, 4)), {5065},
       [](TDoc& doc) { return NoteStart(doc, kStoryFootnotes, 0); }},
      {"go to footnote there and back", threeNotesAt(At(0, 4)), {5065, 5065},
       [](TDoc& doc) { return ReferenceStart(doc, kStoryFootnotes, 0); }},
      {"go to endnote", threeNotesAt(At(0, 0)), {5066},
       [](TDoc& doc) { return NoteStart(doc, kStoryEndnotes, 0); }},
      {"previous footnote before the first goes to the first", threeNotesAt(At(0, 1)), {5067},
       [](TDoc& doc) { return ReferenceStart(doc, kStoryFootnotes, 0); }},
      {"next footnote", threeNotesAt(At(0, 5)), {5068},
       [](TDoc& doc) { return ReferenceStart(doc, kStoryFootnotes, 1); }},
      {"next footnote inside the notes", threeNotesAt(At(0, 4)), {5065, 5068},
       [](TDoc& doc) { return NoteStart(doc, kStoryFootnotes, 1); }},
      {"previous endnote", threeNotesAt(At(0, 18)), {5069},
       [](TDoc& doc) { return ReferenceStart(doc, kStoryEndnotes, 0); }},
      {"next endnote after the last stays on the last", threeNotesAt(At(0, 18)), {5070},
       [](TDoc& doc) { return ReferenceStart(doc, kStoryEndnotes, 0); }},
      {"insert footnote in a note goes to its reference", threeNotesAt(At(0, 4)), {5065, 5051},
       [](TDoc& doc) { return CollectNotes(doc, kStoryFootnotes)[0]->linked->end; }},
      {"switch to the endnote and back", threeNotesAt(At(0, 9)), {5076, 5076},
       [](TDoc& doc) { return ReferenceStart(doc, kStoryEndnotes, 0); }},
  };
  for (const TMoveRow& row : rows) {
    SCOPED_TRACE(row.name);
    row.setUp(*this);
    TDoc& doc = *document_;
    const std::string before = DumpDocument(doc);
    const std::size_t steps = doc.UndoList.size();
    for (const std::int32_t command : row.commands) ExecuteCommand(command);
    // The selection's start serves both cases, since some moves may leave a selection and others a
    // bare caret.
    EXPECT_EQ(Where(SelStartPos(doc)), Where(row.caret(doc)));
    EXPECT_EQ(DumpDocument(doc), before);
    EXPECT_EQ(doc.UndoList.size(), steps);
  }
}

TEST_F(NavigationCommandsTest, SelectCommandsTakeTheMarksOfTheirKind) {
  // With reference set the command must select the mark in the main text, otherwise the linked
  // note itself.
  const struct {
    std::int32_t command;
    int story;
    bool reference;
  } rows[] = {{5080, kStoryFootnotes, true},
              {5081, kStoryEndnotes, true},
              {5085, kStoryFootnotes, false},
              {5086, kStoryEndnotes, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    ThreeNotes(*this);
    TDoc& doc = *document_;
    const std::vector<TField*> notes = CollectNotes(doc, row.story);
    // The selection holds only notes of the row's kind.
    const TField& first = row.story == kStoryFootnotes ? *notes[1]->linked : *notes[0]->linked;
    Place(first.start, first.end);
    ExecuteCommand(row.command);
    // For footnotes the second is used, so a command that simply took the first in the document
    // would fail.
    const TField& expected = row.story == kStoryFootnotes ? *notes[1] : *notes[0];
    const TField& mark = row.reference ? *expected.linked : expected;
    // Stops the row here if the count is wrong, because the lines below read range 0.
    ASSERT_EQ(doc.Selection.Count(), 1);
    EXPECT_EQ(Where(doc.Selection.Range(0).start), Where(mark.start));
    EXPECT_EQ(Where(doc.Selection.Range(0).end), Where(mark.end));
  }
}

TEST_F(NavigationCommandsTest, NewBookmarkNamesAreChecked) {
  // An empty message means that nothing may be shown; otherwise exactly one message with this text
  // is expected. The question repeats the name as typed, "KEPT", not as the existing bookmark
  // spells it.
  const struct {
    const char* name;
    std::u16string typed;
    std::optional<TMsgResult> answer;
    bool accepted;
    std::string message;
  } rows[] = {
      {"a plain name", u"Chapter_2", {}, true, ""},
      {"empty", u"", {}, false, "This value cannot be blank."},
      {"leading digit", u"2nd", {}, false,
       "A bookmark name can contain only letters, digits, and underscores, and cannot begin "
       "with a digit."},
      {"a space", u"two words", {}, false,
       "A bookmark name can contain only letters, digits, and underscores, and cannot begin "
       "with a digit."},
      {"reserved in lower case", u"_picturebullets", {}, false,
       "\"_PictureBullets\" is a reserved bookmark name. Please choose another name."},
      {"a quotation mark", u"don't", {}, false,
       "A bookmark name can contain only letters, digits, and underscores, and cannot begin "
       "with a digit."},
      {"existing, answered Yes", u"KEPT", TMsgResult::kResultYes, true,
       "Bookmark \"KEPT\" already exists.\rWould you like to delete the existing bookmark "
       "\"KEPT\" first?"},
      {"existing, answered No", u"kept", TMsgResult::kResultNo, false,
       "Bookmark \"kept\" already exists.\rWould you like to delete the existing bookmark "
       "\"kept\" first?"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TScriptedUserInterfaceScope ui;
    // An answer is queued only for the rows that put a question to the user.
    if (row.answer) ui->answers.push_back(*row.answer);
    Open({u"some text"});
    // Every row starts with a bookmark "kept" over "some", so the name can clash in any letter
    // case.
    AddField(NewBookmarkField(u"kept"), At(0, 0), At(0, 4));
    EXPECT_EQ(CheckNewBookmarkName(row.typed), row.accepted);
    if (row.message.empty()) {
      EXPECT_TRUE(ui->asked.empty());
    } else {
      ASSERT_EQ(ui->asked.size(), 1u);
      EXPECT_EQ(ui->asked[0].text, row.message);
    }
  }
}

TEST_F(NavigationCommandsTest, CommandsWithoutTheirWindowAreDisabledWithTheReason) {
  // The browse kind decides which window 4225 and 4226 need: 4226 lacks the find and replace
  // window with kind 0 and the overused words window with kind 11. Kind 4 is the one a new command
  // manager starts with.
  const struct {
    std::int32_t command;
    TProgramTool tool;
    int browseKind;
    const char* reason;
  } rows[] = {
      {4227, TProgramTool::kBrowseObjectToolbar, 4, "the browse object toolbar"},
      {4500, TProgramTool::kGoToWindow, 4, "the Go To window"},
      {4531, TProgramTool::kOneLineTextEditor, 4, "the one-line text editor"},
      {4537, TProgramTool::kOneLineTextEditor, 4, "the one-line text editor"},
      {5050, TProgramTool::kFootnoteDialog, 4, "the footnote and endnote dialog"},
      {5074, TProgramTool::kFootnoteDialog, 4, "the footnote and endnote dialog"},
      {4226, TProgramTool::kFindReplaceWindow, 0, "the find and replace window"},
      {4225, TProgramTool::kOverusedWordsWindow, 10, "the overused words window"},
      {4226, TProgramTool::kOverusedWordsWindow, 11, "the overused words window"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    Open({u"text"});
    GetCommandManager().browseObjectKind = row.browseKind;
    // Only the row's tool is missing, so the reason can come from no other.
    context_->missingTools = {row.tool};
    EXPECT_FALSE(IsCommandEnabled(row.command));
    // The text is left behind by the enabled test just above, so it has to be read before another
    // command is asked about.
    EXPECT_EQ(DisabledReasonText(), std::string(row.reason) + " is not part of this version");
    // The next row's document opens with all tools present again.
    context_->missingTools.clear();
  }
}

// The kind chosen is kept in the settings; Page is the kind at first.
TEST_F(NavigationCommandsTest, TheBrowseKindIsKeptInTheSettings) {
  Open({u"text"});
  // Chooses headings, which the settings keep as 2.
  ExecuteCommand(4232);
  EXPECT_EQ(GetConfigMan().Options().general.navigationObjectType, 2);
  // Puts the command manager back to its starting kind, 4, as at a new start, while the settings
  // still hold 2.
  InitCommandManager();
  EXPECT_EQ(GetCommandManager().browseObjectKind, 4);
  // Installing the commands reads the kind back from the settings, and the caption of 4226 follows
  // it.
  InstallEditCommands();
  EXPECT_EQ(GetCommandManager().browseObjectKind, 2);
  EXPECT_EQ(GetCommandManager().GetCaption(4226), "Next heading");
}

}  // namespace navigation_test
}  // namespace qm
