// Conversions between numbers and texts: grouped digits, hex, list letters,
// roman numerals, ordinals, numbers in words, Base64 and settings bars.
#include "core/text/NumberText.h"

#include <array>
#include <limits>
#include <optional>
#include <utility>

#include "platform/base/Limits.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

// Converts between numbers and their written forms, and between a few text encodings, with
// constant tables as the only shared data. For numbers in words, a range check and language switch
// choose a builder that joins groups of thousands, hundreds and smaller parts in lower case.
// Ordinals then rewrite the end of those cardinal words, and the first letter is capitalized last,
// since the ending tables hold lower-case words. Languages without a builder use English, and
// values outside a language's range fall back to digits. The other conversions stand alone and
// report bad input through an empty text, a default or an invalid marker.
constexpr std::int32_t kGermanMaxWords = 99'999;
constexpr std::int32_t kSpanishMaxWords = 99'999;
constexpr std::int32_t kFrenchMaxWords = 999'999;

using WordPair = std::pair<std::string_view, std::string_view>;

// Indexed directly by the value 0 to 19, so the order of the entries is the data.
constexpr std::array<std::string_view, 20> kGermanUnits = {
    "null",     "eins",     "zwei",     "drei",     "vier",     "fünf",    "sechs",
    "sieben",   "acht",     "neun",     "zehn",     "elf",      "zwölf",   "dreizehn",
    "vierzehn", "fünfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn"};
// Indexed by the tens digit. The first two entries are blank because values below 20 come from the
// units table.
constexpr std::array<std::string_view, 10> kGermanTens = {
    "", "", "zwanzig", "dreißig", "vierzig", "fünfzig", "sechzig", "siebzig", "achtzig", "neunzig"};
// The first ending that an ordinal's cardinal words have is replaced; without
// one, "te" is appended.
constexpr std::array<WordPair, 7> kGermanOrdinalEndings = {{{"null", "nullte"},
                                                            {"eins", "erste"},
                                                            {"drei", "dritte"},
                                                            {"acht", "achte"},
                                                            {"ig", "igste"},
                                                            {"hundert", "hundertste"},
                                                            {"tausend", "tausendste"}}};

constexpr std::array<std::string_view, 20> kEnglishUnits = {
    "zero",     "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 10> kEnglishTens = {
    "", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
// Irregular ordinals of a last word; every other word takes "th".
constexpr std::array<WordPair, 15> kEnglishOrdinals = {{{"one", "first"},
                                                        {"two", "second"},
                                                        {"three", "third"},
                                                        {"five", "fifth"},
                                                        {"eight", "eighth"},
                                                        {"nine", "ninth"},
                                                        {"twelve", "twelfth"},
                                                        {"twenty", "twentieth"},
                                                        {"thirty", "thirtieth"},
                                                        {"forty", "fortieth"},
                                                        {"fifty", "fiftieth"},
                                                        {"sixty", "sixtieth"},
                                                        {"seventy", "seventieth"},
                                                        {"eighty", "eightieth"},
                                                        {"ninety", "ninetieth"}}};

// Runs to 29 rather than 19, as Spanish writes the twenties as single words; the tens table
// therefore starts at 30.
constexpr std::array<std::string_view, 30> kSpanishUnits = {
    "cero",         "uno",         "dos",        "tres",        "cuatro",     "cinco",
    "seis",         "siete",       "ocho",       "nueve",       "diez",       "once",
    "doce",         "trece",       "catorce",    "quince",      "dieciséis",  "diecisiete",
    "dieciocho",    "diecinueve",  "veinte",     "veintiuno",   "veintidós",  "veintitrés",
    "veinticuatro", "veinticinco", "veintiséis", "veintisiete", "veintiocho", "veintinueve"};
constexpr std::array<std::string_view, 10> kSpanishTens = {
    "", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
// 100 alone is "cien"; with a remainder it is "ciento".
constexpr std::array<std::string_view, 10> kSpanishHundreds = {
    "",           "ciento",      "doscientos",  "trescientos", "cuatrocientos",
    "quinientos", "seiscientos", "setecientos", "ochocientos", "novecientos"};

constexpr std::array<std::string_view, 20> kFrenchUnits = {
    "zéro",     "un",     "deux",  "trois",    "quatre",   "cinq",    "six",
    "sept",     "huit",   "neuf",  "dix",      "onze",     "douze",   "treize",
    "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"};
// Ends at fifty because 60 to 99 are built on "soixante" and "quatre-vingt" instead.
constexpr std::array<std::string_view, 6> kFrenchTens = {"",       "",         "vingt",
                                                         "trente", "quarante", "cinquante"};

struct RomanPart {
  std::int32_t value;
  std::string_view letters;
};
// Must stay in descending order with the subtractive pairs in place: the writer takes the largest
// part that fits, so without "CM" 900 would come out as "DCCCC".
constexpr std::array<RomanPart, 13> kRomanParts = {{{1000, "M"},
                                                    {900, "CM"},
                                                    {500, "D"},
                                                    {400, "CD"},
                                                    {100, "C"},
                                                    {90, "XC"},
                                                    {50, "L"},
                                                    {40, "XL"},
                                                    {10, "X"},
                                                    {9, "IX"},
                                                    {5, "V"},
                                                    {4, "IV"},
                                                    {1, "I"}}};

bool EndsWith(std::string_view text, std::string_view ending) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the ending.
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// The separator appears only between two non-empty parts, so callers can start with an empty text
// and add groups without checking for the first one.
std::string Join(std::string first, std::string_view separator, std::string_view second) {
  if (first.empty()) return std::string(second);
  if (second.empty()) return first;
  first += separator;
  first += second;
  return first;
}

std::string CapitalizeFirst(std::string text) {
  // Changes ASCII letters only, so the bytes of an accented letter are never altered.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

// Replaces from left to right without overlaps and does not rescan inserted text: "|||" becomes a
// line break followed by "|". The text to find must not be empty, or the search would keep finding
// the same position and never end.
template <typename Char>
std::basic_string<Char> ReplaceAll(std::basic_string_view<Char> text,
                                   std::basic_string_view<Char> from,
                                   std::basic_string_view<Char> to) {
  std::basic_string<Char> result;
  result.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t found = text.find(from); found != text.npos; found = text.find(from, start)) {
    result.append(text.substr(start, found - start));
    result.append(to);
    start = found + from.size();
  }
  result.append(text.substr(start));
  return result;
}

// ---- German ----

// 1..99; the unit one is "ein" before "und", "hundert" and "tausend".
std::string GermanBelow100(std::int32_t n, bool beforeMultiplier) {
  if (n == 1 && beforeMultiplier) return "ein";
  if (n < 20) return std::string(kGermanUnits[n]);
  const std::int32_t unit = n % 10;
  std::string text;
  // German puts the unit before the ten, and "eins" loses its "s" there: 21 is "einundzwanzig", 45
  // is "fünfundvierzig". A zero unit adds nothing.
  if (unit == 1) text = "einund";
  if (unit > 1) text = std::string(kGermanUnits[unit]) + "und";
  return text + std::string(kGermanTens[n / 10]);
}

std::string GermanWords(std::int32_t n) {
  if (n == 0) return std::string(kGermanUnits[0]);
  std::string text;
  // The range limit keeps the thousands at 99 or less, which the two-digit helper can handle.
  // 21345 becomes "einundzwanzigtausend", "dreihundert" and "fünfundvierzig", written as one word.
  if (n >= 1000) text += GermanBelow100(n / 1000, true) + "tausend";
  if (const std::int32_t hundreds = n / 100 % 10; hundreds != 0) {
    text += GermanBelow100(hundreds, true) + "hundert";
  }
  if (const std::int32_t rest = n % 100; rest != 0) text += GermanBelow100(rest, false);
  return text;
}

// Only the end of the word matters, so compounds follow their last part: "einhunderteins" becomes
// "einhunderterste". "dreizehn" does not end in "drei" and takes the plain "te".
std::string GermanOrdinal(std::string words) {
  for (const auto& [ending, replacement] : kGermanOrdinalEndings) {
    if (EndsWith(words, ending)) {
      words.resize(words.size() - ending.size());
      return words + std::string(replacement);
    }
  }
  return words + "te";
}

// ---- English ----

std::string EnglishBelow100(std::int32_t n) {
  if (n < 20) return std::string(kEnglishUnits[n]);
  std::string text(kEnglishTens[n / 10]);
  // A hyphen joins ten and unit, as in "forty-two"; the ordinal code relies on it to find the last
  // word.
  if (n % 10 != 0) text = Join(text, "-", kEnglishUnits[n % 10]);
  return text;
}

// 1..999.
std::string EnglishGroup(std::int32_t n) {
  std::string text;
  // Hundreds and remainder are joined by a space without "and": 342 is "three hundred forty-two".
  if (n >= 100) text = std::string(kEnglishUnits[n / 100]) + " hundred";
  if (n % 100 != 0) text = Join(text, " ", EnglishBelow100(n % 100));
  return text;
}

std::string EnglishWords(std::int32_t n) {
  if (n == 0) return std::string(kEnglishUnits[0]);
  constexpr std::array<std::pair<std::int32_t, std::string_view>, 4> kScales = {
      {{1'000'000'000, " billion"}, {1'000'000, " million"}, {1'000, " thousand"}, {1, ""}}};
  std::string text;
  // Each scale takes its group and leaves the remainder to the next. For 1000005 the groups are 0,
  // 1, 0 and 5; empty groups are skipped, giving "one million five". The largest 32-bit value has
  // a billions group of 2, so every group stays below 1000.
  for (const auto& [scale, name] : kScales) {
    const std::int32_t group = n / scale;
    n %= scale;
    if (group != 0) text = Join(text, " ", EnglishGroup(group) + std::string(name));
  }
  return text;
}

std::string EnglishOrdinal(std::string words) {
  // Both space and hyphen end a word, so "forty-two" changes only after the hyphen and becomes
  // "forty-second".
  const std::size_t lastWordStart = words.find_last_of(" -") + 1;  // npos + 1 is 0
  const std::string_view lastWord = std::string_view(words).substr(lastWordStart);
  for (const auto& [cardinal, ordinal] : kEnglishOrdinals) {
    if (lastWord == cardinal) {
      // The last word is a view into this string, so it must not be read after the resize. The
      // ordinal comes from the constant table and stays valid.
      words.resize(lastWordStart);
      return words + std::string(ordinal);
    }
  }
  return words + "th";
}

// ---- Spanish ----

// 1..99; "uno" shortens to "un" before "mil".
std::string SpanishBelow100(std::int32_t n, bool beforeMil) {
  if (beforeMil && n == 1) return "un";
  // 21 has a word of its own in the table, so its shortened form needs a separate case. 31 gets
  // its "un" through the recursive call below.
  if (beforeMil && n == 21) return "veintiún";
  if (n < 30) return std::string(kSpanishUnits[n]);
  std::string text(kSpanishTens[n / 10]);
  const std::int32_t unit = n % 10;
  if (unit == 0) return text;
  // The unit is 1 to 9 here, so the call goes one level deep. Passing the flag on turns 31 before
  // "mil" into "treinta y un" rather than "treinta y uno".
  return Join(text, " y ", SpanishBelow100(unit, beforeMil));
}

// 1..999.
std::string SpanishBelow1000(std::int32_t n) {
  if (n == 100) return "cien";
  // Below 100 the table gives an empty text, and the join then adds no leading space.
  std::string text(kSpanishHundreds[n / 100]);
  if (n % 100 != 0) text = Join(text, " ", SpanishBelow100(n % 100, false));
  return text;
}

std::string SpanishWords(std::int32_t n) {
  if (n == 0) return std::string(kSpanishUnits[0]);
  std::string text;
  if (const std::int32_t thousands = n / 1000; thousands != 0) {
    // One thousand is plain "mil" with no number before it. 21100 gives "veintiún mil" and then
    // "cien".
    text = thousands == 1 ? "mil" : SpanishBelow100(thousands, true) + " mil";
  }
  if (n % 1000 != 0) text = Join(text, " ", SpanishBelow1000(n % 1000));
  return text;
}

// ---- French ----

// 1..99; "quatre-vingts" takes its "s" only when nothing follows.
std::string FrenchBelow100(std::int32_t n, bool atEnd) {
  if (n < 20) return std::string(kFrenchUnits[n]);
  if (n < 60) {
    const std::string tens(kFrenchTens[n / 10]);
    const std::int32_t unit = n % 10;
    if (unit == 0) return tens;
    if (unit == 1) return tens + " et un";
    return tens + "-" + std::string(kFrenchUnits[unit]);
  }
  if (n < 80) {
    // From 60 to 79 French counts on from sixty, so the rest runs to 19 and comes from the units
    // table: 71 is "soixante et onze", 77 is "soixante-dix-sept".
    const std::int32_t rest = n - 60;
    if (rest == 0) return "soixante";
    if (rest == 1 || rest == 11) return "soixante et " + std::string(kFrenchUnits[rest]);
    return "soixante-" + std::string(kFrenchUnits[rest]);
  }
  if (n == 80) return atEnd ? "quatre-vingts" : "quatre-vingt";
  // No "et" is used after eighty: 81 is "quatre-vingt-un" and 91 is "quatre-vingt-onze". The index
  // runs from 1 to 19.
  return "quatre-vingt-" + std::string(kFrenchUnits[n - 80]);
}

// 1..999; "cents" takes its "s" only when nothing follows.
std::string FrenchBelow1000(std::int32_t n, bool atEnd) {
  const std::int32_t hundreds = n / 100;
  const std::int32_t rest = n % 100;
  std::string text;
  if (hundreds == 1) text = "cent";
  if (hundreds > 1) {
    text = std::string(kFrenchUnits[hundreds]) + " cent";
    // 200 is "deux cents", but 201 is "deux cent un" and 200000 is "deux cent mille". A single
    // "cent" never reaches this line.
    if (rest == 0 && atEnd) text += 's';
  }
  if (rest != 0) text = Join(text, " ", FrenchBelow100(rest, atEnd));
  return text;
}

std::string FrenchWords(std::int32_t n) {
  if (n == 0) return std::string(kFrenchUnits[0]);
  std::string text;
  if (const std::int32_t thousands = n / 1000; thousands != 0) {
    // "mille" is invariable and keeps "cent" and "quatre-vingt" before it singular.
    text = thousands == 1 ? "mille" : FrenchBelow1000(thousands, false) + " mille";
  }
  // Only this last group may take a plural "s", as nothing follows it.
  if (n % 1000 != 0) text = Join(text, " ", FrenchBelow1000(n % 1000, true));
  return text;
}

std::string FrenchOrdinal(std::int32_t n, std::string words) {
  if (n == 0) return words;
  // Applies to the value 1 alone; 21 goes through the endings below and becomes "vingt et unième".
  if (n == 1) return "premier";
  // Ordinals drop the plural of "cents" and "quatre-vingts": "deux centième".
  if (EndsWith(words, "cents") || EndsWith(words, "vingts")) words.pop_back();
  // Fits the stem to the ending: "quatre" gives "quatrième", "neuf" gives "neuvième" and "cinq"
  // gives "cinquième". The plural "s" has to be gone before the last letter is inspected.
  if (words.back() == 'e') words.pop_back();
  if (words.back() == 'f') words.back() = 'v';
  if (words.back() == 'q') words += 'u';
  return words + "ième";
}

// The cardinal words in lower case, or nothing when the value is outside the
// language's range.
std::optional<std::string> CardinalWords(std::int32_t value, std::uint16_t language) {
  // No builder writes a sign, and a negative value would index the tables out of range.
  if (value < 0) return std::nullopt;
  switch (language) {
    case platform::kPrimaryGerman:
      if (value > kGermanMaxWords) return std::nullopt;
      return GermanWords(value);
    case platform::kPrimarySpanish:
      if (value > kSpanishMaxWords) return std::nullopt;
      return SpanishWords(value);
    case platform::kPrimaryFrench:
      if (value > kFrenchMaxWords) return std::nullopt;
      return FrenchWords(value);
    default:
      // English needs no upper limit, because its scales cover every non-negative 32-bit value.
      return EnglishWords(value);
  }
}

// ---- Ordinal suffixes ----

std::string_view CatalanSuffix(std::int64_t n) {
  // Tests the whole number, not its last digit, so 21 takes the default suffix rather than that of
  // 1.
  switch (n) {
    case 1:
    case 3:
      return "r";
    case 2:
      return "n";
    case 4:
      return "t";
    default:
      return "è";
  }
}

std::string_view DanishSuffix(std::int64_t n) {
  // Two digits decide, so 111 takes the suffix of 11, "te", and not that of 1.
  switch (n % 100) {
    case 0:
      return "ende";
    case 1:
      return "ste";
    case 2:
      return "nden";
    case 3:
      return "dje";
    case 4:
      return "rde";
    case 5:
    case 6:
    case 11:
    case 12:
    case 30:
      return "te";
    default:
      return "nde";
  }
}

std::string_view SwedishSuffix(std::int64_t n) {
  const std::int64_t m10 = n % 10;
  const std::int64_t m100 = n % 100;
  // 1, 2, 21 and 22 take ":a"; 11 and 12 are exceptions and take ":e", also in 111 and 112.
  return (m10 == 1 || m10 == 2) && m100 != 11 && m100 != 12 ? ":a" : ":e";
}

std::string_view EnglishSuffix(std::int64_t n) {
  const std::int64_t m100 = n % 100;
  // The teens must be tested before the last digit, or 11, 12 and 113 would become "11st", "12nd"
  // and "113rd".
  if (m100 >= 11 && m100 <= 13) return "th";
  switch (n % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

// n is the magnitude of the number, so that a negative number takes the
// suffix of its digits.
std::string_view OrdinalSuffix(std::int64_t n, std::uint16_t language) {
  switch (language) {
    case platform::kPrimaryCatalan:
      return CatalanSuffix(n);
    case platform::kPrimaryCzech:
    case platform::kPrimaryGerman:
    case platform::kPrimaryFinnish:
    case platform::kPrimaryNorwegian:
      return ".";
    case platform::kPrimaryDanish:
      return DanishSuffix(n);
    case platform::kPrimarySpanish:
    case platform::kPrimaryItalian:
    case platform::kPrimaryPortuguese:
      return "º";
    case platform::kPrimaryFrench:
      return n == 1 ? "er" : "e";
    case platform::kPrimaryDutch:
      return "e";
    case platform::kPrimarySwedish:
      return SwedishSuffix(n);
    default:
      return EnglishSuffix(n);
  }
}

// ---- Digits ----

std::int32_t RomanLetterValue(char c) {
  switch (c) {
    case 'I':
      return 1;
    case 'V':
      return 5;
    case 'X':
      return 10;
    case 'L':
      return 50;
    case 'C':
      return 100;
    case 'D':
      return 500;
    case 'M':
      return 1000;
    default:
      return 0;
  }
}

// The result is the 6-bit value of the character, or -1. The padding "=" is not a value, so the
// decoder has to stop at it before calling this.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string FormatThousands(std::int32_t value) {
  // Widened before negating, since the magnitude of the smallest 32-bit value does not fit in 32
  // bits.
  const std::int64_t wide = value;
  const std::string digits = std::to_string(wide < 0 ? -wide : wide);
  std::string text = value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A space goes in wherever the digits left are a multiple of three: 1234567 is split with 6
    // and 3 left, giving "1 234 567". The index test avoids a leading space for lengths such as 3.
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ' ';
    text += digits[i];
  }
  return text;
}

std::string BarsToCRLF(std::string_view text) { return ReplaceAll<char>(text, "||", "\r\n"); }

std::u16string BarsToCRLFW(std::u16string_view text) {
  return ReplaceAll<char16_t>(text, u"||", u"\r\n");
}

std::string CRLFToBars(std::string_view text) { return ReplaceAll<char>(text, "\r\n", "||"); }

std::u16string CRLFToBarsW(std::u16string_view text) {
  return ReplaceAll<char16_t>(text, u"\r\n", u"||");
}

std::vector<std::u16string> SplitBarList(std::u16string_view text) {
  std::vector<std::u16string> parts;
  while (!text.empty()) {
    const std::size_t bar = text.find(u"||");
    // When no bar is left, the position is npos and the whole remainder becomes the last part.
    parts.emplace_back(text.substr(0, bar));
    if (bar == std::u16string_view::npos) break;
    // The loop ends once nothing remains, so a closing bar adds no empty part: "a||b||" gives "a"
    // and "b". An empty part at the start or in the middle is kept.
    text.remove_prefix(bar + 2);
  }
  return parts;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::uint32_t HexToInt(std::string_view text) {
  // Eight digits fill the 32-bit value exactly, so this bound also keeps the shift below 32. A
  // prefix counts towards the length.
  if (text.empty() || text.size() > 8) return kInvalidHex;
  std::uint32_t value = 0;
  int shift = 0;
  for (auto it = text.rbegin(); it != text.rend(); ++it, shift += 4) {
    const int digit = HexDigitValue(*it);
    // Reading runs from the right, so the first character that is no digit ends the number and
    // what stands to its left is ignored: "0x1F" gives 31.
    if (digit < 0) break;
    value |= static_cast<std::uint32_t>(digit) << shift;
  }
  // Values with the top bit set are refused, so a valid result always fits a signed 32-bit
  // integer.
  return (value & 0x80000000u) != 0 ? kInvalidHex : value;
}

std::string BytesToHexText(const std::uint8_t* bytes, std::size_t count) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  if (bytes == nullptr) return text;
  text.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    // The high half comes first and each byte gives exactly two characters: 10 is written "0a".
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::string IntToLetters(std::int32_t value) {
  if (value <= 0) return {};
  if (value > limits::kMaxLetterNumber) return std::to_string(value);
  // Letters repeat instead of counting in base 26: 1 is "A", 26 is "Z", 27 is "AA" and 28 is "BB".
  // Subtracting 1 first keeps 26 in the first round.
  const auto letter = static_cast<char>('A' + (value - 1) % 26);
  return std::string(static_cast<std::size_t>((value - 1) / 26 + 1), letter);
}

std::string IntToRoman(std::int32_t value) {
  if (value <= 0) return {};
  if (value > limits::kMaxRomanNumeral) return std::to_string(value);
  std::string text;
  for (const auto& [partValue, letters] : kRomanParts) {
    // One part can repeat before the next is tried. 1994 takes "M", "CM", "XC" and "IV", giving
    // "MCMXCIV".
    for (; value >= partValue; value -= partValue) text += letters;
  }
  return text;
}

std::int32_t RomanToInt(std::string_view text, std::int32_t defaultValue) {
  std::int64_t total = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::int32_t value = RomanLetterValue(text[i]);
    if (value == 0) return defaultValue;
    // An unknown next letter counts as 0, so it never forms a pair here and is rejected when its
    // own turn comes.
    const std::int32_t next = i + 1 < text.size() ? RomanLetterValue(text[i + 1]) : 0;
    // A smaller letter before a larger one is subtracted and both are consumed, so "XC" adds 90 in
    // one step. The order is not otherwise checked: "IC" reads as 99. An empty text gives 0.
    if (next > value) {
      total += next - value;
      ++i;
    } else {
      total += value;
    }
    // Checked after each step in 64 bits, so the total cannot overflow and the final narrowing
    // loses nothing.
    if (total > std::numeric_limits<std::int32_t>::max()) return defaultValue;
  }
  return static_cast<std::int32_t>(total);
}

std::string OrdinalText(std::int32_t value, std::uint16_t primaryLanguage) {
  const std::int64_t wide = value;
  // The sign comes from the number and the suffix from its magnitude: -1 in English is "-1st".
  return std::to_string(value) +
         std::string(OrdinalSuffix(wide < 0 ? -wide : wide, primaryLanguage));
}

std::string NumberInWords(std::int32_t value, std::uint16_t primaryLanguage) {
  const std::optional<std::string> words = CardinalWords(value, primaryLanguage);
  // Negative values and those above the language's limit are written as plain digits, such as
  // "100000" in German.
  if (!words) return std::to_string(value);
  return CapitalizeFirst(*words);
}

std::string OrdinalInWords(std::int32_t value, std::uint16_t primaryLanguage) {
  std::optional<std::string> words = CardinalWords(value, primaryLanguage);
  // The fallback is digits with a suffix, so -3 in English is "-3rd".
  if (!words) return OrdinalText(value, primaryLanguage);
  switch (primaryLanguage) {
    case platform::kPrimaryGerman:
      return CapitalizeFirst(GermanOrdinal(std::move(*words)));
    case platform::kPrimarySpanish:
      return CapitalizeFirst(std::move(*words));
    case platform::kPrimaryFrench:
      return CapitalizeFirst(FrenchOrdinal(value, std::move(*words)));
    default:
      return CapitalizeFirst(EnglishOrdinal(std::move(*words)));
  }
}

std::string DecodeBase64(std::string_view text) {
  // Whole groups of four are required, so line breaks or missing padding that upset the length
  // give an empty result.
  if (text.size() % 4 != 0) return {};
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t start = 0; start < text.size(); start += 4) {
    std::uint32_t bits = 0;
    int count = 0;
    for (; count < 4 && text[start + count] != '='; ++count) {
      const int value = Base64Value(text[start + count]);
      if (value < 0) return {};
      // The first character fills the top 6 of 24 bits and each later one the next 6, with shifts
      // of 18, 12, 6 and 0.
      bits |= static_cast<std::uint32_t>(value) << (18 - 6 * count);
    }
    // "=" ends the data: it may only stand in the last group, and not first.
    const bool lastGroup = start + 4 == text.size();
    if (count == 0 || (count < 4 && !lastGroup)) return {};
    // A group of n characters holds n - 1 whole bytes: "TWFu" gives the three bytes of "Man",
    // while "TQ==" gives only "M". Leftover low bits are dropped.
    for (int k = 0; k < count - 1; ++k) bytes += static_cast<char>((bits >> (16 - 8 * k)) & 0xFF);
  }
  return bytes;
}

std::string LocalizeDecimalSeparator(std::string_view text) {
  const std::string separator = platform::DecimalSeparator(platform::UserDefaultLocale());
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    // Either mark counts as the decimal separator, so a grouping mark in the text would be
    // replaced as well. The separator is a string of any length, which is why the result is built
    // anew.
    if (c == ',' || c == '.') {
      result += separator;
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace qm
