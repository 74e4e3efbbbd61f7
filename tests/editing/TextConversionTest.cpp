#include "editing/TextConversion.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Unicode.h"
#include "editing/EditingTestSupport.h"

namespace qm::test {
namespace {

struct TCaseCase {
  TConvertMode mode;
  const char* text;
  const char* converted;
};

std::string Converted(TConvertMode mode, const std::string& text) {
  std::u16string units = Utf8ToUtf16(text);
  TCaseState state;
  ConvertCase(units, mode, state);
  return Utf16ToUtf8(units);
}

TEST(ConvertCase, ModesKeepTheLengthOfEveryCharacter) {
  const TCaseCase cases[] = {
      {kConvertUpper, "Stra\u00DFe na\u00EFve",
       "STRA\u00DFE NA\u00CFVE"},  // ß has no single capital
      {kConvertLower, "\u0130STANBUL \u01C5", "istanbul \u01C6"},
      {kConvertUpper, "\U00010428\U00010429", "\U00010400\U00010401"},  // surrogate pairs
      {kConvertInvert, "Hello wORLD 42", "hELLO World 42"},
      {kConvertSentence, "THIS IS NASA. IT WORKS!", "This is nasa. It works!"},
      {kConvertSentence, "hello World, NASA rocks. ok? yes", "Hello World, NASA rocks. Ok? Yes"},
      {kConvertSentence, "  (quoted) start", "  (Quoted) start"},
      {kConvertHeading, "the NASA probe is here", "The NASA Probe Is Here"},
      {kConvertHeading, "THE NASA PROBE", "The Nasa Probe"},
      {kConvertHeading, "mIxEd 2nd", "Mixed 2nd"},
  };
  for (const TCaseCase& c : cases) {
    const std::string result = Converted(c.mode, c.text);
    EXPECT_EQ(result, c.converted) << int(c.mode) << " " << c.text;
    EXPECT_EQ(Utf8ToUtf16(result).size(), Utf8ToUtf16(c.text).size()) << c.text;
  }
}

class ConvertTextCommand : public EditingFixture {};

// Tags between the characters stay where they were; the paragraph mark is
// never converted; Undo brings the text back.
TEST_F(ConvertTextCommand, KeepsTagsAndUndoes) {
  TPar& first = doc.Par(0);
  first.AppendText(u"alpha ");
  first.AppendTag(kCharBold, 1);
  first.AppendText(u"beta");
  first.AppendTag(kCharBold, 0);
  first.AppendTag(kTagSpecialChar, kSpecialParMark);
  doc.AppendPar();
  Fill(doc.Par(1), u"gamma");
  doc.Par(1).AppendTag(kTagSpecialChar, kSpecialParMark);
  const std::string before = Dump();
  Select(doc, {R(0, 0, 1, 6)});
  PerformCommand(doc, dcConvertText, nullptr, 0, kConvertUpper, kConvertRestoreSelection);
  EXPECT_EQ(PlainText(doc, 0), "ALPHA BETA");
  EXPECT_EQ(PlainText(doc, 1), "GAMMA");
  EXPECT_NE(Dump().find("\"ALPHA \" {2=1} \"BETA\" {2=0} <par>"), std::string::npos) << Dump();
  EXPECT_TRUE(HasSelection(doc));
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(ConvertTextCommand, WithoutSelectionConvertsTheWordOrSentenceAtTheCaret) {
  P(u"one two. three four");
  Select(doc, {R(0, 5, 0, 5)});
  PerformCommand(doc, dcConvertText, nullptr, 0, kConvertUpper, 0);
  EXPECT_EQ(PlainText(doc, 0), "one TWO. three four");
  Select(doc, {R(0, 12, 0, 12)});
  PerformCommand(doc, dcConvertText, nullptr, 0, kConvertSentence, 0);
  EXPECT_EQ(PlainText(doc, 0), "one TWO. Three four");
}

}  // namespace
}  // namespace qm::test
