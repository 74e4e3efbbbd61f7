/*
 * Checks a calculator that works on text, first as plain functions and then as an editor command.
 * Expressions go through evaluation and formatting, and failed ones must name the part at fault by
 * start and length. The command tests select text or place the caret, run the calculation and look
 * at the clipboard, the document and the questions asked. The result goes to the clipboard, and
 * into the text as well when the replacing option is on. The clipboard, the user's answers and
 * that option are replaced by scripted ones.
 */
#include "editing/Calculator.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/Unicode.h"
#include "editing/Clipboard.h"
#include "editing/EditingTestSupport.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

struct TCalcCase {
  const char* expression;
  const char* shown;  // the formatted result
};

// The results the tool writes, including the percentage rules: a percentage
// term of a sum takes its share of the running value, a percentage factor is
// its plain fraction.
TEST(Calculator, EvaluatesAndFormats) {
  // "200 + 10%" is 200 + 20, while "200 / 10%" is 200 / 0.1 = 2000. Two written decimals are kept,
  // so 12.50 + 7.50 shows 20.00 but 12.5 + 7.5 shows 20. A missing left operand counts as 1, so
  // "/4" is 0.25.
  const TCalcCase cases[] = {
      {"2(3+4)", "14"},
      {"(2+3)4", "20"},
      {"1E+3/4", "250"},
      {"10 + 50%", "15"},
      {"200 + 10%", "220"},
      {"200 - 10%", "180"},
      {"200 * 10%", "20"},
      {"200 / 10%", "2000"},
      {"12.50 + 7.50", "20.00"},
      {"12.5 + 7.5", "20"},
      {"1/3", "0.333333"},
      {"5 dollars * 3", "$15"},
      {"10 eur + 5", "15 EUR"},
      {"usd 4 * 2", "USD8"},
      {"3 euros", "3 \u20AC"},
      {"\u00A32,5 * 2", "\u00A35"},
      {"-3 + 1", "-2"},
      {" /4 ", "0.25"},
      {"2 \u00B7 3 : 4", "1.5"},
      {"((((1))))", "1"},
      {"12*3", "36"},
      {"1e12 + 1", "1.000000e+12"},
  };
  for (const TCalcCase& c : cases) {
    const TCalcResult result = EvaluateExpression(Utf8ToUtf16(c.expression));
    ASSERT_TRUE(result.ok) << c.expression << ": " << result.error;
    EXPECT_EQ(Utf16ToUtf8(FormatCalcResult(result)), c.shown) << c.expression;
  }
}

struct TCalcErrorCase {
  const char* expression;
  const char* message;
  // Position of the faulty part within the expression. In "4 * total" the word starts at 4 and has
  // 5 characters; a length of 0 marks a place, as with the zero of "3 : 0" at 4.
  std::int32_t start, length;
};

TEST(Calculator, ErrorsNameTheirPart) {
  const TCalcErrorCase cases[] = {
      {"3 : 0", "division by zero", 4, 0},
      {"", "expression expected", 0, 0},
      {"2 +", "expression expected", 0, 3},
      {"(2 + 3", "closing bracket \")\" expected", 0, 6},
      {"4 * total", "invalid number \"total\"", 4, 5},
      {"1.2.3 + 1", "invalid number \"1.2.3\"", 0, 5},
      {"2 3", "invalid number \"2 3\"", 0, 3},
      {"1e5000", "overflow", 0, 6},
  };
  for (const TCalcErrorCase& c : cases) {
    const TCalcResult result = EvaluateExpression(Utf8ToUtf16(c.expression));
    EXPECT_FALSE(result.ok) << c.expression;
    EXPECT_EQ(result.error, c.message) << c.expression;
    EXPECT_EQ(result.errorStart, c.start) << c.expression;
    EXPECT_EQ(result.errorLength, c.length) << c.expression;
  }
  EXPECT_TRUE(EvaluateExpression(u"  ", true).ok) << "an empty piece of a multiple selection is 0";
  // Very deep nesting must end in an ordinary error result instead of exhausting the stack.
  const std::u16string deep = std::u16string(5000, u'(') + u"1" + std::u16string(5000, u')');
  EXPECT_FALSE(EvaluateExpression(deep).ok);
  const std::u16string longWord(100, u'x');
  // A long faulty word is cut to 64 characters plus three dots, so that the message stays
  // readable.
  EXPECT_EQ(EvaluateExpression(longWord).error,
            "invalid number \"" + std::string(64, 'x') + "...\"");
}

class CalculateCommand : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    // The result reaches the application's clipboard as UTF-8 text.
    TCalculatorServices services;
    // The hook reads the member at each call, so a test can switch replacing on between two
    // calculations.
    services.replacesSelection = [this] { return replaces; };
    SetCalculatorServices(std::move(services));
  }
  void TearDown() override {
    SetCalculatorServices({});
    EditingFixture::TearDown();
  }
  std::u16string Clipped() {
    const auto text = clipboard_->Data(kClipUnicodeText);
    // No text on the clipboard reads as an empty string, which the tests use for "nothing was
    // copied".
    return text ? Utf8ToUtf16(*text) : std::u16string();
  }
  bool replaces = false;
  qm::testing::TFakeClipboardScope clipboard_;
  qm::testing::TScriptedUserInterfaceScope ui;
};

TEST_F(CalculateCommand, SumsTheLinesOfTheSelection) {
  P(u"1");
  P(u"2");
  P(u"3");
  Select(doc, {R(0, 0, 2, 1)});
  Calculate(doc);
  EXPECT_EQ(Clipped(), u"6");
  // Copying the sum must leave no undo step; the second half, with replacing on, must leave
  // exactly one.
  EXPECT_TRUE(doc.UndoList.empty());

  replaces = true;
  Select(doc, {R(0, 0, 2, 1)});
  Calculate(doc);
  EXPECT_EQ(PlainText(doc, 0), "6");
  EXPECT_EQ(doc.UndoList.size(), 1u);
}

TEST_F(CalculateCommand, AnErrorSelectsItsPartAndChangesNothing) {
  P(u"10 / 0 + 2");
  Select(doc, {R(0, 0, 0, 10)});
  Calculate(doc);
  EXPECT_TRUE(Clipped().empty());
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "Calculation error: division by zero.");
  // The error is at the zero, offset 5, with length 0, so the caret goes there and no selection
  // remains.
  EXPECT_EQ(ComparePos(doc.Caret, MakePos(0, 5)), 0);
  EXPECT_FALSE(HasSelection(doc));
}

TEST_F(CalculateCommand, DetectsTheLongestExpressionAroundTheCaret) {
  P(u"The total 12\u00B73 units");  // the fixture reads "*" as a note mark
  Select(doc, {R(0, 12, 0, 12)});
  ui->answers = {kResultYes};
  Calculate(doc);
  ASSERT_TRUE(HasSelection(doc));
  // From the caret at 12 the search grows both ways to "12·3", offsets 10 to 14, and stops at the
  // blanks.
  EXPECT_EQ(ComparePos(doc.Selection.Range(0).start, MakePos(0, 10)), 0);
  EXPECT_EQ(ComparePos(doc.Selection.Range(0).end, MakePos(0, 14)), 0);
  EXPECT_TRUE(Clipped().empty()) << "a detected expression is only selected";

  P(u"no numbers here");
  Select(doc, {R(1, 3, 1, 3)});
  ui->answers = {kResultYes};
  Calculate(doc);
  EXPECT_EQ(ui->asked.back().text.rfind("Quilmere could not detect", 0), 0u);
}

}  // namespace
}  // namespace qm::test
