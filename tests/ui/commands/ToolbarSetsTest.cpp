// The toolbar sets: their stored form read record by record (damaged values
// included), written back, and not written at all while unchanged; the
// widths and rows the band asks of a set; the check marks of the toolbar
// options that follow the active set.
#include "ui/commands/ToolbarSets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "support/FreshProgramState.h"
#include "ui/commands/ViewCommands.h"

namespace qm {
namespace {

using TBytes = std::vector<std::uint8_t>;

// One stored record with the given data bytes.
TBytes RawRecord(std::uint16_t tag, const TBytes& data) {
  // The header is two 16-bit numbers, tag and data length, low byte first. Tag 10 with four data
  // bytes starts 0a 00 04 00, the same bytes the stored hex strings further down show.
  TBytes out = {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(data.size() >> 8)};
  // The length is taken from the data given, so a record built here agrees with itself; a record
  // that claims more than it holds has to be spelled out byte by byte.
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// One stored record of 32-bit values.
TBytes Record(std::uint16_t tag, std::initializer_list<std::int64_t> values) {
  TBytes data;
  for (const std::int64_t value : values) {
    // The cast wraps negative values, so -3 is stored as fd ff ff ff, and 0x105 becomes 05 01 00
    // 00.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) data.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  return RawRecord(tag, data);
}

// Puts records one after another with nothing between them; a reader finds the next record only
// through the length of the one before.
TBytes Join(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Gives the built-in state of a set, with `changed` still false. It is the baseline for the
// expectations below, and the screen matters because the button size depends on it.
TToolbarSettings ResetSet(std::uint8_t set, const TToolbarScreen& screen = {}) {
  TToolbarSettings settings(set);
  settings.Reset(screen);
  return settings;
}

// Reads on top of a freshly reset set, so a field that no usable record touches still shows its
// built-in value. Checks such as brightness 1 or rows 3 rely on this.
TToolbarSettings Read(std::uint8_t set, const TBytes& value) {
  TToolbarSettings settings = ResetSet(set);
  settings.ReadStored(value);
  return settings;
}

// Toolbar numbers and the numbers they are stored under.
constexpr int kFile = 0, kFont = 2, kView = 5, kCustom1 = 7, kIndex = 13, kTable = 19;
// Stored numbers follow no single offset from the toolbar numbers: File 0 is stored as 1 and View
// 5 as 6, but Index 13 as 28 and Table 19 as 19. The value 99 belongs to no toolbar.
constexpr std::int64_t kStoredFile = 1, kStoredView = 6, kStoredIndex = 28, kStoredHelp = 26,
                       kStoredDocumentBar = 27, kStoredTable = 19, kStoredNothing = 99;

// One stored value and what must hold after reading it into the given set; `check` looks only at
// the fields its case is about.
struct TReadCase {
  const char* name;
  std::uint8_t set;
  TBytes value;
  std::function<void(const TToolbarSettings&)> check;
};

// Where a case expects a built-in value that a reset set already has, a good record often comes
// first to move the field away from it. Rows go to 1 before the 0 is read, so the 3 must come from
// the handling of the 0 and not from the reset.
const TReadCase kReadCases[] = {
    {"WidthBelowTheMinimumIsIgnored", kToolBandsSet,
     Record(70, {kStoredFile, 35, kStoredView, 36}),
     [](const TToolbarSettings& s) {
       // A width of 0 means the user has set none. 35 is dropped rather than raised, while 36, the
       // minimum itself, is kept; the side width in the next case is raised instead.
       EXPECT_EQ(s.userWidths[kFile], 0);
       EXPECT_EQ(s.userWidths[kView], 36);
     }},
    {"SideWidthIsRaisedToTheMinimum", kToolBandsSet, Record(100, {10}),
     [](const TToolbarSettings& s) { EXPECT_EQ(s.sideWidth, 36); }},
    {"BrightnessAboveFourIsTheToolBandsDefault", kToolBandsSet, Record(10, {5}),
     [](const TToolbarSettings& s) { EXPECT_EQ(s.iconBrightness, 1); }},
    {"BrightnessAboveFourIsTheClassicDefault", kClassicToolbarsSet,
     Join({Record(10, {0}), Record(10, {0x105})}),
     [](const TToolbarSettings& s) { EXPECT_EQ(s.iconBrightness, 4); }},
    {"BrightnessTakesTheLowByte", kToolBandsSet, Record(10, {0x0302}),
     [](const TToolbarSettings& s) { EXPECT_EQ(s.iconBrightness, 2); }},
    {"ZeroRowsIsTheToolBandsDefault", kToolBandsSet, Join({Record(20, {1}), Record(20, {0})}),
     [](const TToolbarSettings& s) { EXPECT_EQ(s.commandRows, 3); }},
    {"SixRowsIsTheClassicDefault", kClassicToolbarsSet, Record(20, {6}),
     [](const TToolbarSettings& s) { EXPECT_EQ(s.commandRows, 2); }},
    {"ButtonSizeIsLimitedToLarge", kToolBandsSet, Record(35, {9}),
     [](const TToolbarSettings& s) { EXPECT_EQ(s.buttonSize, kButtonsLarge); }},
    {"BoxRecordOfThirteenBytesIsIgnoredEntirely", kToolBandsSet,
     RawRecord(110, TBytes(13, 0x02)),
     [](const TToolbarSettings& s) { EXPECT_TRUE(s.boxWidths.empty()); }},
    {"BoxRecordsAppendAndTheLaterWins", kToolBandsSet,
     Join({Record(110, {3, 212100, 120, kStoredNothing, 212100, 50}),
           Record(110, {3, 212100, 140})}),
     [](const TToolbarSettings& s) {
       // Box records hold triples of toolbar, button and width. Three triples are read, the one
       // for 99 is dropped, and both entries for the same Font button stay in the list; the lookup
       // then has to answer with the later 140, not 120.
       EXPECT_EQ(s.boxWidths.size(), 2u) << "the record of no toolbar is dropped";
       EXPECT_EQ(CustomButtonWidth(s, kFont, 212100, {}), 140);
     }},
    {"FirstButtonListOfAToolbarCounts", kToolBandsSet,
     Join({Record(80, {kStoredTable, 16000, 150100, 16100}), Record(80, {kStoredTable, 100})}),
     [](const TToolbarSettings& s) {
       // The first value names the toolbar and the rest are its buttons. The list must be known to
       // exist before it is dereferenced, hence the assertion that ends the check.
       ASSERT_TRUE(s.userLists[kTable]);
       EXPECT_EQ(*s.userLists[kTable], (std::vector<std::int32_t>{16000, 150100, 16100}));
     }},
    {"ButtonListEndsAtItsFirstZero", kToolBandsSet, Record(80, {kStoredFile, 100, 0, 120}),
     [](const TToolbarSettings& s) {
       // The zero ends the list and is not part of it, so 120 is lost and only 100 remains.
       EXPECT_EQ(*s.userLists[kFile], (std::vector<std::int32_t>{100}));
     }},
    {"TurnedOffListIsReplacedSortedWithoutTheDocumentBar", kToolBandsSet,
     Record(40, {kStoredIndex, kStoredDocumentBar, kStoredNothing, kStoredFile, kStoredIndex}),
     [](const TToolbarSettings& s) { EXPECT_EQ(s.turnedOff, (std::vector<int>{kFile, kIndex})); }},
    {"HelpToolbarKeepsItsWidthAndRows", kToolBandsSet,
     Join({Record(70, {kStoredHelp, 200}), Record(75, {kStoredHelp, 4})}),
     [](const TToolbarSettings& s) {
       // The Help toolbar takes neither value from the user: 200 and 4 would be acceptable for
       // another toolbar, yet both fields stay 0, meaning not set.
       EXPECT_EQ(s.userWidths[kHelpToolbar], 0);
       EXPECT_EQ(s.userRowCounts[kHelpToolbar], 0);
     }},
    {"RowCountOfZeroOrLessIsIgnored", kToolBandsSet,
     Record(75, {kStoredFile, 0, kStoredView, -3, kStoredTable, 4}),
     [](const TToolbarSettings& s) {
       // Each pair is judged by itself: the 0 and the -3 leave their toolbars without a row count,
       // and the 4 after them is still taken.
       EXPECT_EQ(s.userRowCounts[kFile], 0);
       EXPECT_EQ(s.userRowCounts[kView], 0);
       EXPECT_EQ(s.userRowCounts[kTable], 4);
     }},
    {"RecordPassingTheEndStopsTheReading", kToolBandsSet,
     Join({Record(35, {2}), Record(10, {3}), TBytes{60, 0, 8, 0, 0, 0, 0, 0}}),
     [](const TToolbarSettings& s) {
       // The last record announces eight data bytes but has four. The two records before it stay
       // in effect, and the tooltip style keeps its built-in value instead of becoming the 0 found
       // in those four bytes.
       EXPECT_EQ(s.buttonSize, kButtonsLarge);
       EXPECT_EQ(s.iconBrightness, 3);
       EXPECT_EQ(s.tooltipStyle, kAdvancedTooltips);
     }},
    {"UnknownTagsAreSkipped", kToolBandsSet, Join({Record(999, {1, 2, 3}), Record(62, {0})}),
     [](const TToolbarSettings& s) { EXPECT_FALSE(s.showPreviews); }},
    // Damaged values that read past their data or overflow what the bars
    // compute from them.
    {"ShortValueRecordDoesNotReadTheNextRecord", kToolBandsSet,
     Join({RawRecord(5, {0}), Record(20, {4})}),
     [](const TToolbarSettings& s) {
       // One data byte is too few for a 32-bit value, but the record's length is still right, so
       // reading goes on at the following record and the rows become 4.
       EXPECT_FALSE(s.customizeContextToolbars);
       EXPECT_EQ(s.commandRows, 4);
     }},
    {"ShortValueRecordAtTheEndIsSkipped", kToolBandsSet, Join({Record(20, {4}), RawRecord(10, {3})}),
     [](const TToolbarSettings& s) { EXPECT_EQ(s.iconBrightness, 1); }},
    {"ShortButtonListRecordIsSkipped", kToolBandsSet,
     Join({RawRecord(80, {19, 0}), Record(80, {kStoredTable, 16000})}),
     [](const TToolbarSettings& s) {
       // Two bytes cannot even hold the toolbar number, so this record does not count as the
       // toolbar's first list, and the complete one after it is used.
       EXPECT_EQ(*s.userLists[kTable], (std::vector<std::int32_t>{16000}));
     }},
    {"WidthRecordTakesWholePairsOnly", kToolBandsSet,
     RawRecord(70, {1, 0, 0, 0, 200, 0, 0, 0, 6, 0, 0, 0}),
     [](const TToolbarSettings& s) {
       // Twelve bytes are one pair and a half: File with 200, then View with no width behind it,
       // which is left out.
       EXPECT_EQ(s.userWidths[kFile], 200);
       EXPECT_EQ(s.userWidths[kView], 0);
     }},
    {"TooltipStyleAboveTwoIsTheDefault", kToolBandsSet, Join({Record(60, {0}), Record(60, {7})}),
     [](const TToolbarSettings& s) { EXPECT_EQ(s.tooltipStyle, kAdvancedTooltips); }},
    {"HugeWidthsAndRowsAreCapped", kToolBandsSet,
     Join({Record(70, {kStoredFile, 0x7FFFFFFF}), Record(75, {kStoredFile, 100000}),
           Record(100, {0x40000000})}),
     [](const TToolbarSettings& s) {
       // Unlike values below the minimum, values that are too large are not dropped: the toolbar
       // width, its rows and the side width all end at their upper limits.
       EXPECT_EQ(s.userWidths[kFile], kMaxToolbarWidth);
       EXPECT_EQ(s.userRowCounts[kFile], kMaxToolbarRows);
       EXPECT_EQ(s.sideWidth, kMaxToolbarWidth);
     }},
};

class ToolbarSetsRead : public ::testing::TestWithParam<TReadCase> {};

TEST_P(ToolbarSetsRead, ReadsTheValue) {
  const TReadCase& c = GetParam();
  const TToolbarSettings read = Read(c.set, c.value);
  // Holds for every case, also where no record was usable: a value that is not empty marks the set
  // as changed, so the next save writes it out again.
  EXPECT_TRUE(read.changed);
  c.check(read);
}

// GoogleTest makes test names from these strings, so each must be unique and consist of letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, ToolbarSetsRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ToolbarSetsStored, ChangedDefaultSetWritesEveryOptionInOrder) {
  TToolbarSettings bands = ResetSet(kToolBandsSet);
  bands.changed = true;
  bands.turnedOff = {9, 2, 7};  // in the order the user unchecked them
  // The numbers 9, 2, 7 come out sorted and in their stored form, 3, 8, 10. Tags rise from 5 to
  // 62, and there are no records for widths, row counts, button lists or boxes, since the user has
  // set none.
  const TBytes want = Join({Record(5, {0}), Record(10, {1}), Record(20, {3}), Record(30, {1}),
                            Record(35, {kButtonsNormal}), Record(40, {3, 8, 10}), Record(50, {1}),
                            Record(60, {1}), Record(62, {1})});
  EXPECT_EQ(bands.Stored(), want);
}

TEST(ToolbarSetsStored, EveryBuiltinSetReadsBackAsWritten) {
  for (const std::uint8_t set : {kToolBandsSet, kClassicToolbarsSet}) {
    TToolbarSettings plain = ResetSet(set);
    // Reading marks a set as changed, so the flag is set here too before the sets are compared;
    // `edited` gets it by being copied afterwards.
    plain.changed = true;
    TToolbarSettings edited = plain;
    edited.customizeContextToolbars = true;
    edited.iconBrightness = 0;
    edited.commandRows = 5;
    edited.compactButtonSpacing = false;
    edited.buttonSize = kButtonsLarge;
    edited.toolbarNames = false;
    edited.turnedOff = {0, 13, 30};
    edited.tooltipStyle = kBriefThenAdvancedTooltips;
    edited.showPreviews = false;
    edited.userWidths[kIndex] = 400;
    edited.userRowCounts[kDocumentBarToolbar] = 3;
    edited.userLists[kCustom1] = {100, kToolbarSeparator, 120, kToolbarRowBreak, 212100};
    // A list without buttons is not the same as having no list: it must come back as present and
    // empty, or the toolbar would show its built-in buttons again.
    edited.userLists[kView] = std::vector<std::int32_t>{};
    edited.sideWidth = 250;
    SetCustomButtonWidth(edited, kFont, 212100, 150);
    SetCustomButtonWidth(edited, kIndex, 209050, 90);
    for (const TToolbarSettings& written : {plain, edited}) {
      // Reading starts from a reset set, so whatever is not written has to equal the built-in
      // value for the two to match.
      EXPECT_EQ(Read(set, written.Stored()), written) << "set " << int(set);
    }
  }
}

// A minimal store that keeps the values written, as the settings file would.
class TRecordingStore : public TSettingsStorage {
 public:
  std::vector<std::pair<std::string, std::string>> written;
  void WriteString(std::string_view name, std::string_view value) override {
    // Copies both views into strings, as the text behind a view need not outlive the call.
    written.emplace_back(name, value);
  }
};

TEST(ToolbarSetsStored, UnchangedSetWritesNothing) {
  TRecordingStore store;
  TToolbarSettings classic = ResetSet(kClassicToolbarsSet);
  classic.SaveToSettings(store, "ToolbarsClassic");
  EXPECT_TRUE(store.written.empty());

  // An empty value read leaves it unchanged, so the next save writes nothing either.
  const auto file = TIniFile::FromBytes("[General]\nToolbarsClassic=\nToolbars=0a0004000200\n");
  file->OpenSection("General");
  classic.LoadFromSettings(*file, "ToolbarsClassic");
  EXPECT_FALSE(classic.changed);
  EXPECT_EQ(classic, ResetSet(kClassicToolbarsSet));

  TToolbarSettings bands = ResetSet(kToolBandsSet);
  bands.LoadFromSettings(*file, "Toolbars");
  EXPECT_TRUE(bands.changed);
  // The value is tag 10 with length 4 but only the bytes 02 00. Brightness therefore stays 1,
  // though the set counts as changed.
  EXPECT_EQ(bands.iconBrightness, 1) << "a record passing the end is not read";
  bands.SaveToSettings(store, "Toolbars");
  ASSERT_EQ(store.written.size(), 1u);
  EXPECT_EQ(store.written[0].first, "Toolbars");
  // A save writes the whole set, not just what was read: the first 16 digits are tag 5, length 4,
  // value 0.
  EXPECT_EQ(store.written[0].second.substr(0, 16), "0500040000000000");
}

// The tests on this fixture change the program's own options and toolbar sets, so each of them
// starts from fresh state.
class ToolbarSetsProgram : public testing::TWithFreshProgramState, public ::testing::Test {};

TEST_F(ToolbarSetsProgram, OptionsKeepOnlyChangedSets) {
  TGeneralOptions& options = GetConfigMan().Options().general;
  options.toolbars = "0a00040000000000";  // brightness 0
  options.toolbarsClassic = "0a0004";       // not whole records
  LoadToolbarSets(options);
  EXPECT_EQ(ToolbarSets()[0].iconBrightness, 0);
  // Three bytes do not even make up a record header, yet the set is marked and will be written in
  // full.
  EXPECT_TRUE(ToolbarSets()[1].changed) << "a value that is not empty marks its set";
  SaveToolbarSets(options);
  EXPECT_EQ(options.toolbars.substr(0, 32), "05000400000000000a00040000000000");
  // The classic set as reset: rows 2, brightness 4, small buttons, nothing off.
  EXPECT_EQ(options.toolbarsClassic,
            "0500040000000000" "0a00040004000000" "1400040002000000" "1e00040001000000"
            "2300040000000000" "28000000" "3200040001000000" "3c00040001000000"
            "3e00040001000000");

  // Read again without the values: both sets are built-in and write nothing.
  options.toolbars.clear();
  options.toolbarsClassic.clear();
  LoadToolbarSets(options);
  // Loading resets the sets first, so the brightness 0 from before is gone. The real screen is
  // passed because the built-in layout depends on it.
  EXPECT_EQ(ToolbarSets()[0], ResetSet(kToolBandsSet, ToolbarScreen()));
  SaveToolbarSets(options);
  EXPECT_EQ(options.toolbars, "");
  EXPECT_EQ(options.toolbarsClassic, "");
}

TEST(ToolbarSetsLayout, ResetGivesEachSetItsBuiltinLayout) {
  // 1344 pixels at 96 per inch are 14 inches and get normal buttons; 1248 pixels are 13 inches and
  // get small ones. The third number is the width of a scroll bar.
  const TToolbarSettings bands = ResetSet(kToolBandsSet, {1344, 96, 17});
  EXPECT_EQ(bands.buttonSize, kButtonsNormal) << "14 inches wide";
  EXPECT_EQ(ResetSet(kToolBandsSet, {1248, 96, 17}).buttonSize, kButtonsSmall) << "13 inches wide";
  EXPECT_EQ(bands.turnedOff, (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(bands.Buttons(kCustom1).size(), 0u);
  const TToolbarSettings classic = ResetSet(kClassicToolbarsSet, {1344, 96, 17});
  EXPECT_EQ(classic.buttonSize, kButtonsSmall);
  EXPECT_TRUE(classic.turnedOff.empty());
  EXPECT_EQ(classic.Buttons(kCustom1).size(), 46u);
  // The row break counts among the 46 entries: 25 stand before it and 20 after.
  EXPECT_EQ(classic.Buttons(kCustom1)[25], kToolbarRowBreak);
  const auto file = [](const TToolbarSettings& s) {
    // Copied into vectors so that the two lists can be compared entry by entry.
    return std::vector<std::int32_t>(s.Buttons(kFile).begin(), s.Buttons(kFile).end());
  };
  EXPECT_EQ(file(classic), file(bands));
}

TEST(ToolbarSetsLayout, WidthsAndRowsFollowTheSizeAndTheUser) {
  const TToolbarScreen screen{1920, 96, 17};
  TToolbarSettings bands = ResetSet(kToolBandsSet, screen);  // normal, compact
  EXPECT_EQ(BuiltinToolbarWidth(bands, kFile), 134);
  EXPECT_EQ(BuiltinToolbarWidth(bands, kDocumentBarToolbar), 270);
  EXPECT_EQ(SideToolbarWidth(bands), 143);
  EXPECT_EQ(ToolbarLayoutCount(bands, kFile), 3);
  // The Font bar's widest item is its font box: 93 + 2 x 2 + 2.
  EXPECT_EQ(DefaultToolbarWidth(bands, kFont, screen), 99);
  // The File bar's arrow buttons: 30 + 11 + 2 x 2 + 2.
  EXPECT_EQ(DefaultToolbarWidth(bands, kFile, screen), 47);
  EXPECT_EQ(DefaultToolbarWidth(bands, kDocumentBarToolbar, screen), kDocumentBarMinWidth);
  bands.userWidths[kFont] = 60;
  EXPECT_EQ(ToolbarWidth(bands, kFont, screen), 99) << "never narrower than its items";
  bands.userWidths[kFont] = 300;
  EXPECT_EQ(ToolbarWidth(bands, kFont, screen), 300);
  bands.userRowCounts[kFile] = 5;
  bands.sideWidth = 200;
  EXPECT_EQ(ToolbarLayoutCount(bands, kFile), 5);
  EXPECT_EQ(SideToolbarWidth(bands), 200);

  EXPECT_EQ(CustomButtonWidth(bands, kFont, 3600, screen), 0) << "no box";
  EXPECT_EQ(CustomButtonWidth(bands, kFont, 206100, screen), 62);
  SetCustomButtonWidth(bands, kFont, 206100, 10);
  // Too small a width comes back as 2 x 17 = 34, too large a one as 1920 / 4 = 480.
  EXPECT_EQ(CustomButtonWidth(bands, kFont, 206100, screen), 34) << "two scroll bars";
  SetCustomButtonWidth(bands, kFont, 206100, 5000);
  EXPECT_EQ(CustomButtonWidth(bands, kFont, 206100, screen), 480) << "a quarter of the monitor";
  // Setting a width again replaces the button's entry, where stored records append; setting 0
  // removes it, as checked next.
  EXPECT_EQ(bands.boxWidths.size(), 1u);
  SetCustomButtonWidth(bands, kFont, 206100, 0);
  EXPECT_TRUE(bands.boxWidths.empty());

  // The classic style's one bar is as wide as its two rows need:
  // 20 x 26 + 15 x 9 + 26 x 2 + 2 at small, compact buttons.
  EXPECT_EQ(BuiltinToolbarWidth(ResetSet(kClassicToolbarsSet, screen), kCustom1), 709);
}

TEST_F(ToolbarSetsProgram, CheckMarksFollowTheActiveSet) {
  // The two sets are made to differ before the marks are read, so a mark taken from the wrong set
  // would show in the string.
  ToolbarSets()[0].compactButtonSpacing = false;
  ToolbarSets()[0].tooltipStyle = kBriefThenAdvancedTooltips;
  ToolbarSets()[1].showPreviews = false;
  const auto states = [] {
    std::string text;
    // One digit per command, in this order. The last two are the toolbar styles, of which exactly
    // one is checked: 10 at first, 01 after the switch.
    for (const std::int32_t command : {1500, 1501, 1502, 1503, 1504, 1505, 1506, 6078, 6079})
      text += static_cast<char>('0' + GetCheckState(command));
    return text;
  };
  EXPECT_EQ(states(), "010010110");
  SetToolbarStyle(kClassicToolbarsSet);
  // Compares addresses: the active settings are the stored set itself, not a copy, so edits
  // through either reach both.
  EXPECT_EQ(&ActiveToolbarSettings(), &ToolbarSets()[1]);
  EXPECT_EQ(states(), "110100001");
}

}  // namespace
}  // namespace qm
