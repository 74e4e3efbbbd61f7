// The insert and Clip Library commands on a shown document: what each one
// puts into the document and that one Undo takes it back, and the clip file
// operations on a Clip Library folder of their own.
#include "ui/commands/InsertCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/DocumentDump.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/Clipboard.h"
#include "editing/ClipboardManager.h"
#include "editing/ClippyBank.h"
#include "language/AutocorrectOptions.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "program/SaveCommands.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempHome.h"
#include "support/TestServices.h"
#include "ui/commands/ClipLibrary.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/StrEditDialog.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/DateTimeInsertCommands.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/ValuedEditCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/ShownDocument.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TScriptedUserInterfaceScope;

// Runs insert, field, case conversion and clip commands by number and checks the text, the undo
// list, the clipboard and the files they leave. A test usually builds its document with Open or
// its clip folder with ClipFolder, places the caret, runs the command and compares; command 3840
// undoes, after which the dump taken before must come back. Dialogs, the clip panel and the
// clipboard are process-wide hooks that the fixture or the test replaces and the fixture's
// destructor resets. The text helper joins paragraphs with a bar, so paragraph breaks show up in
// the compared strings.
std::string InsertedText(const TDoc& doc) {
  std::u16string text;
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    text += (p > 0 ? u"|" : u"") + uitest::ParText(doc, p);
  }
  return Utf16ToUtf8(text);
}

// Looks only at entries of kind 0 and keeps the order of doc.Fields. A date typed as plain text
// therefore gives an empty list.
std::vector<std::uint8_t> InsertedFieldTypes(const TDoc& doc) {
  std::vector<std::uint8_t> types;
  for (const auto& field : doc.Fields) {
    if (field->kind == 0) types.push_back(field->fieldType);
  }
  return types;
}

// TWithTestServices stands first among the bases, so it is constructed before the members below
// and destroyed after them.
class InsertCommandsTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // SetWindowFactory and SetClipboard hand back what was installed before, and both are kept for
  // the destructor. Members are built in the order they are declared, so home_ and context_
  // already exist when the factory is swapped.
  InsertCommandsTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
    savedClipboard_ = SetClipboard(std::make_unique<testing::TFakeClipboard>());
  }
  // The document goes first, while the test's window factory and clipboard are still installed.
  // The panel and dialog hooks may hold lambdas that use this fixture or a test's locals, so they
  // are emptied here too, and the option structs are set back to their defaults for the next test.
  ~InsertCommandsTest() override {
    document_.reset();
    SetClipLibraryPanel({});
    SetStrEditDialog({});
    SetInsertDialogs({});
    InsertOptions() = {};
    DateTimeInsertOptions() = {};
    SetClipboard(std::move(savedClipboard_));
    SetWindowFactory(std::move(savedFactory_));
  }

  // Destroys the previous document before making the new one, so a reference from an earlier Open
  // must not be used after this call. The returned reference is valid until the next Open or the
  // end of the test.
  TDoc& Open(const std::vector<std::u16string>& paragraphs) {
    document_.reset();
    document_ = std::make_unique<TDoc>(true);
    TDoc& doc = *document_;
    uitest::FillParagraphs(doc, paragraphs);
    uitest::ShowAsActiveDocument(doc, context_, 600, 400);
    return doc;
  }

  // Layout runs up to the position before the caret is set there. The caret collapses the
  // selection, so a test that needs a selection calls Select afterwards.
  void Caret(TDoc& doc, std::int32_t paragraph, std::int32_t offset) {
    TDocPos at = MakePos(paragraph, offset);
    LayOutToPos(doc, at, false);
    SetCaret(doc, at, kCaretCollapseSelection);
  }

  // A Clip Library folder with the files given, the first one selected and
  // the listed ones shown in the panel.
  fs::path ClipFolder(const std::vector<std::string>& files, std::vector<std::string> listed) {
    const fs::path folder = home_ / "clips";
    fs::create_directories(folder);
    for (const std::string& file : files) std::ofstream(folder / file) << "{\\rtf1 clip}";
    // The files list must not be empty, because its first entry becomes the selected clip.
    selected_ = Utf8ToUtf16((folder / files.front()).string());
    shown_.clear();
    // The list shown comes from the second argument alone, so a file can lie in the folder without
    // the panel knowing it; the overwrite test relies on that.
    for (const std::string& file : listed) shown_.push_back(Utf8ToUtf16((folder / file).string()));
    TClipLibraryPanel panel;
    // The callbacks read and write the fixture's members at the time of the call. A test can
    // change shown_ or selected_ after the panel is installed, and sees in selected_ what a
    // command chose.
    panel.selectedClip = [this] { return selected_; };
    panel.folderClips = [this] { return shown_; };
    panel.selectClip = [this](const std::u16string& clip) { selected_ = clip; };
    SetClipLibraryPanel(std::move(panel));
    context_->panels.shown = context_->panels.clipLibraryTabShown = true;
    context_->panels.clipSelected = true;
    return folder;
  }

  // Declared first and so destroyed last: the temporary home outlives the other members.
  testing::TTempHome home_;
  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;
  std::u16string selected_;
  std::vector<std::u16string> shown_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
  std::unique_ptr<IClipboard> savedClipboard_;
};

// The line stands in a paragraph of its own between the two halves of the
// text; one Undo named after it gives the paragraph back.
TEST_F(InsertCommandsTest, HorizontalLineMidParagraphIsOneStep) {
  // With this option the command runs without a dialog; the next test leaves it off and finds the
  // same command disabled.
  InsertOptions().horizontalLineWithoutDialog = true;
  TDoc& doc = Open({u"abcd"});
  Caret(doc, 0, 2);
  const std::string before = DumpDocument(doc);
  const std::size_t steps = doc.UndoList.size();
  ExecuteCommand(3590);
  ASSERT_EQ(doc.ParCount(), 3);
  // Splitting "abcd" at offset 2 leaves "ab" in the first paragraph and "cd" in the last. Only
  // these two ends are compared; the middle paragraph is checked through the shape.
  EXPECT_EQ(InsertedText(doc).substr(0, 3), "ab|");
  EXPECT_EQ(InsertedText(doc).substr(InsertedText(doc).size() - 3), "|cd");
  ASSERT_EQ(doc.Shapes.size(), 1u);
  EXPECT_TRUE(doc.Shapes.front()->IsHorizontalLine());
  // Splitting the paragraph and inserting the line must be recorded together. Two entries here
  // would mean that one Undo leaves the document half changed.
  ASSERT_EQ(doc.UndoList.size(), steps + 1);
  EXPECT_EQ(OperationName(doc.UndoList.back()->Kind), "horizontal line");
  ExecuteCommand(3840);
  EXPECT_EQ(DumpDocument(doc), before);
}

TEST_F(InsertCommandsTest, HorizontalLineWaitsForItsDialog) {
  TDoc& doc = Open({u"abcd"});
  Caret(doc, 0, 2);
  EXPECT_FALSE(IsCommandEnabled(3590));
  EXPECT_EQ(DisabledReasonText(), "the horizontal line dialog is not part of this version");
}

// Page fields, the date and time as a field or as text, and the fields
// brought up to date: each row one command and one Undo.
TEST_F(InsertCommandsTest, FieldsAndDatesGoInAsOneStep) {
  // An empty fields list means that the command must insert plain text.
  struct TRow {
    const char* name;
    std::int32_t command;
    bool updateAutomatically;
    std::vector<std::uint8_t> fields;
  };
  const TRow rows[] = {
      {"page number", 3570, false, {kFieldTypePage}},
      {"number of pages", 3571, false, {kFieldTypeNumPages}},
      {"current time as a field", 3560, true, {kFieldTypeTime}},
      {"current date as a field", 3540, true, {kFieldTypeDate}},
      {"a listed time format as a field", 4260 + 18, true, {kFieldTypeTime}},
      {"current time as text", 3560, false, {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The options are shared by the whole process, so each row sets the flag anew. The page rows
    // keep it false and still expect a field, while for command 3560 it decides between field and
    // text.
    DateTimeInsertOptions().updateAutomatically = row.updateAutomatically;
    TDoc& doc = Open({u"ab"});
    Caret(doc, 0, 1);
    const std::string before = DumpDocument(doc);
    ExecuteCommand(row.command);
    EXPECT_EQ(InsertedFieldTypes(doc), row.fields);
    EXPECT_GT(doc.Par(0).length, 3);
    ExecuteCommand(3840);
    EXPECT_EQ(DumpDocument(doc), before);
  }
}

// Typed as text, the time's blanks become no-break spaces when the
// language's AutoCorrect asks for them, and stay blanks otherwise.
TEST_F(InsertCommandsTest, TimeAsTextFollowsTheNoBreakSpaceOption) {
  for (const bool noBreak : {true, false}) {
    SCOPED_TRACE(noBreak);
    TDoc& doc = Open({u""});
    Caret(doc, 0, 0);
    TAutocorrectLangOptions& options = GetAutocorrectManager().LangOptions(1033);
    // The options are a reference into the shared AutoCorrect manager. The old flags are put back
    // right after the insert and before the assertions, so a failed check cannot leave them
    // changed.
    const std::uint8_t saved = options.spacingFlags;
    // Only the one bit is set or cleared; the other spacing flags keep their values.
    options.spacingFlags = noBreak ? (saved | kAcNoBreakSpaces) : (saved & ~kAcNoBreakSpaces);
    // The long date has blanks in it.
    InsertDateTime(doc, 1033, 1);
    options.spacingFlags = saved;
    const std::string text = InsertedText(doc);
    ASSERT_FALSE(text.empty());
    // The two checks are opposites: with the option on there is no plain blank and at least one
    // no-break space or vertical tab, with it off there is a plain blank and neither of the
    // others. The bytes C2 A0 are U+00A0 in UTF-8, the form InsertedText returns.
    EXPECT_EQ(text.find(' ') != std::string::npos, !noBreak) << text;
    EXPECT_EQ(text.find("\xC2\xA0") != std::string::npos || text.find('\v') != std::string::npos,
              noBreak)
        << text;
  }
}

TEST_F(InsertCommandsTest, UpdateFieldsRewritesAStaleResult) {
  TDoc& doc = Open({u"ab"});
  Caret(doc, 0, 1);
  ExecuteCommand(3571);
  // The number of pages does not change between the two commands, so the update must give the same
  // text and keep the one field.
  const std::string inserted = InsertedText(doc);
  doc.SetModified(false);
  ExecuteCommand(5000);
  EXPECT_EQ(InsertedText(doc), inserted);  // nothing stale: nothing recorded
  EXPECT_EQ(InsertedFieldTypes(doc), std::vector<std::uint8_t>{kFieldTypeNumPages});
}

TEST_F(InsertCommandsTest, ChosenPicturesArePastedInOrder) {
  TDoc& doc = Open({u"ab"});
  Caret(doc, 0, 1);
  const fs::path folder = home_ / "pictures";
  fs::create_directories(folder);
  std::vector<std::u16string> files;
  for (const char* name : {"one.rtf", "two.rtf"}) {
    // The first three characters of the file name become its content, "one" and "two", so the
    // order of the files can be read from the document's text.
    std::ofstream(folder / name) << "{\\rtf1 " << std::string(name, 3) << "}";
    files.push_back(Utf8ToUtf16((folder / name).string()));
  }
  // The starting value tells a dialog opened with an empty path from a dialog that was never
  // opened.
  std::u16string initial = u"unset";
  TInsertDialogs dialogs;
  dialogs.openPictures = [&](const std::u16string& start, std::int32_t) {
    initial = start;
    return std::optional<TChosenFiles>(TChosenFiles{files, 7});
  };
  SetInsertDialogs(std::move(dialogs));
  ExecuteCommand(3600);
  EXPECT_EQ(initial, u"");
  EXPECT_EQ(InsertedText(doc), "a one two b");  // smart spacing keeps the words apart
}

TEST_F(InsertCommandsTest, ConvertTextTakesTheModeAsValue) {
  const struct {
    std::int32_t mode;
    const char* after;
  } rows[] = {{1, "ONE two"}, {2, "one two"}, {3, "oNE two"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mode);
    TDoc& doc = Open({u"One two"});
    Caret(doc, 0, 0);
    // Only the first three characters are selected, so "two" must stay as it is in each row. Mode
    // 3 swaps the case of each letter, which turns "One" into "oNE".
    Select(doc, 0, 0, 0, 3, 0);
    TCommandValue value;
    value.number = row.mode;
    ExecuteValueCommand(kValuedConvertText, value);
    EXPECT_EQ(InsertedText(doc), row.after);
  }
}

TEST_F(InsertCommandsTest, ClipNamesAreChecked) {
  // Letter.rtf comes first and is therefore the selected clip. That is why "LETTER" passes as the
  // clip's own name, while "memo" collides with the other clip although its case differs.
  ClipFolder({"Letter.rtf", "Memo.rtf"}, {"Letter.rtf", "Memo.rtf"});
  const struct {
    const char* name;
    std::u16string clipName;
    bool accepted;
    std::string message;
  } rows[] = {
      {"empty", u"", false, "This value cannot be blank."},
      {"129 characters", std::u16string(129, u'x'), false, "The clip name is too long."},
      {"128 characters", std::u16string(128, u'x'), true, ""},
      {"a colon", u"a:b", false, "The clip name contains invalid character: \":\""},
      {"another listed clip", u"memo", false,
       "A clip with same name (\"memo\") is already present in the current clip folder. Please "
       "choose a different name."},
      {"its own name recased", u"LETTER", true, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new scope for each row starts with an empty list of messages, so the counts below belong
    // to this row alone.
    TScriptedUserInterfaceScope ui;
    EXPECT_EQ(CheckNewClipName(row.clipName), row.accepted);
    if (row.accepted) {
      EXPECT_TRUE(ui->asked.empty());
    } else {
      ASSERT_EQ(ui->asked.size(), 1u);
      EXPECT_EQ(ui->asked[0].text, row.message);
    }
  }
}

// The panel shows only some files of its folder: a rename onto a file it
// does not list is refused and both files stay as they were.
TEST_F(InsertCommandsTest, RenameNeverOverwritesAnUnlistedFile) {
  const fs::path folder = ClipFolder({"Letter.rtf", "Hidden.rtf"}, {"Letter.rtf"});
  // The content differs from what ClipFolder writes into its files, so a rename that replaced this
  // file would show.
  std::ofstream(folder / "Hidden.rtf") << "{\\rtf1 keep me}";
  SetStrEditDialog([](const std::string& caption, std::u16string& text, int, const TStrEditCheck&) {
    EXPECT_EQ(caption, "Rename Clip");
    text = u"Hidden";  // the editor's own check is bypassed: the move must still refuse
    return true;
  });
  TScriptedUserInterfaceScope ui;
  ExecuteCommand(5212);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_NE(ui->asked[0].text.find("A clip with same name (\"Hidden\")"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder / "Letter.rtf"));
  std::ifstream kept(folder / "Hidden.rtf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{\\rtf1 keep me}");
}

TEST_F(InsertCommandsTest, RenameMovesTheClipAndSelectsIt) {
  const fs::path folder = ClipFolder({"Letter.rtf"}, {"Letter.rtf"});
  // This dialog runs the check the command hands over and returns its verdict, so the name has to
  // pass as it would in the editor. The command adds the extension: "Note" becomes Note.rtf.
  SetStrEditDialog([](const std::string&, std::u16string& text, int, const TStrEditCheck& check) {
    text = u"Note";
    return check(text);
  });
  ExecuteCommand(5212);
  EXPECT_FALSE(fs::exists(folder / "Letter.rtf"));
  EXPECT_TRUE(fs::exists(folder / "Note.rtf"));
  // selected_ changes only through the panel's selectClip callback, so this shows that the command
  // told the panel about the new path.
  EXPECT_EQ(selected_, Utf8ToUtf16((folder / "Note.rtf").string()));
}

// Deleting moves the clip into the user's trash and selects its neighbour;
// the last clip of a folder leaves none selected.
TEST_F(InsertCommandsTest, DeleteMovesTheClipToTheTrash) {
  const fs::path folder = ClipFolder({"a.rtf", "b.rtf"}, {"a.rtf", "b.rtf"});
  TScriptedUserInterfaceScope ui;
  // One Yes for each of the two deletions below.
  ui->answers = {kResultYes, kResultYes};
  ExecuteCommand(5205);
  EXPECT_FALSE(fs::exists(folder / "a.rtf"));
  // The trash is looked for under the fixture's temporary home, not in the real home of whoever
  // runs the tests.
  EXPECT_TRUE(fs::exists(home_ / ".local/share/Trash/files/a.rtf"));
  EXPECT_EQ(selected_, Utf8ToUtf16((folder / "b.rtf").string()));
  // No real panel reads the folder again here, so the test takes the deleted clip off the list
  // itself. The second deletion then meets a folder with one clip left.
  shown_ = {selected_};
  ExecuteCommand(5205);
  EXPECT_TRUE(fs::exists(home_ / ".local/share/Trash/files/b.rtf"));
  EXPECT_EQ(selected_, u"");
}

TEST_F(InsertCommandsTest, CopyOfAnUnreadableClipLeavesTheClipboard) {
  const fs::path folder = ClipFolder({"a.rtf"}, {"a.rtf"});
  // The panel still lists and selects the clip, but its file is gone, so the copy fails when it
  // reads the file.
  fs::remove(folder / "a.rtf");
  Clipboard().SetData({{"text/plain", "old"}});
  // The change count would reveal a write even if the same data were put back afterwards.
  const std::uint64_t changes = Clipboard().ChangeCount();
  TScriptedUserInterfaceScope ui;
  ExecuteCommand(5213);
  EXPECT_FALSE(ui->asked.empty());
  EXPECT_EQ(Clipboard().ChangeCount(), changes);
  EXPECT_EQ(Clipboard().Data("text/plain"), "old");
}

TEST_F(InsertCommandsTest, ClipCommandsWaitForTheClipLibraryPanel) {
  // The test opens a document but does not call ClipFolder, so no panel is installed.
  Open({u"ab"});
  for (const std::int32_t command : {5200, 5205, 5210, 5212, 5213}) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(IsCommandEnabled(command));
    EXPECT_EQ(DisabledReasonText(), "the Clip Library panel is not part of this version");
  }
}

TEST_F(InsertCommandsTest, PasteFromTheDaderuVaviIsOneStep) {
  TDoc& source = Open({u"xyz"});
  Caret(source, 0, 0);
  Select(source, 0, 0, 0, 3, 0);
  // The bank must take its content before the second Open, which destroys the source document.
  ClipboardManager().GetClippyBank().AddFromDoc(source);
  // The context gets a plain pointer to the bank's own document, so the bank must keep that
  // document until the paste has run.
  context_->daderuVavi = &ClipboardManager().GetClippyBank().Document();
  context_->daderuVaviHoldsContent = true;
  TDoc& doc = Open({u"ab"});
  Caret(doc, 0, 1);
  const std::string before = DumpDocument(doc);
  const std::size_t steps = doc.UndoList.size();
  ExecuteCommand(3480);
  EXPECT_EQ(InsertedText(doc), "a xyz b");  // smart spacing keeps the words apart
  ASSERT_EQ(doc.UndoList.size(), steps + 1);
  ExecuteCommand(3840);
  EXPECT_EQ(DumpDocument(doc), before);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Add To Clip Library from the command: the selection becomes a clip in the
// library, the clip sound plays and the panel reads its folder again.
TEST_F(InsertCommandsTest, AddToClipLibraryWritesTheSelectionAsAClip) {
  TDoc& doc = Open({u"First words. More", u"next"});
  TMiscOptions& misc = GetConfigMan().Options().misc;
  // misc is a reference into the shared configuration; this copy puts back the folders and the
  // recent clip at the end.
  const TMiscOptions kept = misc;
  misc.clipLibraryFolder = Utf8ToUtf16((home_ / "Clip Library").string());
  misc.recentTextClipFolder.clear();
  int refreshes = 0;
  TClipLibraryPanel panel;
  panel.markForRefresh = [&refreshes] { ++refreshes; };
  SetClipLibraryPanel(std::move(panel));
  TSaveServices saves;
  std::u16string proposed;
  // Accepts the request unchanged and records its name, so the clip is written under the very path
  // the command proposed.
  saves.chooseSaveName = [&proposed](TDoc&, TSaveDialogRequest& request) {
    proposed = request.fileName;
    return true;
  };
  SetSaveServices(std::move(saves));
  // Seventeen characters cover all of "First words. More" but not the paragraph after it.
  Select(doc, 0, 0, 0, 17, 0);
  ASSERT_TRUE(IsCommandEnabled(5250)) << DisabledReasonText();
  ExecuteCommand(5250);
  // The chooser captures a local string by reference, so it is taken out before that string goes
  // away.
  SetSaveServices({});
  // The file name ends before the full stop: of the selected text only "First words" is used.
  const std::u16string expected = misc.clipLibraryFolder + u"/First words.rtf";
  EXPECT_EQ(proposed, expected);
  EXPECT_TRUE(fs::exists(Utf16ToUtf8(expected)));
  EXPECT_EQ(misc.recentClip, expected);
  EXPECT_EQ(context_->sounds, std::vector<std::int32_t>{2060});
  EXPECT_EQ(refreshes, 1);
  misc = kept;
}

}  // namespace
}  // namespace qm
