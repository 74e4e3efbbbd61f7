/*
 * Checks case conversion at three levels: ConvertCase on bare UTF-16 strings, the dcConvertText
 * command on a document with tags, selection and undo, and a comparison of RTF paragraphs with
 * Python's results. The rule that ties them together is that a conversion keeps the number of
 * UTF-16 units, so offsets into a paragraph stay valid. ConvertCase works in place and takes a
 * TCaseState, which the string tests create anew for each conversion.
 */
#include "editing/TextConversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "editing/EditingTestSupport.h"
#include "formats/OpenSaveTestSupport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

struct TCaseCase {
  TConvertMode mode;
  const char* text;
  const char* converted;
};

// A new TCaseState for each call keeps one row of the table from affecting the next.
std::string Converted(TConvertMode mode, const std::string& text) {
  std::u16string units = Utf8ToUtf16(text);
  TCaseState state;
  ConvertCase(units, mode, state);
  return Utf16ToUtf8(units);
}

TEST(ConvertCase, ModesKeepTheLengthOfEveryCharacter) {
  // Sentence and heading results depend on the whole text: NASA keeps its capitals beside
  // lower-case words but becomes "nasa" or "Nasa" when everything is in capitals. "mIxEd" loses
  // its inner capitals, and "2nd", which starts with a digit, stays as it is.
  const TCaseCase cases[] = {
      {kConvertUpper, "Stra\u00DFe na\u00EFve",
       "STRA\u00DFE NA\u00CFVE"},  // ß has no single capital
      {kConvertLower, "\u0130STANBUL \u01C5", "istanbul \u01C6"},
      {kConvertUpper, "\U00010428\U00010429", "\U00010400\U00010401"},  // surrogate pairs
      {kConvertInvert, "Hello wORLD 42", "hELLO World 42"},
      {kConvertSentence, "THIS IS NASA. IT WORKS!", "This is nasa. It works!"},
      {kConvertSentence, "hello World, NASA rocks. ok? yes", "Hello World, NASA rocks. Ok? Yes"},
      {kConvertSentence, "  (quoted) start", "  (Quoted) start"},
      {kConvertHeading, "the NASA probe is here", "The NASA Probe Is Here"},
      {kConvertHeading, "THE NASA PROBE", "The Nasa Probe"},
      {kConvertHeading, "mIxEd 2nd", "Mixed 2nd"},
  };
  for (const TCaseCase& c : cases) {
    const std::string result = Converted(c.mode, c.text);
    EXPECT_EQ(result, c.converted) << int(c.mode) << " " << c.text;
    // Counted in UTF-16 units, not bytes: "İSTANBUL ǅ" has 10 units before and after, though its
    // UTF-8 form shrinks from 12 bytes to 11.
    EXPECT_EQ(Utf8ToUtf16(result).size(), Utf8ToUtf16(c.text).size()) << c.text;
  }
}

class ConvertTextCommand : public EditingFixture {};

// Tags between the characters stay where they were; the paragraph mark is
// never converted; Undo brings the text back.
TEST_F(ConvertTextCommand, KeepsTagsAndUndoes) {
  TPar& first = doc.Par(0);
  first.AppendText(u"alpha ");
  first.AppendTag(kCharBold, 1);
  first.AppendText(u"beta");
  first.AppendTag(kCharBold, 0);
  first.AppendTag(kTagSpecialChar, kSpecialParMark);
  doc.AppendPar();
  Fill(doc.Par(1), u"gamma");
  doc.Par(1).AppendTag(kTagSpecialChar, kSpecialParMark);
  const std::string before = Dump();
  // Offset 6 in the second paragraph lies behind the five letters of "gamma" and its mark, so the
  // selection includes both paragraph marks.
  Select(doc, {R(0, 0, 1, 6)});
  PerformCommand(doc, dcConvertText, nullptr, 0, kConvertUpper, kConvertRestoreSelection);
  EXPECT_EQ(PlainText(doc, 0), "ALPHA BETA");
  EXPECT_EQ(PlainText(doc, 1), "GAMMA");
  EXPECT_NE(Dump().find("\"ALPHA \" {2=1} \"BETA\" {2=0} <par>"), std::string::npos) << Dump();
  EXPECT_TRUE(HasSelection(doc));
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(ConvertTextCommand, WithoutSelectionConvertsTheWordOrSentenceAtTheCaret) {
  P(u"one two. three four");
  // Offset 5 is inside "two", which starts at 4; offset 12 below is inside "three". The sentence
  // conversion must leave "TWO" alone, because it belongs to the sentence before.
  Select(doc, {R(0, 5, 0, 5)});
  PerformCommand(doc, dcConvertText, nullptr, 0, kConvertUpper, 0);
  EXPECT_EQ(PlainText(doc, 0), "one TWO. three four");
  Select(doc, {R(0, 12, 0, 12)});
  PerformCommand(doc, dcConvertText, nullptr, 0, kConvertSentence, 0);
  EXPECT_EQ(PlainText(doc, 0), "one TWO. Three four");
}

// Every paragraph of the RTF corpus, upper- and lower-cased, agrees with
// Python's str.upper and str.lower wherever Python keeps the number of
// characters (full case mapping turns "\u00DF" into "SS"; ours keeps offsets).
TEST(ConvertCaseCorpus, AgreesWithPythonWhereTheLengthStays) {
  namespace fs = std::filesystem;
  if (testing::SharedDir().empty()) GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set";
  if (!testing::HaveCommand("python3")) SKIP_WITHOUT_TOOL() << "python3 is not installed";
  testing::TTempFolder work;
  const fs::path input = work.Path() / "paragraphs.txt";
  std::vector<std::u16string> paragraphs;
  {
    // The inner block closes the stream, so the file is completely written before Python opens it.
    std::ofstream out(input, std::ios::binary);
    for (const char* folder : {"rtf", "rtf-lo"}) {
      const fs::path dir = testing::SharedDir() / "corpus" / folder;
      if (!fs::exists(dir)) continue;
      for (const auto& entry : fs::directory_iterator(dir)) {
        testing::TOpened opened = testing::OpenFile(entry.path());
        if (!opened.ok) continue;
        TDoc& document = *opened.document;
        for (std::int32_t p = 0; p < document.ParCount(); ++p) {
          const TParText text = document.Par(p).GetText();
          std::u16string units(text.View().substr(0, static_cast<std::size_t>(text.Length() - 1)));
          // A control character such as a line feed would split a paragraph over two lines and
          // shift all later results. Without surrogates, Python's count of code points equals the
          // count of UTF-16 units.
          std::erase_if(units, [](char16_t c) { return c < 32 || (c >= 0xD800 && c < 0xE000); });
          // Skipped in both the list and the file, so the two stay in step.
          if (units.empty()) continue;
          paragraphs.push_back(units);
          out << Utf16ToUtf8(units) << "\n";
        }
      }
    }
  }
  if (paragraphs.empty()) GTEST_SKIP() << "the corpus holds no RTF paragraphs";
  // Python prints two lines for each paragraph, upper case first, with "-" where the length
  // changes. The loop over the modes below must read them in that same order.
  const auto python = testing::CommandOutput(
      "python3 -c 'import sys\nfor l in open(sys.argv[1], encoding=\"utf-8\"):\n l = l[:-1]\n "
      "print(l.upper() if len(l.upper()) == len(l) else \"-\")\n print(l.lower() if "
      "len(l.lower()) == len(l) else \"-\")' " +
      testing::ShellQuoted(input));
  ASSERT_TRUE(python.has_value());
  std::istringstream lines(*python);
  std::size_t compared = 0, skipped = 0;
  for (const std::u16string& paragraph : paragraphs) {
    for (const TConvertMode mode : {kConvertUpper, kConvertLower}) {
      std::string expected;
      ASSERT_TRUE(std::getline(lines, expected));
      // A paragraph that is itself just "-" is skipped too, which loses nothing, as it has no
      // case.
      if (expected == "-") {
        ++skipped;
        continue;
      }
      std::u16string ours = paragraph;
      TCaseState state;
      ConvertCase(ours, mode, state);
      EXPECT_EQ(Utf16ToUtf8(ours), expected) << Utf16ToUtf8(paragraph);
      ++compared;
    }
  }
  // Guards against a run that passes only because nearly everything was skipped.
  EXPECT_GT(compared, 100u);
  RecordProperty("compared", static_cast<int>(compared));
  RecordProperty("skipped", static_cast<int>(skipped));
  std::cout << "compared " << compared << " casings, skipped " << skipped << "\n";
}

}  // namespace
}  // namespace qm::test
