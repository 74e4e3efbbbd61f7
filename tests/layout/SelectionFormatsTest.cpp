// Formats at positions (with the rules after links, symbols and note
// references), the formats common to fragments, and the formats of typing
// at the caret and over a selection.
#include "layout/SelectionFormats.h"

#include <gtest/gtest.h>

#include "core/Formats.h"
#include "document/Fields.h"
#include "layout/LayoutTestSupport.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"

namespace qm::test {
namespace {

// Builds paragraphs from text and format tags and checks the formats reported at a position, over
// a range and for typing. The helpers set a format slot, add the text and set the slot back, so a
// test knows at which offset a look begins and ends. Formats at positions and over ranges come
// back as results, while those for typing are left in the document's view. After the caret is
// moved, SelectionChanged runs before the typing format is updated.
class Formats : public LayoutFixture {
 protected:
  // A slot keeps its value until the next tag for it, so the caller passes the value to return to:
  // 0 for bold, but kAutoColor for a highlight.
  static void Run(TPar& par, std::u16string_view text, int slot, std::int32_t value,
                  std::int32_t after) {
    par.AppendTag(slot, value);
    Fill(par, text);
    par.AppendTag(slot, after);
  }
  // A new document already has one paragraph; the first call takes it and later calls append.
  TPar& Open() {
    TPar& par = firstUsed ? doc.AppendPar() : *doc.Pars.front();
    firstUsed = true;
    return par;
  }
  TField& FieldAround(TPar& par, int kind, std::uint8_t type, std::u16string_view text, int slot,
                      std::int32_t value, std::int32_t after) {
    TField& field = *NewField(kind);
    field.fieldType = type;
    const std::int32_t index = par.Index();
    // Format and field tags take up no offset, so the field's bounds are the text's own: in "see
    // link" the link runs from 4 to 8.
    field.start = MakePos(index, par.length);
    par.AppendTag(kTagFieldStart, field.Ref());
    Run(par, text, slot, value, after);
    field.end = MakePos(index, par.length);
    par.AppendTag(kTagFieldEnd, field.Ref());
    return field;
  }
};

TEST_F(Formats, TheFormatBeforeAPositionAndAtTheParagraphStartTheFirstCharacters) {
  TPar& par = Open();
  Run(par, u"ab", kCharBold, 1, 0);
  Fill(par, u"cd");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  struct TCase {
    std::int32_t offset, bold;
  };
  // A position takes the format of the character before it, so 2, between "b" and "c", is still
  // bold and 3 is not. Offset 0 has nothing before it and takes the first character's format.
  const TCase cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {kToTheEnd, 0}};
  for (const TCase& c : cases) {
    EXPECT_EQ(ParCharFormatAt(doc, 0, c.offset)[kCharBold], c.bold) << c.offset;
  }
  EXPECT_EQ(CharPropAt(doc, MakePos(9, 0), kCharBold), 0) << "past the last paragraph: its end";
}

TEST_F(Formats, TypingAfterALinkASymbolOrANoteReferenceDoesNotContinueTheirLook) {
  TPar& par = Open();
  Fill(par, u"see ");
  FieldAround(par, kFieldField, kFieldTypeHyperlink, u"link", kCharUnderline, 1, 0);
  Fill(par, u" and ");
  FieldAround(par, kFieldField, kFieldTypeSymbol, u"x", kCharFont, 7, 0);
  Fill(par, u" ");
  FieldAround(par, kFieldNoteReference, 0, u"1", kCharVerticalPosition, 1, 0);
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  par.ResolveFormats();
  // after "link", "x" and "1"
  EXPECT_EQ(ParCharFormatAt(doc, 0, 8)[kCharUnderline], 0);
  // Offset 13 stands just before the symbol and 14 just after it, so typing there must go back to
  // the font of the text leading up to the symbol.
  EXPECT_EQ(ParCharFormatAt(doc, 0, 14)[kCharFont], ParCharFormatAt(doc, 0, 13)[kCharFont]);
  EXPECT_EQ(ParCharFormatAt(doc, 0, 16)[kCharVerticalPosition], 0);
  // Read raw, the field's own look.
  doc.SetFlag(kFlagRawFormats, true);
  EXPECT_EQ(ParCharFormatAt(doc, 0, 8)[kCharUnderline], 1);
  EXPECT_EQ(ParCharFormatAt(doc, 0, 16)[kCharVerticalPosition], 1);
  // The flag belongs to the document and changes how later positions are read, so it is cleared
  // again.
  doc.SetFlag(kFlagRawFormats, false);
}

TEST_F(Formats, CommonFormatsMarkWhatDiffersUndefined) {
  TPar& first = Open();
  Run(first, u"bold", kCharBold, 1, 0);
  Fill(first, u" plain");
  first.AppendTag(kTagSpecialChar, kSpecialParMark);
  SetFormat(first, kParAlignment, 1);
  TPar& second = Par(u"more");
  SetFormat(second, kParAlignment, 2);
  SetFormat(second, kParKeepWithNext, 1);
  SetFormat(first, kParKeepWithNext, 1);

  TDocRange range{MakePos(0, 0), MakePos(0, 4)};
  EXPECT_EQ(CharFormatOfRange(doc, range)[kCharBold], 1);
  // Offsets 0 to 4 hold just "bold"; going on to 7 takes in " pl", which is plain, so the slot no
  // longer has one value.
  range.end = MakePos(0, 7);
  EXPECT_EQ(CharFormatOfRange(doc, range)[kCharBold], kUndefined);
  // Now both paragraphs are touched: their alignments, 1 and 2, disagree, while both keep with the
  // next.
  range.end = MakePos(1, 2);
  const TParFormat common = ParFormatOfFragment(doc, nullptr, range);
  EXPECT_EQ(GetAttr(common, kParAlignment), kUndefined);
  EXPECT_EQ(GetAttr(common, kParKeepWithNext), 1);

  // A fragment made only of a row-end mark has the default formats.
  doc.TableRows.push_back(std::make_unique<TTableRow>());
  TPar& rowEnd = doc.AppendPar();
  rowEnd.AppendTag(kTagRowEnd, doc.TableRows.back()->Ref());
  // A table level other than the default shows that the row end's own paragraph format is passed
  // over.
  SetAttr(rowEnd.format, kParTableLevel, 1);
  const TDocRange mark{MakePos(2, 0), MakePos(2, 1)};
  EXPECT_TRUE(SameParFormat(ParFormatOfFragment(doc, nullptr, mark), DefaultParFormat()));
  TFontFormat plain;
  SetDefaultCharFormatWithFont(plain);
  EXPECT_TRUE(SameCharFormat(CharFormatOfFragment(doc, nullptr, mark), plain));
}

TEST_F(Formats, TypingFormatsAtTheCaretAndOverASelection) {
  TPar& par = Open();
  Fill(par, u"ab");
  Run(par, u"cd", kCharHighlight, 0x00FFFF, kAutoColor);
  Run(par, u"ef", kCharItalic, 1, 0);
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  TDocView& view = ViewOf(doc);

  // A selection from the start: nothing to the left, the character after
  // the range to the right.
  Select(doc, 0, 0, 0, 4, 0);
  UpdateTypingFormat(doc, MakePos(0, 0), false);
  TFontFormat plain;
  SetDefaultCharFormatWithFont(plain);
  EXPECT_TRUE(SameCharFormat(view.LeftFormat, plain));
  // The selection covers "abcd", so the character after it is the italic "e".
  EXPECT_EQ(view.RightFormat[kCharItalic], 1);
  EXPECT_EQ(view.InsertFormat[kCharHighlight], kAutoColor);

  // At the caret inside highlighted text the highlight is typed on; at the
  // caret before plain text it is not.
  Deselect(doc, 0);
  // Offset 3 lies between "c" and "d", both highlighted; offset 4, tried next, lies between "d"
  // and the plain background of "e".
  doc.Caret = MakePos(0, 3);
  SelectionChanged(doc);
  UpdateTypingFormat(doc, doc.Caret, false);
  EXPECT_EQ(view.InsertFormat[kCharHighlight], 0x00FFFF);
  doc.Caret = MakePos(0, 4);
  SelectionChanged(doc);
  UpdateTypingFormat(doc, doc.Caret, false);
  EXPECT_EQ(view.InsertFormat[kCharHighlight], kAutoColor) << "the next character has none";
  // The selection above had left a 1 here. With only a caret the italic of the following "e" is
  // not taken up.
  EXPECT_EQ(view.RightFormat[kCharItalic], 0);

  // An insertion point elsewhere reads the text there.
  UpdateTypingFormat(doc, MakePos(0, 6), true);
  // The caret still stands at 4; the position passed in, 6, follows the italic "f" and decides the
  // format.
  EXPECT_EQ(view.InsertFormat[kCharItalic], 1);

  CacheRangeEndFormats(doc, {MakePos(0, 0), MakePos(0, 4)});
  // The first entry belongs to the left of the range, where nothing stands before offset 0, and
  // the second to the "e" after its end.
  EXPECT_EQ(view.RangeEndFormats[0][kCharHighlight], kAutoColor);
  EXPECT_EQ(view.RangeEndFormats[1][kCharItalic], 1);
}

}  // namespace
}  // namespace qm::test
