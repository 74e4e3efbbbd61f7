// The Calculate tool: a recursive evaluator of sums, products, brackets,
// percentages and currencies over document text, the result's formatting,
// and the command that evaluates the selection or finds an expression.
#include "editing/Calculator.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "core/ProgramState.h"
#include "core/text/CharClasses.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/Clipboard.h"
#include "editing/CommandDispatcher.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionState.h"
#include "layout/WordsAndSentences.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Evaluates arithmetic written in document text by recursive descent and delivers the formatted
// result. EvaluateExpression runs one TEvaluator over one piece of text; its methods share a read
// position, and a failure is thrown as TCalcFailure and comes back as error fields with offsets
// into that piece. Calculate adds up the pieces of the selection, one for each paragraph of a
// range, while DetectExpression tries many pieces around the caret. Currencies and the
// two-decimals mark are gathered in the result during parsing and steer FormatCalcResult. The
// services held in the program state supply the decimal separator and decide where the result
// goes.
TCalculatorServices& MutableCalculatorServices() {
  return ProgramState().Part<TCalculatorServices>();
}

// One index serves both for the core table of words and for the bits in a result's currencies, so
// the two counts must agree.
static_assert(kCalcCurrencyCount == kCurrencyWordCount);

// The currency words and signs in index order, as the core table holds them.
const std::array<std::u16string, kCalcCurrencyCount>& CurrencyTexts() {
  static const std::array<std::u16string, kCalcCurrencyCount> texts = [] {
    std::array<std::u16string, kCalcCurrencyCount> words;
    for (int i = 0; i < kCalcCurrencyCount; ++i)
      words[static_cast<std::size_t>(i)] = CurrencyWord(i);
    return words;
  }();
  return texts;
}

bool IsBlank(char16_t c) { return BlankChars().Contains(c); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Brackets and the percent sign count as operators too. A character that is neither blank, letter
// nor operator is left to Number, which is how currency signs get there.
bool IsOperator(char16_t c) {
  return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u':' || c == u'\u00B7' ||
         c == u'(' || c == u')' || c == u'%';
}
bool IsLetter(char16_t c) { return !IsDigit(c) && IsCharAlpha(c); }

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    if (c < 128) {
      const std::uint8_t mapped = AsciiLowerCase[c];
      // A zero entry in the table leaves the character as it is.
      if (mapped) c = mapped;
    }
  }
  return lower;
}

// The whole text of a failure: the message and the part it is about.
struct TCalcFailure {
  std::string message;
  std::int32_t start;
  std::int32_t length;
};

struct TFactor {
  long double value = 0;
  bool percent = false;
  bool number = false;  // a number written out, not a bracket or a word
};

// Serves for one evaluation: the position and depth are not reset, and a thrown failure leaves
// them as they were. Expression handles sums, Term products and Factor single operands, so
// products bind tighter than sums.
class TEvaluator {
 public:
  TEvaluator(std::u16string_view text, TCalcResult& result) : text_(text), result_(result) {}

  long double Run() {
    const long double value = Expression();
    SkipBlanks();
    // Text left over is an error; in "2)" the sum ends before the bracket, which nothing has
    // opened.
    if (pos_ < text_.size()) FailExpected();
    return value;
  }

 private:
  long double Expression() {
    // Only brackets lead back into this method, so the count is the nesting depth plus one, and
    // the limit bounds the recursion on long runs of "(".
    if (++depth_ > limits::kMaxCalcBracketDepth) {
      Fail(UiText(kTxtCalcUnknownError), 0, Size());
    }
    SkipBlanks();
    // A sign is accepted only at the start of a sum or bracket and applies to the whole first
    // product. "-2*3" is -6, but "2*-3" fails because Factor finds an operator.
    bool negate = false;
    if (Peek() == u'+' || Peek() == u'-') {
      negate = Peek() == u'-';
      ++pos_;
    }
    long double running = Term().first;
    if (negate) running = -running;
    for (;;) {
      SkipBlanks();
      const char16_t op = Peek();
      if (op != u'+' && op != u'-') break;
      ++pos_;
      const auto [value, percent] = Term();
      // A percentage is taken of the running total: "200 + 10%" is 200 + 200 * 0.1 = 220. In the
      // first product it is a plain fraction, so "10%" alone is 0.1.
      const long double amount = percent ? running * value : value;
      running = Checked(op == u'+' ? running + amount : running - amount);
    }
    --depth_;
    return running;
  }

  // The value of a product and whether it ends in a percentage.
  std::pair<long double, bool> Term() {
    SkipBlanks();
    // A product may begin with its operator: "/4" is 0.25, and a leading multiplication sign has
    // no effect.
    bool reciprocal = false;
    if (Peek() == u'/' || Peek() == u':') {
      reciprocal = true;
      ++pos_;
    } else if (Peek() == u'*' || Peek() == u'\u00B7') {
      ++pos_;
    }
    SkipBlanks();
    const std::int32_t firstAt = Pos();
    TFactor factor = Factor();
    long double value = reciprocal ? Divide(1, factor.value, firstAt) : factor.value;
    bool percent = factor.percent;
    for (;;) {
      SkipBlanks();
      const char16_t c = Peek();
      const bool divides = c == u'/' || c == u':';
      const bool multiplies = c == u'*' || c == u'\u00B7';
      // Written side by side: "2(3)", "(2)3", "5 dollars".
      const bool sideBySide = c == u'(' || (c != 0 && !IsOperator(c));
      if (!divides && !multiplies && !sideBySide) break;
      const bool previousNumber = factor.number;
      // Saved because the next Factor call overwrites it. After a bracket it holds the start of an
      // inner operand, which does no harm as it is read only when the previous factor was a
      // written number.
      const std::size_t previousStart = factorStart_;
      if (!sideBySide) ++pos_;
      SkipBlanks();
      const std::int32_t at = Pos();
      factor = Factor();
      // Two numbers apart by blanks are one faulty number instead.
      if (sideBySide && previousNumber && factor.number) {
        // Marks both numbers and the gap, so "12 000" is reported as a whole and not multiplied.
        FailNumber(static_cast<std::int32_t>(previousStart), Pos());
      }
      // Works strictly from left to right, side-by-side factors included: "8/2(4)" is 4 * 4 = 16.
      value = divides ? Divide(value, factor.value, at) : Checked(value * factor.value);
      // The last factor decides: "200 + 2*10%" adds 20 percent and gives 240, whereas "200 +
      // 10%*2" adds 0.2.
      percent = factor.percent;
    }
    return {value, percent};
  }

  TFactor Factor() {
    SkipBlanks();
    factorStart_ = pos_;
    TFactor factor;
    const char16_t c = Peek();
    if (c == u'(') {
      const std::int32_t open = Pos();
      ++pos_;
      // A bracket passes on its value but not its percent mark, so "200 + (10%)" is 200.1.
      factor.value = Expression();
      SkipBlanks();
      if (Peek() != u')') {
        // The error range runs from the unclosed bracket to the end of the text.
        Fail(UiText(kTxtCalcClosingBracketExpected), open, Size() - open);
      }
      ++pos_;
    } else if (c != 0 && IsLetter(c)) {
      Word();
      // A neutral factor, so "5 dollars" stays 5 and just the currency is remembered.
      factor.value = 1;
    } else if (c != 0 && !IsOperator(c)) {
      factor.value = Number();
      factor.number = true;
    } else {
      FailExpected();
    }
    SkipBlanks();
    if (Peek() == u'%') {
      ++pos_;
      factor.value /= 100;
      factor.percent = true;
    }
    return factor;
  }

  // A word counts only as a currency (a factor of 1).
  void Word() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsLetter(text_[pos_])) ++pos_;
    // Only the document's word is lower-cased, so the table's words must be in lower case to
    // match.
    const std::u16string word = LowerAscii(text_.substr(start, pos_ - start));
    for (int i = 0; i < kCalcCurrencyCount; ++i) {
      if (word == CurrencyTexts()[static_cast<std::size_t>(i)]) {
        result_.currencies.set(static_cast<std::size_t>(i));
        return;
      }
    }
    FailNumber(static_cast<std::int32_t>(start), Pos());
  }

  long double Number() {
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const char16_t c = text_[pos_];
      // Tested before the letter check below, which would otherwise end "1e5" at the "e" and leave
      // the rest to be read as a word.
      if (IsExponentAt(pos_)) {
        pos_ += (text_[pos_ + 1] == u'+' || text_[pos_ + 1] == u'-') ? 2 : 1;
        continue;
      }
      if (IsBlank(c) || IsOperator(c) || IsLetter(c)) break;
      ++pos_;
    }
    std::string plain;
    for (std::size_t i = start; i < pos_; ++i) {
      const char16_t c = text_[i];
      bool currency = false;
      // Signs are matched by their first character and taken out wherever they stand in the
      // number, so "$5" and "5$" both read as 5.
      for (int k = kCurDollarSign; k < kCalcCurrencyCount; ++k) {
        if (c == CurrencyTexts()[static_cast<std::size_t>(k)][0]) {
          result_.currencies.set(static_cast<std::size_t>(k));
          currency = true;
        }
      }
      if (currency) continue;
      // Comma and point both mean the decimal point, so there are no thousands separators:
      // "1,234.5" turns into "1.234.5" and is rejected below for its second point.
      if (c == u',' || c == u'.') {
        plain += '.';
      } else if (c < 128) {
        plain += static_cast<char>(c);
      } else {
        FailNumber(static_cast<std::int32_t>(start), Pos());
      }
    }
    // The neutral factor lets a sign stand before a bracket: "$(5)" is 1 * 5.
    if (plain.empty()) return 1;  // only currency signs
    long double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error == std::errc::result_out_of_range) {
      Fail(UiText(kTxtCalcOverflow), static_cast<std::int32_t>(start), Pos() - start);
    }
    // The whole text must be used up. The check of the first character shuts out words such as
    // "inf", which from_chars would accept.
    if (error != std::errc{} || end != plain.data() + plain.size() || !IsDigitOrPoint(plain[0])) {
      FailNumber(static_cast<std::int32_t>(start), Pos());
    }
    // Looks for a point third from the end: "3.50" sets the mark, "12.5" does not. One such
    // operand is enough for the whole result.
    if (plain.size() > 3 && plain[plain.size() - 3] == '.') result_.twoDecimals = true;
    return value;
  }

  static bool IsDigitOrPoint(char c) { return (c >= '0' && c <= '9') || c == '.'; }

  // "E" or "e" right after a digit, followed by a digit or by a sign and a digit.
  bool IsExponentAt(std::size_t i) const {
    // These bounds let the lines below read the characters on both sides of i.
    if (i == 0 || i + 1 >= text_.size()) return false;
    if (text_[i] != u'e' && text_[i] != u'E') return false;
    if (!IsDigit(text_[i - 1])) return false;
    const char16_t next = text_[i + 1];
    if (IsDigit(next)) return true;
    return (next == u'+' || next == u'-') && i + 2 < text_.size() && IsDigit(text_[i + 2]);
  }

  long double Divide(long double dividend, long double divisor, std::int32_t at) {
    // The length of zero makes ReportCalcError place the caret at the divisor instead of selecting
    // text.
    if (divisor == 0) Fail(UiText(kTxtCalcDivisionByZero), at, 0);
    return Checked(dividend / divisor);
  }

  long double Checked(long double value) const {
    // Checking after each step stops an infinite intermediate value from being carried on into
    // later operations.
    if (!std::isfinite(value)) Fail(UiText(kTxtCalcOverflow), 0, Size());
    return value;
  }

  [[noreturn]] void FailExpected() const { Fail(UiText(kTxtCalcExpressionExpected), 0, Size()); }

  [[noreturn]] void FailNumber(std::int32_t start, std::int32_t end) const {
    std::u16string shown(
        text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    // Only the text in the message is shortened; the reported range still covers the whole faulty
    // part.
    if (shown.size() > 64) shown = shown.substr(0, 64) + u"...";
    Fail(FormatUiText(kTxtCalcInvalidNumber, shown), start, end - start);
  }

  [[noreturn]] static void Fail(std::string message, std::int32_t start, std::int32_t length) {
    throw TCalcFailure{std::move(message), start, length};
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  char16_t Peek() const { return pos_ < text_.size() ? text_[pos_] : char16_t{0}; }
  std::int32_t Pos() const { return static_cast<std::int32_t>(pos_); }
  std::int32_t Size() const { return static_cast<std::int32_t>(text_.size()); }

  std::u16string_view text_;
  TCalcResult& result_;
  std::size_t pos_ = 0;
  std::size_t factorStart_ = 0;
  int depth_ = 0;
};

bool OnlyBlanks(std::u16string_view text) {
  for (const char16_t c : text) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

}  // namespace

// Failures of the parser become an error in the result instead of leaving as exceptions.
// Currencies met before a failure may still be set, so callers have to look at ok first. With
// emptyIsZero, blank text counts as a successful 0.
TCalcResult EvaluateExpression(std::u16string_view text, bool emptyIsZero) {
  TCalcResult result;
  if (emptyIsZero && OnlyBlanks(text)) {
    result.ok = true;
    return result;
  }
  try {
    result.value = TEvaluator(text, result).Run();
    result.ok = true;
  } catch (const TCalcFailure& failure) {
    result.error = failure.message;
    result.errorStart = failure.start;
    result.errorLength = failure.length;
  }
  return result;
}

std::u16string FormatCalcResult(const TCalcResult& result, char16_t decimalSeparator) {
  std::array<char, 128> buffer{};
  const bool fixed = std::fabs(result.value) < 1e10L;
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), result.value,
                    fixed ? std::chars_format::fixed : std::chars_format::scientific, 6);
  std::string digits(buffer.data(), written.ptr);
  // With six decimals written, 12.5 comes as "12.500000" and is cut to "12.5", or to "12.50" with
  // the two-decimals mark; 3 becomes "3" or "3.00". Scientific output keeps its digits, as its
  // last zeros belong to the exponent.
  if (fixed) {
    // At most four zeros go when an operand had two decimals, so two stay.
    int removable = result.twoDecimals ? 4 : 6;
    while (removable-- > 0 && digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  std::u16string text;
  for (const char c : digits) text += c == '.' ? decimalSeparator : static_cast<char16_t>(c);

  const auto& met = result.currencies;
  // Amounts are not converted, and with several currencies the first match in this order names the
  // result: "$5 + 3 EUR" gives "$8".
  if (met[kCurDollars] || met[kCurDollar] || met[kCurDollarSign]) return u"$" + text;
  if (met[kCurUsd]) return u"USD" + text;
  if (met[kCurEur]) return text + u" EUR";
  if (met[kCurEuros] || met[kCurEuro] || met[kCurEuroSign]) return text + u" \u20AC";
  if (met[kCurPoundSign]) return u"\u00A3" + text;
  if (met[kCurYenSign]) return text + u"\u00A5";
  return text;
}

void SetCalculatorServices(TCalculatorServices services) {
  MutableCalculatorServices() = std::move(services);
}

namespace {

// Offsets found in the text are added to paragraph offsets by the error report and by
// DetectExpression, so this text has to keep one character for each position in the paragraph.
constexpr std::uint32_t kCalcTextFlags = kTextSpacesForSpecials | kTextOptionalHyphenAsSpace;

std::u16string PieceText(TDoc& document, std::int32_t paragraph, std::int32_t from,
                         std::int32_t to) {
  if (to <= from) return {};
  return RangeText(document, TParSpan{MakePos(paragraph, from), to - from}, kCalcTextFlags);
}

// The offset is where the evaluated piece began in the paragraph; the result's error positions
// count from there.
void ReportCalcError(TDoc& document, std::int32_t paragraph, std::int32_t offset,
                     const TCalcResult& result) {
  SelectChars(document, paragraph, offset + result.errorStart, 0, result.errorLength);
  if (result.errorLength == 0)
    SetCaret(document, MakePos(paragraph, offset + result.errorStart), 0);
  ScrollToCaret(document, 0);
  UserInterface().MessageBox(FormatUiText(kTxtCalculationError, result.error), TMsgKind::kError,
                             kBtnOK, 0);
}

char16_t DecimalSeparator() {
  return MutableCalculatorServices().decimalSeparator
             ? MutableCalculatorServices().decimalSeparator()
             : u'.';
}

}  // namespace

bool DetectExpression(TDoc& document) {
  const TDocPos caret = document.Caret;
  const std::int32_t paragraph = caret.paragraph;
  // Leaves out the last position of the paragraph, which is not part of the expression text.
  const std::int32_t textEnd = document.Par(paragraph).length - 1;
  // The window is 64 characters, 32 on each side of the caret, and what one side cannot use goes
  // to the other. With the caret at offset 10 in a long paragraph, before is 10 and after is 54.
  std::int32_t before = std::min(caret.offset, 32);
  std::int32_t after = std::max(0, std::min(textEnd - caret.offset, 32));
  if (before < 32) after = std::max(0, std::min(textEnd - caret.offset, 64 - before));
  if (after < 32) before = std::min(caret.offset, 64 - after);
  const std::int32_t base = caret.offset - before;
  const std::u16string text = PieceText(document, paragraph, base, caret.offset + after);
  const auto size = static_cast<std::int32_t>(text.size());

  std::int32_t bestStart = 0, bestEnd = -1;
  // Tries the pieces that contain or touch the caret and keeps the longest that evaluates. The
  // window limits this to about a thousand evaluations.
  for (std::int32_t start = 0; start <= before && start < size; ++start) {
    for (std::int32_t end = std::max(before, start + 1); end <= size; ++end) {
      const std::u16string_view piece(text.data() + start, static_cast<std::size_t>(end - start));
      if (!EvaluateExpression(piece).ok) continue;
      // Trimmed before lengths are compared, so blanks win nothing. A leading division sign would
      // evaluate as a reciprocal, and is cut off here as not belonging to the expression.
      std::int32_t s = start, e = end;
      while (s < e && (IsBlank(text[s]) || text[s] == u'/' || text[s] == u':')) ++s;
      while (e > s && IsBlank(text[e - 1])) --e;
      // Strictly longer, so among equally long matches the one found first stays.
      if (e - s > bestEnd - bestStart) {
        bestStart = s;
        bestEnd = e;
      }
    }
  }
  if (bestEnd <= bestStart) return false;
  SelectChars(document, paragraph, base + bestStart, 0, bestEnd - bestStart);
  ScrollToCaret(document, 0);
  return true;
}

void Calculate(TDoc& document) {
  if (!HasSelection(document)) {
    if (UserInterface().OptionalMessage(28, UiText(kTxtAskDetectExpression),
                                        TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes) {
      return;
    }
    // Success just selects the expression; the calculation itself takes another call with that
    // selection.
    if (!DetectExpression(document)) {
      UserInterface().MessageBox(UiText(kTxtCouldNotDetectCalculableExpression),
                                 TMsgKind::kInformation, kBtnOK, 0);
    }
    return;
  }

  TCalcResult total;
  const bool multiple = document.Selection.Count() > 1;
  TCompoundFragment pieces;
  pieces.Assign(document.Selection);
  for (const TDocRange& range : pieces.Ranges()) {
    // Each paragraph is an expression of its own and the values are summed: "2" above "3*4" gives
    // 14.
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
      const std::int32_t textEnd = document.Par(p).length - 1;
      const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
      const std::int32_t to =
          p == range.end.paragraph ? std::min(range.end.offset, textEnd) : textEnd;
      // With several ranges selected, blank pieces count as 0 instead of failing the whole
      // calculation.
      const TCalcResult piece = EvaluateExpression(PieceText(document, p, from, to), multiple);
      if (!piece.ok) {
        ReportCalcError(document, p, from, piece);
        return;
      }
      total.value += piece.value;
      total.currencies |= piece.currencies;
      total.twoDecimals = total.twoDecimals || piece.twoDecimals;
    }
  }
  // Each piece is finite by now, but their sum can still overflow.
  if (!std::isfinite(total.value)) {
    UserInterface().MessageBox(FormatUiText(kTxtCalculationError, UiText(kTxtCalcOverflow)),
                               TMsgKind::kError, kBtnOK, 0);
    return;
  }
  std::u16string text = FormatCalcResult(total, DecimalSeparator());
  // Replacing the selection comes first, then the installed clipboard function; the plain Unicode
  // text format is the fallback when neither service applies.
  if (MutableCalculatorServices().replacesSelection &&
      MutableCalculatorServices().replacesSelection()) {
    PerformCommand(document, dcTypeText, &text, 0);
  } else if (MutableCalculatorServices().putOnClipboard) {
    MutableCalculatorServices().putOnClipboard(text);
  } else {
    Clipboard().SetData({TClipFormat{std::string(kClipUnicodeText), Utf16ToUtf8(text)}});
  }
}

}  // namespace qm
