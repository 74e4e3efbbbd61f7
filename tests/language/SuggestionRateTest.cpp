// Measured against real lists: the engine spellchecker agrees with the
// hunspell program, and our suggestions find the corrections of a list of
// common misspellings about as often as Hunspell does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>

#include "core/text/CodePages.h"
#include "language/LexiconCodec.h"
#include "language/SpellEngine.h"
#include "language/SpellTestSupport.h"
#include "language/SpellingText.h"
#include "support/ExternalTools.h"

namespace qm {
namespace {

using testing::TSpellFolder;

bool UnderSanitizers() { return std::getenv("QUILMERE_SANITIZER_RUN") != nullptr; }
bool FullRun() { return std::getenv("QUILMERE_FULL_SPELL_RATES") != nullptr; }

// A spellchecker that hands its words to Hunspell's US English dictionary.
void WriteEngineSpellchecker(TSpellFolder& folder) {
  testing::WriteFileBytes(folder.File("Hunspell.asc"),
                          SpellcheckerSettingsText(1033, true, {u"en_US.dic"}));
}

std::string Percent(std::size_t part, std::size_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%",
                whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
  return text;
}

TEST(SpellingPeersTest, EngineSpellcheckerAgreesWithTheHunspellProgram) {
  const std::vector<std::string> american = testing::ReadLines(testing::kAmericanWords);
  const auto pairs = testing::CodespellPairs();
  if (american.empty() || pairs.empty() ||
      !std::filesystem::exists("/usr/share/hunspell/en_US.dic") ||
      !testing::HaveCommand("hunspell")) {
    GTEST_SKIP() << "needs wamerican, codespell, hunspell and hunspell-en-us";
  }
  std::vector<std::string> words = american;
  for (const auto& pair : pairs) words.push_back(pair.first);
  if (UnderSanitizers()) words.resize(words.size() / 10);

  TSpellFolder folder(false, u"/usr/share/hunspell/");
  WriteEngineSpellchecker(folder);
  std::string input;
  for (const std::string& word : words) input += word + "\n";
  testing::WriteFileBytes(folder.File("words.txt"), input);
  const std::string command = "LC_ALL=C.UTF-8 hunspell -d /usr/share/hunspell/en_US -l < '" +
                              folder.File("words.txt").string() + "'";
  const std::optional<std::string> output = testing::CommandOutput(command);
  ASSERT_TRUE(output) << command;
  std::set<std::string> rejected;
  for (std::size_t at = 0; at < output->size();) {
    const std::size_t end = std::min(output->find('\n', at), output->size());
    if (end > at) rejected.insert(output->substr(at, end - at));
    at = end + 1;
  }

  TSpellchecker& engine = folder.Spellchecker(1033);
  ASSERT_TRUE(engine.UsesEngine());
  std::size_t disagree = 0;
  std::string examples;
  for (const std::string& word : words) {
    const bool ours = engine.CheckWord(Utf8ToUtf16(word), false, nullptr, 1033) == kSpellMisspelt;
    if (ours == (rejected.count(word) > 0)) continue;
    if (++disagree <= 20) examples += word + (ours ? " (ours: misspelt) " : " (ours: correct) ");
  }
  std::printf(
      "engine spellchecker and hunspell -l over %zu words: %zu disagree (%s); rejected by "
      "hunspell: %zu\n",
      words.size(), disagree, Percent(disagree, words.size()).c_str(), rejected.size());
  // Our rules around the engine (contraction endings, Roman numerals, words
  // of digits) accept a few words more; nothing else may differ.
  EXPECT_LT(disagree * 1000, words.size() * 5) << examples;
}

struct TRates {
  std::size_t words = 0;
  std::size_t first = 0;
  std::size_t inSix = 0;
  std::vector<std::string> misses;
  void Count(const std::string& misspelling, const std::string& correction,
             const TSuggestions& list) {
    ++words;
    const auto at = std::find(list.begin(), list.end(), Utf8ToUtf16(correction));
    if (at == list.begin() && !list.empty()) ++first;
    if (at != list.end() && at - list.begin() < 6) {
      ++inSix;
    } else {
      misses.push_back(misspelling + "->" + correction);
    }
  }
  std::string Text() const {
    return "top-1 " + Percent(first, words) + ", top-6 " + Percent(inSix, words) + " of " +
           std::to_string(words);
  }
};

TEST(SuggestionRateTest, CorrectionsOfCommonMisspellingsAreSuggested) {
  auto pairs = testing::CodespellPairs();
  if (pairs.empty()) GTEST_SKIP() << "needs wamerican and codespell";
  // Every third entry keeps the suite quick; the whole list on request.
  if (!FullRun()) {
    std::vector<std::pair<std::string, std::string>> sample;
    for (std::size_t i = 0; i < pairs.size(); i += UnderSanitizers() ? 30 : 3)
      sample.push_back(pairs[i]);
    pairs = sample;
  }
  TSpellFolder folder;
  TSpellchecker& ours = folder.Spellchecker(1033);
  TRates ourRates;
  TSuggestions list;
  for (const auto& [misspelling, correction] : pairs) {
    ours.CheckWord(Utf8ToUtf16(misspelling), false, &list, 1033);
    ourRates.Count(misspelling, correction, list);
  }
  std::ofstream misses("spelling-suggestion-misses.txt");
  for (const std::string& miss : ourRates.misses) misses << miss << "\n";
  std::printf("our lexicons: %s (misses in %s/spelling-suggestion-misses.txt)\n",
              ourRates.Text().c_str(), std::filesystem::current_path().c_str());
  EXPECT_GE(ourRates.inSix * 100, ourRates.words * 75);

  // Hunspell alone and behind our spellchecker, on a sample unless asked
  // for the whole list: its suggestions take milliseconds a word.
  if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic"))
    GTEST_SKIP() << "needs hunspell-en-us";
  const std::size_t step = FullRun() ? 1 : 300;
  const auto hunspell = TSpellEngine::Open(u"/usr/share/hunspell/en_US.dic");
  ASSERT_TRUE(hunspell);
  TSpellFolder engineFolder(false, u"/usr/share/hunspell/");
  WriteEngineSpellchecker(engineFolder);
  TSpellchecker& engine = engineFolder.Spellchecker(1033);
  TRates hunspellRates;
  TRates engineRates;
  for (std::size_t i = 0; i < pairs.size(); i += step) {
    const auto& [misspelling, correction] = pairs[i];
    list.clear();
    hunspell->Suggest(Utf8ToUtf16(misspelling), list);
    hunspellRates.Count(misspelling, correction, list);
    engine.CheckWord(Utf8ToUtf16(misspelling), false, &list, 1033);
    engineRates.Count(misspelling, correction, list);
  }
  std::printf("hunspell alone: %s; engine spellchecker: %s\n", hunspellRates.Text().c_str(),
              engineRates.Text().c_str());
  EXPECT_GE(engineRates.inSix * 100, engineRates.words * 75);
}

// Stored in a lexicon as known misspellings, the corrections come first:
// after the word's own case variants ("Chanel" for "chanel"), which lead
// every list. A misspelling whose stem before an apostrophe ending is a
// word ("cant'", "get's") is correct by the contraction rule, as is one the
// lexicons hold in lower case ("Caesarian"); one whose stem is not a word
// ("didnt'") keeps its stored correction.
TEST(SuggestionRateTest, StoredMisspellingsOfferTheirCorrectionFirst) {
  auto pairs = testing::CodespellPairs();
  if (pairs.empty()) GTEST_SKIP() << "needs wamerican and codespell";
  const auto to1252 = [](const std::string& text) -> std::optional<std::string> {
    std::string bytes;
    for (const char16_t c : Utf8ToUtf16(text)) {
      const int byte = EncodeSingleByteChar(c, 1252);
      if (byte <= 0) return std::nullopt;
      bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
  };
  std::vector<std::string> entries;
  std::vector<std::pair<std::string, std::string>> stored;
  for (const auto& [misspelling, correction] : pairs) {
    const auto word = to1252(misspelling);
    const auto fix = to1252(correction);
    // A Cyrillic look-alike letter has no byte; lookups turn every
    // apostrophe into ', so an entry written with ` is never met.
    if (!word || !fix || misspelling.find('`') != std::string::npos) continue;
    entries.push_back(*word + "\t" + *fix);
    stored.emplace_back(misspelling, correction);
  }
  const auto file = lexicon::WriteZlx(entries, true);
  ASSERT_TRUE(file);
  TSpellFolder folder;
  testing::WriteFileBytes(folder.File("slips.zlx"), *file);
  TSpellchecker& us = folder.Spellchecker(1033);
  us.AddLexiconFile(folder.Folder() + u"slips.zlx", 0);
  std::size_t checked = 0;
  std::size_t first = 0;
  std::size_t afterCaseVariants = 0;
  std::size_t contractions = 0;
  std::string wrong;
  TSuggestions list;
  const std::size_t step = FullRun() ? 1 : (UnderSanitizers() ? 30 : 3);
  for (std::size_t i = 0; i < stored.size(); i += step) {
    const std::u16string misspelling = Utf8ToUtf16(stored[i].first);
    const std::u16string correction = Utf8ToUtf16(stored[i].second);
    ++checked;
    if (us.CheckWord(misspelling, false, &list, 1033) == kSpellCorrect) {
      ++contractions;
      continue;
    }
    std::size_t at = 0;
    while (at < list.size() && EqualNoCase(list[at], misspelling)) ++at;
    if (at < list.size() && list[at] == correction) {
      ++(at == 0 ? first : afterCaseVariants);
    } else if (wrong.size() < 400) {
      wrong += stored[i].first + " ";
    }
  }
  std::printf(
      "stored misspellings: of %zu, correction first for %zu, after the case variants for %zu, "
      "correct by our rules %zu\n",
      checked, first, afterCaseVariants, contractions);
  EXPECT_EQ(first + afterCaseVariants + contractions, checked) << wrong;
}

}  // namespace
}  // namespace qm
