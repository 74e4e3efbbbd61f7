// Drop caps: the capital's size from its glyphs against the line pitch, and
// the drop cap through the edits that keep or end it.
#include <gtest/gtest.h>

#include "document/FieldPlaces.h"
#include "editing/CommandDispatcher.h"
#include "editing/DropCaps.h"
#include "editing/EditingTestSupport.h"
#include "editing/InsertDelete.h"
#include "layout/SelectionFormats.h"
#include "platform/fonts/FontFaces.h"
#include "support/ExternalTools.h"

namespace qm::test {
namespace {

// The room for the ink is (lines - 1) × 320 + 320 - 40 - 60, and the ink must stay strictly under
// it. Three lines give 860, so 85 half-points (850) fit and 86 (860) do not.
TEST(FitCapitalTest, MoreLinesGiveALargerCapitalAndNothingFitsBelowTheSmallest) {
  const TDropCapMetrics text{320, 40, 60};
  // Letters whose ink grows by 10 sixteenths of a pixel a half-point.
  const auto ink = [](std::int32_t halfPoints) { return TCapInk{halfPoints * 8, halfPoints * 2}; };
  const TCapSize three = FitCapital(text, 320, 3, ink);
  // Two lines leave 540, so 53 half-points (530) fit and 54 would only equal the limit.
  const TCapSize two = FitCapital(text, 320, 2, ink);
  EXPECT_EQ(three.halfPoints, 85);  // 10 × 85 < 640 + 320 - 100
  EXPECT_EQ(two.halfPoints, 53);
  EXPECT_LT(three.lineSpacing, two.lineSpacing);  // exact spacings, negative
  // One line leaves 220, and this ink is 500 at every size, so no smaller capital can help.
  EXPECT_EQ(FitCapital(text, 320, 1,
                       [](std::int32_t) {
                         return TCapInk{500, 0};
                       })
                .halfPoints,
            kUndefined);
}

class DropCapsTest : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    InstallEditingWorkers();
  }

  // The command carries no objects here, so the caret set before it tells which paragraph gets the
  // drop cap.
  void MakeDropCap(std::int32_t paragraph, std::int8_t lines,
                   std::u16string font = u"DejaVu Sans") {
    TDropCapCommand command;
    command.settings = TDropCap{1, lines, 0, 0};
    command.fontName = std::move(font);
    doc.Caret = MakePos(paragraph, 0);
    PerformCommand(doc, dcDropCaps, &command);
  }

  // Offset 0 is the capital itself, because the marks of the drop cap's object take up no offset.
  std::int32_t CapSize(std::int32_t paragraph) {
    return ParCharFormatAt(doc, paragraph, 0)[kCharSize];
  }
};

TEST_F(DropCapsTest, ThreeLinesGiveALargerCapitalThanTwoWithDejaVu) {
  if (!platform::FaceFor("DejaVu Sans", false, false))
    SKIP_WITHOUT_TOOL() << "DejaVu Sans is not installed";
  P(u"Once upon a time there was a long paragraph of text.");
  P(u"Once upon a time there was another paragraph.");
  MakeDropCap(0, 3);
  MakeDropCap(1, 2);
  ASSERT_NE(doc.DropCapOfPar(0), nullptr);
  ASSERT_NE(doc.DropCapOfPar(1), nullptr);
  EXPECT_GT(CapSize(0), CapSize(1));
  EXPECT_GT(CapSize(1), 24);
  EXPECT_LT(doc.DropCapOfPar(0)->dropCap->lineSpacing, 0);
  // Resizing keeps the character count and the other settings.
  TDropCapCommand resize;
  resize.settings = TDropCap{kUndefined8, 2, kUndefined16, 0};
  // Names the drop cap to resize directly; MakeDropCap last put the caret in the other paragraph.
  resize.objects = {doc.DropCapOfPar(0)};
  PerformCommand(doc, dcDropCaps, &resize);
  ASSERT_NE(doc.DropCapOfPar(0), nullptr);
  EXPECT_EQ(doc.DropCapOfPar(0)->dropCap->position, 1);
  // Both paragraphs start with the same letter in the same font and now span two lines, so their
  // sizes must agree.
  EXPECT_EQ(CapSize(0), CapSize(1));
}

TEST_F(DropCapsTest, NoneAfterALeadingBlank) {
  P(u" leading blank");
  MakeDropCap(0, 3);
  EXPECT_EQ(doc.DropCapOfPar(0), nullptr);
  // P writes the paragraph without an operation, so an empty list shows that the refused command
  // left no undo step.
  EXPECT_TRUE(doc.UndoList.empty());
}

TEST_F(DropCapsTest, TypingOverTheCapitalKeepsTheDropCap) {
  P(u"Once upon a time");
  MakeDropCap(0, 3);
  ASSERT_NE(doc.DropCapOfPar(0), nullptr);
  // Taken before the edit: the new letter keeps the size fitted to the old one.
  const std::int32_t size = CapSize(0);
  Run([&] { ReplaceRangeText(doc, MakePos(0, 0), MakePos(0, 1), 0, u"T"); });
  const TField* dropCap = doc.DropCapOfPar(0);
  ASSERT_NE(dropCap, nullptr);
  // The object's start and end are brought up to date before they are read below.
  RefreshObjectPlaces(doc);
  EXPECT_EQ(dropCap->end.offset - dropCap->start.offset, 1);
  EXPECT_EQ(CapSize(0), size);
  EXPECT_EQ(PlainText(doc, 0), "Tnce upon a time");
}

TEST_F(DropCapsTest, JoiningTheParagraphToTheOneBeforeEndsTheDropCap) {
  P(u"First");
  P(u"Second paragraph");
  MakeDropCap(1, 2);
  ASSERT_NE(doc.DropCapOfPar(1), nullptr);
  const std::string withDropCap = Dump();
  // Offset 5 is the end of "First", so the range holds just that paragraph's mark, and the capital
  // would land in the middle of a line of text.
  Run([&] { DeleteRange(doc, nullptr, MakePos(0, 5), MakePos(1, 0), 0); });
  EXPECT_EQ(PlainText(doc, 0), "FirstSecond paragraph");
  EXPECT_EQ(doc.DropCapOfPar(0), nullptr);
  // Looks through the objects themselves, since a drop cap left in the list without a paragraph
  // would escape the check above.
  for (const auto& field : doc.Fields) EXPECT_NE(field->kind, kFieldDropCap);
  doc.Undo();
  EXPECT_EQ(Dump(), withDropCap);
}

}  // namespace
}  // namespace qm::test
