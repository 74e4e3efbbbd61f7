/*
 * Exercises typing into a document: plain and overtyped characters, Enter, several places at once,
 * input-method composition, and the choice of language and font for typed text, along with editing
 * statistics, the typing animation, fast-navigation marks and dropped fragments. Most tests build
 * paragraphs, place the caret or a selection, run the command or function, then compare the text,
 * attributes or undo list. Where undo matters, a dump taken beforehand must match the one after
 * undoing, which also covers tags that plain text would not show. Keyboard, font and animation
 * behaviour comes in through service objects installed outside the document, so the fixture resets
 * them after each test.
 */
#include "editing/Typing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Files.h"
#include "core/Fonts.h"
#include "document/AutoLists.h"
#include "editing/EditingTestSupport.h"
#include "editing/FontFallback.h"
#include "formats/OpenSaveTestSupport.h"
#include "layout/CaretAndScroll.h"
#include "layout/ViewGeometry.h"
#include "platform/base/Locale.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

class Typing : public EditingFixture {
 protected:
  // The services can hold lambdas that refer to a test's local variables, which are gone by now.
  // Replacing them with empty ones keeps a later test from calling into them.
  void TearDown() override {
    SetTypingServices({});
    SetFontFallbackServices({});
    EditingFixture::TearDown();
  }

  // Taken by value because the command receives a pointer to a modifiable string.
  void Type(std::u16string text) { PerformCommand(doc, dcTypeText, &text, 0); }

  // A main-text paragraph whose text has one character attribute.
  TPar& AttrPar(int slot, std::int32_t value, std::u16string_view text) {
    // The first call reuses the paragraph the document already has; later calls append. Without
    // this the test's text would start at paragraph 1 instead of 0.
    TPar& par = firstUsed ? doc.AppendPar() : *doc.Pars.front();
    firstUsed = true;
    // The tag goes in before the text, so it applies from the first character on.
    par.AppendTag(slot, value);
    par.AppendText(text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    return par;
  }
  TPar& FontPar(TFontRef font, std::u16string_view text) { return AttrPar(kCharFont, font, text); }

  // The format of character `index` of the paragraph.
  TFontFormat FormatOfChar(std::int32_t paragraph, std::int32_t index) {
    // The format is asked for at the position just behind the character: index 3 is looked up at
    // offset 4.
    return CharFormatAt(doc, MakePos(paragraph, index + 1));
  }

  std::int32_t ParAttr(std::int32_t paragraph, int attribute) {
    return GetAttr(doc.Par(paragraph).format, attribute);
  }
};

// ---- Typing at the caret --------------------------------------------------------------------

TEST_F(Typing, AnEditDropsTheParagraphsSpellingMarks) {
  P(u"teh cat");
  TPar& par = doc.Par(0);
  par.MarkSpellChecked(0, 7);
  par.AddMisspelling({0, 3}, false);
  // The edit is at the very end, outside the misspelled range 0 to 3, yet both the checked stretch
  // and the misspelling must go.
  doc.Caret = MakePos(0, 7);
  Type(u"s");
  EXPECT_FALSE(par.SpellCheckCovers(0, 7)) << "the checked stretch no longer fits the text";
  TMisspellingList marks;
  par.GetMisspellings(marks);
  EXPECT_EQ(marks.count, 0);
}

TEST_F(Typing, OvertypeReplacesTheNextCharacterButNeverTheParagraphMark) {
  P(u"abc");
  const std::string before = Dump();
  TypingState().overwrite = true;
  doc.Caret = MakePos(0, 1);
  Type(u"X");
  EXPECT_EQ(Show(0), "aXc¶");
  // Offset 3 is just before the paragraph mark. There is no character left to replace, so "Y" is
  // inserted and the mark stays.
  doc.Caret = MakePos(0, 3);
  Type(u"Y");
  EXPECT_EQ(Show(0), "aXcY¶");
  ASSERT_EQ(doc.UndoList.size(), 2u);
  doc.Undo();
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(Typing, TypingOverAWholeCellKeepsTheCellEnd) {
  Row({u"ab", u"cd"});
  P(u"after");
  // Offsets 0 to 3 take in "ab" and the cell end behind it, so replacing the selection literally
  // would remove the cell end.
  Select(doc, {R(0, 0, 0, 3)});
  Type(u"X");
  EXPECT_EQ(Shown(), "X¤|cd¤|‖|after¶");
}

TEST_F(Typing, EnterAfterAHeadingGivesTheNewParagraphTheNextStyle) {
  doc.Styles.AddDefaultStyles();
  TStyle& heading = doc.Styles.AddNewStyle();
  heading.name = heading.displayName = u"Heading";
  heading.basedOn = 0;
  heading.nextStyle = 0;
  heading.charFormat[kCharBold] = 1;
  const int headingIndex = doc.Styles.IndexOfName(u"Heading");
  SetFormat(P(u"Title"), kParStyle, headingIndex);
  // Enter at offset 2 splits "Title" into "Ti" and "tle". The second Enter, at offset 3 of "tle",
  // is at the end of its paragraph, and only there does nextStyle apply.
  doc.Caret = MakePos(0, 2);
  Type(u"\r");
  EXPECT_EQ(ParAttr(1, kParStyle), headingIndex);  // not at the end: both stay headings
  doc.Caret = MakePos(1, 3);
  Type(u"\r");
  EXPECT_EQ(ParAttr(1, kParStyle), headingIndex);
  EXPECT_EQ(ParAttr(2, kParStyle), 0);
  EXPECT_EQ(doc.UndoList.size(), 2u);
}

TEST_F(Typing, EnterOnAnEmptyListItemEndsTheList) {
  doc.Styles.AddDefaultStyles();  // the item takes its style's indents back
  doc.ListDefs.push_back(NewAutoList());
  const std::int32_t list = doc.ListDefs.back()->Ref();
  for (const char16_t* text : {u"item", u""}) {
    TPar& par = P(text);
    SetFormat(par, kParList, list);
    SetFormat(par, kParListLevel, 0);
    SetFormat(par, kParLeftIndent, 720);
  }
  const std::string before = Dump();
  // Enter still adds a paragraph here: the empty item and the new paragraph both lose the list and
  // the indent of 720, and the caret moves to the new one. All of it is a single undo step.
  doc.Caret = MakePos(1, 0);
  Type(u"\r");
  EXPECT_EQ(ParAttr(0, kParList), list);
  EXPECT_EQ(ParAttr(1, kParList), 0);
  EXPECT_EQ(ParAttr(2, kParList), 0);
  EXPECT_EQ(ParAttr(1, kParLeftIndent), 0);
  EXPECT_EQ(ParAttr(2, kParLeftIndent), 0);
  EXPECT_EQ(doc.Caret.paragraph, 2);
  EXPECT_FALSE(HasSelection(doc));
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

// ---- Several places at once -----------------------------------------------------------------

TEST_F(Typing, TypingOverThreeFragmentsIsOneUndoStepPerKeystroke) {
  P(u"aa bb cc dd");
  const std::string before = Dump();
  // The three ranges cover "aa", "bb" and "cc". The first keystroke replaces them; the second has
  // no selected text to replace and goes in behind each "X", giving "XY" three times.
  Select(doc, {R(0, 0, 0, 2), R(0, 3, 0, 5), R(0, 6, 0, 8)});
  TypeInEveryPlace(doc, u"X");
  EXPECT_EQ(PlainText(doc, 0), "X X X dd");
  // The flag marks that typing continues in several places. Undoing the first keystroke must clear
  // it, as checked below.
  EXPECT_TRUE(doc.Flag(kFlagMultiSelectionTyping));
  const std::string afterFirst = Dump();
  TypeInEveryPlace(doc, u"Y");
  EXPECT_EQ(PlainText(doc, 0), "XY XY XY dd");
  EXPECT_EQ(OperationName(doc.UndoList.back()->Kind), "text input");

  doc.Undo();
  EXPECT_EQ(Dump(), afterFirst);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
  EXPECT_FALSE(doc.Flag(kFlagMultiSelectionTyping));
  doc.Redo();
  EXPECT_EQ(Dump(), afterFirst);
}

TEST_F(Typing, WithoutPlacesLeftTheModeEnds) {
  P(u"text");
  // The flag is set although no places were recorded. The first call then only ends the mode,
  // without typing or adding an undo step; the second types "!" at the caret as usual.
  doc.SetFlag(kFlagMultiSelectionTyping, true);
  doc.Caret = MakePos(0, 4);
  TypeInEveryPlace(doc, u"!");
  EXPECT_FALSE(doc.Flag(kFlagMultiSelectionTyping));
  EXPECT_TRUE(doc.UndoList.empty());
  TypeInEveryPlace(doc, u"!");
  EXPECT_EQ(PlainText(doc, 0), "text!");
}

// ---- Editing statistics ---------------------------------------------------------------------

// Each typed character counts once per place it goes to; the first counts a
// second of editing time. A save under the document's name records the
// figures for the file with today's day; a copy records nothing.
TEST_F(Typing, TypedCharactersAreCountedAndRecordedForTheFileOnSave) {
  P(u"aa bb cc dd");
  doc.Caret = MakePos(0, 11);
  TypeInEveryPlace(doc, u"x");
  EXPECT_EQ(doc.EditingStats.keystrokeCount, 1);
  EXPECT_GE(doc.EditingStats.editingTimeMs, 1000);
  Select(doc, {R(0, 0, 0, 2), R(0, 3, 0, 5), R(0, 6, 0, 8)});
  TypeInEveryPlace(doc, u"X");
  // One character from before plus one for each of the three fragments: 1 + 3 = 4.
  EXPECT_EQ(doc.EditingStats.keystrokeCount, 4);

  const testing::TTempFolder folder;
  // Returns the full file name, since the recorded figures are looked up by it.
  const auto save = [&](const char* name, std::uint8_t flags) {
    TDocSavingOptions options;
    options.target = kTargetFile;
    options.format = kFormatRTF;
    options.flags = flags;
    options.fileName = Utf8ToUtf16((folder / name).string());
    options.range = WholeDocumentRange(doc);
    EXPECT_EQ(WriteDocument(doc, options), kWriteDone);
    return options.fileName;
  };
  // The cast drops the time of day and leaves the day number.
  const std::int32_t today = static_cast<std::int32_t>(CurrentDateTime());
  const std::optional<TFileEditingRecord> saved = FindEditingStats(save("saved.rtf", 0));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->keystrokes, 4);
  EXPECT_GE(saved->editingSeconds, 1);
  EXPECT_GE(saved->dayNumber, today);
  // The extra day allows for midnight passing between reading the date and saving.
  EXPECT_LE(saved->dayNumber, today + 1);
  EXPECT_EQ(FindEditingStats(save("copy.rtf", kSaveCopy)), std::nullopt);
}

// ---- Language -------------------------------------------------------------------------------

class TypingLanguage : public Typing {
 protected:
  // Gives the keyboard and the existing text different languages, 0x0419 and 0x0409, so a test can
  // tell which of them the typed character took.
  void SetUp() override {
    Typing::SetUp();
    savedLocale = platform::UserDefaultLocale();
    platform::SetUserDefaultLocale(0x0409);
    TTypingServices services;
    services.keyboardLanguage = [] { return std::int32_t{0x0419}; };
    SetTypingServices(std::move(services));
    AttrPar(kCharLanguage, 0x0409, u"english");
  }
  void TearDown() override {
    // The default locale is not part of the document, so it has to be put back for the tests that
    // follow.
    platform::SetUserDefaultLocale(savedLocale);
    Typing::TearDown();
  }
  platform::Lcid savedLocale = 0;
};

TEST_F(TypingLanguage, AKeyboardJustSwitchedGivesTypedTextItsLanguage) {
  SetCaret(doc, MakePos(0, 3), 0);
  // The flag lets the keyboard's language win. It is not set again for the second character, so
  // "y" takes 0x0409 from the text around it although the keyboard still reports 0x0419.
  doc.SetFlag(kFlagUnchangedSinceCaretPlaced, true);
  Type(u"x");
  EXPECT_EQ(FormatOfChar(0, 3)[kCharLanguage], 0x0419);

  SetCaret(doc, MakePos(0, 1), 0);
  Type(u"y");
  EXPECT_EQ(FormatOfChar(0, 1)[kCharLanguage], 0x0409);
}

TEST_F(TypingLanguage, TheDocumentsFixedLanguageWins) {
  // This third value differs from both the keyboard's and the surrounding text's, so the result
  // can only come from the document's setting.
  doc.FixedTypingLanguage = 0x040C;
  SetCaret(doc, MakePos(0, 3), 0);
  doc.SetFlag(kFlagUnchangedSinceCaretPlaced, true);
  Type(u"x");
  EXPECT_EQ(FormatOfChar(0, 3)[kCharLanguage], 0x040C);
}

// ---- Font fallback --------------------------------------------------------------------------

constexpr char32_t kSnowman = U'\u2603';

class FontFallback : public Typing {
 protected:
  void SetUp() override {
    Typing::SetUp();
    serif = FindOrAddFont(u"Liberation Serif").ref;
    // The tests need a font that has ordinary letters but no snowman; otherwise no fallback would
    // take place. Skipping in SetUp also keeps the test body from running.
    if (!FontCovers(serif, U'a') || FontCovers(serif, kSnowman)) {
      GTEST_SKIP() << "needs Liberation Serif (fonts-liberation2), which has no snowman";
    }
  }
  TFontRef serif = 0;
};

TEST_F(FontFallback, ACharacterTheFontLacksSwitchesToAFontThatHasItAndBack) {
  FontPar(serif, u"ab");
  doc.Caret = MakePos(0, 2);
  Type(u"x\u2603y");
  EXPECT_EQ(PlainText(doc, 0), "abx\u2603y");
  // Typing started at offset 2, so "x", the snowman and "y" have the indexes 2, 3 and 4. The "y"
  // must return to the paragraph's font instead of staying in the fallback.
  EXPECT_EQ(FormatOfChar(0, 2)[kCharFont], serif);
  const TFontRef fallback = FormatOfChar(0, 3)[kCharFont];
  ASSERT_NE(fallback, 0) << "no installed font has a snowman";
  EXPECT_NE(fallback, serif);
  EXPECT_TRUE(FontCovers(fallback, kSnowman));
  EXPECT_EQ(FormatOfChar(0, 4)[kCharFont], serif);
}

TEST_F(FontFallback, ACharacterBeyondTheBasicPlaneFindsItsFontAsAWhole) {
  FontPar(serif, u"ab");
  doc.Caret = MakePos(0, 2);
  Type(u"\U0001F600c");
  EXPECT_EQ(PlainText(doc, 0), "ab\U0001F600c");
  // U+1F600 takes two UTF-16 units, at indexes 2 and 3, which puts "c" at index 4. Both halves
  // must get the same font, or the pair could not be drawn as one character. This is checked even
  // when no installed font has the character.
  const TFontRef font = FormatOfChar(0, 2)[kCharFont];
  EXPECT_EQ(FormatOfChar(0, 3)[kCharFont], font);
  EXPECT_EQ(FormatOfChar(0, 4)[kCharFont], serif);
  char32_t smiley = U'\U0001F600';
  if (qm::FindFontForChar(smiley, RegFontByRef(serif)) == nullptr) {
    GTEST_SKIP() << "no installed font has U+1F600 (fonts-dejavu has it)";
  }
  EXPECT_NE(font, serif);
  EXPECT_TRUE(FontCovers(font, smiley));
}

TEST_F(FontFallback, FontsTheDocumentUsesAndRecentFontsComeFirst) {
  TFontRef used = 0;
  for (const char16_t* family : {u"DejaVu Sans Mono", u"DejaVu Serif", u"DejaVu Sans"}) {
    char32_t probe = kSnowman;
    const TFontRef candidate = FindOrAddFont(family).ref;
    const TRegFont* usual = qm::FindFontForChar(probe, RegFontByRef(serif));
    // Keeps the last candidate that has the snowman and is not the font chosen by default. With
    // the default font the later checks would prove nothing, as it would be found anyway.
    if (FontCovers(candidate, kSnowman) && (!usual || usual->ref != candidate)) used = candidate;
  }
  if (used == 0) GTEST_SKIP() << "needs a second font with a snowman besides the usual fallback";
  FontPar(serif, u"ab");
  char32_t c = kSnowman;
  // The starting point: with no recent fonts, and only the serif font in the document, the other
  // font is not chosen.
  EXPECT_NE(FindFontForChar(doc, c, serif, true), used);

  TFontFallbackServices services;
  services.recentFonts = [used] { return std::vector<TFontRef>{used}; };
  SetFontFallbackServices(std::move(services));
  EXPECT_EQ(FindFontForChar(doc, c, serif, true), used);
  // With false as the last argument the recent font gets no preference.
  EXPECT_NE(FindFontForChar(doc, c, serif, false), used);

  // The recent fonts are removed first, so the last check can succeed only through the new
  // paragraph that uses the font.
  SetFontFallbackServices({});
  FontPar(used, u"z");
  EXPECT_EQ(FindFontForChar(doc, c, serif, true), used);
}

// ---- Typing animation -----------------------------------------------------------------------

TEST_F(Typing, TheTypedCharacterShrinksFrameByFrameAndIsRepaintedAtTheEnd) {
  P(u"ab");
  // State 1 means the animation is ready. Typing moves it to 2 and records offset 2, the place in
  // front of the new character.
  ViewOf(doc).TypingAnimation.State = 1;
  doc.Caret = MakePos(0, 2);
  Type(u"c");
  EXPECT_EQ(ViewOf(doc).TypingAnimation.State, 2);
  EXPECT_EQ(ViewOf(doc).TypingAnimation.Position.offset, 2);

  std::vector<std::int32_t> sizes;
  int backgrounds = 0;
  TTypingServices services;
  services.saveAnimationBackground = [&](TDoc&, const TPixelRect&) { ++backgrounds; };
  services.drawAnimationFrame = [&](TDoc&, const TTypingAnimation&, const TFontFormat& format) {
    sizes.push_back(format[kCharSize]);
  };
  SetTypingServices(std::move(services));
  TFontFormat format = DefaultCharFormat();
  format[kCharSize] = 24;
  ViewOf(doc).TypingAnimation.Format = InternCharFormat(format);
  ViewOf(doc).TypingAnimation.Rect = {10, 20, 40, 60};
  // The test fills in the format and rectangle by hand and then sets state 3, because
  // AnimateTypedChar needs them and no line is painted here.
  ViewOf(doc).TypingAnimation.State = 3;  // the line painter placed the character
  auto& window = qm::testing::HeadlessWindowOf(doc);
  // Drops the calls made while typing, so only the animation's own repaint is counted.
  window.calls.clear();
  // The clock is simulated in steps of 10. The loop ends only when AnimateTypedChar sets the state
  // back to 0.
  for (std::int64_t now = 1000; ViewOf(doc).TypingAnimation.State != 0; now += 10) {
    AnimateTypedChar(doc, now);
  }
  EXPECT_EQ(backgrounds, 1);
  // Each frame is 20 smaller than the one before. After 44 the next size would be 24, the
  // character's real size, so the animation stops there and leaves that size to the normal
  // repaint.
  const std::vector<std::int32_t> expected = {244, 224, 204, 184, 164, 144, 124, 104, 84, 64, 44};
  EXPECT_EQ(sizes, expected);
  ASSERT_EQ(window.Count("Invalidate"), 1);
  EXPECT_EQ(window.invalidated.back().right, 40);
  EXPECT_EQ(AnimationSizeStep(400), 36);
  EXPECT_EQ(AnimationSizeStep(2), 10);
}

// ---- Input-method composition ---------------------------------------------------------------

TEST_F(Typing, CompositionUpdatesLeaveOnlyTheLastStringAndOneStep) {
  P(u"ab");
  doc.Caret = MakePos(0, 1);
  const std::string before = Dump();
  const std::u16string k = u"k", ka = u"ka", kan = u"kan";
  SetImeComposition(doc, &k, false);
  // Each update replaces the string shown before it: "k" gives "akb", then "ka" gives "akab", not
  // "akkab". The final call with true commits "kan", and one undo goes back to the text before the
  // composition.
  SetImeComposition(doc, &ka, false);
  EXPECT_EQ(PlainText(doc, 0), "akab");
  SetImeComposition(doc, &kan, true);
  EXPECT_EQ(PlainText(doc, 0), "akanb");
  EXPECT_TRUE(ViewOf(doc).ImeComposition.empty());
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(Typing, EndingACompositionWithoutResultRemovesIt) {
  P(u"ab");
  doc.Caret = MakePos(0, 1);
  const std::string before = Dump();
  const std::u16string shown = u"\u304b";
  SetImeComposition(doc, &shown, false);
  EXPECT_EQ(PlainText(doc, 0), "a\u304bb");
  // A null string ends the composition without a result. The shown text disappears together with
  // its undo step, and the saved typing format is released.
  SetImeComposition(doc, nullptr, false);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(doc.UndoList.empty());
  EXPECT_FALSE(ViewOf(doc).ImeSavedTypingFormat.has_value());
}

TEST_F(Typing, ACompositionNeverTakesBackAnotherStep) {
  P(u"ab");
  doc.Caret = MakePos(0, 1);
  const std::u16string shown = u"k";
  SetImeComposition(doc, &shown, false);
  // With "k" shown the text is "akb", so this range deletes the "b" as a second undo step.
  TDocPos start = MakePos(0, 2), end = MakePos(0, 3);
  PerformCommand(doc, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), 0);
  ASSERT_EQ(doc.UndoList.size(), 2u);
  // Cancelling would normally take back the composition's step, but the deletion is now the latest
  // one. Undoing it would bring back the "b", so the text and both steps stay.
  SetImeComposition(doc, nullptr, false);
  EXPECT_EQ(PlainText(doc, 0), "ak");
  EXPECT_EQ(doc.UndoList.size(), 2u);
}

TEST_F(Typing, ACompositionOverASelectionReplacesIt) {
  P(u"abc");
  Select(doc, {R(0, 1, 0, 2)});
  const std::u16string result = u"xy";
  // The result arrives at once, with no earlier update, so this single call also has to remove the
  // selected "b".
  SetImeComposition(doc, &result, true);
  EXPECT_EQ(PlainText(doc, 0), "axyc");
}

// ---- Fast navigation and drag and drop ------------------------------------------------------

TEST_F(Typing, FastNavigationMarksTakeTheFirstFreeNamesAndGoToTheSlot) {
  TField* taken = Object(kFieldBookmark);
  // Takes the first name in advance, so the two new marks must become 2 and 3, in the order of the
  // selected fragments.
  taken->text = u"__fastnav1";
  P(u"[0]0one two three");
  TFastNavSlot slot;
  TTypingServices services;
  // Only number 3 has a slot. The command below passes that number in its pointer argument, as an
  // integer and not as an address.
  services.fastNavSlot = [&slot](int number) { return number == 3 ? &slot : nullptr; };
  SetTypingServices(std::move(services));
  Select(doc, {R(0, 0, 0, 3), R(0, 8, 0, 13)});
  // The override gives the undo step the name checked at the end.
  doc.KindOverride = kOpFastNavigation;
  PerformCommand(doc, dcFastNavMark, reinterpret_cast<void*>(std::intptr_t{3}));
  EXPECT_EQ(slot.document, &doc);
  ASSERT_EQ(slot.marks.size(), 2u);
  EXPECT_EQ(slot.marks[0]->text, u"__fastnav2");
  EXPECT_EQ(slot.marks[1]->text, u"__fastnav3");
  EXPECT_TRUE(slot.marks[1]->flags & kFieldFastNavMark);
  EXPECT_EQ(OperationName(doc.UndoList.back()->Kind), "fast navigation");
}

TEST_F(Typing, MovingThreeFragmentsInsertsThemAtTheDropAndDeletesThemInOneStep) {
  InstallPlainTextDrops();
  P(u"aa bb cc dd");
  P(u"ee");
  const std::string before = Dump();
  Select(doc, {R(0, 0, 0, 2), R(0, 3, 0, 5), R(0, 6, 0, 8)});
  // The drop point is the end of "ee" in the other paragraph. The fragments arrive there joined by
  // spaces, while the three spaces that separated them stay behind in front of "dd".
  TDocPos drop = MakePos(1, 2);
  PerformCommand(doc, dcDropFragment, &doc.Selection, 0, kDropMove, PointerArg(&drop), 0);
  EXPECT_EQ(PlainText(doc, 0), "   dd");
  EXPECT_EQ(PlainText(doc, 1), "eeaa bb cc");
  // The move must leave no fields behind in the document.
  EXPECT_TRUE(doc.Fields.empty());
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(Typing, CopyingLeavesTheSource) {
  InstallPlainTextDrops();
  P(u"one two");
  TDocPos start = MakePos(0, 0), end = MakePos(0, 3), drop = MakePos(0, 7);
  // Here the source is given by its start and end positions instead of a selection, with the end
  // as the last argument. Without kDropMove the original "one" stays and a copy is added at offset
  // 7, the end of the text.
  PerformCommand(doc, dcDropFragment, nullptr, PointerArg(&start), 0, PointerArg(&drop),
                 PointerArg(&end));
  EXPECT_EQ(PlainText(doc, 0), "one twoone");
}

}  // namespace
}  // namespace qm::test
