// Remembered answers of optional messages: what "OptMsg" holds, how a damaged
// value reads, and the answer given in the user's place.
#include "core/OptionalMessages.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Errors.h"
#include "core/MessageButtons.h"
#include "core/settings/Settings.h"

namespace qm {
namespace {

// Wraps the hex digits in a minimal settings file and reads them through the same path as real
// settings. The section must be open before the answers are read.
TOptionalAnswers ReadValue(const std::string& hex) {
  const auto store = TIniFile::FromBytes("[General]\r\nOptMsg=" + hex + "\r\n");
  store->OpenSection("General");
  TOptionalAnswers answers;
  answers.Read(*store);
  return answers;
}

// Returns the complete file text. With no answers to store even the section header is absent, so
// the result is an empty string.
std::string WrittenValue(const TOptionalAnswers& answers) {
  TIniFile file(u"unused.ini", true);
  file.OpenSection("General");
  answers.Write(file);
  return file.FileBytes();
}

TEST(OptionalMessagesTest, TheTableGivesEachIdItsButtons) {
  EXPECT_EQ(OptionalMessageInfo(0).buttons, kBtnYes | kBtnNo);
  EXPECT_EQ(OptionalMessageInfo(3).buttons, kBtnYes | kBtnNo | kBtnCancel);
  EXPECT_EQ(OptionalMessageInfo(5).buttons, kBtnNo | kBtnIgnore);
  EXPECT_EQ(OptionalMessageInfo(48).buttons, kBtnOK);
  EXPECT_EQ(OptionalMessageInfo(48).text, kTxtFontsUnavailable);
  // Valid ids run from 0 to 48. Both neighbours of that range throw instead of returning an empty
  // entry.
  EXPECT_THROW(OptionalMessageInfo(49), EInternalError);
  EXPECT_THROW(OptionalMessageInfo(-1), EInternalError);
}

TEST(OptionalMessagesTest, StoredValuesReadSafely) {
  // The byte 0x81 is "switched off, answered No"; 0x86 names Ignore.
  struct TCase {
    // Pairs of bytes in hexadecimal, the message id first and then the answer. In the answer byte
    // 0x80 means switched off and the low seven bits are the button index: 0x86 is 0x80 + 6,
    // Ignore.
    const char* value;
    // The id to ask about, which may differ from the one in the value, to show that a pair affects
    // its own message only.
    int id;
    // No value means that the message is still shown, either because nothing was stored or because
    // the stored answer was refused.
    std::optional<TMsgResult> remembered;
    const char* why;
  } const cases[] = {
      {"0081", 0, kResultNo, "a pair of id and answer"},
      {"0581", 5, kResultNo, "No of No/Ignore"},
      {"0586", 5, kResultIgnore, "Ignore of No/Ignore"},
      {"3C81", 0, std::nullopt, "an id above 48 is skipped"},
      {"3182", 49, std::nullopt, "49 is not an optional message"},
      {"008", 0, std::nullopt, "an odd number of digits is no value"},
      {"000081", 0, std::nullopt, "an odd number of bytes is ignored"},
      {"0082", 0, std::nullopt, "OK is not among Yes/No: the message stays on"},
      {"00FF", 0, std::nullopt, "index 127 names no button"},
      {"008A", 0, std::nullopt, "Help answers nothing"},
      {"0581", 0, std::nullopt, "another id is untouched"},
      {"0381", 3, kResultNo, "Yes/No/Cancel answered No"},
      {"0083", 0, std::nullopt, "Cancel is not among Yes/No"},
      {"00810080", 0, kResultNo, "read from the end, so of two pairs for one id the first wins"},
      {"zz81", 0, std::nullopt, "not hexadecimal"},
  };
  for (const TCase& c : cases) {
    const TOptionalAnswers answers = ReadValue(c.value);
    EXPECT_EQ(answers.Remembered(c.id), c.remembered) << c.why;
    // A message is enabled exactly when it has no remembered answer, so a refused byte must not
    // leave it switched off without an answer.
    EXPECT_EQ(answers.Enabled(c.id), !c.remembered.has_value()) << c.why;
  }
}

TEST(OptionalMessagesTest, ReadingAgreesWithTheRecordedExample) {
  // (5, 1) and (60, 2): message 5 gets the byte 1, the pair for 60 is ignored.
  const TOptionalAnswers answers = ReadValue("05013C02");
  // The byte is kept as read, but without 0x80 it does not switch the message off, although its
  // low bits name No.
  EXPECT_EQ(answers.Byte(5), 1);
  EXPECT_TRUE(answers.Enabled(5));
  // 0x3C is 60, past the last id. Asking for its byte gives 0 and does not throw, unlike
  // OptionalMessageInfo.
  EXPECT_EQ(answers.Byte(60), 0);
}

TEST(OptionalMessagesTest, AnswersRoundTripAndNothingIsWrittenWhenNoneIsGiven) {
  TOptionalAnswers answers;
  EXPECT_EQ(WrittenValue(answers), "");
  // The second argument is a button index, not a result: 1 is No and 2 is OK. Message 3 is
  // therefore written as 03 81, and message 48, which is 0x30, as 30 82.
  answers.Remember(3, 1);
  answers.Remember(48, 2);
  EXPECT_EQ(answers.Remembered(3), kResultNo);
  EXPECT_EQ(answers.Remembered(48), kResultOK);
  EXPECT_EQ(WrittenValue(answers), "[General]\r\nOptMsg=03813082");
  EXPECT_EQ(ReadValue("03813082"), answers);
  // Enabling a message forgets its answer, and its pair disappears from the written value.
  answers.Enable(3);
  EXPECT_TRUE(answers.Enabled(3));
  EXPECT_EQ(WrittenValue(answers), "[General]\r\nOptMsg=3082");
}

TEST(OptionalMessagesTest, AButtonAnswersOnlyWhenTheSetShowsIt) {
  EXPECT_EQ(AnswerOfButton(0, kBtnYes | kBtnNo), kResultYes);
  EXPECT_EQ(AnswerOfButton(2, kBtnYes | kBtnNo), std::nullopt);
  // Help is in the set and index 10 is its button, yet it gives no answer because it does not
  // close the question with a choice.
  EXPECT_EQ(AnswerOfButton(10, kBtnHelp), std::nullopt);
  // Every bit is set here, so the refusal comes from the index itself, which lies outside the
  // known buttons on either side.
  EXPECT_EQ(AnswerOfButton(11, 0xFFFF), std::nullopt);
  EXPECT_EQ(AnswerOfButton(-1, 0xFFFF), std::nullopt);
}

}  // namespace
}  // namespace qm
