// pandoc reads the same DOCX packages as our reader: for the constructs it
// understands, the main text we read equals what `pandoc -f docx -t plain`
// makes of the package, paragraph by paragraph after white space is
// normalised.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "formats/CorpusTestSupport.h"
#include "formats/docx/DocxTestSupport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

using testing::RunPar;

// One document to compare: `body` and `styles` are the XML handed to MakeDocx, and `name`
// identifies the case in a failure message. No expected text is stored, as pandoc supplies it.
struct TPandocCase {
  const char* name;
  std::string body;
  std::string styles;
};

// Each case stays within constructs that pandoc turns into the same text; a new one belongs here
// only if both sides are meant to agree on every line.
std::vector<TPandocCase> Cases() {
  return {
      {"toggles",
       RunPar("yes is not bold", "<w:b w:val=\"yes\"/>") + RunPar("bold", "<w:b/>") +
           RunPar("styled", "", "<w:pStyle w:val=\"Strong\"/>"),
       "<w:style w:type=\"paragraph\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/>"
       "<w:rPr><w:b w:val=\"129\"/><w:i w:val=\"127\"/></w:rPr></w:style>"},
      {"spacing and hanging indent",
       RunPar("spaced", "", "<w:spacing w:before=\"240\" w:line=\"360\" w:lineRule=\"auto\"/>") +
           RunPar("exact", "", "<w:spacing w:line=\"200\" w:lineRule=\"exact\"/>") +
           RunPar("hanging", "", "<w:ind w:left=\"720\" w:hanging=\"360\"/>"),
       ""},
      {"fields",
       "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r>" +
           testing::FieldRuns(" PAGE ", "7", true) +
           "</w:p><w:p><w:r><w:t xml:space=\"preserve\">Count </w:t></w:r>" +
           testing::FieldRuns(" NUMPAGES ", "", false) + "</w:p>",
       ""},
      {"bookmarks",
       "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"mark\"/><w:r><w:t>one</w:t></w:r></w:p>"
       "<w:p><w:bookmarkEnd w:id=\"1\"/><w:r><w:t>two</w:t></w:r></w:p>",
       ""},
      {"continuous section",
       RunPar("first") +
           "<w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/></w:sectPr></w:pPr>"
           "<w:r><w:t>closes the section</w:t></w:r></w:p>" +
           RunPar("second") + "<w:sectPr><w:type w:val=\"continuous\"/></w:sectPr>",
       ""},
      {"drop cap",
       RunPar("D", "", "<w:framePr w:dropCap=\"drop\" w:lines=\"3\" w:wrap=\"around\"/>") +
           RunPar("rop cap paragraph"),
       ""},
      {"tabs and breaks",
       "<w:p><w:r><w:t>left</w:t><w:tab/><w:t>right</w:t><w:br/><w:t>next line</w:t>"
       "</w:r></w:p>",
       ""},
  };
}

std::vector<std::string> PandocLines(const std::filesystem::path& file) {
  // With --wrap=none a paragraph stays on one line; otherwise pandoc would break long ones and the
  // lines would no longer match ours. Its messages are thrown away, so a failure shows only as
  // missing text.
  const auto text = testing::CommandOutput("pandoc -f docx -t plain --wrap=none " +
                                           testing::ShellQuoted(file) + " 2>/dev/null");
  // A command that gave no output object becomes an empty list, which the test reports as pandoc
  // having read nothing.
  return text ? testing::NormalizedLines(*text) : std::vector<std::string>{};
}

std::vector<std::string> OurLines(const TDoc& document) {
  std::vector<std::string> lines;
  for (const std::string& text : testing::StoryTexts(document)) {
    // The vertical tab is passed along with the line feed, so that a line break inside a paragraph
    // starts a new line here as it does in pandoc's plain text.
    for (std::string& line : testing::NormalizedLines(text, "\n\v"))
      lines.push_back(std::move(line));
  }
  return lines;
}

TEST(DocxPeersTest, OurTextEqualsPandocsForWhatItReads) {
  if (!testing::HaveCommand("pandoc")) GTEST_SKIP() << "needs pandoc";
  const testing::TTempFolder temp;
  for (const TPandocCase& one : Cases()) {
    testing::TDocxParts parts;
    parts.body = one.body;
    parts.styles = one.styles;
    // Both readers get the same bytes: pandoc from the file, ours from memory. The file is
    // overwritten for each case.
    const std::string bytes = testing::MakeDocx(parts);
    const std::filesystem::path file = temp / "case.docx";
    testing::WriteFileBytes(file, bytes);
    const testing::TOpened opened = testing::OpenDocx(bytes);
    ASSERT_TRUE(opened.ok) << one.name;
    const std::vector<std::string> theirs = PandocLines(file);
    // Checked before the comparison, so that a failed pandoc run is reported as such and two empty
    // lists cannot pass as agreement.
    ASSERT_FALSE(theirs.empty()) << one.name << ": pandoc read no text";
    EXPECT_EQ(OurLines(*opened.document), theirs) << one.name;
  }
}

}  // namespace
}  // namespace qm
