// LibreOffice reads the saved searches as the settings keep them: the text
// export of the stored RTF holds five paragraphs per search, in list order,
// with the flags and the name, the texts and the style names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/FormatTypes.h"
#include "core/text/Unicode.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"
#include "ui/commands/SavedSearches.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class SavedSearchesPeers : public testing::TWithTestServices, public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP(); }
};

std::vector<std::string> Lines(std::string text) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

TEST_F(SavedSearchesPeers, LibreOfficeReadsFiveParagraphsPerSearch) {
  TSavedSearch bold;
  bold.name = u"Bold cats";
  bold.options = kSavedExact;
  bold.findText = u"cat";
  bold.findFormat.font[kCharBold] = 1;
  bold.findFormat.style = u"Strong";
  TSavedSearch centre;
  centre.name = u"Centre ünïcödé";
  centre.replace = true;
  centre.options = kSavedWildcards | kSavedWholeWords;
  centre.findText = u"^p{2}";
  centre.replaceText = u"^p";
  SetAttr(centre.replaceFormat.par, kParAlignment, 1);
  centre.replaceFormat.style = u"Heading 1";
  TSavedSearch braces;
  braces.name = u"say {hi} \\ there";
  braces.replace = true;
  braces.findText = u"a\\b";
  braces.replaceText = u"{c}";
  const std::string rtf = SavedSearchesToRtf({bold, centre, braces});
  ASSERT_FALSE(rtf.empty());

  testing::TTempFolder work;
  const fs::path file = work.Path() / "searches.rtf";
  std::ofstream(file, std::ios::binary) << rtf;
  testing::CommandOutput("soffice -env:UserInstallation=file://" +
                         (work.Path() / "profile").string() +
                         " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir " +
                         testing::ShellQuoted(work.Path()) + " " + testing::ShellQuoted(file) +
                         " >/dev/null 2>&1");
  const fs::path text = work.Path() / "searches.txt";
  ASSERT_TRUE(fs::exists(text)) << "LibreOffice made no text of the stored searches";
  // Sorted by name; the flags: exact match, whole words, wildcards, replace.
  const std::vector<std::string> expected = {
      "41000Bold cats",      "cat",        "Strong",    "",    "",
      "40111Centre ünïcödé", "^p{2}",      "",          "^p",  "Heading 1",
      "40001say {hi} \\ there", "a\\b",    "",          "{c}", "",
  };
  std::vector<std::string> lines = Lines(testing::ReadFileBytes(text));
  // A last empty paragraph is no paragraph of the text.
  lines.resize(std::max(lines.size(), expected.size()));
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace qm
