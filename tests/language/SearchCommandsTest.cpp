// The search commands on small documents with scripted answers: undo
// grouping of Replace All, back references keeping formats, refusals,
// Esc, the selection cap of Find & Select All, scope and format searches.
#include "language/SearchCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "document/DocumentDump.h"
#include "document/StateFlags.h"
#include "editing/EditingTestSupport.h"
#include "layout/SelectionFormats.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

using test::PlainText;
using test::R;

// The scripted user interface and clipboard take the place of the real ones for the length of a
// test. search lives as long as the test, so an option or format set for one call still holds for
// the next unless the test resets it.
class SearchCommandsTest : public test::EditingFixture {
 protected:
  testing::TScriptedUserInterfaceScope ui;
  testing::TFakeClipboardScope clipboard;
  TFindReplace search;

  // An empty range is a caret, and the searches below start from it.
  void Caret(std::int32_t paragraph, std::int32_t offset) {
    test::Select(doc, {R(paragraph, offset, paragraph, offset)});
  }
  std::string Selected() const {
    std::string out;
    for (const TDocRange& r : doc.Selection.Ranges()) {
      out += (out.empty() ? "" : " ") + std::to_string(r.start.paragraph) + ":" +
             std::to_string(r.start.offset) + "-" + std::to_string(r.end.paragraph) + ":" +
             std::to_string(r.end.offset);
    }
    return out;
  }
  // Returns an empty text when nothing was shown, so a missing message fails the comparison
  // instead of reading from an empty list.
  std::string LastMessage() { return ui->asked.empty() ? "" : ui->asked.back().text; }
  std::int32_t ReplaceAll(const char16_t* find, const char16_t* with) {
    search.findWhat = find;
    search.replaceWith = with;
    std::int32_t count = 0;
    // The first flag replaces the matches instead of selecting them. The second is true in the
    // tests that search for or apply formats.
    search.SelectOrReplaceAll(doc, true, false, count);
    return count;
  }
};

TEST_F(SearchCommandsTest, ReplaceAllIsOneUndoStepAndAWrappedPassUndoesWithIt) {
  std::u16string line;
  for (int i = 0; i < 100; ++i) line += u"ab ";
  for (int p = 0; p < 10; ++p) P(line);
  const std::string before = DumpDocument(doc);
  // Starting at paragraph 5 splits the work: the first pass replaces the 500 matches from there to
  // the end, and the second, after the question, the 500 in paragraphs 0 to 4.
  Caret(5, 0);
  // The question comes up inside the call, so its answer must be queued beforehand.
  ui->answers.push_back(kResultYes);  // go on from the start of the document
  EXPECT_EQ(ReplaceAll(u"ab", u"xyz"), 1000);
  EXPECT_EQ(LastMessage(), "Search complete. Replaced 1000 occurrence(s).");
  EXPECT_EQ(PlainText(doc, 0).substr(0, 8), "xyz xyz ");
  // UndoIndex is the index of the last step, with -1 for none, so 1 means two steps. The single
  // Undo below must take back both and reach -1.
  ASSERT_EQ(doc.UndoIndex, 1);  // two passes, linked
  EXPECT_EQ(OperationName(doc.UndoList[0]->Kind), "Find/Replace");
  doc.Undo();
  EXPECT_EQ(doc.UndoIndex, -1);
  EXPECT_EQ(DumpDocument(doc), before);
}

TEST_F(SearchCommandsTest, ReplacingWithTheSameTextStillLeavesAStep) {
  P(u"a b a");
  // The count of 2 also shows that the inserted "a" isn't searched again, which would keep the run
  // from ending.
  EXPECT_EQ(ReplaceAll(u"a", u"a"), 2);
  EXPECT_EQ(doc.UndoIndex, 0);
  EXPECT_EQ(PlainText(doc, 0), "a b a");
}

// Builds "ab" with a bold "a" and a plain "b", then swaps them, so a format that stayed with the
// position and not with the letter would show.
TEST_F(SearchCommandsTest, BackReferencesKeepEachLettersFormat) {
  TPar& par = P(u"");
  par.content.clear();
  par.AppendTag(kCharBold, 1);
  par.AppendText(u"a");
  par.AppendTag(kCharBold, 0);
  par.AppendText(u"b");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  // The content was changed behind the paragraph's back, so the flag that says its formats are
  // resolved must be cleared. The length is set by hand as well: two letters and the paragraph
  // mark make 3.
  par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  par.length = 3;
  search.options.wildcards = true;
  EXPECT_EQ(ReplaceAll(u"(a)(b)", u"\\2\\1"), 1);
  EXPECT_EQ(PlainText(doc, 0), "ba");
  // The format is read for the character before the offset: offset 1 is the plain "b" and offset 2
  // the bold "a".
  EXPECT_EQ(CharFormatAtParOffset(doc, 0, 1)[kCharBold], 0);
  EXPECT_EQ(CharFormatAtParOffset(doc, 0, 2)[kCharBold], 1);

  // "^&" stands for the found text, so "b" becomes "bb". Wildcards are still switched on from the
  // step before.
  EXPECT_EQ(ReplaceAll(u"b", u"^&^&"), 1);
  EXPECT_EQ(PlainText(doc, 0), "bba");
}

TEST_F(SearchCommandsTest, RefusalsAndEsc) {
  P(u"one two one");
  doc.SetFlag(kFlagOpenedReadOnly, true);
  // On a read-only document the run must change no text, count nothing and leave no undo step.
  EXPECT_EQ(ReplaceAll(u"one", u"1"), 0);
  EXPECT_EQ(PlainText(doc, 0), "one two one");
  EXPECT_EQ(doc.UndoIndex, -1);
  doc.SetFlag(kFlagOpenedReadOnly, false);

  // An invalid pattern is named and nothing happens.
  search.options.wildcards = true;
  EXPECT_EQ(ReplaceAll(u"a{2", u"x"), 0);
  EXPECT_EQ(LastMessage(),
            "The \"Find what\" pattern is invalid.\r\rMissing closing bracket \"}\".");
  search.options.wildcards = false;

  // Esc: the run ends without a message; nothing found is not reported.
  struct TEsc final : ISearchResponsiveness {
    // Returning true tells the running search to stop, as Esc would.
    bool KeepResponsive() override { return true; }
  };
  // Setting a handler hands back the one before it. It is kept and put back at the end, because
  // the handler isn't part of the fixture and would otherwise stay in place after this test.
  auto previous = SetSearchResponsiveness(std::make_unique<TEsc>());
  // The text has no "x", so the pattern can't match, yet any of the 300,000 letters is a possible
  // start. That keeps the matcher busy long enough to ask the handler.
  std::u16string longText(300'000, u'a');
  P(longText);
  // Clears the message about the invalid pattern, which would otherwise make the check for silence
  // fail.
  ui->asked.clear();
  search.options.wildcards = true;
  search.findWhat = u"a?@x";
  std::int32_t count = 0;
  EXPECT_FALSE(search.SelectOrReplaceAll(doc, false, false, count));
  EXPECT_TRUE(ui->asked.empty()) << LastMessage();
  SetSearchResponsiveness(std::move(previous));
}

TEST_F(SearchCommandsTest, SelectAllCapsTheSelection) {
  std::u16string line;
  for (int i = 0; i < 1000; ++i) line += u"q ";
  // 40 paragraphs with 1000 matches each give 40,000, more than the 32,767 that can be selected
  // together.
  for (int p = 0; p < 40; ++p) P(line);
  search.findWhat = u"q";
  std::int32_t count = 0;
  search.SelectOrReplaceAll(doc, false, false, count);
  EXPECT_EQ(doc.Selection.Count(), 32767);
  EXPECT_EQ(LastMessage(),
            "Quilmere found too many items. They cannot all be selected together.\rOnly the first "
            "32767 items were actually selected.");
}

TEST_F(SearchCommandsTest, FindNextScopeAndWrapping) {
  P(u"cat dog cat");
  P(u"bird cat");
  // A short selection inside one paragraph is no scope: the whole document
  // is searched.
  test::Select(doc, {R(0, 4, 0, 7)});
  search.findWhat = u"cat";
  // The search goes on behind the selected "dog", so it finds the "cat" at 8 and not the one at 0.
  search.FindNext(doc);
  EXPECT_EQ(Selected(), "0:8-0:11");
  search.FindNext(doc);
  EXPECT_EQ(Selected(), "1:5-1:8");
  // At the end: wrapping is asked; No keeps the selection and reports.
  ui->answers.push_back(kResultNo);
  search.FindNext(doc);
  // Two messages are expected, the question and then the report, so the question is the last but
  // one.
  ASSERT_GE(ui->asked.size(), 2u);
  EXPECT_EQ(ui->asked[ui->asked.size() - 2].text,
            "Quilmere has reached one end of the document.\rWould you like to relaunch searching "
            "from the other end of this document?");
  EXPECT_EQ(LastMessage(), "No (other) instance of the search item could be found.");

  // A selection over two paragraphs is the scope; the rest of the document
  // is offered afterwards.
  ui->asked.clear();
  // The scope runs from inside "dog" to the end of "bird" and holds one "cat", at 0:8. It must
  // outlast the first hit, which replaces the selection: the next call still knows that the "cat"
  // at 1:5 lies outside and asks first. After Yes the search takes up the rest from the document's
  // start, hence 0:0.
  test::Select(doc, {R(0, 5, 1, 4)});
  search.FindNext(doc);
  EXPECT_EQ(Selected(), "0:8-0:11");
  ui->answers.push_back(kResultYes);
  search.FindNext(doc);
  EXPECT_EQ(ui->asked.front().text,
            "Quilmere has finished searching the selection.\rWould you like to search the "
            "remainder of this document?");
  EXPECT_EQ(Selected(), "0:0-0:3");

  // Backwards from the end finds the last one first.
  search.options.backward = true;
  Caret(1, 8);
  // The caret was moved by the test and not by a search, so the mark that the selection is a
  // search's own hit is taken off before the next run.
  doc.Search.selectionBySearch = false;
  search.FindNext(doc);
  EXPECT_EQ(Selected(), "1:5-1:8");
}

TEST_F(SearchCommandsTest, FormatOnlySearchesFindBoldRunsAndStyledParagraphs) {
  TPar& par = P(u"");
  par.content.clear();
  par.AppendText(u"ab");
  par.AppendTag(kCharBold, 1);
  par.AppendText(u"cde");
  par.AppendTag(kCharBold, 0);
  par.AppendText(u"f");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  // "ab", "cde", "f" and the paragraph mark: 2 + 3 + 1 + 1 = 7.
  par.length = 7;
  P(u"plain");
  search.findFormatChecked = true;
  // Empties the character format first, so that bold is the sole condition and no other attribute
  // can rule the run out.
  ClearCharFormat(search.findFormat.font);
  search.findFormat.font[kCharBold] = 1;
  // With no text to look for, the format alone decides, and the bold run "cde" is one match from 2
  // to 5, not three letters.
  search.findWhat = u"";
  std::int32_t count = 0;
  search.SelectOrReplaceAll(doc, false, true, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Selected(), "0:2-0:5");

  // An empty Replace with and a bold replace format bolds the found text.
  search.findFormatChecked = false;
  search.findWhat = u"plain";
  search.replaceWith = u"";
  ClearFindFormat(search.replaceFormat);
  search.replaceFormat.font[kCharBold] = 1;
  search.SelectOrReplaceAll(doc, true, true, count);
  EXPECT_EQ(count, 1);
  // The empty replacement must not delete the word, because a replace format is set.
  EXPECT_EQ(PlainText(doc, 1), "plain");
  EXPECT_EQ(CharFormatAtParOffset(doc, 1, 3)[kCharBold], 1);
}

TEST_F(SearchCommandsTest, AStyleAsTheOnlyConditionSelectsEachParagraphOfThatStyle) {
  doc.Styles.AddDefaultStyles();
  TStyle& style = doc.Styles.AddNewStyle();
  style.name = style.displayName = u"Chapter";
  // A new style is added at the end, so its index is the count less one. Paragraphs store this
  // index, while the search below asks for the style by name.
  const int chapter = doc.Styles.Count() - 1;
  SetAttr(P(u"One").format, kParStyle, chapter);
  P(u"body text");
  SetAttr(P(u"Two").format, kParStyle, chapter);
  Caret(0, 0);
  search.findFormatChecked = true;
  ClearFindFormat(search.findFormat);
  search.findFormat.style = u"Chapter";
  search.findWhat = u"";
  std::int32_t count = 0;
  search.SelectOrReplaceAll(doc, false, true, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Selected(), "0:0-0:4 2:0-2:4");  // each whole paragraph, its mark included

  // A style the document doesn't have finds nothing.
  search.findFormat.style = u"Missing";
  // Clears the 2 from the run before, so it can't be mistaken for a result of this one.
  count = 0;
  search.SelectOrReplaceAll(doc, false, true, count);
  EXPECT_EQ(count, 0);
}

TEST_F(SearchCommandsTest, CaretCInTheReplacementPastesTheClipboard) {
  P(u"a cat sat on a cat");
  P(u"end");
  const std::string before = DumpDocument(doc);
  clipboard->SetData({{std::string(kClipUnicodeText), "dog"}});
  // Starting at the very beginning covers the document in one pass, so no question about wrapping
  // comes up, for which no answer is queued.
  Caret(0, 0);
  EXPECT_EQ(ReplaceAll(u"cat", u"[^c]"), 2);
  EXPECT_EQ(PlainText(doc, 0), "a [dog] sat on a [dog]");

  // Clipboard text of two paragraphs splits the paragraph where it goes.
  doc.Undo();
  // One Undo must restore the whole document, as the second half needs "sat" and the paragraph
  // count as they were.
  EXPECT_EQ(DumpDocument(doc), before);
  clipboard->SetData({{std::string(kClipUnicodeText), "big\nred"}});
  Caret(0, 0);
  // The line break in the clipboard text splits the paragraph at "sat". What stood before it joins
  // "big", and "red" takes the "!" of the replacement and the rest of the old paragraph, so "end"
  // moves to paragraph 2.
  EXPECT_EQ(ReplaceAll(u"sat", u"^c!"), 1);
  EXPECT_EQ(PlainText(doc, 0), "a cat big");  // no space added before it
  EXPECT_EQ(PlainText(doc, 1), "red! on a cat");
  EXPECT_EQ(PlainText(doc, 2), "end");
}

}  // namespace
}  // namespace qm
