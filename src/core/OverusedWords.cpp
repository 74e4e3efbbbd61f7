// Word groups of the overused-words tool and their stored form.
#include "core/OverusedWords.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <set>

#include "core/text/CodePages.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

// Files up to this version stored the user's words in the language's ANSI code page.
constexpr std::int32_t kLastAnsiVersion = 40402001;

// Gives the form in which words are compared without regard to case. The word indexes are sorted
// and searched by it.
std::u16string Folded(std::u16string_view word) {
  // Folding can lengthen a word, as "ß" becomes "ss", hence the larger buffer. If ICU reports an
  // error, including a result that does not fit, the word is used unfolded.
  std::u16string folded(word.size() * 2 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length = u_strFoldCase(
      reinterpret_cast<UChar*>(folded.data()), static_cast<std::int32_t>(folded.size()),
      reinterpret_cast<const UChar*>(word.data()), static_cast<std::int32_t>(word.size()),
      U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return std::u16string(word);
  folded.resize(static_cast<std::size_t>(length));
  return folded;
}

// Empty pieces are dropped, so "a,,b" gives two words and an empty line none. Spaces are kept as
// part of a word.
std::vector<std::u16string> SplitWords(std::u16string_view line) {
  std::vector<std::u16string> words;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t end = std::min(line.find(u',', start), line.size());
    if (end > start) words.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Accepts both "\n" and "\r\n". Empty lines in the middle are kept, since the line number
// identifies a group, but a final line break adds no extra line.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.find(u'\n', start), text.size());
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == u'\r') --stop;
    lines.emplace_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

std::u16string JoinLines(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const std::u16string& line : lines) {
    if (!text.empty()) text += u"\r\n";
    text += line;
  }
  return text;
}

void SortWords(std::vector<std::u16string>& words) { std::sort(words.begin(), words.end()); }

// The entries equal to the word.
std::pair<TWordGroupIndex::const_iterator, TWordGroupIndex::const_iterator> EqualEntries(
    const TWordGroupIndex& index, std::u16string_view word) {
  // The index must already be in the order of SortWordGroupIndex, as both searches are binary. Two
  // equal iterators mean the word is absent, and changing the index invalidates them.
  const std::u16string key = Folded(word);
  const auto below = [](const TGroupedWord& entry, const std::u16string& k) {
    return Folded(entry.word) < k;
  };
  const auto above = [](const std::u16string& k, const TGroupedWord& entry) {
    return k < Folded(entry.word);
  };
  return {std::lower_bound(index.begin(), index.end(), key, below),
          std::upper_bound(index.begin(), index.end(), key, above)};
}

// Appends the whole group, the word itself included. When several entries match, only the first
// one's group is used.
void AppendGroupOf(const TWordGroupIndex& index, const std::vector<std::u16string>& groups,
                   std::u16string_view word, std::vector<std::u16string>& result) {
  const auto [first, last] = EqualEntries(index, word);
  if (first == last) return;
  const auto line = static_cast<std::size_t>(first->line);
  // A line number without a group adds nothing; a negative one turns into a huge unsigned value
  // and is caught here as well.
  if (line >= groups.size()) return;
  for (std::u16string& form : SplitWords(groups[line])) result.push_back(std::move(form));
}

// Reads little-endian fields from a byte span; every read is checked.
class TByteCursor {
 public:
  explicit TByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Left() const { return bytes_.size() - at_; }
  bool Skip(std::size_t count) {
    // Comparing with what is left, instead of adding to the position, cannot overflow on a huge
    // count. It also keeps at_ within the span, which Left relies on.
    if (count > Left()) return false;
    at_ += count;
    return true;
  }
  template <typename T>
  bool Read(T& value) {
    // A read that fails changes neither the value nor the position.
    if (sizeof(T) > Left()) return false;
    value = 0;
    for (std::size_t k = 0; k < sizeof(T); ++k)
      value |= static_cast<T>(static_cast<T>(bytes_[at_ + k]) << (8 * k));
    at_ += sizeof(T);
    return true;
  }
  bool ReadBytes(std::size_t count, std::string& out) {
    if (count > Left()) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + at_), count);
    at_ += count;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The length counts UTF-8 bytes, not characters: "ä" becomes 02 00 00 00 C3 A4. ParseStoredValue
// reads texts in this layout.
void AppendText(std::vector<std::uint8_t>& out, const std::u16string& text) {
  const std::string utf8 = Utf16ToUtf8(text);
  const auto length = static_cast<std::uint32_t>(utf8.size());
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(length >> (8 * k)));
  out.insert(out.end(), utf8.begin(), utf8.end());
}

// The built-in groups of homophones by language; none ship yet.
std::u16string_view BuiltinHomophones(std::uint32_t /*language*/) { return {}; }

}  // namespace

bool WordsEqualForLang(std::u16string_view a, std::u16string_view b) {
  return Folded(a) == Folded(b);
}

void SortWordGroupIndex(TWordGroupIndex& index) {
  // The sort key has to match the one EqualEntries searches by. Stability keeps entries of the
  // same word in the order they were added, which decides the group AppendGroupOf takes.
  std::stable_sort(index.begin(), index.end(), [](const TGroupedWord& a, const TGroupedWord& b) {
    return Folded(a.word) < Folded(b.word);
  });
}

// The list has to stay in code unit order. The pairs of a language are sorted and then compared,
// joined, with this list joined as it stands; a misplaced entry would make untouched English data
// look changed.
const std::vector<std::u16string>& EnglishBuiltinPairs() {
  static const std::vector<std::u16string> pairs{u"a,a",   u"a,an",    u"an,an", u"as,as",
                                                 u"of,of", u"the,the", u"to,to"};
  return pairs;
}

// ---- TOverusedWordsLangData ----

void TOverusedWordsLangData::BuildIndex() {
  userGroupIndex.clear();
  for (std::size_t line = 0; line < userGroups.size();) {
    const std::vector<std::u16string> words = SplitWords(userGroups[line]);
    std::int32_t earlier = -1;
    for (const std::u16string& word : words) {
      // A linear search, because the index is not sorted until every line is in.
      const auto found =
          std::find_if(userGroupIndex.begin(), userGroupIndex.end(),
                       [&](const auto& e) { return WordsEqualForLang(e.word, word); });
      if (found != userGroupIndex.end()) {
        earlier = found->line;
        break;
      }
    }
    const std::int32_t number = earlier >= 0 ? earlier : static_cast<std::int32_t>(line);
    for (const std::u16string& word : words) userGroupIndex.push_back({word, number});
    if (earlier >= 0) {
      // The removed line always comes after the group it joins, so the numbers already in the
      // index stay right. The line counter does not advance here, since the next line has moved
      // into this place.
      userGroups[static_cast<std::size_t>(earlier)] += u"," + userGroups[line];
      userGroups.erase(userGroups.begin() + static_cast<std::ptrdiff_t>(line));
    } else {
      ++line;
    }
  }
  SortWordGroupIndex(userGroupIndex);
  userHomophoneIndex.clear();
  // Homophone lines are not merged, so a word may belong to several groups.
  for (std::size_t line = 0; line < userHomophones.size(); ++line) {
    for (std::u16string& word : SplitWords(userHomophones[line]))
      userHomophoneIndex.push_back({std::move(word), static_cast<std::int32_t>(line)});
  }
  SortWordGroupIndex(userHomophoneIndex);
}

bool TOverusedWordsLangData::SameGroup(std::u16string_view a, std::u16string_view b,
                                       const TWordGroupIndex& index) const {
  const auto [firstA, lastA] = EqualEntries(index, a);
  if (firstA == lastA) return false;
  std::set<std::int32_t> groups;
  for (auto it = firstA; it != lastA; ++it) groups.insert(it->line);
  const auto [firstB, lastB] = EqualEntries(index, b);
  return std::any_of(firstB, lastB, [&](const auto& entry) { return groups.count(entry.line); });
}

bool TOverusedWordsLangData::Unchanged() const {
  // Needs the pairs sorted, because the comparison is between joined texts and a different order
  // would count as a change.
  return userGroups.empty() && userHomophones.empty() && further.empty() &&
         JoinLines(pairs) == builtinPairs;
}

void FindOverusedWordForms(
    const TOverusedWordsLangData& data, std::u16string_view word, int& userForms, int& builtinForms,
    std::vector<std::u16string>& result,
    const std::function<void(std::u16string_view, std::vector<std::u16string>&)>& addWordForms) {
  const std::size_t before = result.size();
  AppendGroupOf(data.userGroupIndex, data.userGroups, word, result);
  // These are the last positions of each kind in the result, not counts. Starting from an empty
  // result, three user forms and two built-in ones give 2 and 4; without any user form the first
  // is -1.
  userForms = static_cast<int>(result.size()) - 1;
  AppendGroupOf(data.inflectionIndex, data.inflectionGroups, word, result);
  builtinForms = static_cast<int>(result.size()) - 1;
  // The callback is asked only when neither index knew the word, and what it adds lies beyond both
  // positions.
  if (result.size() == before && addWordForms) addWordForms(word, result);
}

void IndexFrontCodedGroups(std::u16string_view text, TWordGroupIndex& index) {
  std::u16string previous;
  std::int32_t number = 0;
  for (const std::u16string& line : SplitLines(text)) {
    for (std::u16string word : SplitWords(line)) {
      if (!word.empty() && word[0] >= 14 && word[0] <= 31) {
        // A leading code of 14 to 31 says how many characters, 1 to 18, are taken over from the
        // previous word. After "walk", code 17 followed by "ing" takes 17 - 13 = 4 characters and
        // gives "walking". The minimum guards against a count longer than the previous word.
        const std::size_t shared = std::min<std::size_t>(word[0] - 13u, previous.size());
        word = previous.substr(0, shared) + word.substr(1);
      }
      index.push_back({word, number});
      // The previous word carries over from one line to the next, so words can be expanded only in
      // order from the start of the text.
      previous = std::move(word);
    }
    ++number;
  }
  SortWordGroupIndex(index);
}

bool ReadInflectionFile(std::span<const std::uint8_t> bytes, TOverusedWordsLangData& data) {
  TByteCursor in(bytes);
  std::uint32_t lines = 0;
  // After four skipped bytes comes the number of lines. Each line takes at least its two length
  // bytes, so a larger number than the remaining bytes allow is rejected before the loop.
  bool good = in.Skip(4) && in.Read(lines) && lines <= in.Left() / 2;
  std::vector<std::u16string> groups;
  TWordGroupIndex index;
  for (std::uint32_t k = 0; good && k < lines; ++k) {
    std::uint16_t length = 0;
    std::string text;
    good = in.Read(length) && in.ReadBytes(length, text);
    if (good) groups.push_back(DecodeCodePage(text, kCodePageWestern));
  }
  std::uint32_t entries = 0;
  // An entry takes at least five bytes, one for the length of its word and four for the line
  // number.
  good = good && in.Read(entries) && entries <= in.Left() / 5;
  for (std::uint32_t k = 0; good && k < entries; ++k) {
    std::uint8_t length = 0;
    std::string text;
    std::uint32_t line = 0;
    // The line number is checked against the lines just read, so each entry kept points at an
    // existing group.
    good = in.Read(length) && in.ReadBytes(length, text) && in.Read(line) && line < lines;
    if (good)
      index.push_back({DecodeCodePage(text, kCodePageWestern), static_cast<std::int32_t>(line)});
  }
  // All or nothing: a damaged file also clears the groups loaded before, so groups and index
  // cannot come from different files.
  if (!good) {
    data.inflectionGroups.clear();
    data.inflectionIndex.clear();
    return false;
  }
  SortWordGroupIndex(index);
  data.inflectionGroups = std::move(groups);
  data.inflectionIndex = std::move(index);
  return true;
}

// ---- TOverusedWordsStore ----

void TOverusedWordsStore::SetStoredValue(std::vector<std::uint8_t> bytes,
                                         std::int32_t writtenByVersion) {
  // Only stores the bytes; they are parsed when a language is first asked for. Clearing the list
  // destroys the language data, so references obtained from ForLanguage end here.
  raw_ = std::move(bytes);
  rawVersion_ = writtenByVersion;
  parsed_ = false;
  languages_.clear();
}

void TOverusedWordsStore::ParseStoredValue() {
  parsed_ = true;
  TByteCursor in(raw_);
  std::uint32_t language = 0;
  // Each record is a language id followed by four texts, each with its length. The loop ends when
  // fewer than four bytes are left for an id.
  while (in.Read(language)) {
    auto data = std::make_unique<TOverusedWordsLangData>(language);
    const int codePage = AnsiCodePageOfLanguage(static_cast<std::uint16_t>(language));
    // The order of the lists is part of the stored format and has to match the one in StoredValue.
    std::array<std::vector<std::u16string>*, 4> lists{&data->userGroups, &data->userHomophones,
                                                      &data->pairs, &data->further};
    bool complete = true;
    for (std::vector<std::u16string>* list : lists) {
      std::uint32_t length = 0;
      std::string text;
      // A length past the end drops the record and whatever follows it.
      if (!in.Read(length) || !in.ReadBytes(length, text)) {
        complete = false;
        break;
      }
      *list = SplitLines(rawVersion_ <= kLastAnsiVersion ? DecodeCodePage(text, codePage)
                                                         : Utf8ToUtf16(text));
    }
    // The records completed before a damaged one are kept.
    if (!complete) break;
    if (data->language == platform::kPrimaryEnglish) data->builtinPairs = JoinLines(EnglishBuiltinPairs());
    SortWords(data->pairs);
    SortWords(data->further);
    // Has to follow the reading of the lists, since it builds the indexes of the user's words from
    // them.
    LoadBuiltinData(*data);
    languages_.push_back(std::move(data));
  }
  // The cursor is a view into these bytes, so they can go only after the loop. From here on the
  // language list holds the data.
  raw_.clear();
}

void TOverusedWordsStore::LoadBuiltinData(TOverusedWordsLangData& data) const {
  if (!folder_.empty()) {
    // Language 9 reads "infl9.dat" in the folder.
    const std::u16string path =
        folder_ + u"infl" + Utf8ToUtf16(std::to_string(data.language)) + u".dat";
    std::string bytes;
    const std::optional<platform::TFileError> error =
        platform::ReadWholeFile(Utf16ToUtf8(path), limits::kMaxInflectionFileBytes, bytes);
    if (!error) {
      ReadInflectionFile(
          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), data);
    }
    // Only a file that does not exist counts as missing; one that is there but cannot be read or
    // parsed does not set the flag.
    data.inflectionFileMissing = error && error->errorCode == ENOENT;
  }
  if (data.homophoneIndex.empty())
    IndexFrontCodedGroups(BuiltinHomophones(data.language), data.homophoneIndex);
  // Needed with or without an inflection file, because the user's own groups are indexed here.
  data.BuildIndex();
}

TOverusedWordsLangData& TOverusedWordsStore::ForLanguage(std::uint32_t language) {
  // Keeps the low ten bits, the primary language, so 1033 and 2057 both become 9 and share one set
  // of words.
  language &= 0x3FF;
  if (!parsed_) ParseStoredValue();
  for (const auto& data : languages_)
    if (data->language == language) return *data;
  auto data = std::make_unique<TOverusedWordsLangData>(language);
  if (language == platform::kPrimaryEnglish) {
    data->pairs = EnglishBuiltinPairs();
    data->builtinPairs = JoinLines(data->pairs);
  }
  SortWords(data->pairs);
  LoadBuiltinData(*data);
  languages_.push_back(std::move(data));
  // The list holds pointers, so this reference stays valid while further languages are added.
  return *languages_.back();
}

std::optional<std::vector<std::uint8_t>> TOverusedWordsStore::StoredValue() const {
  if (!parsed_) return raw_.empty() ? std::nullopt : std::optional(raw_);
  std::vector<std::uint8_t> out;
  for (const auto& data : languages_) {
    // Languages that still equal their built-in state are left out. English with every pair
    // removed does differ, so it is written with an empty list and the removal survives the next
    // load.
    if (data->Unchanged()) continue;
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(data->language >> (8 * k)));
    for (const auto* list :
         {&data->userGroups, &data->userHomophones, &data->pairs, &data->further})
      AppendText(out, JoinLines(*list));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace qm
