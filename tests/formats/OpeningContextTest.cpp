// Tests of the opening context: the source buffer over a file, and the
// services the readers share to build a document.
#include "formats/OpeningContext.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Formats.h"
#include "core/Styles.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/DocumentDump.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "formats/rtf/RtfReader.h"
#include "formats/rtf/RtfTestSupport.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

// Gives each test an empty document with a context already in its reading state, so the context's
// calls can be checked by their effect on the document. The source tests do without it, because
// they set the file name in the options before the context is built.
class OpeningContextTest : public ::testing::Test {
 protected:
  TDoc document{false};
  TDocOpeningOptions options;
  // Must stay below the document and the options: members are initialised in the order of
  // declaration, and the context is built from both.
  TDocOpeningContext context{document, options};

  void SetUp() override { context.BeginReading(); }
};

TEST(OpeningContextSourceTest, AFileIsReadBlockByBlockWithTheLookAheadZeroed) {
  qm::testing::TTempFolder folder;
  std::string bytes;
  // Byte i is the letter i % 26, so byte 27 is 'b'. A byte dropped or repeated at a block boundary
  // shifts the alphabet from there on and shows in the comparison at the end.
  for (int i = 0; i < 100'000; ++i) bytes += static_cast<char>('a' + i % 26);
  const auto path = folder / "source.bin";
  qm::testing::WriteFileBytes(path, bytes);

  TDoc document(false);
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(path.string());
  TDocOpeningContext context(document, options);
  ASSERT_TRUE(context.OpenSourceFile());
  // The file has to be at least one block long for the first fill to end exactly at kBlockSize.
  EXPECT_EQ(context.dataEnd, TDocOpeningContext::kBlockSize);
  EXPECT_EQ(context.refillMark, context.dataEnd - TDocOpeningContext::kRefillDistance);
  std::string seen;
  while (!context.SourceEnded()) {
    // The refill comes first in each round, so that the check of the look-ahead and the Peek both
    // see the buffer as it stands afterwards.
    context.RefillIfNeeded();
    // A reader that looks up to kLookAhead bytes past the data has to find zeros there, not
    // leftovers of an earlier block.
    for (std::size_t k = 0; k < TDocOpeningContext::kLookAhead; ++k) {
      EXPECT_EQ(context.buffer()[context.dataEnd + k], 0);
    }
    seen.push_back(static_cast<char>(context.Peek()));
    ++context.readPos;
  }
  EXPECT_EQ(seen, bytes);
  // At the end of the source, the bytes that have left the buffer and those still in it add up to
  // the file length.
  EXPECT_EQ(context.bytesBeforeBuffer + static_cast<std::int64_t>(context.dataEnd), 100'000);

  TDocOpeningOptions missing;
  missing.fileName = u"/nonexistent/file.rtf";
  TDocOpeningContext none(document, missing);
  EXPECT_FALSE(none.OpenSourceFile());
}

TEST(OpeningContextSourceTest, ReadingAFileAcrossBlocksGivesTheSameDocumentAsFromMemory) {
  // Long control words, escapes, double-byte text and picture data that
  // straddle the block boundaries.
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset128 Gothic;}}";
  // The indent grows from one digit to four, so the paragraphs differ in length and the block
  // boundaries fall on different parts of them. The last double-byte character has a backslash as
  // its second byte, written as an escape, which the reader must join to the \'83 before it.
  for (int i = 0; i < 4000; ++i) {
    rtf += "\\pard\\li" + std::to_string(i) + "\\fs2" + std::to_string(i % 10) +
           " p\\'e9\\u8364?{\\f1 \\'82\\'a0\\'83\\\\}";
    if (i % 97 == 0) rtf += "{\\pict\\pngblip 89504e47 0d0a1a0a\n0000}";
    rtf += "\\par\r\n";
  }
  rtf += "}";
  // Without several buffers' worth of text no boundary would be crossed, and the comparison would
  // prove nothing.
  ASSERT_GT(rtf.size(), 3 * TDocOpeningContext::kBufferSize);
  qm::testing::TTempFolder folder;
  const auto path = folder / "long.rtf";
  qm::testing::WriteFileBytes(path, rtf);

  const TReadRtfResult fromFile = ReadRtfFile(Utf8ToUtf16(path.string()));
  const TReadRtfResult fromMemory = ReadRtfDocument(rtf);
  ASSERT_TRUE(fromFile.ok);
  ASSERT_TRUE(fromMemory.ok);
  // Each of the 4000 rounds ends one paragraph, and the one begun after the last \par remains.
  EXPECT_EQ(fromFile.document->ParCount(), 4001);
  EXPECT_EQ(DumpDocument(*fromFile.document), DumpDocument(*fromMemory.document));
}

TEST_F(OpeningContextTest, FieldsFromCodeTakeTheirTypeAndEnglishSwitches) {
  TField* field = context.AddFieldFromCode(u"  hyperlink \"x\" \\* FUSIONFORMAT \x01", 255, false);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->fieldType, kFieldTypeHyperlink);
  // The outer blanks and the control character are gone, the field name is in capitals and the
  // French switch word has become the English one.
  EXPECT_EQ(field->text, u"HYPERLINK \"x\" \\* MERGEFORMAT");
  EXPECT_TRUE(context.openFields.Contains(field));
  // A localised word inside quotes, or right after one, is text.
  TField* quoted = context.AddFieldFromCode(u"REF \"Arabe\" \\* Arabe", 255, false);
  ASSERT_NE(quoted, nullptr);
  EXPECT_EQ(quoted->text, u"REF \"Arabe\" \\* Arabic");

  // An unknown name and a blank code both give null and leave no field in the document, as the
  // count at the end confirms.
  EXPECT_EQ(context.AddFieldFromCode(u"NOSUCHFIELD", 255, false), nullptr);
  EXPECT_EQ(context.AddFieldFromCode(u"   ", 255, false), nullptr);
  EXPECT_EQ(context.AddFieldFromCode(u"TOC \\o", 255, true), nullptr)
      << "dropped with index fields";
  EXPECT_NE(context.AddFieldFromCode(u"E \"entry\"", 255, false), nullptr);
  TField* shape = context.AddFieldFromCode(u"SHAPE \\* MERGEFORMAT", 255, false);
  ASSERT_NE(shape, nullptr);
  // A SHAPE field is still created and returned, but also noted for later removal.
  EXPECT_EQ(context.fieldsToRemove, std::vector<TField*>{shape});
  // The hyperlink, REF, E and SHAPE fields; the three calls that returned null added nothing.
  EXPECT_EQ(document.Fields.size(), 4u);
}

TEST_F(OpeningContextTest, CloseOpenFieldsEndsTheLastOpenedFirstAndDropsRemovedFields) {
  TField* outer = context.AddFieldFromCode(u"PAGE", 255, false);
  TField* inner = context.AddFieldFromCode(u"DATE", 255, false);
  TField* removed = context.AddFieldFromCode(u"TIME", 255, false);
  // The field is still open here, so it has to leave the open fields as well as the document, or
  // closing them would write an end tag for it.
  context.RemoveDocumentField(removed);
  context.CloseOpenFields();
  EXPECT_TRUE(context.openFields.Empty());
  ASSERT_EQ(document.Fields.size(), 2u);
  std::vector<std::int32_t> ends;
  for (const TStreamItem& item : qm::testing::Items(document.Par(0))) {
    if (item.isTag && item.code == kTagFieldEnd) ends.push_back(item.value);
  }
  // The end tags carry the Ref of their field, inner before outer, which keeps the two ranges
  // nested.
  EXPECT_EQ(ends, (std::vector<std::int32_t>{inner->Ref(), outer->Ref()}));
  EXPECT_TRUE(context.FieldStartsParagraph(*outer));
  context.AppendChar(u'x');
  TField* later = context.AddFieldFromCode(u"PAGE", 255, false);
  EXPECT_FALSE(context.FieldStartsParagraph(*later));
}

TEST_F(OpeningContextTest, SmallConversions) {
  // Numbers from 1 to 255 are bare languages and get 1024 added: 9 becomes 1033 and 255 becomes
  // 1279. Zero takes the default language, 1049 is already complete and stays, and 300 and -5 fall
  // back to 1024.
  const std::pair<std::int32_t, std::int32_t> languages[] = {
      {0, DefaultCharFormat()[kCharLanguage]},
      {9, 1033},
      {255, 1279},
      {1049, 1049},
      {300, 1024},
      {-5, 1024}};
  for (const auto& [number, language] : languages) {
    EXPECT_EQ(TDocOpeningContext::LanguageFromNumber(number), language) << number;
  }
  EXPECT_EQ(TDocOpeningContext::ZipPathToFilePath(u"word//media/image1.png"),
            u"word\\media\\image1.png");
  EXPECT_EQ(TDocOpeningContext::ToggleToParValue(129), 127);
  EXPECT_EQ(TDocOpeningContext::ToggleToParValue(1), 1);

  TCellFormat cell;
  // Set beforehand so that the last check shows the reset clearing a used record, not just a fresh
  // one.
  cell.merged = 1;
  TDocOpeningContext::ResetCellRecord(cell);
  EXPECT_EQ(cell.rightEdge, kUndefined);
  EXPECT_EQ(cell.margins[3], kUndefined);
  EXPECT_EQ(cell.patternColor, kNoPatternColor);
  EXPECT_EQ(cell.shading, kNoShading);
  EXPECT_EQ(cell.borders[0].color, kAutoColor);
  EXPECT_EQ(cell.shadingPercentage, -1);
  EXPECT_EQ(cell.scratch[0], 1);
  EXPECT_EQ(cell.merged, 0);
}

TEST_F(OpeningContextTest, ListOverridesFindTheirDefinitionByIdentifier) {
  auto list = NewAutoList();
  list->fileListId = 42;
  TAutoList& added = context.AddDocumentList(std::move(list));
  EXPECT_TRUE(context.AddListOverride(42, 7));
  // No list has the identifier 43, so the override is refused and its number 8 finds no list
  // below.
  EXPECT_FALSE(context.AddListOverride(43, 8));
  EXPECT_EQ(added.overrideNumbers, std::vector<std::int32_t>{7});
  EXPECT_EQ(context.ListOfOverride(7), &added);
  EXPECT_EQ(context.ListOfOverride(8), nullptr);
}

TEST_F(OpeningContextTest, StyleChainsLoseTheirCyclesAndResolveToggles) {
  TStyleList& styles = document.Styles;
  for (int i = 0; i < 4; ++i) styles.AddNewStyle().name = u"S" + std::u16string(1, u'0' + i);
  styles[0].fileNumber = 10;
  styles[1].fileNumber = 11;
  styles[2].fileNumber = 10;  // the last style with a number wins
  styles[1].basedOn = 0;
  styles[0].charFormat[kCharBold] = 1;
  styles[1].charFormat[kCharBold] = 129;    // the opposite of the base: off
  styles[1].charFormat[kCharItalic] = 129;  // the opposite of the default: on
  styles[1].charFormat[kCharStrike] = 7;    // not a toggle value
  SetAttr(styles[1].parFormat, kParKeepWithNext, 127);
  // Styles 2 and 3 are based on each other, a cycle that would keep a walk up the bases from
  // ending.
  styles[2].basedOn = 3;
  styles[3].basedOn = 2;
  styles[3].name = u"S0";
  EXPECT_EQ(TDocOpeningContext::StyleIndexOfId(styles, 10), 2);
  // An unknown number falls back to the first style, so the result alone does not tell a miss from
  // a match at index 0.
  EXPECT_EQ(TDocOpeningContext::StyleIndexOfId(styles, 99), 0);

  context.FixStyleChains();
  EXPECT_EQ(styles[1].charFormat[kCharBold], 0);
  EXPECT_EQ(styles[1].charFormat[kCharItalic], 1);
  EXPECT_EQ(styles[1].charFormat[kCharStrike], kUndefined);
  EXPECT_EQ(GetAttr(styles[1].parFormat, kParKeepWithNext), 1);
  // Cutting either link breaks the cycle, so the check leaves open which one goes.
  EXPECT_TRUE(styles[2].basedOn == -1 || styles[3].basedOn == -1);
  EXPECT_NE(styles[3].name, styles[0].name) << "duplicate names are repaired";
}

}  // namespace
}  // namespace qm
