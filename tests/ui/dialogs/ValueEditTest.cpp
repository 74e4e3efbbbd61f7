// Value boxes: one table of texts and values both ways, roman numerals held
// against an independent implementation, the warnings, stepping and keys.
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "core/text/Unicode.h"
#include "document/NumberFormats.h"
#include "platform/base/Locale.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/dialogs/ValueText.h"

namespace qm {
namespace {

// Checks text-to-number conversion first as plain functions, then through the edit boxes built on
// it. A value is an integer scaled by the format's digits, so with two digits 1.5 is 150; limits
// and steps use that same scale. The function tests feed ReadValueText and FormatValueText a
// format and compare both directions. The widget tests set text, send keys or step, then look at
// the value, the callbacks and the messages recorded by the scripted user interface. The default
// locale is shared state that the table test switches and sets back to US English.
constexpr platform::Lcid kEnglishUs = 1033, kGerman = 1031;

// One row of the table. A row with `written` set must also hold a value, because the loop
// dereferences it to test the writing direction.
struct TValueCase {
  platform::Lcid locale;
  std::int32_t style;
  std::int32_t digits;
  const char* tail;
  const char* text;
  std::optional<std::int32_t> value;  // none: the text is no number
  bool written;                       // the value is written as this very text
};

TEST(ValueTextTest, TextsAndValuesBothWays) {
  const TValueCase cases[] = {
      {kEnglishUs, 0, 2, "", "1.5", 150, true},
      {kEnglishUs, 0, 2, "", "1", 100, true},
      {kEnglishUs, 0, 2, "", "0.05", 5, true},
      {kEnglishUs, 0, 2, "", "-2.5", -250, true},
      {kEnglishUs, 0, 2, "", "0", 0, true},
      {kEnglishUs, 0, 2, "", "2.567", 256, false},  // cut, not rounded
      {kEnglishUs, 0, 2, "", ".5", 50, false},
      {kEnglishUs, 0, 2, "", "-.5", -50, false},
      {kEnglishUs, 0, 2, "", "1,234", 123, false},  // a comma when the locale's is missing
      {kEnglishUs, 0, 2, "", "+2", 200, false},
      {kEnglishUs, 0, 2, "", "abc", std::nullopt, false},
      {kEnglishUs, 0, 2, "", "", std::nullopt, false},
      {kEnglishUs, 0, 2, "", "1.2.3", std::nullopt, false},
      {kEnglishUs, 0, 2, "", "99999999999", std::nullopt, false},
      {kEnglishUs, 0, 0, "", "42", 42, true},
      {kEnglishUs, 0, 0, "", "2.5", std::nullopt, false},
      {kEnglishUs, 0, 2, " cm", "2.54 cm", 254, true},
      {kEnglishUs, 0, 2, " cm", "2.54cm", 254, false},
      {kEnglishUs, 0, 2, " cm", "2.54  ", 254, false},
      {kEnglishUs, 0, 1, "%", "12.5%", 125, true},
      {kGerman, 0, 2, "", "1,5", 150, true},
      {kGerman, 0, 2, "", "1.5", 150, false},  // the point still reads
      {kGerman, 0, 2, " cm", "-0,25 cm", -25, true},
      {kEnglishUs, 1, 2, "", "XIV", 14, true},
      {kEnglishUs, 1, 2, "", "xiv", 14, false},
      {kEnglishUs, 2, 2, "", "xiv", 14, true},
      {kEnglishUs, 1, 2, "", "IIII", 4, false},  // read leniently
      {kEnglishUs, 1, 2, "", "XIQ", std::nullopt, false},
      {kEnglishUs, 3, 2, "", "C", 3, true},
      {kEnglishUs, 3, 2, "", "AA", 27, true},
      {kEnglishUs, 4, 2, "", "bb", 28, true},
      {kEnglishUs, 3, 2, "", "AB", std::nullopt, false},
      {kEnglishUs, 3, 2, "", "1", std::nullopt, false},
      {kEnglishUs, 9, 2, "", "\u2020\u2020", 6, true},
      {kEnglishUs, 9, 2, "", "*", 1, true},
      {kEnglishUs, 9, 2, "", "\u00A7\u00A7\u00A7", 12, true},
      {kEnglishUs, 9, 2, "", "*\u2020", std::nullopt, false},
      {kEnglishUs, 22, 0, "", "07", 7, true},
  };
  for (const TValueCase& c : cases) {
    // The format carries no locale, so the default must be set before the row is read or written.
    platform::SetUserDefaultLocale(c.locale);
    TValueFormat format;
    format.numberingStyle = c.style;
    format.sepDigits = c.digits;
    format.tail = c.tail;
    EXPECT_EQ(ReadValueText(c.text, format), c.value) << "reading \"" << c.text << "\"";
    if (c.written) {
      EXPECT_EQ(FormatValueText(*c.value, format), c.text) << "writing " << *c.value;
    }
  }
  // The failed checks above don't leave the test, so this is reached even then, and later tests
  // that type "1.5" don't run under the German locale.
  platform::SetUserDefaultLocale(kEnglishUs);
}

TEST(ValueTextTest, ADialogsOwnReadingComesFirst) {
  TValueFormat format;
  // Returning none hands the text on to the ordinary reading: "3" is refused here and still gives
  // 300 at the default two digits.
  format.parseValue = [](std::string_view text) -> std::optional<std::int32_t> {
    if (IsAutoText(text)) return 0;
    return std::nullopt;
  };
  EXPECT_EQ(ReadValueText("auto", format), 0);
  EXPECT_EQ(ReadValueText("3", format), 300);
}

// The roman numerals of 1 to 3999 read and written as the python3-roman
// module does (its canonical forms).
TEST(ValueTextTest, RomanNumeralsAgreeWithAnIndependentImplementation) {
  FILE* pipe = ::popen(
      "/usr/bin/python3 -c 'import roman\n"
      "for n in range(1, 4000): print(roman.toRoman(n))' 2>/dev/null",
      "r");
  std::string out;
  if (pipe) {
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    // A failing exit status, as when the module can't be imported, discards the output, so the
    // test is skipped instead of comparing partial text.
    if (::pclose(pipe) != 0) out.clear();
  }
  if (out.empty()) SKIP_WITHOUT_TOOL() << "python3-roman is not installed";
  std::istringstream lines(out);
  TValueFormat upper, lower;
  upper.numberingStyle = 1;
  lower.numberingStyle = 2;
  std::string numeral;
  // The script prints one numeral per line from 1 up, so the line count is the expected value.
  for (std::int32_t n = 1; std::getline(lines, numeral); ++n) {
    EXPECT_EQ(FormatValueText(n, upper), numeral);
    EXPECT_EQ(ReadValueText(numeral, upper), n) << numeral;
    std::string small = numeral;
    for (char& c : small) c = static_cast<char>(c - 'A' + 'a');
    EXPECT_EQ(FormatValueText(n, lower), small);
    EXPECT_EQ(ReadValueText(small, lower), n) << small;
    // Stops at the first number that disagrees, so one fault doesn't report thousands of failures.
    if (HasFailure()) break;
  }
}

class ValueEditTest : public ::testing::Test {
 protected:
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(ValueEditTest, ARangeMessageWritesTheLimitsLikeValues) {
  TValEdit edit;
  // In hundredths, so the limit is 1.00, which the message writes as "1".
  edit.maximum = 100;
  edit.SetValue(50);
  edit.setText("1.5");  // 150, beyond the range
  // Outside the range, so a value written by GetValue would show.
  std::int32_t value = -1;
  edit.GetValue(value);
  EXPECT_EQ(value, -1) << "an invalid text leaves the caller's value";
  EXPECT_EQ(edit.Value(), 50) << "the last valid value stays";
  EXPECT_FALSE(edit.Validate());
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text, "The number must be between 0 and 1.");
  EXPECT_EQ(ui_->asked[0].kind, TMsgKind::kWarning);
  edit.setText("");
  EXPECT_FALSE(edit.Validate());
  EXPECT_EQ(ui_->asked[1].text, "The specified number is invalid.");
  edit.SetAuto(true);
  EXPECT_TRUE(edit.ValidateAllowAuto());
  EXPECT_FALSE(edit.Validate());
}

TEST_F(ValueEditTest, TypingKeepsTheLastValidValueAndEndsAuto) {
  TValEdit edit;
  int changes = 0;
  edit.onValChange = [&] { ++changes; };
  edit.SetAuto(true);
  EXPECT_TRUE(edit.text().isEmpty());
  EXPECT_EQ(changes, 0) << "Auto clears the text quietly";
  // Each of the four characters counts as one change, including the point, where the text is still
  // "0.".
  QTest::keyClicks(&edit, "0.25");
  EXPECT_FALSE(edit.IsAuto());
  EXPECT_EQ(edit.Value(), 25);
  EXPECT_EQ(changes, 4);
  edit.SetValue(25);
  EXPECT_EQ(changes, 4) << "a value the text already reads changes nothing";
  edit.SetValue(1000);
  EXPECT_EQ(edit.Value(), 25) << "outside the range: ignored";
}

TEST_F(ValueEditTest, StepsCutToTheStepAndKeepWithinTheRange) {
  struct TCase {
    // The sum is cut toward zero to a multiple of the step: 15 + 10 = 25 gives 20, and -15 - 10 =
    // -25 gives -20.
    std::int32_t from, delta, to;
  } const cases[] = {{15, 10, 20}, {15, -10, 0}, {-15, -10, -20}, {95, 10, 100}, {3, -10, 0}};
  for (const TCase& c : cases) {
    TUpDownEdit edit;
    edit.minimum = -100;
    edit.maximum = 100;
    edit.SetValue(c.from);
    // Raised only after the value is set, so the step down from 3 meets a lower limit of 0.
    if (c.from == 3) edit.minimum = 0;
    edit.Step(c.delta);
    EXPECT_EQ(edit.Value(), c.to) << c.from << " by " << c.delta;
  }
  TUpDownEdit edit;
  edit.SetSepDigits(0);
  int steps = 0;
  edit.onAfterStep = [&] { ++steps; };
  edit.setText("+2");
  // 2 + 10 = 12, cut to 10.
  edit.Step(10);
  EXPECT_EQ(edit.text(), "+10") << "a typed plus survives";
  QTest::keyClick(&edit, Qt::Key_PageUp);
  EXPECT_EQ(edit.Value(), 11) << "Page Up: one whole unit";
  // Down takes the large step again: 11 - 10 = 1, cut to 0.
  QTest::keyClick(&edit, Qt::Key_Down);
  EXPECT_EQ(edit.Value(), 0);
  // The direct call and the two keys each report once; setting the text doesn't.
  EXPECT_EQ(steps, 3);
}

}  // namespace
}  // namespace qm
