/*
 * Runs envelope insertion at three levels: the text helper alone, the dcEnvelope command on a
 * fixture document, and InsertEnvelopes for several addressees. The command takes a
 * TEnvelopeRequest whose style source supplies the two address styles; the batch call takes
 * TEnvelopeOptions and the styles that LoadEnvelopeStyles made from them. In both cases the tests
 * read back sections, paragraphs and styles, and check that a single undo removes the whole
 * insertion.
 */
#include "editing/Envelopes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/PaperSizes.h"
#include "core/Styles.h"
#include "core/settings/ConfigMan.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/EditingTestSupport.h"
#include "layout/SelectionFormats.h"

namespace qm::test {
namespace {

// An address loses all its trailing line ends, while a return address ends with exactly one, added
// when the text has none, so the address after it begins a new paragraph. An empty return text
// still gives one line end.
TEST(EnvelopeBlockText, LineEndsAtTheEndAreTrimmed) {
  struct TCase {
    std::u16string text;
    bool address;
    std::u16string expected;
  } cases[] = {
      {u"Ann\r\nStreet\r\n\r\n", true, u"Ann\r\nStreet"},
      {u"Ann", true, u"Ann"},
      {u"Bob\r\n\r\n\r\n", false, u"Bob\r\n"},
      {u"Bob", false, u"Bob\r\n"},
      {u"Bob\r\n", false, u"Bob\r\n"},
      {u"", false, u"\r\n"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(EnvelopeBlockText(c.text, c.address), c.expected)
        << Utf16ToUtf8(c.text) << (c.address ? " address" : " return");
  }
}

class Envelopes : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    doc.Styles.AddDefaultStyles();
    request.address = u"Ann Smith\r\n1 Main Street\r\n";
    request.width = 13680;
    request.height = 5940;
    // Positions are ten-thousandths of the envelope's width or height: 4000 of 13680 gives a left
    // indent of 5472, and 4500 of 5940 a space before of 2673.
    request.addressLeft = 4000;
    request.addressTop = 4500;
    request.returnLeft = 300;
    request.returnTop = 300;
    // The address-font document's styles: larger type than the defaults.
    envelopeStyles.AddDefaultStyles();
    for (const auto& [id, name] : {std::pair{36, u"Envelope Address"}, {37, u"Envelope Return"}}) {
      TStyle& style = envelopeStyles.AddNewStyle();
      style.identifier = id;
      style.name = style.displayName = name;
      style.basedOn = 0;
      // The two sizes mark this list as the source: a test that finds 28 half-points knows the
      // look came from the request.
      style.charFormat[kCharSize] = id == 36 ? 28 : 18;
    }
    request.styleSource = &envelopeStyles;
  }
  // Undefined reads as 0, as the layout reads it.
  std::int32_t Attr(std::int32_t p, int attribute) const {
    const std::int32_t value = GetAttr(doc.Par(p).format, attribute);
    return value == kUndefined ? 0 : value;
  }
  TEnvelopeRequest request;
  TStyleList envelopeStyles;
};

// At the end of a one-section letter the envelope starts its own section:
// landscape, the envelope's size, no margins, and six empty 1-point headers
// and footers so the letter's do not print on it.
TEST_F(Envelopes, AtTheEndOfALetterTheEnvelopeIsASectionOfItsOwn) {
  P(u"Dear Ann,");
  doc.Caret = MakePos(0, 9);
  const std::string before = Dump();
  PerformCommand(doc, dcEnvelope, &request);
  ASSERT_EQ(doc.Sections.size(), 2u);
  const TSection& envelope = *doc.Sections.back();
  EXPECT_EQ(envelope.pageSetup.pageWidth, 13680);
  EXPECT_EQ(envelope.pageSetup.pageHeight, 5940);
  EXPECT_EQ(envelope.pageSetup.landscape, 1);
  EXPECT_EQ(envelope.pageSetup.topMargin, 0);
  EXPECT_EQ(envelope.pageSetup.leftMargin, 0);
  // Each slot takes one paragraph of this story, and the length of 1 checked below is a paragraph
  // with only its end mark.
  EXPECT_EQ(doc.StoryLen[kStoryHeadersFooters], kHeaderFooterSlots);
  for (int slot = 0; slot < kHeaderFooterSlots; ++slot) {
    const TField* header = envelope.HeaderFooter(slot);
    ASSERT_NE(header, nullptr) << slot;
    EXPECT_EQ(doc.Par(header->start.paragraph).length, 1);
  }
  EXPECT_EQ(PlainText(doc, 0), "Dear Ann,");
  EXPECT_EQ(PlainText(doc, 1), "Ann Smith");
  EXPECT_EQ(PlainText(doc, 2), "1 Main Street");
  EXPECT_EQ(doc.Styles[Attr(1, kParStyle)].identifier, 36);
  EXPECT_EQ(CharProp(doc, 2, 3, kCharSize), 28);
  EXPECT_EQ(Attr(1, kParLeftIndent), 13680 * 4000 / 10000);
  EXPECT_EQ(Attr(1, kParSpaceBefore), 5940 * 4500 / 10000);
  // The section, its headers and footers, the text and the styles have to share one undo step.
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

// The return address goes above; the address's space before shrinks by the
// return block's height and never below 0.
TEST_F(Envelopes, TheAddressSpaceLeavesRoomForTheReturnAddress) {
  P(u"");
  P(u"");
  doc.Caret = MakePos(1, 0);
  // The trailing line ends shrink to one, so the return block is a single paragraph and the
  // address follows at top + 1.
  request.returnAddress = u"Bob Jones\r\n\r\n\r\n";
  request.withReturnAddress = true;
  request.append = true;
  PerformCommand(doc, dcEnvelope, &request);
  // Paragraph 1 ended the letter's section; the envelope starts at 2.
  const std::int32_t top = doc.Sections.back()->firstPar;
  EXPECT_EQ(PlainText(doc, top), "Bob Jones");
  EXPECT_EQ(doc.Styles[Attr(top, kParStyle)].identifier, 37);
  EXPECT_EQ(Attr(top, kParSpaceBefore), 5940 * 300 / 10000);
  EXPECT_EQ(PlainText(doc, top + 1), "Ann Smith");
  const std::int32_t space = Attr(top + 1, kParSpaceBefore);
  EXPECT_GE(space, 0);
  EXPECT_LT(space, 5940 * 4500 / 10000);

  // The second run starts from the same document with only returnTop changed. 9000 puts the return
  // block at 5346, below the address's 2673, so the remaining space would be negative and 0 is
  // expected.
  doc.Undo();
  request.returnTop = 9000;  // the return block reaches below the address
  PerformCommand(doc, dcEnvelope, &request);
  EXPECT_EQ(Attr(doc.Sections.back()->firstPar + 1, kParSpaceBefore), 0);
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// The envelope settings as the dialog leaves them: the default envelope,
// the return address shown.
TEnvelopeOptions DefaultEnvelopeOptions() {
  TEnvelopeOptions options;
  options.width = 9360;
  options.height = 5220;
  options.deliveryLeft = 4000;
  options.deliveryTop = 5000;
  options.returnLeft = 1000;
  options.returnTop = 1000;
  // The first three bytes are the omit flag, the feed method and the face, so this keeps the
  // return address, feeds by method 5 and is not face up.
  options.flags = {0, 5, 0, 0};
  options.returnAddress = u"Bob Jones\r\n2 Side Street";
  return options;
}

// The lookup gets the short side first and still finds the row. At 1440 twips to the inch, 4 1/8
// inches are 5940 and 9 1/2 inches are 13680.
TEST(EnvelopeSettings, AListedSizeIsStoredLongerSideFirst) {
  const int row = MatchPaperSize(5940, 13680);  // 4 1/8 x 9 1/2 in
  ASSERT_GE(row, kFirstEnvelopeRow);
  EXPECT_EQ(EnvelopeSizeOfRow(row), (std::pair<std::int32_t, std::int32_t>{13680, 5940}));
}

TEST(EnvelopeSettings, TheFlagsBytesReadAndWriteTheOmitTheFeedAndTheFace) {
  TEnvelopeOptions options;
  SetEnvelopeFlags(options, {true, 3, true});
  EXPECT_EQ(options.flags, (TOptionBytes{1, 3, 1, 0}));
  const TEnvelopeFlags read = EnvelopeFlagsOf(options);
  EXPECT_TRUE(read.omitReturn);
  EXPECT_EQ(read.feedMethod, 3);
  EXPECT_TRUE(read.faceUp);
}

// The address fonts: the user's document when it has both styles, else the
// built-in one (Arial, 12 and 10 point) with the stored text cleared.
TEST(EnvelopeSettings, TheAddressFontsComeFromTheSettingsElseTheBuiltInDocument) {
  // The third case stores an address style of 40 half-points but no return style, so neither is
  // used and the size is the built-in 24. Only the last case has both and keeps its 40.
  struct TCase {
    const char* stored;
    std::int32_t addressSize;  // half-points
    bool kept;
  } cases[] = {
      {"", 24, false},
      {"not rtf at all", 24, false},
      {"{\\rtf1\\ansi{\\stylesheet{\\s36\\fs40 envelope address;}}\\pard\\par}", 24, false},
      {"{\\rtf1\\ansi{\\stylesheet{\\s36\\fs40 envelope address;}{\\s37\\fs16 envelope "
       "return;}}\\pard\\par}",
       40, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.stored);
    TEnvelopeOptions options;
    options.addressStyles = c.stored;
    // Loading can change the options, as stored text that is not usable gets cleared;
    // addressStyles is therefore checked after this call.
    const std::unique_ptr<TDoc> fonts = LoadEnvelopeStyles(options);
    const int address = fonts->Styles.IndexOfId(kStyleEnvelopeAddress);
    const int back = fonts->Styles.IndexOfId(kStyleEnvelopeReturn);
    ASSERT_GE(address, 0);
    ASSERT_GE(back, 0);
    TFontFormat look = DefaultCharFormat();
    ResolveStyleFormat(fonts->Styles[address], &look, nullptr, 0);
    EXPECT_EQ(look[kCharSize], c.addressSize);
    EXPECT_EQ(options.addressStyles.empty(), !c.kept);
    if (!c.kept) {
      TFontFormat backLook = DefaultCharFormat();
      ResolveStyleFormat(fonts->Styles[back], &backLook, nullptr, 0);
      EXPECT_EQ(backLook[kCharSize], 20);
    }
  }
}

class EnvelopeBatch : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    doc.Styles.AddDefaultStyles();
    P(u"Dear Ann,");
    doc.Caret = MakePos(0, 9);
  }
  // Gives the paragraph indexes in document order. kParStyle holds an index into the document's
  // style list, not an identifier, so it goes through doc.Styles before the comparison.
  std::vector<std::int32_t> ParagraphsOfStyle(std::int32_t id) const {
    std::vector<std::int32_t> found;
    for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
      if (doc.Styles[GetAttr(doc.Par(p).format, kParStyle)].identifier == id) found.push_back(p);
    }
    return found;
  }
  TEnvelopeOptions options = DefaultEnvelopeOptions();
  // Must stay below options, because members are initialised in the order of their declaration and
  // this one reads them.
  std::unique_ptr<TDoc> fonts = LoadEnvelopeStyles(options);
};

TEST_F(EnvelopeBatch, ThreeAddresseesGiveThreeEnvelopesThatOneUndoTakesBack) {
  const std::string before = Dump();
  InsertEnvelopes(doc, {u"Ann\r\nOne Road", u"Cid\r\nTwo Road", u"Eve\r\nSix Road"}, options,
                  &fonts->Styles, false);
  // The letter keeps its section and each of the three addressees adds one.
  ASSERT_EQ(doc.Sections.size(), 4u);
  const std::vector<std::int32_t> addresses = ParagraphsOfStyle(kStyleEnvelopeAddress);
  // Two address lines on three envelopes make six paragraphs, so index 4 is the first line of the
  // third envelope. The two-line return address is repeated on each envelope and gives six as
  // well.
  ASSERT_EQ(addresses.size(), 6u);
  EXPECT_EQ(PlainText(doc, addresses[0]), "Ann");
  EXPECT_EQ(PlainText(doc, addresses[4]), "Eve");
  EXPECT_EQ(ParagraphsOfStyle(kStyleEnvelopeReturn).size(), 6u);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(EnvelopeBatch, OmittingTheReturnAddressLeavesItOffTheEnvelopeButKeepsItsText) {
  // The feed method and the face keep their default values, so the omit flag alone accounts for
  // the result.
  SetEnvelopeFlags(options, {true, 5, false});
  InsertEnvelopes(doc, {u"Ann\r\nOne Road"}, options, &fonts->Styles, false);
  EXPECT_TRUE(ParagraphsOfStyle(kStyleEnvelopeReturn).empty());
  EXPECT_EQ(ParagraphsOfStyle(kStyleEnvelopeAddress).size(), 2u);
  EXPECT_EQ(options.returnAddress, u"Bob Jones\r\n2 Side Street");
}

}  // namespace
}  // namespace qm::test
