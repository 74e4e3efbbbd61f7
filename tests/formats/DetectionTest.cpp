// Format detection: crafted files at the edges of every test (signatures one
// byte short, ZIP packages that are no documents, damaged containers), the
// real files of the shared corpus, and the paths package members may take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "formats/ContainerFixtures.h"
#include "formats/ContainerProbes.h"
#include "formats/OpenSaveTestSupport.h"
#include "platform/base/CompoundFile.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::MakeCompoundFile;
using testing::MakeZip;
using testing::Put16;
using testing::Put32;
using testing::TTempFolder;
using testing::WordFib;

// A content types part with a single override, for the main document. The type given there is what
// tells a word-processing package from another Office package in these tests.
std::string ContentTypes(const std::string& mainType) {
  return "<?xml version=\"1.0\"?><Types><Override PartName=\"/word/document.xml\" ContentType=\"" +
         mainType + "\"/></Types>";
}

// The start of a Write file followed by zeros up to `size`: three 16-bit numbers at the front and
// the page count at 0x60. The size must reach past 0x60, or the second replace has no place to
// write.
std::string WriteHeader(std::uint16_t pageCount, std::size_t size) {
  std::string file(size, '\0');
  std::string head;
  Put16(head, 0xBE31);
  Put16(head, 0);
  Put16(head, 0xAB00);
  file.replace(0, head.size(), head);
  std::string pages;
  Put16(pages, pageCount);
  file.replace(0x60, 2, pages);
  return file;
}

// The ten signature bytes, padded with x or cut to `size`; a size of 10 gives the bare signature.
std::string EncryptedFile(std::size_t size) {
  std::string file = "845S Cnbxe";
  file.resize(size, 'x');
  return file;
}

// Each probe overwrites the same file, whose name stays the same, so only the bytes can make one
// result differ from another.
std::int32_t DetectBytes(const TTempFolder& folder, const std::string& bytes) {
  const fs::path path = folder / "probe.bin";
  testing::WriteFileBytes(path, bytes);
  return DetectFileFormat(Utf8ToUtf16(path.string()));
}

// `what` is printed when the case fails, since the bytes themselves would be unreadable.
struct TDetectionCase {
  const char* what;
  std::string bytes;
  std::int32_t format;
};

// Several cases come in pairs on both sides of a limit: five and six bytes of RTF, 58 and 59 bytes
// of an encrypted document. What detection does not recognise comes back as plain text, even a cut
// container; refusing such files is left to the opening, which the next test covers.
TEST(DetectionTest, CraftedFilesAreRecognisedOrLeftToPlainText) {
  const std::string docx = ContentTypes(
      "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
  const std::string odt = "application/vnd.oasis.opendocument.text";
  // With a page count of zero the header must be recognised by its other fields: the text end at
  // 0x0E and a page number at 0x12. They agree with each other: text ending at byte 300 fills its
  // last 128-byte page up to 384, so the next part starts at page 3, within the four pages of the
  // 512 bytes.
  std::string writeWithoutPages = WriteHeader(0, 512);
  std::string textEnd, paragraphPage;
  Put32(textEnd, 300);
  writeWithoutPages.replace(0x0E, 4, textEnd);
  Put16(paragraphPage, 3);
  writeWithoutPages.replace(0x12, 2, paragraphPage);
  // A local signature with filler, 44 bytes, and then a 22-byte end record. It claims a directory
  // of 16 bytes at offset 65535, far beyond the 66 bytes of the file. The lengths are passed to
  // the strings because a literal would otherwise end at its first zero byte.
  const std::string zipEndClaimingMore = std::string("PK\3\4", 4) + std::string(40, 'z') +
                                         std::string("PK\5\6", 4) + std::string(8, '\0') +
                                         std::string("\x10\0\0\0\xff\xff\0\0\0\0", 10);

  // The mimetype members are stored rather than deflated, as OpenDocument packages keep them. The
  // cut compound file keeps 600 bytes: its 512-byte header and the beginning of the first sector.
  const TDetectionCase cases[] = {
      {"five bytes of RTF", "{\\rtf", kFormatTXT},
      {"six bytes of RTF", "{\\rtf1", kFormatRTF},
      {"an empty file", "", kFormatTXT},
      {"a DOCX package", MakeZip({{"[Content_Types].xml", docx}, {"word/document.xml", "<w/>"}}),
       kFormatDOCX},
      {"a DOCX template",
       MakeZip({{"[Content_Types].xml",
                 ContentTypes("application/vnd.openxmlformats-officedocument.wordprocessingml."
                              "template.main+xml")}}),
       kFormatDOCX},
      {"a DOCX cut before its directory",
       MakeZip({{"[Content_Types].xml", docx}, {"word/document.xml", "<w/>"}}, false), kFormatDOCX},
      {"a ZIP of other content",
       MakeZip({{"[Content_Types].xml", ContentTypes("application/vnd.ms-excel.main+xml")}}),
       kFormatTXT},
      {"a ZIP without content types", MakeZip({{"readme.txt", "hello"}}), kFormatTXT},
      {"a ZIP whose directory lies beyond it", zipEndClaimingMore, kFormatTXT},
      {"an ODT package", MakeZip({{"mimetype", odt, false}, {"content.xml", "<c/>"}}), kFormatODT},
      {"an ODT template", MakeZip({{"mimetype", odt + "-template", false}}), kFormatTXT},
      {"an encrypted document of 59 bytes", EncryptedFile(59), kFormatCOD},
      {"an encrypted document of 58 bytes", EncryptedFile(58), kFormatTXT},
      {"a truncated encrypted header", EncryptedFile(10), kFormatTXT},
      {"a Write document", WriteHeader(4, 512), kFormatWRI},
      {"a Write document without page count", writeWithoutPages, kFormatWRI},
      {"a Write header in a file of 130 bytes", WriteHeader(1, 130), kFormatTXT},
      {"a Write header without page count or text", WriteHeader(0, 256), kFormatTXT},
      {"a Word document", MakeCompoundFile(u"WordDocument", WordFib(0xA5EC, 0xC1)), kFormatWord},
      {"a Word 6 document", MakeCompoundFile(u"WordDocument", WordFib(0xA5DC, 0x65)), kFormatWord},
      {"a Word stream of no known version", MakeCompoundFile(u"WordDocument", WordFib(0x1234, 50)),
       kFormatTXT},
      {"a compound file without Word stream", MakeCompoundFile(u"Workbook", WordFib(0xA5EC, 0xC1)),
       kFormatTXT},
      {"a compound file cut after its header",
       MakeCompoundFile(u"WordDocument", WordFib(0xA5EC, 0xC1)).substr(0, 600), kFormatTXT},
  };
  TTempFolder folder;
  for (const TDetectionCase& c : cases) {
    EXPECT_EQ(DetectBytes(folder, c.bytes), c.format) << c.what;
  }
}

// The archive with its end record changed: the directory cut to its first
// `keep` bytes, and the member count replaced when one is given.
std::string WithDamagedDirectory(std::string zip, std::size_t keep, int count = -1) {
  // The end record has this fixed length only without an archive comment, and MakeZip writes none.
  constexpr std::size_t kEndRecord = 22;
  const std::string end = zip.substr(zip.size() - kEndRecord);
  // The end record holds the directory's offset at byte 16. It stays right after the cut, because
  // only bytes behind the directory's start are removed.
  const std::uint32_t offset = Le32(reinterpret_cast<const std::uint8_t*>(end.data()) + 16);
  // `keep` must not exceed the directory's length. An entry has 46 fixed bytes before its name, so
  // keeping 30 cuts the first entry inside its fixed part.
  zip.resize(offset + keep);
  zip += end;
  // The size at byte 12 is made to match the cut. The end record then fits the file, and only the
  // directory's own content, or its count, shows the damage.
  std::string size, members;
  Put32(size, static_cast<std::uint32_t>(keep));
  zip.replace(zip.size() - kEndRecord + 12, 4, size);
  // The count stands twice, at 8 for this disk and at 10 for the whole archive, and both are
  // changed together. A negative count leaves them, so the record still claims the original
  // members.
  if (count >= 0) {
    Put16(members, static_cast<std::uint32_t>(count));
    zip.replace(zip.size() - kEndRecord + 8, 2, members);
    zip.replace(zip.size() - kEndRecord + 10, 2, members);
  }
  return zip;
}

// A file whose first bytes name a container or a picture never opens as
// text: the user learns whether it is damaged or of a kind not read.
TEST(DetectionTest, SignaturesThatNoReaderTakesAreRefusedWithTheirCause) {
  const std::string docx = MakeZip(
      {{"[Content_Types].xml",
        ContentTypes("application/vnd.openxmlformats-officedocument.wordprocessingml.document."
                     "main+xml")},
       {"word/document.xml", "<w/>"}});
  const std::string word = MakeCompoundFile(u"WordDocument", WordFib(0xA5EC, 0xC1));
  // `kind` is the failure handed to the program and `cause` the part of the message that differs
  // between cases; the check below puts the common opening in front of it.
  struct TCase {
    const char* name;
    std::string bytes;
    TFormatFailure kind;
    const char* cause;
  };
  // The file names are part of the test: a PNG is called .doc and a JPEG .txt, so the refusal has
  // to come from the bytes. Version 50 in the message is the second argument of WordFib, and the
  // Write file of 130 bytes is two bytes longer than one page.
  const TCase cases[] = {
      {"directory-cut.docx", WithDamagedDirectory(docx, 30), TFormatFailure::kDamaged,
       "The file is damaged: the central directory of the ZIP archive is cut short or lists no "
       "members."},
      {"directory-empty.docx", WithDamagedDirectory(docx, 0, 0), TFormatFailure::kDamaged,
       "The file is damaged: the central directory of the ZIP archive is cut short or lists no "
       "members."},
      {"no-directory.docx", MakeZip({{"word/document.xml", "<w/>"}}, false),
       TFormatFailure::kDamaged,
       "The file is damaged: the ZIP archive has lost its central directory (the file is cut "
       "short)."},
      {"sheet.xlsx",
       MakeZip({{"[Content_Types].xml", ContentTypes("application/vnd.ms-excel.main+xml")}}),
       TFormatFailure::kUnsupportedFormat,
       "This kind of file cannot be opened as a document: an Office package that holds no "
       "word-processing document."},
      {"sheet.ods",
       MakeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false}}),
       TFormatFailure::kUnsupportedFormat,
       "This kind of file cannot be opened as a document: an OpenDocument file of another kind "
       "than text (application/vnd.oasis.opendocument.spreadsheet)."},
      {"archive.docx", MakeZip({{"readme.txt", "hello"}}), TFormatFailure::kUnsupportedFormat,
       "This kind of file cannot be opened as a document: a ZIP archive that holds no document."},
      {"cut.doc", word.substr(0, 600), TFormatFailure::kDamaged,
       "The file is damaged: the sector tables or the directory of the compound file are "
       "damaged."},
      {"book.doc", MakeCompoundFile(u"Workbook", WordFib(0xA5EC, 0xC1)),
       TFormatFailure::kUnsupportedFormat,
       "This kind of file cannot be opened as a document: a compound file holding a "
       "spreadsheet."},
      {"unknown.doc", MakeCompoundFile(u"WordDocument", WordFib(0x1234, 50)),
       TFormatFailure::kUnsupportedVersion,
       "Documents of this version cannot be read: a Word stream of unknown version 50."},
      {"cut.wri", WriteHeader(1, 130), TFormatFailure::kDamaged,
       "The file is damaged: the Write file is cut short: its length is no whole number of "
       "128-byte pages."},
      {"photo.doc", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
       TFormatFailure::kUnsupportedFormat,
       "This kind of file cannot be opened as a document: a PNG picture."},
      {"photo.txt", "\xFF\xD8\xFF\xE0 JFIF", TFormatFailure::kUnsupportedFormat,
       "This kind of file cannot be opened as a document: a JPEG picture."},
  };
  TTempFolder folder;
  testing::TScriptedUserInterfaceScope ui;
  for (const TCase& c : cases) {
    const fs::path path = folder / c.name;
    testing::WriteFileBytes(path, c.bytes);
    // Named as plain text or detected, it is refused all the same.
    for (const std::int32_t format : {kDetectFormat, std::int32_t{kFormatTXT}}) {
      // The messages pile up in the scripted interface, so they are cleared before each opening;
      // exactly one must then be found, neither a silent refusal nor a second message.
      ui->asked.clear();
      const testing::TOpened opened = testing::OpenFile(path, format);
      EXPECT_FALSE(opened.ok) << c.name;
      EXPECT_EQ(opened.options.readResult.failure, c.kind) << c.name;
      ASSERT_EQ(ui->asked.size(), 1u) << c.name;
      // The whole text is compared, with the path as given and two carriage returns before the
      // cause.
      EXPECT_EQ(ui->asked[0].text,
                "Error opening document \"" + path.string() + "\".\r\r" + c.cause);
    }
  }
}

// The damaged containers found in the field: each is refused as damaged.
TEST(DetectionCorpusTest, DamagedContainersOfTheReliabilityCasesAreRefused) {
  const fs::path cases = testing::SharedDir() / "reliability-cases";
  // An unset shared folder is tested apart, because joining to an empty path gives a relative one,
  // which could exist by chance in the working folder.
  if (testing::SharedDir().empty() || !fs::is_directory(cases)) GTEST_SKIP() << "no cases";
  testing::TScriptedUserInterfaceScope ui;
  for (const char* name :
       {"docx_cd_truncated.docx", "doc_ole_free_in_chain.doc", "doc_ole_truncated.doc"}) {
    const testing::TOpened opened = testing::OpenFile(cases / name);
    EXPECT_FALSE(opened.ok) << name;
    EXPECT_EQ(opened.options.readResult.failure, TFormatFailure::kDamaged) << name;
  }
}

// The large member has 3 MiB and is deflated, the small one is stored, so both ways of reading are
// used. Asking for BIG.XML finds big.xml: member names are compared without regard to case.
TEST(DetectionTest, ZipMembersAreReadWithinTheirCap) {
  std::string big(3 << 20, 'a');
  const std::string zip = MakeZip({{"big.xml", big}, {"small", "tiny", false}});
  // A range that is not wholly inside the archive fails and copies nothing; there are no partial
  // reads.
  const TSourceReader read = [&](std::int64_t offset, void* data, std::size_t size) {
    if (offset < 0 ||
        offset + static_cast<std::int64_t>(size) > static_cast<std::int64_t>(zip.size()))
      return false;
    std::memcpy(data, zip.data() + offset, size);
    return true;
  };
  // Receives the member's full uncompressed size, 3145728 here, although only 1000 bytes are
  // returned. A caller can tell from it that the content was cut.
  std::uint32_t fullSize = 0;
  const auto capped =
      ReadZipMember(read, static_cast<std::int64_t>(zip.size()), "BIG.XML", 1000, &fullSize);
  ASSERT_TRUE(capped.has_value());
  EXPECT_EQ(*capped, std::string(1000, 'a'));
  EXPECT_EQ(fullSize, big.size());
  EXPECT_EQ(ReadZipMember(read, static_cast<std::int64_t>(zip.size()), "small", 100), "tiny");
  EXPECT_FALSE(ReadZipMember(read, static_cast<std::int64_t>(zip.size()), "missing", 100));
}

// The probes on damaged copies of sound containers: none crashes, and a
// ZIP member read stays within its cap.
TEST(DetectionTest, DamagedContainersNeverCrashTheProbes) {
  // The first archive has a deflated and a stored member. The Word stream has 4 + 9000 = 9004
  // bytes, above the 4096 below which compound files keep streams in the mini stream, so it lies
  // in ordinary sectors.
  const std::string seeds[] = {
      MakeZip({{"[Content_Types].xml", std::string(5000, 'c')}, {"mimetype", "text", false}}),
      MakeCompoundFile(u"WordDocument", WordFib(0xA5EC, 0xC1) + std::string(9000, 'w')),
  };
  // The reader refers to the bytes and does not copy them, so the string must outlive it; a
  // temporary must not be passed.
  const auto readerOf = [](const std::string& bytes) -> TSourceReader {
    return [&bytes](std::int64_t offset, void* data, std::size_t size) {
      if (offset < 0 ||
          offset + static_cast<std::int64_t>(size) > static_cast<std::int64_t>(bytes.size()))
        return false;
      std::memcpy(data, bytes.data() + offset, size);
      return true;
    };
  };
  // Undamaged, the probes find what the damage then goes after.
  EXPECT_EQ(
      ReadZipMember(readerOf(seeds[0]), static_cast<std::int64_t>(seeds[0].size()), "mimetype", 64),
      "text");
  const auto storage = platform::OpenCompoundMemory(
      std::span(reinterpret_cast<const std::uint8_t*>(seeds[1].data()), seeds[1].size()));
  ASSERT_TRUE(storage);
  const auto stream = storage->OpenStream("WordDocument");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->Size(), 9004);
  // The fixed seed gives the same damage in every run, so a failing round can be repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    // Every round damages a fresh copy, the archive in even rounds and the compound file in odd
    // ones; the six edits add up within a round.
    std::string bytes = seeds[round % 2];
    for (int edit = 0; edit < 6; ++edit) {
      // The modulus needs at least one byte, which is why the cut below never empties the string.
      // Later edits of the round work on the length the cut left.
      const std::size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0:
          bytes[at] = static_cast<char>(random());
          break;
        case 1:
          bytes.resize(std::max<std::size_t>(at, 1));
          break;
        default:
          // Four bytes of 0xFF can fill a whole 32-bit size, offset or sector number with its
          // largest value; near the end of the data the run is shorter.
          for (int k = 0; k < 4 && at + static_cast<std::size_t>(k) < bytes.size(); ++k)
            bytes[at + static_cast<std::size_t>(k)] = '\xFF';
          break;
      }
    }
    const TSourceReader read = readerOf(bytes);
    const auto size = static_cast<std::int64_t>(bytes.size());
    // A damaged archive may give no member at all, which counts as an empty one. The content is
    // not judged, only that a false size in the file cannot push the result past the cap.
    EXPECT_LE(ReadZipMember(read, size, "[Content_Types].xml", 1 << 20).value_or("").size(),
              std::size_t{1} << 20);
    EXPECT_LE(ReadZipMember(read, size, "mimetype", 64).value_or("").size(), 64u);
    // Both probes see every damaged copy, whichever container it was made from. An open that fails
    // is an accepted result.
    if (auto damaged = platform::OpenCompoundMemory(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {
      if (auto word = damaged->OpenStream("WordDocument")) {
        // The length asked for is held to the size of the whole file, as a cut copy may be shorter
        // than the buffer. The result is dropped, because a failed read is as good as a successful
        // one here.
        std::string head(1536, '\0');
        (void)word->ReadAt(0, head.data(), std::min<std::size_t>(head.size(), bytes.size()));
      }
    }
  }
}

// An empty result means the member is refused. That covers parent steps, also those behind a
// folder, absolute paths, network shares and drive letters. A name that merely begins with two
// dots is an ordinary name and stays, and a doubled slash counts as one.
TEST(DetectionTest, MemberPathsNeverLeaveTheirFolder) {
  const std::pair<std::u16string_view, std::u16string_view> paths[] = {
      {u"word//media/image1.png", u"word\\media\\image1.png"},
      {u"../../etc/passwd", u""},
      {u"word/../../x", u""},
      {u"/etc/passwd", u""},
      {u"\\\\server\\share", u""},
      {u"C:/Windows/x", u""},
      {u"..", u""},
      {u"word/..hidden", u"word\\..hidden"},
  };
  for (const auto& [member, expected] : paths) {
    EXPECT_EQ(TDocOpeningContext::ZipPathToFilePath(member), expected) << Utf16ToUtf8(member);
  }
  // The folder may end in a slash without its being doubled. Unlike the function above, the result
  // here has forward slashes.
  EXPECT_EQ(TDocOpeningContext::MemberExtractionPath(u"/tmp/x/", u"word/media/a.png"),
            u"/tmp/x/word/media/a.png");
  // A refused member gives an empty path and not the bare folder, so a caller can recognise the
  // refusal.
  EXPECT_EQ(TDocOpeningContext::MemberExtractionPath(u"/tmp/x", u"../a.png"), u"");
}

// ---- Real files ---------------------------------------------------------------------------

// Corpus files that are not of their folder's format, and what they are.
const std::map<std::string, std::int32_t>& KnownOthers() {
  // The keys have the form folder/file name, just as the corpus test below builds them. Files of
  // formats that detection does not know, and the encrypted packages, are expected as plain text.
  static const std::map<std::string, std::int32_t> others = {
      {"doc/tika-2pic.doc", kFormatTXT},                // empty
      {"doc/tika-file13_attachANotB.doc", kFormatTXT},  // JSON text
      {"doc/tika-file3_attachBNotA.doc", kFormatTXT},   // plain text
      {"doc/tika-testWordPerfect_42.doc", kFormatTXT},  // WordPerfect
      {"doc/word2.doc", kFormatTXT},                    // Word 2.0
      {"odt/tika-testODTnotaZipFile.odt", kFormatTXT},  // plain text
      {"docx/cpansearch.perl.org_src_tobyink_acme-rundoc-0.001_word-lib_hello_world.docm",
       kFormatWord},                                         // a Word 97-2003 file
      {"docx/bug53475-password-is-pass.docx", kFormatTXT},  // encrypted package
      {"docx/tika-protected_upper_case.docx", kFormatTXT},
      {"docx/tika-testWORD_protected_passtika.docx", kFormatTXT},
  };
  return others;
}

// The folder gives the expected format unless the file is listed among the known others. Folders
// that do not exist are passed over.
TEST(DetectionCorpusTest, EveryCorpusFileIsDetectedAsItsFormat) {
  const fs::path corpus = testing::SharedDir() / "corpus";
  if (testing::SharedDir().empty() || !fs::is_directory(corpus / "rtf")) {
    GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
  }
  const std::pair<const char*, std::int32_t> folders[] = {
      {"rtf", kFormatRTF}, {"rtf-lo", kFormatRTF}, {"doc", kFormatWord}, {"docx", kFormatDOCX},
      {"odt", kFormatODT}, {"wri", kFormatWRI},    {"txt", kFormatTXT}};
  int checked = 0;
  for (const auto& [folder, format] : folders) {
    if (!fs::is_directory(corpus / folder)) continue;
    for (const auto& entry : fs::directory_iterator(corpus / folder)) {
      const std::string name = std::string(folder) + "/" + entry.path().filename().string();
      const auto other = KnownOthers().find(name);
      const std::int32_t expected = other == KnownOthers().end() ? format : other->second;
      EXPECT_EQ(DetectFileFormat(Utf8ToUtf16(entry.path().string())), expected) << name;
      ++checked;
    }
  }
  // Since missing folders are skipped, this lower limit makes the test fail when much of the
  // corpus is absent, where it would otherwise pass with little checked.
  EXPECT_GT(checked, 650);
}

// Detection alone reports this same file as plain text, as listed above; opening it must still end
// with the failure of its own for encryption, not with text on the screen.
TEST(DetectionCorpusTest, EncryptedPackagesAreRefusedWithTheirMessage) {
  const fs::path corpus = testing::SharedDir() / "corpus";
  const fs::path file = corpus / "docx" / "bug53475-password-is-pass.docx";
  if (testing::SharedDir().empty() || !fs::exists(file)) GTEST_SKIP() << "no corpus";
  testing::TScriptedUserInterfaceScope ui;
  const testing::TOpened opened = testing::OpenFile(file);
  EXPECT_FALSE(opened.ok);
  EXPECT_EQ(opened.options.failure, TOpenFailure::kEncryptedNotSupported);
  ASSERT_EQ(ui->asked.size(), 1u);
  // Only a part of the message is looked for, so the words around it may change.
  EXPECT_NE(ui->asked[0].text.find("doesn't support MS Word encrypted documents"),
            std::string::npos);
}

}  // namespace
}  // namespace qm
