// Field codes: splitting, escaping, and reading and writing the codes of the
// fields the program makes or evaluates itself, with their switches.
#include "document/FieldCodes.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "core/text/CharClasses.h"
#include "core/FormatTypes.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/text/LocaleDateTime.h"
#include "core/Styles.h"
#include "core/text/Unicode.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"

namespace qm {
namespace {

using TArgs = std::vector<std::u16string>;

// By number kind: the switch name that asks for it.
constexpr std::array<std::u16string_view, kNumberKindCount> kNumberKindSwitchNames = {
    u"Arabic", u"alphabetic", u"ALPHABETIC", u"roman", u"ROMAN"};

// By case kind, from 1: the switch name that asks for it.
constexpr std::array<std::u16string_view, 4> kCaseSwitchNames = {u"Upper", u"Lower", u"FirstCap",
                                                                 u"Caps"};

constexpr char16_t kQuote = u'"';
constexpr char16_t kLeftQuote = u'\u201C';
constexpr char16_t kRightQuote = u'\u201D';
constexpr char16_t kBackslash = u'\\';
constexpr char16_t kTab = u'\t';

constexpr std::uint8_t kMaxTocLevel = 9;
constexpr std::uint8_t kMaxTocLeader = 3;
// Dots: the leader an entry paragraph without tab stops gets.
constexpr std::uint8_t kFallbackTocLeader = 1;
constexpr std::int32_t kMaxIndexColumns = 4;
constexpr std::int32_t kSymbolFontBase = 0xF000;
constexpr std::int32_t kFirstNonAsciiSymbol = 128;

bool IsQuoteChar(char16_t c) { return c == kQuote || c == kLeftQuote || c == kRightQuote; }
// Shared by QuoteFieldArg, which puts the backslash in, and TArgScanner, which takes it out. Both
// must use the same set of characters, or a quoted text would not read back as it was written.
bool IsEscapedByBackslash(char16_t c) { return IsQuoteChar(c) || c == kBackslash; }

// A switch is a backslash and exactly one character.
bool IsSwitch(std::u16string_view arg) { return arg.size() == 2 && arg[0] == kBackslash; }
bool IsSwitch(std::u16string_view arg, char16_t letter) {
  return IsSwitch(arg) && arg[1] == letter;
}

bool Contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

std::u16string Trimmed(std::u16string_view text) {
  // Only spaces are cut; tabs and other white space stay. A text of nothing but spaces gives an
  // empty result.
  const auto first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  const auto last = text.find_last_not_of(u' ');
  return std::u16string(text.substr(first, last - first + 1));
}

std::u16string FieldName(int fieldType) { return Utf8ToUtf16(FieldTypeNames().NameOf(fieldType)); }

std::u16string Quoted(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size() + 2);
  result += kQuote;
  // The marks inside are escaped first, so that only the outer pair delimits the argument: a"b is
  // written as "a\"b".
  result += QuoteFieldArg(text);
  result += kQuote;
  return result;
}

// The argument after position i, when there is one. Moves i onto it either way,
// so that a switch always consumes its value.
const std::u16string* TakeValue(const TArgs& args, std::size_t& i) {
  // At the end of the list i stays put and the switch is left without a value. Otherwise the next
  // argument is the value whatever it looks like, even another switch. The pointer refers into
  // args and is valid only as long as that list is.
  if (i + 1 >= args.size()) return nullptr;
  return &args[++i];
}

// Splits a code one argument at a time.
class TArgScanner {
 public:
  explicit TArgScanner(std::u16string_view code) : code_(code) {}

  // The result is moved out of the scanner, so one scanner serves for one run.
  TArgs Run() {
    SkipFieldName();
    while (pos_ < code_.size()) ScanArg();
    return std::move(args_);
  }

 private:
  // Whatever stands first is taken for the name and dropped, so a code must be passed with its
  // field name in front. Spaces before the name are allowed.
  void SkipFieldName() {
    while (pos_ < code_.size() && code_[pos_] == u' ') ++pos_;
    while (pos_ < code_.size() && code_[pos_] != u' ') ++pos_;
  }

  // Reads one argument from pos_. Every call made before the end of the code moves pos_ forward by
  // at least one unit, and the loop in Run relies on that to finish.
  void ScanArg() {
    std::u16string arg;
    bool quoted = false;
    while (pos_ < code_.size() && code_[pos_] == u' ') ++pos_;
    while (pos_ < code_.size()) {
      const char16_t c = code_[pos_];
      // Inside quotation marks a space is ordinary text. Outside them it ends the argument and is
      // consumed.
      if (c == u' ' && !quoted) {
        ++pos_;
        break;
      }
      if (IsQuoteChar(c)) {
        // A mark opens a quoted argument only while nothing has been collected. Straight and
        // typographic marks are interchangeable, so an argument opened by one kind may be closed
        // by another.
        if (arg.empty() && !quoted) {
          quoted = true;
          ++pos_;
          continue;
        }
        // A closing mark ends the argument; a mark after unquoted text is
        // left to open the next one ("abc"def" gives abc and def).
        if (quoted) ++pos_;
        break;
      }
      // This test comes after the one for quotation marks but sees the backslash first, so an
      // escaped mark never closes the argument. A backslash before any other character is kept as
      // text, which is what leaves \h whole as a switch; "C:\\dir" and "C:\dir" both give C:\dir.
      if (c == kBackslash && pos_ + 1 < code_.size() && IsEscapedByBackslash(code_[pos_ + 1])) {
        arg += code_[pos_ + 1];
        pos_ += 2;
        continue;
      }
      arg += c;
      ++pos_;
    }
    // The quoted flag lets "" through as an empty argument, while spaces at the end of the code
    // add nothing. An argument whose closing mark is absent runs to the end of the code and is
    // still kept.
    if (!arg.empty() || quoted) args_.push_back(std::move(arg));
  }

  // Only a view, so the caller's text must outlive the scanner.
  std::u16string_view code_;
  std::size_t pos_ = 0;
  TArgs args_;
};

// Simple (one-to-one) case mapping, so that the text keeps its length and
// positions in the original still point at the same characters.
template <class Map>
std::u16string MapCodePoints(std::u16string_view text, Map map) {
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c;
    // The map receives the offset at which the character begins in the original text, taken before
    // U16_NEXT moves i past it.
    const std::size_t start = i;
    // Reads a surrogate pair as one character and advances by two units. An unpaired surrogate
    // comes out as its own value and is written back as a single unit.
    U16_NEXT(text.data(), i, text.size(), c);
    c = map(c, start);
    if (U_IS_BMP(c)) {
      result += static_cast<char16_t>(c);
    } else {
      result += static_cast<char16_t>(U16_LEAD(c));
      result += static_cast<char16_t>(U16_TRAIL(c));
    }
  }
  return result;
}

bool IsAlphaNumericAt(std::u16string_view text, std::size_t at) {
  UChar32 c;
  U16_GET(text.data(), 0, at, text.size(), c);
  return u_isalnum(c);
}

// Whether the character at `at` begins a run of letters and digits.
bool StartsWordRun(std::u16string_view text, std::size_t at) {
  if (!IsAlphaNumericAt(text, at)) return false;
  if (at == 0) return true;
  // Steps back a whole character, so a surrogate pair before the position is tested as one. In
  // "ab-c1" position 3 starts a run because "-" precedes it, while position 4 does not because "c"
  // does.
  std::size_t previous = at;
  U16_BACK_1(text.data(), 0, previous);
  return !IsAlphaNumericAt(text, previous);
}

}  // namespace

// ---- Arguments ------------------------------------------------------------------

std::vector<std::u16string> SplitFieldCodeArgs(std::u16string_view code) {
  return TArgScanner(code).Run();
}

std::u16string QuoteFieldArg(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (const char16_t c : text) {
    if (IsEscapedByBackslash(c)) result += kBackslash;
    result += c;
  }
  return result;
}

// ---- HYPERLINK ----------------------------------------------------------------

THyperlinkParts ParseHyperlinkField(std::u16string_view code) {
  const TArgs args = SplitFieldCodeArgs(code);
  THyperlinkParts parts;
  // \l and \o take the argument after them. Of the remaining arguments the first non-empty one
  // becomes the address and later ones are ignored.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (IsSwitch(args[i], u'l')) {
      if (const auto* value = TakeValue(args, i)) parts.location = *value;
    } else if (IsSwitch(args[i], u'o')) {
      if (const auto* value = TakeValue(args, i)) parts.tip = *value;
    } else if (parts.address.empty()) {
      parts.address = args[i];
    }
  }
  // Runs after the loop because \l may follow the address. A location given by \l wins, and an
  // address beginning with "#" is then left as it is.
  if (parts.location.empty() && parts.address.starts_with(u'#')) {
    parts.location = parts.address.substr(1);
    parts.address.clear();
  }
  return parts;
}

std::u16string BuildHyperlinkField(std::u16string_view address, std::u16string_view location,
                                   std::u16string_view tip) {
  std::u16string target(address);
  if (Contains(target, u"@") && !Contains(target, u"//") && !Contains(target, u"mailto:")) {
    target.insert(0, u"mailto:");
  }
  std::u16string code = FieldName(kFieldTypeHyperlink) + u" ";
  // Without a location the address is written even when empty, as "". With a location an empty
  // address is left out, so a link within the document has only its \l part.
  if (location.empty()) {
    code += Quoted(target);
  } else {
    if (!target.empty()) code += Quoted(target) + u" ";
    code += u"\\l " + Quoted(location);
  }
  if (!tip.empty()) code += u" \\o " + Quoted(tip);
  return code;
}

void AppendLocationRef(std::u16string& text, std::u16string_view location) {
  if (location.empty()) return;
  text += u'#';
  text += location;
}

// ---- TOC ----------------------------------------------------------------------

void ParseTOCField(std::u16string_view code, TTOC_Options& options) {
  options.styleLevels.clear();
  options.outlineStylesToo = false;
  options.levelCount = 3;
  options.outlineLevels = false;
  options.pageNumbers = true;
  options.rightAligned = false;
  options.leader = 0;
  options.titleFlag = false;
  options.bookmark.clear();
  options.title.clear();

  const TArgs args = SplitFieldCodeArgs(code);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    if (IsSwitch(arg, u'b')) {
      if (const auto* value = TakeValue(args, i)) options.bookmark = *value;
    } else if (IsSwitch(arg, u'e')) {
      if (const auto* value = TakeValue(args, i)) {
        options.titleFlag = true;
        options.title = *value;
      }
    } else if (IsSwitch(arg, u'n')) {
      options.pageNumbers = false;
    } else if (IsSwitch(arg, u'o')) {
      // Only ranges from level 1 are understood; "1-3" collects levels 1 to 3.
      const auto* value = TakeValue(args, i);
      // The last character of the range is taken as its upper level: "1-3" gives 3, and a plain
      // "1" gives 1. A range such as "2-4" is consumed but leaves the level count at 3. The test
      // for a leading "1" also ensures that back() is not called on an empty value.
      if (value && value->starts_with(u'1')) {
        const int last = value->back() - u'0';
        options.levelCount = static_cast<std::uint8_t>(std::clamp<int>(last, 1, kMaxTocLevel));
        options.outlineStylesToo = true;
      }
    } else if (IsSwitch(arg, u'p')) {
      // The separator is not kept, but it must be consumed so that its text is not examined as a
      // switch of its own.
      TakeValue(args, i);
    } else if (IsSwitch(arg, u't')) {
      if (const auto* value = TakeValue(args, i)) options.styleLevels = *value;
    } else if (IsSwitch(arg, u'u')) {
      options.outlineLevels = true;
    } else if (arg.size() == 3 && arg[0] == kBackslash && arg[1] == u'r') {
      // The digit is part of the argument, making it three characters long, so IsSwitch does not
      // match it and it needs its own test.
      options.rightAligned = true;
      // The digit in the code is one above the stored leader: \r2 gives 2 - 1 = 1. Digits beyond
      // \r4 are held at 3.
      const int leader = arg[2] - u'0' - 1;
      options.leader = static_cast<std::uint8_t>(std::clamp<int>(leader, 0, kMaxTocLeader));
    }
  }
  // Has to wait for the end of the loop, since \t may stand after \o. With \o alone the flag is
  // cleared, and the level count by itself describes the table.
  options.outlineStylesToo = options.outlineStylesToo && !options.styleLevels.empty();
}

std::u16string BuildTOCField(const TTOC_Options& options) {
  std::u16string code = FieldName(kFieldTypeTOC) + u" \\h ";
  if (!options.styleLevels.empty()) {
    if (options.outlineStylesToo) {
      const int levels = std::clamp<int>(options.levelCount, 1, kMaxTocLevel);
      code += u"\\o \"1-" + std::u16string(1, static_cast<char16_t>(u'0' + levels)) + u"\" ";
    }
    code += u"\\t " + Quoted(options.styleLevels);
  } else {
    const int levels = std::clamp<int>(options.levelCount, 1, kMaxTocLevel);
    code += u"\\o \"1-" + std::u16string(1, static_cast<char16_t>(u'0' + levels)) + u"\"";
    if (options.outlineLevels) code += u" \\u";
  }
  if (!options.pageNumbers) {
    code += u" \\n";
  } else if (options.rightAligned) {
    // A leader outside 0..3, such as 255, has no digit in the code, so it is written as dots: 1
    // becomes \r2, which ParseTOCField reads back as 1.
    const std::uint8_t leader =
        options.leader <= kMaxTocLeader ? options.leader : kFallbackTocLeader;
    code += u" \\r";
    code += static_cast<char16_t>(u'1' + leader);
  } else {
    code += u" \\p \" \"";
  }
  if (!options.bookmark.empty()) code += u" \\b " + Quoted(options.bookmark);
  if (options.titleFlag && !options.title.empty()) code += u" \\e " + Quoted(options.title);
  return code;
}

// ---- XE and INDEX -------------------------------------------------------------

TXEOptions ParseXEField(std::u16string_view code) {
  const TArgs args = SplitFieldCodeArgs(code);
  TXEOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    // Each argument that is not a switch replaces the entry text, so the last one counts, unlike
    // the address of a hyperlink.
    if (!IsSwitch(arg)) {
      options.entryText = arg;
      continue;
    }
    std::u16string* target = nullptr;
    // Cases that end in continue have no value. Those that break go on to TakeValue below, and \y
    // does so with a null target: its value is consumed and dropped instead of becoming the entry
    // text.
    switch (arg[1]) {
      case u'b':
        options.bold = true;
        continue;
      case u'i':
        options.italic = true;
        continue;
      case u'f':
        target = &options.entryType;
        break;
      case u'r':
        target = &options.pageRangeBookmark;
        break;
      case u't':
        target = &options.crossReference;
        break;
      case u'y':
        break;
      default:
        continue;
    }
    const auto* value = TakeValue(args, i);
    if (value && target) *target = *value;
  }
  options.entryText = Trimmed(options.entryText);
  options.pageRangeBookmark = Trimmed(options.pageRangeBookmark);
  return options;
}

TIndexOptions ParseIndexField(std::u16string_view code) {
  const TArgs args = SplitFieldCodeArgs(code);
  TIndexOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    // Looks only at the first two characters, not at IsSwitch, because \y carries its digit in the
    // same argument.
    if (arg.size() < 2 || arg[0] != kBackslash) continue;
    switch (arg[1]) {
      case u'b':
        if (const auto* value = TakeValue(args, i)) options.bookmark = *value;
        break;
      case u'c':
        if (const auto* value = TakeValue(args, i)) {
          // A value that gives no number counts as 0, and "7" is held at 4.
          options.columns = std::clamp(ReadDecimalInt32(*value).value_or(0), 0, kMaxIndexColumns);
        }
        break;
      case u'e':
        // Only a tab separator is kept (page numbers at a right tab); others
        // fall back to the usual ", ".
        if (const auto* value = TakeValue(args, i)) {
          if (value->empty() || *value == std::u16string(1, kTab)) options.tabPageNumbers = true;
        }
        break;
      case u'f':
        if (const auto* value = TakeValue(args, i)) options.entryType = *value;
        break;
      case u'h':
        options.letterHeadings = true;
        // The heading text itself is dropped; only the fact that headings are wanted is kept.
        TakeValue(args, i);
        break;
      case u'r':
        options.runIn = true;
        break;
      case u'y':
        // \y2 gives leader 1, one below its digit. A bare \y leaves the default in place.
        if (arg.size() == 3) options.leader = static_cast<std::uint8_t>(arg[2] - u'0' - 1);
        break;
      case u'z':
        if (const auto* value = TakeValue(args, i)) {
          options.language = ReadDecimalInt32(*value).value_or(0);
        }
        break;
      default:
        break;
    }
  }
  // 0 stands for no language, whether \z is absent, has no value or has one that cannot be read.
  if (options.language == 0) options.language = DefaultCharFormat()[kCharLanguage];
  return options;
}

// ---- SYMBOL ---------------------------------------------------------------------

std::int32_t ParseSymbolField(std::u16string_view code, std::u16string& fontName,
                              TSymbolFontTest isSymbolFont) {
  // The code is read directly instead of being split into arguments: the number must start right
  // after the first space, and reading stops at the first character that is not a digit. With no
  // digit there the number is 0.
  const std::size_t space = code.find(u' ');
  if (space == std::u16string_view::npos) return kSymbolWithoutNumber;

  std::int32_t number = 0;
  for (std::size_t i = space + 1; i < code.size() && code[i] >= u'0' && code[i] <= u'9'; ++i) {
    // Worked out in 64 bits and capped on every round, so a long row of digits ends at the largest
    // 32-bit value instead of overflowing.
    const std::int64_t next = std::int64_t{number} * 10 + (code[i] - u'0');
    number = static_cast<std::int32_t>(
        std::min<std::int64_t>(next, std::numeric_limits<std::int32_t>::max()));
  }

  fontName.clear();
  const std::size_t fontSwitch = code.find(u"\\f ");
  if (fontSwitch != std::u16string_view::npos) {
    // Skips the three characters of the switch, then any spaces and opening marks. The name ends
    // before the next straight quotation mark, or at the end of the code if there is none.
    std::u16string_view rest = code.substr(fontSwitch + 3);
    const std::size_t start = rest.find_first_not_of(u" \"");
    rest = start == std::u16string_view::npos ? std::u16string_view{} : rest.substr(start);
    rest = rest.substr(0, rest.find(kQuote));
    fontName = Trimmed(rest);
  }

  // The font is looked up only for numbers in the high range. In a symbol font 61623 becomes 61623
  // - 61440 = 183; in any other font it stays 61623.
  if (number >= kSymbolFontBase && isSymbolFont(fontName)) {
    number -= kSymbolFontBase;
  }
  return number;
}

std::int32_t ParseSymbolField(std::u16string_view code, std::u16string& fontName) {
  return ParseSymbolField(code, fontName, IsRegisteredSymbolFont);
}

bool IsRegisteredSymbolFont(std::u16string_view fontName) {
  // A fixed symbol font counts before its record is made: the record it gets
  // is a symbol font, so the answer does not hang on what was read before.
  const TRegFont* font = FindRegisteredFont(fontName);
  return font ? font->symbol : IsFixedSymbolFont(fontName);
}

std::u16string BuildSymbolField(std::int32_t charCode, std::u16string_view fontName) {
  std::u16string code = FieldName(kFieldTypeSymbol) + u" ";
  code += Utf8ToUtf16(std::to_string(charCode));
  code += u" \\f \"";
  // Written without escaping, to match ParseSymbolField, which reads up to the next mark and does
  // not remove backslashes.
  code += fontName;
  code += u"\"";
  if (charCode >= kFirstNonAsciiSymbol) code += u" \\u";
  return code;
}

// ---- STYLEREF, PAGEREF, NOTEREF ----------------------------------------------

TStyleRefArgs ParseStyleRefField(const TStyleRefLookup& styles, std::u16string_view code) {
  const TArgs args = SplitFieldCodeArgs(code);
  TStyleRefArgs result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    if (IsSwitch(arg, u'l')) {
      result.bottomOfPage = true;
    } else if (IsSwitch(arg, u'n')) {
      result.numberFlag = true;
    } else if (IsSwitch(arg, u'*')) {
      // The value of \* must be consumed, otherwise a word such as MERGEFORMAT placed before the
      // style would be taken for the style name.
      TakeValue(args, i);
    } else if (result.styleName.empty() && !arg.empty() && arg[0] != kBackslash) {
      result.styleName = arg;
    }
  }
  // Only the first name of a list of styles is followed.
  result.styleName = result.styleName.substr(0, result.styleName.find(u','));
  // With no name there is nothing to look up, and styleIndex keeps its -1.
  if (result.styleName.empty()) return result;

  result.styleIndex = styles.FindStyle(result.styleName);
  // The name as written is tried first, so a style of the document that bears it wins over the
  // translation of a built-in name. If both lookups fail, styleName keeps the text from the code.
  if (result.styleIndex < 0) result.styleIndex = styles.IndexOfCanonicalName(result.styleName);
  if (result.styleIndex >= 0) result.styleName = styles.DisplayName(result.styleIndex);
  return result;
}

int TStyleListRefLookup::FindStyle(std::u16string_view name) const {
  return styles_.FindStyle(name);
}

int TStyleListRefLookup::IndexOfCanonicalName(std::u16string_view name) const {
  // An empty std::function throws when called, so a lookup made without canonical names has to
  // answer here.
  if (!canonical_) return -1;
  const std::u16string standard = canonical_(name);
  return standard.empty() ? -1 : styles_.IndexOfName(standard);
}

std::u16string TStyleListRefLookup::DisplayName(int styleIndex) const {
  // The index is used unchecked. ParseStyleRefField calls this only after one of the lookups has
  // returned 0 or more.
  return styles_[styleIndex].displayName;
}

TRefSwitches ParseRefSwitches(std::u16string_view code) {
  TRefSwitches result;
  for (const std::u16string& arg : SplitFieldCodeArgs(code)) {
    if (IsSwitch(arg, u'h')) {
      result.hyperlink = true;
    } else if (IsSwitch(arg, u'p')) {
      result.position = true;
    } else if (result.argument.empty()) {
      result.argument = arg;
    }
  }
  return result;
}

TNoteRefSwitches ParseNoteRefSwitches(std::u16string_view code) {
  TNoteRefSwitches result;
  for (const std::u16string& arg : SplitFieldCodeArgs(code)) {
    if (IsSwitch(arg, u'h')) {
      result.hyperlink = true;
    } else if (IsSwitch(arg, u'f')) {
      result.format = true;
    } else if (result.argument.empty()) {
      result.argument = arg;
    }
  }
  return result;
}

// ---- Switches of evaluated fields ---------------------------------------------

std::uint8_t FieldNumberFormatIndex(std::u16string_view code, std::uint8_t defaultKind) {
  // The position in the name table is itself the number kind, so the table must keep the order of
  // the kinds. The comparison respects case, which is what tells roman (3) from ROMAN (4).
  for (std::size_t kind = 0; kind < kNumberKindSwitchNames.size(); ++kind) {
    if (Contains(code, kNumberKindSwitchNames[kind])) return static_cast<std::uint8_t>(kind);
  }
  // kDefaultNumberKind is only a marker and not a kind that can be formatted, so it is replaced
  // here before it reaches FormatNumberAs.
  return defaultKind == kDefaultNumberKind ? kNumberKindDecimal : defaultKind;
}

std::u16string FieldDateFormatArg(std::u16string_view code) {
  const TArgs args = SplitFieldCodeArgs(code);
  std::u16string picture;
  // Stops one short of the end, so a \@ in last place has no value to give. The loop runs on after
  // a match, which lets a later picture replace an earlier one.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (IsSwitch(args[i], u'@')) picture = args[i + 1];
  }
  return picture;
}

std::u16string ApplyCaseSwitch(std::u16string_view code, std::u16string_view text) {
  for (std::size_t i = 0; i < kCaseSwitchNames.size(); ++i) {
    if (Contains(code, kCaseSwitchNames[i])) {
      // Relies on the switch names standing in the order of the case kinds: FirstCap at position 2
      // gives 1 + 2 = 3, which is kCaseFirstCap.
      return ApplyTextCase(text, static_cast<std::uint8_t>(kCaseUpper + i));
    }
  }
  return std::u16string(text);
}

std::u16string ApplyCaseSwitch(const TField& field, std::u16string_view text) {
  return ApplyCaseSwitch(field.text, text);
}

std::u16string FormatFieldNumber(std::u16string_view code, std::int32_t number,
                                 std::uint8_t defaultKind) {
  // The case is applied to the finished number text, so a case switch can still change the letters
  // that the number kind produced.
  return ApplyCaseSwitch(code, FormatNumberAs(number, FieldNumberFormatIndex(code, defaultKind)));
}

std::u16string FormatFieldNumber(const TField& field, std::int32_t number,
                                 std::uint8_t defaultKind) {
  return FormatFieldNumber(field.text, number, defaultKind);
}

std::u16string FormatFieldDate(std::u16string_view code, std::uint8_t fieldType,
                               platform::LangId language, double dateTime,
                               const TDefaultDateTimeFormat& defaultFormat) {
  if (dateTime == 0) return {};
  const bool isTime = fieldType == kFieldTypeTime;
  std::u16string picture = FieldDateFormatArg(code);
  // The function is tested first because calling an empty std::function throws. It may also return
  // an empty picture, in which case the short form below is used.
  if (picture.empty() && defaultFormat) picture = defaultFormat(language, isTime);
  // The locale's own short forms when the language has no list.
  if (picture.empty()) picture = isTime ? u"ttttt" : u"ddddd";
  return ApplyCaseSwitch(code, FormatDateTimeLocale(picture, language, dateTime));
}

std::u16string FormatFieldDate(const TField& field, platform::LangId language, double dateTime,
                               const TDefaultDateTimeFormat& defaultFormat) {
  return FormatFieldDate(field.text, field.fieldType, language, dateTime, defaultFormat);
}

std::u16string ApplyTextCase(std::u16string_view text, std::uint8_t caseKind) {
  // The position is unused here and in lower; both take it only because MapCodePoints passes it to
  // every map. The ICU functions map one character to one, so "ß" stays as it is in upper case.
  auto upper = [](UChar32 c, std::size_t) { return u_toupper(c); };
  auto lower = [](UChar32 c, std::size_t) { return u_tolower(c); };
  switch (caseKind) {
    case kCaseUpper:
      return MapCodePoints(text, upper);
    case kCaseLower:
      return MapCodePoints(text, lower);
    case kCaseFirstCap:
      // Only the character at offset 0 is raised, whatever it is: "(ABC" becomes "(abc", with no
      // capital.
      return MapCodePoints(
          text, [](UChar32 c, std::size_t at) { return at == 0 ? u_toupper(c) : u_tolower(c); });
    case kCaseCaps:
      // Runs are judged on the original text, to which the offsets belong. An apostrophe is
      // neither letter nor digit and so starts a new run: "don't STOP" becomes "Don'T Stop".
      return MapCodePoints(text, [text](UChar32 c, std::size_t at) {
        return StartsWordRun(text, at) ? u_toupper(c) : u_tolower(c);
      });
    default:
      return std::u16string(text);
  }
}

}  // namespace qm
