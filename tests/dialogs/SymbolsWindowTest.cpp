// The Symbols & Characters window and its picker, and the Selected
// fragments panel: typed codes and favourites as tables, the window driven
// on a document with what Insert, the hot-key button and the export buttons
// leave, the panel's rows and double click, and their pictures.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "core/Fonts.h"
#include "core/FormatTypes.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "core/text/UnicodeBlocks.h"
#include "dialogs/FragmentsPanel.h"
#include "dialogs/SymbolsRecord.h"
#include "dialogs/SymbolsWindow.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "editing/Clipboard.h"
#include "layout/SelectionState.h"
#include "platform/gui/GuiPaintSupport.h"
#include "platform/gui/KeyCodes.h"
#include "support/ExternalTools.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "ui/RuleWorld.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/EditCommands.h"
#include "ui/input/HotKeys.h"

namespace qm::test {
namespace {

using qm::testing::TScriptedUserInterfaceScope;

constexpr THotKey kCtrlAltC = MakeHotKey(platform::kCtrlKey | platform::kAltKey, 'C');

// ---- What the window keeps ----

TEST(SymbolsRecordTest, TypedCodesReadInEitherNotation) {
  // -1: no symbol code.
  const struct {
    // What the user typed, with any blanks or leading x.
    const char* text;
    bool hex;
    std::int64_t code;
  } cases[] = {
      {"a9", true, 0xA9}, {"00A9", true, 0xA9},    {"xa9", true, 0xA9},  {"zz", true, -1},
      {"", true, -1},     {"123456789", true, -1}, {"169", false, 169},  {" 169 ", false, 169},
      {"1a", false, -1},  {"", false, -1},         {"70000", false, -1},
  };
  // A refused text need not give -1 itself: any number outside the valid range will do. So "70000"
  // may be read as 70000 and still count as refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.hex ? " hex" : " decimal"));
    const std::int64_t code = ReadSymbolCode(Utf8ToUtf16(c.text), c.hex);
    if (c.code < 0) {
      EXPECT_FALSE(ValidSymbolCode(code)) << code;
    } else {
      EXPECT_EQ(code, c.code);
    }
  }
  // Both ends of the range: 32, the space, and 65535, the last code of 16 bits, are the outermost
  // valid ones.
  EXPECT_FALSE(ValidSymbolCode(31));
  EXPECT_TRUE(ValidSymbolCode(32));
  EXPECT_TRUE(ValidSymbolCode(65535));
  EXPECT_FALSE(ValidSymbolCode(65536));
  EXPECT_EQ(FormatSymbolCode(0xA9, true), "00a9");
  EXPECT_EQ(FormatSymbolCode(0xA9, false), "169");
  // Padded to five digits, as many as the largest valid code has.
  EXPECT_EQ(SymbolClipName(u"Arial", 169), u"Arial (#00169).rtf");
  // A slash would split the file name into folders, so it becomes an underscore.
  EXPECT_EQ(SpecialCharacterClipName("1/4 Em Space"), u"1_4 Em Space.rtf");
}

TEST(SymbolsRecordTest, FavouritesAreUniquePairsAndDeletingKeepsThePlace) {
  // Four of the six lines are dropped: code 20 is below 32, "\t65" has no font, 70000 is above
  // 65535 and "x" is no number. The two left keep their order.
  TFavouriteSymbols favourites = TFavouriteSymbols::FromLines(
      {"Arial\t169", "Symbol\t20", "\t65", "Arial\t70000", "Arial\tx", "Symbol\t183"});
  EXPECT_EQ(favourites.ToLines(), (std::vector<std::string>{"Arial\t169", "Symbol\t183"}));
  // Add answers with the pair's index, whether it is new or was there before. Remove answers with
  // the index to select next: from three entries, removing 1 leaves another at 1; removing 1 again
  // leaves just index 0; removing that leaves nothing, hence -1.
  EXPECT_EQ(favourites.Add({u"Arial", 169}), 0) << "the same pair is not added twice";
  EXPECT_EQ(favourites.Add({u"Symbol", 169}), 2) << "the same code in another font is";
  EXPECT_EQ(favourites.Remove(1), 1) << "the one after moves into the place";
  EXPECT_EQ(favourites.Remove(1), 0) << "the last went: the one before";
  EXPECT_EQ(favourites.Remove(0), -1) << "none left";
  EXPECT_TRUE(favourites.Empty());
}

// ---- The window ----

class SymbolsWindowTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  // The caret stands between a and b, so an inserted character shows up in the middle of the text.
  void SetUp() override {
    InstallEditCommands();
    InstallSymbolsWindow();
    w.Text({u"ab"});
    w.Caret(0, 1);
  }
  // The hot-key dialog is a callback shared by the program, and the one a test sets refers to a
  // local variable of that test. It has to go before another test can call it.
  void TearDown() override {
    CloseSymbolsWindow();
    SetSymbolHotKeyDialog(nullptr);
  }
  // Types through key events, so the box reacts as it does to a user. It is cleared first, or the
  // new digits would join the code already there.
  static void TypeCode(TInsertSymbolForm& form, const char* text) {
    form.CodeBox().clear();
    QTest::keyClicks(&form.CodeBox(), QString::fromUtf8(text));
  }
  // The font the box really shows, which tests compare with the one they asked for.
  static std::u16string InstalledFont(TInsertSymbolForm& form) {
    return form.FontBox().currentText().toStdU16String();
  }

  TRuleWorld w;
};

// Hexadecimal a9 picks the copyright sign and Insert puts it in as one
// step; zz is no number, and a code the font lacks is looked for only when
// the user agrees.
TEST_F(SymbolsWindowTest, TypedCodesSelectInsertOrAreRefused) {
  // Records each question in asked and takes the replies from answers. The list grows through the
  // test, so the second question is looked up at index 1.
  TScriptedUserInterfaceScope ui;
  // The whole document as text, compared again after the undo and after each refused code.
  const std::string before = w.Dump();
  TInsertSymbolForm form(kSymbolsWindowMode, u"DejaVu Sans", 65);
  form.SetHexNotation(true);
  // Code 65 is hexadecimal 41, filled up to four digits.
  EXPECT_EQ(form.CodeBox().text(), QStringLiteral("0041"));
  TypeCode(form, "a9");
  // Typing alone moves the selection in the map; Insert then takes what is selected.
  EXPECT_EQ(form.Map().SelectedCode(), 0xA9u);
  form.Insert();
  EXPECT_EQ(uitest::ParText(w.doc, 0), u"a\u00a9b");
  // One step, so a single Undo must bring back the document as it was.
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);

  TypeCode(form, "zz");
  form.Insert();
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "The specified number is invalid.");
  EXPECT_EQ(w.Dump(), before);

  // The notation is changed before typing, because the same digits would otherwise be read as
  // hexadecimal.
  form.SetHexNotation(false);
  TypeCode(form, "57344");  // private use: no test font has it
  // The reply must be waiting before Insert, which asks its question during the call.
  ui->answers = {kResultNo};
  form.Insert();
  ASSERT_EQ(ui->asked.size(), 2u);
  EXPECT_EQ(ui->asked[1].text,
            "The selected font has no character with code 57344.\rWould you like Quilmere to "
            "search for a character with same code in your installed fonts?");
  EXPECT_EQ(w.Dump(), before);
}

TEST_F(SymbolsWindowTest, FavouritesAddOnceADuplicateFromAnotherFontAndDelete) {
  TInsertSymbolForm form(kSymbolsWindowMode, u"DejaVu Sans", 0xA9);
  // Kept to make sure below that the second font is really another one. If the box fell back to
  // the same font, the second pair would be a duplicate and the counts would mean nothing.
  const std::u16string first = InstalledFont(form);
  EXPECT_FALSE(form.DeleteFavouriteButton().isEnabled());
  form.AddFavourite();
  // The same font and code again: the list must still hold one entry.
  form.AddFavourite();
  EXPECT_EQ(form.Favourites().Items().size(), 1u);
  form.SelectSymbol(u"Liberation Serif", 0xA9);
  ASSERT_NE(InstalledFont(form), first);
  form.AddFavourite();
  ASSERT_EQ(form.Favourites().Items().size(), 2u);
  EXPECT_EQ(form.Favourites().Items()[1], (TFavouriteSymbol{u"Liberation Serif", 0xA9}));
  // The shared list follows each addition at once, without the window being closed.
  EXPECT_EQ(GetHotKeyManager().favouriteSymbols.size(), 2u) << "kept for the settings";
  // The newest favourite is selected. Deleting it, the last of two, selects the one before at
  // index 0, and deleting that one leaves nothing to select or delete.
  EXPECT_EQ(form.FavouritesMapControl().SelectedIndex(), 1);
  form.DeleteFavourite();
  EXPECT_EQ(form.FavouritesMapControl().SelectedIndex(), 0);
  form.DeleteFavourite();
  EXPECT_TRUE(form.Favourites().Empty());
  EXPECT_TRUE(form.FavouritesMapControl().Codes().empty());
  EXPECT_FALSE(form.DeleteFavouriteButton().isEnabled());
  EXPECT_EQ(form.CodeBox().text(), QStringLiteral("169")) << "the main map's code stays";
}

TEST_F(SymbolsWindowTest, TheHotKeyButtonNeedsItsDialogAndReplacesTheSymbolsKey) {
  TInsertSymbolForm form(kSymbolsWindowMode, u"DejaVu Sans", 0xA9);
  // No dialog is set yet, so there is nothing the button could open.
  EXPECT_FALSE(form.HotKeyButton().isEnabled());
  EXPECT_EQ(form.HotKeyBox().text(), QStringLiteral("(None)"));
  std::string title;
  // Stands in for the dialog: notes the title it was asked with, sets the key and returns true for
  // OK.
  SetSymbolHotKeyDialog([&title](THotKey& key, const std::string& asked) {
    title = asked;
    key = kCtrlAltC;
    return true;
  });
  // The form was built before the dialog was set, so its buttons have to be worked out again.
  form.UpdateButtons();
  ASSERT_TRUE(form.HotKeyButton().isEnabled());
  form.ChangeHotKey();
  EXPECT_EQ(title, "'DejaVu Sans' symbol #169");
  // An entry is the font, the code and the key's number, parted by tabs.
  EXPECT_EQ(GetHotKeyManager().symbols,
            (std::vector<std::string>{"DejaVu Sans\t169\t" + std::to_string(kCtrlAltC)}));
  EXPECT_EQ(form.HotKeyBox().text().toStdString(), HotKeyToText(kCtrlAltC));

  // The key outlives the run: written with the settings at exit, read at
  // the next start.
  GetHotKeyManager().SaveTo(GetConfigMan().Options().general);
  // The settings travel as bytes in memory, so no file is written for this.
  TIniFile file(u"unused", true);
  GetConfigMan().Save(file);
  // The manager is set up anew between saving and loading. Otherwise the key still held from
  // ChangeHotKey could answer the look-up below, whatever the settings contained.
  InitHotKeyManager();
  SetCurrentSettings(TIniFile::FromBytes(file.FileBytes()));
  GetConfigMan().Load();
  GetHotKeyManager().LoadFrom(GetConfigMan().Options().general);
  const auto symbol = GetHotKeyManager().SymbolOfKey(kCtrlAltC);
  EXPECT_EQ(symbol.font, "DejaVu Sans");
  EXPECT_EQ(symbol.character, u'\u00a9');
}

// The Clip Library gets "font (#code).rtf" from the map and the row's name
// from the special characters, each holding its character; the clipboard
// gets the character.
TEST_F(SymbolsWindowTest, ExportsGoIntoTheClipLibrarysSymbolsFolder) {
  testing::TTempFolder library;
  // Points the library at a temporary folder before anything is exported, so the user's own clips
  // stay untouched.
  GetConfigMan().Options().misc.clipLibraryFolder = Utf8ToUtf16(library.Path().string());
  TInsertSymbolForm form(kSymbolsWindowMode, u"DejaVu Sans", 0xA9);
  form.AddToClipLibrary();
  const std::filesystem::path symbol = library / "Symbols/DejaVu Sans (#00169).rtf";
  ASSERT_TRUE(std::filesystem::exists(symbol));
  const std::string rtf = testing::ReadFileBytes(symbol);
  // RTF can write this character as a code page byte in hexadecimal or as a Unicode number in
  // decimal; either is right.
  EXPECT_TRUE(rtf.find("\\'a9") != std::string::npos || rtf.find("\\u169") != std::string::npos)
      << rtf;
  // What gets exported depends on the page shown: the selected symbol on page 0, the selected row
  // of the list on page 1.
  form.Pages()->setCurrentIndex(1);
  form.SpecialList().setCurrentRow(7);
  form.AddToClipLibrary();
  const std::filesystem::path space = library / "Symbols/1_4 Em Space.rtf";
  ASSERT_TRUE(std::filesystem::exists(space));
  // 8197 is U+2005, the four-per-em space.
  EXPECT_NE(testing::ReadFileBytes(space).find("\\u8197"), std::string::npos)
      << testing::ReadFileBytes(space);
  // Back to the map, so that the clipboard gets its symbol and not the special character.
  form.Pages()->setCurrentIndex(0);
  form.SendToClipboard();
  EXPECT_EQ(w.clipboard->Data(kClipUnicodeText).value_or(""), "\u00a9");
  EXPECT_TRUE(w.doc.UndoList.empty()) << "the document is left alone";
}

// The picker of other dialogs: mode 2 offers only the listed characters
// and stays open on another; mode 1 hands back the chosen font.
TEST_F(SymbolsWindowTest, ThePickerAnswersWithTheChosenCharacter) {
  TScriptedUserInterfaceScope ui;
  std::u16string font = u"DejaVu Sans";
  // Must be set up before ShowSymbolDialog, which returns only when the dialog has closed. The
  // callback works the dialog from within.
  uitest::TOnModal act([&](QWidget& modal) {
    // A cast to a reference throws if some other dialog has opened, so the steps below cannot run
    // on the wrong one.
    auto& picker = dynamic_cast<TInsertSymbolForm&>(modal);
    // The characters were given as "cab"; the map shows them in code order.
    EXPECT_EQ(picker.Map().Codes(), (std::vector<std::uint32_t>{'a', 'b', 'c'}));
    EXPECT_FALSE(picker.FontBox().isVisible());
    EXPECT_EQ(picker.InsertButton().text(), QStringLiteral("OK"));
    // 122 is z, which is not among the three: OK gives a message and leaves the picker open. 98 is
    // b, which closes it with an answer.
    TypeCode(picker, "122");
    picker.InsertButton().click();
    EXPECT_TRUE(picker.isVisible());
    TypeCode(picker, "98");
    picker.InsertButton().click();
  });
  EXPECT_EQ(ShowSymbolDialog(font, u'a', u"cab", TSymbolPickMode::kCharacterOnly), u'b');
  // Without this, a callback that never ran would take its checks with it unnoticed.
  ASSERT_TRUE(act.Ran());
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "The selected font has no character with code 122.");
  // The font is passed by reference; choosing just a character must leave it alone.
  EXPECT_EQ(font, u"DejaVu Sans");

  std::u16string symbolFont = u"Symbol";
  uitest::TOnModal cancel([](QWidget& modal) {
    auto& picker = dynamic_cast<TInsertSymbolForm&>(modal);
    EXPECT_EQ(picker.FontBox().currentText(), QStringLiteral("Symbol"));
    EXPECT_FALSE(picker.SubsetBox().isVisible()) << "a symbol font has no subsets";
    picker.reject();
  });
  // Cancelling answers 0, which is no valid symbol code.
  EXPECT_EQ(ShowSymbolDialog(symbolFont, 0xF0B7, {}, TSymbolPickMode::kCharacterAndFont), 0);
  EXPECT_TRUE(cancel.Ran());
}

// ---- Against the system's own tools ----

// What the system's tools say of fonts and files: fontconfig's character
// sets and font lists, the Unicode block list, and LibreOffice's reading of
// the exported clips.
class SymbolsPeersTest : public SymbolsWindowTest {
 protected:
  // Splits at line feeds and leaves out the feeds themselves. Text after the last one is not
  // returned: "a\nb\n" gives a and b, "a\nb" gives a alone.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
};

// The subsets offered are the blocks of the Unicode block list that the
// font's character set (as fontconfig reads the file) reaches, among those
// the map knows; characters outside them make the last item.
TEST_F(SymbolsPeersTest, SubsetsAreTheBlocksTheFontsCharacterSetReaches) {
  const std::filesystem::path blocksFile = "/usr/share/unicode/Blocks.txt";
  if (!testing::HaveCommand("fc-query") || !std::filesystem::exists(blocksFile))
    SKIP_WITHOUT_TOOL() << "fc-query or the Unicode block list is missing";
  const std::string file =
      testing::CommandOutput("fc-match -f '%{file}' 'DejaVu Sans'").value_or("");
  // The character set comes as hexadecimal codes and ranges parted by blanks, such as "20-7e a0".
  const std::string charset =
      testing::CommandOutput("fc-query -f '%{charset}' " + testing::ShellQuoted(file)).value_or("");
  ASSERT_FALSE(charset.empty());
  // First and last code of each range, both included.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> covered;
  std::istringstream ranges(charset);
  for (std::string range; ranges >> range;) {
    // "20-7e" becomes 0x20 to 0x7e; a code without a dash, such as "a0", is a range of one.
    const std::size_t dash = range.find('-');
    const auto first = static_cast<std::uint32_t>(std::stoul(range.substr(0, dash), nullptr, 16));
    const auto last =
        dash == std::string::npos
            ? first
            : static_cast<std::uint32_t>(std::stoul(range.substr(dash + 1), nullptr, 16));
    covered.emplace_back(first, last);
  }
  // True if any range of the font shares a code with the block. Ranges that end below 0x20 hold
  // just control codes and do not count. For 20-7e and a block of 20-7f, 0x20 <= 0x7f and 0x7e >=
  // 0x20, so the block is reached.
  const auto reaches = [&](std::uint32_t first, std::uint32_t last) {
    return std::any_of(covered.begin(), covered.end(), [&](const auto& range) {
      return range.first <= last && range.second >= first && range.second >= 0x20;
    });
  };
  std::set<std::int32_t> expected;
  for (const std::string& line : Lines(testing::ReadFileBytes(blocksFile))) {
    std::uint32_t first = 0, last = 0;
    // A block's line starts like "0080..00FF;", from which sscanf reads two numbers. Comments,
    // empty lines and anything else are passed over.
    if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%x..%x", &first, &last) != 2)
      continue;
    // Basic Latin starts at 0 in the list, but symbols start at the space, so the block is looked
    // up from there.
    const std::int32_t block = UnicodeBlockIndex(std::max<std::uint32_t>(first, 0x20));
    // Blocks the map does not know, or ends at another code than the list does, are not expected.
    if (block == kNone || UnicodeBlock(block).last != last) continue;
    if (reaches(std::max<std::uint32_t>(first, 0x20), last)) expected.insert(block);
  }
  TInsertSymbolForm form(kSymbolsWindowMode, u"DejaVu Sans", 0x41);
  std::set<std::int32_t> offered;
  for (int i = 0; i < form.SubsetBox().count(); ++i) {
    // Each item carries its block's index as data. The item for characters outside the blocks
    // carries kNoSubset and has no counterpart in the list.
    const std::int32_t block = form.SubsetBox().itemData(i).toInt();
    if (block != kNoSubset) offered.insert(block);
  }
  EXPECT_EQ(offered, expected);
}

// "Yes" finds a font that fontconfig also lists for the character; a
// character no font has is told.
TEST_F(SymbolsPeersTest, TheFontSearchFindsAFontFontconfigListsForTheCharacter) {
  if (!testing::HaveCommand("fc-list")) SKIP_WITHOUT_TOOL() << "fc-list is missing";
  // 2a00 is 10752 in decimal, the code typed below.
  const std::vector<std::string> families =
      Lines(testing::CommandOutput("fc-list ':charset=2a00' family").value_or(""));
  TScriptedUserInterfaceScope ui;
  TInsertSymbolForm form(kSymbolsWindowMode, u"Liberation Serif", 0x41);
  // The search must start from this very font for the check that another one was found to mean
  // anything.
  ASSERT_EQ(InstalledFont(form), u"Liberation Serif");
  // One Yes for each of the two searches. The first Insert asks once; the second asks and then
  // tells that nothing was found, which makes three entries in asked.
  ui->answers = {kResultYes, kResultYes};
  TypeCode(form, "10752");
  form.Insert();
  const std::string found = form.FontBox().currentText().toStdString();
  EXPECT_NE(found, "Liberation Serif");
  // fontconfig can list several names of one family in a line, parted by commas. The name found
  // must be the whole line or the first of them.
  EXPECT_TRUE(std::any_of(families.begin(), families.end(), [&](const std::string& line) {
    return line == found || line.starts_with(found + ",");
  })) << found;
  EXPECT_EQ(form.Map().SelectedCode(), 0x2A00u);
  // 19968 is U+4E00, a Chinese character; the test counts on no installed font having it.
  TypeCode(form, "19968");
  form.Insert();
  ASSERT_EQ(ui->asked.size(), 3u);
  EXPECT_EQ(ui->asked[2].text, "No font on your system has a character with code 19968.");
}

// LibreOffice reads the character out of both clips.
TEST_F(SymbolsPeersTest, ExportedClipsHoldTheirCharacterForLibreOffice) {
  SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP();
  testing::TTempFolder library;
  GetConfigMan().Options().misc.clipLibraryFolder = Utf8ToUtf16(library.Path().string());
  // Makes the program know Arial whether or not the system has it, since the clip's file name
  // below contains that font name.
  RegisterInstalledFont(u"Arial", 0, 0);
  TInsertSymbolForm form(kSymbolsWindowMode, u"Arial", 0xA9);
  ASSERT_EQ(InstalledFont(form), u"Arial");
  form.AddToClipLibrary();
  form.Pages()->setCurrentIndex(1);
  form.SpecialList().setCurrentRow(7);
  form.AddToClipLibrary();
  const std::filesystem::path symbols = library / "Symbols";
  // One run converts both clips. It works inside the Symbols folder, so the names can be given
  // without a path and the texts land beside the clips.
  testing::CommandOutput(
      "cd " + testing::ShellQuoted(symbols) + " && soffice -env:UserInstallation=file://" +
      (library / "profile").string() + " --headless --convert-to txt:Text --outdir " +
      testing::ShellQuoted(symbols) + " 'Arial (#00169).rtf' '1_4 Em Space.rtf' >/dev/null 2>&1");
  // The text files start with a byte order mark.
  EXPECT_EQ(testing::ReadFileBytes(symbols / "Arial (#00169).txt").substr(0, 5), "\ufeff\u00a9");
  EXPECT_EQ(testing::ReadFileBytes(symbols / "1_4 Em Space.txt").substr(0, 6), "\ufeff\u2005");
}

// ---- The Selected fragments panel ----

class FragmentsPanelTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  TRuleWorld w;
};

TEST_F(FragmentsPanelTest, RowsListTheSelectionOrTheLockedFragments) {
  std::u16string longText;
  // 150 characters: from offset 20 on 130 are left, more than the 100 a row shows.
  for (int i = 0; i < 15; ++i) longText += u"0123456789";
  w.Text({longText, u"second", u"third"});
  TSelPanel panel(nullptr);
  EXPECT_TRUE(panel.Empty());
  EXPECT_EQ(panel.Heading().text(), QStringLiteral("<No selected fragments>"));
  EXPECT_TRUE(panel.List().isHidden());

  w.Sel(0, 20, 2, 3);  // three paragraphs: the first one's beginning, 100 characters
  panel.UpdateFromDoc();
  EXPECT_EQ(panel.Heading().text(), QStringLiteral("Selected fragments (1):"));
  ASSERT_EQ(panel.RowTexts().size(), 1u);
  EXPECT_EQ(panel.RowTexts()[0], longText.substr(20, 100));
  // Counts how often the rows were filled, so a needless refill would show as a higher number.
  const int replaced = panel.RowsReplaced();
  panel.UpdateFromDoc();
  EXPECT_EQ(panel.RowsReplaced(), replaced) << "the same rows are not drawn again";

  // Each pass locks the first three characters of one paragraph; the second lock adds to the first
  // and does not replace it.
  for (const int paragraph : {1, 2}) {
    w.Sel(paragraph, 0, paragraph, 3);
    PerformCommand(w.doc, dcLockSelection, nullptr);
  }
  // Takes the selection away, so the rows can come from the locked fragments alone.
  w.Caret(0, 5);
  panel.UpdateFromDoc();
  EXPECT_TRUE(panel.ListsLocked());
  EXPECT_EQ(panel.Heading().text(), QStringLiteral("Locked fragments (2):"));
  EXPECT_EQ(panel.RowTexts(), (std::vector<std::u16string>{u"sec", u"thi"}));
  EXPECT_EQ(panel.List().selectionMode(), QAbstractItemView::ExtendedSelection);

  // A highlighted row has to reach the commands through AddState, by its index among the locked
  // fragments.
  panel.List().item(1)->setSelected(true);
  TPanelsState state;
  panel.AddState(state);
  EXPECT_TRUE(state.lockedFragmentHighlighted);
  EXPECT_EQ(state.highlightedLockedFragments, std::vector<int>{1});

  // Gives GoToRow a selection to drop. Row 1 is the fragment in paragraph 2, and the caret goes to
  // its beginning.
  w.Sel(0, 1, 0, 4);
  panel.GoToRow(1);
  EXPECT_EQ(w.doc.Caret.paragraph, 2);
  EXPECT_EQ(w.doc.Caret.offset, 0);
  EXPECT_FALSE(HasSelection(w.doc)) << "going to a locked fragment drops the selection";
}

// ---- Pictures ----

class SymbolsPicturesTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  // Shows the widget, draws it and compares the picture with the stored one of that name; the
  // suffix keeps pictures of different display scales apart.
  static void Compare(QWidget& widget, const QString& name) {
    widget.show();
    const QImage picture = uitest::RenderedWidget(widget);
    const QString full = name + uitest::ScaleSuffix();
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           full.toUtf8().constData()));
    // Reached after a mismatch too, so the picture can be looked at.
    uitest::SaveForLooking(QPixmap::fromImage(picture), full);
  }
};

TEST_F(SymbolsPicturesTest, WindowPagesPickerAndPanel) {
  // Set before the window is built, so that its favourites are there for the first picture.
  GetHotKeyManager().favouriteSymbols = {"DejaVu Sans\t169", "DejaVu Serif\t8364"};
  TInsertSymbolForm window(kSymbolsWindowMode, u"DejaVu Sans", 0xA9);
  Compare(window, "symbols-character-map");
  window.Pages()->setCurrentIndex(1);
  Compare(window, "symbols-special-characters");
  TInsertSymbolForm picker(kPickCharacterAndFont, u"DejaVu Serif", 0x41);
  Compare(picker, "symbols-picker");

  TRuleWorld w;
  w.Text({u"alpha beta", u"gamma delta"});
  for (const int paragraph : {0, 1}) {
    w.Sel(paragraph, 0, paragraph, 5);
    PerformCommand(w.doc, dcLockSelection, nullptr);
  }
  // Declared before the panel, so the panel is destroyed first. The other way round, the host
  // would delete its child, which lives on the stack.
  QWidget host;
  // A fixed size, so the picture does not depend on what the panel asks for.
  host.resize(220, 120);
  TSelPanel panel(&host);
  panel.UpdateFromDoc();
  panel.List().item(0)->setSelected(true);
  Compare(host, "fragments-panel");
}

}  // namespace
}  // namespace qm::test
