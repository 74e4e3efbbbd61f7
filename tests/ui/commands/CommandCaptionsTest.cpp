// Command captions and hints: the built-in table, the numbers whose caption
// follows the program's state, hot keys in captions, and a language pack's
// name lists.
#include <gtest/gtest.h>

#include <string>

#include "core/AttrAccess.h"
#include "core/TextLocalization.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "layout/SelectionState.h"
#include "resources/CommandNames.h"
#include "support/ScriptedCommandContext.h"
#include "support/TempFiles.h"
#include "ui/commands/CommandManager.h"
#include "ui/input/HotKeys.h"
#include "ui/commands/LocalizedNames.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Checks the texts shown for command numbers, first in the built-in table itself and then through
// the manager's GetCaption and GetHint. The caption fixture supplies a scripted context, and its
// tests change the state that some captions depend on: the browse object, the hot keys and the
// selection. The language pack fixture builds on it and writes a pack into a temporary folder,
// loads it and asks the same manager again. The loaded pack is program-wide state, so that fixture
// has to unload it after each test.
TEST(CommandCaptionTableTest, HoldsEveryCommandOnceInAscendingOrder) {
  const auto table = CommandCaptionTable();
  ASSERT_EQ(table.size(), 557u);
  EXPECT_EQ(table.front().id, 100);
  EXPECT_EQ(table.back().id, 212200);
  for (std::size_t i = 1; i < table.size(); ++i) {
    // Strictly less, so the one comparison rules out both a wrong order and a number listed twice.
    EXPECT_LT(table[i - 1].id, table[i].id) << "after " << table[i - 1].id;
  }
  for (const TNameEntry& entry : table) {
    EXPECT_FALSE(entry.text.empty()) << entry.id;
    EXPECT_EQ(LocalizedNameOf(table, entry.id, kNameListNone), entry.text);
  }
  // One past the last number and one before the first: a number the table lacks gives an empty
  // text.
  EXPECT_EQ(LocalizedNameOf(table, 212201, kNameListNone), "");
  EXPECT_EQ(LocalizedNameOf(table, 99, kNameListNone), "");
}

class CommandCaptionTest : public ::testing::Test {
 protected:
  testing::TScriptedCommandContextScope context;
  TCommandManager& manager = GetCommandManager();
};

TEST_F(CommandCaptionTest, CaptionsByNumberFlagsAndState) {
  // Comes first because several cases expect a key text such as Ctrl+C in the caption.
  InitHotKeyManager();
  struct TCase {
    std::int32_t command;
    // kCaptionNoFallback turns the "Unknown command" answer for a number without a caption, such
    // as 345, into an empty string.
    std::uint32_t flags;
    // Written as a command number's distance from 4230: 4242 gives 12 for tables, 4231 gives 1 for
    // graphics.
    int browseObject;
    std::string caption;
  } const cases[] = {
      {3340, 0, 0, "Copy"},
      {3340, kCaptionWithHotKey, 0, "Copy (Ctrl+C)"},
      {4537, 0, 0, "New bookmark"},
      {5301, 0, 0, "New index entry"},
      {9520, 0, 0, "Associate style \"%s\" with highlighted list format"},
      {4225, 0, 4242 - 4230, "Previous table"},
      {4226, 0, 4231 - 4230, "Next graphic"},
      {660, 0, 0, "Install as portable"},
      {212100, kCaptionWithHotKey, 0, "Font (Ctrl+Shift+F)"},
      {212200, kCaptionWithHotKey, 0, "Font size (Ctrl+Shift+P)"},
      {3280, kCaptionWithHotKey, 0, "Delete current line (Ctrl+K, Y)"},
      {291, kCaptionWithHotKey, 0, "Close Print Preview (Ctrl+F2)"},
      {345, 0, 0, "Unknown command"},
      {345, kCaptionNoFallback, 0, ""},
      {-3340, 0, 0, "Unknown command"},
      {212201, kCaptionNoFallback | kCaptionWithHotKey, 0, ""},
  };
  for (const TCase& c : cases) {
    // Set for each case, zero included, so that the kind of one case does not colour the caption
    // of the next.
    manager.browseObjectKind = c.browseObject;
    EXPECT_EQ(manager.GetCaption(c.command, c.flags), c.caption) << c.command;
  }
}

// Delete Cells says what it deletes: whole columns, rows or the table, or
// plain cells (asking how they shift).
TEST_F(CommandCaptionTest, DeleteCellsIsNamedByWhatIsSelected) {
  TDoc doc(false);
  for (int r = 0; r < 2; ++r) {
    doc.TableRows.push_back(std::make_unique<TTableRow>());
    TTableRow& row = *doc.TableRows.back();
    row.format.cellCount = 2;
    for (int c = 0; c < 2; ++c) {
      row.format.cells[static_cast<std::size_t>(c)].rightEdge = 1000 * (c + 1);
      // The new document already has paragraph 0, so the first cell uses it. Appending there as
      // well would shift all the paragraph numbers used in the ranges below.
      TPar& cell = r == 0 && c == 0 ? doc.Par(0) : doc.AppendPar();
      cell.AppendText(u"x");
      cell.AppendTag(kTagCellEnd, 0);
      SetAttr(cell.format, kParTableLevel, 1);
    }
    TPar& end = doc.AppendPar();
    // The tag carries the row's reference, which ties this paragraph to the TTableRow made above.
    end.AppendTag(kTagRowEnd, row.Ref());
    SetAttr(end.format, kParTableLevel, 1);
  }
  doc.AppendPar().AppendTag(kTagSpecialChar, kSpecialParMark);
  // Paragraphs: row 0 cells 0, 1, row end 2; row 1 cells 3, 4, row end 5.
  struct TCase {
    // Several ranges make a block: cell 1 with cell 4 is the second column in both rows, while the
    // single range from 0 to 1 covers just the first row.
    std::vector<TDocRange> ranges;
    std::string caption;
  } const cases[] = {
      {{}, "Delete Cells..."},
      {{{MakePos(0, 0), MakePos(1, 1)}}, "Delete Rows"},
      {{{MakePos(1, 0), MakePos(1, 1)}, {MakePos(4, 0), MakePos(4, 1)}}, "Delete Columns"},
      {{{MakePos(0, 0), MakePos(4, 1)}}, "Delete Table"},
  };
  const TCommandTargetScope target(&doc);
  for (const TCase& c : cases) {
    // Emptied first, or the ranges of the case before would still be selected. With no range the
    // caret in cell 3 is all there is.
    ClearFragment(doc.Selection);
    doc.Caret = MakePos(3, 0);
    for (const TDocRange& range : c.ranges) doc.Selection.Insert(doc.Selection.Count(), range);
    EXPECT_EQ(manager.GetCaption(16150), c.caption);
  }
}

// A language pack in the test folder of pack authors.
class LanguagePackNamesTest : public CommandCaptionTest {
 protected:
  // Both files have to be on disk before the pack is loaded, and the name lists are reset after
  // it, so that the next caption or hint is taken from this pack.
  void Load(const std::string& commands, const std::string& hints) {
    testing::WriteFileBytes(folder_ / "Lang" / "Test" / "Commands.txt", commands);
    testing::WriteFileBytes(folder_ / "Lang" / "Test" / "CommandHints.txt", hints);
    TLangPackOptions options;
    options.langFolder = folder_ / "Lang";
    LoadLangPack(options);
    ResetLocalizedNameLists();
  }
  // Without this, later tests would see the translated names.
  void TearDown() override {
    UnloadLangPack();
    ResetLocalizedNameLists();
  }

  testing::TTempFolder folder_{"qm-names-"};
};

TEST_F(LanguagePackNamesTest, TranslatesNamedCommandsAndSkipsLinesWithoutTilde) {
  // The command list starts with a UTF-8 byte order mark and has CRLF line ends, and text after a
  // semicolon is not part of a name. $D20 is hexadecimal: 13 * 256 + 32 = 3360.
  Load(
      "\xEF\xBB\xBF; commands\r\n3340 ~ Kopieren ; the copy command\r\nJust a remark\r\n"
      "$D20 ~ Einf\xC3\xBCgen\r\n",
      "3340~Kopiert die ^bAuswahl^d.#202000\n3360~Setzt ein. Nr. #7 folgt\n");
  EXPECT_EQ(manager.GetCaption(3340), "Kopieren");
  EXPECT_EQ(manager.GetCaption(3360), "Einf\xC3\xBCgen");
  // The pack does not name 3420, so the built-in caption remains.
  EXPECT_EQ(manager.GetCaption(3420), "Cut");

  const TCommandHint copy = manager.GetHint(3340);
  EXPECT_EQ(copy.text, "Kopiert die ^bAuswahl^d.");
  // The number after the closing # becomes the help topic and is cut from the text.
  EXPECT_EQ(copy.helpTopic, 202000);
  const TCommandHint paste = manager.GetHint(3360);
  // Here more words follow #7, so it stays in the text and the topic is 0.
  EXPECT_EQ(paste.text, "Setzt ein. Nr. #7 folgt");
  EXPECT_EQ(paste.helpTopic, 0);
  EXPECT_EQ(manager.GetHint(3420).text, "Moves the selection to the clipboard.");

  const std::vector<TNamedItem> items =
      FillLocalizedNames(CommandCaptionTable(), kNameListCommands);
  // A pack replaces names but does not shorten the list: untranslated commands keep their built-in
  // text, as the first item shows.
  ASSERT_EQ(items.size(), 557u);
  const auto copyItem = std::find_if(items.begin(), items.end(),
                                     [](const TNamedItem& item) { return item.id == 3340; });
  EXPECT_EQ(copyItem->name, "Kopieren");
  EXPECT_EQ(items.front().name, "Create a new document");
}

TEST_F(LanguagePackNamesTest, OneBadIdDiscardsTheWholeList) {
  // "Copy" is no number, and it costs the valid line above it its effect too. In the hints,
  // nothing follows the tilde, and the built-in hint is used.
  Load("3340 ~ Kopieren\nCopy ~ Kopieren\n", "3340 ~\n");
  EXPECT_EQ(manager.GetCaption(3340), "Copy");
  EXPECT_EQ(manager.GetHint(3340).text, "Copies the selection to the clipboard.");
}

}  // namespace
}  // namespace qm
