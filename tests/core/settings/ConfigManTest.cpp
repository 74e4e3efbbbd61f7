// The configuration manager against whole settings files: a first start
// writes exactly the keys that are always written; a file with every key
// changed comes back byte for byte and reads in Python's configparser; every
// key of the tables takes values below, above and beside its range as its
// row says; the special keys and the per-document lists; the main window's
// place; the date-time sections.
#include "core/settings/ConfigMan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ColorModes.h"
#include "core/Environment.h"
#include "core/Files.h"
#include "core/text/NumberText.h"
#include "core/settings/Settings.h"
#include "core/OptionalMessages.h"
#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "support/ExternalTools.h"
#include "support/FreshProgramState.h"
#include "support/TempFiles.h"
#include "support/TempHome.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A home of its own: the folders the settings name are made inside it.
class ConfigManTest : public ::testing::Test {
 protected:
  // The screen, the theme and the locale are fixed here so that saved files do not depend on the
  // machine: a default TScreenInfo gives the 1920x1080 in the window keys, and the metric locale
  // gives Measurements=0.
  void SetUp() override {
    SetStoredPathRoots(GetProgramFolder(kUserDataFolder), u"");
    SetDarkThemeProbe([] { return std::optional<bool>(false); });
    manager_.SetServices(
        {.screen = [] { return TScreenInfo{}; }, .localeIsMetric = [] { return true; }});
  }
  // These three are set through free functions and outlive the fixture, so each is put back for
  // the tests that follow.
  void TearDown() override {
    SetCurrentSettings(nullptr);
    SetStoredPathRoots(u"", u"");
    SetDarkThemeProbe({});
  }

  // Loads the file text and returns what saving writes.
  std::string LoadAndSave(std::string_view fileText) {
    // Load takes no argument and reads the current settings, so those must be set first. Save gets
    // a new empty file, so the result holds only what Save itself writes. Tests call this
    // repeatedly on one manager, which works only if Load puts every key the new text lacks back
    // to its default.
    SetCurrentSettings(TIniFile::FromBytes(fileText));
    manager_.Load();
    TIniFile out(u"unused", true);
    manager_.Save(out);
    return out.FileBytes();
  }

  testing::TTempHome home_;
  TConfigMan manager_;
};

std::optional<std::string> SavedValue(const std::string& fileBytes, std::string_view section,
                                      std::string_view key) {
  auto file = TIniFile::FromBytes(fileBytes);
  file->OpenSection(section);
  const std::string value = file->ReadString(key, "\x01missing");
  // The marker tells an absent key from one saved with an empty value, such as HotKeyOverridesEx
  // on a first run. It must be a text no test saves.
  if (value == "\x01missing") return std::nullopt;
  return value;
}

// The message boxes consult the program's settings: an answer the file
// remembers is given without asking, and one remembered in a box is saved.
TEST_F(ConfigManTest, RememberedAnswersAreThoseOfTheProgramsSettings) {
  // This test works on the program's own manager, not manager_, because the remembered answers are
  // tied to that one. The fresh state keeps its changes from other tests.
  testing::TWithFreshProgramState fresh;
  TConfigMan& program = GetConfigMan();
  program.SetServices(
      {.screen = [] { return TScreenInfo{}; }, .localeIsMetric = [] { return true; }});
  // Each answer is two bytes in hex, the message number and then the answer: 1C is 28.
  SetCurrentSettings(TIniFile::FromBytes("[General]\r\nOptMsg=1C81\r\n"));
  program.Load();
  EXPECT_EQ(OptionalAnswers().Remembered(28), kResultNo);
  OptionalAnswers().Remember(8, 2);
  TIniFile out(u"unused", true);
  program.Save(out);
  // Message 8 with answer 2 is saved as 08 82, the answer with its top bit set. It stands before
  // 1C although it was remembered later, so the saved list runs by message number.
  EXPECT_EQ(SavedValue(out.FileBytes(), "General", "OptMsg"), "08821c81");
}

TEST_F(ConfigManTest, AFirstRunWritesOnlyTheKeysThatAreAlwaysWritten) {
  const std::string user = Utf16ToUtf8(LoginUserName());
  // The window gets two thirds of the screen, centred: 1920 / 6 = 320 and 1080 / 6 = 180 for the
  // corner, 1280 x 720 for the size. The view flags are 0xA326 with bit 12 added: 41766 + 4096 =
  // 45862. A key added to the tables with the rule kAlways has to be added here too, in its place.
  const std::string expected =
      "[General]\r\nRunCount=1\r\nFlags=620837361\r\nLastRunVer=50000015\r\nSaveSelAsFmt=RTF\r\n"
      "Measurements=0\r\nUsrName=" +
      user +
      "\r\nHotKeyOverridesEx=\r\n\r\n"
      "[MainWnd]\r\nx_1920x1080=320\r\ny_1920x1080=180\r\ncx_1920x1080=1280\r\n"
      "cy_1920x1080=720\r\n\r\n"
      "[NewDocParams]\r\nNewDoc_Index=1\r\n\r\n"
      "[View]\r\nFlags=45862\r\nSBarPanels3=2080885\r\nCBTab=0\r\nDisCBTabs=0\r\nCBTabs2=0\r\n\r\n"
      "[Edit]\r\nFlags=2135487\r\n\r\n"
      "[LoadSave]\r\nFlags=23219\r\nkindlegen_cmdline=\"%1\"\r\n\r\n"
      "[Print]\r\nFlags=5\r\n\r\n"
      "[LangHistory]\r\nCount=0\r\n\r\n"
      "[ClipLib]\r\nFlags=3\r\n\r\n"
      "[OverusedWords]\r\nFlags=91";
  EXPECT_EQ(LoadAndSave(""), expected);
  // The wide first-run screen turned on bit 12 of the view flags (0xA326).
  EXPECT_EQ(manager_.Options().view.flags, 0xA326 | 1 << 12);
}

// A file in which every key of the tables differs from its default, in the
// order saving writes the sections.
std::string EveryKeyChanged(const fs::path& existingDocument) {
  // Values for keys whose form the tables cannot describe. Each must differ from its default and
  // already be in the form saving gives it, or the byte comparison fails: a booklet size of 8
  // stays, while 30 would come back as 28.
  const std::map<std::string, std::string> specials = {
      {"RunCount", "5"},
      {"LastRunVer", "50000015"},
      {"SaveSelAsFmt", "DOCX"},
      {"InsSymbol_Font", "Symbol"},
      {"DropCapProps", "0204000000000000"},
      {"Measurements", "3"},
      {"FontSizes", "1400000028000000"},
      {"UsrName", "Tester"},
      {"TOC", "TOC \\o"},
      {"OptMsg", "0501"},
      {"ListGallery", "{\\rtf1 gallery}"},
      {"DefDocFmt", "DOCX"},
      {"NewDoc_Index", "7"},
      {"DocBarWidth", "200"},
      {"SpotlightH", "100"},
      {"BackupFolder", "/elsewhere/bk"},
      {"kindlegen_cmdline", "conv %1"},
      {"BookletSize", "8"},
      {"ColPal", "?"},
      {"ColDlg_CustCols", "00112233"},
  };
  TIniFile file(u"unused", true);
  std::string lastSection;
  // Opens a row's section once for a run of rows. MainWnd, RecentDocs and LangHistory get their
  // lines here because the loop over the tables does not supply them, and they must stand just
  // before the sections that follow them in a saved file.
  const auto open = [&](std::string_view section) {
    if (section == lastSection) return;
    if (section == "NewDocParams") {
      file.OpenSection("MainWnd");
      file.WriteInteger("State", 0);
      // The window spans 400 to 800 both ways, inside the 1920 x 1080 screen, so loading leaves it
      // where it is.
      for (const char* key : {"x_1920x1080", "y_1920x1080", "cx_1920x1080", "cy_1920x1080"})
        file.WriteInteger(key, 400);
    }
    if (section == "Print") {
      file.OpenSection("RecentDocs");
      file.WriteString("1", existingDocument.string());
    }
    if (section == "ColorScheme") {
      file.OpenSection("LangHistory");
      file.WriteInteger("Count", 0);
    }
    file.OpenSection(section);
    lastSection = section;
  };
  // The cast drops the time of day and leaves a day number counted from 1899-12-30.
  const auto today = static_cast<std::int32_t>(CurrentDateTime());
  for (const TKeyInfo& row : TConfigMan::KeyTables()) {
    open(row.section);
    const std::string key(row.key);
    if (row.kind == TKeyKind::kSpecial) {
      // One row with a pattern in its name stands for several real keys, here the numbers 0 to 3.
      if (key == "ComplexCmdHotKeys%d") {
        for (int k = 0; k < 4; ++k) file.WriteString("ComplexCmdHotKeys" + std::to_string(k), "k");
      } else if (key == "EbookMeta" || key == "WritingData") {
        TDocDataList list{{existingDocument.u16string(), {}}};
        std::vector<std::uint8_t> record(12, 0);
        // The day stands in bytes 8 to 11, low byte first. Two bytes are enough for numbers up to
        // 65535, which last until 2079: 2026-01-01 is 46023, or 0xB3C7, stored as C7 B3. It has to
        // be a recent day, since saving drops records 181 days old or older.
        record[8] = static_cast<std::uint8_t>(today);
        record[9] = static_cast<std::uint8_t>(today >> 8);
        list[0].data = key == "EbookMeta" ? std::vector<std::uint8_t>{1, 2, 3} : record;
        file.WriteBinary(key, EncodeDocDataList(list, key == "WritingData"));
      } else if (key == "EbookMarg%c") {
        for (const char* margin : {"EbookMargL", "EbookMargR", "EbookMargT", "EbookMargB"})
          file.WriteString(margin, "1.5");
      } else if (key == "FindCount") {
        // This one row covers both counts and both lists of texts. Each count must match the
        // number of F and R entries written after it.
        file.WriteInteger("FindCount", 1);
        file.WriteInteger("ReplaceCount", 1);
        file.WriteString("F0", "find");
        file.WriteString("R0", "replace");
      } else if (key == "Count") {
        file.WriteInteger("Count", 1);
        // This changes the open section without telling lastSection, so a further row of the same
        // section would land in DateTime\0. The Count row must therefore be the last of its
        // section.
        file.OpenSection("DateTime\\0");
        file.WriteInteger("Lang", 1036);
        file.WriteInteger("DefDateFmt", 4);
        file.WriteInteger("DefTimeFmt", 29);
        file.WriteString("Overrides", "||d MMMM");
      } else {
        // A special key without an entry in the map makes at() throw, so a new special row needs a
        // value above.
        file.WriteString(key, specials.at(key));
      }
      continue;
    }
    // Values that loading would correct: a tab id on the board, a zoom of 1 to 9.
    const std::map<std::string, std::string> corrected = {
        {"CBTab", "327681"}, {"CBTabs2", "0"}, {"DefZoom", "10"}};
    // These keys skip the switch because a value derived from the default could be changed by
    // loading. For the zoom, 10 is the lowest value above the corrected range.
    if (corrected.contains(key)) {
      file.WriteString(key, corrected.at(key));
      continue;
    }
    switch (row.kind) {
      case TKeyKind::kInt:
        // One above the default, or one below it when the default is already the maximum, so the
        // value differs and stays in range.
        file.WriteInteger(
            key, row.defaultValue < row.maximum ? row.defaultValue + 1 : row.defaultValue - 1);
        break;
      // Flipping bit 12 makes the value differ whatever the default is. In the view flags, where
      // 0xA326 has that bit clear, it sets the bit.
      case TKeyKind::kWord:
        // The general flags keep bit 0, which loading sets, and store the
        // List Gallery (bit 9).
        file.WriteInteger(key, (row.defaultValue ^ 0x1000) |
                                   (key == "Flags" && row.section == "General" ? 0x201 : 0));
        break;
      case TKeyKind::kBool:
        file.WriteBool(key, row.defaultValue == 0);
        break;
      case TKeyKind::kBytes: {
        const TOptionBytes low = UnpackBytes(row.minimum);
        const TOptionBytes def = UnpackBytes(row.defaultValue);
        TOptionBytes value = def;
        // Only byte 0 changes. It takes its minimum, or one more if the default already is the
        // minimum: with a minimum of 0, a default of 2 becomes 0 and a default of 0 becomes 1.
        value[0] = def[0] == low[0] ? static_cast<std::uint8_t>(low[0] + 1) : low[0];
        const TByteSources sources = ByteSourcesOf(value, row.byteCount);
        file.WriteBytes(key, sources, row.defaultValue);
        break;
      }
      case TKeyKind::kPath:
        file.WriteString(key, "/some/where.txt");
        break;
      case TKeyKind::kList:
      case TKeyKind::kWideList:
        file.WriteString(key, "one||two");
        break;
      default:
        // The two named keys hold hex digits. The others get a word with accented letters, so the
        // round trip also covers text outside ASCII.
        file.WriteString(
            key, key == "Toolbars" || key == "HotKeyOverridesEx" ? "00FF" : "\xC3\xA9t\xC3\xA9");
        break;
    }
  }
  return file.FileBytes();
}

TEST_F(ConfigManTest, AFileWithEveryKeyChangedComesBackByteForByte) {
  // The document must really exist, since saving drops per-document entries whose file is missing.
  const fs::path document = home_ / "kept.rtf";
  testing::WriteFileBytes(document, "{\\rtf1}");
  const std::string input = EveryKeyChanged(document);
  const std::string output = LoadAndSave(input);
  std::string expected = input;
  const std::size_t runCount = expected.find("RunCount=5");
  ASSERT_NE(runCount, std::string::npos);
  // Loading counts one more run, which is the only difference allowed between the two files.
  expected.replace(runCount, 10, "RunCount=6");
  EXPECT_EQ(output, expected);

  // And Python's configparser reads the file as we do.
  if (std::system("command -v python3 >/dev/null 2>&1") != 0)
    SKIP_WITHOUT_TOOL() << "python3 is not installed; cannot check the file with configparser";
  const fs::path file = home_ / "every.ini";
  testing::WriteFileBytes(file, output);
  // Interpolation is off because values such as conv %1 hold percent signs, strict mode refuses
  // repeated sections and keys, and optionxform=str keeps the case of key names. chr(92) supplies
  // the backslash without quoting it through both C++ and the shell. A failed assert ends Python
  // with a non-zero status, which the last check sees.
  const std::string command =
      "python3 -c \"import configparser,sys; p=configparser.ConfigParser(interpolation=None,"
      " strict=True); p.optionxform=str; p.read(sys.argv[1], encoding='utf-8-sig');"
      " assert p['General']['RunCount']=='6'; assert p['DateTime'+chr(92)+'0']['Lang']=='1036'\" "
      "'" +
      file.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// Each table key with a value below, above and beside its range: what loading
// makes of it, seen in what saving writes (absent: not written).
TEST_F(ConfigManTest, EveryTableKeyTakesOutOfRangeAndMalformedValuesAsItsRowSays) {
  // Counts the checks made, so that a table that came out empty or much shorter cannot let the
  // test pass unnoticed.
  int checked = 0;
  for (const TKeyInfo& row : TConfigMan::KeyTables()) {
    if (row.kind != TKeyKind::kInt && row.kind != TKeyKind::kWord && row.kind != TKeyKind::kBytes)
      continue;
    const std::string section(row.section);
    const std::string key(row.key);
    // Foretells the saved text from the loaded value. The bits that loading sets by itself go in
    // first, because the write rules judge the value after that: general flags of 0 are saved as
    // 1. The zoom and clipboard exceptions come before the general rule, as they are left out even
    // where the rule would write them.
    const auto written = [&](std::int32_t value) -> std::optional<std::string> {
      if (key == "Flags" && section == "General") value |= 1;
      if (key == "SCFlags") value |= 1 << 5;
      if (key == "SBarPanels3") value |= 1 << 20;
      if (key == "Flags" && section == "View") value |= 1 << 12;
      const bool isWritten = row.rule == TWriteRule::kAlways ||
                             (row.rule == TWriteRule::kIfNonZero && value != 0) ||
                             (row.rule == TWriteRule::kIfDifferent && value != row.defaultValue);
      if (key == "DefZoom" && value >= 1 && value <= 9) return std::nullopt;
      if (key == "ClipFmts" && (value & 0x0F) == 0x0F) return std::nullopt;
      if (!isWritten) return std::nullopt;
      return std::to_string(value);
    };
    const auto check = [&](const std::string& stored, std::int32_t loaded) {
      // The file holds this one key, so every other setting is at its default and cannot disturb
      // the result.
      const std::string out = LoadAndSave("[" + section + "]\r\n" + key + "=" + stored);
      EXPECT_EQ(SavedValue(out, section, key), written(loaded))
          << section << " " << key << "=" << stored;
      ++checked;
    };
    if (row.kind == TKeyKind::kInt) {
      // A minimum of INT32_MIN has no 32-bit value below it, so that side is skipped. The sum is
      // done in 64 bits. With a minimum of 0 the file says -1 and 0 is expected: whole numbers
      // move to the nearest bound.
      if (row.minimum > INT32_MIN)
        check(std::to_string(std::int64_t{row.minimum} - 1), row.minimum);
      if (row.maximum < INT32_MAX)
        check(std::to_string(std::int64_t{row.maximum} + 1), row.maximum);
    }
    if (row.kind == TKeyKind::kBytes) {
      // Byte 0 above its maximum takes its default; the others stay.
      const TOptionBytes max = UnpackBytes(row.maximum);
      // A byte whose maximum is 0xFF cannot be too large, so there is nothing to try.
      if (max[0] < 0xFF) {
        TOptionBytes stored = UnpackBytes(row.defaultValue);
        stored[0] = static_cast<std::uint8_t>(max[0] + 1);
        std::int32_t packed = 0;
        // Byte 0 becomes the lowest eight bits, so packing starts at the last byte: {3, 1} gives
        // 1, then 1 << 8 | 3 = 259. As only byte 0 was spoiled and it falls back to its default,
        // the whole default value is expected.
        for (int k = row.byteCount - 1; k >= 0; --k)
          packed = packed << 8 | stored[static_cast<std::size_t>(k)];
        check(std::to_string(packed), row.defaultValue);
      }
    }
    // Digits followed by a letter count as malformed as a whole: the default is taken, not 12.
    check("12x", row.defaultValue);
  }
  EXPECT_GT(checked, 150);
}

TEST_F(ConfigManTest, SpecialKeysFollowTheirOwnRules) {
  struct TCase {
    std::string file;
    std::string section, key;
    // No value means that the key must be absent from the saved file, which differs from an empty
    // one.
    std::optional<std::string> written;
  };
  // Each size is eight hex digits, low byte first: 10000000 is 16 and 90000000 is 144. A list
  // equal to this one is not written. In the other FontSizes case, 1 and 4096 are dropped, the
  // repeated 24 is kept once, and the rest is sorted, leaving 20 and 24.
  const std::string defaultSizes =
      "10000000120000001400000016000000180000001C00000020000000"
      "24000000280000002C0000003000000034000000380000004800000060"
      "00000090000000";
  // Booklet sizes go down to a multiple of 4 and stay within 4 to 64, so 30 gives 28, 100 gives 64
  // and 2 gives 4. Hex values of odd length are dropped whole, as 1234567 and 050 show, while in
  // 05013C02 only the pair for message 60 goes. Bit 0 of DisCBTabs is cleared, turning 2047 into
  // 2046. A spotlight height of 9 becomes 0, not some smallest height, whereas a bar width of 10
  // is raised to 60.
  const std::vector<TCase> cases = {
      {"[Print]\r\nBookletSize=30", "Print", "BookletSize", "28"},
      {"[Print]\r\nBookletSize=100", "Print", "BookletSize", "64"},
      {"[Print]\r\nBookletSize=2", "Print", "BookletSize", "4"},
      {"", "Print", "BookletSize", std::nullopt},
      {"[ColorScheme]\r\nColPal=?", "ColorScheme", "ColPal", "?"},
      {"[ColorScheme]\r\nColPal=1234567", "ColorScheme", "ColPal", std::nullopt},
      {"[ColorScheme]\r\nColPal=11223300", "ColorScheme", "ColPal", "11223300"},
      {"[ColorScheme]\r\nColDlg_CustCols=" + std::string(130, 'A'), "ColorScheme",
       "ColDlg_CustCols", std::nullopt},
      {"[ColorScheme]\r\nColDlg_CustCols=01FFFF", "ColorScheme", "ColDlg_CustCols", "01"},
      {"[General]\r\nOptMsg=05013C02", "General", "OptMsg", "0501"},
      {"[General]\r\nOptMsg=050", "General", "OptMsg", std::nullopt},
      {"[General]\r\nFontSizes=" + defaultSizes, "General", "FontSizes", std::nullopt},
      {"[General]\r\nFontSizes=0100000018000000180000001400000000100000", "General", "FontSizes",
       "1400000018000000"},
      {"[General]\r\nLastRunVer=40000000", "General", "LastRunVer", "50000015"},
      {"[General]\r\nSaveSelAsFmt=XYZ", "General", "SaveSelAsFmt", "RTF"},
      {"[General]\r\nInsSymbol_Font=Arial", "General", "InsSymbol_Font", std::nullopt},
      {"[General]\r\nMeasurements=9", "General", "Measurements", "4"},
      // New documents are never made as ODT or Write files.
      {"[DefDocTemplates]\r\nDefDocFmt=ODT", "DefDocTemplates", "DefDocFmt", std::nullopt},
      {"[DefDocTemplates]\r\nDefDocFmt=WRI", "DefDocTemplates", "DefDocFmt", std::nullopt},
      {"[DefDocTemplates]\r\nDefDocFmt=TXT", "DefDocTemplates", "DefDocFmt", "TXT"},
      {"[LoadSave]\r\nTxtEncoding=12", "LoadSave", "TxtEncoding", "11"},
      {"[LoadSave]\r\nTxtEncoding=-2", "LoadSave", "TxtEncoding", std::nullopt},
      {"[LoadSave]\r\nTxtLineEnd=7", "LoadSave", "TxtLineEnd", "3"},
      {"[DefDocTemplates]\r\nDefDocFmt=XYZ", "DefDocTemplates", "DefDocFmt", std::nullopt},
      {"[View]\r\nDocBarWidth=10", "View", "DocBarWidth", "60"},
      {"[View]\r\nSpotlightH=9", "View", "SpotlightH", "0"},
      {"[View]\r\nDisCBTabs=2047", "View", "DisCBTabs", "2046"},
      {"[LoadSave]\r\nkindlegen_cmdline=", "LoadSave", "kindlegen_cmdline", "\"%1\""},
      {"[Autocorrect]\r\nFileExts=", "Autocorrect", "FileExts", std::nullopt},
      // Without bit 26 of the general flags the count starts again at 1.
      {"[General]\r\nFlags=1\r\n[NewDocParams]\r\nNewDoc_Index=9", "NewDocParams", "NewDoc_Index",
       "1"},
      {"[General]\r\nFlagsDOff=2048\r\n[FindReplace]\r\nFindCount=1\r\nF0=x", "FindReplace", "F0",
       std::nullopt},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(SavedValue(LoadAndSave(c.file), c.section, c.key), c.written) << c.file;
  }
}

TEST_F(ConfigManTest, PerDocumentListsDropMissingOldAndOverlongEntries) {
  const fs::path kept = home_ / "kept.rtf";
  testing::WriteFileBytes(kept, "{\\rtf1}");
  const std::int32_t today = static_cast<std::int32_t>(CurrentDateTime());
  // Builds a 12-byte record with the day in its last four bytes, low byte first, and zeros before
  // it.
  const auto record = [](std::int32_t day) {
    std::vector<std::uint8_t> bytes(12, 0);
    for (int k = 0; k < 4; ++k)
      bytes[8 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(day >> (8 * k));
    return bytes;
  };
  const std::u16string longName = home_.Path().u16string() + u"/" + std::u16string(300, u'n');
  // The entries differ in one respect each: a recent day with an existing file, a missing file, a
  // second missing file, and a name of more than 300 characters. Encoding checks only the name's
  // length; missing files are dropped later, by saving.
  const TDocDataList list = {
      {kept.u16string(), record(today - 10)},
      {(home_ / "gone.rtf").u16string(), record(today)},
      {kept.u16string() + u"x", record(today)},
      {longName, record(today)},
  };
  const std::vector<std::uint8_t> bytes = EncodeDocDataList(list, true);
  // The over-long name was left out; the others decode as they were.
  const TDocDataList decoded = DecodeDocDataList(bytes, true);
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[2].path, kept.u16string() + u"x");
  EXPECT_EQ(decoded[0].data, record(today - 10));
  // Every truncation of the value is refused whole, never read past its end.
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_LT(DecodeDocDataList(std::span(bytes.data(), size), true).size(), decoded.size())
        << size;

  // Saving keeps only the entry whose document exists and is younger than 181 days.
  manager_.WritingData() = decoded;
  // The same existing document again, so only its age can exclude it: 181 days is the first age
  // that is dropped.
  manager_.WritingData().push_back({kept.u16string(), record(today - 181)});
  TIniFile out(u"unused", true);
  manager_.Save(out);
  const auto saved = SavedValue(out.FileBytes(), "General", "WritingData");
  ASSERT_TRUE(saved);
  // The saved value is text. Putting it into a small file of its own lets ReadBinary turn it back
  // into bytes for decoding.
  auto file = TIniFile::FromBytes("[G]\r\nW=" + *saved);
  file->OpenSection("G");
  const TDocDataList back = DecodeDocDataList(*file->ReadBinary("W"), true);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].path, kept.u16string());
}

TEST_F(ConfigManTest, APathHoldingItsSeparatorIsLeftOutOfTheReopenLists) {
  // A semicolon separates the paths, so b;c.rtf would be read back as two documents and is left
  // out whole. The entry whose flag is true gets !r at its end.
  EXPECT_EQ(
      JoinDocumentsToReload({{u"/d/a.rtf", false}, {u"/d/b;c.rtf", false}, {u"/d/c.rtf", true}}),
      u"/d/a.rtf;/d/c.rtf!r");
  // Here two bars separate the fields. A single bar at the end of a name is refused as well: d|
  // followed by the separator gives three bars, and a reader would split after d.
  EXPECT_EQ(JoinWindowPlacements(
                {{u"a.rtf", {1, 2, 3, 4}}, {u"b||c.rtf", {5, 6, 7, 8}}, {u"d|", {0, 0, 1, 1}}}),
            "a.rtf||1||2||3||4||");
}

TEST_F(ConfigManTest, DayNumbersCountRealDaysAcrossAYearEnd) {
  EXPECT_EQ(DayNumberOfDate(2026, 1, 1) - DayNumberOfDate(2025, 12, 31), 1);
  // 2024 is a leap year, so 29 February lies between the two dates.
  EXPECT_EQ(DayNumberOfDate(2024, 3, 1) - DayNumberOfDate(2024, 2, 28), 2);
  EXPECT_EQ(DayNumberOfDate(1899, 12, 30), 0);
}

TEST_F(ConfigManTest, AWindowOffEveryMonitorTakesTheDefaultPlace) {
  TScreenInfo screen;
  screen.monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
  // Left of 5000 is beyond both monitors, which end at 3840, so the default 1920 / 6 = 320 is
  // used. Left of 2000 lies on the second monitor and is kept.
  EXPECT_EQ(PlaceMainWindow({5000, 100, 6000, 800}, screen).left, 320);
  EXPECT_EQ(PlaceMainWindow({2000, 100, 3000, 800}, screen).left, 2000);
  // Touching a monitor only within the 100-pixel border does not count.
  const TScreenRect edge = PlaceMainWindow({1850 - 1920 * 2, 0, 2020 - 1920 * 2, 500}, screen);
  EXPECT_EQ(edge.left, 320);
  EXPECT_EQ(edge.right, 320 + 1280);

  // The stored keys of another resolution are not used.
  manager_.SetServices({.screen =
                            [] {
                              TScreenInfo small;
                              small.width = 1280;
                              small.height = 720;
                              small.monitors = {{0, 0, 1280, 720}};
                              return small;
                            },
                        .localeIsMetric = {}});
  // The 50 would be a usable place, so getting it would show that the other resolution's key was
  // read. The 5000 belongs to this resolution but lies off the screen, which leads to the default
  // 1280 / 6 = 213 in whole numbers.
  LoadAndSave("[MainWnd]\r\nx_1920x1080=50\r\nx_1280x720=5000\r\ny_1280x720=10");
  EXPECT_EQ(manager_.MainWindow().normal.left, 1280 / 6);
  EXPECT_EQ(ResolutionSuffix({}), "_1920x1080");
}

}  // namespace
}  // namespace qm
