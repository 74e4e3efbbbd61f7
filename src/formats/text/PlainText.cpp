// Plain text: finding the encoding, reading lines into paragraphs, writing a
// range in an encoding, and the preview of the "File Conversion" dialog.
#include "formats/text/PlainText.h"

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <stdexcept>
#include <unordered_map>

#include "core/text/AsciiText.h"
#include "core/text/CharClasses.h"
#include "core/text/CodePages.h"
#include "core/Errors.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "formats/OpeningContext.h"
#include "formats/OutputBuffer.h"
#include "platform/base/Limits.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

// Turns bytes into document paragraphs and paragraphs back into bytes. ReadPlainText makes a
// reader that settles the encoding first (byte order mark, UTF-8 check, letter statistics, perhaps
// the dialog), then decodes character by character, ends a paragraph at a line break, and on
// success stores encoding and break style in the document. WritePlainText walks a paragraph range
// through a writer that encodes units into a buffer and emits it paragraph by paragraph. Both
// directions share the code page tables, which are built from DecodeCodePage on first use, so a
// character is written as the byte it was read from.
constexpr std::uint8_t kDefaultCodePageChar = '?';
constexpr std::size_t kMaxPreviewChars = 64000;
// The two bounds and the rows of kLetterStatistics go together: encoding e uses row e - 4. Adding
// a code page means changing both.
constexpr int kFirstCodePageEncoding = 4;
constexpr int kLastCodePageEncoding = 11;
// This is 'A'. Digits, blanks and most punctuation lie below it and stay out of the average, so a
// table of numbers does not dilute the score of the letters around it.
constexpr int kMinCountedByte = 65;

// ---- Letter statistics ------------------------------------------------------------------
//
// Each code page weighs the letters of its languages by how often they occur
// (lower and upper case alike), from its threshold byte up. The Latin pages
// count the ASCII letters alike, so that they differ only where their bytes
// differ.

struct TLetterWeight {
  // The lookup goes through FoldCase, so an upper-case entry here would not be found.
  char16_t letter;  // lower case
  std::uint8_t weight;
};

constexpr TLetterWeight kAsciiLetters[] = {
    {u'a', 122}, {u'b', 22},  {u'c', 50}, {u'd', 62},  {u'e', 193}, {u'f', 25},  {u'g', 30},
    {u'h', 55},  {u'i', 105}, {u'j', 8},  {u'k', 14},  {u'l', 70},  {u'm', 45},  {u'n', 105},
    {u'o', 112}, {u'p', 40},  {u'q', 7},  {u'r', 100}, {u's', 100}, {u't', 110}, {u'u', 60},
    {u'v', 18},  {u'w', 20},  {u'x', 5},  {u'y', 20},  {u'z', 10},
};

constexpr TLetterWeight kCentralEuropeanLetters[] = {
    {u'á', 30}, {u'ä', 2},  {u'â', 6},  {u'ă', 20}, {u'ą', 15}, {u'č', 20}, {u'ć', 6},  {u'ď', 4},
    {u'đ', 3},  {u'é', 25}, {u'ě', 30}, {u'ę', 15}, {u'í', 30}, {u'î', 8},  {u'ľ', 4},  {u'ĺ', 1},
    {u'ł', 25}, {u'ň', 5},  {u'ń', 4},  {u'ó', 12}, {u'ô', 3},  {u'ö', 10}, {u'ő', 10}, {u'ř', 18},
    {u'ŕ', 1},  {u'š', 18}, {u'ś', 8},  {u'ş', 6},  {u'ť', 6},  {u'ţ', 6},  {u'ú', 8},  {u'ů', 10},
    {u'ü', 6},  {u'ű', 3},  {u'ý', 20}, {u'ž', 18}, {u'ź', 2},  {u'ż', 12},
};

constexpr TLetterWeight kCyrillicLetters[] = {
    {u'а', 164}, {u'б', 18},  {u'в', 55}, {u'г', 20}, {u'д', 40}, {u'е', 110}, {u'ж', 8},
    {u'з', 20},  {u'и', 110}, {u'й', 12}, {u'к', 45}, {u'л', 45}, {u'м', 35},  {u'н', 90},
    {u'о', 112}, {u'п', 35},  {u'р', 65}, {u'с', 60}, {u'т', 90}, {u'у', 30},  {u'ф', 3},
    {u'х', 10},  {u'ц', 8},   {u'ч', 15}, {u'ш', 8},  {u'щ', 4},  {u'ъ', 20},  {u'ы', 15},
    {u'ь', 15},  {u'э', 3},   {u'ю', 6},  {u'я', 25}, {u'ё', 2},  {u'і', 10},  {u'ї', 6},
    {u'є', 4},   {u'ґ', 1},   {u'ў', 3},  {u'ј', 4},  {u'љ', 2},  {u'њ', 3},   {u'ђ', 1},
    {u'ћ', 2},   {u'џ', 1},   {u'ѓ', 1},  {u'ќ', 1},  {u'ѕ', 1},
};

constexpr TLetterWeight kWesternLetters[] = {
    {u'à', 8}, {u'á', 8},  {u'â', 3}, {u'ã', 4}, {u'ä', 8}, {u'å', 5}, {u'æ', 2}, {u'ç', 5},
    {u'è', 8}, {u'é', 30}, {u'ê', 5}, {u'ë', 2}, {u'ì', 2}, {u'í', 8}, {u'î', 2}, {u'ï', 1},
    {u'ñ', 5}, {u'ò', 3},  {u'ó', 9}, {u'ô', 2}, {u'õ', 2}, {u'ö', 6}, {u'ø', 3}, {u'ù', 2},
    {u'ú', 4}, {u'û', 2},  {u'ü', 8}, {u'ÿ', 1}, {u'ß', 4}, {u'œ', 1},
};

constexpr TLetterWeight kGreekLetters[] = {
    {u'α', 120}, {u'β', 6},  {u'γ', 18},  {u'δ', 20}, {u'ε', 85}, {u'ζ', 4},
    {u'η', 50},  {u'θ', 12}, {u'ι', 90},  {u'κ', 45}, {u'λ', 30}, {u'μ', 40},
    {u'ν', 80},  {u'ξ', 5},  {u'ο', 100}, {u'π', 45}, {u'ρ', 50}, {u'σ', 70},
    {u'ς', 40},  {u'τ', 95}, {u'υ', 45},  {u'φ', 8},  {u'χ', 12}, {u'ψ', 2},
    {u'ω', 20},  {u'ά', 25}, {u'έ', 20},  {u'ή', 15}, {u'ί', 25}, {u'ό', 25},
    {u'ύ', 10},  {u'ώ', 10}, {u'ϊ', 1},   {u'ϋ', 1},  {u'ΐ', 1},  {u'ΰ', 1},
};

// Pages 1252 and 1254 differ in the bytes 0xF0, 0xFD and 0xFE. Here they are ğ, ı and ş and weigh
// 15, 55 and 20; read as Western they are ð, ý and þ, which that table lacks, and weigh 0. These
// bytes tip the choice towards Turkish.
constexpr TLetterWeight kTurkishLetters[] = {
    {u'ç', 15}, {u'ğ', 15}, {u'ı', 55}, {u'ö', 10}, {u'ş', 20}, {u'ü', 20},
    {u'â', 2},  {u'î', 1},  {u'û', 1},  {u'é', 2},  {u'à', 1},  {u'ä', 1},
};

constexpr TLetterWeight kHebrewLetters[] = {
    {u'א', 70}, {u'ב', 55}, {u'ג', 12},  {u'ד', 30}, {u'ה', 95}, {u'ו', 110}, {u'ז', 8},
    {u'ח', 25}, {u'ט', 8},  {u'י', 111}, {u'ך', 5},  {u'כ', 25}, {u'ל', 80},  {u'ם', 30},
    {u'מ', 65}, {u'ן', 15}, {u'נ', 40},  {u'ס', 12}, {u'ע', 35}, {u'ף', 3},   {u'פ', 18},
    {u'ץ', 2},  {u'צ', 12}, {u'ק', 20},  {u'ר', 55}, {u'ש', 45}, {u'ת', 60},
};

constexpr TLetterWeight kArabicLetters[] = {
    {u'ء', 3},   {u'آ', 2},  {u'أ', 20}, {u'ؤ', 2},  {u'إ', 10}, {u'ئ', 3},
    {u'ا', 140}, {u'ب', 35}, {u'ة', 25}, {u'ت', 35}, {u'ث', 5},  {u'ج', 12},
    {u'ح', 18},  {u'خ', 7},  {u'د', 25}, {u'ذ', 8},  {u'ر', 40}, {u'ز', 5},
    {u'س', 22},  {u'ش', 8},  {u'ص', 10}, {u'ض', 5},  {u'ط', 7},  {u'ظ', 2},
    {u'ع', 30},  {u'غ', 4},  {u'ف', 25}, {u'ق', 22}, {u'ك', 20}, {u'ل', 110},
    {u'م', 60},  {u'ن', 55}, {u'ه', 40}, {u'و', 60}, {u'ى', 15}, {u'ي', 80},
};

constexpr TLetterWeight kBalticLetters[] = {
    {u'ā', 25}, {u'ą', 10}, {u'č', 10}, {u'ē', 15}, {u'ę', 5}, {u'ė', 12}, {u'ģ', 1},
    {u'ī', 15}, {u'į', 8},  {u'ķ', 3},  {u'ļ', 3},  {u'ņ', 4}, {u'õ', 8},  {u'ä', 20},
    {u'ö', 5},  {u'ü', 8},  {u'š', 12}, {u'ū', 10}, {u'ų', 6}, {u'ž', 8},
};

struct TLetterStatistics {
  // Bytes below the threshold weigh 0, but EncodingScore still counts them from 65 up. ASCII
  // letters therefore pull down the average of the pages that do not weigh them.
  std::uint8_t threshold;
  bool latin;  // counts the ASCII letters
  std::span<const TLetterWeight> letters;
};

// Encodings 4..11: the code pages 1250..1257.
constexpr TLetterStatistics kLetterStatistics[] = {
    {65, true, kCentralEuropeanLetters}, {129, false, kCyrillicLetters},
    {65, true, kWesternLetters},         {162, false, kGreekLetters},
    {65, true, kTurkishLetters},         {224, false, kHebrewLetters},
    {193, false, kArabicLetters},        {65, true, kBalticLetters},
};

// Simple lower-case folding for the letters of the tables.
char16_t FoldCase(char16_t c) {
  // U+00D7 is the multiplication sign amid the capitals and has no lower case.
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  // Must come before the odd/even rule below, which would turn U+0130 into U+0131, the dotless ı
  // with a weight of its own.
  if (c == 0x130) return u'i';
  if (c == 0x178) return 0xFF;
  // In these ranges the capital is even and its small letter the next odd code, so setting the
  // lowest bit folds both: U+0104 gives U+0105, and U+0105 stays.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  // Here the parity is the other way round: the capital is odd, so U+0141 gives U+0142 and U+017D
  // gives U+017E.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  // The second Cyrillic block lies further from its small letters: U+0401 (Ё) gives U+0451.
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c == 0x490) return 0x491;
  if ((c >= 0x391 && c <= 0x3A9) && c != 0x3A2) return c + 0x20;
  // The accented Greek capitals are scattered, so they need several distances: U+0388 + 0x25 is
  // U+03AD, U+038E + 0x3F is U+03CD.
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c == 0x3AA || c == 0x3AB) return c + 0x20;
  return c;
}

// The 256 decoded characters of each code page.
const std::array<char16_t, 256>& CodePageChars(int encoding) {
  // Built once, on the first call, by decoding the 256 bytes one at a time. The rows of encodings
  // below 4 stay zero, so callers pass a code page encoding.
  static const auto tables = [] {
    std::array<std::array<char16_t, 256>, kEncodingCount> all{};
    for (int e = kFirstCodePageEncoding; e <= kLastCodePageEncoding; ++e) {
      for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const std::u16string decoded =
            DecodeCodePage(std::string_view(&byte, 1), CodePageOfEncoding(e));
        // A byte that does not decode to exactly one unit becomes U+FFFD. CodePageBytes relies on
        // this to leave such bytes out of the way back.
        all[static_cast<std::size_t>(e)][static_cast<std::size_t>(b)] =
            decoded.size() == 1 ? decoded[0] : kReplacementCharacter;
      }
    }
    return all;
  }();
  return tables[static_cast<std::size_t>(encoding)];
}

// Returns the weight of each byte of a code page, so that scoring a buffer is one array lookup per
// byte. A byte whose character is in none of the page's tables weighs 0.
const std::array<std::uint8_t, 256>& LetterWeights(int encoding) {
  static const auto tables = [] {
    std::array<std::array<std::uint8_t, 256>, kEncodingCount> all{};
    for (int e = kFirstCodePageEncoding; e <= kLastCodePageEncoding; ++e) {
      const TLetterStatistics& statistics = kLetterStatistics[e - kFirstCodePageEncoding];
      std::unordered_map<char16_t, std::uint8_t> weights;
      if (statistics.latin) {
        for (const TLetterWeight& w : kAsciiLetters) weights[w.letter] = w.weight;
      }
      // Laid over the ASCII weights, so an entry of the page's own table would win over an ASCII
      // one.
      for (const TLetterWeight& w : statistics.letters) weights[w.letter] = w.weight;
      const auto& chars = CodePageChars(e);
      for (int b = statistics.threshold; b < 256; ++b) {
        // Upper and lower case share a weight through the folding: in page 1251 byte 0xC0 is А,
        // folds to а and gets 164, the same as byte 0xE0.
        const auto found = weights.find(FoldCase(chars[static_cast<std::size_t>(b)]));
        if (found != weights.end())
          all[static_cast<std::size_t>(e)][static_cast<std::size_t>(b)] = found->second;
      }
    }
    return all;
  }();
  return tables[static_cast<std::size_t>(encoding)];
}

// The byte of each character of a code page above 127.
const std::unordered_map<char16_t, std::uint8_t>& CodePageBytes(int encoding) {
  static const auto tables = [] {
    std::array<std::unordered_map<char16_t, std::uint8_t>, kEncodingCount> all;
    for (int e = kFirstCodePageEncoding; e <= kLastCodePageEncoding; ++e) {
      const auto& chars = CodePageChars(e);
      // Starts at 128 because AppendEncodedUnit writes ASCII without consulting the map.
      for (int b = 128; b < 256; ++b) {
        const char16_t c = chars[static_cast<std::size_t>(b)];
        // Undefined bytes are left out; otherwise U+FFFD would be written as one of them instead
        // of as "?". Should two bytes share a character, emplace keeps the lower one.
        if (c != kReplacementCharacter)
          all[static_cast<std::size_t>(e)].emplace(c, static_cast<std::uint8_t>(b));
      }
    }
    return all;
  }();
  return tables[static_cast<std::size_t>(encoding)];
}

bool IsCodePageEncoding(std::int32_t encoding) {
  return encoding >= kFirstCodePageEncoding && encoding <= kLastCodePageEncoding;
}

// The length of a UTF-8 sequence by its lead byte; 0 for a byte no sequence
// begins with.
int Utf8SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // Reached by continuation bytes (0x80 to 0xBF) and by 0xF8 to 0xFF. Leads such as 0xC0, which
  // can start only overlong forms, still get a length here; DecodeUtf8Char rejects them by their
  // value.
  return 0;
}

// Decodes one character of UTF-8 at the bytes; a malformed or overlong
// sequence, an encoded surrogate or a code point beyond U+10FFFF gives
// U+FFFD for its first byte. Returns the bytes used (at least 1 when any).
std::size_t DecodeUtf8Char(const std::uint8_t* bytes, std::size_t available, char32_t& out) {
  // Reads the first byte unchecked, so the caller must have at least one byte available.
  const std::uint8_t lead = bytes[0];
  const int length = Utf8SequenceLength(lead);
  // Set before the checks, so that the early returns below leave U+FFFD without setting it again.
  out = kReplacementCharacter;
  if (length == 0) return 1;
  if (length == 1) {
    out = lead;
    return 1;
  }
  if (available < static_cast<std::size_t>(length)) return 1;
  // The mask strips the length bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9, which is é.
  char32_t value = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    // Uses up one byte, not the bytes looked at so far, so that the offending byte gets its own
    // chance as a lead: C3 41 gives U+FFFD and then "A".
    if ((bytes[i] & 0xC0) != 0x80) return 1;
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  // Indexed by sequence length: the smallest code point that needs that many bytes. C0 80 decodes
  // to 0, below 0x80, and is refused as overlong.
  constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[length] || value > 0x10FFFF || IsHighSurrogate(value) ||
      IsLowSurrogate(value)) {
    return 1;
  }
  out = value;
  return static_cast<std::size_t>(length);
}

void AppendCodePoint(char32_t c, std::u16string& text) {
  if (c >= 0x10000) {
    // Splits the 20-bit offset into two halves of ten bits: U+1F600 leaves 0xF600, which gives
    // D83D and DE00.
    c -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    text.push_back(static_cast<char16_t>(c));
  }
}

void AppendUtf8(char32_t c, std::string& out) {
  // Writes the shortest form, for example E2 82 AC for U+20AC. It does not check for surrogates;
  // the callers replace or combine them beforehand.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// One UTF-16 unit in the encoding. A surrogate without its partner has no
// UTF-8 form and is written as U+FFFD; a character a code page lacks as "?".
void AppendEncodedUnit(char16_t c, std::int32_t encoding, std::string& out) {
  // UTF-16 is handled first and takes the unit as it is, so that the two halves of a pair can be
  // written by two calls.
  switch (encoding) {
    case kEncodingUtf16LE:
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
      return;
    case kEncodingUtf16BE:
      out.push_back(static_cast<char>(c >> 8));
      out.push_back(static_cast<char>(c & 0xFF));
      return;
    default:
      break;
  }
  if (IsCodePageEncoding(encoding)) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      return;
    }
    const auto& bytes = CodePageBytes(encoding);
    const auto found = bytes.find(c);
    out.push_back(static_cast<char>(found == bytes.end() ? kDefaultCodePageChar : found->second));
    return;
  }
  AppendUtf8(IsHighSurrogate(c) || IsLowSurrogate(c) ? kReplacementCharacter : c, out);
}

// A surrogate pair in the encoding: one four-byte sequence in UTF-8, the two
// units otherwise.
void AppendEncodedPair(char16_t high, char16_t low, std::int32_t encoding, std::string& out) {
  if (encoding <= kEncodingUtf8Bom) {
    AppendUtf8(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (low - 0xDC00), out);
    return;
  }
  AppendEncodedUnit(high, encoding, out);
  AppendEncodedUnit(low, encoding, out);
}

// ---- Reading ----------------------------------------------------------------------------

// The choice the user confirmed last: remembered for the file it was made for.
struct TTextEncodingChoice {
  // Empty means that no choice is remembered.
  std::u16string fileName;
  // The negative value doubles as the sign of a cancelled dialog: ChooseEncoding returns it and
  // Read gives up on it.
  std::int32_t encoding = -1;
};
// Gives a reference, so assigning to the result changes the choice that later openings see.
TTextEncodingChoice& LastChoice() { return ProgramState().Part<TTextEncodingChoice>(); }

// Serves one reading: the line break flags, the run and the setup tags build up during Read and
// are not reset. The encoding must be settled before NextChar is called, because it selects how
// bytes are decoded.
class TPlainTextReader {
 public:
  explicit TPlainTextReader(TDocOpeningContext& context) : ctx_(context), doc_(context.document) {}

  TFormatResult Read() {
    const std::int32_t encoding = ChooseEncoding();
    // Leaves before the paragraph setup, so a cancelled dialog adds no text to the document.
    if (encoding < 0) return TFormatResult::Failed(TFormatFailure::kCancelled);
    encoding_ = encoding;
    PrepareParagraphSetup();
    // The first paragraph exists already and only needs its format and tags; EndParagraph creates
    // the later ones.
    StartParagraph(*ctx_.currentPar);
    try {
      ReadText();
    } catch (const EAbort&) {
      return CurrentFailure(ctx_.SourcePosition());
    } catch (const EFormatFailure&) {
      return CurrentFailure(ctx_.SourcePosition());
    } catch (const std::bad_alloc&) {
      return CurrentFailure(ctx_.SourcePosition());
    } catch (const std::length_error&) {
      return CurrentFailure(ctx_.SourcePosition());
    }
    // Reached only when the source was read to its end. A failed reading returns above and leaves
    // these three fields as they were.
    doc_.TextEncoding = encoding_;
    doc_.TextSaveOption = LineBreakStyle();
    doc_.TextEndsWithBreak = endsWithBreak_;
    return TFormatResult::Done();
  }

 private:
  std::string_view Buffered() const {
    return std::string_view(reinterpret_cast<const char*>(ctx_.buffer()) + ctx_.readPos,
                            ctx_.Available());
  }

  // Returns the encoding to read with, or -1 when the dialog was cancelled, and moves readPos past
  // a UTF-8 or UTF-16 mark it finds. The tests run from the surest sign to the weakest: mark,
  // well-formed UTF-8, UTF-16 mark, statistics.
  std::int32_t ChooseEncoding() {
    const std::uint32_t mode = ctx_.options.mode;
    if (mode & kOpenUnicodeClipboardText) return kEncodingUtf16LE;
    std::int32_t encoding;
    const std::string_view head = Buffered();
    // Tested before the UTF-8 check, because the mark is itself well-formed UTF-8: the text would
    // pass as UTF-8 without a mark and keep U+FEFF as its first character.
    if (head.size() > 2 && head.starts_with("\xEF\xBB\xBF")) {
      encoding = kEncodingUtf8Bom;
      ctx_.readPos += 3;
    } else if (IsValidUtf8Buffer(head, !ctx_.endOfSource)) {
      encoding = kEncodingUtf8;
    } else if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
      // An odd length only means the last character was cut short.
      encoding = head[0] == '\xFF' ? kEncodingUtf16LE : kEncodingUtf16BE;
      ctx_.readPos += 2;
    } else {
      encoding = EncodingByLetterStatistics(head, CurrentFormatSettings().defaultTextEncoding);
    }
    // Text that does not come from a file keeps the guess without a question.
    if (ctx_.options.sourceKind != kSourceFile) return encoding;
    const bool alwaysAsk = CurrentFormatSettings().showTextConversionDialog;
    // A UTF-8 result is not questioned unless the setting asks for the dialog every time; UTF-16
    // and the code pages go on to the remembered choice or the dialog.
    if (!alwaysAsk && encoding <= kEncodingUtf8Bom) return encoding;
    TTextEncodingChoice& last = LastChoice();
    if (!alwaysAsk && !last.fileName.empty() && last.fileName == ctx_.options.fileName)
      return last.encoding;
    TTextConvInfo info;
    info.mode = 0;
    // Taken anew after readPos moved, so the preview does not start with the byte order mark.
    info.bytes = Buffered();
    info.encoding = encoding;
    info.previewFont = PreviewFont();
    if (ShowTextConvDialog(info)) {
      last.fileName = ctx_.options.fileName;
      last.encoding = info.encoding;
    } else {
      // A cancelled choice is remembered for no file, so that opening the
      // file confirmed before does not give up silently.
      last = TTextEncodingChoice();
    }
    // After a cancelled dialog this is the -1 of a fresh record.
    return last.encoding;
  }

  std::int32_t PreviewFont() const {
    if (ctx_.templateDocument) return TemplateCharFormat()[kCharFont];
    return DefaultCharFormat()[kCharFont];
  }

  // The character format at the start of the template document.
  TFontFormat TemplateCharFormat() const {
    const TDoc& templ = *ctx_.templateDocument;
    const TPar& first = templ.Par(0);
    TFontFormat format;
    // The format is built in layers: the paragraph style first, the paragraph's own attribute tags
    // over it, and the defaults handed in last. Changing the order would let the style override
    // direct formatting.
    ClearCharFormat(format);
    const std::int32_t style = GetAttr(first.format, kParStyle);
    if (style >= 0 && style < templ.Styles.Count()) {
      ResolveStyleFormat(templ.Styles[style], &format, nullptr, kResolveKeepLanguage);
    }
    TContentWalker walker(first.content);
    // Stops at the first character or object: attribute tags behind it apply to later text, not to
    // the start of the document.
    for (TStreamItem item; walker.Next(item) && item.isTag && !IsObjectCode(item.code);) {
      if (IsAttrCode(item.code)) format[item.code] = item.value;
    }
    CompleteCharFormat(format, DefaultCharFormat());
    return format;
  }

  // Works out once what each paragraph starts with: the paragraph format and the character
  // attributes as tags. Without a template it is the default paragraph format and no tags.
  void PrepareParagraphSetup() {
    SetDefaultParFormat(parFormat_);
    if (!ctx_.templateDocument) return;
    const TFontFormat format = TemplateCharFormat();
    const TFontFormat& defaults = DefaultCharFormat();
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
      // Only deviations from the defaults become tags; they are repeated in every paragraph read,
      // so a tag that changes nothing would be repeated as well.
      if (format[slot] != defaults[slot]) setupTags_.emplace_back(slot, format[slot]);
    }
    parFormat_ = ctx_.templateDocument->Par(0).format;
    // The template may begin inside a table. Copying that level would place the read text in a
    // table that does not exist here.
    ClearAttr(parFormat_, kParTableLevel);
  }

  void StartParagraph(TPar& paragraph) {
    paragraph.format = parFormat_;
    for (const auto& [slot, value] : setupTags_) paragraph.AppendTag(slot, value);
  }

  // Must run before a special character or paragraph mark is appended, or the text held back would
  // land behind it.
  void FlushRun() {
    if (!run_.empty()) ctx_.AppendText(run_);
    run_.clear();
  }

  // Closes the current paragraph with its mark and opens the next one. After a break at the very
  // end of the source, an empty paragraph therefore remains as the last one.
  void EndParagraph() {
    FlushRun();
    ctx_.AppendSpecial(kSpecialParMark);
    if (doc_.ParCount() >= limits::kMaxReadParagraphs)
      throw EFormatFailure(TFormatFailure::kTooLarge, "too many paragraphs");
    doc_.Pars.push_back(doc_.NewPar());
    TPar& paragraph = *doc_.Pars.back();
    paragraph.cachedIndex = doc_.ParCount() - 1;
    // Text appended from here on belongs to the new paragraph, so this comes before its format and
    // tags are set.
    ctx_.currentPar = &paragraph;
    StartParagraph(paragraph);
  }

  // The next character, or false at the end of the source.
  bool NextChar(char32_t& c) {
    // Runs before the count and pointer are taken, so that both describe the buffer as it is after
    // the refill.
    ctx_.RefillIfNeeded();
    const std::size_t available = ctx_.Available();
    const std::uint8_t* bytes = ctx_.ReadPtr();
    switch (encoding_) {
      case kEncodingUtf8:
      case kEncodingUtf8Bom:
        if (available == 0) return false;
        ctx_.readPos += DecodeUtf8Char(bytes, available, c);
        return true;
      case kEncodingUtf16LE:
      case kEncodingUtf16BE: {
        if (available == 0) return false;
        if (available == 1) {
          // A lone last byte: the rest of its character was cut off.
          ++ctx_.readPos;
          c = kReplacementCharacter;
          return true;
        }
        c = encoding_ == kEncodingUtf16LE ? (bytes[0] | (bytes[1] << 8))
                                          : ((bytes[0] << 8) | bytes[1]);
        ctx_.readPos += 2;
        // A low half that comes first has no partner. Once replaced, it is no longer a high
        // surrogate, and the next line returns it as U+FFFD.
        if (IsLowSurrogate(c)) c = kReplacementCharacter;
        if (!IsHighSurrogate(c)) return true;
        // Fewer than four bytes left means there is no second unit; 0 then fails the test below
        // like a wrong partner does.
        const char32_t low = available < 4                   ? 0
                             : encoding_ == kEncodingUtf16LE ? (bytes[2] | (bytes[3] << 8))
                                                             : ((bytes[2] << 8) | bytes[3]);
        // Only the first unit has been used up at this point, so the unit behind a lone high
        // surrogate is read as a character of its own.
        if (!IsLowSurrogate(low)) {
          c = kReplacementCharacter;
          return true;
        }
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ctx_.readPos += 2;
        return true;
      }
      default:
        if (available == 0) return false;
        c = CodePageChars(encoding_)[bytes[0]];
        ++ctx_.readPos;
        return true;
    }
  }

  // Reads one character ahead: c is the character in hand, and pending tells whether there is one.
  // A line break needs the look ahead to tell a two-character break from two breaks.
  void ReadText() {
    char32_t c = 0;
    bool pending = NextChar(c);
    while (pending) {
      // A NUL stands between words as often as it pads them; read as a
      // blank it keeps them apart, and the text after it stays.
      if (c == 0) c = u' ';
      if (c == u'\r' || c == u'\n') {
        char32_t next = 0;
        pending = NextChar(next);
        // Two break characters in a row are one break only when they differ. With CR LF both are
        // used up; with LF LF the second stays in c and ends another paragraph, although the two
        // are noted as a pair.
        const bool pair = pending && (next == u'\r' || next == u'\n');
        NotePair(c, pair ? next : c);
        EndParagraph();
        if (pair && next != c) {
          pending = NextChar(c);
        } else {
          c = next;
        }
        // Holds only if the source ends right behind the break; a character that follows clears it
        // again.
        endsWithBreak_ = !pending;
        continue;
      }
      endsWithBreak_ = false;
      // The lookup takes a 16-bit unit. Without the range check, a code point above U+FFFF would
      // be cut down to an unrelated character.
      const int special = c < 0x10000 ? SpecialCharKind(static_cast<char16_t>(c)) : 0;
      if (special != 0) {
        FlushRun();
        ctx_.AppendSpecial(special);
      } else if (c >= 0x20) {
        AppendCodePoint(c, run_);
        // Bounds the buffer on long lines. The check comes after the whole code point was added,
        // so a surrogate pair is not split between two appends.
        if (run_.size() >= 4096) FlushRun();
      }
      pending = NextChar(c);
    }
    FlushRun();
  }

  // A line break of one character is noted as its character twice.
  void NotePair(char32_t first, char32_t second) {
    if (first == u'\r') {
      (second == u'\n' ? sawCrLf_ : sawCrCr_) = true;
    } else {
      (second == u'\r' ? sawLfCr_ : sawLfLf_) = true;
    }
  }

  std::uint8_t LineBreakStyle() const {
    // The flags add up as 0 or 1. A text with both CR LF and LF breaks gives 2, a text without
    // breaks 0, and both are treated as CR LF.
    const int kinds = sawCrLf_ + sawCrCr_ + sawLfLf_ + sawLfCr_;
    if (kinds != 1) return kBreakCrLf;
    if (sawLfCr_) return kBreakLfCr;
    if (sawCrCr_) return kBreakCr;
    if (sawLfLf_) return kBreakLf;
    return kBreakCrLf;
  }

  TDocOpeningContext& ctx_;
  TDoc& doc_;
  std::int32_t encoding_ = 0;
  TParFormat parFormat_{};
  // Pairs of attribute slot and value, filled once from the template and appended at the start of
  // each paragraph.
  std::vector<std::pair<int, std::int32_t>> setupTags_;
  // Decoded text not yet in the paragraph; empty again after FlushRun.
  std::u16string run_;
  bool sawCrLf_ = false, sawCrCr_ = false, sawLfLf_ = false, sawLfCr_ = false;
  bool endsWithBreak_ = false;
};

// ---- Writing ----------------------------------------------------------------------------

class TPlainTextWriter {
 public:
  explicit TPlainTextWriter(TSaveContext& context)
      : ctx_(context), encoding_(context.Options.encoding) {
    // An unknown encoding falls back to UTF-8 without a mark, so the tables are not indexed out of
    // range.
    if (encoding_ < 0 || encoding_ >= kEncodingCount) encoding_ = kEncodingUtf8;
  }

  // Must be called before the first paragraph is written, since a mark counts as one only at the
  // start. Plain UTF-8 and the code pages write nothing.
  void WriteByteOrderMark() {
    switch (encoding_) {
      case kEncodingUtf8Bom:
        out_ += "\xEF\xBB\xBF";
        break;
      case kEncodingUtf16LE:
        out_ += "\xFF\xFE";
        break;
      case kEncodingUtf16BE:
        out_ += "\xFE\xFF";
        break;
      default:
        break;
    }
    Emit();
  }

  // Writes the characters from start up to end. With markLeftOut the caller has moved end in front
  // of the paragraph mark; the paragraph then still counts as complete, which decides whether its
  // list label is written.
  void WritePar(std::int32_t index, std::int32_t start, std::int32_t end, bool markLeftOut) {
    TDoc& doc = ctx_.Doc;
    TPar& paragraph = doc.Par(index);
    const bool fileTarget = ctx_.Options.target == kTargetFile;
    if (fileTarget && start == 0 && (end == paragraph.length || markLeftOut))
      WriteListPrefix(paragraph);
    const TParText text = paragraph.GetText();
    // Offsets beyond the text are clamped at both ends, so an empty or reversed range writes no
    // characters.
    end = std::min(end, text.Length());
    for (std::int32_t i = std::max(start, 0); i < end; ++i) {
      const char16_t c = text[i];
      switch (c) {
        case kSpecialParMark:
        case kTextSectionBreak:
        case kSpecialColumnBreak:
        case kSpecialLineBreak:
        case 13:
          LineEnd();
          break;
        case kTextCellEnd:
          // A tab separates cells, and the last cell of a row ends the line. It is recognised by
          // the row-end paragraph behind it, which writes nothing itself: a row of A and B gives
          // "A", tab, "B" and one line end.
          if (index + 1 < doc.ParCount() && IsRowEndPar(doc.Par(index + 1))) {
            LineEnd();
          } else {
            Unit(u'\t');
          }
          break;
        case kTextRowEnd:
          break;
        case kSpecialNoteRefMark:
          for (const char16_t unit : NoteMark(paragraph, i)) Unit(unit);
          break;
        case kSpecialPageBreak:
          Unit(12);
          break;
        case kTextPicture:
          Unit(u' ');
          break;
        case kSpecialNoBreakSpace:
          Unit(0xA0);
          break;
        case kSpecialNoBreakHyphen:
          Unit(0x10);
          break;
        case kSpecialOptionalHyphen:
          Unit(0xAD);
          break;
        default:
          // The pair is joined only if both halves lie within the range. A half cut off by end
          // goes through Unit and becomes U+FFFD in UTF-8.
          if (IsHighSurrogate(c) && i + 1 < end && IsLowSurrogate(text[i + 1])) {
            Pair(c, text[i + 1]);
            ++i;
          } else {
            Unit(c);
          }
          break;
      }
    }
    Emit();
  }

  void FinalLineEnd() {
    LineEnd();
    Emit();
  }

 private:
  // The mark a note number shows, as on the page: the mark text of the note
  // field that ends right behind it, or while no layout has numbered the
  // notes, the note's place among the automatic notes of its kind in the
  // numbering style of its section.
  std::u16string NoteMark(const TPar& paragraph, std::int32_t charIndex) {
    const TField* field = nullptr;
    std::int32_t position = 0;
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.IsCharacter()) continue;
      // Skips the characters before charIndex, counting objects as characters and passing over
      // other tags, so that the position matches the index in the paragraph's text.
      if (position++ < charIndex) continue;
      // The field is recognised by its end tag directly behind the mark; with anything else there,
      // no field is found and the mark writes nothing.
      if (TStreamItem next; walker.Next(next) && next.isTag && next.code == kTagFieldEnd)
        field = ObjectFromRef<TField>(next.value);
      break;
    }
    if (!field || (field->kind != kFieldNoteReference && field->kind != kFieldNoteMark)) return {};
    if (!field->markText.empty()) return field->markText;
    const TField* reference = field;
    if (field->kind == kFieldNoteMark) reference = NoteReferenceOf(*field);
    // A note that is not numbered automatically and has no mark text contributes no characters.
    if (!reference || !(reference->flags & kFieldAutoNumbered)) return {};
    const auto number = NoteNumbers().find(reference);
    if (number == NoteNumbers().end()) return {};
    TDoc& doc = ctx_.Doc;
    const bool endnote = reference->linked && reference->linked->noteKind == kEndnote;
    // The index is clamped to 0, so a paragraph that reports a negative one takes the section of
    // the first paragraph.
    const TSection& section = doc.SectionOfPar(std::max(paragraph.Index(), 0));
    return FormatNumber(number->second, (endnote ? section.endnoteOptions : section.footnoteOptions)
                                            .numberingStyle);
  }

  // The reference whose note text holds the note's own mark.
  const TField* NoteReferenceOf(const TField& mark) const {
    // Compares paragraph numbers only and returns the first match. The field start and end of the
    // linked note text are both inclusive; null when no note contains the mark.
    for (const auto& field : ctx_.Doc.Fields) {
      if (field && field->kind == kFieldNoteReference && field->linked &&
          field->linked->start.paragraph <= mark.start.paragraph &&
          field->linked->end.paragraph >= mark.start.paragraph)
        return field.get();
    }
    return nullptr;
  }

  // The automatic notes numbered in the order of their references, footnotes
  // and endnotes apart.
  const std::unordered_map<const TField*, std::int32_t>& NoteNumbers() {
    // The walk over the whole document happens once per writer, at the first mark that needs it. A
    // flag records this because a document without automatic notes leaves the map empty.
    if (noteNumbersMade_) return noteNumbers_;
    noteNumbersMade_ = true;
    std::array<std::int32_t, 2> counters{0, 0};
    TDoc& doc = ctx_.Doc;
    for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
      TContentWalker walker(doc.Par(p).content);
      for (TStreamItem item; walker.Next(item);) {
        if (!item.isTag || item.code != kTagFieldStart) continue;
        const TField* field = ObjectFromRef<TField>(item.value);
        if (!field || field->kind != kFieldNoteReference || !(field->flags & kFieldAutoNumbered))
          continue;
        const bool endnote = field->linked && field->linked->noteKind == kEndnote;
        // Incremented before it is stored, so numbers start at 1. They run on through the document
        // without restarting at a section, and a reference without linked note text counts as a
        // footnote.
        noteNumbers_[field] = ++counters[endnote ? 1 : 0];
      }
    }
    return noteNumbers_;
  }

  static bool IsRowEndPar(const TPar& paragraph) {
    // The row end stands alone in its paragraph, which tells it from a cell's text.
    return paragraph.length == 1 && paragraph.LastChar() == kTextRowEnd;
  }

  void WriteListPrefix(TPar& paragraph) {
    const auto* list = ObjectFromRef<TAutoList>(GetAttr(paragraph.format, kParList));
    const std::int32_t level = GetAttr(paragraph.format, kParListLevel);
    // Paragraphs without a list, or with a level outside the list's levels, get no prefix.
    if (!list || level < 0 || level >= kListLevelCount) return;
    const std::int32_t style = list->Level(list->EffectiveLevel(level)).numberingStyle;
    if (style == kNumberingNone) return;
    const TListLevel& shown = list->Level(list->EffectiveLevel(level));
    const std::u16string prefix =
        style >= kNumberingFirstBullet ? BulletText(shown) + u" " : paragraph.GetListLabelText();
    for (const char16_t c : prefix) Unit(c);
  }

  // A bullet as text: its character, a character of a symbol font as the
  // Unicode character it shows. A picture bullet has no text of its own:
  // the character its level keeps for programs without pictures stands in.
  static std::u16string BulletText(const TListLevel& level) {
    std::u16string text;
    for (const char16_t c : level.levelText) {
      // Units below kListLevelCount are not taken as text. If nothing else is left, the round
      // bullet stands in.
      if (c >= kListLevelCount) text.push_back(c);
    }
    if (text.empty()) return u"\u2022";
    // Without a font SymbolBulletUnicode returns the characters unchanged, which is what a picture
    // bullet or an undefined font needs.
    const TRegFont* font = level.pictureBullet || level.charFormat[kCharFont] == kUndefined
                               ? nullptr
                               : RegFontByRef(level.charFormat[kCharFont]);
    for (char16_t& c : text) c = SymbolBulletUnicode(font, c);
    return text;
  }

  void LineEnd() {
    // Options.lineBreaks picks the row, so the order of the rows must match its values; a value
    // above 3 takes the last row. A 0 in the second place marks a break of one character.
    static constexpr char16_t kBreaks[4][2] = {
        {u'\r', u'\n'}, {u'\r', 0}, {u'\n', 0}, {u'\n', u'\r'}};
    const auto& units = kBreaks[std::min<std::uint8_t>(ctx_.Options.lineBreaks, 3)];
    for (const char16_t c : units) {
      if (c == 0) break;
      // UTF-16 needs two bytes in the right order for a break character; in UTF-8 and the code
      // pages it is the same single byte.
      if (encoding_ == kEncodingUtf16LE || encoding_ == kEncodingUtf16BE) {
        Unit(c);
      } else {
        out_.push_back(static_cast<char>(c));
      }
    }
  }

  void Pair(char16_t high, char16_t low) { AppendEncodedPair(high, low, encoding_, out_); }

  void Unit(char16_t c) { AppendEncodedUnit(c, encoding_, out_); }

  void Emit() {
    WriteBytes(out_.data(), out_.size(), ctx_);
    out_.clear();
  }

  TSaveContext& ctx_;
  std::int32_t encoding_;
  // Bytes encoded since the last Emit. Paragraphs are emitted one by one, so it does not grow with
  // the document.
  std::string out_;
  std::unordered_map<const TField*, std::int32_t> noteNumbers_;
  bool noteNumbersMade_ = false;
};

}  // namespace

// The bullets of the symbol fonts that bullet libraries offer.
char16_t SymbolBulletUnicode(const TRegFont* font, char16_t c) {
  // Symbol characters may be stored at U+F000 plus their code: 0xF0FC becomes 0xFC, which in
  // Wingdings gives U+2713.
  const char16_t code = c >= 0xF020 && c <= 0xF0FF ? static_cast<char16_t>(c - 0xF000) : c;
  const bool fromSymbolArea = code != c;
  // A character from that area counts as a symbol even if the font is not marked as one. An
  // ordinary character in an ordinary font stays as it is.
  if (!font || !(font->symbol || fromSymbolArea)) return c;
  struct TBullet {
    std::u16string_view font;
    char16_t code, unicode;
  };
  static constexpr TBullet kBullets[] = {
      {u"Symbol", 0xB7, 0x2022},    {u"Wingdings", 0xA7, 0x25AA}, {u"Wingdings", 0x6E, 0x25A0},
      {u"Wingdings", 0x71, 0x2751}, {u"Wingdings", 0x76, 0x2756}, {u"Wingdings", 0xD8, 0x27A2},
      {u"Wingdings", 0xFC, 0x2713}, {u"Wingdings", 0x9F, 0x2022},
  };
  for (const TBullet& bullet : kBullets) {
    // Equal length together with the prefix test makes this a comparison of whole names without
    // regard to case, so "Wingdings 2" does not match "Wingdings".
    if (bullet.code == code && font->name.size() == bullet.font.size() &&
        StartsWithNoCase(font->name, bullet.font))
      return bullet.unicode;
  }
  return c;
}

// ---- Dialog record ----------------------------------------------------------------------

bool ShowTextConvDialog(TTextConvInfo& info) {
  // Where no dialog is installed the answer is true with info unchanged, so the reader goes on
  // with the encoding it guessed.
  const auto& show = FormatServices().showTextConvDialog;
  return show ? show(info) : true;
}

std::string EncodingName(std::int32_t encoding) {
  if (encoding < 0 || encoding >= kEncodingCount) return {};
  // The names are found by offset, so the text numbers must follow one another in the order of the
  // encodings.
  return UiText(static_cast<TUiText>(kTxtEncodingUtf8Nobom + encoding));
}

std::u16string TextConvPreview(const TTextConvInfo& info) {
  // Mode 0 previews bytes to be read, other modes a text to be written. For a code page the text
  // is encoded and decoded again, so that characters the page lacks show up as "?".
  std::u16string text = info.mode == 0
                            ? DecodeText(info.bytes, info.encoding)
                            : (IsCodePageEncoding(info.encoding)
                                   ? DecodeText(EncodeText(info.text, info.encoding), info.encoding)
                                   : std::u16string(info.text));
  std::u16string preview;
  for (std::size_t i = 0; i < text.size() && preview.size() < kMaxPreviewChars; ++i) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') {
      preview.push_back(c);
      continue;
    }
    // Follows the rule of ReadText: two different break characters make one break, two equal ones
    // make two.
    if (i + 1 < text.size() && (text[i + 1] == u'\r' || text[i + 1] == u'\n') && text[i + 1] != c)
      ++i;
    preview += u"\r\n";
  }
  // A break adds two characters after one check, so the preview can reach 64001 and is cut back.
  if (preview.size() > kMaxPreviewChars) preview.resize(kMaxPreviewChars);
  return preview;
}

// ---- Encodings ---------------------------------------------------------------------------

std::u16string DecodeText(std::string_view bytes, std::int32_t encoding) {
  std::u16string text;
  // One unit per byte is enough for all the encodings: even four bytes of UTF-8 give no more than
  // two units.
  text.reserve(bytes.size());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // The branches rely on the order of the encoding numbers: UTF-8, UTF-16, then the code pages. A
  // number beyond them gives an empty text.
  if (encoding <= kEncodingUtf8Bom) {
    for (std::size_t i = 0; i < bytes.size();) {
      char32_t c = 0;
      i += DecodeUtf8Char(data + i, bytes.size() - i, c);
      AppendCodePoint(c, text);
    }
  } else if (encoding <= kEncodingUtf16BE) {
    const bool little = encoding == kEncodingUtf16LE;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      char16_t c = little ? (data[i] | (data[i + 1] << 8)) : ((data[i] << 8) | data[i + 1]);
      if (IsHighSurrogate(c)) {
        const char16_t low = i + 3 < bytes.size() ? (little ? (data[i + 2] | (data[i + 3] << 8))
                                                            : ((data[i + 2] << 8) | data[i + 3]))
                                                  : 0;
        if (IsLowSurrogate(low)) {
          text.push_back(c);
          text.push_back(low);
          // Together with the step of the loop this passes the four bytes of the pair.
          i += 2;
          continue;
        }
        c = kReplacementCharacter;
      } else if (IsLowSurrogate(c)) {
        c = kReplacementCharacter;
      }
      text.push_back(c);
    }
  } else if (IsCodePageEncoding(encoding)) {
    const auto& chars = CodePageChars(encoding);
    for (const std::uint8_t b : std::span(data, bytes.size())) text.push_back(chars[b]);
  }
  return text;
}

// Writes no byte order mark. Surrogates without a partner go to AppendEncodedUnit, which decides
// by encoding what becomes of them.
std::string EncodeText(std::u16string_view text, std::int32_t encoding) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AppendEncodedPair(c, text[i + 1], encoding, out);
      ++i;
    } else {
      AppendEncodedUnit(c, encoding, out);
    }
  }
  return out;
}

bool IsValidUtf8Buffer(std::string_view bytes, bool mayBeCut) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    const int length = Utf8SequenceLength(data[i]);
    if (length == 0) return false;
    for (int k = 1; k < length; ++k) {
      // The bytes present have been checked by now; only the rest of the last sequence is missing.
      // A buffer ending in E2 82 is valid if the source may go on and invalid if it ends there.
      if (i + static_cast<std::size_t>(k) >= bytes.size()) return mayBeCut;
      if ((data[i + static_cast<std::size_t>(k)] & 0xC0) != 0x80) return false;
    }
    i += static_cast<std::size_t>(length);
  }
  return true;
}

// The average weight per counted byte. C4 E0 in page 1251 is "Да" and gives (40 + 164) / 2 = 102;
// in page 1252 it is "Äà" and gives (8 + 8) / 2 = 8.
int EncodingScore(std::int32_t encoding, std::string_view bytes) {
  if (!IsCodePageEncoding(encoding)) return 0;
  const auto& weights = LetterWeights(encoding);
  std::int64_t sum = 0;
  std::int64_t counted = 0;
  for (const char byte : bytes) {
    const auto b = static_cast<std::uint8_t>(byte);
    if (b < kMinCountedByte) continue;
    ++counted;
    sum += weights[b];
  }
  // A buffer without a byte from 65 up would otherwise divide by zero.
  return counted == 0 ? 0 : static_cast<int>(sum / counted);
}

std::int32_t EncodingByLetterStatistics(std::string_view bytes, std::int32_t defaultEncoding) {
  std::array<int, kEncodingCount> scores{};
  std::int32_t best = kLastCodePageEncoding;
  // Runs downwards and replaces best only on a higher score, so among equals the highest number
  // stays.
  for (std::int32_t e = kLastCodePageEncoding; e >= kFirstCodePageEncoding; --e) {
    scores[static_cast<std::size_t>(e)] = EncodingScore(e, bytes);
    if (scores[static_cast<std::size_t>(e)] > scores[static_cast<std::size_t>(best)]) best = e;
  }
  const int top = scores[static_cast<std::size_t>(best)];
  // Ties are common: "test" scores 513 / 4 = 128 in each of the four Latin pages. The default
  // encoding wins if it is among the best, then page 1252, and only then the result of the loop.
  if (IsCodePageEncoding(defaultEncoding) &&
      scores[static_cast<std::size_t>(defaultEncoding)] == top)
    return defaultEncoding;
  if (scores[kEncoding1252] == top) return kEncoding1252;
  return best;
}

// ---- Reading and writing ------------------------------------------------------------------

TFormatResult ReadPlainText(TDocOpeningContext& context) {
  // Returns success before anything is detected or asked, so a preview without content brings up
  // no dialog.
  if (context.options.mode & kOpenPreviewNoContent) return TFormatResult::Done();
  TPlainTextReader reader(context);
  return reader.Read();
}

// The next opening of the same file then guesses anew and, where a question is due, asks again.
void ForgetTextEncodingChoice() { LastChoice() = TTextEncodingChoice(); }

TFormatResult WritePlainText(TSaveContext& context) {
  try {
    TDocSavingOptions& options = context.Options;
    TDoc& doc = context.Doc;
    // Must come before the paragraphs are written, because WriteListPrefix takes the label texts
    // as they stand.
    if (doc.listsNeedRenumbering && doc.renumberLists) doc.renumberLists(doc);
    TPlainTextWriter writer(context);
    const bool fileTarget = options.target == kTargetFile;
    if (fileTarget) writer.WriteByteOrderMark();
    TDocRange range = options.range;
    range.start.paragraph = std::max(range.start.paragraph, 0);
    // In a document without paragraphs the end becomes -1: the check below then does not touch a
    // paragraph, and the loop does not run.
    range.end.paragraph = std::min(range.end.paragraph, doc.ParCount() - 1);
    bool markLeftOut = false;
    if (fileTarget && range.end.paragraph >= 0 &&
        range.end.offset == doc.Par(range.end.paragraph).length && range.end.offset > 0) {
      // A file whose range takes in the last paragraph mark does not get a line end for it. With
      // "ab" and its mark the offset goes from 3 to 2, and the file ends in "ab".
      --range.end.offset;
      markLeftOut = true;
    }
    context.ParsWritten = 0;
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
      const std::int32_t start = p == range.start.paragraph ? range.start.offset : 0;
      // Only the first and last paragraphs can be partial; those between are written at full
      // length.
      const std::int32_t end = p == range.end.paragraph ? range.end.offset : doc.Par(p).length;
      writer.WritePar(p, start, end, markLeftOut && p == range.end.paragraph);
      ++context.ParsWritten;
      StepSaveProgress(context);
    }
    // The mark left out is written back as a line end only if the range reaches the end of the
    // document and the text ended with a break when it was read.
    if (markLeftOut && doc.TextEndsWithBreak && range.end.paragraph == doc.ParCount() - 1)
      writer.FinalLineEnd();
    FlushOutput(context);
    return TFormatResult::Done();
  } catch (const std::exception&) {
    return CurrentFailure();
  }
}

void WritePlainTextPar(std::int32_t paragraph, std::int32_t startOffset, std::int32_t endOffset,
                       TSaveContext& context) {
  // A new writer is made for each call, so the note numbers are collected again when a mark needs
  // them. No byte order mark is written and the output is not flushed here; both are left to the
  // caller.
  TPlainTextWriter writer(context);
  writer.WritePar(paragraph, startOffset, endOffset, false);
}

}  // namespace qm
