// The DOCX reader on real files: every DOCX document of the shared corpus
// opens or is refused for a reason (encrypted, damaged), its main text
// agrees with the text LibreOffice extracts from it, and hostile files and
// mutations of the corpus never crash or hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/containers/ZipReader.h"
#include "document/Shapes.h"
#include "formats/CorpusTestSupport.h"
#include "formats/docx/DocxTestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TAgreement;

// The same "\n\t" goes to NormalizedLines here and for the LibreOffice text, so both sides are cut
// up alike; change one and the agreement falls without any fault in the reader.
std::vector<std::string> OurParagraphs(const TDoc& document) {
  std::vector<std::string> paragraphs;
  for (const std::string& text : testing::StoryTexts(document)) {
    for (std::string& line : testing::NormalizedLines(text, "\n\t"))
      paragraphs.push_back(std::move(line));
  }
  return paragraphs;
}

// Looks at the folder itself, not at subfolders, and compares extensions exactly, so a name ending
// in ".DOCX" is passed over.
std::vector<fs::path> DocxFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  // A directory iterator on a missing folder would throw; an empty list leaves the decision to the
  // caller.
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".docx" || extension == ".docm" ||
                                    extension == ".dotx" || extension == ".dotm")) {
      files.push_back(entry.path());
    }
  }
  // Directory order is unspecified. Sorting keeps the runs comparable, above all in the mutation
  // test, which picks its seeds by index.
  std::sort(files.begin(), files.end());
  return files;
}

// Why an opening read nothing, in words for the counts.
std::string RefusalReason(const testing::TOpened& opened) {
  switch (opened.options.failure) {
    case TOpenFailure::kEncryptedNotSupported:
      return "encrypted";
    case TOpenFailure::kReaderFailed:
      return "damaged";
    // The corpus test compares against this exact wording to let such files pass, so the two must
    // change together.
    case TOpenFailure::kNoReader:
      return "another format";
    default:
      return "cannot open";
  }
}

class DocxCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corpus_ = testing::SharedDir() / "corpus";
    // The skip returns from SetUp, so the reader is installed only when there is a corpus/docx
    // folder. This also holds for the hostile files, which lie in a folder of their own.
    if (testing::SharedDir().empty() || !fs::is_directory(corpus_ / "docx")) {
      GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus/docx folder";
    }
    InstallDocxReader();
  }
  fs::path corpus_;
};

TEST_F(DocxCorpusTest, EveryFileOpensOrIsRefusedAndItsTextAgreesWithLibreOffice) {
  const std::vector<fs::path> files = DocxFiles(corpus_ / "docx");
  ASSERT_FALSE(files.empty());
  std::map<std::string, int> refused;
  std::vector<TAgreement> agreements;
  int matched = 0, total = 0, opened = 0;
  for (const fs::path& file : files) {
    const testing::TOpened result = testing::OpenFile(file);
    if (!result.ok) {
      const std::string reason = RefusalReason(result);
      ++refused[reason];
      // A Word 97-2003 file under a package's name goes where detection
      // sends it; otherwise only files LibreOffice could not open either
      // are refused.
      if (reason != "another format") {
        EXPECT_FALSE(fs::exists(testing::OracleOf(corpus_, file))) << file;
      }
      continue;
    }
    ++opened;
    const fs::path oracle = testing::OracleOf(corpus_, file);
    // Without a LibreOffice text the file counts as opened but adds nothing to the agreement, for
    // or against.
    if (!fs::exists(oracle)) continue;
    TAgreement agreement = testing::Agreement(
        OurParagraphs(*result.document), testing::NormalizedLines(ReadFileBytes(oracle), "\n\t"));
    agreement.name = file.filename().string();
    matched += agreement.matched;
    total += agreement.total;
    agreements.push_back(agreement);
  }
  // Lowest share first, so that the listing below begins with the files that agree least.
  std::sort(agreements.begin(), agreements.end(),
            [](const TAgreement& a, const TAgreement& b) { return a.Share() < b.Share(); });
  // The share is taken over all paragraphs together, so long files weigh more: 10 of 10 and 80 of
  // 100 give 90 / 110, about 0.82, not the mean of 0.9. With no paragraphs to compare it is 1,
  // which also avoids dividing by zero.
  const double share = total == 0 ? 1.0 : static_cast<double>(matched) / total;
  std::cout << "Opened " << opened << " of " << files.size() << " files; refused:";
  for (const auto& [reason, count] : refused) std::cout << " " << reason << " " << count;
  std::cout << "\nParagraphs agreeing with LibreOffice: " << matched << " of " << total << " ("
            << 100.0 * share << " %) in " << agreements.size() << " files\nAgreeing least:\n";
  for (std::size_t i = 0; i < std::min<std::size_t>(12, agreements.size()); ++i) {
    const TAgreement& a = agreements[i];
    std::cout << "  " << a.name << ": " << a.matched << " of " << a.total << "\n";
  }
  EXPECT_GE(share, 0.95);
}

// The model keeps no GIF: a GIF picture becomes a PNG of its first frame,
// at the GIF's own size, rather than being left out.
TEST_F(DocxCorpusTest, GifPictureIsKeptAsPng) {
  const testing::TOpened opened = testing::OpenFile(corpus_ / "docx" / "issue_51265_1.docx");
  ASSERT_TRUE(opened.ok);
  // Fatal on failure, because the next line takes the first shape without looking.
  ASSERT_EQ(opened.document->Shapes.size(), 1u);
  const TShape& picture = *opened.document->Shapes[0];
  EXPECT_EQ(picture.graphic.Kind(), kGraphicPng);
  EXPECT_EQ(picture.props.naturalWidth, 1024 * 15);
  EXPECT_EQ(picture.props.naturalHeight, 768 * 15);
}

TEST_F(DocxCorpusTest, RefusalsSayWhy) {
  const std::pair<const char*, TOpenFailure> cases[] = {
      {"bug53475-password-is-pass.docx", TOpenFailure::kEncryptedNotSupported},
      {"truncated62886.docx", TOpenFailure::kReaderFailed},
  };
  for (const auto& [name, failure] : cases) {
    const fs::path file = corpus_ / "docx" / name;
    // A corpus without this file passes over the case rather than failing it.
    if (!fs::exists(file)) continue;
    const testing::TOpened result = testing::OpenFile(file);
    EXPECT_FALSE(result.ok) << name;
    // Checking the cause as well keeps an encrypted file from passing as merely damaged, and the
    // other way round.
    EXPECT_EQ(result.options.failure, failure) << name;
  }
}

TEST_F(DocxCorpusTest, HostileFilesNeverCrash) {
  const fs::path folder = corpus_ / "hostile";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus/hostile folder";
  int read = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Every file goes through the reader as DOCX, whatever its format.
    testing::OpenDocx(ReadFileBytes(entry.path()));
    // The result of the opening is not looked at: getting here at all is what the test asks for.
    ++read;
  }
  // Keeps an empty folder from passing as a success.
  EXPECT_GT(read, 0);
}

// Markup that the reader handles in its most involved ways, and extreme
// values, inserted into a part.
std::string MutatePart(std::string text, std::mt19937& random) {
  // Many of the pieces open or close elements without their counterpart, so that inserting one
  // also upsets the nesting around it; others carry negative, huge or malformed values.
  static const char* const kInserts[] = {
      "<w:p>",
      "</w:p>",
      "<w:tbl><w:tr><w:tc>",
      "</w:tc></w:tr></w:tbl>",
      "<w:tr>",
      "<w:tc><w:tcPr><w:gridSpan w:val=\"2147483647\"/><w:vMerge/></w:tcPr>",
      "<w:trPr><w:gridBefore w:val=\"-5\"/><w:cnfStyle w:val=\"111111111111111\"/></w:trPr>",
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>",
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>",
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
      "<w:r><w:instrText> PAGEREF x </w:instrText></w:r>",
      "<w:fldSimple w:instr=\"TOC\">",
      "<w:bookmarkStart w:id=\"0\" w:name=\"x\"/>",
      "<w:bookmarkEnd w:id=\"0\"/>",
      "<w:r><w:footnoteReference w:id=\"1\"/></w:r>",
      "<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"0\"/></w:r>",
      "<w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"300\"/></w:pPr>",
      "<w:pPr><w:sectPr><w:type w:val=\"continuous\"/><w:headerReference r:id=\"rId1\"/>"
      "</w:sectPr></w:pPr>",
      "<w:sectPr><w:cols w:num=\"999\" w:equalWidth=\"0\"><w:col w:w=\"-1\"/></w:cols></w:sectPr>",
      "<w:pPr><w:numPr><w:ilvl w:val=\"99\"/><w:numId w:val=\"1\"/></w:numPr><w:pStyle "
      "w:val=\"x\"/><w:tabs><w:tab w:val=\"clear\" w:pos=\"-99999999\"/></w:tabs></w:pPr>",
      "<w:rPr><w:rStyle w:val=\"Hyperlink\"/><w:sz w:val=\"-1\"/><w:w w:val=\"0\"/></w:rPr>",
      "<w:r><w:sym w:font=\"Symbol\" w:char=\"FFFFFFFF\"/></w:r>",
      "<w:r><w:br w:type=\"page\"/><w:t>x</w:t></w:r>",
      "<w:r><w:drawing><wp:anchor><wp:extent cx=\"-1\" cy=\"99999999999999\"/><a:graphic>"
      "<a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rId1\"/></pic:blipFill></pic:pic>"
      "</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>",
      "<w:r><mc:AlternateContent><mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>",
      "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>",
      "<w:r><w:pict><v:rect o:hr=\"t\" style=\"width:99999999in;height:-1pt\" fillcolor=\"#gg\"/>"
      "</w:pict></w:r>",
      "<w:hyperlink r:id=\"rId999\">",
      "</w:hyperlink>",
      "<w:t>",
      "</w:t>",
  };
  // Both bounds are included, giving five kinds. Two of them insert markup, so that happens in
  // about two steps out of five.
  std::uniform_int_distribution<int> kind(0, 4);
  for (int step = 0; step < 4 && !text.empty(); ++step) {
    // The position may equal the length, one past the last character. That is valid for inserting
    // and for taking a substring; overwriting and erasing check for it first.
    std::uniform_int_distribution<std::size_t> at(0, text.size());
    const std::size_t position = at(random);
    switch (kind(random)) {
      case 0:
        // Any byte value may result, so the part can stop being valid UTF-8 as well as valid XML.
        if (position < text.size()) text[position] = static_cast<char>(random() & 0xFF);
        break;
      case 1:
      case 2:
        text.insert(position, kInserts[random() % std::size(kInserts)]);
        break;
      case 3: {
        // At most 399 bytes, and never past the end: at position 900 of 1,000 the piece has at
        // most 100.
        const std::size_t length =
            std::min<std::size_t>(random() % 400, text.size() - std::min(position, text.size()));
        // Copied out before the loop, since each insertion changes the text it was taken from.
        // Eight insertions leave nine copies in a row and add up to 3,192 bytes.
        const std::string piece = text.substr(position, length);
        for (int i = 0; i < 8; ++i) text.insert(position, piece);
        break;
      }
      default:
        // Removes up to 63 bytes; near the end, erase stops at the end of the text by itself.
        if (position < text.size()) text.erase(position, random() % 64);
        break;
    }
  }
  return text;
}

// Name and contents of each member, kept in the order they were read, so that the package can be
// written again in that order.
struct TPackageMembers {
  std::vector<std::pair<std::string, std::string>> members;
};

// A file that does not open as a ZIP gives a package without members, and a member that cannot be
// read is left out; neither ends the test.
TPackageMembers Unpack(const fs::path& file) {
  TPackageMembers package;
  TUnpackedZip zip;
  if (!zip.Open(Utf8ToUtf16(file.string()))) return package;
  for (const auto& member : zip.Members()) {
    TReadResult<std::string> data = zip.ReadMember(member, 4u << 20);
    if (data) package.members.emplace_back(Utf16ToUtf8(member.name), std::move(*data));
  }
  return package;
}

TEST_F(DocxCorpusTest, MutatedPartsNeverCrash) {
  std::vector<TPackageMembers> seeds;
  for (const fs::path& file : DocxFiles(corpus_ / "docx")) {
    // Only files up to 49,152 bytes serve as seeds, which keeps 600 rounds of packing and reading
    // short.
    if (fs::file_size(file) <= 48 * 1024) seeds.push_back(Unpack(file));
  }
  ASSERT_FALSE(seeds.empty());
  // The fixed seed repeats the same mutations from run to run as long as the corpus and the
  // standard library stay the same, so a crash can be reproduced.
  std::mt19937 random(20240612);
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < 600; ++round) {
    // Works on a copy, so mutations do not pile up in the seed. The rounds go through the seeds in
    // turn: with 50 seeds each is used 12 times.
    TPackageMembers package = seeds[static_cast<std::size_t>(round) % seeds.size()];
    for (auto& [name, data] : package.members) {
      // The main document is mutated in every round, other XML parts in about one of three;
      // members of other kinds stay as they were. The random number is drawn first for each XML
      // part, so swapping the two conditions would change the whole sequence.
      if (name.ends_with(".xml") && (random() % 3 == 0 || name == "word/document.xml"))
        data = MutatePart(data, random);
    }
    std::string bytes;
    // Packing the members anew gives a well-formed ZIP around the damaged parts, so the mutations
    // reach the XML reading instead of being stopped as a broken archive.
    TZipWriter zip([&bytes](std::string_view chunk) {
      bytes.append(chunk);
      return true;
    });
    for (const auto& [name, data] : package.members) zip.AddData(Utf8ToUtf16(name), data);
    // A ZIP has its directory at the end, so the bytes are complete only after this call and must
    // not be opened before it.
    zip.Finish();
    testing::OpenDocx(bytes);
  }
  std::cout << "600 mutated packages in "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
            << " s\n";
}

}  // namespace
}  // namespace qm
