// The hot-key manager: the built-in table's shape, keys as text, reserved
// keys, overrides through the settings file and hostile override buffers,
// the lookup order of overrides and built-in rows, and the lists of values
// and symbols.
#include "ui/input/HotKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "core/Files.h"
#include "core/settings/Settings.h"
#include "core/ShellHelpers.h"
#include "platform/gui/KeyCodes.h"
#include "resources/CommandNames.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempHome.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/LocalizedNames.h"
#include "ui/RuleWorld.h"
#include "ui/input/FakeFormatPalette.h"

namespace qm {
namespace {

using platform::kAltKey;
using platform::kCtrlKey;
using platform::kShiftKey;
using platform::kVkBack;
using platform::kVkClear;
using platform::kVkDelete;
using platform::kVkDivide;
using platform::kVkEscape;
using platform::kVkF1;
using platform::kVkLeft;
using platform::kVkNumpad0;
using platform::kVkOem4;
using platform::kVkOemPlus;
using platform::kVkSpace;

// A key packs its parts into bytes: the modifiers lowest, then the key, then the second key of a
// two-step shortcut. Ctrl+B is 0x4204, and the cases below show Ctrl+K, Y as 0x594B04.
constexpr THotKey kCtrlB = MakeHotKey(kCtrlKey, 'B');
constexpr THotKey kCtrlK = MakeHotKey(kCtrlKey, 'K');

// The counts are fixed on purpose: 169 keys over 152 distinct command values, the prefixes' 0
// counted as one of them. Adding or dropping a built-in row means changing one or both numbers.
TEST(HotKeyTableTest, OneHundredSixtyNineRowsSortedByCommandWithNoKeyTwice) {
  const auto rows = BuiltinHotKeyTable();
  ASSERT_EQ(rows.size(), 169u);
  // Only the commands are compared here, so this says nothing about the order of several keys of
  // one command. Since the prefix rows carry command 0, sorting puts them at the front, which the
  // index test further down relies on.
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                             [](const auto& a, const auto& b) { return a.command < b.command; }));
  std::set<THotKey> keys;
  std::set<std::int32_t> commands;
  for (const THotKeyRow& row : rows) {
    EXPECT_TRUE(keys.insert(row.key).second) << "twice: " << HotKeyToText(row.key);
    // A key uses the low three bytes only, so the top byte has to be zero in each row.
    EXPECT_EQ(row.key >> 24, 0u);
    commands.insert(row.command);
  }
  EXPECT_EQ(commands.size(), 152u);
  // Every command but the prefixes' 0 is one the command table knows; a few
  // have captions only in the symbol menu.
  for (std::int32_t command : commands) {
    if (command == 0) continue;
    EXPECT_NE(PlainCommandRange(command), TCommandRange::kNoRange) << command;
    EXPECT_FALSE(GetCommandManager().GetCaption(command, kCaptionNoFallback).empty()) << command;
  }
  THotKeyManager manager;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A manager without overrides answers straight from the table. Rows below kPrefixKeyCount are
    // the prefixes; looking up one of them gives 0, which differs from the -1 given for a key
    // bound to nothing.
    EXPECT_EQ(manager.IsPrefixKey(rows[i].key), i < kPrefixKeyCount) << HotKeyToText(rows[i].key);
    EXPECT_EQ(manager.CommandOfKey(rows[i].key), rows[i].command);
  }
  // The vectors are compared in order, so this also fixes the order of the rows that share a
  // command.
  EXPECT_EQ(manager.KeysOfCommand(3860),
            (std::vector<THotKey>{MakeHotKey(kCtrlKey, 'Y'), MakeHotKey(kCtrlKey | kShiftKey, 'Z'),
                                  MakeHotKey(kAltKey | kShiftKey, kVkBack)}));
}

TEST(HotKeyTextTest, KeysReadAsMenusShowThem) {
  // The first two cases are raw numbers, so they hold the byte layout itself to account and not
  // just the agreement of MakeHotKey with HotKeyToText. Function keys are counted from F1, so
  // kVkF1 + 4 is F5. Key 0 means no key and reads as empty text.
  const struct {
    THotKey key;
    std::string text;
  } cases[] = {
      {0x4B04, "Ctrl+K"},
      {0x594B04, "Ctrl+K, Y"},
      {MakeHotKey(kCtrlKey | kAltKey | kShiftKey, kVkF1 + 4), "Ctrl+Alt+Shift+F5"},
      {MakeHotKey(kCtrlKey, kVkNumpad0 + 5), "Ctrl+5 (NumPad)"},
      {MakeHotKey(kCtrlKey, kVkDivide), "Ctrl+/ (NumPad)"},
      {MakeHotKey(kAltKey, kVkClear), "Alt+5 (NumPad)"},
      {MakeHotKey(kShiftKey, kVkBack), "Shift+BkSp"},
      {MakeHotKey(kCtrlKey | kShiftKey, kVkSpace), "Ctrl+Shift+Space"},
      {MakeHotKey(kCtrlKey, kVkOemPlus), "Ctrl+="},
      {MakeHotKey(kCtrlKey, kVkOem4), "Ctrl+["},
      {MakeHotKey(kCtrlKey, 'K', kVkDelete), "Ctrl+K, Del"},
      {0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HotKeyToText(c.key), c.text) << std::hex << c.key;
  EXPECT_EQ(FormatCaptionWithHotKey("Bold", kCtrlB), "Bold (Ctrl+B)");
  // Without a key there are no empty brackets, and without a caption the key stands alone with no
  // brackets around it.
  EXPECT_EQ(FormatCaptionWithHotKey("Bold", 0), "Bold");
  EXPECT_EQ(FormatCaptionWithHotKey("", kCtrlB), "Ctrl+B");
  // Menus get the key after a tab instead of in brackets. The manager is new, so Ctrl+K, Y comes
  // from the built-in row of 3280.
  EXPECT_EQ(THotKeyManager().MenuCaption(3280, "Delete line"), "Delete line\tCtrl+K, Y");
}

TEST(HotKeyTextTest, ReservedKeys) {
  // Whether a key is reserved depends on the modifiers as well as the key: Ctrl+Left is reserved
  // and Alt+Left is not. In a two-step key the second key is judged with the modifiers of the
  // first.
  const struct {
    THotKey key;
    bool reserved;
  } cases[] = {
      {MakeHotKey(kCtrlKey, kVkLeft), true},
      {MakeHotKey(kAltKey, kVkLeft), false},
      {MakeHotKey(kCtrlKey | kShiftKey, kVkEscape), true},
      {MakeHotKey(kCtrlKey, 'K', kVkF1 + 3), true},  // counts as Ctrl+F4
      {MakeHotKey(kAltKey, kVkF1 + 3), true},
      {MakeHotKey(kShiftKey, kVkF1 + 9), true},
      {MakeHotKey(kCtrlKey, kVkF1 + 5), true},
      {MakeHotKey(kAltKey, kVkSpace), true},
      {MakeHotKey(kCtrlKey, 'K', 'Q'), false},
      {kCtrlB, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsReservedHotKey(c.key), c.reserved) << HotKeyToText(c.key);
}

TEST(HotKeyOverridesTest, HostileBuffersReadSafelyAndDropTheirBadTail) {
  // Writes a 32-bit value lowest byte first: 12120 is 0x2F58 and becomes 58 2F 00 00.
  const auto word = [](std::uint32_t v) {
    return std::vector<std::uint8_t>{
        static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
        static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  };
  const auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // A record is the command, the number of its keys and then the keys, four bytes each, so this
  // one takes 12 bytes.
  const auto good = join({word(12120), word(1), word(kCtrlB)});
  // Reading stops at the first record that does not fit and keeps those before it. The two large
  // counts are picked for their arithmetic: 0x40000000 keys of four bytes come to 0 in 32 bits,
  // and 0xFFFFFFFF keys come to 4 less than 0, so a length check done in 32 bits would let them
  // through. A count of 0 is valid and yields a record with an empty key list.
  const struct {
    const char* name;
    std::vector<std::uint8_t> buffer;
    std::vector<THotKeyOverride> records;
  } cases[] = {
      {"empty", {}, {}},
      {"restore all", word(0), {}},
      {"one record", good, {{12120, {kCtrlB}}}},
      {"a count past the end",
       join({good, word(3340), word(0x40000000), word(kCtrlB)}),
       {{12120, {kCtrlB}}}},
      {"a count that wraps", join({word(3340), word(0xFFFFFFFF), word(1)}), {}},
      {"an odd tail", join({good, {1, 2, 3}}), {{12120, {kCtrlB}}}},
      {"a head cut short", join({good, word(3340), {1}}), {{12120, {kCtrlB}}}},
      {"no keys", join({word(3340), word(0)}), {{3340, {}}}},
      {"the first record of a command wins",
       join({good, word(12120), word(0)}),
       {{12120, {kCtrlB}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadHotKeyOverrides(c.buffer), c.records);
  }
  EXPECT_EQ(HotKeyOverridesFromText("0"), std::vector<THotKeyOverride>{}) << "odd length";
  // The length is even here, so it is the characters that are not hex digits that make the text
  // yield no records.
  EXPECT_EQ(HotKeyOverridesFromText("zz00000001000000"), std::vector<THotKeyOverride>{});
}

class HotKeySettingsTest : public ::testing::Test {
 protected:
  // home_ is a member, so it exists before SetUp runs and outlives TearDown; the path roots are
  // set while it is in place.
  void SetUp() override { SetStoredPathRoots(GetProgramFolder(kUserDataFolder), u""); }
  void TearDown() override {
    // The current settings and the path roots are shared by the whole process, so they are cleared
    // to keep them from reaching the next test.
    SetCurrentSettings(nullptr);
    SetStoredPathRoots(u"", u"");
  }
  testing::TTempHome home_;
};

TEST_F(HotKeySettingsTest, OverridesWithNoneOneAndSeveralKeysRoundTripThroughTheSettingsFile) {
  THotKeyManager written;
  // An empty list is an override in its own right: it takes the command's built-in keys away, and
  // it has to survive the file as a record with no keys.
  written.SetKeys(3340, {});
  written.SetKeys(12120, {MakeHotKey(kCtrlKey | kAltKey, 'B')});
  written.SetKeys(3740, {MakeHotKey(kCtrlKey, 'A'), MakeHotKey(kCtrlKey, 'K', 'A'),
                         MakeHotKey(kAltKey, kVkF1)});
  written.symbols = {"Symbol\t169\t1234", "malformed line"};
  written.complexCommands[kHotKeyFont] = {"Arial\t16964"};
  written.complexCommands[kHotKeyFontSize] = {"24\t17220"};

  TConfigMan config;
  config.SetServices(
      {.screen = [] { return TScreenInfo{}; }, .localeIsMetric = [] { return true; }});
  // Loading from empty settings first gives the options a known start; the manager's values are
  // then written over them and saved.
  SetCurrentSettings(TIniFile::FromBytes(""));
  config.Load();
  written.SaveTo(config.Options().general);
  TIniFile out(u"unused", true);
  config.Save(out);

  // A second TConfigMan and a second manager are used so that nothing but the bytes of the saved
  // file can carry the values across.
  TConfigMan reread;
  reread.SetServices(
      {.screen = [] { return TScreenInfo{}; }, .localeIsMetric = [] { return true; }});
  SetCurrentSettings(TIniFile::FromBytes(out.FileBytes()));
  reread.Load();
  THotKeyManager read;
  read.LoadFrom(reread.Options().general);
  // The lists are compared in order, so the file has to keep the sequence of the overrides as well
  // as their keys.
  EXPECT_EQ(read.Overrides(), written.Overrides());
  EXPECT_EQ(read.symbols, written.symbols) << "a malformed line is the user's and stays";
  EXPECT_EQ(read.complexCommands[kHotKeyFont], written.complexCommands[kHotKeyFont]);
  EXPECT_EQ(read.complexCommands[kHotKeyFontSize], written.complexCommands[kHotKeyFontSize]);
  EXPECT_EQ(read.CommandOfKey(MakeHotKey(kCtrlKey, 'C')), -1) << "Copy was left without keys";
  EXPECT_EQ(read.CommandOfKey(MakeHotKey(kCtrlKey, 'K', 'A')), 3740);
}

TEST(HotKeyLookupTest, OverridesReplaceBuiltInKeysAndTakeTheirBindingAway) {
  THotKeyManager manager;
  // Ctrl+B given to another command: the override of 12120 no longer holds
  // it, so the built-in row stops counting.
  manager.RemoveKey(12120, kCtrlB);
  manager.AddKey(9320, kCtrlB);
  EXPECT_EQ(manager.CommandOfKey(kCtrlB), 9320);
  manager.RemoveKey(9320, kCtrlB);
  // Neither override holds Ctrl+B now, and the built-in row stays hidden as long as 12120 has an
  // override, even an empty one.
  EXPECT_EQ(manager.CommandOfKey(kCtrlB), -1);
  EXPECT_TRUE(manager.KeysOfCommand(12120).empty());
  EXPECT_EQ(manager.MenuCaption(12120, "Bold"), "Bold");
  // Deleting the override is not the same as emptying it: only without an override do the built-in
  // keys count.
  manager.DeleteOverride(12120);
  EXPECT_EQ(manager.CommandOfKey(kCtrlB), 12120) << "the built-in keys apply again";
  // The override of 9320 outlives the removal of Ctrl+B from it.
  EXPECT_EQ(manager.Overrides().front().command, 9320) << "newest first";
}

TEST(HotKeyLookupTest, ValuesAndSymbolsByKeyTheLastLineWinning) {
  THotKeyManager manager;
  manager.AddComplexCommand(kHotKeyFont, "Arial", 100);
  manager.AddComplexCommand(kHotKeyFontSize, "24", 200);
  manager.AddComplexCommand(kHotKeyFontSize, "28", 200);
  // A line is font, character code and key, parted by tabs. Three lines share key 300, and the
  // last of them names character 74, which is J.
  manager.symbols = {"Symbol\t169\t300", "Symbol\t70000\t300", "Wingdings\t74\t300", "\t65\t400"};
  int line = 0;
  EXPECT_EQ(manager.FindComplexCommand(kHotKeyFont, "Arial", line), 100u);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(manager.FindComplexCommand(kHotKeyFont, "arial", line), 0u) << "font names are exact";
  // The line number is an output: the index within the list of that kind, or -1 when nothing
  // matches.
  EXPECT_EQ(line, -1);
  const auto size = manager.ComplexCommandOfKey(200);
  EXPECT_EQ(size.kind, kHotKeyFontSize);
  // Both 24 and 28 were given key 200, and the later line answers.
  EXPECT_EQ(size.value, "28");
  const auto symbol = manager.SymbolOfKey(300);
  EXPECT_EQ(symbol.font, "Wingdings");
  EXPECT_EQ(symbol.character, u'J');
  EXPECT_EQ(manager.SymbolOfKey(400).line, -1) << "a line without a font matches nothing";
  EXPECT_EQ(manager.FindSymbol("Symbol", 169, line), 300u);
  EXPECT_EQ(manager.symbols.size(), 4u);
  // A new key replaces the symbol's line; no key removes it.
  manager.SetSymbolKey("Symbol", 169, 500);
  EXPECT_EQ(manager.symbols.size(), 4u);
  // The old line is taken out and the new one goes to the end, so the count stays at 4 while the
  // order changes.
  EXPECT_EQ(manager.symbols.back(), "Symbol\t169\t500");
  EXPECT_EQ(manager.SymbolOfKey(500).character, u'\u00a9');
  manager.SetSymbolKey("Symbol", 169, 0);
  EXPECT_EQ(manager.FindSymbol("Symbol", 169, line), 0u);
  EXPECT_EQ(manager.symbols.size(), 3u);
}

TEST(HotKeyLookupTest, FreeKeysLeaveOutWhatIsUsedOrReserved) {
  THotKeyManager manager;
  // This key is taken by a font and by no command, which shows that the search for free keys looks
  // at the value lists too.
  manager.AddComplexCommand(kHotKeyFont, "Arial", MakeHotKey(kCtrlKey | kAltKey, 'Q'));
  std::vector<THotKey> free;
  manager.ListFreeKeys(free, true);
  const auto has = [&free](THotKey key) {
    return std::find(free.begin(), free.end(), key) != free.end();
  };
  EXPECT_FALSE(has(kCtrlB));
  EXPECT_FALSE(has(MakeHotKey(kCtrlKey | kAltKey, 'Q')));
  EXPECT_FALSE(has(MakeHotKey(kCtrlKey, kVkF1 + 3))) << "reserved";
  EXPECT_FALSE(has(MakeHotKey(kCtrlKey, 'K', 'Y')));
  // Ctrl+K, Y above is taken by a built-in row, but the other second keys after the same prefix
  // can still be free.
  EXPECT_TRUE(has(MakeHotKey(kCtrlKey, 'K', 'Q')));
  EXPECT_TRUE(has(MakeHotKey(kCtrlKey | kAltKey | kShiftKey, 'K')));
  EXPECT_FALSE(has(MakeHotKey(kCtrlKey | kAltKey, 'K')))
      << "letters are offered with Ctrl+Alt only when Shift is held too";
  EXPECT_FALSE(has(MakeHotKey(0, 'Q'))) << "plain letters are typed";
}

TEST(HotKeyGlobalTest, ARefusedKeyIsNotRememberedAndReportedOnce) {
  int attempts = 0;
  SetHotKeyServices(
      {.restoreSavedSelection = {},
       .showHelpTopic = {},
       .insertAltCode = {},
       .altGrDown = {},
       .registerGlobal = [&attempts](std::int32_t, THotKey) { return ++attempts > 1; },
       .unregisterGlobal = {}});
  THotKeyManager manager;
  manager.SetKeys(845, {MakeHotKey(kCtrlKey | kAltKey, kVkF1 + 6)});
  // The key of 845 is offered first and refused, so the result is false, yet 3340 is still tried
  // and remembered.
  EXPECT_FALSE(manager.RegisterGlobalKeys({845, 3340}));
  EXPECT_EQ(manager.GlobalIds(), std::vector<std::int32_t>{3340});
  EXPECT_TRUE(manager.RegisterGlobalKeys({845}));
  // A new call replaces the remembered ids instead of adding to them, so 3340 is gone.
  EXPECT_EQ(manager.GlobalIds(), std::vector<std::int32_t>{845});
  // The registered function refers to the local counter, so the services must be cleared before
  // this test returns.
  SetHotKeyServices({});
}

// A palette entry's key applies the entry to a selection; without one, or
// while the Format Brush is on, it loads the brush. Either way the key is used.
TEST(HotKeyPaletteTest, AnEntrysKeyAppliesItToTheSelectionElseLoadsTheBrush) {
  const struct {
    bool selection;
    TMouseMode mode;
    const char* call;
  } rows[] = {
      {true, kMouseModeNone, "apply 1"},
      {false, kMouseModeNone, "pick 1"},
      {true, kMouseModeFormatBrush, "pick 1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.call);
    test::TRuleWorld w;
    w.Plain();
    if (row.selection) w.Sel(0, 0, 0, 5);
    w.context->paletteHoldsFormats = true;
    testing::TScriptedUserInterfaceScope ui;
    // Only the first entry has a key; the second has 0, which is none. Entries count from 1, hence
    // the 1 in the expected calls.
    testing::TFakeFormatPaletteScope palette(
        {{u"Heading", MakeHotKey(kCtrlKey | kAltKey, 'P')}, {u"Plain", 0}});
    SetMouseMode(row.mode);
    THotKeyManager manager;
    EXPECT_TRUE(manager.KeyPressed(kCtrlKey | kAltKey, 'P'));
    // The mouse mode is shared state, so it goes back before the next row or test starts.
    SetMouseMode(kMouseModeNone);
    EXPECT_EQ(palette->calls, std::vector<std::string>{row.call});
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ui->asked.empty()) << ui->asked.front().text;
  }
}

}  // namespace
}  // namespace qm
