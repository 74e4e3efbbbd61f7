// Every corpus document the program opens, saved as a Word 97-2003 file and
// read back by our Word reader, gives the same model: what the format cannot
// carry is left out with its reason, the differences that remain are known
// with theirs, and any other difference fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "formats/word/WordWriterTestSupport.h"
#include "formats/docx/DocxReader.h"
#include "formats/odt/OdtReader.h"
#include "formats/RoundTripTestSupport.h"

namespace qm::doc_round_trip {
namespace {

namespace fs = std::filesystem;

// Starts from the RTF list that the shared helper gives and adds the regular files directly inside
// the doc, docx and odt folders; subfolders are not searched and extensions are not checked.
std::vector<fs::path> CorpusFiles(const fs::path& corpus) {
  std::vector<fs::path> files = testing::CorpusRtfFiles(corpus);
  for (const char* folder : {"doc", "docx", "odt"}) {
    // A missing folder adds nothing; without this check the directory iterator would throw on it.
    if (!fs::is_directory(corpus / folder)) continue;
    for (const auto& entry : fs::directory_iterator(corpus / folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  // Directory iteration has no defined order, so sorting by path keeps failures and the printed
  // tally in the same order from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

// The differences that remain, each with the reason the file or our reader
// cannot carry it; any other difference fails.
std::vector<testing::TKnownDifference> KnownDifferences() {
  // In the patterns that span two lines, the first is from the original's dump and the second from
  // the file read back. For example, a floating picture at "scale 50 50" that returns at "scale
  // 100 100" matches, while one that was already at "scale 100 100" does not, since the lookahead
  // rejects it.
  return {
      {"level indents in a list's paragraph or style",
       "our reader gives a paragraph or style that names a list its level's indents, as the "
       "list shows them; the DOCX and ODT readers leave them to the level",
       R"((format|par) \{(?!0=)[^\n]*\n  [^\n]*(format|par) \{0=)"},
      {"a floating picture's extent and scale",
       "a floating picture is written at the size it is shown and reads back at 100 %",
       R"(\n    size \d+x\d+ scale (?!100 100)\d+ \d+ [^\n]* float [^\n]*\n    size \d+x\d+ scale 100 100)"},
      {"an in-line picture's extent",
       "the picture record holds 1 to 31680 twips a side",
       R"(\n    size \d+x\d+ [^\n]*\n    size \d+x\d+ )",
       {"inline_images.rtf", "Bug51890.rtf"}},
      {"the layer of a picture in a header",
       "our Word reader puts every shape of a header or footer in the header layer; the other "
       "readers leave an in-line picture there in the text's layer",
       R"(\n    size [^\n]* layer 0 [^\n]*\n    size [^\n]* layer 3 )"},
      {"a floating shape's relations left open", "the anchor record always states them",
       R"(\n  shape H\d+ props [^\n]*\n  shape H\d+ props [^\n]* (912|914)=0)"},
      {"properties of an in-line picture's shape",
       "an in-line picture is written as a picture of the text, without its shape's properties",
       R"(\n  shape H\d+ props (?:\d+=\d+ )*(443|508|911|944)=[^\n]*\n  shape H\d+ props )"},
      {"the order of the shape list",
       "the file keeps the shapes of headers and footers in a drawing of their own, read after "
       "the main text's",
       R"(\n  shapes [^\n]*\n  shapes )"},
      {"a tab in a field's instruction",
       "our reader keeps an instruction's characters from the space up",
       R"(\\u0009[^\n]*\n  field [^\n]*)",
       {"empty_field.rtf"}},
      {"the order of a bookmark's start and another's end at one place",
       "the file keeps bookmark starts and ends in tables of their own, so marks at one place "
       "come back with the ends first",
       // The marks stand past the part of the line the difference shows.
       R"(\n    (\[F\d+ [^\n]*)\n    \1$)",
       {"bug65649.docx"}},
      {"an empty last section",
       "the file's last section ends where the text ends, so a section break that ends the "
       "text closes the last section instead of opening an empty one",
       R"(<section S\d+>\n    [^\n]* <par>)",
       {"tika-testWORD_various.doc"}},
  };
}

TEST(WordRoundTripTest, CorpusFilesReadBackAsTheSameModel) {
  const fs::path corpus = testing::SharedDir() / "corpus";
  const std::vector<fs::path> files = CorpusFiles(corpus);
  // An empty shared folder leaves the relative path "corpus", which might exist in the working
  // directory, so it is tested apart from the empty list.
  if (testing::SharedDir().empty() || files.empty())
    GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
  testing::TDefaultFontScope defaults;
  // The readers go in before the first file is opened. The Word reader serves twice: for the
  // corpus's own .doc files and for reading back what is written from every format.
  InstallWordReader();
  InstallDocxReader();
  InstallOdtReader();
  testing::TDifferenceTally tally(KnownDifferences());
  int read = 0;
  for (const fs::path& file : files) {
    testing::TOpened first = testing::OpenFile(file);
    // A document that its reader refuses is passed over without failing; it shows only as the gap
    // between the two counts printed at the end.
    if (!first.ok) continue;
    ++read;
    const std::string written = testing::DocInMemory(*first.document);
    // Empty output counts as a failed save. The failure is recorded and the loop goes on, so one
    // bad file does not hide the results of the rest.
    if (written.empty()) {
      ADD_FAILURE() << file << ": the writer failed";
      continue;
    }
    // The bytes are read straight from memory, with no file on disk in between.
    testing::TOpened second = testing::OpenDocBytes(written);
    if (!second.ok) {
      ADD_FAILURE() << file << ": what was written does not read back: "
                    << second.options.readResult.detail;
      continue;
    }
    // Both models go through the same dump, original first, which is the order the known patterns
    // expect. The name is passed without its folder, the form in which the known differences list
    // their files.
    tally.Add(file.filename().string(),
              testing::FirstDifference(testing::DocCarriedDump(*first.document),
                                       testing::DocCarriedDump(*second.document)));
  }
  std::cout << files.size() << " files, " << read << " read, " << tally.Differ()
            << " differ in the model:\n";
  tally.Print(std::cout);
  // Without this, a corpus in which every file was refused would pass with nothing compared.
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace qm::doc_round_trip
