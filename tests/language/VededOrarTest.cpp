// Word completion: the cache file (ours, the older code-page one, lying
// ones), the counting of typed words and phrases, and the ranking of the
// completions of a typed text.
#include <gtest/gtest.h>

#include <filesystem>

#include "language/LanguageIds.h"
#include "language/LexiconCodec.h"
#include "language/SpellFiles.h"
#include "language/SpellingText.h"
#include "language/SpellTestSupport.h"
#include "language/VededOrarCache.h"
#include "language/VededOrarCompletion.h"

namespace qm {
namespace {

using testing::ReadFileBytes;
using testing::TSpellFolder;
using testing::WriteFileBytes;

// Lowest byte first whatever the machine's own byte order: 0x12345678 becomes 78 56 34 12, and
// each value takes four bytes.
void AppendLe(std::string& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
}

// A cache whose header says what the test wants, whatever the stream holds.
std::string CacheBytes(std::uint32_t magic, std::uint32_t wordText, std::uint32_t wordCounts,
                       std::uint32_t phraseText, std::uint32_t phraseCounts,
                       const std::string& data) {
  std::string bytes;
  for (const std::uint32_t value : {magic, wordText, wordCounts, phraseText, phraseCounts})
    AppendLe(bytes, value);
  // Only the data is deflated. The header stays raw, so its lengths are free to disagree with what
  // the stream inflates to.
  return bytes + lexicon::Deflate(data);
}

std::string Counts(std::initializer_list<std::uint32_t> counts) {
  std::string bytes;
  for (const std::uint32_t count : counts) AppendLe(bytes, count);
  return bytes;
}

std::vector<std::u16string> Texts(const std::vector<TVededOrarEntry>& entries) {
  std::vector<std::u16string> texts;
  for (const TVededOrarEntry& entry : entries) texts.push_back(entry.text);
  return texts;
}

std::vector<std::u16string> Texts(const TVededOrarCompletions& completions) {
  std::vector<std::u16string> texts;
  for (const TVededOrarCandidate& item : completions.items) texts.push_back(item.text);
  return texts;
}

// A spellcheck folder whose spellcheckers load their caches on a thread.
class VededOrarTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallVededOrar(); }
  TSpellchecker& English() { return folder_.Spellchecker(kLangEnglishUS); }
  TSpellFolder folder_;
};

TEST_F(VededOrarTest, OurCacheReadsBackAndOtherProgramsInflateItToItsLengths) {
  TSpellchecker& english = English();
  english.vededOrarWords.Add(u"this", 3);
  english.vededOrarWords.Add(u"café", 0);
  english.vededOrarPhrases.Add(u"said this", 2);
  ASSERT_TRUE(SaveVededOrarCache(english));
  const std::string bytes =
      ReadFileBytes(std::filesystem::path(Utf16ToUtf8(VededOrarCachePath(english.SettingsPath()))));
  // Lowest byte first. The cast to an unsigned byte is needed because a char may be signed: 0xE9
  // would widen to 0xFFFFFFE9 and overwrite the higher bytes.
  const auto header = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
  };
  EXPECT_EQ(header(0), kVededOrarMagic);
  // Lengths count UTF-8 bytes and a closing NUL: 5 for the word with the two-byte é, 2 for the
  // line break, 4 for "this" and 1 make 12.
  EXPECT_EQ(header(4), std::string("caf\xC3\xA9\r\nthis").size() + 1);
  // Two counts of four bytes. With the phrase text of 10 and its count of 4, the stream inflates
  // to 12 + 8 + 10 + 4 = 34 bytes.
  EXPECT_EQ(header(8), 8u);
  EXPECT_EQ(header(12), std::string("said this").size() + 1);
  EXPECT_EQ(header(16), 4u);
  // The stream is plain zlib: another inflater gives exactly those lengths.
  const std::u16string script = folder_.Folder() + u"inflate.py";
  WriteFileBytes(std::filesystem::path(Utf16ToUtf8(script)),
                 "import sys, zlib, struct\n"
                 "b = open(sys.argv[1], 'rb').read()\n"
                 "h = struct.unpack('<5I', b[:20])\n"
                 "d = zlib.decompress(b[20:])\n"
                 "sys.exit(0 if len(d) == sum(h[1:]) and d[h[1]-1] == 0 else 1)\n");
  const std::string command = "python3 '" + Utf16ToUtf8(script) + "' '" +
                              Utf16ToUtf8(VededOrarCachePath(english.SettingsPath())) + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);

  // A new spellchecker of the same settings loads the counts on its thread.
  TSpellchecker again(folder_.Manager(), english.SettingsPath());
  ASSERT_TRUE(again.LoadSettings());
  // The counts arrive on the loader's thread, so reading them before it has finished could find
  // the lists empty.
  again.WaitForVededOrarLoader();
  // The -1 is the answer for a word that is not listed, which tells a stored count of 0 from a
  // missing entry. The case of the word does not matter.
  EXPECT_EQ(again.vededOrarWords.CountOf(u"THIS", -1), 3);
  EXPECT_EQ(again.vededOrarWords.CountOf(u"café", -1), 0);
  EXPECT_EQ(again.vededOrarPhrases.CountOf(u"said this", -1), 2);

  // With a list empty there is nothing to keep: the file goes.
  english.vededOrarPhrases.Clear();
  ASSERT_TRUE(SaveVededOrarCache(english));
  EXPECT_FALSE(SpellFileExists(VededOrarCachePath(english.SettingsPath())));
}

TEST_F(VededOrarTest, ACacheThatCannotBeWrittenLeavesTheCountsToSave) {
  TSpellchecker& english = English();
  CountVededOrarWord(english, u"house");
  CountVededOrarPhrase(english, u"the house");
  // Something that is no cache file stands where it goes, and stays.
  const std::filesystem::path cache(Utf16ToUtf8(VededOrarCachePath(english.SettingsPath())));
  std::filesystem::create_directory(cache);
  english.SaveSettings();
  // The flag has to survive the failed write, or nothing would tell the later save that these
  // counts have not reached the disk yet.
  EXPECT_TRUE(english.SettingsModified());
  EXPECT_TRUE(std::filesystem::is_directory(cache));
  std::filesystem::remove(cache);
  english.SaveSettings();
  EXPECT_FALSE(english.SettingsModified());
  EXPECT_TRUE(std::filesystem::is_regular_file(cache));
}

// Here é is the single byte 0xE9, where UTF-8 takes two. The magic in the header tells the reader
// how to decode the texts; the layout is the same.
TEST_F(VededOrarTest, TheOlderCacheReadsItsTextsInTheCodePage) {
  TSpellchecker& french = folder_.Spellchecker(kLangFrench);
  const std::string words = "caf\xE9\r\nth\xE9\xE2tre";
  const std::string phrases = "un caf\xE9";
  WriteFileBytes(std::filesystem::path(Utf16ToUtf8(VededOrarCachePath(french.SettingsPath()))),
                 CacheBytes(kVededOrarCodePageMagic, static_cast<std::uint32_t>(words.size() + 1),
                            8, static_cast<std::uint32_t>(phrases.size() + 1), 4,
                            words + '\0' + Counts({4, 1}) + phrases + '\0' + Counts({2})));
  ASSERT_TRUE(french.LoadSettings());
  french.WaitForVededOrarLoader();
  EXPECT_EQ(Texts(french.vededOrarWords.Entries()),
            (std::vector<std::u16string>{u"café", u"théâtre"}));
  // Counts go with lines by position, so the first one, 4, belongs to café. The capital É still
  // finds the entry.
  EXPECT_EQ(french.vededOrarWords.CountOf(u"CAFÉ"), 4);
  EXPECT_EQ(french.vededOrarPhrases.CountOf(u"un café"), 2);
}

TEST(VededOrarCacheTest, CachesThatLieAboutTheirContentsAreRefused) {
  // The honest contents, 27 bytes: word text at 0 to 10, its counts at 11 to 18, phrase text at 19
  // to 22, its count at 23 to 26. The cases below cut at these offsets.
  const std::string good = std::string("this\r\nthat") + '\0' + Counts({1, 2}) + "a b" + '\0' +
                           Counts({1});
  struct TCase {
    const char* name;
    std::string bytes;
  };
  // Some cases keep the total true, so that a check of the sum alone would let them pass: counts
  // of 12 + 0 or 7 + 5 bytes still add up to 27. The two huge lengths wrap in 32 bits: 0xFFFFFFF0
  // + 8 + 4 + 4 is 0. 0xFFFFFFFC is a multiple of four, so the rule of fours cannot be what
  // refuses it.
  const TCase cases[] = {
      {"header only", CacheBytes(kVededOrarMagic, 11, 8, 4, 4, "").substr(0, 20)},
      {"another magic", CacheBytes(0x12345678, 11, 8, 4, 4, good)},
      {"more counts than lines", CacheBytes(kVededOrarMagic, 11, 12, 4, 0,
                                            good.substr(0, 19) + Counts({3}) + "a b" + '\0')},
      {"fewer counts than lines", CacheBytes(kVededOrarMagic, 11, 4, 4, 4,
                                             good.substr(0, 15) + good.substr(19))},
      {"counts not in fours", CacheBytes(kVededOrarMagic, 11, 7, 4, 5, good)},
      {"a text past the limit", CacheBytes(kVededOrarMagic, 0xFFFFFFF0u, 8, 4, 4, good)},
      {"counts past the limit", CacheBytes(kVededOrarMagic, 11, 0xFFFFFFFCu, 4, 4, good)},
      {"a stream shorter than the header says", CacheBytes(kVededOrarMagic, 11, 8, 4, 40, good)},
      {"a text without its NUL", CacheBytes(kVededOrarMagic, 10, 8, 4, 4,
                                            good.substr(0, 10) + good.substr(11))},
      {"a damaged stream", CacheBytes(kVededOrarMagic, 11, 8, 4, 4, good).substr(0, 30)},
  };
  // The same contents under a true header are accepted, so the refusals below come from what each
  // case changes.
  ASSERT_TRUE(DecodeVededOrarCache(CacheBytes(kVededOrarMagic, 11, 8, 4, 4, good), nullptr));
  for (const TCase& test : cases) {
    EXPECT_FALSE(DecodeVededOrarCache(test.bytes, nullptr)) << test.name;
  }
}

TEST_F(VededOrarTest, WordsCountFromTheirSecondUseAndPhrasesFromTheirFirst) {
  TSpellchecker& english = English();
  LearnVededOrarText(english, u"He said this", 4);
  // The quote is no part of the word, so "this" counts again, but the phrase is a different one.
  // It is looked up below with a straight quote.
  LearnVededOrarText(english, u"He said \u201Cthis", 4);
  LearnVededOrarText(english, u"an", 2);  // two letters: never counted
  LearnVededOrarText(english, u"This", 4);
  // Three uses, the last one capitalised, count 0, 1, 2, while phrases begin at 1.
  EXPECT_EQ(english.vededOrarWords.CountOf(u"this", -1), 2);
  EXPECT_EQ(english.vededOrarWords.CountOf(u"an", -1), -1);
  EXPECT_EQ(english.vededOrarPhrases.CountOf(u"said this", -1), 1);
  EXPECT_EQ(english.vededOrarPhrases.CountOf(u"said \"this", -1), 1);
  EXPECT_EQ(english.vededOrarPhrases.CountOf(u"He said this", -1), 1);
  // A word that starts its paragraph is a phrase of its own.
  EXPECT_EQ(english.vededOrarPhrases.CountOf(u"this", -1), 1);
  // The first use is 0: a word typed once already completes.
  LearnVededOrarText(english, u"house", 5);
  EXPECT_EQ(english.vededOrarWords.CountOf(u"house", -1), 0);
  EXPECT_TRUE(english.SettingsModified());
}

TEST_F(VededOrarTest, CompletionsFollowTheTypedCaseAndNumber) {
  TSpellchecker& english = English();
  // "books" is not listed, so the case after "many" shows that the plural is made from "book".
  for (const char16_t* word : {u"this", u"these", u"thinking", u"book", u"house"})
    english.vededOrarWords.Add(word, 1);
  struct TCase {
    const char16_t* before;
    std::vector<std::u16string> offered;
  };
  // One typed capital gives "This", all capitals give "THIS". "these" stays out because it does
  // not start with "thi".
  const TCase cases[] = {
      {u"Thi", {u"This", u"Thinking"}},
      {u"THI", {u"THIS", u"THINKING"}},
      {u"He read thi", {u"this", u"thinking"}},
      {u"many boo", {u"book", u"books"}},
      {u"a boo", {u"book"}},
      {u"th", {}},          // two letters are not searched
      {u"end.thi", {}},     // no completion right after a period
      {u"thi ", {}},        // the caret is not after a word
      {u"zzz", {}},
  };
  for (const TCase& test : cases) {
    TVededOrarRequest request;
    request.before = test.before;
    request.language = kLangEnglishUS;
    request.minExtraLength = 1;
    const TVededOrarCompletions found = RankVededOrarCompletions(english, nullptr, request);
    std::vector<std::u16string> offered = Texts(found);
    std::sort(offered.begin(), offered.end());
    std::vector<std::u16string> expected = test.offered;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offered, expected) << Utf16ToUtf8(test.before);
    if (!found.items.empty()) {
      // The typed part has to end at the caret: for "He read thi", start and length add up to 11.
      EXPECT_EQ(found.prefixStart + found.prefixLength, request.before.size());
    }
  }
}

TEST_F(VededOrarTest, RankingWeighsContextThenCountsThenNeighbouringText) {
  TSpellchecker& english = English();
  english.vededOrarWords.Add(u"there", 9);
  english.vededOrarWords.Add(u"their", 1);
  english.vededOrarWords.Add(u"thermal", 4);
  TVededOrarRequest request;
  request.language = kLangEnglishUS;
  request.minExtraLength = 1;

  // Without any counted context the counts decide.
  request.before = u"the";
  EXPECT_EQ(Texts(RankVededOrarCompletions(english, nullptr, request)),
            (std::vector<std::u16string>{u"there", u"thermal", u"their"}));
  // "in their" typed twice outweighs nine uses of "there".
  english.vededOrarPhrases.Add(u"in their", 2);
  request.before = u"lived in the";
  EXPECT_EQ(Texts(RankVededOrarCompletions(english, nullptr, request)).front(), u"their");

  // Words of the paragraphs around the caret count for a candidate.
  request.before = u"the";
  const std::vector<std::u16string> paragraphs = {u"thermal", u"thermal springs", u"thermal"};
  // Index 0 is the caret's own paragraph. -1 gives "thermal", 1 "thermal springs" and 2 "thermal";
  // beyond these, nullopt says that there is no such paragraph.
  request.paragraph = [&](std::int32_t index) -> std::optional<std::u16string> {
    if (index == 0) return request.before;
    if (index < -1 || index > 2) return std::nullopt;
    return paragraphs[static_cast<std::size_t>(index < 0 ? 0 : index)];
  };
  EXPECT_EQ(Texts(RankVededOrarCompletions(english, nullptr, request)).front(), u"thermal");

  // Forms of one word follow each other, whatever their scores.
  request.paragraph = nullptr;
  english.vededOrarWords.Add(u"therein", 2);
  // By count alone the order would be there 9, thermal 4, therein 2, their 1. As a form of the
  // leading word, "therein" moves up to second place.
  request.wordForms = [](std::u16string_view word) {
    return EqualNoCase(word, u"there") || EqualNoCase(word, u"therein")
               ? std::vector<std::u16string>{u"there", u"therein"}
               : std::vector<std::u16string>{};
  };
  EXPECT_EQ(Texts(RankVededOrarCompletions(english, nullptr, request)),
            (std::vector<std::u16string>{u"there", u"therein", u"thermal", u"their"}));
  request.wordForms = nullptr;

  // A completion must be longer than the typed text by the minimum.
  request.minExtraLength = 3;
  EXPECT_EQ(Texts(RankVededOrarCompletions(english, nullptr, request)),
            (std::vector<std::u16string>{u"thermal", u"therein"}));
}

TEST_F(VededOrarTest, TheOtherEnglishVariantAddsWhatThisOneSpells) {
  TSpellchecker& us = English();
  TSpellchecker& uk = folder_.Spellchecker(kLangEnglishUK);
  us.vededOrarWords.Add(u"color", 1);
  // The highest count of the three, so "colour" would stand first if it were let through.
  uk.vededOrarWords.Add(u"colour", 5);
  uk.vededOrarWords.Add(u"colonel", 2);
  TVededOrarRequest request;
  request.before = u"col";
  request.language = kLangEnglishUS;
  request.minExtraLength = 1;
  // "colour" is no American spelling: only "colonel" joins.
  EXPECT_EQ(Texts(RankVededOrarCompletions(us, &uk, request)),
            (std::vector<std::u16string>{u"colonel", u"color"}));
}

}  // namespace
}  // namespace qm
