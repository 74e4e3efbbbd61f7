// Hyphenation data: the ".hyph" reader, Liang's pattern algorithm, custom
// words and the manager that loads a language's data on first use.
#include "language/HyphenationData.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/text/AsciiText.h"
#include "core/text/CodePages.h"
#include "core/text/NumberText.h"
#include "core/settings/Settings.h"
#include "core/ProgramState.h"
#include "core/text/Unicode.h"
#include "language/LanguageIds.h"
#include "language/SpellFiles.h"
#include "language/SpellcheckManager.h"
#include "language/SpellingText.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

constexpr std::int32_t kDefaultMinimum = 2;

std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  // The loop runs one step past the text so that a last line without a break is taken too. CR, LF
  // and the pair CR LF each end one line.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The number after "LEFTHYPHENMIN" and one separator; 2 when unreadable.
std::int32_t HeaderNumber(std::u16string_view rest) {
  if (rest.empty()) return kDefaultMinimum;
  // Whatever follows the keyword is taken as the separator: "LEFTHYPHENMIN 3" gives 3, while
  // "LEFTHYPHENMIN3" loses its digit and gives 2.
  rest.remove_prefix(1);
  std::string digits;
  for (char16_t c : rest) {
    if (c < u'0' || c > u'9') break;
    digits.push_back(static_cast<char>(c));
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return kDefaultMinimum;
  }
  return value;
}

std::u16string WithoutHyphens(std::u16string_view word) {
  std::u16string key;
  for (char16_t c : word) {
    if (c != u'-') key.push_back(c);
  }
  return key;
}

// Sorting and lookup of the custom keys must use this same order, or the binary search would miss
// words.
bool LessNoCase(const std::u16string& a, const std::u16string& b) {
  return CompareNoCase(a, b) < 0;
}

}  // namespace

TPatternHyphData::TPatternHyphData(std::int32_t key, std::string_view hyphFile,
                                   std::u16string_view storedCustomWords)
    : key_(key) {
  if (!hyphFile.empty()) {
    ReadPatterns(hyphFile.starts_with(kUtf8Bom) ? Utf8ToUtf16(hyphFile.substr(kUtf8Bom.size()))
                                                : DecodeWindows1252(hyphFile));
  }
  SetCustomWords(SplitBarList(storedCustomWords));
}

void TPatternHyphData::ReadPatterns(std::u16string_view text) {
  std::vector<std::u16string> lines = SplitLines(text);
  // The minimums are looked for in the first two lines only, in either order; further down the
  // same words would be taken as a pattern.
  for (std::size_t i = 0; i < std::min<std::size_t>(2, lines.size()); ++i) {
    std::u16string_view line = lines[i];
    for (auto [keyword, minimum] :
         {std::pair{std::u16string_view(u"LEFTHYPHENMIN"), &leftMin_},
          std::pair{std::u16string_view(u"RIGHTHYPHENMIN"), &rightMin_}}) {
      if (!line.starts_with(keyword)) continue;
      *minimum = HeaderNumber(line.substr(keyword.size()));
      lines[i].clear();
      break;
    }
  }
  patterns_.reserve(lines.size());
  letters_.reserve(lines.size());
  for (std::u16string& line : lines) AddPattern(std::move(line));
}

// Strips a line to its pattern and files it by its letters: ".hy3ph" is kept as it is and indexed
// under ".hyph". Comment lines and whatever follows a slash are removed.
void TPatternHyphData::AddPattern(std::u16string line) {
  if (line.starts_with(u'#') || line.starts_with(u'%')) line.clear();
  if (const std::size_t slash = line.find(u'/'); slash != std::u16string::npos) line.resize(slash);
  std::u16string letters;
  for (char16_t c : line) {
    if (!IsAsciiDigit(c)) letters.push_back(c);
  }
  // patterns_ and letters_ share this index, so both get an entry even for an empty line. Empty
  // letters are left out of both lookups, which RaiseWeights relies on when it reads the first and
  // last letter.
  const std::size_t index = patterns_.size();
  if (letters.find(u'?') != std::u16string::npos) {
    wildcards_.push_back(index);
  } else if (!letters.empty()) {
    byLetters_[letters].push_back(index);
    longestLetters_ = std::max(longestLetters_, letters.size());
  }
  patterns_.push_back(std::move(line));
  letters_.push_back(std::move(letters));
}

bool TPatternHyphData::HasPatterns() const { return !patterns_.empty() || !customWords_.empty(); }

// Keys are the words without hyphens, kept index by index beside the words. The sort is stable and
// duplicates stay, so of "re-cord" and "rec-ord" the one given first is the one a lookup finds.
void TPatternHyphData::SetCustomWords(const std::vector<std::u16string>& words) {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  for (const std::u16string& word : words) {
    if (!word.empty()) pairs.emplace_back(WithoutHyphens(word), word);
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
  customKeys_.clear();
  customWords_.clear();
  for (auto& [key, word] : pairs) {
    customKeys_.push_back(std::move(key));
    customWords_.push_back(std::move(word));
  }
}

std::u16string TPatternHyphData::StoredCustomWords() const {
  std::u16string stored;
  for (const std::u16string& word : customWords_) {
    if (!stored.empty()) stored += u"||";
    stored += word;
  }
  return stored;
}

// A custom word decides alone: neither the patterns nor the minimum lengths apply to it.
// "hy-phen-ation" gives 2 and 6.
void TPatternHyphData::GetHyphenPoints(std::u16string_view word,
                                       std::vector<std::int32_t>& points) const {
  points.clear();
  const std::u16string lowered = ToLower(word);
  const auto custom = std::lower_bound(customKeys_.begin(), customKeys_.end(), lowered, LessNoCase);
  if (custom != customKeys_.end() && CompareNoCase(*custom, lowered) == 0) {
    std::int32_t count = 0;
    for (char16_t c : customWords_[static_cast<std::size_t>(custom - customKeys_.begin())]) {
      if (c != u'-') {
        ++count;
      } else if (points.empty() || points.back() != count) {
        points.push_back(count);
      }
    }
    return;
  }
  PatternPoints(lowered, points);
}

// The word is framed with dots, every matching pattern raises the weights of the gaps it has
// digits for, and an odd final weight allows a division there.
void TPatternHyphData::PatternPoints(std::u16string_view lowered,
                                     std::vector<std::int32_t>& points) const {
  const auto n = static_cast<std::int64_t>(lowered.size());
  // Added in 64 bits, because the minimums read from the file have no upper limit and their sum
  // could overflow.
  if (n < std::int64_t{leftMin_} + rightMin_ || patterns_.empty()) return;
  std::u16string framed;
  framed.reserve(lowered.size() + 2);
  framed.push_back(u'.');
  framed.append(lowered);
  framed.push_back(u'.');
  // weights[j] belongs to the gap before framed character j.
  std::vector<std::uint8_t> weights(framed.size() + 1, 0);
  std::u16string piece;
  for (std::size_t position = 0; position < framed.size(); ++position) {
    const std::size_t longest = std::min(longestLetters_, framed.size() - position);
    for (std::size_t length = 1; length <= longest; ++length) {
      piece.assign(framed, position, length);
      const auto found = byLetters_.find(piece);
      if (found == byLetters_.end()) continue;
      for (std::size_t pattern : found->second) RaiseWeights(pattern, framed, position, weights);
    }
    for (std::size_t pattern : wildcards_) RaiseWeights(pattern, framed, position, weights);
  }
  const std::int64_t last = n + 1 - rightMin_;
  // Gap k has k - 1 letters of the word before it and n - k + 1 behind it. With 11 letters and
  // both minimums 2, k runs from 3 to 10 and can give points from 2 to 9. The lower bound of 2
  // keeps a letter in front when the file sets a minimum of 0.
  for (std::int64_t k = std::max<std::int64_t>(leftMin_ + 1, 2); k <= last; ++k) {
    // The highest digit wins, so a 2 from one pattern cancels a 1 from another, and a 3 from a
    // third restores the division.
    if (weights[static_cast<std::size_t>(k)] % 2 == 1)
      points.push_back(static_cast<std::int32_t>(k - 1));
  }
}

void TPatternHyphData::RaiseWeights(std::size_t pattern, std::u16string_view framed,
                                    std::size_t position,
                                    std::vector<std::uint8_t>& weights) const {
  const std::u16string& letters = letters_[pattern];
  const std::size_t size = letters.size();
  // The size is compared first: the unsigned subtraction would wrap for a pattern longer than the
  // framed word.
  if (size > framed.size() || position > framed.size() - size) return;
  const bool startAnchored = letters.front() == u'.';
  // A pattern with dots at both ends counts as anchored at the start; the letter comparison below
  // then requires its closing dot to meet a dot too.
  const bool endAnchored = !startAnchored && letters.back() == u'.';
  if (startAnchored && position != 0) return;
  if (endAnchored && position != framed.size() - size) return;
  // Unanchored patterns never cover the leading dot.
  if (!startAnchored && !endAnchored && position == 0) return;
  for (std::size_t i = 0; i < size; ++i) {
    if (letters[i] != u'?' && letters[i] != framed[position + i]) return;
  }
  // Each digit belongs to the gap before the next letter. "hy3ph" at position 1 of the framed word
  // has met 2 letters when it reaches the 3, so weights[3] is raised, which stands for a division
  // after 2 letters.
  std::size_t met = 0;
  for (char16_t c : patterns_[pattern]) {
    if (!IsAsciiDigit(c)) {
      ++met;
      continue;
    }
    std::uint8_t& weight = weights[position + met];
    weight = std::max(weight, static_cast<std::uint8_t>(c - u'0'));
  }
}

TPatternHyphManager::TPatternHyphManager(THyphDataSources sources) : sources_(std::move(sources)) {}

const TLangHyphData* TPatternHyphManager::DataForLang(std::int32_t language) {
  return &LoadedData(language);
}

// An entry is made once per normalised language and kept, even with no patterns at all, so the
// unsupported-language report is not repeated and a file that appears later is not read. The
// entries are held by pointer, so returned references survive growth of the list.
TPatternHyphData& TPatternHyphManager::LoadedData(std::int32_t language) {
  const std::int32_t key = NormalizeLangId(language);
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if ((*entry)->Key() == key) return **entry;
  }
  std::string patterns;
  if (DownloadableLanguageIndex(key) < 0) {
    if (!quiet_ && sources_.unsupportedLanguage) sources_.unsupportedLanguage(language);
  } else if (sources_.patternFile) {
    const std::u16string path = sources_.patternFile(key);
    if (!path.empty() && !ReadSpellFile(path, limits::kMaxHyphFileBytes, patterns)) {
      patterns.clear();
    }
  }
  std::u16string custom;
  if (sources_.settings) {
    TSettingsStorage& settings = sources_.settings();
    settings.OpenSection(kHyphenationSection);
    custom = settings.ReadWideString(std::to_string(key));
  }
  entries_.push_back(std::make_unique<TPatternHyphData>(key, patterns, custom));
  return *entries_.back();
}

void TPatternHyphManager::SaveSettings(TSettingsStorage& file) {
  if (sources_.settings) {
    quiet_ = true;
    for (std::int32_t primary = 0; primary <= 146; ++primary) {
      std::int32_t lastSub = 1;
      if (primary == 9 || primary == 20 || primary == 22 || primary == 60) lastSub = 2;
      if (primary == 26) lastSub = 3;
      for (std::int32_t sub = 1; sub <= lastSub; ++sub) {
        // The key puts the sub number above the low ten bits: primary 9 with sub 2 gives 9 + 2048
        // = 2057.
        const std::int32_t key = primary | (sub << 10);
        TSettingsStorage& settings = sources_.settings();
        settings.OpenSection(kHyphenationSection);
        // A language already loaded is returned as it stands, so custom words changed in memory
        // are not replaced by the stored ones.
        if (!settings.ReadString(std::to_string(key), "").empty()) LoadedData(key);
      }
    }
    quiet_ = false;
  }
  file.OpenSection(kHyphenationSection);
  for (const auto& entry : entries_) {
    if (!entry->CustomWords().empty()) {
      file.WriteWideString(std::to_string(entry->Key()), entry->StoredCustomWords());
    }
  }
}

namespace {

// The program's hyphenation, installed for layout while it lives.
struct TProgramHyphenation {
  std::unique_ptr<TPatternHyphManager> manager;
  ~TProgramHyphenation() {
    // The installed pointer does not own the manager, so it must be cleared before the manager
    // dies; a different manager installed in the meantime stays.
    if (GetHyphManager() == manager.get()) SetHyphManager(nullptr);
  }
};

std::function<void(std::int32_t language)>& UnsupportedReport() {
  static std::function<void(std::int32_t language)> report;
  return report;
}

}  // namespace

void SetUnsupportedHyphenationReport(std::function<void(std::int32_t language)> report) {
  UnsupportedReport() = std::move(report);
}

TPatternHyphManager& GetPatternHyphManager() {
  return *ProgramState().Part<TProgramHyphenation>([] {
    THyphDataSources sources;
    sources.patternFile = [](std::int32_t key) -> std::u16string {
      const TSpellchecker* spellchecker = GetSpellcheckManager().FindSpellchecker(key, false, true);
      if (!spellchecker) return {};
      std::u16string path = WithExtension(spellchecker->SettingsPath(), u".hyph");
      return SpellFileExists(path) ? path : std::u16string();
    };
    sources.settings = []() -> TSettingsStorage& { return CurrentSettings(); };
    // The report is looked up at the time of the call, so one set after the manager was made still
    // takes effect.
    sources.unsupportedLanguage = [](std::int32_t language) {
      if (UnsupportedReport()) UnsupportedReport()(language);
    };
    auto made = std::make_unique<TProgramHyphenation>();
    made->manager = std::make_unique<TPatternHyphManager>(std::move(sources));
    SetHyphManager(made->manager.get());
    return made;
  }).manager;
}

}  // namespace qm
