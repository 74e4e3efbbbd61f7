// Word forms from English and French endings.
#include "language/WordForms.h"

#include <algorithm>
#include <array>

#include "core/OverusedWords.h"
#include "core/settings/ConfigMan.h"
#include "language/LanguageIds.h"
#include "language/SpellcheckManager.h"
#include "language/SpellingText.h"

namespace qm {
namespace {

// English suffixes, grouped by their last letter so that a word's last
// letter picks the few that can end it.
constexpr std::array<std::u16string_view, 36> kFormSuffixes = {
    u"ed",   u"able", u"ible",  u"ance", u"ence",  u"ive",   u"ize",  u"ise",  u"ing",
    u"al",   u"ful",  u"ism",   u"ion",  u"tion",  u"ation", u"en",   u"er",   u"or",
    u"s",    u"es",   u"ers",   u"ings", u"ions",  u"tions", u"ness", u"less", u"ments",
    u"ists", u"isms", u"est",   u"ment", u"ist",   u"ant",   u"ent",  u"ly",   u"ity"};

// Order does not matter here, because AddWordForms tries every prefix that fits: "underpaid" loses
// "un" and gives "derpaid", and loses "under" and gives "paid".
constexpr std::u16string_view kFormPrefixes[] = {
    u"anti",  u"counter", u"de",    u"dis",   u"dys",   u"extra", u"fore",  u"hyper", u"im",
    u"in",    u"inter",   u"ir",    u"mega",  u"micro", u"mid",   u"mini",  u"mis",   u"mono",
    u"multi", u"non",     u"out",   u"over",  u"post",  u"pre",   u"pro",   u"re",    u"semi",
    u"sub",   u"super",   u"tele",  u"trans", u"ultra", u"un",    u"under"};

// Endings whose word has another ending in the base form ("phobiacs" ->
// "phobe", "firemen" -> "fireman").
constexpr std::pair<std::u16string_view, std::u16string_view> kFormRespellings[] = {
    {u"phobiacs", u"phobe"}, {u"phobiac", u"phobe"}, {u"phobia", u"phobe"}, {u"men", u"man"}};

// Counting 'y' as a vowel means a stem ending in it gets no added 'e' or 'y': "played" leaves just
// "play".
bool IsFormVowel(char16_t c) {
  return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u' || c == u'y';
}
// Knows plain lower-case letters only, so accented letters and apostrophes are neither vowel nor
// consonant. Callers must pass lower-case text.
bool IsFormConsonant(char16_t c) { return c >= u'a' && c <= u'z' && !IsFormVowel(c); }

bool EndsWith(std::u16string_view text, std::u16string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// `count` must not exceed the length: the subtraction would wrap and the whole text come back
// uncut. Callers compare lengths first.
std::u16string Cut(std::u16string_view text, std::size_t count) {
  return std::u16string(text.substr(0, text.size() - count));
}

void AddRespellings(std::u16string_view text, std::vector<std::u16string>& out) {
  for (const auto& [ending, replacement] : kFormRespellings) {
    // Three letters must remain before the ending: "firemen" (7 letters) becomes "fireman", while
    // "women" (5) is left alone.
    if (EndsWith(text, ending) && text.size() >= ending.size() + 3) {
      out.push_back(Cut(text, ending.size()) + std::u16string(replacement));
      return;
    }
  }
}

// The stems the suffixes of the entry leave, with the spellings an
// inflection changes ("stopp" -> "stop", "wolv" -> "wolf").
void AddSuffixStems(std::u16string_view entry, bool english, std::vector<std::u16string>& out) {
  // Every suffix that fits is cut, not just the longest: "stations" gives "station", "stat" and
  // "sta". The entry must not be empty, since its last letter is read.
  for (const std::u16string_view suffix : kFormSuffixes) {
    // French words lose only a plural "s"; the respellings further down are for English.
    if (!english && suffix != u"s") continue;
    // The three letters kept as a minimum also make the reads of the stem's last letters below
    // valid.
    if (suffix.back() != entry.back() || !EndsWith(entry, suffix) ||
        entry.size() < suffix.size() + 3)
      continue;
    const std::u16string stem = Cut(entry, suffix.size());
    out.push_back(stem);
    if (!english) continue;
    const char16_t last = stem.back();
    if (IsFormVowel(suffix.front())) {
      // A doubled consonant is undone, but the doubled stem stays a candidate too: "stopping"
      // gives both "stopp" and "stop".
      if (stem.size() >= 2 && stem[stem.size() - 2] == last && IsFormConsonant(last))
        out.push_back(Cut(stem, 1));
      // "panicked" leaves "panick", which becomes "panic".
      if (EndsWith(stem, u"ck")) out.push_back(Cut(stem, 1));
      if (last == u'i') out.push_back(Cut(stem, 1) + u'y');
      // The suffix may have replaced a final 'e' or 'y', and nothing here can tell which, so both
      // are offered: "making" gives "make" and also "maky".
      if (IsFormConsonant(last)) {
        out.push_back(stem + u'e');
        out.push_back(stem + u'y');
      }
    }
    // "agreed" leaves "agre", which needs its second 'e' back. The consonant rule above does not
    // cover it.
    if (suffix == u"ed" && last == u'e') out.push_back(stem + u'e');
    // Both spellings are needed: "wolves" comes from "wolf", but "knives" from "knife".
    if (suffix == u"es" && last == u'v') {
      out.push_back(Cut(stem, 1) + u'f');
      out.push_back(Cut(stem, 1) + u"fe");
    }
    // "abolition" without "tion" is "aboli", which becomes "abolish".
    if (suffix.starts_with(u"tion") && last == u'i') out.push_back(stem + u"sh");
  }
}

// English endings that change in the base form ("studies" -> "study").
void AddEnglishEndingForms(std::u16string_view entry, std::vector<std::u16string>& out) {
  const std::size_t n = entry.size();
  const auto consonantBefore = [&](std::size_t endingLength) {
    return n > endingLength && IsFormConsonant(entry[n - endingLength - 1]);
  };
  // "sleepy" gives "sleep", and "shiny" gives "shine" through the added 'e'.
  if (n > 4 && EndsWith(entry, u"y") && consonantBefore(1)) {
    out.push_back(Cut(entry, 1));
    out.push_back(Cut(entry, 1) + u'e');
  }
  // Offers the bare stem and the stem with 'e' and 'y', so "studies" gives "stud", "stude" and
  // "study".
  const auto addCut = [&](std::size_t length) {
    const std::u16string base = Cut(entry, length);
    out.push_back(base);
    out.push_back(base + u'e');
    out.push_back(base + u'y');
  };
  if (n > 5 && EndsWith(entry, u"ie") && consonantBefore(2)) addCut(2);
  if (n > 6) {
    if (EndsWith(entry, u"ies") && consonantBefore(3)) addCut(3);
    // "chemistry" gives "chemist"; the plural "chemistries" gets there through the "tries" rule
    // below.
    if (EndsWith(entry, u"try")) out.push_back(Cut(entry, 2));
    // All "ph" pairs change together in one candidate, as in "sulphur" to "sulfur". The search
    // resumes just after each new 'f'.
    if (const std::size_t ph = entry.find(u"ph"); ph != std::u16string_view::npos) {
      std::u16string respelt(entry);
      for (std::size_t at = ph; at != std::u16string::npos; at = respelt.find(u"ph", at + 1))
        respelt.replace(at, 2, u"f");
      out.push_back(std::move(respelt));
    }
  }
  if (n > 8 && EndsWith(entry, u"tries")) out.push_back(Cut(entry, 4));
}

}  // namespace

void AddWordForms(std::u16string_view word, std::int32_t language,
                  std::vector<std::u16string>& list, bool withPrefixes) {
  const std::u16string lower = ToLower(word);
  std::vector<std::u16string> found{lower};
  const std::int32_t primary = PrimaryLang(language);
  const bool english = primary == kPrimaryEnglish;
  if (!lower.empty() && (english || primary == kPrimaryFrench)) {
    // `working` holds the texts whose endings are examined, and its first entry is always the word
    // itself. What comes off them goes to `derived` and is not examined again, so one suffix is
    // removed at most: "carelessness" gives "careless" but not "care".
    std::vector<std::u16string> working{lower};
    // A long entry in 'e' also goes in without it, so "measure" shares "measur" with "measuring".
    const auto addWorking = [&](std::u16string entry) {
      if (english && entry.size() > 6 && entry.back() == u'e') working.push_back(Cut(entry, 1));
      working.push_back(std::move(entry));
    };
    if (english && lower.size() > 6 && lower.back() == u'e') working.push_back(Cut(lower, 1));
    if (english && withPrefixes) {
      for (const std::u16string_view prefix : kFormPrefixes) {
        if (!lower.starts_with(prefix) || lower.size() < prefix.size() + 4) continue;
        const std::u16string rest = lower.substr(prefix.size());
        AddRespellings(rest, found);
        addWorking(rest);
      }
    }
    // Kept apart from `working`, because growing that vector inside the loop over it would
    // invalidate the iteration.
    std::vector<std::u16string> derived;
    for (const std::u16string& entry : working) {
      AddSuffixStems(entry, english, derived);
      if (english) AddEnglishEndingForms(entry, derived);
    }
    // Skips the first entry, the word itself, which `found` already holds.
    found.insert(found.end(), working.begin() + 1, working.end());
    found.insert(found.end(), derived.begin(), derived.end());
    if (english) AddRespellings(lower, found);
  }
  // Each accepted form joins `list` at once, so the search also catches duplicates within `found`.
  // The length limit covers the word itself: "cats" adds "cats" but not "cat".
  for (std::u16string& form : found) {
    if (form.size() < 4 || std::find(list.begin(), list.end(), form) != list.end()) continue;
    list.push_back(std::move(form));
  }
}

bool WordsAreForms(std::u16string_view first, std::u16string_view second, std::int32_t language,
                   const TOverusedWordsLangData& data, const std::u16string* firstLexiconSpelling,
                   const std::u16string* secondLexiconSpelling) {
  if (firstLexiconSpelling && secondLexiconSpelling &&
      CaseClassOf(*firstLexiconSpelling) != CaseClassOf(*secondLexiconSpelling) &&
      !data.SameGroup(first, second, data.inflectionIndex) &&
      !data.SameGroup(first, second, data.userGroupIndex))
    return false;
  // Leaves prefixes switched on, so "unhappy" can yield "happy".
  const auto derive = [language](std::u16string_view word, std::vector<std::u16string>& out) {
    AddWordForms(word, language, out);
  };
  // Each list starts with the word as given, so short words that AddWordForms leaves out can still
  // be compared.
  std::vector<std::u16string> firstForms{std::u16string(first)};
  std::vector<std::u16string> secondForms{std::u16string(second)};
  int userForms = 0;
  int builtinForms = 0;
  FindOverusedWordForms(data, first, userForms, builtinForms, firstForms, derive);
  FindOverusedWordForms(data, second, userForms, builtinForms, secondForms, derive);
  // One shared form is enough. The comparison follows the language's rules for equal words rather
  // than plain equality.
  return std::any_of(secondForms.begin(), secondForms.end(), [&](const std::u16string& form) {
    return std::any_of(firstForms.begin(), firstForms.end(), [&](const std::u16string& other) {
      return WordsEqualForLang(form, other);
    });
  });
}

bool WordsAreForms(std::u16string_view first, std::u16string_view second, std::int32_t language) {
  const TOverusedWordsLangData& data =
      GetConfigMan().GetOverusedWordsData(static_cast<std::uint32_t>(language));
  TSpellchecker* spellchecker = GetSpellcheckManager().FindSpellchecker(language, true, false);
  // With no spellchecker there are no lexicon spellings, so the letter case test is skipped and
  // the forms alone decide.
  if (!spellchecker) return WordsAreForms(first, second, language, data);
  const std::u16string firstSpelling = spellchecker->GetLexiconSpelling(first);
  const std::u16string secondSpelling = spellchecker->GetLexiconSpelling(second);
  return WordsAreForms(first, second, language, data, &firstSpelling, &secondSpelling);
}

}  // namespace qm
