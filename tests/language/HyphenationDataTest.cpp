// Hyphenation data: the ".hyph" reader, the pattern algorithm, custom words,
// their storage, and agreement with pyphen over real words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "language/HyphenationData.h"
#include "language/LanguageDataImport.h"
#include "language/SpellingText.h"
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
      {"\xEF\xBB\xBF"
       "1\xC3\xA9"
       "\n",
       u"",
       u"abécd",
       {2}},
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
// with the same system pattern file and its minima. English must agree
// word for word; the other languages are measured and printed.
TEST(HyphenationData, PointsAgainstPyphenOverTheCorpusWords) {
  const std::filesystem::path texts = testing::SharedDir() / "corpus" / "oracle-lo-text";
  // The system's Python holds the Debian pyphen, whatever python3 comes first.
  std::string python;
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    if (testing::CommandOutput(std::string(candidate) + " -c 'import pyphen' 2>/dev/null")) {
      python = candidate;
      break;
    }
  }
  if (!std::filesystem::exists(texts) || python.empty()) {
    GTEST_SKIP() << "needs python3-pyphen and the corpus (QUILMERE_SHARED_DIR)";
  }
  std::set<std::string> words;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(texts)) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path());
    const std::u16string text = Utf8ToUtf16(std::string{std::istreambuf_iterator<char>(in), {}});
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && (IsUpperChar(text[i]) || IsLowerChar(text[i]))) continue;
      if (i - start >= 4 && i - start <= 40) {
        words.insert(Utf16ToUtf8(ToLower(std::u16string_view(text).substr(start, i - start))));
      }
      start = i + 1;
    }
  }
  ASSERT_GT(words.size(), 1000u);
  // English compares every word; the others a sample, to stay quick.
  testing::TTempFolder dir;
  {
    std::ofstream all(dir.Path() / "en_US.txt");
    std::ofstream sample(dir.Path() / "sample.txt");
    std::size_t n = 0;
    for (const std::string& w : words) {
      all << w << "\n";
      if (n++ % 6 == 0) sample << w << "\n";
    }
  }
  for (const char* language : {"en_US", "de_DE", "fr_FR", "es_ES"}) {
    const std::filesystem::path dic =
        std::filesystem::path("/usr/share/hyphen") / ("hyph_" + std::string(language) + ".dic");
    if (!std::filesystem::exists(dic)) {
      std::cout << language << ": no pattern file, not compared\n";
      continue;
    }
    std::ifstream in(dic, std::ios::binary);
    const auto hyph = HyphFromPatternFile(std::string{std::istreambuf_iterator<char>(in), {}});
    ASSERT_TRUE(hyph) << language;
    const bool mustAgree = std::string(language) == "en_US";
    const std::string list = mustAgree ? "en_US.txt" : "sample.txt";
    const TPatternHyphData data(1033, *hyph, u"");
    const auto theirs = testing::CommandOutput(
        python +
        " -c 'import pyphen,sys\n"
        "d=pyphen.Pyphen(filename=sys.argv[1],left=int(sys.argv[3]),right=int(sys.argv[4]))\n"
        "for w in open(sys.argv[2],encoding=\"utf-8\").read().split():\n"
        "  print(w, *d.positions(w))' " +
        testing::ShellQuoted(dic) + " " + testing::ShellQuoted(dir.Path() / list) + " " +
        std::to_string(data.LeftMin()) + " " + std::to_string(data.RightMin()));
    ASSERT_TRUE(theirs) << language;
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
      if (ours == expected) continue;
      ++differing;
      if (mustAgree && differing <= 10) ADD_FAILURE() << language << ": " << w;
      if (!mustAgree && differing <= 3) std::cout << language << " differs on " << line << "\n";
    }
    if (mustAgree) {
      EXPECT_EQ(compared, words.size());
    }
    std::cout << language << ": " << compared << " words compared with pyphen, " << differing
              << " differ\n";
  }
}

}  // namespace
}  // namespace qm
