// Hyphenation data: the ".hyph" reader, the pattern algorithm, custom words,
// their storage, and agreement with pyphen over real words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "core/Settings.h"
#include "core/Unicode.h"
#include "language/HyphenationData.h"
#include "language/LanguageDataImport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

using Points = std::vector<std::int32_t>;

Points PointsOf(const TPatternHyphData& data, std::u16string_view word) {
  Points points{99};
  data.GetHyphenPoints(word, points);
  return points;
}

TEST(HyphenationData, PatternsAnchorsWildcardsMinimaAndCustomWords) {
  struct Case {
    const char* file;
    const char16_t* custom;
    const char16_t* word;
    Points expected;
  };
  const Case cases[] = {
      {"1ba\na1b\n", u"", u"abba", {2}},
      {"RIGHTHYPHENMIN 3\n1ba\na1b\n", u"", u"abba", {}},
      {"LEFTHYPHENMIN=1\n1ba\n", u"", u"abba", {2}},
      {"LEFTHYPHENMIN x\n1ba\na1b\n", u"", u"abba", {2}},
      {"ab1c/ab=c,1,2\n", u"", u"xabcx", {3}},
      {"# comment 1ba\n%1ba\n\nab1c\n", u"", u"xxabcx", {4}},
      // ".ab1" only at the start, "1ab." only at the end, "?" anything.
      {".ab1\n", u"", u"abxab", {2}},
      {"1ab.\n", u"", u"abxab", {3}},
      {"a?1c\n", u"", u"xazcx", {3}},
      // The highest digit wins; even weights forbid.
      {"b1c\nb2c\n", u"", u"abcd", {}},
      {"b1c\nb3c\n", u"", u"abcd", {2}},
      // Three characters never divide by patterns, but do as a custom word.
      {"a1b\nb1c\n", u"", u"abc", {}},
      {"a1b\nb1c\n", u"a-bc", u"abc", {1}},
      // A custom word without hyphens is never divided; case is ignored.
      {"1ba\na1b\n", u"abba||draught", u"ABBA", {}},
      {"", u"com-bi-na-tion", u"Combination", {3, 5, 7}},
      // With a byte-order mark the file is UTF-8, else Windows-1252.
      {"\xEF\xBB\xBF" "1\xC3\xA9" "\n", u"", u"abécd", {2}},
      {"1\xE9\n", u"", u"abécd", {2}},
  };
  for (const Case& c : cases) {
    const TPatternHyphData data(1033, c.file, c.custom);
    EXPECT_EQ(PointsOf(data, c.word), c.expected) << c.file << " / " << Utf16ToUtf8(c.word);
  }
}

TEST(HyphenationData, ManagerKeepsOneEntryPerLanguageAndStoresCustomWords) {
  testing::TTempFolder dir;
  const std::u16string path = Utf8ToUtf16((dir.Path() / "en.hyph").string());
  std::ofstream(dir.Path() / "en.hyph") << "1ba\na1b\n";
  const auto startup = TIniFile::FromBytes("[Hyphenation]\n1036=cou-cou||pas\n");
  int unsupported = 0;
  THyphDataSources sources;
  sources.patternFile = [&](std::int32_t key) { return key == 1033 ? path : std::u16string(); };
  sources.settings = [&]() -> TSettingsStorage& { return *startup; };
  sources.unsupportedLanguage = [&](std::int32_t) { ++unsupported; };
  TPatternHyphManager manager(std::move(sources));

  // Sublanguage 13 counts as US English, so both ask for one entry.
  const TLangHyphData* english = manager.DataForLang(1033);
  EXPECT_EQ(manager.DataForLang(0x3409), english);
  Points points;
  english->GetHyphenPoints(u"abba", points);
  EXPECT_EQ(points, Points{2});
  // No file: only custom words divide.
  EXPECT_FALSE(manager.DataForLang(1031)->HasPatterns());
  manager.DataForLang(0x3FF);
  manager.DataForLang(0x3FF);
  EXPECT_EQ(unsupported, 1);

  manager.LoadedData(1033).SetCustomWords({u"tab-le", u"Ap-ple"});
  TIniFile written(u"", true);
  manager.SaveSettings(written);
  const std::string text = written.FileBytes();
  EXPECT_NE(text.find("1033=Ap-ple||tab-le"), std::string::npos) << text;
  // French was never used, yet its stored words are written again.
  EXPECT_NE(text.find("1036=cou-cou||pas"), std::string::npos) << text;
}

TEST(HyphenationData, ImportKeepsMinimaAndTheSecondLevel) {
  const std::string twoLevel =
      "ISO8859-1\nLEFTHYPHENMIN 2\nRIGHTHYPHENMIN 3\nCOMPOUNDLEFTHYPHENMIN 2\n1x1\nNEXTLEVEL\n"
      "% note\n  1\xE9  \r\n";
  const auto converted = HyphFromPatternFile(twoLevel);
  ASSERT_TRUE(converted);
  EXPECT_EQ(*converted, "\xEF\xBB\xBFLEFTHYPHENMIN 2\nRIGHTHYPHENMIN 3\n1\xC3\xA9\n");
  EXPECT_FALSE(HyphFromPatternFile("KOI8-R\n1a\n"));
}

// Our points against pyphen's over the words of the corpus' oracle texts,
// with the same system pattern file and its minima.
TEST(HyphenationData, EnglishPointsEqualPyphensOverTheCorpusWords) {
  const std::filesystem::path dic = "/usr/share/hyphen/hyph_en_US.dic";
  const std::filesystem::path texts = testing::SharedDir() / "corpus" / "oracle-lo-text";
  if (!std::filesystem::exists(dic) || !std::filesystem::exists(texts) ||
      !testing::CommandOutput("python3 -c 'import pyphen'")) {
    GTEST_SKIP() << "needs hyphen-en-us, python3-pyphen and the corpus (QUILMERE_SHARED_DIR)";
  }
  std::set<std::string> words;
  const std::regex word("[A-Za-z]{4,40}");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(texts)) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path());
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator();
         ++it) {
      std::string lowered = it->str();
      for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      words.insert(lowered);
    }
  }
  ASSERT_GT(words.size(), 1000u);
  std::ifstream in(dic, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const auto hyph = HyphFromPatternFile(bytes);
  ASSERT_TRUE(hyph);
  const TPatternHyphData data(1033, *hyph, u"");
  EXPECT_EQ(data.LeftMin(), 2);
  EXPECT_EQ(data.RightMin(), 3);

  testing::TTempFolder dir;
  std::ofstream list(dir.Path() / "words.txt");
  for (const std::string& w : words) list << w << "\n";
  list.close();
  const auto theirs = testing::CommandOutput(
      "python3 -c 'import pyphen,sys\n"
      "d=pyphen.Pyphen(filename=sys.argv[1],left=2,right=3)\n"
      "for w in open(sys.argv[2]).read().split():\n"
      "  print(w, *d.positions(w))' " +
      testing::ShellQuoted(dic) + " " + testing::ShellQuoted(dir.Path() / "words.txt"));
  ASSERT_TRUE(theirs);
  std::istringstream lines(*theirs);
  std::size_t compared = 0, differing = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string w;
    fields >> w;
    Points expected;
    for (int p; fields >> p;) expected.push_back(p);
    Points ours;
    data.GetHyphenPoints(Utf8ToUtf16(w), ours);
    ++compared;
    if (ours != expected) {
      ++differing;
      ADD_FAILURE_AT(__FILE__, __LINE__) << w;
      if (differing > 10) break;
    }
  }
  EXPECT_EQ(compared, words.size());
  std::cout << "compared " << compared << " words with pyphen, " << differing << " differ\n";
}

}  // namespace
}  // namespace qm
