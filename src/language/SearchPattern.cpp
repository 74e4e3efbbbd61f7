// The search pattern compiler: reads Find what and Replace with one code
// at a time and builds the token tree, naming every error it can.
#include "language/SearchPattern.h"

#include <array>
#include <optional>

#include "core/text/CharClasses.h"
#include "core/text/CodePages.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "platform/base/Limits.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

// The white-space class, in the order a set compares its ranges.
constexpr std::array<std::uint32_t, 10> kWhiteSpaceRanges = {
    0xFEFFu * 0x10001u,           0x3000u * 0x10001u, 0x205Fu * 0x10001u, 0x202Fu * 0x10001u,
    0x2000u | (0x200Bu << 16),    0x1680u * 0x10001u, 0x00A0u * 0x10001u, 0x0020u * 0x10001u,
    kCodeNoBreakSpace * 0x10001u, kCodeTab * 0x10001u};

// Codes after "^" by letter: the code, and whether find and replacement
// patterns allow it.
struct TSpecialCode {
  // Compared as written, so case counts: "^l" is a line break, "^L" stands for a lower-case
  // letter.
  char16_t letter;
  char16_t code;
  bool find;
  bool replace;
};
// ReadCode sends "u", "x" and the digits to ReadNumberedCode before it looks here, so an entry
// under one of those letters would not be reached. SpecialCodeLetters returns the letters in this
// order.
constexpr std::array<TSpecialCode, 23> kSpecialCodes = {{
    {u'p', kCodeParMark, true, true},
    {u'l', kCodeLineBreak, true, true},
    {u'n', kCodeColumnBreak, true, true},
    {u'm', kCodePageBreak, true, true},
    {u'b', kCodeSectionBreak, true, false},
    {u't', kCodeTab, true, true},
    {u'g', kCodePicture, true, false},
    {u'f', kCodeFootnoteMark, true, false},
    {u'e', kCodeEndnoteMark, true, false},
    {u'w', kCodeWhiteSpace, true, false},
    {u's', kCodeNoBreakSpace, true, true},
    {u'~', kCodeNoBreakHyphen, true, true},
    {u'-', kCodeOptionalHyphen, true, true},
    {u'+', 8212, true, true},
    {u'=', 8211, true, true},
    {u'^', u'^', true, true},
    {u'?', kCodeAnyChar, true, false},
    {u'#', kCodeAnyDigit, true, false},
    {u'$', kCodeAnyLetter, true, false},
    {u'U', kCodeAnyUpper, true, false},
    {u'L', kCodeAnyLower, true, false},
    {u'&', kCodeFoundText, false, true},
    {u'c', kCodeClipboard, false, true},
}};

// The code of a character typed into a pattern: the special characters a
// user can paste stand for their search codes.
std::optional<char16_t> TypedCharCode(char16_t c) {
  switch (c) {
    case 0x0009:
      return kCodeTab;
    case 0x000B:
      return kCodeLineBreak;
    case 0x000C:
      return kCodePageBreak;
    case 0x000F:
      return kCodeColumnBreak;
    case 0x0010:
    case 0x2011:
      return kCodeNoBreakHyphen;
    case 0x001F:
    case 0x00AD:
      return kCodeOptionalHyphen;
    case 0x00A0:
      return kCodeNoBreakSpace;
    default:
      break;
  }
  // The remaining control characters have no search code. ReadCode turns the empty result into a
  // silent failure, ReadNumberedCode into the not-allowed error.
  if (c < 32) return std::nullopt;
  return c;
}

// A code read from the pattern.
struct TReadCode {
  char16_t code = 0;
  // Handed on to the token's Exact flag, or to RangeExact inside a set.
  bool exact = false;
  bool viaCaret = false;
};

// kError comes with a message in TCompiler::error. kSilentFailure leaves that message empty, so
// the public functions then return false with an empty error text.
enum class TStatus { kOk, kError, kSilentFailure };

// A one-pass recursive compiler. CompileRoot starts CompileSequence on the root, which takes one
// construct after another at pos_ and calls itself through ReadGroup for a bracketed group. The
// first status other than kOk ends the whole run. The position and bar counters are not reset, so
// one object compiles one pattern.
class TCompiler {
 public:
  // The pattern is kept as a view, so its characters must outlive the compiler.
  TCompiler(std::u16string_view pattern, bool wildcards, bool replacement, bool formatOnly)
      : text_(pattern), wildcards_(wildcards), replacement_(replacement), formatOnly_(formatOnly) {}

  std::string error;
  bool namedOptionalHyphen = false;
  // Must be set before a replacement is compiled with wildcards, because ReadBackslash reads its
  // groups and splits for "\1" to "\9".
  const TFindPattern* find = nullptr;  // for a replacement's back references

  // The tree is emptied first because a caller may pass a root that already holds an earlier
  // pattern.
  TStatus CompileRoot(TToken& root) {
    root.Children.clear();
    root.Groups.clear();
    root.FirstSplit = kNoSplit;
    root.SecondSplit = kNoSplit;
    root_ = &root;
    return CompileSequence(root, 0);
  }

 private:
  std::u16string_view text_;
  std::size_t pos_ = 0;
  bool wildcards_;
  bool replacement_;
  bool formatOnly_;
  TToken* root_ = nullptr;
  int bars_ = 0;
  // True from a bar until the next construct has been read. It stops "||" and keeps a repeat from
  // reaching back over the bar to the member before it.
  bool afterBar_ = false;
  // Length of the current run of "<", which ReadLessThan needs to tell "<", "<<" and "<<<" apart.
  int lessThanRun_ = 0;

  TStatus Fail(std::string message) {
    error = std::move(message);
    return TStatus::kError;
  }
  TStatus NotAllowed(std::u16string_view fragment) {
    return Fail(FormatUiText(kTxtPatternNotAllowed, fragment));
  }
  bool AtEnd() const { return pos_ >= text_.size(); }

  // Each member is its own heap object, so the returned reference, and the group pointers kept in
  // root_->Groups, stay valid when Children grows.
  static TToken& Add(TToken& sequence, TTokenKind kind) {
    sequence.Children.push_back(std::make_unique<TToken>());
    TToken& token = *sequence.Children.back();
    token.Kind = kind;
    return token;
  }

  // White space has no single code to compare, so "^w" becomes a greedy set without upper bound:
  // one "^w" takes a whole run of blanks. Other codes become one character token.
  void AddCode(TToken& sequence, const TReadCode& read) {
    if (read.code == kCodeWhiteSpace) {
      TToken& set = Add(sequence, TTokenKind::kSet);
      set.Ranges.assign(kWhiteSpaceRanges.begin(), kWhiteSpaceRanges.end());
      set.RangeExact.assign(kWhiteSpaceRanges.size(), false);
      set.MaxCount = kUnboundedCount;
      set.Greedy = true;
      return;
    }
    TToken& token = Add(sequence, TTokenKind::kChar);
    token.Code = read.code;
    token.Exact = read.exact;
  }

  // Reads decimal digits (at most `maxDigits` of them are kept as a value;
  // more make the value too large). The digits as written go to `written`.
  std::optional<std::uint32_t> ReadNumber(bool hex, std::size_t maxDigits,
                                          std::u16string& written) {
    // Having no digits at all gives 0, not an empty result, so a caller that must tell the two
    // apart compares pos_ before and after.
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (!AtEnd()) {
      const char16_t c = text_[pos_];
      int digit = -1;
      if (c >= u'0' && c <= u'9') digit = c - u'0';
      if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
      if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
      if (digit < 0) break;
      // Hexadecimal stops after four digits and leaves the rest as pattern text: "^x00e41" is the
      // code 00E4 followed by "1".
      if (hex && digits == 4) break;
      written.push_back(c);
      ++pos_;
      ++digits;
      // Surplus digits are still consumed and written down for the error text, but not added, so a
      // long number cannot overflow the value.
      if (digits <= maxDigits) value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    }
    // Leading zeros count as digits: with a limit of five, "000065" is refused although its value
    // is 65.
    if (digits > maxDigits || value > 0xFFFF) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }

  // "^" followed by a number: the code, or the not-allowed error.
  TStatus ReadNumberedCode(TReadCode& out) {
    std::u16string written = u"^";
    const char16_t lead = text_[pos_];
    const bool hex = lead == u'x';
    const bool unicode = lead == u'u' || hex;
    if (unicode) {
      written.push_back(lead);
      ++pos_;
    }
    // Has to be looked at before ReadNumber moves on. For 128 to 255 a leading zero chooses the
    // code page: "^132" is decoded through 437 and gives ä, "^0132" goes through the Western page.
    const bool firstIsZero = !AtEnd() && text_[pos_] == u'0';
    const std::optional<std::uint32_t> value = ReadNumber(hex, hex ? 4 : 5, written);
    if (!value) return NotAllowed(written);
    std::uint32_t code = *value;
    // Low numbers are mapped here and not by TypedCharCode, which would refuse 13, 1 and 2. A lone
    // "^u" or "^x" also arrives here, as 0, and ends in the not-allowed error.
    if (code < 32) {
      switch (code) {
        case 9:
          code = kCodeTab;
          break;
        case 11:
          code = kCodeLineBreak;
          break;
        case 12:
          code = kCodePageBreak;
          break;
        case 13:
          code = kCodeParMark;
          break;
        case 14:
          code = kCodeColumnBreak;
          break;
        case 1:
          if (replacement_) return NotAllowed(written);
          code = kCodePicture;
          break;
        case 2:
          if (replacement_) return NotAllowed(written);
          code = kCodeNoteMark;
          break;
        default:
          return NotAllowed(written);
      }
      out = {static_cast<char16_t>(code), true, true};
      return TStatus::kOk;
    }
    // Numbers given with "u" or "x" are Unicode values already and skip the code page. If decoding
    // yields nothing, the number itself remains the code.
    if (!unicode && code <= 255 && code >= 128) {
      const char byte = static_cast<char>(code);
      const std::u16string decoded =
          DecodeCodePage(std::string_view(&byte, 1), firstIsZero ? kCodePageWestern : 437);
      if (!decoded.empty()) code = decoded[0];
    }
    const std::optional<char16_t> typed = TypedCharCode(static_cast<char16_t>(code));
    if (!typed) return NotAllowed(written);
    // A no-break space written as a plain number compares like any space.
    const bool exact = !(*typed == kCodeNoBreakSpace && !unicode);
    out = {*typed, exact, true};
    // Tells CompileFindPattern to turn off skipOptionalHyphens. An optional hyphen typed as a
    // plain character does not set this.
    if (*typed == kCodeOptionalHyphen) namedOptionalHyphen = true;
    return TStatus::kOk;
  }

  // One character or "^" code at the current position.
  TStatus ReadCode(TReadCode& out) {
    // The caller must have checked that the text is not at its end. A plain character that is
    // refused is not consumed; a "^" code is consumed before it is judged.
    const char16_t c = text_[pos_];
    if (c != u'^') {
      const std::optional<char16_t> code = TypedCharCode(c);
      if (!code) return TStatus::kSilentFailure;
      ++pos_;
      out = {*code, false, false};
      return TStatus::kOk;
    }
    ++pos_;
    if (AtEnd()) return Fail(UiText(kTxtPatternCaretAtEnd));
    const char16_t next = text_[pos_];
    if (next == u'u' || next == u'x' || (next >= u'0' && next <= u'9')) {
      return ReadNumberedCode(out);
    }
    ++pos_;
    for (const TSpecialCode& special : kSpecialCodes) {
      if (special.letter != next) continue;
      // A code known only to the other kind of pattern is reported like an unknown one: "^&" is
      // refused in a find pattern, "^w" in a replacement.
      if (replacement_ ? !special.replace : !special.find) break;
      // "^s" is the one named code that is not exact, in line with a no-break space given as a
      // plain number.
      out = {special.code, special.code != kCodeNoBreakSpace, true};
      if (special.code == kCodeOptionalHyphen) namedOptionalHyphen = true;
      return TStatus::kOk;
    }
    return NotAllowed(std::u16string{u'^', next});
  }

  TToken* LastMember(TToken& sequence) {
    return sequence.Children.empty() ? nullptr : sequence.Children.back().get();
  }

  // True when no member has to occur, as in "(a{0,1})". RepeatTarget refuses to repeat such a
  // group, since a round could take no text and the repeat would not advance.
  static bool CanBeEmpty(const TToken& group) {
    for (const auto& member : group.Children) {
      if (member->MinCount > 0) return false;
    }
    return true;
  }

  // Depends on MaxCount, so ReadBraces asks only after it has stored the new counts. "?{2,}"
  // counts as a lazy run, "?{2,5}" does not, and in a format-only pattern none does.
  static bool IsLazyAnyRun(const TToken& token, bool formatOnly) {
    return token.Kind == TTokenKind::kChar && token.Code == kCodeAnyChar &&
           token.MaxCount == kUnboundedCount && !formatOnly;
  }

  // The member a repeat ("@" or braces) applies to; an error when there is
  // none.
  TStatus RepeatTarget(TToken& sequence, char16_t what, TToken*& target) {
    // Straight after a bar the last member still belongs to the part before it, so "a|@" must not
    // repeat the "a".
    if (afterBar_) return NotAllowed(std::u16string{u'|', what});
    target = LastMember(sequence);
    if (target == nullptr) {
      return Fail(FormatUiText(kTxtPatternNeedsPrecedingChar, std::u16string(1, what)));
    }
    if (target->Kind == TTokenKind::kSequence && CanBeEmpty(*target)) {
      return TStatus::kSilentFailure;
    }
    return TStatus::kOk;
  }

  TStatus ReadAtSign(TToken& sequence) {
    ++pos_;
    TToken* target = nullptr;
    if (const TStatus status = RepeatTarget(sequence, u'@', target); status != TStatus::kOk) {
      return status;
    }
    // Repeating a boundary would change nothing, so the sign is accepted and dropped.
    if (target->IsBoundary()) return TStatus::kOk;
    // MinCount stays as it was: "*@" may still match nothing.
    target->MaxCount = kUnboundedCount;
    target->Greedy = false;
    return TStatus::kOk;
  }

  static bool IsBlank(char16_t c) { return c == u' '; }
  static bool IsSeparator(char16_t c) { return c == u',' || c == u'-' || c == u':' || c == u';'; }

  // Braces: {n}, {n,m} or {n,}.
  TStatus ReadBraces(TToken& sequence) {
    const std::size_t open = pos_;
    const std::size_t close = text_.find(u'}', open);
    // Quotes the braces as typed, from "{" to the first "}" or, if there is none, to the end of
    // the pattern.
    const auto asWritten = [&] {
      return NotAllowed(text_.substr(
          open, close == std::u16string_view::npos ? text_.size() - open : close - open + 1));
    };
    const auto missing = [&] { return Fail(FormatUiText(kTxtPatternMissingClosingBracket, "}")); };
    TToken* target = nullptr;
    if (const TStatus status = RepeatTarget(sequence, u'{', target); status != TStatus::kOk) {
      return status;
    }
    ++pos_;
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
    if (AtEnd()) return missing();
    std::u16string digits;
    const std::size_t beforeMin = pos_;
    const std::optional<std::uint32_t> low = ReadNumber(false, 9, digits);
    // Comes before the check of the number, so that "a{x" is reported as a missing bracket and not
    // as a wrong count.
    if (close == std::u16string_view::npos) return missing();
    // An unmoved position means that no digit was there, as in "{}" or "{,3}"; the value 0 alone
    // would look like "{0".
    if (pos_ == beforeMin || !low) return asWritten();
    std::int32_t minCount = static_cast<std::int32_t>(*low);
    // Holds for "{n}", which asks for exactly n; a separator below replaces the upper bound.
    std::int32_t maxCount = minCount;
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
    if (AtEnd()) return missing();
    if (text_[pos_] != u'}') {
      if (!IsSeparator(text_[pos_])) return asWritten();
      ++pos_;
      while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
      if (AtEnd()) return missing();
      if (text_[pos_] == u'}') {
        maxCount = kUnboundedCount;
      } else {
        const std::size_t beforeMax = pos_;
        digits.clear();
        const std::optional<std::uint32_t> high = ReadNumber(false, 9, digits);
        if (pos_ == beforeMax) return asWritten();
        if (AtEnd() || text_[pos_] != u'}') return missing();
        if (!high) return asWritten();
        maxCount = static_cast<std::int32_t>(*high);
        if (minCount == 0 && maxCount == 0) {
          ++pos_;
          return NotAllowed(u"{0,0}");
        }
        if (maxCount < minCount) return asWritten();
      }
    } else if (minCount == 0) {
      return asWritten();
    }
    // Larger bounds than any real search needs would only feed runaway
    // backtracking.
    if (minCount > limits::kMaxSearchRepeat ||
        (maxCount != kUnboundedCount && maxCount > limits::kMaxSearchRepeat)) {
      return asWritten();
    }
    ++pos_;
    // Braces after a boundary are accepted but have no effect: "<{2}" is still a single word
    // start.
    if (target->IsBoundary()) {
      target->MinCount = target->MaxCount = 1;
      return TStatus::kOk;
    }
    // The counts replace earlier ones and do not multiply: "a{2}{3}" asks for three.
    target->MinCount = minCount;
    target->MaxCount = maxCount;
    if (target->Kind == TTokenKind::kSequence) {
      target->Greedy = false;
      // A repeated group is greedy as soon as it holds something other than boundaries and single
      // "?" wildcards: "(a?){2,}" is greedy, "(?){2,}" is not.
      for (const auto& member : target->Children) {
        if (!member->IsBoundary() &&
            !(member->Kind == TTokenKind::kChar && member->Code == kCodeAnyChar &&
              member->MinCount == 1 && member->MaxCount == 1)) {
          target->Greedy = true;
        }
      }
    } else {
      // The built-in "?{1,}" of a format-only search stays greedy through this test, where the
      // same text typed by a user becomes lazy.
      target->Greedy = !IsLazyAnyRun(*target, formatOnly_);
    }
    return TStatus::kOk;
  }

  // Packs the low end into the lower 16 bits and the high end into the upper 16: a to z is
  // 0x007A0061. Ranges and RangeExact are read in parallel, so they must grow together.
  static void AddRange(TToken& set, char16_t low, char16_t high, bool exact) {
    set.Ranges.push_back(static_cast<std::uint32_t>(low) |
                         (static_cast<std::uint32_t>(high) << 16));
    set.RangeExact.push_back(exact);
  }

  // A set in square brackets.
  TStatus ReadSet(TToken& sequence) {
    ++pos_;
    // "!" excludes only straight after the bracket; further on it is an ordinary member.
    const bool excluded = !AtEnd() && text_[pos_] == u'!';
    if (excluded) ++pos_;
    // Built aside and added to the sequence only once the closing bracket is read, so an error
    // leaves no half-read set behind.
    TToken set;
    set.Kind = excluded ? TTokenKind::kExcludedSet : TTokenKind::kSet;
    bool hyphenPending = false;
    // True while the last entry is a single character that may begin a range. It is cleared after
    // a finished range and after "^w", which is why "[a-c-e]" and "[^w-z]" are refused.
    bool haveLast = false;
    bool lastBelow32 = false;
    char16_t last = 0;
    while (true) {
      if (AtEnd()) return Fail(FormatUiText(kTxtPatternMissingClosingBracket, "]"));
      const char16_t c = text_[pos_];
      if (c == u']') {
        if (hyphenPending) return NotAllowed(u"...-]");
        if (set.Ranges.empty()) return NotAllowed(u"[]");
        ++pos_;
        break;
      }
      if (c == u'-') {
        if (hyphenPending) return NotAllowed(u"[...--");
        if (!haveLast) return NotAllowed(u"[-");
        if (lastBelow32) return NotAllowed(u"[^...-");
        hyphenPending = true;
        ++pos_;
        continue;
      }
      TReadCode read;
      if (c == u'\\') {
        ++pos_;
        if (AtEnd()) return Fail(UiText(kTxtPatternBackslashAtEnd));
        if (text_[pos_] < 32) return TStatus::kSilentFailure;
        // The character after a backslash is taken as it stands, without ReadCode, so "-", "]" and
        // "^" can be members of the set.
        read = {text_[pos_++], false, false};
      } else if (const TStatus status = ReadCode(read); status != TStatus::kOk) {
        return status;
      }
      if (read.code == kCodeAnyChar && read.viaCaret) return NotAllowed(u"[...^?...]");
      if (read.code == kCodeWhiteSpace) {
        for (const std::uint32_t range : kWhiteSpaceRanges) {
          set.Ranges.push_back(range);
          set.RangeExact.push_back(false);
        }
        haveLast = false;
        hyphenPending = false;
        continue;
      }
      if (hyphenPending) {
        // Equal ends are allowed, so "[a-a]" is the same as "[a]"; falling ones are not.
        if (read.code < last) return NotAllowed(u"[...z-a...");
        // The low end was already added as a range of its own, so that entry is widened: "[b-d]"
        // first stores b to b, then b to d. The entry keeps the exact flag of its low end.
        set.Ranges.back() =
            static_cast<std::uint32_t>(last) | (static_cast<std::uint32_t>(read.code) << 16);
        // The full alphabet also takes in the ligatures æ and œ, or Æ and Œ for capitals, which
        // lie outside the range. A shorter range such as "[a-y]" does not.
        if (last == u'a' && read.code == u'z') {
          AddRange(set, 0x00E6, 0x00E6, false);
          AddRange(set, 0x0153, 0x0153, false);
        } else if (last == u'A' && read.code == u'Z') {
          AddRange(set, 0x00C6, 0x00C6, false);
          AddRange(set, 0x0152, 0x0152, false);
        }
        hyphenPending = false;
        haveLast = false;
        continue;
      }
      AddRange(set, read.code, read.code, read.exact);
      last = read.code;
      haveLast = true;
      lastBelow32 = read.code < 32;
    }
    TToken& added = Add(sequence, set.Kind);
    added.Ranges = std::move(set.Ranges);
    added.RangeExact = std::move(set.RangeExact);
    return TStatus::kOk;
  }

  TStatus ReadBackslash(TToken& sequence) {
    ++pos_;
    if (AtEnd()) return Fail(UiText(kTxtPatternBackslashAtEnd));
    const char16_t c = text_[pos_++];
    if (c >= u'0' && c <= u'9') {
      // One digit is read, so "\12" is group 1 followed by the character 2.
      const int number = c - u'0';
      // A find pattern can refer only to groups already closed, because ReadGroup registers a
      // group after its bracket ends: "(a\1)" is refused.
      const int groups = replacement_ ? static_cast<int>(find->root.Groups.size())
                                      : static_cast<int>(root_->Groups.size());
      if (number == 0 || number > groups)
        return Fail(FormatUiText(kTxtPatternInvalidGroup, number));
      if (replacement_) {
        const TToken& root = find->root;
        const std::int32_t place = root.Groups[static_cast<std::size_t>(number - 1)]->PlaceInRoot;
        // Groups in the context parts cannot be inserted. In "(a)|(b)|(c)" the places are 0, 1 and
        // 2 and the splits 1 and 2, so "\2" is allowed while "\1" and "\3" are refused.
        if ((root.FirstSplit != kNoSplit && place < root.FirstSplit) ||
            (root.SecondSplit != kNoSplit && place >= root.SecondSplit)) {
          return NotAllowed(std::u16string{u'\\', c});
        }
      }
      TToken& reference = Add(sequence, TTokenKind::kBackReference);
      reference.GroupIndex = number - 1;
      return TStatus::kOk;
    }
    if (c < 32) return TStatus::kSilentFailure;
    TToken& literal = Add(sequence, TTokenKind::kChar);
    literal.Code = c;
    return TStatus::kOk;
  }

  TStatus ReadLessThan(TToken& sequence) {
    ++pos_;
    TToken* last = LastMember(sequence);
    if (last != nullptr && last->Kind == TTokenKind::kWordEnd) return NotAllowed(u"><");
    if (lessThanRun_ == 3) return NotAllowed(u"<<<<");
    ++lessThanRun_;
    // The second "<" turns the word start into a paragraph start, and a third adds a word start
    // behind it, so "<<<" yields both. The run count matters because "<@<" also ends in a word
    // start, yet must not merge.
    if (last != nullptr && last->Kind == TTokenKind::kWordStart && lessThanRun_ == 2) {
      last->Kind = TTokenKind::kParStart;
      return TStatus::kOk;
    }
    Add(sequence, TTokenKind::kWordStart);
    return TStatus::kOk;
  }

  TStatus ReadGreaterThan(TToken& sequence) {
    ++pos_;
    TToken* last = LastMember(sequence);
    if (last != nullptr && last->Kind == TTokenKind::kWordEnd) return NotAllowed(u">>");
    // This also covers a paragraph start: "<<>" is refused like "<>".
    if (last != nullptr && last->IsBoundary()) return NotAllowed(u"<>");
    Add(sequence, TTokenKind::kWordEnd);
    return TStatus::kOk;
  }

  TStatus ReadBar(TToken& sequence, int depth) {
    ++pos_;
    if (depth > 0) return NotAllowed(u"(...|...)");
    if (afterBar_) return NotAllowed(u"||");
    if (bars_ == 2) return NotAllowed(u"...|...|...|...");
    // A split is the index of the first member after the bar: "ab|c" gives 2.
    const std::int32_t members = static_cast<std::int32_t>(sequence.Children.size());
    (bars_ == 0 ? sequence.FirstSplit : sequence.SecondSplit) = members;
    ++bars_;
    afterBar_ = true;
    return TStatus::kOk;
  }

  TStatus ReadGroup(TToken& sequence, int depth) {
    ++pos_;
    if (depth > 0) return NotAllowed(u"(...(...)...)");
    TToken& group = Add(sequence, TTokenKind::kSequence);
    // Taken after Add, hence the minus one. Back references in a replacement compare this place
    // with the splits.
    group.PlaceInRoot = static_cast<std::int32_t>(sequence.Children.size()) - 1;
    const TStatus status = CompileSequence(group, 1);
    if (status != TStatus::kOk) return status;
    // Numbers run from 0 in the order in which the groups close, which with nesting refused is
    // also the order in which they open.
    group.GroupNumber = static_cast<std::int32_t>(root_->Groups.size());
    root_->Groups.push_back(&group);
    return TStatus::kOk;
  }

  static bool HasNonBoundary(const TToken& sequence) {
    for (const auto& member : sequence.Children) {
      if (!member->IsBoundary()) return true;
    }
    return false;
  }

  // A find pattern with wildcards: one construct at the current position.
  TStatus ReadWildcard(TToken& sequence, int depth, bool& closed) {
    const char16_t c = text_[pos_];
    switch (c) {
      case u'?':
      case u'*': {
        ++pos_;
        TToken& any = Add(sequence, TTokenKind::kChar);
        any.Code = kCodeAnyChar;
        if (c == u'*') {
          any.MinCount = 0;
          any.MaxCount = kUnboundedCount;
        }
        return TStatus::kOk;
      }
      case u'@':
        return ReadAtSign(sequence);
      case u'{':
        return ReadBraces(sequence);
      case u'[':
        return ReadSet(sequence);
      case u'(':
        return ReadGroup(sequence, depth);
      case u')':
        ++pos_;
        if (depth == 0) return Fail(FormatUiText(kTxtPatternUnopenedBracket, ")"));
        // Ends the loop of the CompileSequence call that is reading the group; the bracket itself
        // is already consumed.
        closed = true;
        return TStatus::kOk;
      case u']':
      case u'}':
        ++pos_;
        return Fail(FormatUiText(kTxtPatternUnopenedBracket, std::u16string(1, c)));
      case u'\\':
        return ReadBackslash(sequence);
      case u'<':
        return ReadLessThan(sequence);
      case u'>':
        return ReadGreaterThan(sequence);
      case u'|':
        return ReadBar(sequence, depth);
      default:
        break;
    }
    TReadCode read;
    if (const TStatus status = ReadCode(read); status != TStatus::kOk) return status;
    AddCode(sequence, read);
    return TStatus::kOk;
  }

  TStatus CompileSequence(TToken& sequence, int depth) {
    bool closed = false;
    while (!AtEnd() && !closed) {
      const char16_t c = text_[pos_];
      // Noted before reading, because the construct moves pos_ on and the two run states below
      // depend on how it began.
      const bool bar = c == u'|';
      const bool lessThan = c == u'<';
      TStatus status;
      // Three syntaxes share this loop: find with wildcards knows them all, a replacement with
      // wildcards adds just the backslash to the "^" codes, and without wildcards only "^" is
      // special, so "|" or "<" is plain text.
      if (wildcards_ && !replacement_) {
        status = ReadWildcard(sequence, depth, closed);
      } else if (wildcards_ && c == u'\\') {
        status = ReadBackslash(sequence);
      } else {
        TReadCode read;
        status = ReadCode(read);
        if (status == TStatus::kOk) AddCode(sequence, read);
      }
      if (status != TStatus::kOk) return status;
      if (!bar) afterBar_ = false;
      if (!lessThan) lessThanRun_ = 0;
    }
    if (depth > 0 && !closed) return Fail(FormatUiText(kTxtPatternMissingClosingBracket, ")"));
    // An empty replacement is valid, but a find pattern or group must contain something besides
    // boundaries: "<" alone fails silently.
    if (replacement_) return TStatus::kOk;
    return HasNonBoundary(sequence) ? TStatus::kOk : TStatus::kSilentFailure;
  }
};

void AddWholeWordBoundaries(TToken& root, bool formatOnly) {
  // Needs at least one member, which a successful compile guarantees. Both ends are judged before
  // anything is inserted.
  const TToken& first = *root.Children.front();
  const TToken& last = *root.Children.back();
  // An end that is not a word character gets no boundary: "cat," receives a word start but no word
  // end.
  const bool atStart =
      formatOnly || (first.Kind == TTokenKind::kChar && IsWordSearchCode(first.Code));
  const bool atEnd = formatOnly || (last.Kind == TTokenKind::kChar && IsWordSearchCode(last.Code));
  if (atStart) {
    auto start = std::make_unique<TToken>();
    start->Kind = TTokenKind::kWordStart;
    root.Children.insert(root.Children.begin(), std::move(start));
    // The new first member moves the others up by one, so stored places and splits must follow.
    for (TToken* group : root.Groups) ++group->PlaceInRoot;
    if (root.FirstSplit != kNoSplit) ++root.FirstSplit;
    if (root.SecondSplit != kNoSplit) ++root.SecondSplit;
  }
  if (atEnd) {
    auto end = std::make_unique<TToken>();
    end->Kind = TTokenKind::kWordEnd;
    root.Children.push_back(std::move(end));
  }
}

}  // namespace

bool IsWordSearchCode(char16_t code) {
  // Relies on the wildcard codes from kCodeAnyChar to kCodeAnyLower lying next to each other.
  if (code >= kCodeAnyChar && code <= kCodeAnyLower) return true;
  return code > 32 && IsCharAlphaNumeric(code);
}

std::u16string EscapeForPattern(std::u16string_view text) {
  // "^" is not in the list, since a backslash does not take its place; LiteralFindPattern doubles
  // it instead.
  static constexpr std::u16string_view kSpecial = u"()*<>?@[\\]{|}";
  std::u16string escaped;
  escaped.reserve(text.size());
  for (const char16_t c : text) {
    if (kSpecial.find(c) != std::u16string_view::npos) escaped.push_back(u'\\');
    escaped.push_back(c);
  }
  return escaped;
}

std::u16string SpecialCodeLetters(bool replacement) {
  std::u16string letters;
  for (const TSpecialCode& code : kSpecialCodes) {
    if (replacement ? code.replace : code.find) letters.push_back(code.letter);
  }
  return letters;
}

std::u16string LiteralFindPattern(std::u16string_view text, bool wildcards) {
  std::u16string doubled;
  doubled.reserve(text.size());
  for (const char16_t c : text) {
    doubled.push_back(c);
    if (c == u'^') doubled.push_back(u'^');
  }
  // Doubling and escaping do not disturb each other, as "^" is not escaped and no backslash is
  // doubled by the first step: "5^*" becomes "5^^\*".
  return wildcards ? EscapeForPattern(doubled) : doubled;
}

bool CompileFindPattern(std::u16string_view pattern, const TPatternOptions& options,
                        TFindPattern& out) {
  out.error.clear();
  out.formatOnly = false;
  out.skipOptionalHyphens = true;
  bool wildcards = options.wildcards;
  if (pattern.empty()) {
    // The paragraph form takes everything up to a paragraph mark or section break and then at most
    // one of those, so it can also match an empty paragraph by its mark alone.
    pattern = options.paragraphCondition ? std::u16string_view(u"[!^p^b]{0,}[^p^b]{0,1}")
                                         : std::u16string_view(u"?{1,}");
    wildcards = true;
    out.formatOnly = true;
  }
  // Checked before compiling, which bounds the size of the token tree.
  if (pattern.size() > limits::kMaxSearchPatternChars) {
    out.root.Children.clear();
    out.error = UiText(kTxtSearchPatternTooComplex);
    return false;
  }
  TCompiler compiler(pattern, wildcards, false, out.formatOnly);
  const TStatus status = compiler.CompileRoot(out.root);
  out.error = compiler.error;
  // The root may hold a partly built tree at this point, so callers must go by the return value;
  // the error text can be empty.
  if (status != TStatus::kOk) return false;
  if (compiler.namedOptionalHyphen) out.skipOptionalHyphens = false;
  // Tests the caller's option and not the local flag, which an empty pattern has switched on, so a
  // format-only search can still ask for whole words.
  if (options.wholeWords && !options.wildcards) AddWholeWordBoundaries(out.root, out.formatOnly);
  return true;
}

bool CompileReplacePattern(std::u16string_view pattern, bool wildcards, const TFindPattern& find,
                           TToken& root, std::string& error) {
  error.clear();
  if (pattern.size() > limits::kMaxSearchPatternChars) {
    error = UiText(kTxtSearchPatternTooComplex);
    return false;
  }
  TCompiler compiler(pattern, wildcards, true, false);
  compiler.find = &find;
  const TStatus status = compiler.CompileRoot(root);
  error = compiler.error;
  if (status != TStatus::kOk) return false;
  bool wholeFound = false;
  bool groupReference = false;
  // Only the root is walked, because a replacement has no groups: brackets in it are plain
  // characters.
  for (auto& member : root.Children) {
    if (member->Kind == TTokenKind::kChar && member->Code == kCodeFoundText) {
      member->Kind = TTokenKind::kBackReference;
      member->GroupIndex = kWholeFoundText;
      wholeFound = true;
    } else if (member->Kind == TTokenKind::kBackReference) {
      groupReference = true;
    }
  }
  // "^&" and numbered groups cannot be mixed in one replacement: "^&\1" is refused, while either
  // may be used more than once.
  if (wholeFound && groupReference) {
    error = FormatUiText(kTxtPatternNotAllowed, "^&...\\n");
    return false;
  }
  return true;
}

}  // namespace qm
