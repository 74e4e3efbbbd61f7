#include "editing/NoteCommands.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/AttrAccess.h"
#include "core/Styles.h"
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

// A new footnote replaces the selection by its reference; its text gets the
// footnote text style and the caret lands after the mark and one space.
TEST_F(NoteCommands, ANewFootnoteReplacesTheSelectionAndTheCaretGoesToItsText) {
  doc.Styles.AddDefaultStyles();
  P(u"see here now");
  Select(doc, {R(0, 4, 0, 8)});
  const std::string before = Dump();
  TInsertNoteOptions options;
  PerformCommand(doc, dcInsertNote, &options);
  EXPECT_EQ(PlainText(doc, 0), "see \x10 now");
  ASSERT_EQ(doc.StoryLen[kStoryFootnotes], 1);
  const std::int32_t text = doc.StoryStart(kStoryFootnotes);
  EXPECT_EQ(PlainText(doc, text), "\x10 ");
  EXPECT_EQ(doc.Caret.paragraph, text);
  EXPECT_EQ(doc.Caret.offset, 2);
  const int style = GetAttr(doc.Par(text).format, kParStyle);
  EXPECT_EQ(doc.Styles[style].identifier, kStyleFootnoteText);
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);

  // A custom mark and an endnote: the caret goes past the whole mark.
  doc.Selection.SetRange(0, 3, 0, 3);
  doc.Caret = MakePos(0, 3);
  options.mark = u"**";
  options.endnote = true;
  PerformCommand(doc, dcInsertNote, &options);
  const std::int32_t endnote = doc.StoryStart(kStoryEndnotes);
  EXPECT_EQ(PlainText(doc, endnote), "** ");
  EXPECT_EQ(doc.Caret.offset, 3);
}

}  // namespace
}  // namespace qm::test
