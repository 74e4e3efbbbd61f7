// Tests of ZIP archives: what we write is read by unzip and python, what zip
// and python write is read by us, hostile archives give an error and leave
// nothing outside their folder, and language packs load from archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/LangPackArchive.h"
#include "core/TextLocalization.h"
#include "core/containers/ZipReader.h"
#include "core/containers/ZipWriter.h"
#include "core/text/Unicode.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutput;
using testing::HaveCommand;
using testing::ShellQuoted;

// These tests build ZIP archives with TZipWriter, TZipFile or ZipFolder and read them back with
// TUnpackedZip, or pass them to and from unzip, zip and python3 through the shell. Checks of exact
// bytes run on archives held in memory, where single header fields can be overwritten by offset;
// the other tests work in a temporary folder. Tests that need an outside program skip themselves
// when it is absent. The last test loads a language pack, which is global state, and unloads it
// again before it ends.
std::u16string U16(const fs::path& path) { return Utf8ToUtf16(path.string()); }

// Adds the members in the order given, since the writer resolves clashing names by who came first.
// A refused member is recorded as a test failure, but the bytes so far are still returned, so the
// calling test runs on.
std::string ArchiveInMemory(const std::vector<std::pair<std::u16string, std::string>>& members,
                            bool store = false) {
  std::string bytes;
  // The writer hands its output to this sink piece by piece, and true tells it to go on. The sink
  // refers to the string above, which must therefore outlive the writer.
  TZipWriter writer([&](std::string_view piece) {
    bytes.append(piece);
    return true;
  });
  writer.store = store;
  for (const auto& [name, data] : members) EXPECT_TRUE(writer.AddData(name, data, 0x5A210000));
  EXPECT_TRUE(writer.Finish());
  return bytes;
}

// Reads a little-endian 16-bit number: the bytes 34 12 give 0x1234. The casts through unsigned
// char keep a byte of 0x80 or more from being sign-extended into the upper half. The caller must
// make sure that at + 1 is inside the string.
std::uint16_t Le16At(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// ---- Writing ----

TEST(ZipWriterTest, NamesFlagsAndOrderAreAsWritten) {
  // The first three names differ at most in case and so count as one name. The first keeps it, the
  // next two get " (2)" and " (3)" before the extension, each in its own spelling.
  const std::string zip = ArchiveInMemory({{u"word/document.xml", "<w/>"},
                                           {u"Word/Document.xml", "again"},
                                           {u"word/document.xml", "third"},
                                           {u"Bücher/ä.txt", "umlaut"},
                                           {u"empty", ""}});
  TUnpackedZip reader;
  ASSERT_TRUE(reader.OpenMemory(zip));
  std::vector<std::string> names;
  for (const auto& member : reader.Members()) names.push_back(Utf16ToUtf8(member.name));
  // The reader lists by name without regard to case, not in the order written. "document (2).xml"
  // comes before "document.xml" because a space sorts before a dot.
  EXPECT_EQ(names, (std::vector<std::string>{"Bücher/ä.txt", "empty", "Word/Document (2).xml",
                                             "word/document (3).xml", "word/document.xml"}));
  // Bits 1 and 2 of the flags tell how hard deflate worked, and 0x0002 stands for maximum
  // compression. A name beyond ASCII adds bit 11, 0x0800, which marks it as UTF-8, hence 0x0802
  // below. That lookup also shows that case is ignored for umlauts.
  EXPECT_EQ(reader.Find(u"word/document.xml")->entry.flags, 0x0002);
  EXPECT_EQ(reader.Find(u"bücher/Ä.TXT")->entry.flags, 0x0802);
  const TZipEntry& empty = reader.Find(u"empty")->entry;
  EXPECT_EQ(empty.size, 0u);
  EXPECT_EQ(empty.crc, 0u);
  const TReadResult<std::string> data =
      reader.ReadMember(*reader.Find(u"WORD/DOCUMENT (2).XML"), 100);
  ASSERT_TRUE(data) << data.Failure().detail;
  EXPECT_EQ(*data, "again");
}

TEST(ZipWriterTest, MembersInPiecesAtEveryLevelReadBackWhole) {
  std::string data;
  // The multiplied counter keeps the numbers changing, so the text is compressible but not one
  // plain repeat, and the levels have real work to do.
  for (int i = 0; data.size() < 300'000; ++i)
    data += "<w:t>word " + std::to_string(i * 7919) + "</w:t>";
  // Each level with the flag bits it must leave in the entry: level 1 sets bit 2 for fast, level 6
  // sets neither bit for normal, level 9 sets bit 1 for maximum.
  const std::vector<std::pair<int, std::uint16_t>> levels = {{1, 0x0004}, {6, 0}, {9, 0x0002}};
  std::string bytes;
  TZipWriter writer([&](std::string_view piece) {
    bytes.append(piece);
    return true;
  });
  for (const auto& [level, flags] : levels) {
    writer.level = level;
    // The last piece takes whatever the division left over: 300,001 bytes would go out as 100,000,
    // 100,000 and 100,001. The && stops at the first piece the sink refuses and passes the refusal
    // on.
    const auto thirds = [&data](const TZipSink& piece) {
      const std::size_t third = data.size() / 3;
      return piece(std::string_view(data).substr(0, third)) &&
             piece(std::string_view(data).substr(third, third)) &&
             piece(std::string_view(data).substr(2 * third));
    };
    // The level is the last character of the name, which is how the reading loop finds the flags
    // to expect. A level of two digits would break that.
    EXPECT_TRUE(writer.AddPieces(u"pieces" + Utf8ToUtf16(std::to_string(level)), thirds));
    EXPECT_TRUE(writer.AddData(u"whole" + Utf8ToUtf16(std::to_string(level)), data));
  }
  ASSERT_TRUE(writer.Finish());
  TUnpackedZip reader;
  ASSERT_TRUE(reader.OpenMemory(bytes));
  for (const auto& member : reader.Members()) {
    const int level = member.name.back() - u'0';
    const auto expected = std::find_if(levels.begin(), levels.end(),
                                       [level](const auto& row) { return row.first == level; });
    ASSERT_NE(expected, levels.end());
    EXPECT_EQ(member.entry.flags, expected->second) << "level " << level;
    // The limit is exactly the size of the data, so a member that just reaches the limit must
    // still be read.
    const TReadResult<std::string> read = reader.ReadMember(member, data.size());
    ASSERT_TRUE(read) << read.Failure().detail;
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both strings of 300,000
    // characters on a mismatch.
    EXPECT_TRUE(*read == data) << Utf16ToUtf8(member.name);
  }

  // A part that cannot be produced fails the member and the archive.
  TZipWriter refused([](std::string_view) { return true; });
  EXPECT_FALSE(refused.AddPieces(u"broken", [](const TZipSink&) { return false; }));
  EXPECT_TRUE(refused.Failed());
  EXPECT_FALSE(refused.Finish());
}

TEST(ZipWriterTest, FolderWithMimetypeAndStoredPictures) {
  testing::TTempFolder temp;
  const fs::path folder = temp / "book";
  testing::WriteFileBytes(folder / "OEBPS/content.opf", std::string(5000, 'x'));
  testing::WriteFileBytes(folder / "OEBPS/images/a.PNG", std::string(5000, 'p'));
  testing::WriteFileBytes(folder / "META-INF/container.xml", "placeholder");
  TZipFolderOptions options;
  options.mimetype = "application/epub+zip";
  options.storePictures = true;
  // The key is the full path of the file on disk. The text given here must replace the
  // "placeholder" written above, which the last check of this test confirms.
  options.contentInMemory[U16(folder / "META-INF/container.xml")] = "<container/>";
  ASSERT_TRUE(ZipFolder(U16(folder), U16(temp / "book.epub"), options));

  const std::string zip = testing::ReadFileBytes(temp / "book.epub");
  // Guards the fixed offsets below, the last of which ends at 30 + 8 + 20 = 58.
  ASSERT_GT(zip.size(), 60u);
  // The first member is "mimetype", stored, its data right after the name.
  EXPECT_EQ(Le16At(zip, 8), 0);
  // A local header has 30 fixed bytes, then the name. With the data starting at 38 = 30 + 8 there
  // is no extra field in between, as EPUB demands of this member.
  EXPECT_EQ(zip.substr(30, 8), "mimetype");
  EXPECT_EQ(zip.substr(38, 20), "application/epub+zip");
  TUnpackedZip reader;
  ASSERT_TRUE(reader.Open(U16(temp / "book.epub")));
  // Three files from the folder and the mimetype member, which exists in the options alone.
  EXPECT_EQ(reader.Count(), 4);
  // The extension is matched without regard to case. The picture is 5000 equal bytes, which would
  // deflate very well, so it is stored because of its type and not because packing failed to help.
  EXPECT_EQ(reader.Find(u"OEBPS/images/a.PNG")->entry.method, kZipMethodStored);
  EXPECT_EQ(reader.Find(u"OEBPS/content.opf")->entry.method, kZipMethodDeflated);
  const TReadResult<std::string> data =
      reader.ReadMember(*reader.Find(u"META-INF/container.xml"), 100);
  ASSERT_TRUE(data) << data.Failure().detail;
  EXPECT_EQ(*data, "<container/>");
}

TEST(ZipWriterTest, FailedArchiveKeepsTheOldFile) {
  testing::TTempFolder temp;
  // Takes the place of the user interface for this test, so that the error message lands in a list
  // instead of on a screen.
  testing::TScriptedUserInterfaceScope ui;
  testing::WriteFileBytes(temp / "old.zip", "previous archive");
  TZipFile zip;
  ASSERT_TRUE(zip.Open(U16(temp / "old.zip")));
  EXPECT_TRUE(zip.AddData(u"a.txt", "text"));
  // One file that cannot be read spoils the whole archive, although the member before it went in
  // without trouble.
  EXPECT_FALSE(zip.AddFile(U16(temp / "missing.txt"), u"missing.txt"));
  EXPECT_FALSE(zip.Finish());
  // Both AddFile and Finish fail, yet the user is told once.
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_NE(ui->asked[0].text.find("missing.txt"), std::string::npos);
  EXPECT_EQ(testing::ReadFileBytes(temp / "old.zip"), "previous archive");
  // The folder must hold old.zip and nothing else; a half-written archive left beside it would
  // make the count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

TEST(ZipPeersTest, UnzipAndPythonReadOurArchives) {
  if (!HaveCommand("unzip") || !HaveCommand("python3")) GTEST_SKIP() << "needs unzip and python3";
  testing::TTempFolder temp;
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\n";
  testing::WriteFileBytes(temp / "src/big.txt", big);
  // The length is given because the data starts with a zero byte, at which a plain literal would
  // end, leaving an empty file.
  testing::WriteFileBytes(temp / "src/Grüße/ü.bin", std::string("\0\1\2\3", 4));
  testing::WriteFileBytes(temp / "src/empty.txt", "");
  const fs::path archive = temp / "ours.zip";
  ASSERT_TRUE(ZipFolder(U16(temp / "src"), U16(archive)));

  EXPECT_TRUE(CommandOutput("unzip -tq " + ShellQuoted(archive) + " 2>&1")) << "unzip -t failed";
  // testzip returns the first member with a bad checksum, or None. The assert turns a bad one into
  // a failed command, so there is no output to compare. Each line shows the size the directory
  // states and the size really read, which must agree.
  const auto listed = CommandOutput(
      "python3 -c 'import sys,zipfile\n"
      "z=zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist(): print(i.filename, i.file_size, len(z.read(i)))' " +
      ShellQuoted(archive));
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, "Grüße/ü.bin 4 4\nbig.txt " + std::to_string(big.size()) + " " +
                         std::to_string(big.size()) + "\nempty.txt 0 0\n");
}

// ---- Reading what others write ----

TEST(ZipPeersTest, WeReadArchivesOfZipAndPython) {
  if (!HaveCommand("zip") || !HaveCommand("python3")) GTEST_SKIP() << "needs zip and python3";
  testing::TTempFolder temp;
  testing::WriteFileBytes(temp / "in/a.txt", std::string(100000, 'a'));
  testing::WriteFileBytes(temp / "in/sub/b.txt", "bee");
  // With -z, zip takes the archive comment from standard input. The comment follows the end
  // record, so the reader has to search for that record instead of expecting it in the last 22
  // bytes. Running inside the folder keeps "in/" out of the names.
  ASSERT_TRUE(CommandOutput("cd " + ShellQuoted(temp / "in") +
                            " && echo 'an archive comment' | zip -qr -z ../by-zip.zip ."));
  ASSERT_TRUE(
      CommandOutput("python3 -c 'import sys,zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1],\"w\") as z:\n"
                    " z.writestr(\"stored.txt\",\"plain\",compress_type=zipfile.ZIP_STORED)\n"
                    " z.writestr(\"deflated/"
                    "\\u00e9t\\u00e9.txt\",\"x\"*50000,compress_type=zipfile.ZIP_DEFLATED)\n"
                    " z.writestr(\"folder/\",\"\")' " +
                    ShellQuoted(temp / "by-python.zip")));

  // The text given here is put in front of each member name, and ExtractEntry without a target
  // writes to the resulting path. The closing slash is needed because the two are simply joined.
  TUnpackedZip byZip(U16(temp / "out") + u"/");
  ASSERT_TRUE(byZip.Open(U16(temp / "by-zip.zip")));
  // zip -r also writes an entry for the folder "sub/", which is not counted.
  ASSERT_EQ(byZip.Count(), 2);
  for (const auto& member : byZip.Members()) EXPECT_TRUE(byZip.ExtractEntry(member));
  EXPECT_EQ(testing::ReadFileBytes(temp / "out/a.txt"), std::string(100000, 'a'));
  EXPECT_EQ(testing::ReadFileBytes(temp / "out/sub/b.txt"), "bee");

  TUnpackedZip byPython;
  ASSERT_TRUE(byPython.Open(U16(temp / "by-python.zip")));
  ASSERT_EQ(byPython.Count(), 2);  // the folder entry is not a member
  const TReadResult<std::string> stored = byPython.ReadMember(*byPython.Find(u"stored.txt"), 100);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, "plain");
  const TReadResult<std::string> deflated =
      byPython.ReadMember(*byPython.Find(u"deflated/été.txt"), 100000);
  ASSERT_TRUE(deflated);
  EXPECT_EQ(*deflated, std::string(50000, 'x'));
}

TEST(ZipPeersTest, CorpusPackagesListWhatPythonLists) {
  const fs::path corpus = testing::SharedDir() / "corpus";
  if (!fs::is_directory(corpus) || !HaveCommand("python3")) GTEST_SKIP() << "no corpus or python3";
  // One python run lists every package: "path<TAB>member" per line, nothing
  // for a file python cannot read (encrypted, damaged).
  const auto python = CommandOutput(
      "python3 -c 'import sys,zipfile,glob\n"
      "for f in sorted(glob.glob(sys.argv[1]+\"/docx/*\")+glob.glob(sys.argv[1]+\"/odt/*\")):\n"
      " try: names=[i.filename for i in zipfile.ZipFile(f).infolist()]\n"
      " except Exception: continue\n"
      " for n in sorted(names):\n"
      "  if not n.endswith(\"/\"): print(f+\"\\t\"+n)' " +
      ShellQuoted(corpus));
  ASSERT_TRUE(python);
  std::map<std::string, std::string> expected;
  // Relies on print ending each line with a newline, so find succeeds while text is left. Names
  // are gathered per path, each followed by a newline, in the same form as the joined list below.
  for (std::size_t at = 0; at < python->size();) {
    const std::size_t end = python->find('\n', at);
    const std::string line = python->substr(at, end - at);
    const std::size_t tab = line.find('\t');
    expected[line.substr(0, tab)] += line.substr(tab + 1) + "\n";
    at = end + 1;
  }
  for (const auto& [path, names] : expected) {
    TUnpackedZip reader;
    ASSERT_TRUE(reader.Open(Utf8ToUtf16(path)));
    std::vector<std::string> ours;
    for (const auto& member : reader.Members()) {
      ours.push_back(Utf16ToUtf8(member.name));
      // Reading unpacks the member and checks its CRC, so this tests the contents as well as the
      // listing. The limit is 1 GiB.
      const TReadResult<std::string> data = reader.ReadMember(member, 1u << 30);
      EXPECT_TRUE(data) << path << " " << ours.back() << ": " << data.Failure().detail;
    }
    // The reader's own order ignores case, so the names are sorted again. Byte order of UTF-8 is
    // the same as the code point order in which python sorted its list.
    std::sort(ours.begin(), ours.end());
    std::string joined;
    for (const std::string& name : ours) joined += name + "\n";
    EXPECT_EQ(joined, names) << path;
  }
  // Without this floor, a corpus folder with nothing readable in it would pass, as the loop would
  // never run.
  EXPECT_GT(expected.size(), 50u);
}

// ---- Hostile archives ----

TEST(ZipReaderTest, HostileArchivesFailAndStayInTheirFolder) {
  testing::TTempFolder temp;
  // One level below the temporary folder, so that "../escape.txt" would land where the test can
  // look for it.
  const fs::path inside = temp / "inside";
  fs::create_directories(inside);
  const std::string good = ArchiveInMemory({{u"good.txt", std::string(3000, 'g')}});

  // Names that would leave the folder are never listed.
  const std::string slip = ArchiveInMemory({{u"../escape.txt", "x"},
                                            {u"/etc/escape.txt", "x"},
                                            {u"a/../../escape.txt", "x"},
                                            {u"C:/escape.txt", "x"},
                                            {u"..\\escape.txt", "x"},
                                            {u"fine.txt", "ok"}});
  TUnpackedZip slipReader(U16(inside) + u"/");
  ASSERT_TRUE(slipReader.OpenMemory(slip));
  EXPECT_EQ(slipReader.Count(), 1);
  EXPECT_EQ(slipReader.RefusedNames(), 5);
  EXPECT_TRUE(slipReader.ExtractEntry(*slipReader.Find(U16(inside / "fine.txt"))));
  EXPECT_FALSE(fs::exists(temp / "escape.txt"));

  // A damaged archive fails when it is opened, listing nothing; a damaged
  // member when it is read. Either failure names its cause.
  struct TCase {
    const char* what;
    std::string bytes;
    TFormatFailure expected;
    // A piece of the failure's detail text. It tells apart cases that share a failure kind, as
    // most of those below are kDamaged.
    const char* cause;
  };
  // The fixed parts of the two records and the 8 letters of "good.txt". The sum holds for an
  // archive with one member of that name, no extra fields and no comment.
  constexpr std::size_t kRecord = 22 + 46 + 8;  // from the end: end record, one central record
  const std::size_t directory = good.size() - kRecord;
  std::string badCrc = good;
  badCrc[14] ^= 0x55;  // local header CRC: the reader takes the directory's
  // Offset 16 of the central record is the CRC.
  badCrc[badCrc.size() - 22 - 46 - 8 + 16] ^= 0x55;
  std::string claims4Gb = good;
  // Offset 24 is the unpacked size, which becomes 0xF0F0F0F0, about 4.04 billion, while the data
  // itself stays 3000 bytes.
  for (std::size_t at : {good.size() - 22 - 46 - 8 + 24}) {
    for (int k = 0; k < 4; ++k) claims4Gb[at + static_cast<std::size_t>(k)] = '\xF0';
  }
  // Here the sizes in the headers are true: 8 MiB of zeros, which deflate shrinks to nearly its
  // limit of about 1032 to 1.
  std::string bomb = ArchiveInMemory({{u"good.txt", std::string(8u << 20, '\0')}});
  // Keeps the 30 header bytes, the 8 of the name and 2 of data.
  std::string truncated = good.substr(0, 40);
  std::string pastTheEnd = good;
  // Offset 20 is the packed size, now 0x7F7F7F7F, about 2.1 billion bytes in a tiny file.
  for (int k = 0; k < 4; ++k) pastTheEnd[directory + 20 + static_cast<std::size_t>(k)] = '\x7F';
  const std::string twoMembers =
      ArchiveInMemory({{u"good.txt", std::string(3000, 'g')}, {u"second.txt", "2"}});
  std::string cutDirectory = twoMembers;
  // Offset 12 of the end record is the size of the directory. The records take 46 + 8 = 54 and 46
  // + 10 = 56 bytes, 110 in all. With 90 stated, the second has 36 bytes left where it needs 56.
  cutDirectory[cutDirectory.size() - 22 + 12] -= 20;  // the second record runs past the directory
  std::string notAnArchive = good;
  notAnArchive[0] = 'X';
  std::string badLocalHeader = good;
  // Moves the offset from 0 to 1, where no header signature starts.
  badLocalHeader[directory + 42] = '\x01';  // the local header offset
  std::string memberPastTheData = good;
  memberPastTheData[directory + 42] = '\x40';  // the local header offset
  const TCase cases[] = {
      {"a bad CRC", badCrc, TFormatFailure::kDamaged, "fails its checksum"},
      {"a member claiming 4 GB", claims4Gb, TFormatFailure::kTooLarge, "larger than"},
      {"a member inflating 1000 times", bomb, TFormatFailure::kTooLarge, "larger than"},
      {"an archive cut after its first header", truncated, TFormatFailure::kDamaged,
       "lost its central directory"},
      {"member data running past the end", pastTheEnd, TFormatFailure::kDamaged,
       "lies past the end"},
      {"a directory cut short", cutDirectory, TFormatFailure::kDamaged, "is cut short"},
      {"a member placed past the data", memberPastTheData, TFormatFailure::kDamaged,
       "lies past the end"},
      {"a local header that is not there", badLocalHeader, TFormatFailure::kDamaged,
       "local header is missing"},
      {"no local header first", notAnArchive, TFormatFailure::kDamaged,
       "does not begin as a ZIP archive"},
  };
  for (const TCase& c : cases) {
    const fs::path out = inside / "good.txt";
    TUnpackedZip reader;
    TFormatResult result = reader.OpenMemory(c.bytes);
    // Damage may show at opening or at extraction. Whichever step fails first leaves its result
    // here, and the checks below serve both.
    if (result)
      result = reader.ExtractEntry(*reader.Find(u"good.txt"), U16(out));
    else
      EXPECT_EQ(reader.Count(), 0) << c.what;
    EXPECT_EQ(result.failure, c.expected) << c.what;
    EXPECT_NE(result.detail.find(c.cause), std::string::npos) << c.what << ": " << result.detail;
    // A failed extraction must not leave a partial file, even when the fault shows after data has
    // been unpacked.
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }
}

// ---- Language packs ----

TEST(ZipPeersTest, APackZippedWithZipLoads) {
  if (!HaveCommand("zip")) GTEST_SKIP() << "needs zip";
  testing::TTempFolder temp;
  testing::WriteFileBytes(temp / "pack/General.txt",
                          "206\tDatei \"%s\" kann nicht geöffnet werden.\n");
  testing::WriteFileBytes(temp / "pack/Version.txt", "7");
  testing::WriteFileBytes(temp / "pack/Menus/Main.txt", "menu");
  fs::create_directories(temp / "Lang");
  // Zipped from inside the pack folder, so the names start at its root. The archive is named after
  // the language code that the options ask for.
  ASSERT_TRUE(CommandOutput("cd " + ShellQuoted(temp / "pack") + " && zip -qr ../Lang/de.zip ."));

  TLangPackOptions options;
  options.interfaceLanguage = "de";
  options.langFolder = temp / "Lang";
  options.openArchive = OpenZipLangPack;
  // The archive is unpacked into the folder returned here. The test keeps it at a known path to
  // check later that unloading removed it.
  options.makeTempFolder = [&]() -> std::optional<fs::path> {
    fs::create_directories(temp / "extract");
    return temp / "extract";
  };
  options.deleteFolderTree = [](const fs::path& folder) { fs::remove_all(folder); };
  LoadLangPack(options);
  EXPECT_EQ(CurrentInterfaceLanguage(), "de");
  EXPECT_EQ(LangPackVersion(), 7);
  EXPECT_EQ(UiText(kTxtCannotOpenFile), "Datei \"%s\" kann nicht geöffnet werden.");
  // Asked for with a backslash, although zip stored the name with a slash. The result is the path
  // of the unpacked file.
  const auto menu = GetLangPackFile("Menus\\Main.txt");
  ASSERT_TRUE(menu);
  EXPECT_EQ(testing::ReadFileBytes(*menu), "menu");
  // Unloading deletes the unpacked folder through the callback above and brings back the built-in
  // English texts, so later tests in the same process do not see German.
  UnloadLangPack();
  EXPECT_FALSE(fs::exists(temp / "extract"));
  EXPECT_EQ(UiText(kTxtCannotOpenFile), "Cannot open file \"%s\".");
}

}  // namespace
}  // namespace qm
