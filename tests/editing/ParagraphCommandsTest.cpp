/*
 * Exercises the commands that join, split, sort and move whole paragraphs. Each test builds a
 * small document, runs one command through PerformCommand and compares the paragraph texts. Most
 * then undo and compare a dump with the one taken before. The scripted user interface records
 * messages and progress, so the tests can also tell when a command should stay silent.
 */
#include "editing/ParagraphCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/EditingTestSupport.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

class ParagraphCommands : public EditingFixture {
 protected:
  void Pars(const std::vector<std::u16string>& texts) {
    for (const auto& text : texts) P(text);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (std::int32_t p = 0; p < doc.ParCount(); ++p) texts.push_back(PlainText(doc, p));
    return texts;
  }
  qm::testing::TScriptedUserInterfaceScope ui;
};

struct TJoinCase {
  const char* name;
  std::vector<std::u16string> pars;
  std::vector<std::string> joined;
};

class JoinPars : public ParagraphCommands, public ::testing::WithParamInterface<TJoinCase> {};

TEST_P(JoinPars, SkipsJointsThatTouchABlankParagraph) {
  const TJoinCase& c = GetParam();
  Pars(c.pars);
  const std::string before = Dump();
  // The last argument is the index of the last paragraph to work on, so the whole document is
  // covered.
  PerformCommand(doc, dcJoinPars, nullptr, doc.ParCount() - 1);
  EXPECT_EQ(Texts(), c.joined);
  // An unchanged paragraph count means that nothing was joined, and then no undo step may be left:
  // "BlankMiddle" keeps 3 of 3 and expects none, "Three" goes from 3 to 1 and expects one.
  ASSERT_EQ(doc.UndoList.size(), c.joined.size() == c.pars.size() ? 0u : 1u);
  if (!doc.UndoList.empty()) {
    doc.Undo();
    EXPECT_EQ(Dump(), before);
  }
}

// In "EmptyMiddle" the two joints around the empty paragraph are skipped and the other two are
// made, so five paragraphs become three. A joint gets one space unless the text before it already
// ends with one.
const TJoinCase kJoinCases[] = {
    {"Three", {u"one", u"two", u"three"}, {"one two three"}},
    {"BlankMiddle", {u"one", u" \t", u"three"}, {"one", " \t", "three"}},
    {"EmptyMiddle", {u"one", u"two", u"", u"four", u"five"}, {"one two", "", "four five"}},
    {"SpaceAlreadyThere", {u"ends with space ", u"next"}, {"ends with space next"}},
    // Joints go in rounds: those skipped in the first come back in the next.
    {"ManyInRounds",
     {u"a.", u"b", u"(c", u"d)", u"e", u"", u"f", u"g", u"h"},
     {"a. b (c d) e", "", "f g h"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, JoinPars, ::testing::ValuesIn(kJoinCases),
                         [](const auto& param) { return std::string(param.param.name); });

class JoinProgress : public ParagraphCommands, public ::testing::WithParamInterface<int> {};

TEST_P(JoinProgress, ShowsOnlyForMoreThanFiftyJoints) {
  const int joints = GetParam();
  // The loop includes its upper bound because n joints need n + 1 paragraphs.
  for (int i = 0; i <= joints; ++i) P(u"w");
  std::int64_t maximum = -1;
  ui->progressStart = [&](const std::string& caption, std::int64_t max) {
    EXPECT_EQ(caption, "Performing join paragraphs ...");
    maximum = max;
  };
  PerformCommand(doc, dcJoinPars, nullptr, joints);
  EXPECT_EQ(doc.ParCount(), 1);
  // The value -1 survives only if progress never starts. 50 joints are still within the limit and
  // show nothing; 60 announce a maximum of 66.
  EXPECT_EQ(maximum, joints == 60 ? 66 : -1);
}
INSTANTIATE_TEST_SUITE_P(Joints, JoinProgress, ::testing::Values(50, 60));

TEST_F(ParagraphCommands, SplitMakesAParagraphOfEachLine) {
  std::u16string text;
  // Forty words of five characters plus "end" make 203 characters. Twelve words fill a line of 60,
  // so the text takes four lines, and with "short" the document ends up with five paragraphs.
  for (int i = 0; i < 40; ++i) text += u"word ";
  text += u"end";
  P(u"short");
  P(text);
  const std::string before = Dump();
  PerformCommand(doc, dcSplitPars, nullptr, 1);
  ASSERT_EQ(doc.ParCount(), 5) << "four lines of 60 characters";
  std::string joined;
  for (std::int32_t p = 1; p < doc.ParCount(); ++p) joined += PlainText(doc, p);
  // Joining the pieces without a separator must give the text back, so the space at each line's
  // end has to stay with its line.
  EXPECT_EQ(joined, Utf16ToUtf8(text));
  EXPECT_EQ(PlainText(doc, 0), "short");
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(ParagraphCommands, SortKeepsEachTableCellToItself) {
  Pars({u"pear", u"apple"});
  Row({u"zeta", u"beta"});
  P(u"fig");
  const std::int32_t last = doc.ParCount() - 1;
  PerformCommand(doc, dcSortPars, nullptr, last, 0);
  const std::vector<std::string> texts = Texts();
  EXPECT_EQ(texts[0], "apple");
  EXPECT_EQ(texts[1], "pear");
  // "zeta" stays ahead of "beta" because each is alone in its cell; only "pear" and "apple" share
  // a stretch that can be reordered.
  EXPECT_EQ(texts[2], "zeta");
  EXPECT_EQ(texts[3], "beta");
  EXPECT_EQ(texts.back(), "fig");
}

struct TMoveCase {
  const char* name;
  std::vector<TDocRange> selection;
  int direction;
  std::vector<std::string> after;
  const char* refusal;  // the first words of the information box, or none
};

TEST_F(ParagraphCommands, MoveUpAndDownWithTheirRefusals) {
  const TMoveCase cases[] = {
      {"second up", {R(1, 1, 1, 1)}, -1, {"b", "a", "c", "d"}, nullptr},
      {"two down", {R(1, 0, 2, 1)}, 1, {"a", "d", "b", "c"}, nullptr},
      {"first up", {R(0, 0, 0, 0)}, -1, {"a", "b", "c", "d"}, nullptr},
      {"last down", {R(3, 0, 3, 0)}, 1, {"a", "b", "c", "d"}, nullptr},
      {"two fragments",
       {R(0, 0, 0, 1), R(2, 0, 2, 1)},
       1,
       {"a", "b", "c", "d"},
       "Currently, a number of non-contiguous"},
  };
  Pars({u"a", u"b", u"c", u"d"});
  const std::string before = Dump();
  for (const TMoveCase& c : cases) {
    ui->asked.clear();
    Select(doc, c.selection);
    // The direction travels inside the pointer argument; widening it to intptr_t first gives the
    // cast a value of pointer size, which also keeps -1 intact.
    PerformCommand(doc, dcMovePars, reinterpret_cast<void*>(std::intptr_t{c.direction}));
    EXPECT_EQ(Texts(), c.after) << c.name;
    if (c.refusal) {
      ASSERT_EQ(ui->asked.size(), 1u) << c.name;
      EXPECT_EQ(ui->asked[0].text.rfind(c.refusal, 0), 0u) << c.name;
    } else {
      EXPECT_TRUE(ui->asked.empty()) << c.name;
    }
    // Only a case that moved something has a step to undo. Undoing it restores the starting order
    // that the next case expects.
    if (c.after != std::vector<std::string>{"a", "b", "c", "d"}) {
      doc.Undo();
      EXPECT_EQ(Dump(), before) << c.name;
    }
  }
  EXPECT_EQ(doc.UndoIndex, -1) << "refusals leave no step";
}

}  // namespace
}  // namespace qm::test
