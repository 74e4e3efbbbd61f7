// Hyphenation data of a language (Liang patterns read from a ".hyph" file
// beside its spellchecker, the two minimum part lengths, the user's custom
// words) and the process-wide manager that loads it on first use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "layout/Hyphenation.h"

namespace qm {

class TSettingsStorage;

inline constexpr std::string_view kHyphenationSection = "Hyphenation";

class TPatternHyphData final : public TLangHyphData {
 public:
  // `hyphFile` holds the bytes of a ".hyph" file (empty: no patterns);
  // `storedCustomWords` the custom words as stored, joined with "||".
  TPatternHyphData(std::int32_t key, std::string_view hyphFile,
                   std::u16string_view storedCustomWords);

  std::int32_t Key() const { return key_; }
  std::int32_t LeftMin() const { return leftMin_; }
  std::int32_t RightMin() const { return rightMin_; }
  std::size_t PatternCount() const { return patterns_.size(); }

  bool HasPatterns() const override;
  // Replaces the list: each point is the number of characters before a hyphen.
  void GetHyphenPoints(std::u16string_view word, std::vector<std::int32_t>& points) const override;

  // The custom words in their sorted order, hyphens marking the division
  // points; a word without a hyphen is never divided.
  const std::vector<std::u16string>& CustomWords() const { return customWords_; }
  void SetCustomWords(const std::vector<std::u16string>& words);
  // The custom words as the settings store them.
  std::u16string StoredCustomWords() const;

 private:
  void ReadPatterns(std::u16string_view text);
  void AddPattern(std::u16string line);
  void PatternPoints(std::u16string_view lowered, std::vector<std::int32_t>& points) const;
  void RaiseWeights(std::size_t pattern, std::u16string_view framed, std::size_t position,
                    std::vector<std::uint8_t>& weights) const;

  std::int32_t key_;
  std::int32_t leftMin_ = 2;
  std::int32_t rightMin_ = 2;
  std::vector<std::u16string> patterns_;
  std::vector<std::u16string> letters_;
  // Patterns by their letters, looked up for every piece of the word;
  // patterns with "?" are tried at every place.
  std::unordered_map<std::u16string, std::vector<std::size_t>> byLetters_;
  std::size_t longestLetters_ = 0;
  std::vector<std::size_t> wildcards_;
  std::vector<std::u16string> customKeys_;
  std::vector<std::u16string> customWords_;
};

// Where the manager finds a language's file and what it tells the user.
struct THyphDataSources {
  // The ".hyph" path of the normalised language, empty when it has none
  // (the language is then noted as missing).
  std::function<std::u16string(std::int32_t key)> patternFile;
  // Says once that the language is not covered at all.
  std::function<void(std::int32_t language)> unsupportedLanguage;
  // The settings read at start-up, for the custom words.
  std::function<TSettingsStorage&()> settings;
};

class TPatternHyphManager final : public THyphManager {
 public:
  explicit TPatternHyphManager(THyphDataSources sources);
  // Never null: a language without a file gets data with only custom words.
  const TLangHyphData* DataForLang(std::int32_t language) override;
  TPatternHyphData& LoadedData(std::int32_t language);
  // Writes the custom words of every language that has some, also of those
  // not used since start-up that the settings hold.
  void SaveSettings(TSettingsStorage& file);

 private:
  THyphDataSources sources_;
  std::vector<std::unique_ptr<TPatternHyphData>> entries_;
  bool quiet_ = false;
};

// The program's manager over the spellcheck folder, installed as the line
// breaker's manager on first use.
TPatternHyphManager& GetPatternHyphManager();
// How the program's manager tells the user that a language is not covered.
// Empty (the default): it says nothing.
void SetUnsupportedHyphenationReport(std::function<void(std::int32_t language)> report);

}  // namespace qm
