/*
 * Runs the hyphenation pass over a paragraph whose long words fall at line ends, with a scripted
 * user interface in place of the dialogs. A test queues answers, calls Hyphenate and then reads
 * back the words that were offered, the messages, the text and the effect of Undo.
 */
#include "editing/ManualHyphenation.h"

#include <gtest/gtest.h>

#include <string>

#include "core/AttrAccess.h"
#include "editing/EditingTestSupport.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

class ManualHyphenation : public EditingFixture {
 protected:
  // Lines of 60 characters: "wonderful" starts the second line, "marvellous"
  // the third.
  void SetUp() override {
    EditingFixture::SetUp();
    TPar& par = P(u"");
    // Whatever P put into the paragraph is dropped, and the length with it, because the text is
    // built by hand here and the paragraph mark has to come last.
    par.content.clear();
    par.length = 0;
    // Twelve groups of five characters fill the first line's 60 exactly, which pushes the next
    // word to the start of line two.
    Fill(par, u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll ");
    par.AppendText(u"won");
    par.AppendTag(kTagSpecialChar, kSpecialOptionalHyphen);
    Fill(par, u"derful mmmm nnnn oooo pppp qqqq rrrr ssss tttt uuuu vvvv marvellous end");
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
  }
  THyphenationSettings Options() const {
    THyphenationSettings options = doc.Hyphenation;
    options.MaxConsecutiveHyphens = 3;
    return options;
  }
  qm::testing::TScriptedUserInterfaceScope ui;
};

TEST_F(ManualHyphenation, HyphensGoWhereChosenOneUndoEach) {
  const std::string before = Dump();
  // The answer 4 puts the hyphen after "wond"; the second word is skipped, so one hyphen is
  // counted.
  ui->hyphenationAnswers = {4, IUserInterface::kHyphenSkip};
  const THyphenationPass pass = Hyphenate(doc, Options());
  EXPECT_FALSE(pass.cancelled);
  EXPECT_EQ(pass.hyphensPlaced, 1);
  ASSERT_GE(ui->hyphenationWords.size(), 2u);
  EXPECT_EQ(ui->hyphenationWords[0], u"wonderful");
  EXPECT_EQ(ui->hyphenationWords[1], u"marvellous");
  const std::string text = PlainText(doc, 0);
  // The literal is split because the "e" after \x0F is itself a hex digit and would be read as
  // part of the escape.
  EXPECT_NE(text.find("wond\x0F"
                      "erful"),
            std::string::npos)
      << "the old hyphen goes";
  EXPECT_EQ(ui->asked.back().text, "Hyphenation is complete.");
  EXPECT_EQ(doc.Hyphenation.MaxConsecutiveHyphens, 3) << "all four settings are exchanged";

  doc.Undo();
  EXPECT_NE(PlainText(doc, 0).find("won\x0F"
                                   "derful"),
            std::string::npos)
      << "one Undo takes the choice back whole";
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(ManualHyphenation, DoNotHyphenateParagraphsAreCountedAndCancelStops) {
  SetAttr(P(u"kept").format, kParNoHyphenation, 1);
  SetAttr(P(u"kept too").format, kParNoHyphenation, 1);
  // The selection covers just the two exempt paragraphs, hence the 2 in the message.
  Select(doc, {R(1, 0, 2, 2)});
  Hyphenate(doc, Options());
  ASSERT_FALSE(ui->asked.empty());
  EXPECT_EQ(ui->asked.back().text.rfind("Hyphenation is complete.\r\rQuilmere skipped over 2 ", 0),
            0u);

  ui->asked.clear();
  Select(doc, {R(0, 0, 0, 0)});
  // No answers are queued in this test, and the pass comes back cancelled.
  const THyphenationPass pass = Hyphenate(doc, Options());
  EXPECT_TRUE(pass.cancelled);
  EXPECT_TRUE(ui->asked.empty()) << "a cancelled pass ends without a message";
}

}  // namespace
}  // namespace qm::test
