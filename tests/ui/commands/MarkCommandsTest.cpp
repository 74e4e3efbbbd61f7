// The commands on the marks of the selection (hyperlinks, tables of
// contents, fields and indexes): each row runs one command on a small
// document and checks the text and marks after it, and that one Undo gives
// the document back exactly; then the questions and refusals around them.
#include "ui/commands/MarkCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/TextLocalization.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "editing/CommandDispatcher.h"
#include "resources/UiTexts.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"

namespace qm {
namespace {

using test::TRuleWorld;

class TMarkWorld : public TRuleWorld {
 public:
  TMarkWorld() {
    InstallEditingWorkers();
    InstallEditCommands();
  }
  using EditingFixture::Shown;

  // "a", a field of the type over "xy", "b"; the caret inside it.
  void FieldAtCaret(std::uint8_t type, std::u16string_view code) {
    Object(kFieldField, type)->text = std::u16string(code);
    P(u"a[0xy]0b");
    Caret(0, 2);
  }
  // A table of contents over one entry that links to the bookmark on
  // "Heading" and shows its page through a page reference ("9", stale);
  // after it a page field and another page reference, both stale too.
  void TableOfContents() {
    Object(kFieldField, kFieldTypeTOC)->text = u"TOC \\o \"1-3\" \\h";
    Object(kFieldField, kFieldTypeHyperlink)->text = u"HYPERLINK \\l \"_Toc1\"";
    Object(kFieldField, kFieldTypePageRef)->text = u"PAGEREF _Toc1 \\h";
    Object(kFieldBookmark)->text = u"_Toc1";
    Object(kFieldField, kFieldTypePage)->text = u"PAGE";
    Object(kFieldField, kFieldTypePageRef)->text = u"PAGEREF _Toc1";
    P(u"[0[1Heading [29]2]1", u"]0");
    P(u"[3Heading]3 [49]4 [59]5");
    Caret(0, 2);
  }
  // An index over "old" before the paragraph that marks "word" as an entry.
  void IndexDoc() {
    Object(kFieldField, kFieldTypeIndex)->text = u"INDEX";
    Object(kFieldField, kFieldTypeXE)->text = u"XE \"word\"";
    P(u"[0old", u"]0");
    P(u"[1]1word");
    Caret(0, 1);
  }
  // A footnote whose text ends inside a date field: the caret in the field.
  void NoteEndingInAField() {
    Object(kFieldField, kFieldTypeDate)->text = u"DATE";
    TField* reference = Object(kFieldNoteReference);
    TField* text = Object(kFieldNoteText);
    text->noteKind = kFootnote;
    reference->linked = text;
    text->linked = reference;
    P(u"see[1*]1");
    StoryP(kStoryFootnotes, u"[2the [0note", u"]0]2");
    Caret(doc.StoryStart(kStoryFootnotes), 6);
  }
  // Two links over "one" and "two" to the bookmarks on "A" and "B".
  void TwoLinks() {
    Object(kFieldField, kFieldTypeHyperlink)->text = u"HYPERLINK \\l \"A\"";
    Object(kFieldField, kFieldTypeHyperlink)->text = u"HYPERLINK \\l \"B\"";
    Object(kFieldBookmark)->text = u"A";
    Object(kFieldBookmark)->text = u"B";
    P(u"[0one]0 [1two]1");
    P(u"[2A]2 [3B]3");
  }
};

// The selected ranges and the caret as "p:o-p:o ... caret p:o".
std::string SelectionText(const TDoc& doc) {
  const auto pos = [](const TDocPos& at) {
    return std::to_string(at.paragraph) + ":" + std::to_string(at.offset);
  };
  std::string text;
  for (const TDocRange& range : doc.Selection.Ranges()) {
    text += pos(range.start) + "-" + pos(range.end) + " ";
  }
  return text + "caret " + pos(doc.Caret);
}

struct TMarkRow {
  const char* name;
  std::function<void(TMarkWorld&)> build;
  std::int32_t command;
  std::string after;
  std::int32_t steps;  // deleting marks with their text takes two, linked
};

TEST(MarkCommands, EachChangesItsMarksAndOneUndoGivesTheDocumentBack) {
  const auto link = [](TMarkWorld& w) { w.FieldAtCaret(kFieldTypeHyperlink, u"HYPERLINK \"x\""); };
  const auto date = [](TMarkWorld& w) { w.FieldAtCaret(kFieldTypeDate, u"DATE"); };
  const auto toc = [](TMarkWorld& w) { w.TableOfContents(); };
  const auto index = [](TMarkWorld& w) { w.IndexDoc(); };
  const auto page = [](TMarkWorld& w) { w.FieldAtCaret(kFieldTypePage, u"PAGE"); };
  const TMarkRow rows[] = {
      {"deactivate hyperlink", link, 4560, "axyb¶", 1},
      {"delete hyperlink", link, 4565, "ab¶", 2},
      {"update a page field", page, 4900, "a[01]0b¶", 1},
      {"field to text keeps its result", date, 4920, "axyb¶", 1},
      {"delete field", date, 4925, "ab¶", 2},
      {"update page numbers only: the page reference inside the table", toc, 4630,
       "[0[1Heading [21]2]1¶]0|[3Heading]3 [49]4 [59]5¶", 1},
      {"deactivate the table of contents with its links", toc, 4650,
       "Heading 9¶|[3Heading]3 [49]4 [59]5¶", 1},
      {"delete the table of contents", toc, 4655, "[3Heading]3 [49]4 [59]5¶", 2},
      {"update index", index, 5331, "[?word, 1¶]?|[1]1word¶", 1},
      {"deactivate index", index, 5334, "old¶|[1]1word¶", 1},
      {"delete index", index, 5335, "[1]1word¶", 2},
  };
  for (const TMarkRow& row : rows) {
    SCOPED_TRACE(row.name);
    TMarkWorld w;
    row.build(w);
    ASSERT_TRUE(IsCommandEnabled(row.command)) << DisabledReasonText();
    const std::string before = w.Dump();
    const std::int32_t undoIndex = w.doc.UndoIndex;
    ExecuteCommand(row.command);
    EXPECT_EQ(w.Shown(), row.after);
    EXPECT_EQ(w.doc.UndoIndex, undoIndex + row.steps);
    ExecuteCommand(3840);
    EXPECT_EQ(w.Dump(), before);
  }
}

// Select makes the selection exactly the marks' ranges (a caret already
// inside them stays); Copy puts them on the clipboard and leaves the selection as it was.
TEST(MarkCommands, SelectAndCopyTakeExactlyTheMarks) {
  for (const std::int32_t command : {4550, 4555}) {
    SCOPED_TRACE(command);
    TMarkWorld w;
    w.TwoLinks();
    w.Sel(0, 1, 0, 5);  // from inside "one" to inside "two"
    const std::uint64_t clips = w.clipboard->ChangeCount();
    ExecuteCommand(command);
    const bool copy = command == 4555;
    EXPECT_EQ(SelectionText(w.doc), copy ? "0:1-0:5 caret 0:5" : "0:0-0:3 0:4-0:7 caret 0:5");
    if (copy) {
      EXPECT_GT(w.clipboard->ChangeCount(), clips);
    }
    EXPECT_EQ(w.doc.UndoIndex, -1);
  }
}

// Several links may each start another program: the user is asked once
// before any is followed, one link is followed without a question.
TEST(MarkCommands, OpeningSeveralHyperlinksAsksOnceFirst) {
  const struct {
    const char* name;
    bool both;
    std::vector<TMsgResult> answers;
    std::size_t questions;
    std::size_t followed;
  } cases[] = {
      {"one link", false, {}, 0, 1},
      {"two links, Yes", true, {kResultYes}, 1, 2},
      {"two links, No", true, {kResultNo}, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMarkWorld w;
    testing::TScriptedUserInterfaceScope ui;
    ui->answers.assign(c.answers.begin(), c.answers.end());
    w.TwoLinks();
    c.both ? w.Sel(0, 0, 0, 7) : w.Caret(0, 1);
    ExecuteCommand(4545);
    ASSERT_EQ(ui->asked.size(), c.questions);
    if (c.questions > 0) {
      EXPECT_EQ(ui->asked[0].text, UiText(kTxtManyHyperlinksSlow));
    }
    EXPECT_EQ(w.doc.LinkHistory.size(), c.followed);
  }
}

// Deleting marks whose text reaches the end of a note's text would take the
// note's last mark: it is refused with the note-end message and nothing
// changes.
TEST(MarkCommands, DeletingMarksThatReachANoteEndIsRefused) {
  TMarkWorld w;
  testing::TScriptedUserInterfaceScope ui;
  w.NoteEndingInAField();
  const std::string before = w.Dump();
  ExecuteCommand(4925);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, UiText(kTxtCannotDeleteLastNoteMark));
  EXPECT_EQ(w.Dump(), before);
  EXPECT_EQ(w.doc.UndoIndex, -1);
}

// The program offers none of the tools: only the context answers.
class TContextWithoutMarkTools final : public ICommandContext {
 public:
  explicit TContextWithoutMarkTools(TDoc& document) : document_(document) {}
  TDoc* ActiveDocument() override { return &document_; }

 private:
  TDoc& document_;
};

// A command whose dialog, window or panel the program lacks is disabled,
// and the reason names what is missing.
TEST(MarkCommands, CommandsOfMissingToolsAreDisabledNamingThem) {
  const struct {
    std::int32_t command;
    const char* reason;
  } cases[] = {
      {3640, "the find and replace window is not part of this version"},
      {3676, "the find and replace window is not part of this version"},
      {3675, "the find panel is not part of this version"},
      {3682, "the find panel is not part of this version"},
      {4540, "the hyperlink dialog is not part of this version"},
      {4541, "the hyperlink dialog is not part of this version"},
      {4600, "the Table Of Contents dialog is not part of this version"},
      {4601, "the Table Of Contents dialog is not part of this version"},
      {4930, "the field dialog is not part of this version"},
      {5295, "the Index dialog is not part of this version"},
      {5330, "the Index dialog is not part of this version"},
      {5300, "the Mark Index Entry dialog is not part of this version"},
      {5305, "the index panel is not part of this version"},
      {5303, "the open-document dialog for a concordance file is not part of this version"},
  };
  TMarkWorld w;
  w.TableOfContents();
  std::unique_ptr<ICommandContext> scripted =
      SetCommandContext(std::make_unique<TContextWithoutMarkTools>(w.doc));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_FALSE(IsCommandEnabled(c.command));
    EXPECT_EQ(DisabledReasonText(), c.reason);
  }
  EXPECT_TRUE(IsCommandEnabled(4630));
  SetCommandContext(std::move(scripted));
}

}  // namespace
}  // namespace qm
