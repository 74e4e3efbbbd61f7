// Loading ".thes" files and building the thesaurus window's content.
#include "language/Thesaurus.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <memory>

#include "core/text/AsciiText.h"
#include "core/Languages.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "language/LanguageIds.h"
#include "language/SpellFiles.h"
#include "language/SpellcheckManager.h"
#include "language/SpellingText.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Turns thesaurus text into a sorted index, and one entry of it into paragraphs and links for
// display. A language leads to a file path, the path to a cached TThesData, and TThesBrowser
// queries that data for its current word. Entries hold offsets into one decoded text, so words and
// blocks are handed out as views. Lookups are binary searches over lowered words, which is why
// loading ends with a sort.
bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// A decimal count of at least 1, as the whole of `text`.
bool ReadCount(std::u16string_view text, std::size_t& count) {
  // At most nine digits, so the value cannot overflow even a 32-bit size_t.
  if (text.empty() || text.size() > 9) return false;
  std::size_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + static_cast<std::size_t>(c - u'0');
  }
  count = value;
  return value >= 1;
}

std::u16string Lowered(std::u16string_view text) { return ToLower(text); }

}  // namespace

// An entry is a "word|count" line followed by that many meaning lines. For
// "big|2\r\n(adj)|large\r\n(noun)|x" the word starts at 0 with length 3, and the block runs from 7
// to 28, so its length is 21.
bool TThesData::Load(std::string_view bytes) {
  text_.clear();
  entries_.clear();
  // Two bytes or fewer count as a valid, empty thesaurus.
  if (bytes.size() <= 2) return true;
  if (!bytes.starts_with(kUtf8Bom)) return false;
  text_ = Utf8ToUtf16(bytes.substr(kUtf8Bom.size()));
  const std::u16string_view text = text_;
  std::size_t pos = 0;
  bool valid = true;
  while (true) {
    while (pos < text.size() && IsBreak(text[pos])) ++pos;
    if (pos >= text.size()) break;
    const std::size_t wordStart = pos;
    std::size_t bar = pos;
    while (bar < text.size() && !IsBreak(text[bar]) && text[bar] != u'|') ++bar;
    if (bar == wordStart || bar >= text.size() || text[bar] != u'|') {
      valid = false;
      break;
    }
    std::size_t lineEnd = bar + 1;
    while (lineEnd < text.size() && !IsBreak(text[lineEnd])) ++lineEnd;
    std::size_t count = 0;
    if (!ReadCount(text.substr(bar + 1, lineEnd - bar - 1), count)) {
      valid = false;
      break;
    }
    std::size_t blockStart = lineEnd;
    while (blockStart < text.size() && IsBreak(text[blockStart])) ++blockStart;
    std::size_t blockEnd = blockStart;
    pos = blockStart;
    // Blank lines are not counted, just as MeaningLines drops them. A count larger than the lines
    // left is still valid: the block then ends with the text.
    for (std::size_t line = 0; line < count && pos < text.size(); ++line) {
      while (pos < text.size() && !IsBreak(text[pos])) ++pos;
      // Set before the breaks are skipped, so the block excludes its trailing line ends.
      blockEnd = pos;
      while (pos < text.size() && IsBreak(text[pos])) ++pos;
    }
    entries_.push_back({Lowered(text.substr(wordStart, bar - wordStart)), wordStart,
                        bar - wordStart, blockStart, blockEnd - blockStart});
  }
  // Sorted also after a fault: lookups rely on the order.
  Sort();
  return valid;
}

// Stable, so of several entries with the same lowered word Find returns the one that came first in
// the file.
void TThesData::Sort() {
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const TEntry& a, const TEntry& b) { return a.lowered < b.lowered; });
}

// The view points into text_ and must not be used after the next Load; an index past the end makes
// at() throw std::out_of_range.
std::u16string_view TThesData::Word(std::size_t index) const {
  const TEntry& entry = entries_.at(index);
  return std::u16string_view(text_).substr(entry.wordStart, entry.wordLength);
}

std::u16string_view TThesData::Block(std::size_t index) const {
  const TEntry& entry = entries_.at(index);
  return std::u16string_view(text_).substr(entry.blockStart, entry.blockLength);
}

std::int64_t TThesData::Find(std::u16string_view word) const {
  const std::u16string key = Lowered(word);
  const auto found = std::lower_bound(
      entries_.begin(), entries_.end(), key,
      [](const TEntry& entry, const std::u16string& wanted) { return entry.lowered < wanted; });
  if (found == entries_.end() || found->lowered != key) return -1;
  return found - entries_.begin();
}

// Words sharing a prefix are neighbours in the sorted list, so the range grows from the lower
// bound to the first mismatch. An empty prefix gives the whole list.
std::pair<std::size_t, std::size_t> TThesData::PrefixRange(std::u16string_view prefix) const {
  const std::u16string key = Lowered(prefix);
  const auto first = std::lower_bound(
      entries_.begin(), entries_.end(), key,
      [](const TEntry& entry, const std::u16string& wanted) { return entry.lowered < wanted; });
  auto last = first;
  while (last != entries_.end() && std::u16string_view(last->lowered).starts_with(key)) ++last;
  return {static_cast<std::size_t>(first - entries_.begin()),
          static_cast<std::size_t>(last - entries_.begin())};
}

bool HasThesaurus(std::int32_t language) {
  static constexpr std::int32_t kPrimaries[] = {2,  5,  6,  7,  8,  9,  10, 12, 14, 16,
                                                19, 20, 21, 22, 25, 27, 29, 34, 36, 60};
  const std::int32_t key = NormalizeLangId(language);
  // Has to come before the list test: 2068 is 2 * 1024 + 20, so in Windows language ids its
  // primary language is 20, which the list contains.
  if (key == 2068) return false;  // Norwegian Nynorsk
  return std::find(std::begin(kPrimaries), std::end(kPrimaries), PrimaryLang(key)) !=
         std::end(kPrimaries);
}

// All ids with primary language 9 share one file. Otherwise the name comes from the settings file
// of the spellchecker found, so the result can change once a spellchecker is added.
std::u16string GetThesaurusFileName(std::int32_t language) {
  std::u16string name;
  if (PrimaryLang(language) == 9) {
    name = u"English (American)";
  } else if (const TSpellchecker* spellchecker =
                 GetSpellcheckManager().FindSpellchecker(language, false, false)) {
    name = WithExtension(FileNameOf(spellchecker->SettingsPath()), u"");
  }
  if (name.empty()) return {};
  return GetProgramFolder(kSpellcheckFolder) + name + u".thes";
}

// The cache owns the data, and the returned pointer stays valid as the map grows because each
// object sits behind its own unique_ptr. A missing or unreadable file is not cached, so a later
// call tries again.
const TThesData* CachedThesaurus(const std::u16string& path) {
  static std::map<std::u16string, std::unique_ptr<TThesData>> cache;
  if (const auto found = cache.find(path); found != cache.end()) return found->second.get();
  std::string bytes;
  if (!SpellFileExists(path) || !ReadSpellFile(path, limits::kMaxThesFileBytes, bytes)) {
    return nullptr;
  }
  auto data = std::make_unique<TThesData>();
  // A faulty file is cached like a good one, so the message appears once per path and not on every
  // lookup.
  if (!data->Load(bytes)) {
    UserInterface().MessageBox(FormatUiText(kTxtInvalidDataPlugin, path), TMsgKind::kError, kBtnOK);
  }
  return cache.emplace(path, std::move(data)).first->second.get();
}

namespace {

struct TInstalledThesaurusDownloadOffer {
  std::function<void(std::int32_t)> offer;
};

std::function<void(std::int32_t)>& DownloadOffer() {
  return ProgramState().Part<TInstalledThesaurusDownloadOffer>().offer;
}

}  // namespace

void SetThesaurusDownloadOffer(std::function<void(std::int32_t language)> offer) {
  DownloadOffer() = std::move(offer);
}

const TThesData* ThesaurusOfLanguage(std::int32_t language) {
  if (!HasThesaurus(language)) {
    UserInterface().MessageBox(FormatUiText(kTxtSorryButThesaurusToolNot, GetLanguageName(language)),
                               TMsgKind::kWarning, kBtnOK);
    return nullptr;
  }
  // The first pass looks and then calls the offer; the second only looks. The path is worked out
  // again because a new spellchecker may supply a name that was empty before. The second pass
  // finds only what is in place when the offer returns.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::u16string path = GetThesaurusFileName(language);
    if (!path.empty()) {
      if (const TThesData* data = CachedThesaurus(path)) return data;
    }
    if (attempt > 0 || !DownloadOffer()) break;
    DownloadOffer()(language);
  }
  return nullptr;
}

namespace {

// The meaning lines of a block: LF read as CR, empty lines dropped.
std::vector<std::u16string_view> MeaningLines(std::u16string_view block) {
  std::vector<std::u16string_view> lines;
  std::size_t start = 0;
  // Runs one step past the end so that a last line without a break is stored too. In "a\r\nb" the
  // LF finds start equal to i, which drops the empty piece.
  for (std::size_t i = 0; i <= block.size(); ++i) {
    if (i < block.size() && !IsBreak(block[i])) continue;
    if (i > start) lines.push_back(block.substr(start, i - start));
    start = i + 1;
  }
  return lines;
}

// Empty fields are kept and there is at least one field, so Definitions can read fields[0]
// unchecked: "(adj)||big" gives three.
std::vector<std::u16string_view> Fields(std::u16string_view line) {
  std::vector<std::u16string_view> fields;
  while (true) {
    const std::size_t bar = line.find(u'|');
    fields.push_back(line.substr(0, bar));
    if (bar == std::u16string_view::npos) return fields;
    line.remove_prefix(bar + 1);
  }
}

// Extends the last span when that is plain; after a link or an emphasised number a new span
// starts.
void AddPlain(TThesParagraph& paragraph, std::u16string_view text) {
  if (text.empty()) return;
  if (!paragraph.empty() && paragraph.back().link.empty() && !paragraph.back().emphasis) {
    paragraph.back().text += text;
  } else {
    paragraph.push_back({std::u16string(text), {}, false});
  }
}

}  // namespace

// initial_ copies the word before current_ moves it, which relies on initial_ being declared first
// in the class. The data is held by reference and must outlive the browser.
TThesBrowser::TThesBrowser(const TThesData& data, std::u16string word)
    : data_(data), initial_(word), current_(std::move(word)) {}

std::u16string TThesBrowser::Replacement() const { return std::u16string(TrimBlanks(current_)); }

std::vector<std::u16string> TThesBrowser::SimilarWords() const {
  const std::u16string key(TrimBlanks(current_));
  std::vector<std::u16string> similar;
  // For "cat" the prefixes are "cat", "ca" and "c"; an empty key gives no words. Each shorter
  // prefix finds the earlier entries again, hence the duplicate search below.
  for (std::size_t cut = 0; cut <= 2 && cut < key.size(); ++cut) {
    const auto [first, last] =
        data_.PrefixRange(std::u16string_view(key).substr(0, key.size() - cut));
    for (std::size_t i = first; i < last && similar.size() < kMaxSimilarWords; ++i) {
      const std::u16string word(data_.Word(i));
      if (word == current_ || std::find(similar.begin(), similar.end(), word) != similar.end()) {
        continue;
      }
      similar.push_back(word);
    }
  }
  return similar;
}

std::vector<TThesParagraph> TThesBrowser::Definitions() const {
  const std::u16string_view key = TrimBlanks(current_);
  const std::int64_t entry = data_.Find(key);
  if (entry < 0) {
    if (current_.empty()) return {{{u"Specify text to lookup.", {}, false}}};
    return {{{u"No definitions for \"" + current_ + u"\".", {}, false}}};
  }
  std::vector<TThesParagraph> paragraphs;
  if (!history_.empty()) {
    paragraphs.push_back({{std::u16string(kThesGoBackLink), std::u16string(kThesGoBackLink)}});
  }
  const std::vector<std::u16string_view> lines =
      MeaningLines(data_.Block(static_cast<std::size_t>(entry)));
  const std::u16string loweredCurrent = Lowered(current_);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    TThesParagraph paragraph;
    if (lines.size() > 1) {
      paragraph.push_back({Utf8ToUtf16(std::to_string(n + 1) + ". "), {}, true});
    }
    const std::vector<std::u16string_view> fields = Fields(lines[n]);
    std::u16string_view partOfSpeech = fields[0];
    // Only the first parenthesised part is shown: "noun (informal)" gives "(informal)", and a
    // field without a pair gives nothing.
    const std::size_t open = partOfSpeech.find(u'(');
    const std::size_t close = partOfSpeech.find(u')', open == std::u16string_view::npos ? 0 : open);
    partOfSpeech = open == std::u16string_view::npos || close == std::u16string_view::npos
                       ? std::u16string_view()
                       : partOfSpeech.substr(open, close - open + 1);
    AddPlain(paragraph, partOfSpeech);
    AddPlain(paragraph, u" ");
    for (std::size_t f = 1; f < fields.size(); ++f) {
      if (f > 1) AddPlain(paragraph, u", ");
      std::u16string_view field = fields[f];
      // Text in parentheses is a note, shown as it is.
      const std::size_t note = field.find(u'(');
      std::u16string_view word = field.substr(0, note);
      const std::u16string_view rest =
          note == std::u16string_view::npos ? std::u16string_view() : field.substr(note);
      const std::u16string_view trimmed = TrimBlanks(word);
      const bool isLink =
          !trimmed.empty() && data_.Find(trimmed) >= 0 && Lowered(trimmed) != loweredCurrent;
      if (isLink) {
        // The subtraction needs trimmed to be a view into word. "large (generic term)" becomes the
        // link "large" and one plain span " (generic term)", as AddPlain merges the blank with the
        // note.
        const std::size_t lead = static_cast<std::size_t>(trimmed.data() - word.data());
        AddPlain(paragraph, word.substr(0, lead));
        paragraph.push_back({std::u16string(trimmed), std::u16string(trimmed), false});
        AddPlain(paragraph, word.substr(lead + trimmed.size()));
      } else {
        AddPlain(paragraph, word);
      }
      AddPlain(paragraph, rest);
    }
    paragraphs.push_back(std::move(paragraph));
  }
  return paragraphs;
}

// Going back restores the last word without storing the one being left, so there is no way forward
// again.
void TThesBrowser::Follow(std::u16string_view target) {
  if (target == kThesGoBackLink) {
    if (history_.empty()) return;
    current_ = history_.back();
    history_.pop_back();
    return;
  }
  history_.push_back(current_);
  current_ = std::u16string(target);
}

void TThesBrowser::Type(std::u16string word) {
  current_ = std::move(word);
  history_.clear();
}

}  // namespace qm
