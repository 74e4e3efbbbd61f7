// The thesaurus: loading ".thes" files, lookups, and the window's content
// (similar words, definitions with links, history).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/text/Unicode.h"
#include "language/LanguageDataImport.h"
#include "language/Thesaurus.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempHome.h"

namespace qm {
namespace {

const std::string kBom = "\xEF\xBB\xBF";

const std::string kSmall = kBom +
                           "happy|2\r\n(adj)|glad|felicitous (similar term)\r\n"
                           "(adj)|content|well-chosen\r\n\r\n"
                           "glad|1\n(adj)|happy| cheerful \n"
                           "Content|1\r(noun)|happy\r"
                           "hap|1\n(noun)|luck\n";

std::u16string Plain(const TThesParagraph& paragraph) {
  std::u16string text;
  for (const TThesSpan& span : paragraph) {
    text += span.link.empty() ? span.text : u"[" + span.text + u"]";
  }
  return text;
}

TEST(Thesaurus, LoadsEntriesSortedWithoutRegardToCase) {
  TThesData data;
  ASSERT_TRUE(data.Load(kSmall));
  ASSERT_EQ(data.Count(), 4u);
  EXPECT_EQ(data.Word(0), u"Content");
  EXPECT_EQ(data.Find(u"CONTENT"), 0);
  EXPECT_EQ(data.Find(u"sad"), -1);
  EXPECT_EQ(data.Block(static_cast<std::size_t>(data.Find(u"happy"))),
            u"(adj)|glad|felicitous (similar term)\r\n(adj)|content|well-chosen");
  EXPECT_EQ(data.Block(static_cast<std::size_t>(data.Find(u"content"))), u"(noun)|happy");
}

TEST(Thesaurus, FaultyFilesFailButKeepWhatWasReadInOrder) {
  struct Case {
    std::string bytes;
    std::size_t entries;
  };
  const Case cases[] = {
      {"zz|1\n(noun)|a\n", 0},                                 // no byte-order mark
      {kBom + "zz|1\n(noun)|a\nyy|0\n(noun)|b\n", 1},          // count 0
      {kBom + "zz|1\n(noun)|a\nbb|1\n(noun)|b\nno bar\n", 2},  // no vertical bar
      {kBom + "zz|x\n", 0},
      {kBom + "|1\n(noun)|a\n", 0},
  };
  for (const Case& c : cases) {
    TThesData data;
    EXPECT_FALSE(data.Load(c.bytes)) << c.bytes;
    EXPECT_EQ(data.Count(), c.entries) << c.bytes;
    // What was read before the fault is still found.
    if (c.entries == 2) {
      EXPECT_GE(data.Find(u"bb"), 0);
    }
  }
  TThesData tiny;
  EXPECT_TRUE(tiny.Load("ab"));
  EXPECT_EQ(tiny.Count(), 0u);
}

TEST(Thesaurus, DefinitionsLinkEntriesAndHistoryGoesBack) {
  TThesData data;
  ASSERT_TRUE(data.Load(kSmall));
  TThesBrowser browser(data, u"happy");
  EXPECT_FALSE(browser.CanInsert());
  auto definitions = browser.Definitions();
  ASSERT_EQ(definitions.size(), 2u);
  EXPECT_TRUE(definitions[0][0].emphasis);
  EXPECT_EQ(Plain(definitions[0]), u"1. (adj) [glad], felicitous (similar term)");
  EXPECT_EQ(Plain(definitions[1]), u"2. (adj) [content], well-chosen");

  browser.Follow(u"glad");
  definitions = browser.Definitions();
  ASSERT_EQ(definitions.size(), 2u);
  EXPECT_EQ(Plain(definitions[0]), u"[<-- Go back]");
  // The word shown is no link to itself; spaces around a synonym stay.
  EXPECT_EQ(Plain(definitions[1]), u"(adj) [happy],  cheerful ");
  browser.Follow(u"happy");
  browser.Follow(u"content");
  EXPECT_TRUE(browser.CanInsert());
  EXPECT_EQ(browser.Replacement(), u"content");
  browser.Follow(kThesGoBackLink);
  EXPECT_EQ(browser.CurrentWord(), u"happy");
  browser.Follow(kThesGoBackLink);
  EXPECT_EQ(browser.CurrentWord(), u"glad");
  browser.Follow(kThesGoBackLink);
  EXPECT_EQ(browser.CurrentWord(), u"happy");
  EXPECT_TRUE(browser.History().empty());

  browser.Type(u"");
  EXPECT_EQ(Plain(browser.Definitions()[0]), u"Specify text to lookup.");
}

TEST(Thesaurus, UnknownWordsListEntriesThatBeginAlike) {
  TThesData data;
  ASSERT_TRUE(data.Load(kSmall));
  TThesBrowser browser(data, u"hapless");
  EXPECT_EQ(Plain(browser.Definitions()[0]), u"No definitions for \"hapless\".");
  // "hapless", "hapl" and "hap" are tried in turn; "hap" lists both.
  browser.Type(u"hapl");
  EXPECT_EQ(browser.SimilarWords(), (std::vector<std::u16string>{u"hap", u"happy"}));
  browser.Type(u"xyz");
  EXPECT_TRUE(browser.SimilarWords().empty());
}

// Every word of the system thesaurus' index is found after the import, with
// the lines that stand at its offset in the data file.
TEST(Thesaurus, LanguageWithoutThesaurusIsToldAndAMissingFileOfferedOnce) {
  testing::TScriptedUserInterfaceScope ui;
  EXPECT_EQ(ThesaurusOfLanguage(1041), nullptr);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text,
            "Sorry, but the thesaurus tool is not yet available for language Japanese (Japan).");
  EXPECT_EQ(ui->asked[0].kind, TMsgKind::kWarning);

  testing::TTempHome home;
  std::vector<std::int32_t> offered;
  SetThesaurusDownloadOffer([&](std::int32_t language) { offered.push_back(language); });
  EXPECT_EQ(ThesaurusOfLanguage(1033), nullptr);
  EXPECT_EQ(offered, std::vector<std::int32_t>{1033});
  // An offer that installs the file: the second look finds it.
  SetThesaurusDownloadOffer([&](std::int32_t language) {
    offered.push_back(language);
    const std::filesystem::path path = Utf16ToUtf8(GetThesaurusFileName(language));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << kSmall;
  });
  const TThesData* data = ThesaurusOfLanguage(2057);
  SetThesaurusDownloadOffer({});
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Count(), 4u);
  EXPECT_EQ(offered, (std::vector<std::int32_t>{1033, 2057}));
  EXPECT_EQ(ui->asked.size(), 1u);
}

TEST(Thesaurus, ImportedEnglishThesaurusAgreesWithItsIndex) {
  const std::filesystem::path dat = "/usr/share/mythes/th_en_US_v2.dat";
  const std::filesystem::path idx = "/usr/share/mythes/th_en_US_v2.idx";
  if (!std::filesystem::exists(dat) || !std::filesystem::exists(idx)) {
    GTEST_SKIP() << "needs mythes-en-us";
  }
  std::ifstream datIn(dat, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(datIn), {}};
  const auto thes = ThesFromThesaurusData(bytes);
  ASSERT_TRUE(thes);
  TThesData data;
  ASSERT_TRUE(data.Load(*thes));
  std::ifstream index(idx);
  std::string line;
  std::getline(index, line);  // encoding
  std::getline(index, line);  // count
  // Under the sanitizers a sample of the index shows the same agreement.
  const std::size_t step = std::getenv("QUILMERE_SANITIZER_RUN") ? 50 : 1;
  std::size_t checked = 0, seen = 0;
  while (std::getline(index, line)) {
    if (seen++ % step != 0) continue;
    const std::size_t bar = line.rfind('|');
    ASSERT_NE(bar, std::string::npos);
    const std::string word = line.substr(0, bar);
    const std::size_t offset = std::stoul(line.substr(bar + 1));
    const std::int64_t found = data.Find(Utf8ToUtf16(word));
    ASSERT_GE(found, 0) << word;
    // The header at the offset, then its count of meaning lines.
    const std::size_t headerEnd = bytes.find('\n', offset);
    const std::string header = bytes.substr(offset, headerEnd - offset);
    const std::size_t count = std::stoul(header.substr(header.rfind('|') + 1));
    std::size_t end = headerEnd;
    for (std::size_t i = 0; i < count; ++i) end = bytes.find('\n', end + 1);
    const std::string block = bytes.substr(headerEnd + 1, end - headerEnd - 1);
    // Entries that differ only in case share a lowered key: any of them may
    // be the one found, so compare with the one whose word is this one.
    std::size_t at = static_cast<std::size_t>(found);
    while (at < data.Count() && Utf16ToUtf8(data.Word(at)) != word) ++at;
    ASSERT_LT(at, data.Count()) << word;
    ASSERT_EQ(Utf16ToUtf8(data.Block(at)), block) << word;
    ++checked;
  }
  EXPECT_GT(checked, 100000u / step);
}

}  // namespace
}  // namespace qm
