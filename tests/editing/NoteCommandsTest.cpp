#include "editing/NoteCommands.h"

#include <gtest/gtest.h>

#include <vector>

#include "editing/EditingTestSupport.h"

namespace qm::test {
namespace {

class NoteCommands : public EditingFixture {};

// An endnote's text goes to the footnote story (and back on Undo); the
// notes stay in the order of their references.
TEST_F(NoteCommands, ConvertedNotesMoveToTheOtherStory) {
  const TNote first = Note(u"one");
  const TNote second = Note(u"two", true);
  const TNote third = Note(u"three");
  P(u"a" + RefMarks(first) + u"b" + RefMarks(second) + u"c" + RefMarks(third) + u"d");
  const std::string before = Dump();
  ASSERT_EQ(Shown(), "a[0*]0b[2*]2c[4*]4d¶|[1one¶]1|[5three¶]5|[3two¶]3");

  std::vector<TField*> notes{second.text};
  PerformCommand(doc, dcConvertNotes, &notes);
  EXPECT_EQ(Shown(), "a[0*]0b[2*]2c[4*]4d¶|[1one¶]1|[3two¶]3|[5three¶]5");
  EXPECT_EQ(second.text->noteKind, kFootnote);
  EXPECT_EQ(doc.StoryLen[kStoryFootnotes], 3);
  EXPECT_EQ(doc.StoryLen[kStoryEndnotes], 0);
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);

  notes = {first.text, third.text};
  PerformCommand(doc, dcConvertNotes, &notes);
  EXPECT_EQ(Shown(), "a[0*]0b[2*]2c[4*]4d¶|[1one¶]1|[3two¶]3|[5three¶]5");
  EXPECT_EQ(doc.StoryLen[kStoryEndnotes], 3);
}

}  // namespace
}  // namespace qm::test
