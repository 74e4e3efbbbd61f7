// The Calculate tool: arithmetic written in the document (sums, products,
// brackets, percentages, currency words and signs) evaluated from the
// selection or from an expression found around the caret, with the result
// typed over the selection or put on the clipboard.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qm {

class TDoc;

// Currency words and signs an expression may carry, in the order the
// result's currency is chosen from.
enum TCalcCurrency : int {
  kCurDollars = 0,
  kCurDollar = 1,
  kCurEuros = 2,
  kCurEuro = 3,
  kCurUsd = 4,
  kCurEur = 5,
  kCurDollarSign = 6,
  kCurEuroSign = 7,
  kCurPoundSign = 8,
  kCurYenSign = 9,
};
inline constexpr int kCalcCurrencyCount = 10;  // kCurrencyWordCount

struct TCalcResult {
  bool ok = false;
  long double value = 0;
  // The message (with its argument filled in) and the part of the
  // expression it is about; a division by zero has length 0 at the divisor.
  std::string error;
  std::int32_t errorStart = 0;
  std::int32_t errorLength = 0;
  std::bitset<kCalcCurrencyCount> currencies;
  // An operand was written with exactly two decimals ("12.50").
  bool twoDecimals = false;
};

// Evaluates one expression. A percentage term in a sum adds that share of
// the running value (200 + 10% = 220); a percentage factor is its plain
// fraction (200 * 10% = 20, 200 / 10% = 2000). With `emptyIsZero` an empty
// text is 0 (a piece of a multiple selection) instead of an error.
TCalcResult EvaluateExpression(std::u16string_view text, bool emptyIsZero = false);

// The result as the tool writes it: six decimals at most (two kept when an
// operand had two), scientific notation from 10^10 on, and the currency.
std::u16string FormatCalcResult(const TCalcResult& result, char16_t decimalSeparator = u'.');

// What the tool needs of the program around the document. Each comment says
// what an empty hook means.
struct TCalculatorServices {
  // The option "The "Calculate" tool": true for "replaces the document
  // selection with result", false for "puts result onto the clipboard".
  // Empty: onto the clipboard.
  std::function<bool()> replacesSelection;
  // Puts the result on the clipboard as Unicode text. Empty: the
  // application's clipboard (Clipboard()).
  std::function<void(const std::u16string&)> putOnClipboard;
  // The locale's decimal separator. Empty: ".".
  std::function<char16_t()> decimalSeparator;
};
void SetCalculatorServices(TCalculatorServices services);

// The Calculate command: evaluates the selection, or offers to find an
// expression around the caret and selects it. Errors select the faulty part
// and are reported; they change neither the document nor the clipboard.
void Calculate(TDoc& document);
// Selects the longest expression around the caret (up to 64 characters of
// its paragraph); false when there is none.
bool DetectExpression(TDoc& document);

}  // namespace qm
