/*
 * Drives copying and pasting end to end: tests build small documents, copy a selection or put
 * formats on a fake clipboard, paste at a caret, and compare the resulting text, formats, lists
 * and shapes with expected values. The clipboard manager and its options are shared between tests,
 * so the fixture resets the options before each one and trims the history after it. Many tests
 * dump the document before the paste and compare again after a single Undo, which both checks the
 * undo and restores the document for the next case. Later tests cover the clip bank, which
 * collects fragments in a document of its own and saves them to a file.
 */
#include "editing/CopyAndPaste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Files.h"
#include "core/Fonts.h"
#include "core/pictures/Png.h"
#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"
#include "document/Operations.h"
#include "document/Shapes.h"
#include "editing/ClipboardManager.h"
#include "editing/ClippyBank.h"
#include "editing/EditingTestSupport.h"
#include "formats/Open.h"
#include "layout/LineBreaking.h"
#include "support/ExternalTools.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TempHome.h"

namespace qm::test {
namespace {

const std::string kText(kClipUnicodeText);

// No pixel is painted, as the tests look only at the dimensions or at the bytes as a whole. The
// PNG comes back as a string because clipboard entries are given as strings of bytes.
std::string PngOfSize(std::int32_t width, std::int32_t height) {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Create(width, height, 24));
  const std::vector<std::uint8_t> png = SavePng(bitmap);
  return std::string(png.begin(), png.end());
}

// Fixture for tests that go through the clipboard. The two members are built before SetUp and
// destroyed after TearDown, so the fake clipboard and the folder exist for the whole life of a
// test, including the trimming of the history.
class CopyAndPaste : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    SetTempFolder(Utf8ToUtf16(temp_.Path().string()));
    // The manager outlives a single test and many tests change its options, such as smart spacing
    // or the formats left out. Without this reset a test's result would depend on which one ran
    // before it.
    ClipboardManager().Options = TClipboardOptions{};
  }
  void TearDown() override {
    ClipboardManager().TrimHistory(0);
    SetTempFolder(u"");
    EditingFixture::TearDown();
  }

  // Pastes from the clipboard at the current selection. A null request means an ordinary paste;
  // tests that need another source or command build a TPasteRequest and call PerformCommand
  // themselves.
  void PasteHere() { PerformCommand(doc, dcPaste, nullptr); }

  // Copies the ranges of another document through the clipboard.
  void CopyFrom(TDoc& source, const std::vector<TDocRange>& ranges) {
    Select(source, ranges);
    // ASSERT_TRUE leaves the function with a plain return, so this helper has to stay void.
    ASSERT_TRUE(ClipboardManager().CopyFromDoc(source));
  }

  testing::TTempFolder temp_;
  testing::TFakeClipboardScope clipboard_;
};

// Whole words copied by us, or any text from another program, are pasted
// with smart spacing; a copy of part of a word is not.
TEST_F(CopyAndPaste, SmartSpacingFollowsTheOwnDataMarker) {
  struct TCase {
    std::vector<TClipFormat> clipboard;
    std::string expected;
  };
  // Position 7 lies between "quick" and the blank after it. Smart spacing adds one blank in front
  // of "brown" and uses the existing one behind it; without it the word sticks to "quick". The
  // first two cases differ only in the marker: absent and 0 give the same result.
  const std::vector<TCase> cases = {
      {{{kText, "brown"}}, "a quick brown fox"},
      {{{kText, "brown"}, {std::string(kClipOwnData), OwnDataBytes(0)}}, "a quick brown fox"},
      {{{kText, "brown"}, {std::string(kClipOwnData), OwnDataBytes(kOwnDataNotWholeWords)}},
       "a quickbrown fox"},
  };
  P(u"a quick fox");
  const std::string before = Dump();
  for (const TCase& test : cases) {
    clipboard_->SetData(test.clipboard);
    Select(doc, {R(0, 7, 0, 7)});
    PasteHere();
    EXPECT_EQ(PlainText(doc, 0), test.expected);
    // Undo brings back the starting text, so position 7 means the same place in the next case.
    doc.Undo();
    EXPECT_EQ(Dump(), before);
  }
}

TEST_F(CopyAndPaste, AWordCopiedAsRtfIsPastedWithItsFormatAndSpacing) {
  // The paragraph is put together by hand: text, formatting tags and, last, the paragraph mark as
  // a special character. The formatting tags take up no positions, so "brown" runs from 4 to 9
  // although a bold tag stands in front of it.
  TDoc source(false);
  TPar& par = *source.Pars.front();
  par.AppendText(u"the ");
  par.AppendTag(kCharBold, 1);
  par.AppendText(u"brown");
  par.AppendTag(kCharBold, 0);
  par.AppendText(u" dog");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  CopyFrom(source, {R(0, 4, 0, 9)});
  // The vectors are compared in order, so this fixes the sequence in which the formats are offered
  // as well as the set of them.
  EXPECT_EQ(clipboard_->Formats(),
            (std::vector<std::string>{std::string(kClipRtf), std::string(kClipHtml), kText,
                                      std::string(kClipOwnData)}));
  // 4 to 9 is exactly one word, so the marker carries no "not whole words" bit and the paste below
  // gets smart spacing.
  EXPECT_EQ(OwnDataValue(*clipboard_), 0);

  P(u"a quick fox");
  Select(doc, {R(0, 7, 0, 7)});
  PasteHere();
  EXPECT_EQ(PlainText(doc, 0), "a quick brown fox");
  // In "a quick brown fox" position 9 is the "r" of "brown" and 14 is the "f" of "fox": the bold
  // must arrive with the word and must end with it.
  EXPECT_EQ(CharFormatAt(doc.Par(0), 9)[kCharBold], 1);
  // Compared with 1 and not with 0, so that an attribute that is not set at all passes as well as
  // one set to 0.
  EXPECT_NE(CharFormatAt(doc.Par(0), 14)[kCharBold], 1);
}

TEST_F(CopyAndPaste, OwnDataTellsWholeWordsFromPartsAndFragments) {
  P(u"alpha beta gamma");
  struct TCase {
    std::vector<TDocRange> selection;
    std::uint16_t value;
  };
  // "beta" fills 6 to 10, so starting at 7 copies only "eta". In the last case both ranges are
  // whole words, yet a selection of several fragments still counts as not whole words.
  const std::vector<TCase> cases = {
      {{R(0, 6, 0, 10)}, 0},
      {{R(0, 7, 0, 10)}, kOwnDataNotWholeWords},
      {{R(0, 0, 0, 5), R(0, 11, 0, 16)}, kOwnDataNotWholeWords},
  };
  for (const TCase& test : cases) {
    Select(doc, test.selection);
    EXPECT_EQ(OwnDataOfSelection(doc), test.value);
  }
}

TEST_F(CopyAndPaste, TwoFragmentsCopyAsTwoParagraphs) {
  P(u"alpha beta gamma");
  Select(doc, {R(0, 0, 0, 5), R(0, 11, 0, 16)});
  ASSERT_TRUE(ClipboardManager().CopyFromDoc(doc));
  std::string text = *clipboard_->Data(kText);
  // Dropping the carriage returns lets the check hold for either style of line end.
  std::erase(text, '\r');
  EXPECT_EQ(text, "alpha\ngamma");
  // Adds an empty paragraph 1 as the target, so that the pasted "alpha" and "gamma" can be read
  // back as paragraphs 1 and 2 without any other text in them.
  P(u"");
  Select(doc, {R(1, 0, 1, 0)});
  PasteHere();
  EXPECT_EQ(PlainText(doc, 1), "alpha");
  EXPECT_EQ(PlainText(doc, 2), "gamma");
}

TEST_F(CopyAndPaste, APictureCopiesAsRtfAndPngWithoutText) {
  // The "#" stands for a picture: it leaves a shape in doc.Shapes, and the picture data is
  // attached to that shape next.
  P(u"#");
  const std::string png = PngOfSize(4, 3);
  ASSERT_TRUE(doc.Shapes.back()->graphic.AttachData(
      kGraphicPng, std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size())));
  // 4 by 3 pixels at 15 twips a pixel, the scale that a pasted bitmap also gets.
  doc.Shapes.back()->props.naturalWidth = 60;
  doc.Shapes.back()->props.naturalHeight = 45;
  Select(doc, {R(0, 0, 0, 1)});
  ASSERT_TRUE(ClipboardManager().CopyFromDoc(doc));
  EXPECT_TRUE(clipboard_->HasFormat(kClipRtf));
  // The clipboard must hold the very bytes that were attached to the shape.
  EXPECT_EQ(clipboard_->Data(kClipPng), png);
  EXPECT_FALSE(clipboard_->HasFormat(kText));
  // Only this bit is looked at, so other bits in the marker do not matter here.
  EXPECT_EQ(OwnDataValue(*clipboard_) & kOwnDataNotWholeWords, kOwnDataNotWholeWords);
}

// An unchecked entry of "Copy to clipboard as:" leaves its format out.
TEST_F(CopyAndPaste, UncheckedCopyFormatsAreLeftOut) {
  struct TCase {
    std::uint32_t formatsOff;
    bool rtf, text;
  };
  // Each bit takes out its own format and leaves the other in place; with no bit set both are
  // offered.
  const TCase cases[] = {{0, true, true}, {kCopyRtfOff, false, true}, {kCopyTextOff, true, false}};
  P(u"word");
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.formatsOff);
    ClipboardManager().Options.formatsOff = test.formatsOff;
    Select(doc, {R(0, 0, 0, 4)});
    ASSERT_TRUE(ClipboardManager().CopyFromDoc(doc));
    EXPECT_EQ(clipboard_->HasFormat(kClipRtf), test.rtf);
    EXPECT_EQ(clipboard_->HasFormat(kText), test.text);
  }
}

// The desktop's text/html carries the bare page both ways: a copy offers
// ours with its fragment comments, and a page from another program is
// pasted with its formatting.
TEST_F(CopyAndPaste, HtmlIsOfferedAsABarePageAndPastedWithItsFormatting) {
  P(u"word");
  Select(doc, {R(0, 0, 0, 4)});
  ASSERT_TRUE(ClipboardManager().CopyFromDoc(doc));
  const std::optional<std::string> page = clipboard_->Data(kClipHtml);
  ASSERT_TRUE(page);
  // rfind with start 0 can match only at the very beginning, so this is a "starts with" test:
  // nothing may stand in front of the page.
  EXPECT_EQ(page->rfind("<html>", 0), 0u);
  EXPECT_NE(page->find("<!--StartFragment-->\r\n\r\n<p>word</p>"), std::string::npos);

  // The last paragraph of the page joins the text at the caret. With no marker from our own copy
  // smart spacing applies, so "three" and "word" come out as "three word".
  clipboard_->SetData({{std::string(kClipHtml), "<p>one <b>two</b></p><p>three</p>"}});
  Select(doc, {R(0, 0, 0, 0)});
  PasteHere();
  EXPECT_EQ(PlainText(doc, 0), "one two");
  EXPECT_EQ(PlainText(doc, 1), "three word");
}

TEST_F(CopyAndPaste, ABitmapPastesAtFifteenTwipsAPixel) {
  // Text is offered beside the picture to show that the picture wins. The expected size is 200 *
  // 15 = 3000 by 100 * 15 = 1500 twips.
  clipboard_->SetData({{std::string(kClipPng), PngOfSize(200, 100)}, {kText, "ignored"}});
  P(u"ab");
  Select(doc, {R(0, 1, 0, 1)});
  PasteHere();
  EXPECT_EQ(Show(0), "a#b¶");
  ASSERT_EQ(doc.Shapes.size(), 1u);
  EXPECT_EQ(doc.Shapes[0]->props.naturalWidth, 3000);
  EXPECT_EQ(doc.Shapes[0]->props.naturalHeight, 1500);
  doc.Undo();
  EXPECT_EQ(Show(0), "ab¶");
}

// A picture wider than the text area is shrunk to it, proportions kept,
// unless the option to adjust inserted pictures is off.
TEST_F(CopyAndPaste, APictureWiderThanTheTextAreaIsShrunkToIt) {
  P(u"ab");
  std::int32_t width = 0;
  std::int32_t height = 0;
  CaretTextAreaSize(doc, width, height);
  // The picture is 1000 pixels wide, which makes 15000 twips. The text area has to be narrower
  // than that, or there would be nothing to shrink.
  ASSERT_LT(width, 15000);
  for (const bool fit : {true, false}) {
    SCOPED_TRACE(fit);
    ClipboardManager().Options.fitPictures = fit;
    clipboard_->SetData({{std::string(kClipPng), PngOfSize(1000, 200)}});
    Select(doc, {R(0, 1, 0, 1)});
    PasteHere();
    ASSERT_EQ(doc.Shapes.size(), 1u);
    const TShapeProps& props = doc.Shapes[0]->props;
    // Shrinking leaves the natural size alone and changes only the scale, in percent.
    EXPECT_EQ(props.naturalWidth, 15000);
    EXPECT_EQ(props.scaleX, props.scaleY);
    if (fit) {
      // Together these two checks ask for the largest whole percentage that fits. For a text area
      // of 9000 twips that is 60: 15000 * 60 / 100 = 9000 fits, while 61 gives 9150.
      EXPECT_LE(props.naturalWidth * props.scaleX / 100, width);
      EXPECT_GT(props.naturalWidth * (props.scaleX + 1) / 100, width);
    } else {
      EXPECT_EQ(props.scaleX, 100);
    }
    doc.Undo();
  }
}

// Files open as documents; a picture offered beside files that stayed
// closed is pasted instead.
TEST_F(CopyAndPaste, DroppedFilesOpenAndAPictureBesideUnopenedFilesIsPasted) {
  std::vector<std::u16string> seen;
  bool opens = true;
  // The handler records the files it is given and answers with "opens", captured by reference, so
  // the test can change the answer between the two pastes.
  ClipboardManager().Options.openDroppedFiles = [&](const std::vector<std::u16string>& files) {
    seen = files;
    return opens;
  };
  // Of the three lines only the file entry may reach the handler: the comment and the web address
  // are passed over, and "%20" in the path is decoded to a blank.
  const std::string list = "# comment\r\nfile:///tmp/a%20b.rtf\r\nhttp://example.org/x\r\n";
  clipboard_->SetData(
      {{std::string(kClipFileList), list}, {std::string(kClipPng), PngOfSize(2, 2)}});
  P(u"ab");
  Select(doc, {R(0, 1, 0, 1)});
  PasteHere();
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"/tmp/a b.rtf"}));
  EXPECT_EQ(Show(0), "ab¶");
  // The caret needs no new Select: the first paste handed the file to the handler and put nothing
  // into the document, so it still stands between "a" and "b".
  opens = false;
  PasteHere();
  EXPECT_EQ(Show(0), "a#b¶");
}

TEST_F(CopyAndPaste, UnreadableRtfFallsBackToTheTextAndNothingPasteableChangesNothing) {
  P(u"x");
  const std::string before = Dump();
  // The text comes without our marker, so it is pasted with smart spacing and a blank is added
  // before "x".
  clipboard_->SetData({{std::string(kClipRtf), "not rtf"}, {kText, "plain"}});
  Select(doc, {R(0, 0, 0, 0)});
  PasteHere();
  EXPECT_EQ(PlainText(doc, 0), "plain x");
  doc.Undo();
  clipboard_->SetData({{"application/x-other", "bytes"}});
  // Runs after the Undo, so the dump has to equal the one taken at the start: a clipboard with
  // only an unknown format must not alter the document.
  PasteHere();
  EXPECT_EQ(Dump(), before);
}

TEST_F(CopyAndPaste, PasteAsEnvironmentTakesOnlyTheText) {
  TDoc source(false);
  TPar& par = *source.Pars.front();
  par.AppendTag(kCharItalic, 1);
  par.AppendText(u"slanted");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  CopyFrom(source, {R(0, 0, 0, 7)});
  // Puts back the RTF alone, read out before the clipboard is replaced. With no plain text on
  // offer the words have to be taken from the RTF, and its italic left behind.
  clipboard_->SetData({{std::string(kClipRtf), *clipboard_->Data(kClipRtf)}});
  P(u"x");
  Select(doc, {R(0, 0, 0, 0)});
  TPasteRequest request;
  request.command = kPasteAsEnvironment;
  PerformCommand(doc, dcPaste, &request);
  EXPECT_EQ(PlainText(doc, 0), "slanted x");
  EXPECT_NE(CharFormatAt(doc.Par(0), 1)[kCharItalic], 1);
}

// A symbol takes the font it was chosen in; in a symbol font it stands in a
// SYMBOL field naming the font's own code. It is a step of its own kind, and
// one Undo takes it all back.
TEST_F(CopyAndPaste, ASymbolKeepsItsFontAndASymbolFontMakesASymbolField) {
  struct TCase {
    char32_t character;
    std::u16string font;
    std::u16string fieldCode;  // empty: no field
  };
  // With no font given the character takes the font of the text around it. The symbol font's
  // characters sit at U+F000 plus their own code, so U+F0B7 gives 0xB7 = 183 in the field.
  const TCase cases[] = {
      {U'\u00e9', u"", u""},
      {U'\u00e9', u"Serif Test Face", u""},
      {U'\uf0b7', u"Symbol", u"SYMBOL 183 \\f \"Symbol\" \\u"},
  };
  P(u"ab");
  const std::string before = Dump();
  for (const TCase& test : cases) {
    SCOPED_TRACE(Utf16ToUtf8(test.font));
    const TFontRef typed = CharFormatAt(doc.Par(0), 0)[kCharFont];
    Select(doc, {R(0, 1, 0, 1)});
    InsertSymbol(doc, test.character, test.font);
    TPar& par = doc.Par(0);
    // Formats are resolved after the insertion and before any of them is read.
    par.ResolveFormats();
    const TFontRef expected = test.font.empty() ? typed : FindOrAddFont(test.font).ref;
    const TParText text = par.GetText();
    // The character is searched for because its position differs: in the field case other content
    // stands in front of it. The cast to one UTF-16 unit is enough since the cases all lie below
    // U+10000.
    const auto at = text.View().find(static_cast<char16_t>(test.character));
    ASSERT_NE(at, std::u16string_view::npos);
    EXPECT_EQ(CharFormatAt(par, static_cast<std::int32_t>(at))[kCharFont], expected);
    const TField* symbol = nullptr;
    // Looks through all fields of the document. Each case is undone before the next, so a symbol
    // field found here comes from the current insertion.
    for (const auto& field : doc.Fields)
      if (field->kind == kFieldField && field->fieldType == kFieldTypeSymbol) symbol = field.get();
    // The insertion has to be the last entry of the undo list, under its own name and not as a
    // paste.
    EXPECT_EQ(OperationName(doc.UndoList.back()->Kind), "insert symbol");
    if (test.fieldCode.empty()) {
      EXPECT_EQ(symbol, nullptr);
    } else {
      ASSERT_NE(symbol, nullptr);
      EXPECT_EQ(Utf16ToUtf8(symbol->text), Utf16ToUtf8(test.fieldCode));
    }
    doc.Undo();
    EXPECT_EQ(Dump(), before);
  }
}

// Whole paragraphs copied keep their marks: pasted at the start of another
// paragraph they stand as paragraphs of their own before it.
TEST_F(CopyAndPaste, WholeParagraphsKeepTheirMarks) {
  struct TCase {
    TDocRange copied;
    std::string expected;
  };
  // A range that ends at position 0 of a later paragraph takes in the mark of the one before it.
  // Ending at 5 stops short of the mark of "alpha", so that text runs into "target".
  const TCase cases[] = {
      {R(0, 0, 1, 0), "alpha¶|target¶"},
      {R(0, 0, 2, 0), "alpha¶|beta¶|target¶"},
      {R(0, 0, 0, 5), "alphatarget¶"},
      {R(0, 2, 1, 0), "pha¶|target¶"},
  };
  TDoc source(false);
  source.Pars.front()->AppendText(u"alpha");
  source.Pars.front()->AppendTag(kTagSpecialChar, kSpecialParMark);
  source.AppendPar().AppendText(u"beta");
  source.Par(1).AppendTag(kTagSpecialChar, kSpecialParMark);
  source.AppendPar().AppendText(u"gamma");
  source.Par(2).AppendTag(kTagSpecialChar, kSpecialParMark);
  // With smart spacing on, a blank could be put between "alpha" and "target" and blur what the
  // case is about.
  ClipboardManager().Options.smartCutAndPaste = false;
  P(u"target");
  const std::string before = Dump();
  for (const TCase& test : cases) {
    CopyFrom(source, {test.copied});
    Select(doc, {R(0, 0, 0, 0)});
    PasteHere();
    EXPECT_EQ(Shown(), test.expected);
    doc.Undo();
    EXPECT_EQ(Dump(), before);
  }
}

// A pasted list item continues an identical list next to it: a bullet list
// wherever it stands in the story, a numbered one only close by. One Undo
// takes the paste back with the list definition it brought.
TEST_F(CopyAndPaste, PastedListItemsContinueAnAdjacentIdenticalList) {
  struct TCase {
    bool bullets;
    std::int32_t pasteAt;  // paragraph
    bool joined;
  };
  // The list items are paragraphs 0 and 1, and 13 plain ones follow as 2 to 14. Pasting at 2 is
  // right below the list; pasting at 14 leaves 12 plain paragraphs in between, too far for a
  // numbered list but not for bullets.
  const TCase cases[] = {
      {false, 2, true},
      {false, 14, false},
      {true, 14, true},
  };
  doc.Styles.AddDefaultStyles();
  doc.ListDefs.push_back(NewAutoList());
  TAutoList& list = *doc.ListDefs.back();
  list.flags |= kListSingleLevel;
  // The level's indents differ from the 500 and -250 set on the paragraphs below, so the check
  // after the paste can tell whether the item kept the paragraph's indent or fell back to the
  // level's 360.
  SetAttr(list.Level(0).parFormat, kParLeftIndent, 360);
  SetAttr(list.Level(0).parFormat, kParFirstIndent, -360);
  for (const char16_t* text : {u"one", u"two"}) {
    TParFormat& format = P(text).format;
    SetAttr(format, kParList, static_cast<std::int32_t>(list.Ref()));
    SetAttr(format, kParListLevel, 0);
    SetAttr(format, kParLeftIndent, 500);
    SetAttr(format, kParFirstIndent, -250);
  }
  for (int i = 0; i < 13; ++i) P(u"plain");
  ClipboardManager().Options.smartCutAndPaste = false;
  for (const TCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.bullets) + " at " + std::to_string(test.pasteAt));
    // The definition is changed in place before both the copy and the dump, so the copied item and
    // the list in the document agree and Undo is measured against the changed state.
    list.Level(0).numberingStyle = test.bullets ? kNumberingFirstBullet : 0;
    // The numbered text is built from a list of characters because its first one is a null, at
    // which a plain literal would end.
    list.Level(0).levelText = test.bullets ? u"\u2022" : std::u16string{u'\0', u'.'};
    CopyFrom(doc, {R(1, 0, 2, 0)});
    const std::string before = Dump();
    Select(doc, {R(test.pasteAt, 0, test.pasteAt, 0)});
    PasteHere();
    const TParFormat& pasted = doc.Par(test.pasteAt).format;
    EXPECT_EQ(PlainText(doc, test.pasteAt), "two");
    EXPECT_EQ(GetAttr(pasted, kParList) == static_cast<std::int32_t>(list.Ref()), test.joined);
    // An item that does not join the list must still be a list item, only of another list.
    EXPECT_NE(GetAttr(pasted, kParList), 0);
    if (test.joined) {
      EXPECT_EQ(GetAttr(pasted, kParLeftIndent), 500);
    }
    doc.Undo();
    EXPECT_EQ(Dump(), before);
  }
}

// A paragraph whose list comes with its style takes the list that the style
// of that name links in the target; a style new to the target brings its
// own list along.
TEST_F(CopyAndPaste, APastedParagraphTakesItsStylesListHere) {
  // Adds a bullet list and a style linked to the given level of it, and returns the style's index.
  // It serves source and target alike, so equal names can stand for different lists.
  auto linkedStyle = [](TDoc& d, const char16_t* name, std::int32_t level) {
    d.ListDefs.push_back(NewAutoList());
    TAutoList& list = *d.ListDefs.back();
    list.Level(level).numberingStyle = kNumberingFirstBullet;
    list.Level(level).levelText = u"\u2022";
    TStyle& style = d.Styles.AddNewStyle();
    style.name = style.displayName = name;
    SetAttr(style.parFormat, kParList, static_cast<std::int32_t>(list.Ref()));
    SetAttr(style.parFormat, kParListLevel, level);
    return style.Index();
  };
  TDoc source(false);
  source.Styles.AddDefaultStyles();
  const int sourceSteps = linkedStyle(source, u"Steps", 0);
  const int sourceFresh = linkedStyle(source, u"Fresh", 0);
  TPar& first = *source.Pars.front();
  first.AppendText(u"step");
  first.AppendTag(kTagSpecialChar, kSpecialParMark);
  SetAttr(first.format, kParStyle, sourceSteps);
  TPar& second = source.AppendPar();
  second.AppendText(u"fresh");
  second.AppendTag(kTagSpecialChar, kSpecialParMark);
  SetAttr(second.format, kParStyle, sourceFresh);
  // Gives each paragraph the same list as its style names, which makes the list one that comes
  // with the style and not one set on the paragraph separately.
  for (TPar* par : {&first, &second}) {
    const TStyle& style = source.Styles[GetAttr(par->format, kParStyle)];
    SetAttr(par->format, kParList, GetAttr(style.parFormat, kParList));
    SetAttr(par->format, kParListLevel, 0);
  }
  // The range runs to the full length of the second paragraph, its mark included, so that both
  // paragraphs arrive whole.
  CopyFrom(source, {R(0, 0, 1, second.length)});

  doc.Styles.AddDefaultStyles();
  // The target's "Steps" uses level 2 where the source's uses 0, so the level found after the
  // paste shows which of the two definitions was followed.
  const int steps = linkedStyle(doc, u"Steps", 2);
  const std::int32_t stepsList = GetAttr(doc.Styles[steps].parFormat, kParList);
  P(u"end");
  ClipboardManager().Options.smartCutAndPaste = false;
  const std::string before = Dump();
  Select(doc, {R(0, 0, 0, 0)});
  PasteHere();
  ASSERT_EQ(PlainText(doc, 0), "step");
  ASSERT_EQ(PlainText(doc, 1), "fresh");
  doc.Par(0).ResolveFormats();
  doc.Par(1).ResolveFormats();
  EXPECT_EQ(GetAttr(doc.Par(0).format, kParStyle), steps);
  EXPECT_EQ(GetAttr(doc.Par(0).format, kParList), stepsList);
  EXPECT_EQ(GetAttr(doc.Par(0).format, kParListLevel), 2);
  // The new style is looked up by name, since its index here need not be the one it had in the
  // source.
  const int fresh = doc.Styles.IndexOfName(u"Fresh");
  ASSERT_GE(fresh, 0);
  const std::int32_t freshList = GetAttr(doc.Styles[fresh].parFormat, kParList);
  EXPECT_NE(freshList, stepsList);
  EXPECT_GT(freshList, 0);
  EXPECT_EQ(GetAttr(doc.Par(1).format, kParList), freshList);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

// Into a document without styles the paste brings "Normal"; the paragraphs
// already there name it from then on but keep their own formatting.
TEST_F(CopyAndPaste, StylesBroughtIntoADocumentWithoutStylesLeaveItsParagraphsAlone) {
  // The case depends on the fixture starting without styles; with some already there the paste
  // would not be the one to bring "Normal".
  ASSERT_EQ(doc.Styles.Count(), 0);
  doc.ListDefs.push_back(NewAutoList());
  const auto list = static_cast<std::int32_t>(doc.ListDefs.back()->Ref());
  for (const char16_t* text : {u"one", u"two"}) {
    TParFormat& format = P(text).format;
    SetAttr(format, kParList, list);
    SetAttr(format, kParListLevel, 1);
    SetAttr(format, kParLeftIndent, 700);
  }
  ClipboardManager().Options.smartCutAndPaste = false;
  // The stylesheet holds style 0 alone, and the text names no list, level or indent that could
  // reach the other paragraphs.
  clipboard_->SetData({{std::string(kClipRtf),
                        "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}}\\pard\\plain ciao\\par\\par}"}});
  const std::string before = Dump();
  Select(doc, {R(0, 0, 0, 0)});
  PasteHere();
  ASSERT_GE(doc.Styles.Count(), 1);
  EXPECT_EQ(Utf16ToUtf8(doc.Styles[0].name), "Normal");
  ASSERT_EQ(doc.ParCount(), 3);
  EXPECT_EQ(PlainText(doc, 0), "ciao");
  // "ciao" has become paragraph 0, so "one" and "two" are now 1 and 2. They refer to style 0, yet
  // list, level 1 and indent 700 must read as they were set.
  for (const std::int32_t p : {1, 2}) {
    doc.Par(p).ResolveFormats();
    const TParFormat& format = doc.Par(p).format;
    EXPECT_EQ(GetAttr(format, kParStyle), 0) << p;
    EXPECT_EQ(GetAttr(format, kParList), list) << p;
    EXPECT_EQ(GetAttr(format, kParListLevel), 1) << p;
    EXPECT_EQ(GetAttr(format, kParLeftIndent), 700) << p;
  }
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

// Pasted content takes the document's default language; a document
// without one leaves text its own language, and a pasted picture takes the
// language at the caret.
TEST_F(CopyAndPaste, PastedContentTakesTheDocumentsLanguage) {
  struct TCase {
    const char* name;
    std::int32_t defaultLanguage;
    bool picture;
    std::int32_t expected;
  };
  // Three languages are kept apart: 1031 is the document's default, 1040 comes with the pasted
  // text and 1036 belongs to the text at the caret. A picture brings none, so without a default it
  // takes 1036.
  const TCase cases[] = {
      {"text, default set", 1031, false, 1031},
      {"text, no default", 0, false, 1040},
      {"picture, default set", 1031, true, 1031},
      {"picture, no default", 0, true, 1036},
  };
  TPar& par = *doc.Pars.front();
  // The first paragraph is filled by hand here, so the fixture's flag is set to mark it as taken.
  firstUsed = true;
  par.AppendTag(kCharLanguage, 1036);
  par.AppendText(u"ab");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  ClipboardManager().Options.smartCutAndPaste = false;
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    doc.DefaultLanguage = test.defaultLanguage;
    if (test.picture) {
      clipboard_->SetData({{std::string(kClipPng), PngOfSize(2, 2)}});
    } else {
      clipboard_->SetData({{std::string(kClipRtf), "{\\rtf1\\ansi{\\lang1040 ciao}\\par}"}});
    }
    const std::string before = Dump();
    Select(doc, {R(0, 1, 0, 1)});
    PasteHere();
    // "ab" and its mark are 3 positions and a picture adds one, so 4 is the least that a
    // successful paste can leave.
    ASSERT_GE(doc.Par(0).length, 4);
    EXPECT_EQ(CharFormatAt(doc.Par(0), 1)[kCharLanguage], test.expected);
    // The length counts the paragraph mark, so length - 2 is the "b" after the pasted content,
    // which must keep its own language.
    EXPECT_EQ(CharFormatAt(doc.Par(0), doc.Par(0).length - 2)[kCharLanguage], 1036);
    doc.Undo();
    EXPECT_EQ(Dump(), before);
  }
}

// A floating picture anchored at the end of the paragraph.
void AddFloatingPicture(TDoc& target, TPar& par, std::array<std::int32_t, 4> rect) {
  // Field and shape are owned through pointers in the document's lists and point at each other.
  // The two tags at the end, carrying the field's Ref, tie the pair to a place in the paragraph.
  target.Fields.push_back(NewFieldOfKind(kFieldShapeAnchor));
  TField* anchor = target.Fields.back().get();
  target.Shapes.push_back(std::make_unique<TShape>());
  TShape& shape = *target.Shapes.back();
  shape.props.wrapType = kWrapNone;
  shape.props.floatRect = rect;
  shape.props.Set(kPropShapeType, kShapeTypePictureFrame);
  const std::string png = PngOfSize(2, 2);
  EXPECT_TRUE(shape.graphic.AttachData(
      kGraphicPng, std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size())));
  shape.anchor = anchor;
  anchor->shape = &shape;
  par.AppendTag(kTagFieldStart, anchor->Ref());
  par.AppendTag(kTagFieldEnd, anchor->Ref());
}

// A pasted floating shape that lines up with one already on the page (an
// edge within 35 twips of the same edge) moves 180 twips aside, again while
// it lines up with another; pasted into a table it keeps its offsets.
TEST_F(CopyAndPaste, APastedFloatingShapeMovesOffTheShapesOnItsPage) {
  TDoc source(false);
  AddFloatingPicture(source, *source.Pars.front(), {1020, 6000, 2020, 6500});
  source.Par(0).AppendText(u"x");
  source.Par(0).AppendTag(kTagSpecialChar, kSpecialParMark);
  CopyFrom(source, {R(0, 0, 0, 3)});

  TPar& first = *doc.Pars.front();
  firstUsed = true;
  AddFloatingPicture(doc, first, {1000, 0, 2000, 500});
  AddFloatingPicture(doc, first, {1200, 3000, 2200, 3500});
  first.AppendText(u"text");
  first.AppendTag(kTagSpecialChar, kSpecialParMark);
  Row({u"cell"});
  // The pasted shape is compared with those on its page, so the pages have to be worked out before
  // the paste.
  PaginateAll();
  struct TCase {
    TDocRange caret;
    std::array<std::int32_t, 4> expected;
  };
  // The pasted left edge 1020 is 20 from 1000, so it moves to 1200. There it meets the second
  // shape's edge and moves again to 1380, which is 180 clear. The right edge goes along from 2020
  // to 2380, while top and bottom stay. The second caret is in the table cell, where nothing
  // moves.
  const TCase cases[] = {
      {R(0, 6, 0, 6), {1380, 6000, 2380, 6500}},
      {R(1, 0, 1, 0), {1020, 6000, 2020, 6500}},
  };
  const std::size_t before = doc.Shapes.size();
  for (const TCase& test : cases) {
    Select(doc, {test.caret});
    PasteHere();
    ASSERT_EQ(doc.Shapes.size(), before + 1);
    EXPECT_EQ(doc.Shapes.back()->props.floatRect, test.expected);
    doc.Undo();
  }
}

// An inserted clip takes the size and the plain attributes of the text it
// goes into and keeps what it sets apart (bold here), unless it was
// inserted with Ctrl held or is an ordinary paste; its property fields show
// this document's values.
TEST_F(CopyAndPaste, AnInsertedClipTakesTheLookAroundItAndFreshFields) {
  struct TCase {
    bool clip, keep;
    std::int32_t size, alignment;
    std::string author;
  };
  // Size 30 and alignment 2 come from the text around the caret, 40 and 0 from the clip. "Ann"
  // shows that the field was worked out anew, "Old" that its stored result was kept.
  const TCase cases[] = {
      {true, false, 30, 2, "Ann"},
      {true, true, 40, 0, "Ann"},
      {false, false, 40, 0, "Old"},
  };
  TPar& par = *doc.Pars.front();
  firstUsed = true;
  par.AppendTag(kCharSize, 30);
  par.AppendText(u"ab");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  SetAttr(par.format, kParAlignment, 2);
  doc.Props.Author = u"Ann";
  ClipboardManager().Options.smartCutAndPaste = false;
  const std::string before = Dump();
  for (const TCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.clip) + std::to_string(test.keep));
    TPasteRequest request;
    // The RTF is handed over in the request itself, so the clipboard plays no part in these cases.
    request.source = kPasteFromMemory;
    request.memory =
        "{\\rtf1\\ansi\\pard\\fs40\\b {\\field{\\*\\fldinst AUTHOR}{\\fldrslt Old}} "
        "one\\par two}";
    request.clipInsertion = test.clip;
    request.keepClipFormat = test.keep;
    Select(doc, {R(0, 1, 0, 1)});
    PerformCommand(doc, dcPaste, &request);
    TPar& first = doc.Par(0);
    first.ResolveFormats();
    EXPECT_EQ(PlainText(doc, 0), "a" + test.author + " one");
    // There is no paragraph end after "two" in the clip, so it runs into the "b" that stood behind
    // the caret.
    EXPECT_EQ(PlainText(doc, 1), "twob");
    EXPECT_EQ(CharFormatAt(first, 6)[kCharSize], test.size);
    EXPECT_EQ(CharFormatAt(first, 6)[kCharBold], 1);
    EXPECT_EQ(GetAttr(first.format, kParAlignment), test.alignment);
    doc.Undo();
    EXPECT_EQ(Dump(), before);
  }
}

// Rows pasted in the middle of a paragraph go in front of a paragraph
// break, so that the text before the caret stays out of the first cell.
TEST_F(CopyAndPaste, RowsPastedInsideAParagraphStartAParagraphOfTheirOwn) {
  Row({u"c1", u"c2"});
  P(u"ab");
  ClipboardManager().Options.smartCutAndPaste = false;
  // The row makes up paragraphs 0 to 2, two cells and the row end, so stopping at the start of 3
  // copies exactly one whole row.
  CopyFrom(doc, {R(0, 0, 3, 0)});
  const std::string before = Dump();
  Select(doc, {R(3, 1, 3, 1)});
  PasteHere();
  EXPECT_EQ(Shown(), "c1¤|c2¤|‖|a¶|c1¤|c2¤|‖|b¶");
  // Paragraph 3 now holds only "a", and it must stand outside any table although rows follow
  // directly.
  EXPECT_EQ(GetAttr(doc.Par(3).format, kParTableLevel), 0);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

// ---- Whole documents through the clipboard ----

// The text, the character formats that show, list levels and table levels of
// the main text, one line per paragraph.
std::string Outline(TDoc& document, std::int32_t paragraphs) {
  std::string out;
  for (std::int32_t p = 0; p < paragraphs; ++p) {
    TPar& par = document.Par(p);
    par.ResolveFormats();
    const TParText text = par.GetText();
    // The prefix is table level, a 0 or 1 for "has a list", and list level. The list's own
    // reference is left out because a paste may give the same list another one.
    out += std::to_string(GetAttr(par.format, kParTableLevel)) + "/" +
           std::to_string(GetAttr(par.format, kParList) != 0) + "." +
           std::to_string(GetAttr(par.format, kParListLevel)) + " ";
    // Stops one short of the length to leave out the paragraph mark.
    for (std::int32_t i = 0; i + 1 < par.length; ++i) {
      // Notes stay behind in a paste for now: their reference marks do too.
      if (text.View()[static_cast<std::size_t>(i)] == kSpecialNoteRefMark) continue;
      const TFontFormat format = CharFormatAt(par, i);
      out += Utf16ToUtf8(std::u16string(1, text.View()[static_cast<std::size_t>(i)]));
      // Bold and italic show as combining characters behind the letter, so a difference in
      // formatting becomes a difference in the text and can be read in the failure message.
      if (format[kCharBold] == 1) out += "\u0332";
      if (format[kCharItalic] == 1) out += "\u0338";
    }
    out += "\n";
  }
  return out;
}

TEST_F(CopyAndPaste, EachRtfCorpusFileCopiedWholePastesAsItOpens) {
  const std::filesystem::path folder = testing::SharedDir() / "corpus" / "rtf";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no shared RTF corpus";
  testing::TScriptedUserInterfaceScope ui;
  // Smart spacing would rightly trim blanks at the ends of the pasted text.
  ClipboardManager().Options.smartCutAndPaste = false;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".rtf") continue;
    TDoc original(false);
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16(entry.path().string());
    options.format = kFormatRTF;
    options.mode = kOpenComplete | kOpenNoFormatQuestion;
    // A file that does not load is passed over, as is one that cannot be copied further down. The
    // count at the end makes sure that at least one file was really compared.
    if (!LoadFromFile(original, options)) continue;
    const std::int32_t last = original.StoryEnd(kStoryMain);
    // StoryEnd gives the index of the last paragraph, and its full length takes in the final mark.
    Select(original, {R(0, 0, last, original.Par(last).length)});
    if (!ClipboardManager().CopyFromDoc(original)) continue;

    TDoc pasted(false);
    pasted.InitNewDocument();
    pasted.Caret = MakePos(0, 0);
    PerformCommand(pasted, dcPaste, nullptr);
    // last is an index, so last + 1 paragraphs are compared; whatever the new document has after
    // them is not looked at.
    EXPECT_EQ(Outline(pasted, last + 1), Outline(original, last + 1)) << entry.path();
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// ---- The Daderu Vavi ----

class DaderuVavi : public CopyAndPaste {};

TEST_F(DaderuVavi, TwoFragmentsGoIntoParagraphsOfTheirOwn) {
  P(u"alpha beta gamma");
  Select(doc, {R(0, 0, 0, 5), R(0, 11, 0, 16)});
  TClippyBank bank;
  EXPECT_FALSE(bank.HasContent());
  bank.AddFromDoc(doc);
  TDoc& collected = bank.Document();
  // The last paragraph index is 1, so the bank holds exactly the two fragments, with no empty
  // paragraph left over.
  ASSERT_EQ(collected.StoryEnd(kStoryMain), 1);
  EXPECT_EQ(PlainText(collected, 0), "alpha");
  EXPECT_EQ(PlainText(collected, 1), "gamma");
  EXPECT_TRUE(bank.HasContent());
  // A single Undo in the bank's own document must take back both fragments.
  collected.Undo();
  EXPECT_TRUE(bank.IsEmpty());
}

TEST_F(DaderuVavi, ARangeThatIsOnlyARowEndAddsNothing) {
  Row({u"a", u"b"});
  P(u"after");
  // Paragraphs 0 and 1 are the cells and 2 is the row end, so this range holds nothing but the row
  // end mark.
  Select(doc, {R(2, 0, 2, 1)});
  TClippyBank bank;
  bank.AddFromDoc(doc);
  EXPECT_TRUE(bank.IsEmpty());
}

TEST_F(DaderuVavi, PastingIntoThreeFragmentsReplacesEachAndUndoesAsOne) {
  TClippyBank bank;
  {
    // The source lives only in this block, so the bank must have its own copy of the text by the
    // time it is pasted.
    TDoc source(false);
    TPar& par = *source.Pars.front();
    par.AppendText(u"NEW");
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    Select(source, {R(0, 0, 0, 3)});
    bank.AddFromDoc(source);
  }
  P(u"aa bb cc dd");
  const std::string before = Dump();
  // Each "NEW" is one character longer than the word it replaces, so a replacement shifts the
  // fragments behind it. The result shows that all three were still hit at the right place.
  Select(doc, {R(0, 0, 0, 2), R(0, 3, 0, 5), R(0, 6, 0, 8)});
  bank.PasteInto(doc);
  EXPECT_EQ(PlainText(doc, 0), "NEW NEW NEW dd");
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(DaderuVavi, AnUnreadableFileIsReportedAndNeverSavedOver) {
  // Must come before the file name is asked for, so that the bank's file is looked for in the
  // temporary home.
  testing::TTempHome home;
  testing::TScriptedUserInterfaceScope ui;
  const std::filesystem::path file = Utf16ToUtf8(ClippyBankFileName());
  testing::WriteFileBytes(file, "this is no document");
  auto bank = LoadGlobalClippyBank();
  EXPECT_TRUE(bank->LoadFailed);
  EXPECT_EQ(ui->asked.size(), 1u);
  // Marks the bank as changed so that there is a reason to save; the file must stay as it was even
  // so, because loading it had failed.
  bank->Document().Modified = true;
  SaveGlobalClippyBank(*bank);
  EXPECT_EQ(testing::ReadFileBytes(file), "this is no document");

  // With the file gone the load starts an ordinary new bank, which can be filled, saved and read
  // back. Only a file that is there but cannot be read counts as a failed load.
  std::filesystem::remove(file);
  auto fresh = LoadGlobalClippyBank();
  P(u"kept");
  Select(doc, {R(0, 0, 0, 4)});
  fresh->AddFromDoc(doc);
  SaveGlobalClippyBank(*fresh);
  auto reloaded = LoadGlobalClippyBank();
  EXPECT_FALSE(reloaded->LoadFailed);
  EXPECT_EQ(PlainText(reloaded->Document(), 0), "kept");
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

class DaderuVaviPeers : public CopyAndPaste {};

TEST_F(DaderuVaviPeers, TheBankFileOpensInLibreOffice) {
  if (!testing::HaveCommand("soffice")) {
    SKIP_WITHOUT_TOOL() << "LibreOffice (soffice) is not installed; scripts/install-deps installs it";
  }
  testing::TTempHome home;
  auto bank = LoadGlobalClippyBank();
  P(u"first fragment and the second");
  // 0 to 5 is "first" and 23 to 29 is "second", so the words between them must not turn up in the
  // converted text.
  Select(doc, {R(0, 0, 0, 5), R(0, 23, 0, 29)});
  bank->AddFromDoc(doc);
  SaveGlobalClippyBank(*bank);
  const std::filesystem::path file = Utf16ToUtf8(ClippyBankFileName());
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::filesystem::path out = temp_ / "lo";
  // A profile folder of its own keeps the run apart from the user's LibreOffice settings and from
  // an instance that may already be running.
  testing::CommandOutput("soffice -env:UserInstallation=file://" + (temp_ / "profile").string() +
                         " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir " +
                         testing::ShellQuoted(out) + " " + testing::ShellQuoted(file) +
                         " >/dev/null 2>&1");
  // The converter names its output after the input file, so this name has to follow the name of
  // the bank's file.
  std::string text = testing::ReadFileBytes(out / "Daderu Vavi.txt");
  // The UTF-8 output may begin with a byte order mark, three bytes that are cut off before
  // comparing.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::erase(text, '\r');
  EXPECT_EQ(text, "first\nsecond\n");
}

}  // namespace
}  // namespace qm::test
