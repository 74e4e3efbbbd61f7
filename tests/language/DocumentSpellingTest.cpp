// Spelling around a document: when a scan restarts, and which word the
// spelling checks see at a position.
#include "language/DocumentSpelling.h"

#include <gtest/gtest.h>

#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "editing/EditingTestSupport.h"
#include "language/SpellAtCaret.h"

namespace qm {
namespace {

// Both tests run on the fixture's document and swap program-wide spelling hooks row by row. The
// first seeds a document's scan state, asks for a restart and checks whether the state was reset
// or left alone. The second writes one line of text and asks for the word at various offsets. The
// hooks are saved before each test; afterwards the document's spelling state is forgotten and the
// hooks put back, both before the base fixture is torn down.
class DocumentSpelling : public test::EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    saved = SpellServices();
  }
  void TearDown() override {
    ForgetDocSpelling(doc);
    SetSpellServices(saved);
    EditingFixture::TearDown();
  }
  TSpellServices saved;
};

TEST_F(DocumentSpelling, ARestartRescansOpenDocumentsThatTakeSpelling) {
  TField* header = Object(kFieldHeaderFooter);
  // The header row expects its scan to start at this paragraph, 3, instead of 0.
  header->start = MakePos(3, 0);
  struct TCase {
    const char* name;
    bool open;
    bool noSpelling;
    bool suspended;
    bool stepRunning;
    TField* edited;
    bool restarted;
  };
  for (const TCase& c : {
           TCase{"open", true, false, false, false, nullptr, true},
           TCase{"not open", false, false, false, false, nullptr, false},
           TCase{"takes no spelling", true, true, false, false, nullptr, false},
           TCase{"scan suspended", true, false, true, false, nullptr, false},
           TCase{"during a step", true, false, false, true, nullptr, true},
           TCase{"in a header", true, false, false, false, header, true},
       }) {
    SCOPED_TRACE(c.name);
    // Drops the state of the previous row, so a refused restart shows as kScanNotStarted.
    ForgetDocSpelling(doc);
    TSpellServices services = saved;
    services.openDocuments = [&] {
      return c.open ? std::vector<TDoc*>{&doc} : std::vector<TDoc*>{};
    };
    SetSpellServices(services);
    TDocSpelling& spelling = DocSpelling(doc);
    spelling.noSpelling = c.noSpelling;
    spelling.stepRunning = c.stepRunning;
    // These seeds are the opposite of what a restart leaves, so a row that wrongly restarts, or
    // fails to, shows up.
    spelling.sawMisspellings = true;
    spelling.scanPosition = MakePos(5, 5);
    CaretSpelling() = {&doc, true, {}, 0, false};
    doc.EditedHeaderFooter = c.edited;
    doc.SetFlag(kFlagSpellScanSuspended, c.suspended);
    RestartSpellingScan(doc);
    // Cleared before the next row, and also before MaybeRestartSpellingScan below, which therefore
    // never runs suspended.
    doc.SetFlag(kFlagSpellScanSuspended, false);
    doc.EditedHeaderFooter = nullptr;
    EXPECT_EQ(spelling.state, c.restarted ? kScanning : kScanNotStarted);
    EXPECT_EQ(spelling.sawMisspellings, !c.restarted);
    EXPECT_EQ(CaretSpelling().pending, !c.restarted);
    // Only the row with a step running expects a repaint to be left pending.
    EXPECT_EQ(spelling.repaintPending, c.stepRunning);
    if (c.restarted) {
      EXPECT_EQ(spelling.scanPosition.paragraph, c.edited ? 3 : 0);
      EXPECT_EQ(spelling.scanPosition.offset, 0);
    }
    // Restarting again only once the scan has started.
    spelling.state = kScanNotStarted;
    MaybeRestartSpellingScan(doc);
    EXPECT_EQ(spelling.state, kScanNotStarted);
  }
  // The caret state is shared and holds a pointer to this test's document, so it is emptied here.
  CaretSpelling() = {};
}

TEST_F(DocumentSpelling, TheWordFinderTakesInnerApostrophesAndFlagsAddresses) {
  // The language the words found must report below.
  doc.Par(0).AppendTag(kCharLanguage, 0x407);
  doc.Par(0).AppendText(u"don't 'quoted' www.example.com ann@example.org end.");
  doc.Par(0).AppendTag(kTagSpecialChar, kSpecialParMark);
  struct TCase {
    std::int32_t offset;
    bool ignoreAddresses;
    const char16_t* word;  // null: none
    bool address;
  };
  for (const TCase& c : {
           // A word is also found from the offset just past its last letter: "don't" covers 0 to
           // 4, and 5 still finds it.
           TCase{0, false, u"don't", false}, TCase{5, false, u"don't", false},
           TCase{3, false, u"don't", false}, TCase{7, false, u"quoted", false},
           TCase{6, false, nullptr, false},  // before the opening quote
           TCase{20, true, u"www.example.com", true}, TCase{20, false, u"example", false},
           TCase{34, true, u"ann@example.org", true}, TCase{50, false, u"end", false},
           TCase{51, false, nullptr, false},  // after the full stop
       }) {
    SCOPED_TRACE(c.offset);
    TSpellServices services = saved;
    const std::uint16_t options =
        kDefaultSpellOptions | (c.ignoreAddresses ? kSpellIgnoreAddresses : 0);
    services.spellingOptions = [options] { return options; };
    SetSpellServices(services);
    const std::optional<TSpellWord> word = FindWordForSpelling(doc, MakePos(0, c.offset));
    if (!c.word) {
      EXPECT_FALSE(word.has_value());
      continue;
    }
    // Stops the test here, since the checks below dereference the optional.
    ASSERT_TRUE(word.has_value());
    EXPECT_EQ(word->text, c.word);
    EXPECT_EQ(word->isAddress, c.address);
    // The range must span exactly the returned text, so 5 for "don't", without the quotes around
    // "quoted".
    EXPECT_EQ(word->range.end.offset - word->range.start.offset,
              static_cast<std::int32_t>(word->text.size()));
    if (!c.address) {
      EXPECT_EQ(word->language, 0x407);
    }
  }
}

}  // namespace
}  // namespace qm
