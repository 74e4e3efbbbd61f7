// Every List Gallery entry applied to nine paragraphs, one at each level,
// saved as RTF and read by LibreOffice: its plain-text export shows the
// labels we mean, symbol-font bullets as their Unicode characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "document/AutoLists.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"
#include "ui/RuleWorld.h"
#include "ui/commands/ListGallery.h"

namespace qm::test {
namespace {

class ListGalleryPeersTest : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP(); }
  testing::TTempFolder work;
};

// The nine paragraphs "Item 1" .. "Item 9" at levels 0 to 8 of a copy of
// gallery entry `number` (from 1), written as RTF.
std::filesystem::path WriteEntry(int number, const std::filesystem::path& folder) {
  TRuleWorld w;
  const TAutoList& entry = *LoadListGallery().Document().ListDefs.at(static_cast<std::size_t>(number - 1));
  w.Text({u"Item 1", u"Item 2", u"Item 3", u"Item 4", u"Item 5", u"Item 6", u"Item 7", u"Item 8",
          u"Item 9"});
  w.doc.ListDefs.push_back(NewAutoListFrom(entry));
  const TAutoList& list = *w.doc.ListDefs.back();
  for (std::int32_t p = 0; p < kListLevelCount; ++p) {
    TParFormat& format = w.doc.Par(p).format;
    const TParFormat& level = list.Level(list.EffectiveLevel(p)).parFormat;
    SetAttr(format, kParList, static_cast<std::int32_t>(list.Ref()));
    SetAttr(format, kParListLevel, list.IsSingleLevel() ? 0 : p);
    SetAttr(format, kParLeftIndent, GetAttr(level, kParLeftIndent));
    SetAttr(format, kParFirstIndent, GetAttr(level, kParFirstIndent));
  }
  const std::filesystem::path path = folder / ("entry" + std::to_string(number) + ".rtf");
  EXPECT_FALSE(testing::WriteToFile(w.doc, path, kFormatRTF, 0).empty()) << number;
  return path;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST_F(ListGalleryPeersTest, EveryEntryShowsItsLabelsInLibreOffice) {
  std::string command = "soffice -env:UserInstallation=file://" + (work.Path() / "profile").string() +
                        " --headless --convert-to txt:Text --outdir " +
                        testing::ShellQuoted(work.Path() / "lo");
  for (int number = 1; number <= 20; ++number)
    command += " " + testing::ShellQuoted(WriteEntry(number, work.Path()));
  testing::CommandOutput(command + " >/dev/null 2>&1");

  // Whole lines of the export (without their indent), by entry.
  struct TExpected {
    int entry;
    std::vector<std::string> lines;
  };
  const TExpected expected[] = {
      {1, {"\u2022 Item 1", "\u2022 Item 9"}},
      {9, {"1. Item 1", "2. Item 2", "9. Item 9"}},
      {10, {"1) Item 1", "3) Item 3"}},
      {11, {"I. Item 1", "IV. Item 4"}},
      {12, {"A. Item 1", "C. Item 3"}},
      {13, {"a) Item 1"}},
      {15, {"i. Item 1", "iii. Item 3"}},
      {16, {"1) Item 1", "a) Item 2", "i) Item 3", "(1) Item 4", "a. Item 8"}},
      {17, {"1. Item 1", "1.1. Item 2", "1.1.1. Item 3", "1.1.1.1.1.1.1.1. Item 8"}},
      {19, {"Article I. Item 1", "(a) Item 3"}},
      {20, {"I. Item 1", "A. Item 2", "1. Item 3", "a) Item 4", "(1) Item 5"}},
  };
  // Legal numbering turns the higher level's number into arabic; readers
  // that do not know it (LibreOffice before 24.2) keep it roman.
  const std::string article = ReadText(work.Path() / "lo" / "entry19.txt");
  EXPECT_TRUE(article.find("Section 1.01 Item 2") != std::string::npos ||
              article.find("Section I.01 Item 2") != std::string::npos)
      << article;
  for (const TExpected& e : expected) {
    std::string text;
    {
      std::istringstream lines(
          ReadText(work.Path() / "lo" / ("entry" + std::to_string(e.entry) + ".txt")));
      for (std::string line; std::getline(lines, line);) {
        std::erase(line, '\r');
        if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        text += line.substr(std::min(line.size(), line.find_first_not_of(' '))) + "\n";
      }
    }
    for (const std::string& line : e.lines) {
      EXPECT_NE(("\n" + text + "\n").find("\n" + line + "\n"), std::string::npos)
          << "entry " << e.entry << ": " << line << "\nin\n" << text;
    }
  }
}

}  // namespace
}  // namespace qm::test
