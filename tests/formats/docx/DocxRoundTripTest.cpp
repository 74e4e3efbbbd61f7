// Every corpus document the program opens, saved as DOCX and read back by our
// DOCX reader, gives the same model (what DOCX cannot carry left out with its
// reason), and saving what was read back gives the same bytes; the differences
// that remain are known with theirs, and any other fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "formats/docx/DocxWriterTestSupport.h"
#include "formats/RoundTripTestSupport.h"

namespace qm::docx_round_trip {
namespace {

namespace fs = std::filesystem;

// Only files directly in corpus/docx are added to the RTF files, since the iterator does not enter
// subfolders. A missing docx folder adds nothing, and the RTF files stand alone.
std::vector<fs::path> CorpusFiles(const fs::path& corpus) {
  std::vector<fs::path> files = testing::CorpusRtfFiles(corpus);
  // Iterating a folder that does not exist would throw, so it is looked for first.
  if (fs::is_directory(corpus / "docx")) {
    for (const auto& entry : fs::directory_iterator(corpus / "docx")) {
      // The extension is compared exactly, so a name ending in ".DOCX" is left out.
      if (entry.is_regular_file() && entry.path().extension() == ".docx")
        files.push_back(entry.path());
    }
  }
  // A directory iterator promises no order; sorting makes the tally and its printout follow the
  // same order on every run.
  std::sort(files.begin(), files.end());
  return files;
}

// What DOCX cannot carry, each left out of both dumps.
std::vector<testing::TCannotCarry> CannotCarry() {
  return {
      {"shading patterns", "rows and cells take a fill colour, not a pattern colour and share",
       testing::LeaveOutByReplacing(R"(shading (\S+) \S+ \S+)", "shading $1")},
      {"the order of the field list", "DOCX keeps fields where they stand, not their list",
       testing::LeaveOutByReplacing(R"(\nfields [^\n]*)", "")},
      {"a row's indent apart from its left edge",
       "DOCX places a table by its indent, which reads back as the left edge of its first row",
       testing::LeaveOutByReplacing(R"( indent -?\d+ height)", " height")},
      {"lone surrogates", "XML text cannot hold them; U+FFFD stands in",
       testing::LeaveOutByReplacing(R"(\\uD[89A-F][0-9A-F][0-9A-F])", "\\uFFFD")},
  };
}

// The first member of two packages that differs, with the text around the
// first differing byte.
std::string FirstDifferentPart(const std::string& first, const std::string& second) {
  // The members of the first package are looked up by name in the second, so a member that only
  // the second holds is not named and ends in the general answer at the bottom.
  const auto a = testing::PackageMembers(first);
  const auto b = testing::PackageMembers(second);
  for (const auto& [name, bytes] : a) {
    const auto other = b.find(name);
    if (other == b.end()) return name + " is missing";
    if (other->second == bytes) continue;
    // Giving both ends stops the search at the shorter member. Where one is the beginning of the
    // other, the difference is then the shorter one's length.
    const auto at =
        std::mismatch(bytes.begin(), bytes.end(), other->second.begin(), other->second.end());
    // The excerpt begins 80 bytes before the difference: at byte 200 it covers 120 to 359, at byte
    // 50 it starts at 0. Without the test the unsigned subtraction would wrap round. The start
    // never passes the end of either member, so both substr calls are valid.
    const std::size_t from = static_cast<std::size_t>(at.first - bytes.begin());
    const std::size_t start = from > 80 ? from - 80 : 0;
    // The "bytes:" patterns in KnownDifferences match this layout, the part's name and then the
    // first save's excerpt on a new line, so a change to it or to the excerpt's length can stop
    // them matching.
    return name + "\n  " + bytes.substr(start, 240) + "\n  " + other->second.substr(start, 240);
  }
  return "members differ in number or order";
}

// The differences that remain, each with its reason; any other fails. A
// file whose model comes back the same but whose second save differs is
// reported as "bytes: <part>" with the text around the first differing byte.
std::vector<testing::TKnownDifference> KnownDifferences() {
  return {
      {"properties of an in-line picture's shape",
       "an in-line picture is written as a picture of the text, without its shape's properties",
       R"(\n  shape H\d+ props (?:\d+=\d+ )*(443|508|944)=[^\n]*\n  shape H\d+ props )"},
      {"a picture whose bytes are no picture",
       "ten bytes stated as a metafile are written as they are; read back, our reader does not "
       "take them for a picture and leaves them out",
       R"(paragraph 0 story 0 length 6 [^\n]*\n  paragraph 0 story 0 length 5 )",
       {"tika-testBinControlWord.rtf"}},
      {"the note reference formats of a document without notes",
       "the formats travel as the note reference styles, which a document without notes does "
       "not write; read back, both are the reader's raised default",
       R"(\n  note-ref-formats [^\n]*\n  note-ref-formats )",
       {"tika-testRTFCorruptListOverride.rtf", "tika-testRTFListOverride.rtf"}},
      {"a line feed in a document property",
       "the line feed is written as it is in the comments, and our XML reader drops the "
       "control characters but tab of an element's text",
       R"(_x000d_\\u000A[^\n]*\n  props [^\n]*_x000d_[^\\])",
       {"golden-document-properties.rtf"}},
      {"a symbol font's character in the private-use block",
       "the RTF file gives the character as U+F0B7 in a symbol font and our RTF reader keeps "
       "it there; the DOCX reader keeps a symbol font's own code, as other programs write it "
       "in the private-use block",
       R"(\\uF0B7[^\n]*\n[^\n]*\\u00B7)",
       {"tika-017097.rtf"}},
      {"a cell of no width",
       "the RTF gives the cells a horizontal merge took in no width; a DOCX cell covers one grid "
       "column at least, so read back they reach the next column's edge",
       R"(cell 1 edge 7399 [^\n]*\n    cell 1 edge 7814 )",
       {"Bug49933.rtf"}},
      {"a field's start run keeps its format on the first save only",
       "an index entry field has no result, so its marks show nothing: the first save gives its "
       "runs the format before the field, the reader keeps none for them, and the second save "
       "writes them without (the dumps agree)",
       R"(^bytes: word/document.xml\n[^\n]*<w:sz w:val="21"/></w:rPr><w:fldChar)",
       {"empty_field.docx"}},
      {"a style's left indent written on the second save only",
       "the style's left indent equals its base's: one save leaves it to the base, the reader "
       "makes it the style's own (or the other way round), and the next save writes what it "
       "then holds (the dumps agree)",
       R"(^bytes: word/styles.xml\n[\s\S]*<w:ind w:left="\d+"/>)",
       {"tika-testRTFWithCurlyBraces.rtf", "Bug53380_2.rtf", "checkboxes.rtf",
        "image_vml_as_object.rtf"}},
  };
}

TEST(DocxRoundTripTest, CorpusFilesReadBackAsTheSameModel) {
  const fs::path corpus = testing::SharedDir() / "corpus";
  const std::vector<fs::path> files = CorpusFiles(corpus);
  // The skip leaves the test here, before any reader is installed.
  if (testing::SharedDir().empty() || files.empty())
    GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
  testing::TDefaultFontScope defaults;
  // This comes before the loop because the corpus itself holds DOCX files, besides those read back
  // from memory.
  InstallDocxReader();
  testing::TRoundTripFormat format{"DOCX", {}, {}, CannotCarry()};
  testing::TDifferenceTally tally(KnownDifferences());
  int read = 0;
  for (const fs::path& file : files) {
    testing::TOpened first = testing::OpenFile(file);
    // A file that does not open is passed over without failing and is not counted as read.
    if (!first.ok) continue;
    ++read;
    // The asserts in this loop end the whole test at the first file that cannot be saved or read
    // back, so no tally is printed then.
    const std::string written = testing::DocxInMemory(*first.document);
    ASSERT_FALSE(written.empty()) << file;
    testing::TOpened second = testing::OpenDocx(written);
    ASSERT_TRUE(second.ok) << file << ": what was written does not read back";
    const std::string name = file.filename().string();
    // Both dumps go through the same format, so what DOCX cannot carry is gone from each before
    // they are compared.
    const std::string difference =
        testing::FirstDifference(testing::CarriedDump(*first.document, format),
                                 testing::CarriedDump(*second.document, format));
    // The bytes are compared only when the models agree, so a file enters the tally at most once.
    // They are those of our two saves, never those of the corpus file.
    if (!difference.empty()) {
      tally.Add(name, difference);
    } else if (const std::string again = testing::DocxInMemory(*second.document);
               again != written) {
      tally.Add(name, "bytes: " + FirstDifferentPart(written, again));
    }
  }
  std::cout << files.size() << " files, " << read << " read, " << tally.Differ()
            << " differ in the model or in the bytes of a second save:\n";
  tally.Print(std::cout);
  // If no file opened, the loop would have compared nothing and the test would pass; this makes it
  // fail.
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace qm::docx_round_trip
