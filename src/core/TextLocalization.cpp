// The current user-interface texts, their placeholders, and the language pack
// that replaces them.
#include "core/TextLocalization.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>
#include <utility>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"

namespace qm {

namespace fs = std::filesystem;

// ---- Texts --------------------------------------------------------------

namespace {

// The texts of the interface: the built-in ones until a language pack
// replaces them.
struct TCurrentTexts {
  // Indexed by slot number and built in table order, so row n of kUiTextTable has to describe slot
  // n. Later changes assign into existing elements and do not resize the vector.
  std::vector<std::string> texts;
};

// Builds the list from the built-in table through the factory handed to Part. Lookups and
// replacements both go through this reference, so a replaced text shows up at the next UiText
// call.
std::vector<std::string>& CurrentTexts() {
  return ProgramState()
      .Part<TCurrentTexts>([] {
        auto built = std::make_unique<TCurrentTexts>();
        built->texts.reserve(kUiTextTable.size());
        for (const TUiTextEntry& entry : kUiTextTable) built->texts.emplace_back(entry.text);
        return built;
      })
      .texts;
}

// Turns a slot into an index that fits both kUiTextTable and the current texts, which have the
// same length. The cast to an unsigned type makes a negative slot a huge index, so the one
// comparison covers both ends of the range.
std::size_t SlotIndex(TUiText slot) {
  const auto index = static_cast<std::size_t>(slot);
  Check(index < kUiTextTable.size(), "UI text slot out of range");
  return index;
}

}  // namespace

// Returns a reference into the shared list, not a copy. Loading or unloading a pack assigns to the
// same string, so a caller that needs the old wording afterwards must copy it first.
const std::string& UiText(TUiText slot) { return CurrentTexts()[SlotIndex(slot)]; }

std::string_view BuiltinUiText(TUiText slot) { return kUiTextTable[SlotIndex(slot)].text; }

std::uint16_t UiTextId(TUiText slot) { return kUiTextTable[SlotIndex(slot)].id; }

// Binary search, so kUiTextTable must stay in ascending id order as well as in slot order. The id
// is taken as 64 bits and compared unnarrowed, so a number too large for the table's id type finds
// nothing instead of matching a truncated id.
std::optional<TUiText> UiTextSlotOfId(std::int64_t id) {
  const auto found = std::lower_bound(
      kUiTextTable.begin(), kUiTextTable.end(), id,
      [](const TUiTextEntry& entry, std::int64_t wanted) { return entry.id < wanted; });
  if (found == kUiTextTable.end() || found->id != id) return std::nullopt;
  return found->slot;
}

// ---- Placeholders -------------------------------------------------------

TFormatArg::TFormatArg(std::u16string_view text) : value_(Utf16ToUtf8(text)) {}

// Gives a view whether the argument borrowed its text or owns a UTF-8 copy converted from UTF-16.
// In the owning case the view points into this object and must not outlive it. A numeric argument
// gives nullopt, which makes "%s" fail for it.
std::optional<std::string_view> TFormatArg::Text() const {
  if (const auto* view = std::get_if<std::string_view>(&value_)) return *view;
  if (const auto* owned = std::get_if<std::string>(&value_)) return std::string_view(*owned);
  return std::nullopt;
}

namespace {

// The parsed form of "%[index:][-][width][.precision]type". For example "%0:-8.3d" gives index 0,
// leftAlign, width 8, precision 3 and type 'd'. A part that is absent stays nullopt, which differs
// from an explicit 0.
struct TPlaceholder {
  std::optional<std::size_t> index;
  bool leftAlign = false;
  std::optional<std::size_t> width;
  std::optional<std::size_t> precision;
  char type = 0;
};

// Returns nullopt both when there is no digit at pos and when the number exceeds kMaxFieldWidth.
// Callers that must tell the two apart look for a digit first. In the too-large case pos is left
// inside the digits.
std::optional<std::size_t> ReadCount(std::string_view format, std::size_t& pos) {
  const std::size_t start = pos;
  std::size_t value = 0;
  while (pos < format.size() && std::isdigit(static_cast<unsigned char>(format[pos]))) {
    value = value * 10 + static_cast<std::size_t>(format[pos] - '0');
    // Checked after each digit, so the value cannot grow far enough to overflow however long the
    // digit run is.
    if (value > limits::kMaxFieldWidth) return std::nullopt;
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return value;
}

// Parses the placeholder after a "%" at pos; pos ends after its type letter.
std::optional<TPlaceholder> ReadPlaceholder(std::string_view format, std::size_t& pos) {
  TPlaceholder placeholder;
  // Leading digits may be an argument index or a width, and only a following ':' decides. In "%5d"
  // there is no colon, so pos goes back to the 5 and the digits are read again as the width.
  const std::size_t digitsStart = pos;
  std::optional<std::size_t> number = ReadCount(format, pos);
  if (number && pos < format.size() && format[pos] == ':') {
    placeholder.index = number;
    ++pos;
  } else {
    pos = digitsStart;
  }
  if (pos < format.size() && format[pos] == '-') {
    placeholder.leftAlign = true;
    ++pos;
  }
  if (pos < format.size() && std::isdigit(static_cast<unsigned char>(format[pos]))) {
    placeholder.width = ReadCount(format, pos);
    // A digit was seen just before, so a missing result here means the width is over the limit,
    // and the whole placeholder is rejected.
    if (!placeholder.width) return std::nullopt;
  }
  if (pos < format.size() && format[pos] == '.') {
    ++pos;
    placeholder.precision = ReadCount(format, pos);
    // Unlike the width, a precision must have digits once its '.' is there, so "%.d" is rejected.
    if (!placeholder.precision) return std::nullopt;
  }
  if (pos >= format.size()) return std::nullopt;
  // Lower-cased so that FormatOne needs one case per type: "%D" and "%d" are the same. Unknown
  // letters are accepted here and rejected there.
  placeholder.type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[pos])));
  ++pos;
  return placeholder;
}

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx). "é" is the bytes C3 A9
// and counts as one, because A9 is skipped.
std::size_t CodePointCount(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The first count code points of a UTF-8 text.
std::string_view CodePointPrefix(std::string_view text, std::size_t count) {
  // Stops at the lead byte of the code point after the last wanted one, so a multi-byte character
  // is not cut in half. For "aéb" and count 2, the loop passes a, C3 and A9 and breaks at b with
  // pos 3, giving "aé". A text with fewer code points comes back whole.
  std::size_t pos = 0;
  for (std::size_t seen = 0; pos < text.size(); ++pos) {
    if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) {
      if (seen == count) break;
      ++seen;
    }
  }
  return text.substr(0, pos);
}

// Upper-cases the result for the hexadecimal letters, so 255 in base 16 gives "FF". The 32-byte
// buffer is enough for bases 10 and 16, where a 64-bit value needs at most 20 digits.
std::string Digits(std::uint64_t value, int base) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
  std::string digits(buffer, result.ptr);
  std::transform(digits.begin(), digits.end(), digits.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  return digits;
}

// Precision for integers is a minimum digit count: "7" with precision 3 becomes "007". Longer
// numbers are left as they are. The caller adds any minus sign afterwards, so the sign is not
// counted.
std::string PadDigits(std::string digits, const std::optional<std::size_t>& precision) {
  if (precision && digits.size() < *precision) digits.insert(0, *precision - digits.size(), '0');
  return digits;
}

// The value a negative number of the given width shows as when read unsigned.
std::uint64_t AsUnsigned(std::int64_t value, int bits) {
  // The conversion to 64 bits extends the sign, so the upper bits have to be masked off for
  // narrower types: -1 with 16 bits gives 65535. The early return for 64 bits is needed because
  // shifting a 64-bit value by 64 is undefined.
  const auto raw = static_cast<std::uint64_t>(value);
  if (bits >= 64) return raw;
  return raw & ((std::uint64_t{1} << bits) - 1);
}

// Renders one argument without its width padding. nullopt means that the type letter is unknown or
// does not suit the kind of argument, and TryFormatText then gives up on the whole text.
std::optional<std::string> FormatOne(const TPlaceholder& placeholder, const TFormatArg& argument) {
  switch (placeholder.type) {
    case 's': {
      const std::optional<std::string_view> text = argument.Text();
      if (!text) return std::nullopt;
      // For text the precision is a maximum length in code points, while for integers it is a
      // minimum number of digits.
      if (placeholder.precision) return std::string(CodePointPrefix(*text, *placeholder.precision));
      return std::string(*text);
    }
    case 'd': {
      if (const std::int64_t* value = argument.Signed()) {
        // The magnitude is computed in unsigned arithmetic because negating the smallest 64-bit
        // integer as a signed value would overflow. Here 0 minus its unsigned form wraps to 2^63,
        // the correct magnitude.
        const std::uint64_t magnitude = *value < 0
                                            ? std::uint64_t{0} - static_cast<std::uint64_t>(*value)
                                            : static_cast<std::uint64_t>(*value);
        std::string digits = PadDigits(Digits(magnitude, 10), placeholder.precision);
        return *value < 0 ? "-" + digits : digits;
      }
      if (const std::uint64_t* value = argument.Unsigned())
        return PadDigits(Digits(*value, 10), placeholder.precision);
      return std::nullopt;
    }
    case 'u':
    case 'x': {
      std::uint64_t value = 0;
      if (const std::int64_t* signedValue = argument.Signed()) {
        // A negative value needs the width of the type it was passed as: -1 from a 32-bit argument
        // shows as FFFFFFFF with "%x", not as sixteen Fs.
        value = AsUnsigned(*signedValue, argument.Bits());
      } else if (const std::uint64_t* unsignedValue = argument.Unsigned()) {
        value = *unsignedValue;
      } else {
        return std::nullopt;
      }
      return PadDigits(Digits(value, placeholder.type == 'u' ? 10 : 16), placeholder.precision);
    }
    case 'g': {
      double value = 0;
      if (const double* floating = argument.Floating()) {
        value = *floating;
      } else if (const std::int64_t* signedValue = argument.Signed()) {
        value = static_cast<double>(*signedValue);
      } else if (const std::uint64_t* unsignedValue = argument.Unsigned()) {
        value = static_cast<double>(*unsignedValue);
      } else {
        return std::nullopt;
      }
      // Precision counts significant digits here, 15 by default, so one third shows as
      // 0.333333333333333. An explicit 0 is raised to 1.
      const int precision =
          placeholder.precision ? std::max(1, static_cast<int>(*placeholder.precision)) : 15;
      char buffer[64];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                        std::chars_format::general, precision);
      // Reached when the number does not fit the 64-byte buffer, which a large precision can
      // cause. It counts as a format failure, so no shortened number is shown.
      if (result.ec != std::errc()) return std::nullopt;
      return std::string(buffer, result.ptr);
    }
    default:
      return std::nullopt;
  }
}

void AppendPadded(std::string& out, const std::string& field, const TPlaceholder& placeholder) {
  // Width is measured in code points, not bytes, so accented text lines up: "né" in "%5s" gets 3
  // spaces although it takes 3 bytes. A field longer than the width is kept whole.
  const std::size_t length = CodePointCount(field);
  const std::size_t padding =
      placeholder.width && *placeholder.width > length ? *placeholder.width - length : 0;
  if (!placeholder.leftAlign) out.append(padding, ' ');
  out += field;
  if (placeholder.leftAlign) out.append(padding, ' ');
}

}  // namespace

// Expands all placeholders or returns nullopt, with no partial result. Failure is an ordinary
// outcome here because the format may come from a language pack; FormatUiTextArgs decides what to
// do about it.
std::optional<std::string> TryFormatText(std::string_view format,
                                         std::span<const TFormatArg> arguments) {
  std::string out;
  out.reserve(format.size());
  std::size_t nextArgument = 0;
  std::size_t pos = 0;
  while (pos < format.size()) {
    const std::size_t percent = format.find('%', pos);
    if (percent == std::string_view::npos) {
      out.append(format.substr(pos));
      break;
    }
    // Literal text up to the '%' is copied unchanged. pos then moves past the '%', which is where
    // ReadPlaceholder expects to start.
    out.append(format.substr(pos, percent - pos));
    pos = percent + 1;
    if (pos < format.size() && format[pos] == '%') {
      out += '%';
      ++pos;
      continue;
    }
    const std::optional<TPlaceholder> placeholder = ReadPlaceholder(format, pos);
    if (!placeholder) return std::nullopt;
    const std::size_t index = placeholder->index.value_or(nextArgument);
    // Covers an explicit index that is too high as well as more placeholders than arguments.
    // Unused arguments are not an error, so a translation may leave a value out.
    if (index >= arguments.size()) return std::nullopt;
    const std::optional<std::string> field = FormatOne(*placeholder, arguments[index]);
    if (!field) return std::nullopt;
    AppendPadded(out, *field, *placeholder);
    // An explicit index also moves the running position: in "%1:s %s" the first placeholder takes
    // argument 1 and the second takes argument 2. "%0:s %0:s" uses the same argument twice.
    nextArgument = index + 1;
  }
  return out;
}

// Tries the current text first and then the built-in one, so a translation with wrong placeholders
// falls back to the built-in wording instead of failing the caller.
std::string FormatUiTextArgs(TUiText slot, std::span<const TFormatArg> arguments) {
  const std::string& current = UiText(slot);
  if (std::optional<std::string> text = TryFormatText(current, arguments)) return *text;
  const std::string_view builtin = BuiltinUiText(slot);
  // When no pack changed this text the second attempt would give the same failure, so it is
  // skipped. Reaching the throw means that the built-in text itself does not match the arguments
  // in the calling code.
  if (builtin != current) {
    if (std::optional<std::string> text = TryFormatText(builtin, arguments)) return *text;
  }
  throw EInternalError("UI text " + std::to_string(UiTextId(slot)) +
                       " does not fit the arguments passed to it");
}

// ---- Replacing texts ----------------------------------------------------

namespace {

struct TMarkupName {
  std::string_view name;
  char byte;
};

// The names a pack writes in brackets for the control bytes of the rich
// message boxes (and for "[" and ";", which the format gives a meaning).
constexpr std::array<TMarkupName, 26> kMarkupNames = {{
    {";", ';'},
    {"[", '['},
    {"a", '\x01'},
    {"acmdend", '\x03'},
    {"acmdprm", ':'},
    {"acmdstart", '\x02'},
    {"adblclk", '\x05'},
    {"afnprt", '\x04'},
    {"b", '\x0C'},
    {"backcolor", '\x10'},
    {"bigindent", '\x15'},
    {"br", '\x0D'},
    {"center", '\x16'},
    {"checked", '\x09'},
    {"collapse", '\x06'},
    {"collapseexpandstub", '\x0B'},
    {"colorbox", '\x13'},
    {"expand", '\x07'},
    {"graytext", '\x0F'},
    {"hr", '\x11'},
    {"img", '\x12'},
    {"indent", '\x14'},
    {"ralign", '\x17'},
    {"tab", '\x09'},
    {"textcolor", '\x0E'},
    {"unchecked", '\x08'},
}};

// The length of "collapseexpandstub", the longest entry in kMarkupNames. Raise it when adding a
// longer name, since ReadMarkup stops scanning at this length and would treat that name as plain
// text.
constexpr std::size_t kMaxMarkupNameLength = 18;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<char> MarkupByte(std::string_view name) {
  for (const TMarkupName& markup : kMarkupNames) {
    if (EqualsIgnoringCase(markup.name, name)) return markup.byte;
  }
  return std::nullopt;
}

// Includes ';' and '[' because they are themselves names, written "[;]" and "[[]". The table's
// names contain no digits, so something like "[12]" fails at its first character and stays
// literal.
bool IsMarkupNameChar(char c) {
  return c == ';' || c == '[' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Reads "General.txt": an id, then its text, which may wrap over several
// lines; entries are separated by empty lines or comment lines (";").
class TPackTextReader {
 public:
  explicit TPackTextReader(std::string_view content) : text_(content) {}

  // Each round skips separators, reads an id, finds the start of its text and reads the text.
  // Anything that is not an id where one is expected ends the loop, and the entries read so far
  // are kept. When an id occurs twice, the later text replaces the earlier one.
  TUiTextReplacements ReadAll() {
    TUiTextReplacements replacements;
    while (true) {
      SkipBlanksAndComments();
      if (AtEnd()) break;
      const std::optional<std::int64_t> id = ReadId();
      if (!id) break;
      const std::optional<TUiText> slot = UiTextSlotOfId(*id);
      if (!SkipToTextStart()) break;
      // The text is read even when the id is unknown, because reading it is what moves pos_ past
      // the entry. An unknown id therefore costs only its own entry.
      std::string replacement = ReadText();
      if (slot) replacements[*slot] = std::move(replacement);
    }
    return replacements;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }

  void SkipRestOfLine() {
    while (!AtEnd() && !IsLineBreak(Peek())) ++pos_;
  }

  // Alternates between blanks and comment lines until neither is left. Every byte up to 32 counts
  // as blank here, so empty lines and stray control characters between entries are skipped too.
  void SkipBlanksAndComments() {
    while (true) {
      while (!AtEnd() && static_cast<unsigned char>(Peek()) <= 32) ++pos_;
      if (AtEnd() || Peek() != ';') return;
      SkipRestOfLine();
    }
  }

  std::optional<std::int64_t> ReadId() {
    const std::size_t start = pos_;
    std::int64_t value = 0;
    while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek()))) {
      value = value * 10 + (Peek() - '0');
      // Checked per digit, so a long run of digits cannot overflow the 64-bit value. The nullopt
      // makes ReadAll stop at this entry.
      if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    return value;
  }

  // After the id: blanks, an optional comment, then line breaks and comment
  // lines. False when the content ends before a text starts.
  bool SkipToTextStart() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t')) ++pos_;
    if (!AtEnd() && Peek() == ';') SkipRestOfLine();
    // Only line breaks and comment lines are skipped in this loop, so leading spaces on the text's
    // own line belong to the text. A text may also follow the id on the same line, since any other
    // character ends the search.
    while (!AtEnd()) {
      if (IsLineBreak(Peek())) {
        ++pos_;
      } else if (Peek() == ';') {
        SkipRestOfLine();
      } else {
        return true;
      }
    }
    return false;
  }

  // Called with pos_ on a '['. A known name in brackets becomes its control byte: "[b]" gives
  // 0x0C. Otherwise the '[' alone is copied and reading resumes just after it, so "[foo]" stays as
  // written, and in "[[b]" the first bracket is literal while "[b]" is still recognised.
  void ReadMarkup(std::string& out) {
    std::size_t end = pos_ + 1;
    while (end < text_.size() && end - pos_ - 1 < kMaxMarkupNameLength &&
           IsMarkupNameChar(text_[end])) {
      ++end;
    }
    if (end < text_.size() && text_[end] == ']') {
      if (const std::optional<char> byte = MarkupByte(text_.substr(pos_ + 1, end - pos_ - 1))) {
        out += *byte;
        pos_ = end + 1;
        return;
      }
    }
    out += '[';
    ++pos_;
  }

  // Consumes one line break (CR, LF, CR LF or LF CR); true when the next line
  // continues the text.
  bool ContinuesAfterBreak() {
    // The first character is remembered so that only a different second one joins the same break.
    // CR LF is thus one break, while LF LF is a break followed by an empty line, which ends the
    // text.
    const char first = Peek();
    ++pos_;
    if (!AtEnd() && IsLineBreak(Peek()) && Peek() != first) ++pos_;
    return !AtEnd() && !IsLineBreak(Peek()) && Peek() != ';';
  }

  // Wrapped lines are joined with nothing between them, so a space wanted at the wrap must be in
  // the file. A ';' ends the text at the start of a line but is ordinary inside one. A next line
  // that begins with digits is still text, so entries need an empty line or a comment between
  // them.
  std::string ReadText() {
    std::string out;
    while (!AtEnd()) {
      if (Peek() == '[') {
        ReadMarkup(out);
      } else if (IsLineBreak(Peek())) {
        if (!ContinuesAfterBreak()) break;
      } else {
        const std::size_t start = pos_;
        while (!AtEnd() && Peek() != '[' && !IsLineBreak(Peek())) ++pos_;
        out.append(text_.substr(start, pos_ - start));
      }
    }
    return out;
  }

  // A view of the caller's content, which must stay alive while the reader is in use. The
  // replacement texts are built as separate strings.
  std::string_view text_;
  std::size_t pos_ = 0;
};


}  // namespace

TUiTextReplacements ParseLangPackTexts(std::string_view content) {
  if (content.starts_with(kUtf8ByteOrderMark)) content.remove_prefix(kUtf8ByteOrderMark.size());
  // The byte 0xFF never occurs in UTF-8; it marks the end of the texts.
  content = content.substr(0, content.find('\xFF'));
  return TPackTextReader(content).ReadAll();
}

namespace {

std::string_view TrimSpacesAndTabs(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A decimal id, or a hexadecimal one after "$", that fits 32 bits.
std::optional<std::int32_t> ParseNameListId(std::string_view text) {
  // Plain numbers are decimal; a leading '$' switches to base 16 and is removed before parsing.
  int base = 10;
  if (text.starts_with('$')) {
    text.remove_prefix(1);
    base = 16;
  }
  std::uint32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be consumed, so "12a" fails, and so does a bare "$", which leaves nothing
  // to parse. Parsing into an unsigned type also rejects a minus sign.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  // Only hexadecimal ids may use the top bit: "$FFFFFFFF" is accepted and becomes -1, while the
  // same value written as 4294967295 is refused.
  if (base == 10 && value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<TLangPackNames> ParseLangPackNameList(std::string_view content) {
  if (content.starts_with(kUtf8ByteOrderMark)) content.remove_prefix(kUtf8ByteOrderMark.size());
  TLangPackNames names;
  while (!content.empty()) {
    const std::size_t lineEnd = content.find_first_of("\r\n");
    std::string_view line = content.substr(0, lineEnd);
    // Removes one line-break character. With CR LF the LF then forms an empty line, which is
    // skipped below for having no '~'.
    content.remove_prefix(lineEnd == std::string_view::npos ? content.size() : lineEnd + 1);
    // The comment is cut off before '~' is searched for, so a '~' inside a comment does not count
    // and a name cannot contain ';'.
    line = line.substr(0, line.find(';'));
    const std::size_t tilde = line.find('~');
    if (tilde == std::string_view::npos) continue;
    const std::optional<std::int32_t> id =
        ParseNameListId(TrimSpacesAndTabs(line.substr(0, tilde)));
    const std::string_view name = TrimSpacesAndTabs(line.substr(tilde + 1));
    // A line with '~' but a bad id or an empty name rejects the complete list, whereas a line
    // without '~' is merely skipped.
    if (!id || name.empty()) return std::nullopt;
    names.emplace(*id, std::string(name));
  }
  return names;
}

// Overwrites just the slots listed; the others keep whatever text they have. LoadLangPack unloads
// first, so texts missing from a new pack show the built-in wording and not that of the previous
// pack.
void ApplyUiTextReplacements(const TUiTextReplacements& replacements) {
  std::vector<std::string>& texts = CurrentTexts();
  for (const auto& [slot, text] : replacements) texts[SlotIndex(slot)] = text;
}

void RestoreBuiltinUiTexts() {
  std::vector<std::string>& texts = CurrentTexts();
  for (const TUiTextEntry& entry : kUiTextTable) texts[entry.slot] = std::string(entry.text);
}

// ---- Language pack files ------------------------------------------------

namespace {

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return lower;
}

// The parts of a member name ("Dialogs\_Font.txt" or "Dialogs/_Font.txt");
// nullopt for a name that could leave the pack's folder.
std::optional<std::vector<std::string>> MemberPathParts(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  // Ends the current part. Empty parts are dropped, so doubled or leading separators do no harm
  // and "/a//b" gives "a", "b". The clear after the move is needed because a moved-from string has
  // unspecified content.
  auto flush = [&]() -> bool {
    if (part.empty()) return true;
    if (part == "." || part == "..") return false;
    parts.push_back(std::move(part));
    part.clear();
    return true;
  };
  for (const char c : name) {
    if (c == '\\' || c == '/') {
      if (!flush()) return std::nullopt;
    } else if (c == '\0' || c == ':') {
      // A ':' would allow a drive or stream name on Windows, and a zero byte would end the name
      // early in system calls.
      return std::nullopt;
    } else {
      part += c;
    }
  }
  if (!flush() || parts.empty()) return std::nullopt;
  return parts;
}

// Gives member names one spelling whichever separator was used. ApplyLangPackButtons relies on the
// backslash when it looks for its folder prefix.
std::string JoinWithBackslashes(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += '\\';
    joined += part;
  }
  return joined;
}

std::optional<std::string> ReadLangPackText(const fs::path& path) {
  std::string text;
  // A true result from ReadWholeFile is treated as failure here. The limit bounds how much of a
  // pack file is read into memory.
  if (platform::ReadWholeFile(path.string(), limits::kMaxLangPackTextBytes, text)) {
    return std::nullopt;
  }
  return text;
}

// Serves a pack directly from a folder on disk, used for the test folder. Nothing is cached, so
// edits and new files are seen at the next call.
class TFolderLangPack final : public ILangPackFiles {
 public:
  explicit TFolderLangPack(fs::path folder) : folder_(std::move(folder)) {}

  // Resolves the name one part at a time, so the looser match on letter case applies to every
  // folder on the way and not just to the file. A name that ends at a folder gives nullopt.
  std::optional<fs::path> FilePath(std::string_view name) override {
    const std::optional<std::vector<std::string>> parts = MemberPathParts(name);
    if (!parts) return std::nullopt;
    fs::path path = folder_;
    for (const std::string& part : *parts) {
      std::optional<fs::path> next = FindEntry(path, part);
      if (!next) return std::nullopt;
      path = std::move(*next);
    }
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    return path;
  }

  std::vector<std::string> MemberNames() override {
    std::vector<std::string> names;
    std::error_code error;
    // An error ends the walk and the names found up to then are returned; a missing folder gives
    // an empty list.
    for (auto it = fs::recursive_directory_iterator(folder_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      std::error_code kindError;
      if (!it->is_regular_file(kindError)) continue;
      std::vector<std::string> parts;
      for (const fs::path& part : it->path().lexically_relative(folder_)) {
        parts.push_back(part.string());
      }
      names.push_back(JoinWithBackslashes(parts));
    }
    return names;
  }

 private:
  // The entry of a folder named so, matched exactly first, else without
  // regard to case (pack authors name files on systems that ignore case).
  static std::optional<fs::path> FindEntry(const fs::path& folder, const std::string& name) {
    std::error_code error;
    fs::path exact = folder / name;
    if (fs::exists(exact, error)) return exact;
    const std::string wanted = Lowercase(name);
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
      if (Lowercase(it->path().filename().string()) == wanted) return it->path();
    }
    return std::nullopt;
  }

  fs::path folder_;
};

// Serves a pack held in memory, writing a member to the extraction folder when its path is first
// asked for. Members are keyed by their lower-case joined name, so lookup ignores case and either
// separator works.
class TMemoryLangPack final : public ILangPackFiles {
 public:
  TMemoryLangPack(std::map<std::string, std::string> files, fs::path extractionFolder)
      : extractionFolder_(std::move(extractionFolder)) {
    for (auto& [name, bytes] : files) {
      const std::optional<std::vector<std::string>> parts = MemberPathParts(name);
      if (!parts) continue;  // a name that would land outside the extraction folder
      // If two names differ only in case or separators, emplace keeps the first one in the order
      // of the given map.
      members_.emplace(Lowercase(JoinWithBackslashes(*parts)),
                       TMember{*parts, std::move(bytes), false});
    }
  }

  std::optional<fs::path> FilePath(std::string_view name) override {
    const std::optional<std::vector<std::string>> parts = MemberPathParts(name);
    if (!parts) return std::nullopt;
    const auto found = members_.find(Lowercase(JoinWithBackslashes(*parts)));
    if (found == members_.end()) return std::nullopt;
    TMember& member = found->second;
    fs::path path = extractionFolder_;
    // Uses the spelling stored with the member, not the one asked for, so requests in different
    // letter case lead to the same file.
    for (const std::string& part : member.parts) path /= part;
    if (!member.extracted) {
      if (!Extract(path, member.bytes)) return std::nullopt;
      // Set after a successful write, so a failed extraction is tried again at the next request.
      member.extracted = true;
    }
    return path;
  }

  std::vector<std::string> MemberNames() override {
    std::vector<std::string> names;
    for (const auto& [key, member] : members_) names.push_back(JoinWithBackslashes(member.parts));
    return names;
  }

 private:
  struct TMember {
    std::vector<std::string> parts;
    std::string bytes;
    bool extracted;
  };

  static bool Extract(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check so that an error while flushing the last bytes is noticed too. A
    // file that could not be opened also shows up as a failure here.
    file.close();
    return !file.fail();
  }

  fs::path extractionFolder_;
  std::map<std::string, TMember> members_;
};

// Everything that belongs to the loaded pack, replaced as a whole on unload. deleteFolderTree is
// kept from the options because the temporary folder is removed later, when those options may be
// gone. extractionFolder is set only for a pack opened from an archive.
struct TLangPackState {
  std::string currentLanguage;
  std::int32_t version = 0;
  bool french = false;
  bool testMode = false;
  std::unique_ptr<ILangPackFiles> files;
  std::optional<fs::path> extractionFolder;
  TOptionalService<void(const fs::path&)> deleteFolderTree;
};

TLangPackState& LangPackState() { return ProgramState().Part<TLangPackState>(); }

// A language code names a file, so it may hold only letters, digits, "-"
// and "_" ("fr", "pt-BR").
bool IsUsableLanguageCode(std::string_view code) {
  constexpr std::size_t kMaxCodeLength = 32;
  return !code.empty() && code.size() <= kMaxCodeLength &&
         std::all_of(code.begin(), code.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
         });
}

fs::path PackArchivePath(const fs::path& langFolder, const std::string& code) {
  return langFolder / (code + ".zip");
}

// The platform's string-to-integer rule: leading blanks, an optional sign and
// digits; trailing blanks and line breaks are tolerated, anything else gives 0.
std::int32_t VersionNumber(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return 0;
  std::size_t end = text.find_last_not_of(" \t\r\n") + 1;
  std::string_view number = text.substr(start, end - start);
  if (number.starts_with('+')) number.remove_prefix(1);
  std::int32_t value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return 0;
  return value;
}

// Runs when a language switch was given or a new download was asked for, and may change code. "en"
// selects the built-in texts by clearing it. An unusable code is left for LoadLangPack to clear,
// and a failed or unavailable download clears it here.
void RunDownloadStep(const TLangPackOptions& options, std::string& code) {
  if (!options.uilpSwitch && !options.fetchAgain) return;
  if (options.uilpSwitch) code = *options.uilpSwitch;
  if (code == "en") {
    code.clear();
    return;
  }
  if (code.empty() || !IsUsableLanguageCode(code)) return;
  const fs::path archive = PackArchivePath(options.langFolder, code);
  std::error_code error;
  // The old archive has to go first, since the existence test that follows would otherwise take it
  // as already downloaded.
  if (options.fetchAgain) fs::remove(archive, error);
  if (fs::exists(archive, error)) return;
  if (!options.downloadPack.Call(code, archive).value_or(false)) code.clear();
}

// Opens the archive for a code, or returns null so that the built-in texts stay in use. The
// temporary folder is made only once the archive is known to exist.
std::unique_ptr<ILangPackFiles> OpenPackArchive(const TLangPackOptions& options,
                                                const std::string& code) {
  TLangPackState& state = LangPackState();
  const fs::path archive = PackArchivePath(options.langFolder, code);
  std::error_code error;
  if (!options.openArchive.Present() || !options.makeTempFolder.Present() ||
      !fs::is_regular_file(archive, error)) {
    return nullptr;
  }
  const std::optional<fs::path> folder = options.makeTempFolder.Call().value_or(std::nullopt);
  if (!folder) return nullptr;
  std::unique_ptr<ILangPackFiles> files =
      options.openArchive.Call(archive, *folder).value_or(nullptr);
  if (!files) {
    // The folder is not yet recorded in the state, so UnloadLangPack would not remove it; it has
    // to be deleted here.
    options.deleteFolderTree.Call(*folder);
    return nullptr;
  }
  // From here on UnloadLangPack is responsible for deleting the folder.
  state.extractionFolder = folder;
  return files;
}

}  // namespace

std::unique_ptr<ILangPackFiles> MakeFolderLangPack(fs::path folder) {
  return std::make_unique<TFolderLangPack>(std::move(folder));
}

std::unique_ptr<ILangPackFiles> MakeMemoryLangPack(std::map<std::string, std::string> files,
                                                   fs::path extractionFolder) {
  return std::make_unique<TMemoryLangPack>(std::move(files), std::move(extractionFolder));
}

void LoadLangPack(const TLangPackOptions& options) {
  // Must come before the new delete service is stored: the old pack's folder is removed with the
  // service it was loaded with, and the texts return to the built-in ones.
  UnloadLangPack();
  TLangPackState& state = LangPackState();
  state.deleteFolderTree = options.deleteFolderTree;

  std::string code = options.interfaceLanguage;
  RunDownloadStep(options, code);
  if (!IsUsableLanguageCode(code)) code.clear();

  std::error_code error;
  const fs::path testFolder = options.langFolder / "Test";
  // The check for an empty langFolder matters because the path would otherwise be a "Test" folder
  // relative to the working directory.
  state.testMode = !options.langFolder.empty() && fs::is_directory(testFolder, error);
  if (state.testMode) {
    // Test mode takes precedence over any language, and clearing the code leaves the current
    // language empty and the French flag off.
    code.clear();
    state.files = MakeFolderLangPack(testFolder);
  } else if (!code.empty()) {
    state.files = OpenPackArchive(options, code);
    if (!state.files) code.clear();
  }

  // GetLangPackFile works from here on because state.files is set. With no pack it gives nullopt,
  // so the version stays 0 and no texts are replaced.
  if (const std::optional<fs::path> versionFile = GetLangPackFile("Version.txt")) {
    if (const std::optional<std::string> version = ReadLangPackText(*versionFile)) {
      state.version = VersionNumber(*version);
    }
  }
  state.french = code == "fr";
  state.currentLanguage = code;

  if (const std::optional<fs::path> generalFile = GetLangPackFile("General.txt")) {
    const std::optional<std::string> general = ReadLangPackText(*generalFile);
    if (general && !general->empty()) ApplyUiTextReplacements(ParseLangPackTexts(*general));
  }
}

// The single way in to the pack's files by name. For an archive pack the call may write the file
// to disk first, and the returned path is valid until the pack is unloaded.
std::optional<fs::path> GetLangPackFile(std::string_view name) {
  TLangPackState& state = LangPackState();
  if (!state.files) return std::nullopt;
  return state.files->FilePath(name);
}

// A missing list, an unreadable one and one with a faulty line all give an empty result, so
// callers need no separate error path.
TLangPackNames ReadLangPackNameList(std::string_view listName) {
  const std::optional<fs::path> file = GetLangPackFile(std::string(listName) + ".txt");
  if (!file) return {};
  const std::optional<std::string> text = ReadLangPackText(*file);
  if (!text) return {};
  return ParseLangPackNameList(*text).value_or(TLangPackNames{});
}

void ApplyLangPackButtons(
    const std::function<void(std::int32_t command, const fs::path& picture)>& copyButton) {
  TLangPackState& state = LangPackState();
  if (!state.files) return;
  constexpr std::string_view kButtonsPrefix = "buttons\\";
  std::vector<std::string> names;
  for (std::string& name : state.files->MemberNames()) {
    if (Lowercase(name).starts_with(kButtonsPrefix)) names.push_back(std::move(name));
  }
  // Sorted without regard to case so that copyButton is called in the same order for both kinds of
  // pack. The order is textual: "10.bmp" comes before "9.bmp".
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return Lowercase(a) < Lowercase(b); });
  for (const std::string& name : names) {
    std::string_view stem = std::string_view(name).substr(kButtonsPrefix.size());
    // Drops the extension: "Buttons\57.bmp" leaves "57" and command 57. Names that are not
    // entirely a number are skipped, including files in a subfolder, whose stem still contains a
    // backslash.
    stem = stem.substr(0, stem.rfind('.'));
    std::int32_t command = 0;
    const auto result = std::from_chars(stem.data(), stem.data() + stem.size(), command);
    if (stem.empty() || result.ec != std::errc() || result.ptr != stem.data() + stem.size()) {
      continue;
    }
    if (const std::optional<fs::path> picture = state.files->FilePath(name)) {
      copyButton(command, *picture);
    }
  }
}

void UnloadLangPack() {
  TLangPackState& state = LangPackState();
  // The order matters: the pack object goes first, then its folder, and the state is reset last
  // because that also discards the folder path and the delete service. Calling this with no pack
  // loaded just restores the built-in texts.
  state.files.reset();
  if (state.extractionFolder) state.deleteFolderTree.Call(*state.extractionFolder);
  state = TLangPackState();
  RestoreBuiltinUiTexts();
}

const std::string& CurrentInterfaceLanguage() { return LangPackState().currentLanguage; }

// Changes the recorded code only. The texts, the loaded pack and the French flag stay as
// LoadLangPack left them.
void SetCurrentInterfaceLanguage(std::string code) {
  LangPackState().currentLanguage = std::move(code);
}

std::int32_t LangPackVersion() { return LangPackState().version; }

bool IsFrenchInterface() { return LangPackState().french; }

bool IsLangPackTestMode() { return LangPackState().testMode; }

}  // namespace qm
