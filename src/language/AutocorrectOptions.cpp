// AutoCorrect's per-language data: loading from the settings and the
// built-in lists, the queries the engine and the spellchecker ask, and the
// settings written as differences.
#include "language/AutocorrectOptions.h"

#include <algorithm>
#include <array>

#include "core/text/NumberText.h"
#include "core/settings/Settings.h"
#include "core/ProgramState.h"
#include "core/text/Unicode.h"
#include "language/LanguageIds.h"
#include "language/SpellingText.h"
#include "platform/base/Locale.h"
#include "resources/AutocorrectLists.h"

namespace qm {
namespace {

// SaveToIni goes through the primary language ids from 0 up to this one.
constexpr std::int32_t kLastLanguage = 146;

std::string SectionName(std::int32_t language) {
  return "Autocorrect\\" + std::to_string(language);
}

// Writes the form SplitBarList takes apart again: "a" and "b" become "a||b".
std::u16string JoinStored(const std::vector<std::u16string>& lines) {
  std::u16string joined;
  for (const std::u16string& line : lines) {
    if (!joined.empty()) joined += u"||";
    joined += line;
  }
  return joined;
}

// The search goes on after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or the loop would not end.
std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A line without a TAB is returned whole. The result points into the line and must not outlive it.
std::u16string_view FromPart(std::u16string_view line) { return line.substr(0, line.find(u'\t')); }

// The one order of the replace list, which its binary search relies on:
// "from" without regard to case (the TAB ends it, so "teh" sorts before
// "teh2"), then the whole line exactly.
bool ReplaceLess(const std::u16string& a, const std::u16string& b) {
  // FindReplacement builds its key in the same way. If the two differ, its binary search misses
  // entries.
  const std::u16string keyA = ToLower(FromPart(a)) + u'\t';
  const std::u16string keyB = ToLower(FromPart(b)) + u'\t';
  if (keyA != keyB) return keyA < keyB;
  return a < b;
}

bool NoCaseLess(const std::u16string& a, const std::u16string& b) {
  return CompareNoCase(a, b) < 0;
}
bool NoCaseEqual(std::u16string_view a, std::u16string_view b) { return ToLower(a) == ToLower(b); }

// Replace lists compare the whole line exactly, since the case of the replacement matters;
// exception lists ignore case.
bool Contains(const std::vector<std::u16string>& list, std::u16string_view line,
              bool caseSensitive) {
  return std::any_of(list.begin(), list.end(), [&](const std::u16string& entry) {
    return caseSensitive ? entry == line : NoCaseEqual(entry, line);
  });
}

void SortList(std::vector<std::u16string>& list, bool replaceList) {
  // Stable, so words that differ only in case keep the order in which they came.
  std::stable_sort(list.begin(), list.end(), replaceList ? ReplaceLess : NoCaseLess);
}

// The lines of a settings value, empty ones and those starting with TAB dropped.
std::vector<std::u16string> StoredLines(TSettingsStorage& settings, std::string_view name,
                                        bool replaceList) {
  std::u16string text = settings.ReadWideString(name);
  // Additions and removals both pass through here, so a removal is still compared with the
  // built-in line in the same spelling.
  if (replaceList) text = ReplaceAll(std::move(text), u"^^", u"[sup]");
  std::vector<std::u16string> lines;
  for (std::u16string& line : SplitBarList(text)) {
    if (!line.empty() && line[0] != u'\t') lines.push_back(std::move(line));
  }
  SortList(lines, replaceList);
  return lines;
}

// Takes lines ending in LF or CR LF, drops empty ones and accepts a last line without an end. A
// list that does not exist gives no lines.
std::vector<std::u16string> BuiltInLines(const std::string& resource) {
  std::vector<std::u16string> lines;
  const std::optional<std::string_view> text = BuiltInAutocorrectList(resource);
  if (!text) return lines;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(Utf8ToUtf16(line));
    // Needed to end the loop: npos + 1 wraps to 0, and removing nothing would read the last line
    // for ever.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

std::string ListResource(std::string_view list, std::int32_t language) {
  const std::string name = std::string(list) + "_" + std::to_string(language);
  // Only the replace list has a common fallback; other lists are simply empty for a language
  // without one.
  if (list == "RplcTxt" && !BuiltInAutocorrectList(name)) return "RplcTxt_Def";
  return name;
}

// Rebuilds the list from what the user stored: the added lines, plus each built-in line that was
// neither removed nor is already present.
std::vector<std::u16string> LoadList(TSettingsStorage& settings, std::string_view name,
                                     const std::string& resource, bool replaceList) {
  std::vector<std::u16string> effective = StoredLines(settings, name, replaceList);
  const std::vector<std::u16string> removals =
      StoredLines(settings, std::string(name) + "_Rmv", replaceList);
  const std::vector<std::u16string> builtIn = BuiltInLines(resource);
  for (auto line = builtIn.rbegin(); line != builtIn.rend(); ++line) {
    if (Contains(removals, *line, replaceList) || Contains(effective, *line, replaceList)) continue;
    effective.push_back(*line);
  }
  SortList(effective, replaceList);
  return effective;
}

// The counterpart of LoadList. If the built-in "teh", "the" was changed to "teh", "ten", the new
// line is stored as an addition and the old one as a removal; without the removal both would come
// back at the next load.
void WriteListDifferences(TSettingsStorage& settings, std::string_view name,
                          const std::string& resource, bool replaceList,
                          const std::vector<std::u16string>& effective) {
  const std::vector<std::u16string> builtIn = BuiltInLines(resource);
  std::vector<std::u16string> added, removed;
  for (const std::u16string& line : effective) {
    if (!Contains(builtIn, line, replaceList)) added.push_back(line);
  }
  for (const std::u16string& line : builtIn) {
    if (!Contains(effective, line, replaceList)) removed.push_back(line);
  }
  if (!added.empty()) settings.WriteWideString(name, JoinStored(added));
  if (!removed.empty()) settings.WriteWideString(std::string(name) + "_Rmv", JoinStored(removed));
}

// ---- Smart-spacing character sets ----

std::u16string Range(char16_t first, char16_t last) {
  std::u16string text;
  // Both ends are included. `last` must be below 0xFFFF, where the 16-bit counter would wrap and
  // never pass it.
  for (char16_t c = first; c <= last; ++c) text.push_back(c);
  return text;
}

// Sorted and without duplicates, as the binary searches and the insertion in ToggledSet need it.
std::u16string Sorted(std::u16string text) {
  std::sort(text.begin(), text.end());
  text.erase(std::unique(text.begin(), text.end()), text.end());
  return text;
}

std::u16string Without(std::u16string text, std::u16string_view remove) {
  std::erase_if(text, [&](char16_t c) { return remove.find(c) != std::u16string_view::npos; });
  return text;
}

const std::u16string& WhiteSpaceCandidates() {
  static const std::u16string set =
      Sorted(u"\u000B \u00A0\u1680" + Range(0x2000, 0x200B) + u"\u202F\u205F\u3000\uFEFF");
  return set;
}

// The characters after which smart spacing adds no blank. French takes the dollar sign, the
// opening guillemet and the euro sign out.
std::u16string DefaultNoSpaceAfter(bool french) {
  std::u16string set = Range(0x02, 0x09) +
                       u"\u000B\u000C #$(*+-/@[^_{~\u00A0\u00A1\u00A3\u00AB\u00B0\u00BF\u1680" +
                       Range(0x2000, 0x200B) + u"\u2011\u201C\u201E\u202F\u205F\u20AC\u3000\uFEFF";
  if (french) set = Without(set, u"$\u00AB\u20AC");
  return Sorted(set);
}

std::u16string DefaultNoSpaceBefore(bool french) {
  std::u16string set = Range(0x02, 0x09) +
                       u"\u000B\u000C\u0010 !%)*+,-./:;?@]^_}~\u00A0\u00B0\u00BB\u1680" +
                       Range(0x2000, 0x200B) + u"\u2011\u201D\u202F\u205F\u3000\uFEFF";
  // The ellipsis is put at the end, out of order, which the sorting below repairs.
  if (french) set = Without(set, u"!%:;?\u00B0\u00BB") + u"\u2026";
  return Sorted(set);
}

bool IsSpacingCandidate(char16_t c) {
  static const std::u16string candidates =
      Sorted(Range(0x02, 0x08) + u"\t\n\u000C\u0010!\"#$%()*+,-./:;<=>?@[\\]^_{|}~" +
             u"\u00A1\u00A3\u00A9\u00AB\u00AE\u00B0\u00BB\u00BF\u2011\u2013\u2014\u201C\u201D\u201E"
             u"\u2026\u20AC\u2122" +
             WhiteSpaceCandidates());
  return std::binary_search(candidates.begin(), candidates.end(), c);
}

// The part of the candidates that can be shown and toggled: no control characters, no blanks and
// no straight double quote.
bool IsPrintableCandidate(char16_t c) {
  return c >= 0x20 && c != u'"' && IsSpacingCandidate(c) &&
         !std::binary_search(WhiteSpaceCandidates().begin(), WhiteSpaceCandidates().end(), c);
}

}  // namespace

const std::u16string& PrintableSpacingCandidates() {
  static const std::u16string set = [] {
    std::u16string all;
    // The counter is 32 bits wide because a 16-bit one could never reach 0x10000 and the loop
    // would not end.
    for (char32_t c = 0x20; c < 0x10000; ++c) {
      if (IsPrintableCandidate(static_cast<char16_t>(c))) all.push_back(static_cast<char16_t>(c));
    }
    return all;
  }();
  return set;
}

namespace {

// Applies stored differences to a sorted set: a character that is present is taken out, one that
// is absent put in. "#$(" with the toggles "$%" becomes "#%(". Since a stored value names only
// differences, it means something only together with the same defaults.
std::u16string ToggledSet(std::u16string set, std::u16string_view toggles) {
  for (auto c = toggles.rbegin(); c != toggles.rend(); ++c) {
    if (!IsPrintableCandidate(*c)) continue;
    if (const auto at = std::find(set.begin(), set.end(), *c); at != set.end()) {
      set.erase(at);
    } else {
      // Inserted in its place, so the set stays sorted.
      set.insert(std::lower_bound(set.begin(), set.end(), *c), *c);
    }
  }
  return set;
}

// The reverse of ToggledSet: defaults "#$(" and current "#%(" give "$%". Differences in characters
// that cannot be toggled are left out, as ToggledSet would skip them on reading.
std::u16string SetDifferences(std::u16string_view defaults, std::u16string_view current) {
  std::u16string stored;
  for (char16_t c : defaults) {
    if (IsPrintableCandidate(c) && current.find(c) == std::u16string_view::npos)
      stored.push_back(c);
  }
  for (char16_t c : current) {
    if (IsPrintableCandidate(c) && defaults.find(c) == std::u16string_view::npos)
      stored.push_back(c);
  }
  return stored;
}

// ---- Defaults of a language ----

std::uint32_t DefaultLanguageFlags(std::int32_t language) {
  // French differs in one bit, the one of value 2, which starts switched off.
  return language == platform::kPrimaryFrench ? 0x7FFFFFFDu : 0x7FFFFFFFu;
}
constexpr std::uint8_t kDefaultSpacingFlags = 0x1F;
std::uint8_t DefaultQuoteStyle(std::int32_t language) {
  return language == platform::kPrimaryGerman ? 2 : language == platform::kPrimaryFrench ? 1 : 0;
}
// The language is a primary id and cannot tell the regions apart, so the user's locale decides:
// French Canada keeps the general sets.
bool FrenchSpacing(std::int32_t language, std::int32_t userLocale) {
  return language == platform::kPrimaryFrench && userLocale != kLangFrenchCanada;
}

// ---- French ligatures ----

char16_t WithoutCapitalAccent(char16_t c) {
  // Handles capitals only, so the text must be in upper case already. Grave, acute and circumflex
  // are removed; a cedilla or diaeresis stays.
  switch (c) {
    case u'\u00C0':
    case u'\u00C1':
    case u'\u00C2':
      return u'A';
    case u'\u00C8':
    case u'\u00C9':
    case u'\u00CA':
      return u'E';
    case u'\u00CC':
    case u'\u00CD':
    case u'\u00CE':
      return u'I';
    case u'\u00D2':
    case u'\u00D3':
    case u'\u00D4':
      return u'O';
    case u'\u00D9':
    case u'\u00DA':
    case u'\u00DB':
      return u'U';
    default:
      return c;
  }
}

bool InWordList(const std::vector<std::u16string>& list, std::u16string_view word,
                bool unaccented) {
  // Upper case comes first because WithoutCapitalAccent knows only capitals. With `unaccented`, a
  // word typed without its accents still matches an accented entry.
  auto normal = [unaccented](std::u16string_view text) {
    std::u16string upper = ToUpper(text);
    if (unaccented) std::transform(upper.begin(), upper.end(), upper.begin(), WithoutCapitalAccent);
    return upper;
  };
  const std::u16string wanted = normal(word);
  return std::any_of(list.begin(), list.end(), [&](const std::u16string& entry) {
    // Comparing the lengths first spares the conversion of most entries.
    return entry.size() == word.size() && normal(entry) == wanted;
  });
}

bool IsDoubledConsonant(char16_t c) {
  return std::u16string_view(u"LFTSNMlftsnm").find(c) != std::u16string_view::npos;
}

std::u16string LigaturedWord(std::u16string word, bool doubledTest) {
  // Runs from the end, since each replacement shortens the word and would shift positions still to
  // come. It stops at 1 because the letter before the e is read too. The first letter decides the
  // case: "oeuvre" gets the small ligature, "Oeuvre" the capital one.
  for (std::size_t i = word.size(); i-- > 1;) {
    const char16_t e = word[i];
    if (e != u'e' && e != u'E') continue;
    const char16_t before = word[i - 1];
    if (before == u'a' || before == u'A') {
      word.replace(i - 1, 2, 1, before == u'A' ? u'\u00C6' : u'\u00E6');
      --i;
    } else if (before == u'o' || before == u'O') {
      // "moelle", "coefficient": a doubled consonant after the e keeps it apart.
      if (doubledTest && i + 2 < word.size() && word[i + 1] == word[i + 2] &&
          IsDoubledConsonant(word[i + 1])) {
        continue;
      }
      word.replace(i - 1, 2, 1, before == u'O' ? u'\u0152' : u'\u0153');
      --i;
    }
  }
  return word;
}

}  // namespace

// The first number becomes the rulesIndex_ of the options, with -1 for languages other than French
// and Spanish.
std::pair<int, int> AutocorrectLangRules(std::int32_t primary) {
  if (primary == platform::kPrimaryFrench) return {0, 3};
  if (primary == platform::kPrimarySpanish) return {1, 2};
  return {-1, 0};
}

// ---- Global switches ----

TAutocorrectSwitches::TAutocorrectSwitches() {
  for (const char16_t* extension :
       {u"avi", u"bmp", u"cod",  u"css",  u"dat", u"dll",  u"doc", u"docx", u"emf",
        u"exe", u"gif", u"htm",  u"html", u"ini", u"jpeg", u"jpg", u"js",   u"lnk",
        u"log", u"mp3", u"mpeg", u"mpg",  u"pdf", u"php",  u"png", u"rtf",  u"tmp",
        u"txt", u"wav", u"wmf",  u"wmv",  u"wri", u"xls",  u"xml", u"zip"}) {
    fileExtensions.emplace_back(extension);
  }
}

void TAutocorrectSwitches::Read(TSettingsStorage& settings) {
  settings.OpenSection("Autocorrect");
  flags = static_cast<std::uint16_t>(settings.ReadInteger("Flags", 0, 0xFFFF, 0x1BFF));
  autoBullets = static_cast<std::uint8_t>(settings.ReadInteger("AutoBullets", 0, 0xFF, 0x1F));
  const std::u16string extensions = settings.ReadWideString("FileExts");
  // A stored list takes the place of the defaults as a whole, unlike the word lists, which are
  // stored as differences.
  if (!extensions.empty()) fileExtensions = SplitBarList(extensions);
}

void TAutocorrectSwitches::Write(TSettingsStorage& settings) const {
  settings.OpenSection("Autocorrect");
  // The constants here repeat the defaults in Read and must change with them, or a value left out
  // as the default would be read back as another.
  if (flags != 0x1BFF) settings.WriteInteger("Flags", flags);
  if (autoBullets != 0x1F) settings.WriteInteger("AutoBullets", autoBullets);
  // A fresh object serves as the source of the default extensions.
  if (fileExtensions != TAutocorrectSwitches().fileExtensions) {
    settings.WriteWideString("FileExts", JoinStored(fileExtensions));
  }
}

// ---- Ordinals ----

bool SplitOrdinal(std::u16string_view text, bool romanAllowed, TOrdinalParts& parts) {
  // Cleared first, so a failed call leaves nothing of the caller's earlier word. A failure may
  // still fill one part, which callers that ignore the result have to allow for.
  parts = {};
  if (text.empty()) return false;
  constexpr std::u16string_view kRoman = u"CDILMVX";
  std::size_t run = 0;
  if (romanAllowed && kRoman.find(text[0]) != std::u16string_view::npos) {
    while (run < text.size() && kRoman.find(text[run]) != std::u16string_view::npos) ++run;
    // Roman numbers are kept in decimal form: "XXIe" gives "21" and "e", just as "21e" does. A
    // value of 0 means the letters are no number and leaves the number empty.
    const std::int32_t value = RomanToInt(Utf16ToUtf8(text.substr(0, run)), 0);
    if (value != 0) {
      parts.number = Utf8ToUtf16(std::to_string(value));
      parts.isRoman = true;
    }
  } else {
    while (run < text.size() && text[run] >= u'0' && text[run] <= u'9') ++run;
    parts.number = std::u16string(text.substr(0, run));
  }
  parts.ending = std::u16string(text.substr(run));
  // A bare number or a bare ending is no ordinal.
  return !parts.number.empty() && !parts.ending.empty();
}

TAutocorrectLangOptions::TAutocorrectLangOptions(std::int32_t language, TSettingsStorage& settings,
                                                 std::int32_t userLocale)
    : language_(language & 0x3FF), userLocale_(userLocale) {
  rulesIndex_ = AutocorrectLangRules(language_).first;
  // The reads below, those in LoadList included, take their values from the section opened here.
  settings.OpenSection(SectionName(language_));
  languageFlags = static_cast<std::uint32_t>(settings.ReadInteger(
      "Flags", INT32_MIN, INT32_MAX, static_cast<std::int32_t>(DefaultLanguageFlags(language_))));
  spacingFlags =
      static_cast<std::uint8_t>(settings.ReadInteger("Flags2", 0, 0xFF, kDefaultSpacingFlags));
  quoteStyle =
      static_cast<std::uint8_t>(settings.ReadInteger("Quotes", 0, 3, DefaultQuoteStyle(language_)));
  const bool french = FrenchSpacing(language_, userLocale_);
  // The settings hold only what differs from the defaults, so the defaults have to be built for
  // the same language and locale as in WriteSection.
  noSpaceAfter = ToggledSet(DefaultNoSpaceAfter(french), settings.ReadWideString("SL"));
  noSpaceBefore = ToggledSet(DefaultNoSpaceBefore(french), settings.ReadWideString("SR"));
  capExceptions_ = LoadList(settings, "CapSentEx", ListResource("CapSentEx", language_), false);
  otherExceptions_ = LoadList(settings, "OtherEx", ListResource("OtherEx", language_), false);
  replaceList_ = LoadList(settings, "RplcTxt", ListResource("RplcTxt", language_), true);
  UpdateReplaceIndex();
  // Built-in ordinals are fixed and any stored value is ignored. Only a language without them
  // takes the user's list and lets it be edited.
  if (BuiltInAutocorrectList(ListResource("Ordinals", language_))) {
    ordinals_ = BuiltInLines(ListResource("Ordinals", language_));
  } else {
    ordinalsEditable_ = true;
    for (std::u16string& line : SplitBarList(settings.ReadWideString("Ordinals"))) {
      if (!line.empty()) ordinals_.push_back(std::move(line));
    }
  }
}

// Finds the entry by binary search without regard to case: "Teh" becomes the key "teh" plus TAB
// and meets the entry for "teh". Gives the index, or -1.
std::int64_t TAutocorrectLangOptions::FindReplacement(std::u16string_view from) const {
  const std::u16string key = ToLower(from) + u'\t';
  const auto found =
      std::lower_bound(replaceList_.begin(), replaceList_.end(), key,
                       [](const std::u16string& entry, const std::u16string& wanted) {
                         return ToLower(FromPart(entry)) + u'\t' < wanted;
                       });
  // The search stops at the first entry not less than the key, which need not be equal to it.
  if (found == replaceList_.end() || ToLower(FromPart(*found)) + u'\t' != key) return -1;
  return found - replaceList_.begin();
}

std::pair<std::u16string, std::u16string> TAutocorrectLangOptions::GetPair(
    std::size_t index) const {
  // An index out of range throws here.
  const std::u16string& line = replaceList_.at(index);
  const std::size_t tab = line.find(u'\t');
  // An entry without a TAB counts as a "from" with an empty replacement.
  if (tab == std::u16string::npos) return {line, {}};
  return {line.substr(0, tab), line.substr(tab + 1)};
}

// Changes the entry if there is one for this "from" in whatever case, so "TEH" takes the place of
// "teh" instead of standing beside it.
void TAutocorrectLangOptions::SetReplacement(std::u16string_view from, std::u16string_view with) {
  std::u16string line = std::u16string(from) + u'\t' + std::u16string(with);
  const std::int64_t found = FindReplacement(from);
  if (found >= 0) {
    replaceList_[static_cast<std::size_t>(found)] = std::move(line);
    // The new "from" may differ in case only; the order holds by key.
    SortList(replaceList_, true);
  } else {
    replaceList_.insert(
        std::lower_bound(replaceList_.begin(), replaceList_.end(), line, ReplaceLess),
        std::move(line));
  }
  UpdateReplaceIndex();
}

// The index must belong to an existing entry, as erase does not test it. Indexes behind it move
// down by one.
void TAutocorrectLangOptions::RemoveReplacement(std::size_t index) {
  replaceList_.erase(replaceList_.begin() + static_cast<std::ptrdiff_t>(index));
  UpdateReplaceIndex();
}

void TAutocorrectLangOptions::SetReplaceList(std::vector<std::u16string> lines) {
  // Lines without a TAB or with nothing before it have no "from" and could not be found by a typed
  // word.
  std::erase_if(lines, [](const std::u16string& line) {
    const std::size_t tab = line.find(u'\t');
    return tab == std::u16string::npos || tab == 0;
  });
  // Has to come before the removal of duplicates, which compares neighbours only. Of "teh", "the"
  // and "teh", "ten" the second sorts first and stays.
  SortList(lines, true);
  // One entry per "from": the lookup finds only one of equal keys.
  lines.erase(std::unique(lines.begin(), lines.end(),
                          [](const std::u16string& a, const std::u16string& b) {
                            return NoCaseEqual(FromPart(a), FromPart(b));
                          }),
              lines.end());
  replaceList_ = std::move(lines);
  UpdateReplaceIndex();
}

// The list as delivered, without the user's additions and removals.
std::vector<std::u16string> TAutocorrectLangOptions::BuiltInReplaceList() const {
  std::vector<std::u16string> lines = BuiltInLines(ListResource("RplcTxt", language_));
  SortList(lines, true);
  return lines;
}

// To be called after each change of replaceList_: it renews the length of the longest "from" and
// raises the flag by which the changedReplaceList hook of spellchecking knows that its copy is out
// of date.
void TAutocorrectLangOptions::UpdateReplaceIndex() {
  longestFrom_ = 0;
  for (const std::u16string& line : replaceList_) {
    longestFrom_ = std::max(longestFrom_, FromPart(line).size());
  }
  replaceListChanged = true;
}

// Sorts as LoadList does, but keeps duplicates.
void TAutocorrectLangOptions::SetCapitalisationExceptions(std::vector<std::u16string> words) {
  SortList(words, false);
  capExceptions_ = std::move(words);
}

void TAutocorrectLangOptions::SetOtherExceptions(std::vector<std::u16string> words) {
  SortList(words, false);
  otherExceptions_ = std::move(words);
}

bool TAutocorrectLangOptions::IsOtherException(std::u16string_view word) const {
  return Contains(otherExceptions_, word, false);
}

void TAutocorrectLangOptions::SetOrdinals(std::vector<std::u16string> ordinals) {
  // Built-in ordinals stay as they are; the call is ignored without notice.
  if (!ordinalsEditable_) return;
  ordinals_ = std::move(ordinals);
  // Sorting waits until FindOrdinalSuffix needs the order.
  ordinalsSorted_ = false;
}

void TAutocorrectLangOptions::SortOrdinals() {
  if (ordinalsSorted_) return;
  std::stable_sort(ordinals_.begin(), ordinals_.end(),
                   [](const std::u16string& a, const std::u16string& b) {
                     TOrdinalParts partsA, partsB;
                     SplitOrdinal(a, true, partsA);
                     SplitOrdinal(b, true, partsB);
                     if (partsA.number.size() != partsB.number.size()) {
                       // Longer numbers come first, so "11th" is tried before "1st". Roman entries
                       // are measured by their decimal digits.
                       return partsA.number.size() > partsB.number.size();
                     }
                     return CompareNoCase(a, b) < 0;
                   });
  ordinalsSorted_ = true;
}

std::optional<std::pair<std::size_t, std::size_t>> TAutocorrectLangOptions::FindOrdinalSuffix(
    std::u16string_view word) {
  if (ordinals_.empty()) return std::nullopt;
  SortOrdinals();
  TOrdinalParts parts;
  // Only the typed word is limited to these languages. The entries of the list may be Roman in any
  // language.
  const bool roman = language_ == platform::kPrimaryEnglish || language_ == platform::kPrimaryFrench;
  if (!SplitOrdinal(word, roman, parts)) return std::nullopt;
  // Keeps ordinary words out: "MIXed" would read as 1009 with the ending "ed". "XXIst" passes with
  // 21, while 31 and above do not.
  if (parts.isRoman &&
      (parts.ending != ToLower(parts.ending) || std::stoi(Utf16ToUtf8(parts.number)) > 30)) {
    return std::nullopt;
  }
  // The length of the longest number that matched so far. "21st" meets no two-digit entry and is
  // accepted by "1st". "11st" meets "11th" first, whose ending differs, so the shorter "1st" may
  // no longer accept it.
  std::size_t appliedLength = 0;
  for (const std::u16string& entry : ordinals_) {
    TOrdinalParts entryParts;
    SplitOrdinal(entry, true, entryParts);
    if (entryParts.number.empty() || !parts.number.ends_with(entryParts.number)) continue;
    if (entryParts.number.size() < appliedLength) break;
    // Case is ignored except in French, where the ending must be written exactly as in the list.
    const bool sameEnding = NoCaseEqual(parts.ending, entryParts.ending) &&
                            (language_ != platform::kPrimaryFrench || parts.ending == entryParts.ending);
    if (sameEnding && !IsOtherException(word)) {
      // Start and length of the ending within the word: "21st" gives 2 and 2.
      return std::pair{word.size() - parts.ending.size(), parts.ending.size()};
    }
    appliedLength = entryParts.number.size();
  }
  return std::nullopt;
}

// Some quotes change sides with the style: U+201C closes in style 2 and opens otherwise, and the
// guillemets point the other way in style 3.
bool TAutocorrectLangOptions::IsOpeningQuote(char16_t c) const {
  return c == u'\u201E' || (c == u'\u201C' && quoteStyle != 2) ||
         (c == u'\u00BB' && quoteStyle == 3) || (c == u'\u00AB' && quoteStyle != 3);
}

// The mirror of IsOpeningQuote: for a given style no character is both. A change to one needs the
// matching change in the other.
bool TAutocorrectLangOptions::IsClosingQuote(char16_t c) const {
  return c == u'\u201D' || (c == u'\u201C' && quoteStyle == 2) ||
         (c == u'\u00AB' && quoteStyle == 3) || (c == u'\u00BB' && quoteStyle != 3);
}

bool TAutocorrectLangOptions::IsOpeningQuoteOrBracket(char16_t c) const {
  return IsOpeningQuote(c) || c == u'(' || c == u'[' || c == u'{';
}

bool TAutocorrectLangOptions::IsClosingQuoteOrBracket(char16_t c) const {
  return IsClosingQuote(c) || c == u')' || c == u']' || c == u'}';
}

// Falls back to the plain blank when non-breaking spaces are off. Otherwise the narrow U+202F is
// used where the flag for that character is set, and U+00A0 for everything else.
char16_t TAutocorrectLangOptions::NonBreakingSpaceFor(char16_t c) const {
  if (!(spacingFlags & kAcNoBreakSpaces)) return u' ';
  const bool thin =
      ((spacingFlags & kAcThinBeforePunctuation) && (c == u'!' || c == u';' || c == u'?')) ||
      ((spacingFlags & kAcThinInsideGuillemets) && (c == u'\u00AB' || c == u'\u00BB')) ||
      ((spacingFlags & kAcThinBeforeColon) && c == u':');
  return thin ? u'\u202F' : u'\u00A0';
}

std::u16string TAutocorrectLangOptions::ApplyLigatures(std::u16string_view text) const {
  // The switch counts for French only; text in another language is worked on whatever its flags
  // say.
  if (language_ == platform::kPrimaryFrench && !(languageFlags & kAcFrenchLigatures)) return std::u16string(text);
  // Loaded at the first use and then shared by the options of all languages.
  static const std::vector<std::u16string> neverLigatured = BuiltInLines("AEOE1_12");
  static const std::vector<std::u16string> despiteDoubled = BuiltInLines("AEOE2_12");
  const bool french = language_ == platform::kPrimaryFrench;
  const bool unaccented = french && (languageFlags & kAcFrenchUnaccentedCaps);
  std::u16string result;
  std::size_t i = 0;
  while (i < text.size()) {
    // Control characters separate the words and are copied unchanged. A blank is 0x20 and does not
    // end a word, so the lists below are compared with the whole stretch.
    if (text[i] < 0x20) {
      result.push_back(text[i++]);
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] >= 0x20) ++end;
    const std::u16string_view word = text.substr(i, end - i);
    if (french && InWordList(neverLigatured, word, unaccented)) {
      result.append(word);
    } else {
      // For words of the second list the doubled consonant after the e does not prevent the
      // ligature. Both lists are consulted for French only.
      const bool doubledTest = !(french && InWordList(despiteDoubled, word, unaccented));
      result += LigaturedWord(std::u16string(word), doubledTest);
    }
    i = end;
  }
  return result;
}

int TAutocorrectLangOptions::DecisionFor(std::u16string_view replaced) const {
  for (const auto& [text, decision] : decisions) {
    if (text == replaced) return decision;
  }
  // 0 means that nothing was decided for this text.
  return 0;
}

// Writes only what differs from the defaults, so each default used here has to be the one the
// constructor starts from.
void TAutocorrectLangOptions::WriteSection(TSettingsStorage& settings) const {
  settings.OpenSection(SectionName(language_));
  if (languageFlags != DefaultLanguageFlags(language_)) {
    settings.WriteInteger("Flags", static_cast<std::int32_t>(languageFlags));
  }
  if (spacingFlags != kDefaultSpacingFlags) settings.WriteInteger("Flags2", spacingFlags);
  if (quoteStyle != DefaultQuoteStyle(language_)) settings.WriteInteger("Quotes", quoteStyle);
  const bool french = FrenchSpacing(language_, userLocale_);
  const std::u16string left = SetDifferences(DefaultNoSpaceAfter(french), noSpaceAfter);
  const std::u16string right = SetDifferences(DefaultNoSpaceBefore(french), noSpaceBefore);
  if (!left.empty()) settings.WriteWideString("SL", left);
  if (!right.empty()) settings.WriteWideString("SR", right);
  WriteListDifferences(settings, "CapSentEx", ListResource("CapSentEx", language_), false,
                       capExceptions_);
  WriteListDifferences(settings, "OtherEx", ListResource("OtherEx", language_), false,
                       otherExceptions_);
  WriteListDifferences(settings, "RplcTxt", ListResource("RplcTxt", language_), true, replaceList_);
  // Built-in ordinals are never written, since loading would ignore them.
  if (ordinalsEditable_ && !ordinals_.empty()) {
    settings.WriteWideString("Ordinals", JoinStored(ordinals_));
  }
}

bool ExpandLigatures(std::u16string& text) {
  // Each ligature becomes two letters, so a changed length is enough to tell that something was
  // replaced.
  const std::size_t before = text.size();
  // A word is capitalised when one of its parts (between blanks,
  // apostrophes and hyphens) is a capital followed only by small letters.
  auto capitalised = [&text] {
    std::size_t start = 0;
    // Goes one step past the last character, so that the final part is tested without a separator
    // behind it.
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] != u' ' && text[i] != u'\'' && text[i] != u'-' &&
          text[i] != u'\u2019') {
        continue;
      }
      if (i - start >= 2 && !IsLowerChar(text[start]) &&
          std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start + 1),
                      text.begin() + static_cast<std::ptrdiff_t>(i),
                      [](char16_t c) { return !IsUpperChar(c); })) {
        return true;
      }
      start = i + 1;
    }
    return false;
  };
  // Taken before the replacements, which change the letters it looks at.
  const bool titleCase = capitalised();
  // From the end, so the longer text does not shift the positions still to visit.
  for (std::size_t i = text.size(); i-- > 0;) {
    switch (text[i]) {
      case u'\u00E6':
        text.replace(i, 1, u"ae");
        break;
      case u'\u0153':
        text.replace(i, 1, u"oe");
        break;
      case u'\u00C6':
        // Only a ligature at the very start follows the case of the word: "Æsop" becomes "Aesop",
        // "ÆSOP" becomes "AESOP".
        text.replace(i, 1, i == 0 && titleCase ? u"Ae" : u"AE");
        break;
      case u'\u0152':
        text.replace(i, 1, i == 0 && titleCase ? u"Oe" : u"OE");
        break;
      default:
        break;
    }
  }
  return text.size() != before;
}

// ---- The manager ----

namespace {

bool HasStoredSection(TSettingsStorage& settings, std::int32_t language) {
  // The list below has to name each key WriteSection can write, or a language with only that key
  // stored would be left out of the saved file.
  settings.OpenSection(SectionName(language));
  for (std::string_view key :
       {"Flags", "Flags2", "Quotes", "SL", "SR", "CapSentEx", "CapSentEx_Rmv", "OtherEx",
        "OtherEx_Rmv", "RplcTxt", "RplcTxt_Rmv", "Ordinals"}) {
    // The control character is given as the default, so getting it back means the key is absent. A
    // key stored with an empty value still counts as present.
    if (settings.ReadString(key, "\x01") != "\x01") return true;
  }
  return false;
}

}  // namespace

TAutocorrectManager::TAutocorrectManager(TSettingsStorage& settings, std::int32_t userLocale)
    : settings_(settings), userLocale_(userLocale) {
  switches_.Read(settings_);
}

TAutocorrectLangOptions& TAutocorrectManager::LangOptions(std::int32_t language) {
  // Regional variants share one set of options: 0x0409 and 0x0809 both become 9.
  const std::int32_t primary = language & 0x3FF;
  for (auto entry = languages_.rbegin(); entry != languages_.rend(); ++entry) {
    if ((*entry)->Language() == primary) return **entry;
  }
  // Loaded on first demand. The entries are held by pointer, so references handed out earlier stay
  // valid when the list grows.
  languages_.push_back(std::make_unique<TAutocorrectLangOptions>(primary, settings_, userLocale_));
  return *languages_.back();
}

// Goes through the language ids in order rather than through the loaded entries, so languages not
// used in this session are carried over too.
void TAutocorrectManager::SaveToIni(TSettingsStorage& file) const {
  switches_.Write(file);
  for (std::int32_t language = 0; language <= kLastLanguage; ++language) {
    const auto loaded =
        std::find_if(languages_.begin(), languages_.end(),
                     [language](const auto& entry) { return entry->Language() == language; });
    if (loaded != languages_.end()) {
      (*loaded)->WriteSection(file);
    } else if (HasStoredSection(settings_, language)) {
      // Not used since start-up: read and written again, which keeps every
      // value the user stored for it.
      TAutocorrectLangOptions(language, settings_, userLocale_).WriteSection(file);
    }
  }
}

void TAutocorrectManager::ForgetDecisions() {
  // The decisions last for the session at most: WriteSection does not store them.
  for (const auto& language : languages_) language->decisions.clear();
}

TAutocorrectManager& GetAutocorrectManager() {
  return ProgramState().Part<TAutocorrectManager>([] {
    return std::make_unique<TAutocorrectManager>(
        CurrentSettings(), static_cast<std::int32_t>(platform::UserDefaultLanguage()));
  });
}

}  // namespace qm
