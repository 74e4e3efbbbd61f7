// Tests of the RTF reader's destinations: font, colour and style tables,
// lists, fields, bookmarks, notes, headers and footers, pictures, shapes and
// the document information.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "core/AttrAccess.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "document/AutoLists.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "formats/rtf/RtfKeywords.h"
#include "formats/rtf/RtfTestSupport.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

using testing::FieldsOfKind;
using testing::MainTexts;
using testing::MarkPosition;
using testing::ReadRtf;
using testing::StoryTexts;

std::string Body(std::string_view content) {
  return "{\\rtf1\\ansi\\uc0 " + std::string(content) + "}";
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  // BytesToHex writes into the buffer, so the string gets its full size first: two digits for each
  // byte, 24 bytes making 48 digits.
  std::string text(bytes.size() * 2, '\0');
  BytesToHex(bytes.data(), text.data(), static_cast<int>(bytes.size()));
  return text;
}

// The start of a PNG file that states its size: 32 x 16 pixels.
const std::vector<std::uint8_t> kPngHeader = {0x89, 'P', 'N', 'G',  0x0D, 0x0A, 0x1A, 0x0A,
                                              0,    0,   0,   0x0D, 'I',  'H',  'D',  'R',
                                              0,    0,   0,   32,   0,    0,    0,    16};

// Packs data as a zlib stream, the form the tests put into \svgdata.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data) {
  // The variable goes into compress2 as the room available and comes back as the length really
  // used, which is why the vector is cut down to it afterwards.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

// ---- Tables at the head of a document ----------------------------------------------------------

TEST(RtfDestinationsTest, FontTableRegistersFontsAndDecodesNamesInTheirCharacterSet) {
  // Each font entry tries one rule. The bytes of \f1 are Cyrillic letters only under its
  // \fcharset204, and its \panose group must stay out of the name. In \f2 the closing semicolon is
  // written as the escape \'3b and still ends the name. The text then uses one character per font,
  // so position 0 is in \f1, 1 in \f2, 2 in the undefined \f99 and 3 in \f4.
  const TReadRtfResult read = ReadRtf(
      Body("{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
           "{\\f1\\fswiss\\fcharset204{\\*\\panose 020b0604}\\'c0\\'f0\\'e8\\'e0\\'eb;}"
           "{\\f2 Unnamed Font\\'3b}{\\f3 ;}{\\f4 {Semi;colon}}}\\f1 a\\f2 b\\f99 c\\f4 d"));
  const TPar& paragraph = read.document->Par(0);
  const TRegFont* cyrillic = RegFontByRef(testing::SlotAt(paragraph, 0, kCharFont, 0));
  // Stops the test before the next line would follow a null pointer.
  ASSERT_NE(cyrillic, nullptr);
  EXPECT_EQ(Utf16ToUtf8(cyrillic->name), "\xD0\x90\xD1\x80\xD0\xB8\xD0\xB0\xD0\xBB");
  EXPECT_EQ(Utf16ToUtf8(RegFontByRef(testing::SlotAt(paragraph, 1, kCharFont, 0))->name),
            "Unnamed Font");
  // An unknown number takes the default font: the first of the table.
  EXPECT_EQ(Utf16ToUtf8(RegFontByRef(testing::SlotAt(paragraph, 2, kCharFont, 0))->name),
            "Times New Roman");
  // A ";" inside a nested group is part of the name.
  EXPECT_EQ(Utf16ToUtf8(RegFontByRef(testing::SlotAt(paragraph, 3, kCharFont, 0))->name),
            "Semi;colon");
}

TEST(RtfDestinationsTest, ColourTableStartsWithTheAutomaticColour) {
  // The empty entry before the first semicolon is colour 0, so \red255 becomes colour 1 and the
  // green one colour 2.
  const TReadRtfResult read =
      ReadRtf(Body("{\\colortbl;\\red255;\\green128\\blue0;}\\cf0 a\\cf1 b\\cf2 c"));
  const TPar& paragraph = read.document->Par(0);
  const std::int32_t initial = DefaultCharFormat()[kCharColor];
  EXPECT_EQ(testing::SlotAt(paragraph, 0, kCharColor, initial), kAutoColor);
  // Red sits in the lowest byte and green in the one above: \red255 is 0x0000FF, and \green128 is
  // 0x008000 because 128 is 0x80.
  EXPECT_EQ(testing::SlotAt(paragraph, 1, kCharColor, initial), 0x0000FF);
  EXPECT_EQ(testing::SlotAt(paragraph, 2, kCharColor, initial), 0x008000);
}

TEST(RtfDestinationsTest, StylesheetMakesNormalStyleZeroAndKeepsNumberedStyles) {
  // Seven entries go in and five paragraph styles are expected. The character style \cs10 is not
  // among them, and the entry without a number neither adds a style nor replaces Normal, whose
  // size stays 20 and does not become 40.
  const TReadRtfResult read = ReadRtf(
      Body("{\\stylesheet{\\ql\\fs20\\snext0 Normal;}{\\s1\\b\\fs32\\sbasedon0\\snext0 heading 1;}"
           "{\\*\\cs10\\additive\\i Emphasis;}{\\s2\\sbasedon1\\snext2 Sub;}{\\fs40 NoNumber;}"
           "{\\s3\\sbasedon4 Loop A;}{\\s4\\sbasedon3 Loop B;}}"
           "\\pard\\s2 text\\par"));
  ASSERT_TRUE(read.ok);
  const TStyleList& styles = read.document->Styles;
  // An assertion, because the lines below index the list up to 4.
  ASSERT_EQ(styles.Count(), 5);
  EXPECT_EQ(Utf16ToUtf8(styles[0].name), "Normal");
  EXPECT_EQ(styles[0].charFormat[kCharSize], 20);
  // The value -1 stands for a style based on no other.
  EXPECT_EQ(styles[0].basedOn, -1);
  EXPECT_EQ(Utf16ToUtf8(styles[1].name), "heading 1");
  EXPECT_EQ(styles[1].charFormat[kCharBold], 1);
  EXPECT_EQ(styles[1].basedOn, 0);
  EXPECT_EQ(styles[1].nextStyle, 0);
  EXPECT_EQ(Utf16ToUtf8(styles[2].name), "Sub");
  EXPECT_EQ(styles[2].basedOn, 1);
  EXPECT_EQ(styles[2].nextStyle, 2);
  // Loop A and Loop B are based on each other. Either link may be the one that is cut, so the
  // check accepts both results; with neither cut, following the based-on chain would never end.
  EXPECT_TRUE(styles[3].basedOn == -1 || styles[4].basedOn == -1) << "a based-on cycle is cut";
  EXPECT_EQ(GetAttr(read.document->Par(0).format, kParStyle), 2);
  EXPECT_FALSE(read.stylesFlag);
}

// ---- Lists ---------------------------------------------------------------------------------

TEST(RtfDestinationsTest, ListTableAndOverridesGiveParagraphsTheirLists) {
  // One list is used through two overrides: \ls1 takes it as it is, \ls2 gives level 0 a start
  // number of its own. In the level text, \'02 is the length, \'00 the place of the level's number
  // and "." a plain character; the semicolon ends the group and is not part of the text.
  const TReadRtfResult read = ReadRtf(
      Body("{\\*\\listtable{\\list\\listtemplateid1"
           "{\\listlevel\\levelnfc0\\levelstartat3\\leveljc0\\levelfollow1{\\leveltext\\'02\\'00.;}"
           "{\\levelnumbers\\'01;}\\fi-360\\li720\\b}"
           "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ;}}\\listid77}}"
           "{\\*\\listoverridetable{\\listoverride\\listid77\\listoverridecount0\\ls1}"
           "{\\listoverride\\listid77\\listoverridecount1{\\lfolevel\\listoverridestartat"
           "{\\listlevel\\levelstartat10}}\\ls2}}"
           "\\pard\\ls1 one\\par\\pard\\ls2\\ilvl0 two\\par\\pard\\ls1\\ilvl1 three\\par"));
  ASSERT_TRUE(read.ok);
  const TDoc& document = *read.document;
  // The changed start number cannot share a definition with the unchanged list, so the single
  // \list yields two.
  ASSERT_EQ(document.ListDefs.size(), 2u);
  const TAutoList& first = *document.ListDefs[0];
  const TAutoList& second = *document.ListDefs[1];
  EXPECT_EQ(first.fileListId, 77);
  // Only override 1 is listed here, as override 2 has gone to the second definition.
  EXPECT_EQ(first.overrideNumbers, std::vector<std::int32_t>{1});
  EXPECT_EQ(first.Level(0).startValue, 3);
  // The length 2 is spelled out because the text begins with a null character; without it the
  // constructor would stop there and give an empty string.
  EXPECT_EQ(first.Level(0).levelText, std::u16string(u"\u0000.", 2));
  EXPECT_EQ(first.Level(0).followChar, kFollowSpace);
  EXPECT_EQ(GetAttr(first.Level(0).parFormat, kParLeftIndent), 720);
  EXPECT_EQ(GetAttr(first.Level(0).parFormat, kParFirstIndent), -360);
  EXPECT_EQ(first.Level(0).charFormat[kCharBold], 1);
  EXPECT_EQ(first.Level(1).numberingStyle, 23);
  EXPECT_EQ(first.Level(1).levelText, u"\u2022");
  EXPECT_EQ(second.Level(0).startValue, 10) << "the override's own start number";
  // Paragraphs one and three share the first definition through \ls1, and only \ilvl1 sets the
  // third on another level. Levels count from 0.
  EXPECT_EQ(GetAttr(document.Par(0).format, kParList), first.Ref());
  EXPECT_EQ(GetAttr(document.Par(1).format, kParList), second.Ref());
  EXPECT_EQ(GetAttr(document.Par(2).format, kParList), first.Ref());
  EXPECT_EQ(GetAttr(document.Par(2).format, kParListLevel), 1);
  EXPECT_EQ(MainTexts(document), (std::vector<std::string>{"one", "two", "three"}));
}

// Word writes a bullet of the Symbol font as U+F0B7 and names the font after
// the level text; the label keeps the font's own code, which every symbol
// face can draw, as the text in that font does.
TEST(RtfDestinationsTest, BulletsInASymbolFontKeepTheFontsOwnCode) {
  // A one-level bullet list of the given number text and font.
  const auto list = [](int id, std::string_view text, std::string_view font) {
    return "{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01" + std::string(text) + " ;}" +
           std::string(font) + "}\\listid" + std::to_string(id) + "}";
  };
  // Writes an override whose \ls number equals the list's id. By default it changes no level; list
  // 3 passes a level of its own instead.
  const auto use = [](int id, std::string_view levels = "\\listoverridecount0") {
    return "{\\listoverride\\listid" + std::to_string(id) + std::string(levels) + "\\ls" +
           std::to_string(id) + "}";
  };
  // Lists 1 and 2 have the same character and differ only in the font, Symbol against Arial, so
  // the font alone must decide the outcome. List 3 starts as an ordinary bullet, and its override
  // brings both a new character and the font Wingdings.
  const TReadRtfResult read = ReadRtf(
      Body("{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f3\\froman\\fcharset2 Symbol;}"
           "{\\f5\\fnil\\fcharset2 Wingdings;}}{\\*\\listtable" +
           list(1, "\\u-3913", "\\f3") + list(2, "\\u-3913", "\\f0") + list(3, "\\u8226", "\\f0") +
           "}{\\*\\listoverridetable" + use(1) + use(2) +
           use(3, "\\listoverridecount1{\\lfolevel{\\listlevel{\\leveltext\\'01\\u-3929 ;}\\f5}}") +
           "}\\pard\\ls1 a\\par\\pard\\ls2 b\\par\\pard\\ls3 c\\par"));
  ASSERT_TRUE(read.ok);
  const TDoc& document = *read.document;
  ASSERT_EQ(document.ListDefs.size(), 3u);
  // U+F0B7 loses its 0xF000 and leaves 0xB7, the code within the font.
  EXPECT_EQ(document.ListDefs[0]->Level(0).levelText, u"\u00B7") << "Symbol";
  EXPECT_EQ(document.ListDefs[1]->Level(0).levelText, u"\uF0B7") << "not a symbol font";
  // The override's -3929 is U+F0A7, which leaves 0xA7 in the same way.
  EXPECT_EQ(document.ListDefs[2]->Level(0).levelText, u"\u00A7") << "an override in Wingdings";
}

// ---- Fields, bookmarks and index entries -----------------------------------------------------

TEST(RtfDestinationsTest, FieldsKeepTheirCodeAndMarkTheirResult) {
  // Four backslashes in the source are two in the RTF, an escaped backslash, so the field code
  // contains \*. The second field has an unknown name and is expected to leave just its result as
  // plain text.
  const TReadRtfResult read = ReadRtf(Body(
      "a{\\field{\\*\\fldinst { hyperlink \"http://x.org/\" \\\\* FUSIONFORMAT}}{\\fldrslt link}}b"
      "{\\field{\\*\\fldinst NOSUCHFIELD x}{\\fldrslt plain}}"));
  const TDoc& document = *read.document;
  EXPECT_EQ(MainTexts(document), (std::vector<std::string>{"alinkbplain"}));
  const auto fields = FieldsOfKind(document, kFieldField);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0]->fieldType, kFieldTypeHyperlink);
  // The code is normalised: spaces at the ends are gone, the field name is in capitals, and the
  // localised FUSIONFORMAT has become MERGEFORMAT. The quoted argument is kept as written.
  EXPECT_EQ(Utf16ToUtf8(fields[0]->text), "HYPERLINK \"http://x.org/\" \\* MERGEFORMAT");
  // Positions are pairs of paragraph and offset. The result starts after "a" at 1 and, being four
  // characters long, ends at 5.
  EXPECT_EQ(MarkPosition(document, *fields[0], true), std::make_pair(0, 1));
  EXPECT_EQ(MarkPosition(document, *fields[0], false), std::make_pair(0, 5));
}

TEST(RtfDestinationsTest, FieldsWithEmptyResults) {
  {
    const TReadRtfResult read = ReadRtf(Body("{\\field{\\*\\fldinst PAGE}{\\fldrslt }}"));
    // A field that should show text gets a "?" in place of its empty result, so that something
    // visible stands there.
    EXPECT_EQ(MainTexts(*read.document), (std::vector<std::string>{"?"}));
  }
  {
    // A check box shows its box, not a text: other programs would read a "?".
    const TReadRtfResult read =
        ReadRtf(Body("a{\\field{\\*\\fldinst { FORMCHECKBOX }}{\\fldrslt {}}} Yes"));
    EXPECT_EQ(MainTexts(*read.document), (std::vector<std::string>{"a Yes"}));
    EXPECT_EQ(FieldsOfKind(*read.document, kFieldField).size(), 1u);
  }
  {
    // PRIVATE has nothing to show, so the field goes away altogether and just "a" and "b" remain.
    const TReadRtfResult read = ReadRtf(Body("a{\\field{\\*\\fldinst PRIVATE data}{\\fldrslt }}b"));
    EXPECT_TRUE(FieldsOfKind(*read.document, kFieldField).empty());
    EXPECT_EQ(testing::Items(read.document->Par(0)).size(), 2u) << "no mark is left behind";
  }
  {
    // A picture field without a result gets a placeholder picture of 1440 x 1440 twips, one inch
    // square, and remains a field around it.
    const TReadRtfResult read =
        ReadRtf(Body("{\\field{\\*\\fldinst INCLUDEPICTURE \"x.png\"}{\\fldrslt }}"));
    const TDoc& document = *read.document;
    ASSERT_EQ(document.Shapes.size(), 1u);
    const TShape& placeholder = *document.Shapes[0];
    EXPECT_EQ(placeholder.graphic.Kind(), kGraphicPng);
    EXPECT_EQ(placeholder.props.naturalWidth, 1440);
    EXPECT_EQ(placeholder.props.naturalHeight, 1440);
    EXPECT_EQ(FieldsOfKind(document, kFieldField).size(), 1u);
  }
  {
    // The character comes from the field code, not from the result: 183 is 0xB7, or C2 B7 in
    // UTF-8, and the \f switch supplies its font.
    const TReadRtfResult read =
        ReadRtf(Body("{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt }}"));
    const TPar& paragraph = read.document->Par(0);
    EXPECT_EQ(testing::ParText8(paragraph), "\xC2\xB7");
    EXPECT_EQ(Utf16ToUtf8(RegFontByRef(testing::SlotAt(paragraph, 0, kCharFont, 0))->name),
              "Symbol");
  }
}

TEST(RtfDestinationsTest, BookmarksMarkTheirRangeAndDuplicatesAreDropped) {
  // The text is "abcd" and the first pair encloses "bc", hence offsets 1 and 3 below. The second
  // pair repeats the name, and the last end mark has no start; neither may produce a field.
  const TReadRtfResult read = ReadRtf(
      Body("a{\\*\\bkmkstart Mark}bc{\\*\\bkmkend Mark}d{\\*\\bkmkstart Mark}{\\*\\bkmkend Mark}"
           "{\\*\\bkmkend Nothing}"));
  const TDoc& document = *read.document;
  const auto bookmarks = FieldsOfKind(document, kFieldBookmark);
  ASSERT_EQ(bookmarks.size(), 1u);
  EXPECT_EQ(Utf16ToUtf8(bookmarks[0]->text), "Mark");
  EXPECT_EQ(MarkPosition(document, *bookmarks[0], true), std::make_pair(0, 1));
  EXPECT_EQ(MarkPosition(document, *bookmarks[0], false), std::make_pair(0, 3));
}

TEST(RtfDestinationsTest, IndexEntriesBecomeFieldsWithTheirSwitches) {
  // An index entry leaves no visible text and becomes an XE field. The RTF \: turns into the colon
  // between entry and subentry, quotes inside the entry get a backslash, and \txe, \bxe and \ixe
  // become the switches \t, \b and \i.
  const TReadRtfResult read =
      ReadRtf(Body("x{\\xe {\\v entry\\:sub \"q\"}{\\txe see}\\bxe\\ixe}y"));
  const auto fields = FieldsOfKind(*read.document, kFieldField);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0]->fieldType, kFieldTypeXE);
  EXPECT_EQ(Utf16ToUtf8(fields[0]->text), "XE \"entry:sub \\\"q\\\"\" \\t \"see\" \\b \\i");
  EXPECT_EQ(MainTexts(*read.document), (std::vector<std::string>{"xy"}));
}

// ---- Stories -------------------------------------------------------------------------------

TEST(RtfDestinationsTest, NotesGoToTheirStoriesWithLinkedFields) {
  // The first note contains another footnote, which has to vanish without a trace in any story.
  // \ftnalt turns the second note into an endnote. The space before "Foot." follows a closing
  // brace and is therefore text, while the one before "End." only ends \pard.
  const TReadRtfResult read =
      ReadRtf(Body("text{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Foot.{\\footnote nested}}"
                   " more{\\super\\chftn}{\\footnote\\ftnalt\\pard End.}\\par"));
  ASSERT_TRUE(read.ok);
  const TDoc& document = *read.document;
  EXPECT_EQ(MainTexts(document), (std::vector<std::string>{"text more"}));
  EXPECT_EQ(StoryTexts(document, kStoryFootnotes), (std::vector<std::string>{" Foot."}));
  EXPECT_EQ(StoryTexts(document, kStoryEndnotes), (std::vector<std::string>{"End."}));
  const auto references = FieldsOfKind(document, kFieldNoteReference);
  ASSERT_EQ(references.size(), 2u);
  EXPECT_TRUE(references[0]->flags & kFieldAutoNumbered);
  // Reference and note point at each other, so going through linked twice must lead back to the
  // start; this check guards the two steps below.
  ASSERT_NE(references[0]->linked, nullptr);
  EXPECT_EQ(references[0]->linked->linked, references[0]);
  EXPECT_EQ(references[1]->linked->noteKind, kEndnote);
  // The reference encloses one character, at offset 4 right after "text". MainTexts does not show
  // it, but positions count it.
  EXPECT_EQ(MarkPosition(document, *references[0], true), std::make_pair(0, 4));
  EXPECT_EQ(MarkPosition(document, *references[0], false), std::make_pair(0, 5));
}

TEST(RtfDestinationsTest, HeadersAndFootersBelongToTheirSection) {
  // \header, \footerf and \headerl fill the default header, the first page's footer and the even
  // pages' header. The last one comes after \sect and so belongs to the second section, although
  // all three share one story in file order.
  const TReadRtfResult read = ReadRtf(Body(
      "{\\header\\pard head\\par}{\\footerf\\pard foot}body\\sect{\\headerl\\pard even}second"));
  ASSERT_TRUE(read.ok);
  const TDoc& document = *read.document;
  // The \par that closes "head" ends its paragraph and must not add an empty one.
  EXPECT_EQ(StoryTexts(document, kStoryHeadersFooters),
            (std::vector<std::string>{"head", "foot", "even"}));
  ASSERT_EQ(document.Sections.size(), 2u);
  const TField* header = document.Sections[0]->HeaderFooter(kDefaultHeader);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->kind, kFieldHeaderFooter);
  EXPECT_NE(document.Sections[0]->HeaderFooter(kFirstFooter), nullptr);
  EXPECT_NE(document.Sections[1]->HeaderFooter(kEvenHeader), nullptr);
  // Paragraph numbers run through the whole document, not through each story, so the header's mark
  // is expected at the paragraph where its story begins.
  const std::int32_t headerStart = document.StoryStart(kStoryHeadersFooters);
  EXPECT_EQ(MarkPosition(document, *header, true), std::make_pair(headerStart, 0));
  EXPECT_EQ(MainTexts(document), (std::vector<std::string>{"body", "second"}));
}

TEST(RtfDestinationsTest, NoteSeparatorsWithoutTheirMarkAreSwitchedOff) {
  // The footnote group contains \chftnsep, while the endnote group holds nothing but \pard. Just
  // the first kind stays on, which gives the value 1.
  const TReadRtfResult read = ReadRtf(Body("{\\*\\ftnsep \\chftnsep}{\\*\\aftnsep \\pard}x"));
  EXPECT_EQ(read.document->NoteSeparators, 1);
}

// ---- Pictures and shapes ----------------------------------------------------------------------

TEST(RtfDestinationsTest, PicturesKeepTheirKindBytesAndSize) {
  const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00,
                                          0x10, 0x00, 0x20, 0x03, 0x01, 0x22, 0x00};
  const std::vector<std::uint8_t> svg = {'<', 's', 'v', 'g', '/', '>'};
  // Five pictures go in and three are kept. The JPEG's digits are broken after the 11th, in the
  // middle of a byte, so line ends must be skipped between the two halves. In the metafile picture
  // the nested \svgdata wins over the picture's own bytes 0102. The last two lack data or a kind.
  const TReadRtfResult read =
      ReadRtf(Body("{\\pict\\pngblip\\picwgoal1000\\pichgoal500 " + Hex(kPngHeader) +
                   "}"
                   "{\\pict\\jpegblip\n" +
                   Hex(jpeg).substr(0, 11) + "\r\n" + Hex(jpeg).substr(11) +
                   "}"
                   "{\\pict\\wmetafile8\\picw2540\\pich1270 {\\*\\svgdata " +
                   Hex(Deflate(svg)) +
                   "} 0102}"
                   "{\\pict\\pngblip}{\\pict 0102}"));
  ASSERT_TRUE(read.ok);
  const TDoc& document = *read.document;
  ASSERT_EQ(document.Shapes.size(), 3u) << "pictures without a kind or data are dropped";
  const TShape& png = *document.Shapes[0];
  EXPECT_EQ(png.graphic.Kind(), kGraphicPng);
  EXPECT_EQ(png.graphic.Bytes().value(), kPngHeader);
  EXPECT_EQ(png.props.naturalWidth, 1000);
  EXPECT_EQ(png.props.naturalHeight, 500);
  const TShape& photo = *document.Shapes[1];
  EXPECT_EQ(photo.graphic.Kind(), kGraphicJpeg);
  EXPECT_EQ(photo.graphic.Bytes().value(), jpeg);
  // This picture states no size of its own, so its pixels count at 15 twips each: 32 x 16 pixels
  // make 480 x 240.
  EXPECT_EQ(photo.props.naturalWidth, 32 * 15) << "the size in pixels from the picture";
  EXPECT_EQ(photo.props.naturalHeight, 16 * 15);
  const TShape& drawing = *document.Shapes[2];
  EXPECT_EQ(drawing.graphic.Kind(), kGraphicSvg);
  EXPECT_EQ(drawing.graphic.Bytes().value(), svg);
  // Each picture stands in the text as an inline picture.
  EXPECT_EQ(document.Par(0).length, 3);
}

TEST(RtfDestinationsTest, CompressedSvgInflatesOnlyUpToTheCap) {
  // One byte more than the cap allows, all of it spaces, so the compressed data in the file stays
  // small while the inflated size crosses the limit.
  const std::vector<std::uint8_t> bomb(limits::kMaxInflatedSvgBytes + 1, ' ');
  const TReadRtfResult read = ReadRtf(Body("{\\pict{\\*\\svgdata " + Hex(Deflate(bomb)) + "}}x"));
  // Reading still succeeds: the oversized picture is dropped alone and the "x" after it arrives.
  ASSERT_TRUE(read.ok);
  EXPECT_TRUE(read.document->Shapes.empty());
  EXPECT_EQ(MainTexts(*read.document), (std::vector<std::string>{"x"}));
}

TEST(RtfDestinationsTest, ShapesFloatWithTheirPropertiesOrBringTheirTextBoxText) {
  const std::string picture = "{\\pict\\pngblip " + Hex(kPngHeader) + "}";
  // Three shapes with different fates: the picture frame stays as a floating shape, the text box
  // hands its text to the main story, and the last one, of type 1, disappears in spite of its
  // picture. The first also carries an unknown property with a nested group, which must not
  // disturb the properties after it, and a \shprslt whose text must not show up.
  const TReadRtfResult read = ReadRtf(
      Body("a{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright1100\\shpbottom700\\shpwr3\\shpz4"
           "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fillColor}{\\sv 255}}"
           "{\\sp{\\sn wzDescription}{\\sv A picture}}{\\sp{\\sn unknownName}{\\sv {\\pict x}}}"
           "{\\sp{\\sn pWrapPolygonVertices}{\\sv 8;3;(0,0);(bad);(21600,-5)}}"
           "{\\sp{\\sn pib}{\\sv " +
           picture +
           "}}}{\\shprslt ignored}}b"
           "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt box text\\par}}}"
           "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn pib}{\\sv " +
           picture + "}}}}"));
  ASSERT_TRUE(read.ok);
  const TDoc& document = *read.document;
  EXPECT_EQ(MainTexts(document), (std::vector<std::string>{"abbox text"}));
  ASSERT_EQ(document.Shapes.size(), 1u) << "only the picture frame stays";
  const TShape& shape = *document.Shapes[0];
  // The fillColor value is stored under the property number 385.
  EXPECT_EQ(shape.props.Get(385, 0), 255);
  EXPECT_EQ(Utf16ToUtf8(shape.props.description), "A picture");
  // The order is left, top, right, bottom, as in the control words.
  EXPECT_EQ(shape.props.floatRect, (std::array<std::int32_t, 4>{100, 200, 1100, 700}));
  EXPECT_EQ(shape.props.wrapType, kWrapNone);
  EXPECT_EQ(shape.props.zOrder, 4);
  // The numbers 8 and 3 before the points are not points themselves. The malformed (bad) is left
  // out, so two points remain although the list announces three.
  EXPECT_EQ(shape.props.wrapPolygon,
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {21600, -5}}));
  EXPECT_EQ(shape.graphic.Kind(), kGraphicPng);
  const auto anchors = FieldsOfKind(document, kFieldShapeAnchor);
  ASSERT_EQ(anchors.size(), 1u);
  // The anchor field ties the shape to its place in the text, offset 1 between "a" and "b".
  EXPECT_EQ(anchors[0]->shape, &shape);
  EXPECT_EQ(MarkPosition(document, *anchors[0], true), std::make_pair(0, 1));
}

// A picture shape in the result of a SHAPE field: in the line when it is
// marked so, has no rectangle, or its rectangle ends on the baseline at its
// character; anchored where its rectangle says otherwise.
TEST(RtfDestinationsTest, ShapeFieldPicturesStandInTheLineOnlyWhenTheirRectangleSaysSo) {
  const std::string picture = "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + Hex(kPngHeader) + "}}}";
  struct TCase {
    std::string instance;
    bool inLine;
  };
  // The first rectangle ends at 4142, far from the baseline, so it floats. The second ends at -2,
  // close enough to count as standing on it. The third ends at 500 but is marked fPseudoInline,
  // and the last has no rectangle at all.
  const TCase cases[] = {
      {"\\shpleft3283\\shptop396\\shpright5807\\shpbottom4142\\shpwr3", false},
      {"\\shpleft0\\shptop-976\\shpright5399\\shpbottom-2\\shpwr3", true},
      {"\\shpleft0\\shptop0\\shpright1000\\shpbottom500{\\sp{\\sn fPseudoInline}{\\sv 1}}", true},
      {"", true},
  };
  for (const TCase& c : cases) {
    const TReadRtfResult read = ReadRtf(
        Body("a{\\field{\\*\\fldinst SHAPE }{\\fldrslt{\\shp{\\*\\shpinst" + c.instance +
             "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn posrelh}{\\sv 3}}" + picture + "}}}}b"));
    ASSERT_TRUE(read.ok) << c.instance;
    const TDoc& document = *read.document;
    ASSERT_EQ(document.Shapes.size(), 1u) << c.instance;
    const TShape& shape = *document.Shapes[0];
    const auto anchors = FieldsOfKind(document, kFieldShapeAnchor);
    if (c.inLine) {
      EXPECT_EQ(shape.props.wrapType, kWrapInline) << c.instance;
      // A picture in the line is itself part of the text and needs no anchor; a floating one,
      // checked below, has exactly one.
      EXPECT_TRUE(anchors.empty()) << c.instance;
      continue;
    }
    EXPECT_EQ(shape.props.wrapType, kWrapNone);
    EXPECT_EQ(shape.props.floatRect, (std::array<std::int32_t, 4>{3283, 396, 5807, 4142}));
    EXPECT_EQ(shape.props.Get(912, 0), 3) << "placed from its character's column";
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0]->shape, &shape);
  }
}

// ---- Information and Unicode alternatives ---------------------------------------------------

TEST(RtfDestinationsTest, InformationTakesTheUnicodeAlternative) {
  const TReadRtfResult read = ReadRtf(
      Body("{\\info{\\upr{\\title D\\'e9j\\'e0 vu}{\\*\\ud{\\title D\\u233 j\\u224  vu}}}"
           "{\\subject S}{\\operator Op}{\\*\\company C}{\\doccomm Note}{\\revtim\\yr0}}x"));
  const TDocProps& props = read.document->Props;
  EXPECT_EQ(Utf16ToUtf8(props.Title), "D\xC3\xA9j\xC3\xA0 vu");
  EXPECT_EQ(Utf16ToUtf8(props.Subject), "S");
  // \operator names the person who last changed the document, so it goes to LastAuthor; \doccomm
  // likewise fills Comments.
  EXPECT_EQ(Utf16ToUtf8(props.LastAuthor), "Op");
  EXPECT_EQ(Utf16ToUtf8(props.Company), "C");
  EXPECT_EQ(Utf16ToUtf8(props.Comments), "Note");
  EXPECT_GT(props.Revised, 40000.0) << "a date out of range becomes the current time";
  // Nothing from the information group may leak into the main text.
  EXPECT_EQ(MainTexts(*read.document), (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace qm
