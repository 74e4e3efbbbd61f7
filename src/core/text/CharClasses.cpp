// Process-wide character tables: word characters and their cache, the fixed
// character sets, special-character kinds, RTF shape property names, currency
// words, the field and style name tables and the screen-dependent defaults.
#include "core/text/CharClasses.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "core/FormatTypes.h"
#include "core/ProgramState.h"
#include "core/text/Unicode.h"

namespace qm {

// ---------------------------------------------------------------------------
// Character sets

TCharSetW::TCharSetW(std::u16string_view singles, std::initializer_list<TCharRange> ranges)
    : members(singles.begin(), singles.end()) {
  // Ranges include both ends. The 32-bit counter lets a range ending at 0xFFFF finish, where a
  // 16-bit one would wrap to 0 and loop for ever.
  for (const TCharRange& range : ranges) {
    for (char32_t c = range.first; c <= range.last; ++c)
      members.push_back(static_cast<char16_t>(c));
  }
  // The members must stay sorted and free of duplicates: Contains searches them by halves and
  // Joined merges them in one pass.
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
}

bool TCharSetW::Contains(char16_t c) const {
  return std::binary_search(members.begin(), members.end(), c);
}

// Merging two sorted sets yields a sorted one without duplicates, so the result needs no sorting
// of its own.
TCharSetW TCharSetW::Joined(const TCharSetW& other) const {
  TCharSetW result;
  std::set_union(members.begin(), members.end(), other.members.begin(), other.members.end(),
                 std::back_inserter(result.members));
  return result;
}

// The tab is left out here and added by BlankChars. Each set is built on the first call of its
// accessor, so sets made from others do not depend on any initialisation order.
const TCharSetW& WhiteSpaceChars() {
  static const TCharSetW set(u"\u0020\u00A0\u1680\u202F\u205F\u3000\uFEFF",
                             {{0x000B, 0x000B}, {0x2000, 0x200B}});
  return set;
}

const TCharSetW& BlankChars() {
  static const TCharSetW set = WhiteSpaceChars().Joined(TCharSetW(u"\t"));
  return set;
}

const TCharSetW& SpecialSpaceChars() {
  static const TCharSetW set(u"\u00A0\u202F\uFEFF", {{0x000B, 0x000B}});
  return set;
}

const TCharSetW& QuoteChars() {
  static const TCharSetW set(u"\"'`\u00AB\u00BB\u2018\u2019\u201C\u201D\u201E");
  return set;
}

const TCharSetW& DashChars() {
  static const TCharSetW set(u"-\u2010\u2011\u2013\u2014\u2015",
                             {{0x000C, 0x000C}, {0x000F, 0x000F}});
  return set;
}

// The ampersand, the straight apostrophe and the backtick are not in this set. The ampersand still
// separates words, because the Unicode test does not take it for a letter, digit or mark.
const TCharSetW& PunctuationChars() {
  static const TCharSetW set = TCharSetW(
                                   u"!\"#$%()*+,-./:;<=>?@[\\]^_{|}~"
                                   u"\u00A1\u00A3\u00A9\u00AB\u00AE\u00B0\u00BB\u00BF"
                                   u"\u2011\u2013\u2014\u201C\u201D\u201E\u2026\u20AC\u2122",
                                   {{0x0002, 0x000A}, {0x000C, 0x000C}, {0x0010, 0x0010}})
                                   .Joined(WhiteSpaceChars());
  return set;
}

const TCharSetW& BreakOrSpaceChars() {
  static const TCharSetW set = TCharSetW(u"", {{0x0002, 0x0009}}).Joined(WhiteSpaceChars());
  return set;
}

const TCharSetW& MarkChars() {
  static const TCharSetW set(u"", {{0x0002, 0x0008}});
  return set;
}

const TCharSetW& ReservedNameChars() {
  static const TCharSetW set(u"\"*/:<>?[\\]{|}", {{0x0000, 0x001F}});
  return set;
}

// In link mode these are the characters that separate words, so "a.b-c/d" breaks at the slash
// only, the dot and the hyphen being part of the word.
const TCharSetW& LinkStopChars() {
  static const TCharSetW set = ReservedNameChars().Joined(WhiteSpaceChars());
  return set;
}

const TCharSetW& LineBreakChars() {
  static const TCharSetW set(
      u"\u0020\u00A0", {{0x0002, 0x0002}, {0x0004, 0x0005}, {0x000B, 0x000C}, {0x000F, 0x000F}});
  return set;
}

const TCharSetW& UrlTextChars() {
  static const TCharSetW set(u"!\"#$%&'()*+,-./:;<=>?@[\\]_~",
                             {{u'0', u'9'}, {u'A', u'Z'}, {u'a', u'z'}});
  return set;
}

const TCharSetW& WordBreakPunctChars() {
  static const TCharSetW set(u"!\"%&()+,-.:;<>?@]");
  return set;
}

const TCharSetW& SpellTrimChars() {
  static const TCharSetW set(u"!\"'(),.:;?`\u00AB\u00BB\u2018\u2019\u201C\u201D\u201E");
  return set;
}

// ---------------------------------------------------------------------------
// Word classes

namespace {

// Both bits set, the largest value an entry can hold. It must differ from kWordChar and
// kNonWordChar, or a decided character would look undecided.
constexpr int kClassUnknown = 3;

// Superscript digits, the masculine ordinal and the vulgar fractions are
// letters or numbers to Unicode but break words here.
constexpr std::u16string_view kNumberSignSeparators = u"\u00B2\u00B3\u00B9\u00BA\u00BC\u00BD\u00BE";
constexpr char16_t kColumnBreak = 0x000F;

// Two bits per code unit, so the whole BMP fits in 16 KB.
class TWordClassCache {
 public:
  TWordClassCache() { Reset(); }

  // The upper 14 bits of the character choose the byte and the lower two the pair of bits in it:
  // 'A' (65) lies in byte 16 at shift 2.
  int Get(char16_t c) const { return (bits[c >> 2] >> Shift(c)) & 3; }

  // Clears the old pair before setting the new one, so the three neighbours in the byte keep their
  // classes. The class must lie within 0 to 3, or it would spill into them.
  void Set(char16_t c, int wordClass) {
    std::uint8_t& byte = bits[c >> 2];
    byte = static_cast<std::uint8_t>((byte & ~(3 << Shift(c))) | (wordClass << Shift(c)));
  }

  // Wipes every decided class, including those set through SetCharWordClass and
  // SetApostropheWordClass, which have to be applied again afterwards. The fill must come first,
  // as the lines after it write their exceptions over it.
  void Reset() {
    bits.fill(0xFF);  // every entry kClassUnknown
    for (char16_t c : PunctuationChars().Members()) Set(c, kNonWordChar);
    // Without this entry the Unicode test would make the control code a separator.
    Set(kColumnBreak, kWordChar);
    for (char16_t c : kNumberSignSeparators) Set(c, kNonWordChar);
  }

 private:
  static int Shift(char16_t c) { return (c & 3) * 2; }

  std::array<std::uint8_t, 0x10000 / 4> bits{};
};

// The word classes, with the apostrophes' class the options chose, and the
// link mode that makes only the link stop characters separate words.
struct TWordClasses {
  TWordClassCache cache;
  bool linkMode = false;
};

TWordClasses& WordClasses() { return ProgramState().Part<TWordClasses>(); }

TWordClassCache& WordClassCache() { return WordClasses().cache; }

// A type of its own, since ProgramState hands out its parts by type.
struct TApostropheOptionReader {
  TOptionalService<bool()> reader;
};

TOptionalService<bool()>& ApostropheOptionReader() {
  return ProgramState().Part<TApostropheOptionReader>().reader;
}

// Combining marks count with the letters they belong to, so that words in
// scripts with vowel signs and decomposed accented letters stay whole.
int ClassFromUnicodeProperties(char16_t c) {
  // A surrogate is only half of a character and has no properties to go by, so letters beyond the
  // BMP count as separators too.
  if (U16_IS_SURROGATE(c)) return kNonWordChar;
  const UChar32 codePoint = c;
  // The mark test keeps "e" followed by U+0301 in one word, although the accent alone is neither
  // letter nor digit.
  if (u_isalnum(codePoint) || (U_GET_GC_MASK(codePoint) & U_GC_M_MASK) != 0) return kWordChar;
  return kNonWordChar;
}

}  // namespace

// Answers with a class constant, to be compared with kNonWordChar or kWordChar. Outside link mode
// the first question about a character decides its class from Unicode and stores it, so later ones
// are a table read.
int IsNonWordChar(char16_t c) {
  TWordClasses& classes = WordClasses();
  // Link mode neither reads nor fills the cache, so its different answers cannot linger there once
  // the mode is off.
  if (classes.linkMode) return LinkStopChars().Contains(c) ? kNonWordChar : kWordChar;
  TWordClassCache& cache = classes.cache;
  const int cached = cache.Get(c);
  if (cached != kClassUnknown) return cached;
  const int decided = ClassFromUnicodeProperties(c);
  cache.Set(c, decided);
  return decided;
}

// Builds on IsNonWordChar, so the answer changes with link mode and with the class chosen for the
// apostrophes.
bool IsNonSpaceSeparator(char16_t c) {
  return IsNonWordChar(c) == kNonWordChar && !WhiteSpaceChars().Contains(c);
}

// Asks Unicode directly, so unlike IsNonWordChar it ignores link mode and the classes set by hand,
// and a combining mark does not count.
bool IsCharAlphaNumeric(char16_t c) { return !U16_IS_SURROGATE(c) && u_isalnum(c); }

bool IsCharAlpha(char16_t c) { return !U16_IS_SURROGATE(c) && u_isalpha(c); }

std::u16string UpperCaseText(std::u16string_view text) {
  // Upper case can be longer than the source, as "ß" becomes "SS", hence the 16 spare units.
  // Twenty "ß" need 40 units but get 36, so the second attempt runs.
  std::u16string upper(text.size() + 16, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode error = U_ZERO_ERROR;
    // The empty locale name selects ICU's root rules, so "i" becomes "I" whatever the user's
    // language is.
    const int32_t length = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()),
                                        text.data(), static_cast<int32_t>(text.size()), "", &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow ICU reports the full length needed, so the second attempt fits exactly. The
      // missing terminator is then only a warning, which U_FAILURE does not count as an error.
      upper.assign(static_cast<std::size_t>(length), u'\0');
      continue;
    }
    // On a real failure the caller gets the text unchanged rather than an empty one.
    if (U_FAILURE(error)) return std::u16string(text);
    upper.resize(static_cast<std::size_t>(length));
    return upper;
  }
  return std::u16string(text);
}

void SetCharWordClass(char16_t c, int wordClass) {
  // Any value other than kWordChar is stored as kNonWordChar, so a caller can neither put an entry
  // back to undecided nor damage its neighbours.
  WordClassCache().Set(c, wordClass == kWordChar ? kWordChar : kNonWordChar);
}

void SetApostropheWordClass(int mode) {
  int wordClass = 0;
  switch (mode) {
    case kApostropheWord:
      wordClass = kWordChar;
      break;
    case kApostropheSeparator:
      wordClass = kNonWordChar;
      break;
    case kApostropheFromOption: {
      // The option says whether apostrophes separate words. When no reader gives an answer, they
      // belong to the word.
      wordClass = ApostropheOptionReader().Call().value_or(false) ? kNonWordChar : kWordChar;
      break;
    }
    default:
      // An unknown mode leaves the present classes as they are.
      return;
  }
  for (char16_t c : kApostrophes) SetCharWordClass(c, wordClass);
}

// Only stores the reader. The apostrophes change class at the next SetApostropheWordClass call
// with kApostropheFromOption.
void SetApostropheOptionReader(TOptionalService<bool()> reader) {
  ApostropheOptionReader() = std::move(reader);
}

void ResetWordClassCache() { WordClassCache().Reset(); }

// The cache stays as it is, so switching the mode off brings back the earlier classes at once, the
// apostrophes' included.
void SetLinkMode(bool on) { WordClasses().linkMode = on; }

bool LinkMode() { return WordClasses().linkMode; }

// ---------------------------------------------------------------------------
// Single-character tests

int SpecialCharKind(char16_t c) {
  // Some kinds have two codes: 0x0010 and the non-breaking hyphen U+2011 are both 12, 0x001F and
  // the soft hyphen U+00AD both 15. An ordinary character gives 0.
  switch (c) {
    case 0x0009:
      return 9;
    case 0x000B:
      return 7;
    case 0x000C:
      return 8;
    case 0x000F:
      return 6;
    case 0x0010:
    case 0x2011:
      return 12;
    case 0x001F:
    case 0x00AD:
      return 15;
    case 0x00A0:
      return 11;
    default:
      return 0;
  }
}

bool IsCJKChar(char16_t c) {
  // Takes in kana as well as ideographs, but not Hangul syllables, which start at U+AC00.
  // Ideographs beyond the BMP arrive as surrogates and are not recognised.
  return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x2FF0 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F);
}

// ---------------------------------------------------------------------------
// RTF shape properties

namespace {

struct TShapeProp {
  std::string_view name;
  int code;
  std::int32_t defaultValue;
};

// ShapePropDefault returns this both for a property without a default and for a code the table
// does not have, so a caller cannot tell the two apart.
constexpr std::int32_t kNoDefault = kUndefined;

// Sorted by name without regard to ASCII case.
constexpr std::array<TShapeProp, kShapePropCount> kShapeProps = {{
    {"alignHR", 916, 0},
    {"dxHeightHR", 917, kNoDefault},
    {"dxWidthHR", 918, kNoDefault},
    {"dxWrapDistLeft", 900, 114305},
    {"dxWrapDistRight", 902, 114305},
    {"dyWrapDistBottom", 903, 0},
    {"dyWrapDistTop", 901, 0},
    {"fBehindDocument", 954, 0},
    {"fFilled", 443, kNoDefault},
    {"fHorizRule", 948, kNoDefault},
    {"fillColor", 385, 0xFFFFFF},
    {"fLayoutInCell", 944, 1},
    {"fLine", 508, kNoDefault},
    {"fLockAspectRatio", 120, 0},
    {"fNoshadeHR", 947, kNoDefault},
    {"fStandardHR", 946, kNoDefault},
    {"pctHR", 915, kNoDefault},
    {"pib", 260, kNoDefault},
    {"posh", 911, 0},
    {"posrelh", 912, 2},
    {"posrelv", 914, 2},
    {"posv", 913, 0},
    {"pWrapPolygonVertices", 899, kNoDefault},
    {"shapeType", 1, kNoDefault},
    {"wzDescription", 897, kNoDefault},
}};

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letters are compared in lower case and as unsigned bytes, and a name that is the beginning of
// another comes first. It is constexpr so that the table's order can be checked while compiling.
constexpr int CompareIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(AsciiLower(a[i]));
    const auto y = static_cast<unsigned char>(AsciiLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Equal neighbours fail as well, so two names differing only in case are refused. Plain byte order
// would be wrong here: it puts "fLayoutInCell" before "fillColor", as capitals precede small
// letters.
constexpr bool ShapePropsSorted() {
  for (std::size_t i = 1; i < kShapeProps.size(); ++i) {
    if (CompareIgnoringAsciiCase(kShapeProps[i - 1].name, kShapeProps[i].name) >= 0) return false;
  }
  return true;
}
// A property added in the wrong place stops the build instead of becoming impossible to find by
// name.
static_assert(ShapePropsSorted(), "the binary search needs the shape properties sorted");

const TShapeProp* FindShapePropByCode(int code) {
  // The table is ordered by name, not by code, so this has to look through it from the start.
  const auto it = std::find_if(kShapeProps.begin(), kShapeProps.end(),
                               [code](const TShapeProp& prop) { return prop.code == code; });
  return it == kShapeProps.end() ? nullptr : &*it;
}

}  // namespace

// The code for a name in any ASCII case, or -1 when the name is empty or unknown.
int ShapePropCodeByName(std::string_view name) {
  if (name.empty()) return -1;
  const auto it = std::lower_bound(kShapeProps.begin(), kShapeProps.end(), name,
                                   [](const TShapeProp& prop, std::string_view key) {
                                     return CompareIgnoringAsciiCase(prop.name, key) < 0;
                                   });
  // The search stops at the first name not below the key, which need not be equal: "posz" lands on
  // "pWrapPolygonVertices" and must give -1.
  if (it == kShapeProps.end() || CompareIgnoringAsciiCase(it->name, name) != 0) return -1;
  return it->code;
}

// An unknown code gives an empty view. A found name points into the constant table, so it stays
// valid for the whole run.
std::string_view ShapePropNameByCode(int code) {
  const TShapeProp* prop = FindShapePropByCode(code);
  return prop ? prop->name : std::string_view();
}

std::int32_t ShapePropDefault(int code) {
  const TShapeProp* prop = FindShapePropByCode(code);
  return prop ? prop->defaultValue : kNoDefault;
}

// ---------------------------------------------------------------------------
// Currency words

namespace {
// Each plural stands before its singular, so code trying the words in index order meets "dollars"
// before "dollar".
constexpr std::array<std::string_view, kCurrencyWordCount> kCurrencyWords = {
    "dollars", "dollar", "euros", "euro", "usd", "eur", "$", "€", "£", "¥"};
}  // namespace

std::u16string CurrencyWord(int index) {
  // An index out of range gives an empty text instead of reading past the table.
  if (index < 0 || index >= kCurrencyWordCount) return {};
  return Utf8ToUtf16(kCurrencyWords[index]);
}

// ---------------------------------------------------------------------------
// Name tables

namespace {

// Compares by simple case folding, code point by code point; ill-formed
// UTF-8 bytes compare as negative values, which keeps the order total.
int CompareFolded(std::string_view a, std::string_view b) {
  const auto aLength = static_cast<std::int32_t>(a.size());
  const auto bLength = static_cast<std::int32_t>(b.size());
  std::int32_t i = 0;
  std::int32_t j = 0;
  // Each step reads one whole code point from either text, so the two positions may move by
  // different numbers of bytes. Simple folding maps one code point to one: "É" equals "é", but "ß"
  // does not equal "ss".
  while (i < aLength && j < bLength) {
    UChar32 x = 0;
    UChar32 y = 0;
    U8_NEXT(a.data(), i, aLength, x);
    U8_NEXT(b.data(), j, bLength, y);
    // A negative value marks an ill-formed sequence and has no case, so it is left out of the
    // folding.
    if (x >= 0) x = u_foldCase(x, U_FOLD_CASE_DEFAULT);
    if (y >= 0) y = u_foldCase(y, U_FOLD_CASE_DEFAULT);
    if (x != y) return x < y ? -1 : 1;
  }
  // One text is the beginning of the other here, and the longer one counts as greater.
  if (i < aLength) return 1;
  if (j < bLength) return -1;
  return 0;
}

}  // namespace

TNameTable::TNameTable(std::vector<TNumberedName> entriesInOrder, TCase mode,
                       std::string nameForMissing)
    : entries(std::move(entriesInOrder)),
      sorted(entries),
      caseMode(mode),
      missingName(std::move(nameForMissing)) {
  // The stable sort keeps equal names in the order given, so NumberOf finds the first of them. The
  // untouched copy in entries preserves that order for NameOf.
  std::stable_sort(
      sorted.begin(), sorted.end(),
      [this](const TNumberedName& a, const TNumberedName& b) { return Less(a.name, b.name); });
}

// The sort and the lookup must both go through this one ordering, or the binary search would miss
// names that are there.
bool TNameTable::Less(std::string_view a, std::string_view b) const {
  if (caseMode == TCase::kSensitive) return a < b;
  return CompareFolded(a, b) < 0;
}

int TNameTable::NumberOf(std::string_view name) const {
  const auto it = std::lower_bound(
      sorted.begin(), sorted.end(), name,
      [this](const TNumberedName& entry, std::string_view key) { return Less(entry.name, key); });
  // The entry found is not below the name, so if the name is not below it either, the two are
  // equal. With case ignored, "page" finds "PAGE" and gives 33.
  if (it == sorted.end() || Less(name, it->name)) return -1;
  return it->number;
}

// Searches in the order given, so the first name wins when several share a number. The view points
// into the table and is valid only as long as the table is.
std::string_view TNameTable::NameOf(int number) const {
  const auto it =
      std::find_if(entries.begin(), entries.end(),
                   [number](const TNumberedName& entry) { return entry.number == number; });
  return it == entries.end() ? std::string_view(missingName) : std::string_view(it->name);
}

namespace {

// Does two jobs: it marks the unnamed positions in the table below, which are left out of the
// lookup, and it is the name returned for a number without one.
constexpr std::string_view kUnnamedField = "?";

// Indexed by Word's field type number.
constexpr std::array<std::string_view, kFieldTypeCount> kFieldTypeNames = {
    "?",
    "?",
    "BOOKMARK",
    "REF",
    "XE",
    "FTNREF",
    "SET",
    "IF",
    "INDEX",
    "TC",
    "STYLEREF",
    "RD",
    "SEQ",
    "TOC",
    "INFO",
    "TITLE",
    "SUBJECT",
    "AUTHOR",
    "KEYWORDS",
    "COMMENTS",
    "LASTSAVEDBY",
    "CREATEDATE",
    "SAVEDATE",
    "PRINTDATE",
    "REVNUM",
    "EDITTIME",
    "NUMPAGES",
    "NUMWORDS",
    "NUMCHARS",
    "FILENAME",
    "TEMPLATE",
    "DATE",
    "TIME",
    "PAGE",
    "=",
    "QUOTE",
    "?",
    "PAGEREF",
    "ASK",
    "FILLIN",
    "?",
    "NEXT",
    "NEXTIF",
    "SKIPIF",
    "MERGEREC",
    "DDE",
    "DDEAUTO",
    "?",
    "PRINT",
    "EQ",
    "?",
    "MACROBUTTON",
    "AUTONUMOUT",
    "AUTONUMLGL",
    "AUTONUM",
    "?",
    "LINK",
    "SYMBOL",
    "EMBED",
    "MERGEFIELD",
    "USERNAME",
    "USERINITIALS",
    "USERADDRESS",
    "BARCODE",
    "DOCVARIABLE",
    "SECTION",
    "SECTIONPAGES",
    "INCLUDEPICTURE",
    "INCLUDETEXT",
    "FILESIZE",
    "FORMTEXT",
    "FORMCHECKBOX",
    "NOTEREF",
    "TOA",
    "TA",
    "MERGESEQ",
    "?",
    "PRIVATE",
    "DATABASE",
    "AUTOTEXT",
    "COMPARE",
    "ADDIN",
    "?",
    "FORMDROPDOWN",
    "ADVANCE",
    "DOCPROPERTY",
    "?",
    "?",
    "HYPERLINK",
    "AUTOTEXTLIST",
    "LISTNUM",
    "?",
    "?",
    "?",
    "?",
    "SHAPE",
};

struct TNameAndNumber {
  std::string_view name;
  int number;
};

// These also read as field type 4, the number of "XE". They work in one direction only, since
// NameOf(4) still answers "XE".
constexpr std::array<TNameAndNumber, 2> kFieldTypeAliases = {{{"E", 4}, {"EX", 4}}};

// French, German and Spanish, each carrying the index of the switch.
constexpr std::array<TNameAndNumber, 18> kFieldSwitchNames = {{
    {"alphabetique", 0},
    {"alphabetisch", 0},
    {"alfabético", 0},
    {"ALPHABETIQUE", 1},
    {"ALPHABETISCH", 1},
    {"ALFABÉTICO", 1},
    {"Arabe", 2},
    {"Arabisch", 2},
    {"Arábigo", 2},
    {"Initialesmaj", 3},
    {"Initial", 3},
    {"Mayúsculas", 3},
    {"PremiereMaj", 4},
    {"SatzanfangGross", 4},
    {"PrimeraMayús", 4},
    {"FUSIONFORMAT", 5},
    {"FORMATVERBINDEN", 5},
    {"COMFORMATO", 5},
}};

// Indexed by built-in style number: Word's for 0..90, then the program's own.
constexpr std::array<std::string_view, kBuiltinStyleCount> kBuiltinStyleNames = {
    "Normal",
    "Heading 1",
    "Heading 2",
    "Heading 3",
    "Heading 4",
    "Heading 5",
    "Heading 6",
    "Heading 7",
    "Heading 8",
    "Heading 9",
    "Index 1",
    "Index 2",
    "Index 3",
    "Index 4",
    "Index 5",
    "Index 6",
    "Index 7",
    "Index 8",
    "Index 9",
    "TOC 1",
    "TOC 2",
    "TOC 3",
    "TOC 4",
    "TOC 5",
    "TOC 6",
    "TOC 7",
    "TOC 8",
    "TOC 9",
    "Normal Indent",  // 28
    "Footnote Text",
    "Annotation Text",
    "Header",
    "Footer",
    "Index Heading",
    "Caption",
    "Table of Figures",
    "Envelope Address",
    "Envelope Return",
    "Footnote Reference",  // 38
    "Annotation Reference",
    "Line Number",
    "Page Number",
    "Endnote Reference",
    "Endnote Text",
    "Table of Authorities",
    "Macro Text",
    "TOA Heading",
    "List",  // 47
    "List Bullet",
    "List Number",
    "List 2",
    "List 3",
    "List 4",
    "List 5",  // 53
    "List Bullet 2",
    "List Bullet 3",
    "List Bullet 4",
    "List Bullet 5",  // 57
    "List Number 2",
    "List Number 3",
    "List Number 4",
    "List Number 5",  // 61
    "Title",          // 62
    "Closing",
    "Signature",
    "Default Paragraph Font",
    "Body Text",
    "Body Text Indent",
    "List Continue",  // 68
    "List Continue 2",
    "List Continue 3",
    "List Continue 4",
    "List Continue 5",
    "Message Header",  // 73
    "Subtitle",
    "Salutation",
    "Date",
    "Body Text First Indent",
    "Body Text First Indent 2",
    "Note Heading",
    "Body Text 2",  // 80
    "Body Text 3",
    "Body Text Indent 2",
    "Body Text Indent 3",
    "Block Text",
    "Hyperlink",
    "Followed Hyperlink",
    "Strong",
    "Emphasis",
    "Document Map",
    "Plain Text",  // 90
    "TOC Title",
};

// Makes each array position the number of its name. Skipped names leave gaps and do not shift the
// ones after them, and an empty `skipped` keeps every entry.
template <std::size_t N>
std::vector<TNumberedName> NamesByIndex(const std::array<std::string_view, N>& names,
                                        std::string_view skipped = {}) {
  std::vector<TNumberedName> entries;
  for (std::size_t i = 0; i < N; ++i) {
    if (!skipped.empty() && names[i] == skipped) continue;
    entries.push_back({std::string(names[i]), static_cast<int>(i)});
  }
  return entries;
}

template <std::size_t N>
void AppendNames(std::vector<TNumberedName>& entries, const std::array<TNameAndNumber, N>& names) {
  for (const TNameAndNumber& entry : names)
    entries.push_back({std::string(entry.name), entry.number});
}

}  // namespace

const TNameTable& FieldTypeNames() {
  static const TNameTable table = [] {
    std::vector<TNumberedName> entries = NamesByIndex(kFieldTypeNames, kUnnamedField);
    // The aliases must follow the main names, because NameOf returns the first entry with a
    // matching number.
    AppendNames(entries, kFieldTypeAliases);
    return TNameTable(std::move(entries), TNameTable::TCase::kInsensitive,
                      std::string(kUnnamedField));
  }();
  return table;
}

const TNameTable& FieldSwitchNames() {
  static const TNameTable table = [] {
    std::vector<TNumberedName> entries;
    AppendNames(entries, kFieldSwitchNames);
    // Case has to count here: "alphabetique" is switch 0 and "ALPHABETIQUE" switch 1, and ignoring
    // case would merge them.
    return TNameTable(std::move(entries), TNameTable::TCase::kSensitive);
  }();
  return table;
}

// Case is ignored, so "heading 1" gives style 1.
const TNameTable& BuiltinStyleNamesEnglish() {
  static const TNameTable table(NamesByIndex(kBuiltinStyleNames), TNameTable::TCase::kInsensitive);
  return table;
}

const TNameTable& BuiltinStyleNames() {
  // The English names stand in until the language pack supplies the
  // interface's own.
  return BuiltinStyleNamesEnglish();
}

// ---------------------------------------------------------------------------
// Screen-dependent defaults

namespace {

constexpr int kBaseDpi = 96;
constexpr int kWideScreen = 1200;
constexpr int kVeryWideScreen = 1400;
constexpr std::uint32_t kWideScreenPanels = 0x20A;
constexpr std::uint32_t kVeryWideScreenPanels = 0x1800;
constexpr int kMenuTextWidthAt96Dpi = 800;

// value × numerator ÷ denominator in 64 bits, rounded half away from zero.
int MulDiv(int value, int numerator, int denominator) {
  // The product is formed in 64 bits, as two large int values could overflow 32. The denominator
  // must be positive.
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  const std::int64_t half = denominator / 2;
  // Division cuts towards zero, so half the denominator is added or, for a negative product,
  // subtracted first. 1366 × 96 ÷ 120 is 1092.8 and gives 1093.
  const std::int64_t rounded =
      product >= 0 ? (product + half) / denominator : (product - half) / denominator;
  return static_cast<int>(rounded);
}

}  // namespace

TScreenDefaults ScreenDependentDefaults(int monitorWidth, int screenDpi) {
  // A missing or senseless resolution counts as 96 dpi, which also keeps the scaling below from
  // dividing by zero.
  if (screenDpi <= 0) screenDpi = kBaseDpi;
  monitorWidth = std::max(monitorWidth, 0);
  // The width thresholds apply to the width as it would be at 96 dpi: 1920 pixels at 144 dpi count
  // as 1280, which is wide but not very wide.
  const int scaledWidth = MulDiv(monitorWidth, kBaseDpi, screenDpi);

  TScreenDefaults defaults{kStatusBarPanelsDefault, kStatusBarPanelsAltDefault, 0};
  if (scaledWidth >= kWideScreen) {
    defaults.statusBarPanels |= kWideScreenPanels;
    defaults.statusBarPanelsAlt |= kWideScreenPanels;
  }
  // This width has passed the lower threshold too, so the main panels get both groups of bits. The
  // alternative panels get only the first.
  if (scaledWidth >= kVeryWideScreen) defaults.statusBarPanels |= kVeryWideScreenPanels;
  // The limit grows with the resolution but never exceeds half the real monitor width: at 1920
  // pixels and 144 dpi it is the smaller of 1200 and 960, so 960.
  defaults.menuTextWidthLimit =
      std::min(MulDiv(kMenuTextWidthAt96Dpi, screenDpi, kBaseDpi), monitorWidth / 2);
  return defaults;
}

// ---------------------------------------------------------------------------

void InitCharClasses() {
  // The static makes the work run once, however often this is called, and C++ lets other threads
  // wait until it is done.
  static const bool built = [] {
    using TSetAccessor = const TCharSetW& (*)();
    constexpr TSetAccessor kSets[] = {
        WhiteSpaceChars,  BlankChars,        SpecialSpaceChars,   QuoteChars,        DashChars,
        PunctuationChars, BreakOrSpaceChars, MarkChars,           ReservedNameChars, LinkStopChars,
        LineBreakChars,   UrlTextChars,      WordBreakPunctChars, SpellTrimChars};
    // Calling an accessor is what builds its set, so the results can be dropped. A new set has to
    // be added to the list to be built here rather than at its first use.
    for (TSetAccessor set : kSets) set();
    WordClassCache();
    FieldTypeNames();
    FieldSwitchNames();
    BuiltinStyleNamesEnglish();
    BuiltinStyleNames();
    return true;
  }();
  (void)built;
}

}  // namespace qm
