// A writing target counts from the document's size when it is set, and is
// marked reached, with its sound, once the amount has been added.
#include "ui/windows/WritingTarget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "editing/Typing.h"
#include "support/ScriptedCommandContext.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/windows/StatusFacts.h"

namespace qm {
namespace {

class WritingTargetTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // 100 paragraphs of 12 four-letter words: 1200 words, 4800 characters
  // without spaces, 5900 with.
  void SetUp() override {
    std::u16string line;
    for (int w = 0; w < 12; ++w) line += w == 0 ? u"word" : u" word";
    doc_ = uitest::NewDocumentOfParagraphs(std::vector<std::u16string>(100, line));
    context_->active = doc_.get();
    context_->documents = {doc_.get()};
  }

  void CountAtIdle() {
    while (!CountStatisticsSlice(*doc_, std::chrono::milliseconds(10))) {
    }
  }

  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> doc_;
};

TEST_F(WritingTargetTest, BaseIsCountedWhenTheTargetOrItsUnitIsNew) {
  // Whatever is selected, the whole document is counted.
  doc_->Selection.SetRange(0, 0, 0, 9);
  struct TStep {
    bool on;
    std::int32_t amount;
    std::int32_t unit;
    std::int32_t target;
    std::int32_t base;
  } const steps[] = {
      {true, 500, kTargetWords, 500, 1200},
      {true, 800, kTargetWords, 800, 1200},  // only the amount: the base stays
      {true, 800, kTargetCharsNoSpaces, 800, 4800},
      {true, 900, kTargetCharsWithSpaces, 900, 5900},
      {false, 900, kTargetCharsWithSpaces, 0, 5900},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.amount * 10 + s.unit);
    SetWritingTarget(*doc_, s.on, s.amount, s.unit);
    EXPECT_EQ(doc_->WritingTarget, s.target);
    EXPECT_EQ(doc_->WritingTargetRelativeTo, s.base);
    EXPECT_EQ(doc_->Selection.Range(0).end.offset, 9);
  }
  // The dialog's next showing on any document starts from the last target.
  EXPECT_EQ(GetConfigMan().Options().general.writingTarget, 900);
  EXPECT_EQ(GetConfigMan().Options().general.writingTargetType, kTargetCharsWithSpaces);
}

TEST_F(WritingTargetTest, ReachingTheAmountMarksTheTargetAndPlaysItsSoundOnce) {
  SetWritingTarget(*doc_, true, 10, kTargetWords);
  CountAtIdle();
  EXPECT_FALSE(NoteWritingTargetProgress(*doc_));
  // Ten words fewer at the base: as if they had been typed since.
  doc_->WritingTargetRelativeTo = 1190;
  EXPECT_TRUE(NoteWritingTargetProgress(*doc_));
  EXPECT_EQ(doc_->WritingTargetRelativeTo, kWritingTargetReached);
  EXPECT_FALSE(NoteWritingTargetProgress(*doc_));
  EXPECT_EQ(context_->sounds, std::vector<std::int32_t>{kSoundWritingTarget});
  // A target set again counts afresh.
  SetWritingTarget(*doc_, true, 10, kTargetWords);
  EXPECT_EQ(doc_->WritingTargetRelativeTo, 1200);
  ForgetStatusCounts(*doc_);
}

TEST_F(WritingTargetTest, ARecountAfterTypingCountsOnlyTheChangedParagraph) {
  SetWritingTarget(*doc_, true, 10, kTargetWords);
  CountAtIdle();
  const std::int64_t first = ParagraphsCountedForStatus(*doc_);
  EXPECT_GE(first, 100);
  doc_->Selection.SetRange(50, 4, 50, 4);
  doc_->Caret = MakePos(50, 4);
  TypeText(*doc_, u" two more", 0);
  doc_->UpdateAfterOperation();
  CountAtIdle();
  ASSERT_NE(DocumentCountsOf(*doc_), nullptr);
  EXPECT_EQ(DocumentCountsOf(*doc_)->words, 1202);
  EXPECT_LT(ParagraphsCountedForStatus(*doc_) - first, 10);
  EXPECT_FALSE(NoteWritingTargetProgress(*doc_));
  // Eight more words reach the ten-word target.
  doc_->Selection.SetRange(0, 0, 0, 0);
  doc_->Caret = MakePos(0, 0);
  TypeText(*doc_, u"one two three four five six seven eight ", 0);
  doc_->UpdateAfterOperation();
  CountAtIdle();
  EXPECT_EQ(DocumentCountsOf(*doc_)->words, 1210);
  EXPECT_TRUE(NoteWritingTargetProgress(*doc_));
}

}  // namespace
}  // namespace qm
