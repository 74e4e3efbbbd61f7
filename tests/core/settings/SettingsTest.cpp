// Tests of the settings store: the INI file written byte for byte and read
// back by our reader and by Python's configparser, the reader's line rules and
// malformed values, portable paths, safe saving, the recent-file lists and the
// per-user item file.
#include "core/settings/Settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/Errors.h"
#include "core/FileList.h"
#include "core/text/NumberText.h"
#include "core/settings/SysData.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

using testing::ReadFileBytes;
using testing::WriteFileBytes;

std::u16string PathU16(const fs::path& path) { return path.u16string(); }

class TempFolder : public testing::TTempFolder {
 public:
  TempFolder() : TTempFolder("qm-settings-") {}
};

// Every test starts from the process's initial settings state.
class SettingsEnvironment : public ::testing::Test {
 protected:
  // The roots, the current settings and the file-list services are process-wide. Resetting them
  // before and after keeps a test independent of its forerunner and leaves nothing behind for the
  // next one.
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  // The null store set here is what CurrentSettings() hands out until a test installs its own.
  static void Reset() {
    SetStoredPathRoots(u"", u"");
    SetDrivePathFormSuppressed(false);
    SetCurrentSettings(nullptr);
    SetFileListServices({});
  }

  // One root is given without a closing slash and the other with one; the expected paths are the
  // same as if both were written alike. PortablePathForms swaps the two styles.
  static void UseAnnsRoots() { SetStoredPathRoots(u"/home/ann/Quilmere", u"/media/ann/STICK/"); }
};

using SettingsTest = SettingsEnvironment;
using FileListTest = SettingsEnvironment;
using SysDataTest = SettingsEnvironment;

// Has a zero byte, a byte with a leading zero digit pair and bytes with letter digits, so lost
// zeros or upper-case output would show in "00ab10ff".
constexpr std::array<std::uint8_t, 4> kBlob = {0x00, 0xAB, 0x10, 0xFF};

// A small settings file covering every form of value the writer produces.
void WriteFixture(TSettingsStorage& ini) {
  ini.OpenSection("General");
  // Equal to its default, so no line is written for it; Zoom differs from 100 and is written.
  ini.WriteIntegerDef("Histories", 10, 10);
  ini.WriteIntegerDef("Zoom", 250, 100);
  ini.WriteBool("Flags", true);
  // Names differ by letter case alone, so this must become a second key and not replace the one
  // above.
  ini.WriteInteger("flags", -7);
  // Its one write is skipped because the text is empty, so the header must not appear either.
  ini.OpenSection("Nothing Written");
  ini.WriteStringIfSet("Empty", "");
  ini.OpenSection("Texts");
  // The bars stand for the line break, since a value has to fit on one line.
  ini.WriteString("Note", CRLFToBars("line one\r\nline two"));
  ini.WriteWideStringDef("Title", u"Report", u"Report");
  ini.WriteBinary("Blob", kBlob);
  const std::uint8_t low = 1, middle = 0x20, high = 0xFF;
  // The first byte goes lowest: 1 + 0x20 * 256 + 0xFF * 65536 = 16719873.
  ini.WriteBytes("Packed", {&low, &middle, &high}, 0);
  ini.OpenSection("Paths");
  // The three paths lie below the data folder, below the drive and outside both. The caller must
  // have set the roots first, or the short forms "%" and "%%" do not come out.
  ini.WritePath("Template", u"/home/ann/Quilmere/Templates/Letter.rtf");
  ini.WritePath("Document", u"/media/ann/STICK/Documents/Letter.rtf");
  ini.WritePath("Other", u"/srv/shared/Letter.rtf");
  ini.OpenSection("Last Empty");
}

// Sections are parted by an empty line and the last line has no line break. The text is pure
// ASCII, so no byte order mark precedes it.
constexpr std::string_view kFixtureBytes =
    "[General]\r\n"
    "Zoom=250\r\n"
    "Flags=1\r\n"
    "flags=-7\r\n"
    "\r\n"
    "[Texts]\r\n"
    "Note=line one||line two\r\n"
    "Blob=00ab10ff\r\n"
    "Packed=16719873\r\n"
    "\r\n"
    "[Paths]\r\n"
    "Template=%Templates/Letter.rtf\r\n"
    "Document=%%/Documents/Letter.rtf\r\n"
    "Other=/srv/shared/Letter.rtf";

// Text beyond ASCII brings the byte order mark. The final letter is written as \x65 because a
// plain "e" after \x9F would be taken as a further hexadecimal digit.
constexpr std::string_view kNonAsciiBytes = "\xEF\xBB\xBF[Names]\r\nTitle=Gr\xC3\xBC\xC3\x9F\x65";

using TKeyValue = std::tuple<std::string, std::string, std::string>;

// Every section, key and value of the two written files, as a reader must see them.
const std::vector<TKeyValue> kWrittenValues = {{"General", "Zoom", "250"},
                                               {"General", "Flags", "1"},
                                               {"General", "flags", "-7"},
                                               {"Texts", "Note", "line one||line two"},
                                               {"Texts", "Blob", "00ab10ff"},
                                               {"Texts", "Packed", "16719873"},
                                               {"Paths", "Template", "%Templates/Letter.rtf"},
                                               {"Paths", "Document", "%%/Documents/Letter.rtf"},
                                               {"Paths", "Other", "/srv/shared/Letter.rtf"},
                                               {"Names", "Title", "Gr\xC3\xBC\xC3\x9F\x65"}};

// Writes the fixture and the non-ASCII file; returns their paths.
std::vector<fs::path> WriteBothFixtures(const TempFolder& folder) {
  const fs::path ascii = folder / "Quilmere.ini";
  const fs::path nonAscii = folder / "Names.ini";
  // With true the store starts empty for writing; the reading tests pass false to load the file.
  TIniFile first(PathU16(ascii), true);
  WriteFixture(first);
  TIniFile second(PathU16(nonAscii), true);
  second.OpenSection("Names");
  second.WriteWideString("Title", u"Grüße");
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns one.
  EXPECT_FALSE(first.Save());
  EXPECT_FALSE(second.Save());
  return {ascii, nonAscii};
}

TEST_F(SettingsTest, WritesTheFileByteForByte) {
  // Has to precede the fixture, whose paths are shortened against these roots.
  UseAnnsRoots();
  TempFolder folder;
  const std::vector<fs::path> files = WriteBothFixtures(folder);
  EXPECT_EQ(ReadFileBytes(files[0]), kFixtureBytes);
  EXPECT_EQ(ReadFileBytes(files[1]), kNonAsciiBytes);
}

TEST_F(SettingsTest, WriterKeepsTheFileStructureWhateverIsWritten) {
  struct Case {
    const char* what;
    std::function<void(TIniFile&)> write;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"sections without keys", [](TIniFile& ini) { ini.OpenSection("A"), ini.OpenSection("B"); },
       ""},
      {"empty first section",
       [](TIniFile& ini) { ini.OpenSection("A"), ini.OpenSection("B"), ini.WriteInteger("k", 1); },
       "[B]\r\nk=1"},
      {"key line that looks like a header",
       [](TIniFile& ini) {
         // Yields the key line "[k=]", which starts and ends like a header. The section that
         // follows must still get its own empty line and header.
         ini.OpenSection("A"), ini.WriteString("[k", "]");
         ini.OpenSection("B"), ini.WriteString("k", "1");
       },
       "[A]\r\n[k=]\r\n\r\n[B]\r\nk=1"},
      {"line breaks in a value",
       [](TIniFile& ini) {
         ini.OpenSection("A");
         // The length 15 is given because the text holds a zero byte, at which a plain literal
         // would end. The pair CR LF becomes "||", while a lone CR, a lone LF and the zero byte
         // each become a space, so "[Evil]" never starts a line.
         ini.WriteString("Note", std::string_view("a\r\nb\n[Evil]\rc\0d", 15));
       },
       "[A]\r\nNote=a||b [Evil] c d"},
      {"line break in a name",
       [](TIniFile& ini) { ini.OpenSection("A\r\n[B]"), ini.WriteString("k\nj", "1"); },
       "[A  [B]]\r\nk j=1"},
  };
  for (const auto& [what, write, expected] : cases) {
    // The name is never used: FileBytes() gives the contents without saving. In the last case the
    // CR LF in a section name becomes two spaces, not bars as in a value.
    TIniFile ini(u"unused.ini", true);
    write(ini);
    EXPECT_EQ(ini.FileBytes(), expected) << what;
  }
}

TEST_F(SettingsTest, WrittenFileReadsBackThroughOurReader) {
  UseAnnsRoots();
  TempFolder folder;
  for (const fs::path& file : WriteBothFixtures(folder)) {
    TIniFile ini(PathU16(file), false);
    EXPECT_FALSE(ini.ReadError());
    const bool namesFile = file.filename() == "Names.ini";
    for (const auto& [section, key, value] : kWrittenValues) {
      // The expected list covers both files, so each file is checked against its own rows only.
      if ((section == "Names") != namesFile) continue;
      ini.OpenSection(section);
      // "missing" is no expected value, so a key that was not found cannot pass for one that was.
      EXPECT_EQ(ini.ReadString(key, "missing"), value) << section << "/" << key;
    }
  }

  TIniFile ini(PathU16(folder / "Quilmere.ini"), false);
  ini.OpenSection("General");
  // Never written because it equalled the default, so the reader has to supply the same 10. Writer
  // and reader must agree on a default for this to hold.
  EXPECT_EQ(ini.ReadInteger("Histories", 0, 30, 10), 10);
  // The stored 250 lies above the reader's limit and is clamped to 200.
  EXPECT_EQ(ini.ReadInteger("Zoom", 25, 200, 100), 200);
  EXPECT_TRUE(ini.ReadBool("Flags", false));
  ini.OpenSection("Nothing Written");
  EXPECT_EQ(ini.ReadString("Empty", "missing"), "missing");
  ini.OpenSection("Texts");
  // The reader hands out the bars as stored; turning them back into line breaks is the caller's
  // step.
  EXPECT_EQ(BarsToCRLF(ini.ReadRaw("Note")), "line one\r\nline two");
  EXPECT_EQ(ini.ReadWideStringDef("Title", u"Report"), u"Report");
  EXPECT_EQ(ini.ReadBinary("Blob"), std::vector<std::uint8_t>(kBlob.begin(), kBlob.end()));
  std::uint8_t low = 0, middle = 0, high = 0;
  // A maximum of -1 has every bit set, so each byte may take its full range up to 0xFF.
  ini.ReadBytes("Packed", {&low, &middle, &high}, 0, -1, 0);
  EXPECT_EQ(std::make_tuple(low, middle, high), std::make_tuple(1, 0x20, 0xFF));
  ini.OpenSection("Paths");
  // Expanding gives back the full paths because the roots are still those used for writing.
  EXPECT_EQ(ini.ReadPath("Template"), u"/home/ann/Quilmere/Templates/Letter.rtf");
  EXPECT_EQ(ini.ReadPath("Document"), u"/media/ann/STICK/Documents/Letter.rtf");
  EXPECT_EQ(ini.ReadPath("Other"), u"/srv/shared/Letter.rtf");
}

std::string HexToBytes(std::string_view hex) {
  std::string bytes;
  // Comparing i + 1 with the size keeps an empty string out of the loop without subtracting from
  // an unsigned zero, and leaves a single last digit unread.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// Runs python3's configparser over our file: a peer test.
using SettingsPeersTest = SettingsTest;

TEST_F(SettingsPeersTest, PythonConfigParserReadsWhatWeWrite) {
  // Without the tool the test is skipped and does not fail, since the file itself is checked byte
  // for byte elsewhere.
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
    SKIP_WITHOUT_TOOL() << "python3 is not installed; cannot check the file with configparser";
  }
  UseAnnsRoots();
  TempFolder folder;
  const std::vector<fs::path> files = WriteBothFixtures(folder);
  const fs::path script = folder / "dump.py";
  // Interpolation is off because the paths contain "%". The option names are kept as they are,
  // since the default lower-casing would make "Flags" and "flags" duplicates, which strict mode
  // rejects. The utf-8-sig codec takes off the byte order mark. Printing in hexadecimal lets
  // values with spaces pass through the split at blanks below.
  WriteFileBytes(
      script,
      "import configparser, sys\n"
      "for name in sys.argv[1:]:\n"
      "    parser = configparser.ConfigParser(interpolation=None, strict=True,\n"
      "                                       delimiters=('=',), comment_prefixes=())\n"
      "    parser.optionxform = str\n"
      "    parser.read(name, encoding='utf-8-sig')\n"
      "    for section in parser.sections():\n"
      "        for key, value in parser.items(section, raw=True):\n"
      "            print(section.encode().hex(), key.encode().hex(), value.encode().hex())\n");
  // Error output joins the normal output, so a Python traceback shows up in the message of the
  // failed check.
  const std::string command = "python3 '" + script.string() + "' '" + files[0].string() + "' '" +
                              files[1].string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 4096> buffer{};
  for (std::size_t count; (count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    output.append(buffer.data(), count);
  }
  // pclose waits for the script and returns its exit status, so it must come before the output is
  // judged.
  ASSERT_EQ(pclose(pipe), 0) << output;

  std::vector<TKeyValue> seen;
  std::istringstream lines(output);
  // Reads three words at a time, which works because no section, key or value in the fixtures is
  // empty.
  for (std::string section, key, value; lines >> section >> key >> value;) {
    seen.emplace_back(HexToBytes(section), HexToBytes(key), HexToBytes(value));
  }
  // The order counts too: sections and keys as they stand in the files, with the ASCII file first.
  EXPECT_EQ(seen, kWrittenValues);
}

TEST_F(SettingsTest, ReaderFollowsTheLineRules) {
  // Mixes the line ends CR LF, LF CR, CR and LF. The zero byte is added as a separate string
  // because it would end the literal early.
  const std::string text =
      "Before=ignored\r\n"
      "[Rules]\r\n"
      "a=\r\n"
      "ab=\r\n"
      "Flags=1\r\n"
      "flags=2\r\n"
      "key = value\r\n"
      "; comment\r\n"
      ";x=1\r\n"
      "no equals sign\r\n"
      "dup=first\r\n"
      "dup=second\r\n"
      "eq=a=b\r"
      "cr=alone\n\r"
      "lf=cr\n"
      "[rules]\r\n"
      "Flags=3\n"
      "[Rules]\n"
      "merged=yes\n"
      "[Unclosed\n"
      "k1=v\n"
      "[Rules]\n"
      "nul=before" +
      std::string(1, '\0') + "after=1\n";
  const auto ini = TIniFile::FromBytes(text);
  struct Case {
    std::string section;
    std::string key;
    // No value stands for an absent key, which must be told apart from one that is present but
    // empty.
    std::optional<std::string> value;
  };
  // Keys before the first header are dropped, and an empty value counts as absent after a
  // one-letter key but not after "ab". Spaces around "=" belong to the key and the value, a
  // semicolon starts no comment, and the first of two equal keys wins. Equal headers are merged,
  // with letter case counting.  A header loses its last character whatever it is, so "[Unclosed"
  // opens "Unclose". A zero byte ends the line's text.
  const std::vector<Case> cases = {
      {"Rules", "Before", std::nullopt},
      {"Rules", "a", std::nullopt},
      {"Rules", "ab", ""},
      {"Rules", "Flags", "1"},
      {"Rules", "flags", "2"},
      {"rules", "Flags", "3"},
      {"RULES", "Flags", std::nullopt},
      {"Rules", "key ", " value"},
      {"Rules", "key", std::nullopt},
      {"Rules", "; comment", std::nullopt},
      {"Rules", ";x", "1"},
      {"Rules", "dup", "first"},
      {"Rules", "eq", "a=b"},
      {"Rules", "cr", "alone"},
      {"Rules", "lf", "cr"},
      {"Rules", "merged", "yes"},
      {"Unclose", "k1", "v"},
      {"Rules", "nul", "before"},
      {"Rules", "after", std::nullopt},
      {"Missing", "Flags", std::nullopt},
  };
  for (const auto& [section, key, value] : cases) {
    ini->OpenSection(section);
    EXPECT_EQ(ini->ReadString(key, "missing"), value.value_or("missing")) << section << "/" << key;
  }
}

TEST_F(SettingsTest, IntegersAreClampedAndTextThatIsNoNumberGivesTheDefault) {
  // Whole numbers are clamped into 0..30, so 99 gives 30 and -5 gives 0. Text that is not wholly a
  // number gives the default 10, even "12x" and " 5". 99999999999 does not fit 32 bits and also
  // gives 10, while -2147483648 just fits and is clamped to 0.
  const std::vector<std::pair<std::string, std::int32_t>> histories = {
      {"99", 30},          {"-5", 0},  {"abc", 10}, {"", 10},   {"+7", 7},         {"12x", 10},
      {"99999999999", 10}, {" 5", 10}, {"+-5", 10}, {"30", 30}, {"-2147483648", 0}};
  for (const auto& [stored, expected] : histories) {
    const auto ini = TIniFile::FromBytes("[General]\r\nHistories=" + stored);
    ini->OpenSection("General");
    EXPECT_EQ(ini->ReadInteger("Histories", 0, 30, 10), expected) << stored;
  }
  // A stored value equal to the default is returned even outside the range.
  const auto ini = TIniFile::FromBytes("[S]\r\nWide=50\r\nOn=5\r\nOff=-1\r\nEmpty=\r\nBad=x");
  ini->OpenSection("S");
  EXPECT_EQ(ini->ReadInteger("Wide", 0, 30, 50), 50);
  // 5 reads as true but -1 as false, the same as clamping into 0..1; a test for nonzero would get
  // the second one wrong.
  EXPECT_TRUE(ini->ReadBool("On", false));
  EXPECT_FALSE(ini->ReadBool("Off", true));
  EXPECT_TRUE(ini->ReadBool("Empty", true));
  EXPECT_TRUE(ini->ReadBool("Bad", true));
  EXPECT_EQ(ini->ReadIntegerOr0("Missing"), 0);
}

TEST_F(SettingsTest, PresentEmptyValueIsEmptyTextButDefaultForNumbers) {
  const auto ini = TIniFile::FromBytes("[S]\r\nName=\r\nWide=caf\xC3\xA9");
  ini->OpenSection("S");
  // The key has more than one letter on purpose, since the line rules treat an empty value after a
  // one-letter key as absent.
  EXPECT_EQ(ini->ReadString("Name", "default"), "");
  EXPECT_EQ(ini->ReadWideStringDef("Name", u"default"), u"");
  EXPECT_EQ(ini->ReadWideStringDef("Missing", u"default"), u"default");
  EXPECT_EQ(ini->ReadWideString("Wide"), u"café");
  // Empty text is no number, so the same key that reads as "" above gives the default here.
  EXPECT_EQ(ini->ReadIntegerDef("Name", 42), 42);
  EXPECT_FALSE(ini->ReadBool("Name", false));
}

TEST_F(SettingsTest, FileWithoutByteOrderMarkIsUtf8WhenValidElseWindows1252) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"k=caf\xC3\xA9", "caf\xC3\xA9"},                            // valid UTF-8
      {"k=caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},              // 1252: é and the euro sign
      {"k=\x93q\x94 \x81", "\xE2\x80\x9Cq\xE2\x80\x9D \xC2\x81"},  // undefined 0x81 kept
      {"k=\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},              // one bad byte makes it all 1252
      {"\xEF\xBB\xBFk=caf\xE9", "caf\xE9"},                        // with the mark: as it stands
  };
  for (const auto& [line, expected] : cases) {
    const std::string text =
        line.starts_with("\xEF") ? "\xEF\xBB\xBF[S]\r\n" + line.substr(3) : "[S]\r\n" + line;
    const auto ini = TIniFile::FromBytes(text);
    ini->OpenSection("S");
    // Read raw, so the bytes are compared after the choice of encoding but before any conversion
    // to wide text.
    EXPECT_EQ(ini->ReadRaw("k"), expected) << line;
  }
}

TEST_F(SettingsTest, MalformedHexadecimalReadsAsAbsent) {
  using Bytes = std::vector<std::uint8_t>;
  // ReadBinaryInto needs exactly as many bytes as its destination has, here two. "001122" is
  // therefore good for ReadBinary but gives this fallback as a record.
  const std::array<std::uint8_t, 2> fallback = {0xDE, 0xAD};
  struct Case {
    std::string stored;
    std::optional<Bytes> binary;
    Bytes record;
  };
  // The bad digit stands once in the low and once in the high half of a byte, "abc" has an odd
  // length and "00 1" holds a space. Nothing of such a value is kept, not even the good bytes
  // before the bad one.
  const std::vector<Case> cases = {
      {"00ab", Bytes{0x00, 0xAB}, {0x00, 0xAB}},
      {"00AB", Bytes{0x00, 0xAB}, {0x00, 0xAB}},
      {"0g12", std::nullopt, {0xDE, 0xAD}},
      {"a0g1", std::nullopt, {0xDE, 0xAD}},
      {"abc", std::nullopt, {0xDE, 0xAD}},
      {"", std::nullopt, {0xDE, 0xAD}},
      {"001122", Bytes{0x00, 0x11, 0x22}, {0xDE, 0xAD}},
      {"00 1", std::nullopt, {0xDE, 0xAD}},
  };
  for (const auto& [stored, binary, record] : cases) {
    const auto ini = TIniFile::FromBytes("[S]\r\nBlob=" + stored);
    ini->OpenSection("S");
    EXPECT_EQ(ini->ReadBinary("Blob"), binary) << stored;
    // Filled with a value found in neither the stored data nor the fallback, so a byte left
    // unwritten would show.
    std::array<std::uint8_t, 2> destination = {0xEE, 0xEE};
    ini->ReadBinaryInto("Blob", destination, fallback);
    EXPECT_EQ(Bytes(destination.begin(), destination.end()), record) << stored;
  }
  const auto ini = TIniFile::FromBytes("[S]\r\n");
  ini->OpenSection("S");
  EXPECT_EQ(ini->ReadBinary("Missing"), std::nullopt);
  std::array<std::uint8_t, 3> tooLong{};
  // Destination and fallback differ in size, 3 against 2, which is a mistake of the caller and
  // throws instead of filling part of the record.
  EXPECT_THROW(ini->ReadBinaryInto("Missing", tooLong, fallback), EInternalError);
}

TEST_F(SettingsTest, PackedBytesTakeEachBytesRangeAndDefault) {
  // Byte 0 within 0..5 (default 2), byte 1 within 0x10..0x30 (default 0x11),
  // byte 2 within 0..0x7F (default 0x40).
  constexpr std::int32_t kMinimum = 0x00001000;
  constexpr std::int32_t kMaximum = 0x007F3005;
  constexpr std::int32_t kDefault = 0x00401102;
  struct Case {
    std::string stored;
    std::array<std::uint8_t, 3> expected;
  };
  // A byte outside its range takes its own default and is not clamped. 0x00FF2001 splits into
  // 0x01, 0x20 and 0xFF: the first two fit, and the third exceeds 0x7F and becomes 0x40. With -1
  // all three bytes are 0xFF and too high.
  const std::vector<Case> cases = {{"16719873", {1, 0x20, 0x40}},  // 0x00FF2001
                                   {"", {2, 0x11, 0x40}},
                                   {"6", {2, 0x11, 0}},  // byte 0 too high, byte 1 too low
                                   {"-1", {2, 0x11, 0x40}}};
  for (const auto& [stored, expected] : cases) {
    const auto ini = TIniFile::FromBytes("[S]\r\nPacked=" + stored);
    ini->OpenSection("S");
    // The fourth byte is not passed as a target and must keep its 0xEE.
    std::array<std::uint8_t, 4> bytes = {0xEE, 0xEE, 0xEE, 0xEE};
    ini->ReadBytes("Packed", {&bytes[0], &bytes[1], &bytes[2]}, kMinimum, kMaximum, kDefault);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{expected[0], expected[1], expected[2], 0xEE}))
        << stored;
  }
  // The first absent target ends the list.
  const auto ini = TIniFile::FromBytes("[S]\r\nPacked=16719873");
  ini->OpenSection("S");
  std::uint8_t first = 0, third = 0xEE;
  ini->ReadBytes("Packed", {&first, nullptr, &third}, 0, -1, 0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(third, 0xEE);

  TIniFile writer(u"unused.ini", true);
  writer.OpenSection("S");
  const std::uint8_t two = 2, zero = 0;
  // Only the two bytes before the null are packed, giving 2, which equals the default and is not
  // written. Had the null been skipped over, the last byte would have changed the number.
  writer.WriteBytes("Default", {&two, &zero, nullptr, &two}, 2);
  // 2 + 2 * 256 = 514 differs from the default 2, so this one is written.
  writer.WriteBytes("Changed", {&two, &two}, 2);
  EXPECT_EQ(writer.FileBytes(), "[S]\r\nChanged=514");
}

TEST_F(SettingsTest, SectionPrefixesNestAndMustBalance) {
  const auto ini = TIniFile::FromBytes(
      "[General Settings]\r\nk=plain\r\n"
      "[Sounds\\General Settings]\r\nk=sounds\r\n"
      "[Sounds\\Scheme\\General Settings]\r\nk=scheme");
  // Opens the section anew on each call, so the prefixes in force at that moment go into the name.
  const auto valueIn = [&](std::string_view section) {
    ini->OpenSection(section);
    return ini->ReadRaw("k");
  };
  ini->PushSectionPrefix("Sounds\\");
  EXPECT_EQ(valueIn("General Settings"), "sounds");
  // Prefixes are joined in the order they were pushed, giving "Sounds\Scheme\General Settings".
  ini->PushSectionPrefix("Scheme\\");
  EXPECT_EQ(valueIn("General Settings"), "scheme");
  ini->PopSectionPrefix();
  EXPECT_EQ(valueIn("General Settings"), "sounds");
  ini->PopSectionPrefix();
  EXPECT_EQ(valueIn("General Settings"), "plain");
  // One pop more than there were pushes is an error of the caller, so it throws.
  EXPECT_THROW(ini->PopSectionPrefix(), EInternalError);

  TIniFile writer(u"unused.ini", true);
  writer.PushSectionPrefix("Sounds\\");
  writer.OpenSection("General Settings");
  writer.WriteInteger("k", 1);
  // The writer puts the prefix into the header, so reading needs the same prefix or the full
  // section name.
  EXPECT_EQ(writer.FileBytes(), "[Sounds\\General Settings]\r\nk=1");
}

TEST_F(SettingsTest, NullStoreAndEmptyFilesGiveDefaults) {
  TSettingsStorage& store = CurrentSettings();
  store.OpenSection("General");
  // The null store accepts the write and forgets it, so code may write settings without asking
  // whether a store is installed.
  store.WriteString("Name", "dropped");
  EXPECT_EQ(store.ReadString("Name", "default"), "default");
  EXPECT_EQ(store.ReadInteger("Histories", 0, 30, 10), 10);
  EXPECT_TRUE(store.ReadBool("Flag", true));
  EXPECT_EQ(store.ReadWideStringDef("Name", u"default"), u"default");
  EXPECT_EQ(store.ReadBinary("Blob"), std::nullopt);

  TempFolder folder;
  const TIniFile missing(PathU16(folder / "missing.ini"), false);
  // A file that does not exist is no error, just an empty store. A folder in its place is reported
  // as EINVAL, yet reading still gives defaults.
  EXPECT_FALSE(missing.ReadError());
  const TIniFile notAFile(PathU16(folder.Path()), false);
  ASSERT_TRUE(notAFile.ReadError());
  EXPECT_EQ(notAFile.ReadError()->errorCode, EINVAL);
  for (const TIniFile* ini : {&missing, &notAFile}) {
    EXPECT_EQ(ini->ReadString("Name", "default"), "default");
  }

  SetCurrentSettings(TIniFile::FromBytes("[General]\r\nName=set"));
  // Fetched again and not taken from the reference above, which was obtained while the null store
  // was current.
  CurrentSettings().OpenSection("General");
  EXPECT_EQ(CurrentSettings().ReadRaw("Name"), "set");
}

TEST_F(SettingsTest, PortablePathForms) {
  UseAnnsRoots();
  // Only whole folder names match, with letter case, so "QuilmereOld" and "STICK2" stay full
  // paths. The data folder needs its slash to become "%", while the drive root without one becomes
  // "%%". The slash after the drive is kept in the stored form, giving "%%/Documents".
  const std::vector<std::pair<std::u16string, std::u16string>> forms = {
      {u"/home/ann/Quilmere/Templates/Letter.rtf", u"%Templates/Letter.rtf"},
      {u"/home/ann/Quilmere/", u"%"},
      {u"/home/ann/Quilmere", u"/home/ann/Quilmere"},
      {u"/home/ann/quilmere/Letter.rtf", u"/home/ann/quilmere/Letter.rtf"},
      {u"/home/ann/QuilmereOld/Letter.rtf", u"/home/ann/QuilmereOld/Letter.rtf"},
      {u"/media/ann/STICK/Documents/Letter.rtf", u"%%/Documents/Letter.rtf"},
      {u"/media/ann/STICK", u"%%"},
      {u"/media/ann/STICK2/Letter.rtf", u"/media/ann/STICK2/Letter.rtf"},
      {u"/srv/Letter.rtf", u"/srv/Letter.rtf"},
      {u"", u""},
  };
  for (const auto& [path, stored] : forms) {
    EXPECT_EQ(MakePortablePath(path), stored) << std::string(path.begin(), path.end());
    // Each form must also expand back to the very path it came from, so shortening loses nothing.
    EXPECT_EQ(ExpandPortablePath(stored), path) << std::string(path.begin(), path.end());
  }

  SetDrivePathFormSuppressed(true);
  EXPECT_EQ(MakePortablePath(u"/media/ann/STICK/Letter.rtf"), u"/media/ann/STICK/Letter.rtf");
  // The switch affects the drive form alone; paths in the data folder still get "%".
  EXPECT_EQ(MakePortablePath(u"/home/ann/Quilmere/Letter.rtf"), u"%Letter.rtf");
  SetDrivePathFormSuppressed(false);

  // A portable installation: the user data folder lies on the stick and wins.
  SetStoredPathRoots(u"/media/ann/STICK/Quilmere/", u"/media/ann/STICK");
  // Both roots match this path. The data folder is preferred, otherwise "%%/Quilmere/a.rtf" would
  // be stored.
  EXPECT_EQ(MakePortablePath(u"/media/ann/STICK/Quilmere/a.rtf"), u"%a.rtf");
  EXPECT_EQ(MakePortablePath(u"/media/ann/STICK/b.rtf"), u"%%/b.rtf");
  // The stick mounted elsewhere next time.
  SetStoredPathRoots(u"/run/media/ann/STICK/Quilmere", u"/run/media/ann/STICK");
  // The stored text carries no mount point, so it follows the drive to its new place.
  EXPECT_EQ(ExpandPortablePath(u"%%/b.rtf"), u"/run/media/ann/STICK/b.rtf");
  // Not running from a removable drive: "%%" paths are read from the root.
  SetStoredPathRoots(u"/home/ann/Quilmere", u"");
  // An empty drive root matches nothing, although every path begins with an empty string.
  EXPECT_EQ(MakePortablePath(u"/media/ann/STICK/b.rtf"), u"/media/ann/STICK/b.rtf");
  EXPECT_EQ(ExpandPortablePath(u"%%/b.rtf"), u"/b.rtf");
}

TEST_F(SettingsTest, FailedSaveIsReportedAndKeepsTheOldFile) {
  TempFolder folder;
  TIniFile lost(PathU16(folder / "missing" / "Quilmere.ini"), true);
  lost.OpenSection("S");
  lost.WriteInteger("k", 1);
  const auto missingFolder = lost.Save();
  ASSERT_TRUE(missingFolder);
  // Save does not create the missing folder but hands back the system's error.
  EXPECT_EQ(missingFolder->errorCode, ENOENT);

  // Root may write in spite of the permissions, so the second half could not fail as intended; the
  // check for the missing folder has already run by then.
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  const fs::path file = folder / "Quilmere.ini";
  WriteFileBytes(file, "[S]\r\nk=old");
  // Takes the write permission from the folder, not from the file. An overwrite in place would
  // still succeed, so the EACCES below shows that saving has to create something in the folder.
  fs::permissions(folder.Path(), fs::perms::owner_write, fs::perm_options::remove);
  TIniFile ini(PathU16(file), true);
  ini.OpenSection("S");
  ini.WriteInteger("k", 2);
  const auto readOnly = ini.Save();
  // Given back before the first ASSERT, which could leave the test with a folder that cannot be
  // emptied.
  fs::permissions(folder.Path(), fs::perms::owner_write, fs::perm_options::add);
  ASSERT_TRUE(readOnly);
  EXPECT_EQ(readOnly->errorCode, EACCES);
  EXPECT_EQ(ReadFileBytes(file), "[S]\r\nk=old");
}

// ---- Recent-file lists ----

TEST_F(FileListTest, LoadStopsAtTheFirstMissingKeyAndOnlyFolderListsLock) {
  UseAnnsRoots();
  // Key 2 is missing from the first list, so its key 3 is never reached. In the second list "3="
  // is a one-letter key with an empty value, which counts as absent and cuts off "/z".
  SetCurrentSettings(
      TIniFile::FromBytes("[RecentDocs]\r\n1=%a.rtf\r\n3=/c.rtf\r\nLocked=1\r\n"
                          "[DocPaths]\r\n1=/x\r\n2=%%/y\r\n3=\r\n4=/z\r\nLocked=1"));
  TFileList documents(TFileListKind::Files);
  // An entry from before the call, which must be gone afterwards: Load replaces the list and does
  // not add to it.
  documents.Add(u"/stale.rtf");
  documents.Load("RecentDocs");
  EXPECT_EQ(documents.Entries(), std::vector<std::u16string>{u"/home/ann/Quilmere/a.rtf"});
  // The section does say Locked=1, but a list of files ignores it.
  EXPECT_FALSE(documents.Locked());

  TFileList folders(TFileListKind::Folders);
  folders.Load("DocPaths");
  EXPECT_EQ(folders.Entries(), (std::vector<std::u16string>{u"/x", u"/media/ann/STICK/y"}));
  EXPECT_TRUE(folders.Locked());
}

TEST_F(FileListTest, SaveWritesPortablePathsAndLockedOnlyWhenLocked) {
  UseAnnsRoots();
  TFileList folders(TFileListKind::Folders);
  folders.Add(u"/home/ann/Quilmere/Letters");
  folders.Add(u"/srv/shared");
  TIniFile unlocked(u"unused.ini", true);
  folders.Save("DocPaths", unlocked);
  // Entries are numbered from 1 without gaps, which Load depends on as it stops at the first
  // missing number. An unlocked list writes no Locked key at all.
  EXPECT_EQ(unlocked.FileBytes(), "[DocPaths]\r\n1=%Letters\r\n2=/srv/shared");

  folders.SetLocked(true);
  TIniFile locked(u"unused.ini", true);
  folders.Save("DocPaths", locked);
  EXPECT_EQ(locked.FileBytes(), "[DocPaths]\r\n1=%Letters\r\n2=/srv/shared\r\nLocked=1");

  SetCurrentSettings(TIniFile::FromBytes(locked.FileBytes()));
  TFileList loaded(TFileListKind::Folders);
  loaded.Load("DocPaths");
  // The full paths come back because the roots have not changed since Save shortened them.
  EXPECT_EQ(loaded.Entries(), folders.Entries());
  EXPECT_TRUE(loaded.Locked());
}

TEST_F(FileListTest, MoveToTopKeepsOneEntryAndTrimsToTheHistoryLength) {
  SetFileListServices({.historyLength = [] { return 3; }});
  TFileList list(TFileListKind::Files);
  for (const char16_t* path : {u"/a", u"/b", u"/c"}) list.Add(path);
  // Already in the list, so it moves and is not added twice. Adding "/d" next makes four entries,
  // and the limit of 3 drops "/b" from the end.
  list.MoveToTop(u"/c");
  EXPECT_EQ(list.Entries(), (std::vector<std::u16string>{u"/c", u"/a", u"/b"}));
  list.MoveToTop(u"/d");
  EXPECT_EQ(list.Entries(), (std::vector<std::u16string>{u"/d", u"/c", u"/a"}));
  // Letter case makes another file on this system.
  list.MoveToTop(u"/A");
  EXPECT_EQ(list.Entries(), (std::vector<std::u16string>{u"/A", u"/d", u"/c"}));

  list.SetLocked(true);
  list.MoveToTop(u"/e");
  // A locked list takes no new entry and is not shortened, even though three entries exceed the
  // limit of 1; false reports that nothing changed.
  EXPECT_FALSE(list.Trim(1));
  EXPECT_EQ(list.Entries(), (std::vector<std::u16string>{u"/A", u"/d", u"/c"}));
}

TEST_F(FileListTest, TrimDropsMissingEntriesOnlyWhenAsked) {
  TempFolder folder;
  const fs::path file = folder / "present.rtf";
  WriteFileBytes(file, "x");
  const std::u16string present = PathU16(file);
  const std::u16string absent = PathU16(folder / "absent.rtf");
  const std::u16string existingFolder = PathU16(folder.Path());
  const std::u16string unplugged = u"/media/ann/STICK/Letters";

  // Captured by reference in the service below, so changing it later takes effect without setting
  // the services again.
  bool removeMissing = false;
  SetFileListServices(
      {.removeMissingEntries = [&] { return removeMissing; },
       .isRemovableDrive =
           [&](const std::u16string& path) { return path.starts_with(u"/media/ann/STICK"); }});
  TFileList files(TFileListKind::Files);
  // The existing folder counts as missing in a list of files, just as the file does in the list of
  // folders below: the entry must exist and be of the right kind.
  for (const auto& path : {present, absent, existingFolder}) files.Add(path);
  TFileList folders(TFileListKind::Folders);
  // The unplugged path does not depend on being found, because it lies on a removable drive that
  // may come back.
  for (const auto& path : {existingFolder, absent, unplugged, present}) folders.Add(path);

  // With -1 no length limit applies, so only the check for missing entries could remove something,
  // and that is still off.
  EXPECT_FALSE(files.Trim(-1));
  EXPECT_EQ(files.Count(), 3u);
  removeMissing = true;
  EXPECT_TRUE(files.Trim(-1));
  EXPECT_EQ(files.Entries(), std::vector<std::u16string>{present});
  EXPECT_TRUE(folders.Trim(10));
  EXPECT_EQ(folders.Entries(), (std::vector<std::u16string>{existingFolder, unplugged}));
  // Nothing is missing any more, so here the limit alone removes an entry, from the end.
  EXPECT_TRUE(folders.Trim(1));
  EXPECT_EQ(folders.Entries(), std::vector<std::u16string>{existingFolder});
}

// ---- The per-user item file ----

std::string Item(std::uint32_t id, std::string_view data,
                 std::optional<std::int32_t> claimedLength = std::nullopt) {
  // An item is its number, its length and its data, with both numbers in 4 bytes. A claimed length
  // that differs from the data makes a damaged item.
  std::string bytes;
  const auto length =
      static_cast<std::uint32_t>(claimedLength.value_or(static_cast<std::int32_t>(data.size())));
  // Lowest byte first, written by shifting, so the result does not depend on the byte order of the
  // machine.
  for (const std::uint32_t value : {id, length}) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>(value >> (8 * k) & 0xFF));
  }
  return bytes + std::string(data);
}

TEST_F(SysDataTest, DamagedFileKeepsTheWellFormedItemsBeforeTheDamage) {
  const std::string good = Item(6, "/home/ann/Quilmere") + Item(8, "125");
  // The damage takes each form in turn: a length beyond the end of the file, negative lengths down
  // to the smallest 32-bit number, and a header cut off after 3 bytes. The smallest number is
  // written as a subtraction because 2147483648 does not fit an int. Damage in the first item
  // leaves nothing.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {good, good},
      {good + Item(7, "abc", 100), good},
      {good + Item(7, "abc", -1), good},
      {good + Item(7, "", -2147483647 - 1), good},
      {good + std::string("\x07\x00\x00", 3), good},
      {Item(6, "x", 2), ""},
      {"", ""},
  };
  TempFolder folder;
  const fs::path file = folder / "xqv.dat";
  for (const auto& [contents, kept] : cases) {
    WriteFileBytes(file, contents);
    TSysData data(PathU16(file));
    data.Load();
    EXPECT_EQ(data.Bytes(), kept) << contents.size();
  }
  TSysData missing(PathU16(folder / "missing.dat"));
  missing.Load();
  EXPECT_EQ(missing.Bytes(), "");
  EXPECT_EQ(missing.GetItem(kSysItemUserFolder), "");
  EXPECT_EQ(missing.GetDate(), 0);
}

TEST_F(SysDataTest, ItemsAreFoundByTheLowByteOfTheirId) {
  TempFolder folder;
  const fs::path file = folder / "xqv.dat";
  WriteFileBytes(file, Item(0x0106, "foreign") + Item(6, "second") + Item(1, "short"));
  TSysData data(PathU16(file));
  data.Load();
  // The low byte of 0x0106 is 6, so this item matches and, standing first, hides the later one
  // numbered 6.
  EXPECT_EQ(data.GetItem(6), "foreign");
  EXPECT_EQ(data.GetItem(7), "");
  EXPECT_EQ(data.GetDate(), 0);  // item 1 is not 8 bytes long
}

TEST_F(SysDataTest, SetItemKeepsThePlaceOnlyForTheSameLength) {
  TempFolder folder;
  const fs::path file = folder / "xqv.dat";
  WriteFileBytes(file, Item(6, "abc") + Item(8, "100"));
  TSysData data(PathU16(file));
  data.Load();
  data.SetItem(6, "xyz");
  // Three bytes replace three, so the item stays in front of item 8. The longer text below is
  // taken out of its place and appended at the end.
  EXPECT_EQ(data.Bytes(), Item(6, "xyz") + Item(8, "100"));
  data.SetItem(6, "longer");
  EXPECT_EQ(data.Bytes(), Item(8, "100") + Item(6, "longer"));
  data.SetItem(7, "");
  // An empty item is stored with length 0 and not left out, although GetItem returns the same
  // empty text for both.
  EXPECT_EQ(data.Bytes(), Item(8, "100") + Item(6, "longer") + Item(7, ""));
}

// The current local time as days since 30 December 1899.
double LocalNowAsDays() {
  using namespace std::chrono;
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0, while the calendar types expect the
  // full year and months from 1.
  const sys_days day = year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday;
  const sys_days origin = year{1899} / 12 / 30;
  const int seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  // Whole days plus the elapsed part of the day: noon on 1 January 1900 is 2 + 43200 / 86400 =
  // 2.5.
  return static_cast<double>((day - origin).count()) + seconds / 86400.0;
}

TEST_F(SysDataTest, SaveStampsTheDateAndWritesTheLayout) {
  TempFolder folder;
  const fs::path file = folder / "xqv.dat";
  TSysData data(PathU16(file));
  data.Load();
  data.SetItem(kSysItemUserFolder, "/home/ann/Quilmere");
  // The time is taken before and after saving, so the stamp can be checked without knowing the
  // exact moment.
  const double before = LocalNowAsDays();
  ASSERT_FALSE(data.Save());
  const double after = LocalNowAsDays();

  const std::string bytes = ReadFileBytes(file);
  const std::string userFolderItem = Item(6, "/home/ann/Quilmere");
  // The 16 bytes are the date item that Save adds: 8 for its number and length and 8 for its
  // value.
  ASSERT_EQ(bytes.size(), userFolderItem.size() + 16);
  // Compares up to and including the header of the date item, as the 8 bytes of the date differ at
  // each run.
  EXPECT_EQ(bytes.substr(0, userFolderItem.size() + 8), userFolderItem + Item(1, "", 8));

  TSysData loaded(PathU16(file));
  loaded.Load();
  EXPECT_EQ(loaded.GetItem(kSysItemUserFolder), "/home/ann/Quilmere");
  // The bounds are whole seconds, so a second is allowed on either side for fractions and
  // rounding.
  constexpr double kOneSecond = 1.0 / 86400;
  EXPECT_GE(loaded.GetDate(), before - kOneSecond);
  EXPECT_LE(loaded.GetDate(), after + kOneSecond);

  TSysData unwritable(PathU16(folder / "missing" / "xqv.dat"));
  const auto error = unwritable.Save();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCode, ENOENT);
}

}  // namespace
}  // namespace qm
