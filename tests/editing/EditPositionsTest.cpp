/*
 * Checks the list of recent edit places and the Go Back command that walks through it. The list is
 * shared by all documents and outlives a test, so the fixture installs its own services and clears
 * the list before and after. Remember advances the clock and adds a place; Back runs the command
 * and reads the result from the document last brought to front. The tests cover which places are
 * kept, the order of visits, closed documents, forgetting, and the places that typing, undo and
 * caret moves leave.
 */
#include "editing/EditPositions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "editing/EditingTestSupport.h"
#include "layout/CaretMovement.h"

namespace qm::test {
namespace {

// Two documents of ten paragraphs each, a clock the test advances, and the
// documents brought to the front recorded.
class EditPositionsTest : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    for (int i = 0; i < 10; ++i) P(u"text");
    other = std::make_unique<TDoc>(false);
    // Nine are appended because a new document already has one paragraph.
    for (int i = 0; i < 9; ++i) other->AppendPar();
    for (auto& par : other->Pars) par->AppendTag(kTagSpecialChar, kSpecialParMark);
    // Stands for the set of open documents: a test closes one by erasing its serial, after which
    // the lookup gives null.
    open = {{doc.Serial, &doc}, {other->Serial, other.get()}};
    TEditPositionServices services;
    services.openDocument = [this](std::int32_t serial) -> TDoc* {
      const auto found = open.find(serial);
      return found == open.end() ? nullptr : found->second;
    };
    services.tick = [this] { return now; };
    services.bringToFront = [this](TDoc& d) { fronts.push_back(&d); };
    SetEditPositionServices(std::move(services));
    ClearEditPositions();
  }
  void TearDown() override {
    // The installed services capture this fixture, so they are replaced before it goes away.
    SetEditPositionServices({});
    ClearEditPositions();
    EditingFixture::TearDown();
  }
  void Remember(TDoc& d, std::int32_t paragraph) {
    // Advancing first gives each place a later tick than the one before, which decides the oldest.
    now += 10;
    RememberEditPosition(d, MakePos(paragraph, 1));
  }
  // Where Go Back puts the caret, as (document, paragraph).
  std::pair<TDoc*, std::int32_t> Back() {
    // The command may switch documents, so the next call starts from the one brought to front. At
    // least one must have been recorded by then, as back() needs a non-empty vector.
    GoBack(*current);
    current = fronts.back();
    return {current, current->Caret.paragraph};
  }

  std::unique_ptr<TDoc> other;
  std::map<std::int32_t, TDoc*> open;
  // The first Remember gives 0xFFFFFFFA and the second 0x100000004; cut to 32 bits, the later one
  // would look older and the wrong place would be dropped.
  std::int64_t now = 0xFFFFFFF0;  // past the 32-bit wrap of a tick counter
  std::vector<TDoc*> fronts;
  TDoc* current = &doc;
};

TEST_F(EditPositionsTest, SixPlacesKeepTheFiveNewestVisitedInOrderAndWrapping) {
  Remember(doc, 1);  // the oldest: it is dropped
  Remember(doc, 5);
  Remember(*other, 2);
  Remember(doc, 3);
  Remember(doc, 8);
  Remember(*other, 7);
  std::vector<std::int32_t> kept;
  for (const TEditPosition& slot : EditPositions()) kept.push_back(slot.position.paragraph);
  // Sorted because the order of the slots is not part of what is checked.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::int32_t>{2, 3, 5, 7, 8}));

  doc.Caret = MakePos(4, 0);
  // Go Back orders places by document serial, then by paragraph, and the test does not assume
  // which document has the lower serial.
  const bool docFirst = doc.Serial < other->Serial;
  TDoc* first = docFirst ? &doc : other.get();
  TDoc* second = docFirst ? other.get() : &doc;
  std::vector<std::pair<TDoc*, std::int32_t>> visits;
  for (int i = 0; i < 6; ++i) visits.push_back(Back());
  const std::vector<std::int32_t> firstPlaces =
      docFirst ? std::vector<std::int32_t>{3, 5, 8} : std::vector<std::int32_t>{2, 7};
  const std::vector<std::int32_t> secondPlaces =
      docFirst ? std::vector<std::int32_t>{2, 7} : std::vector<std::int32_t>{3, 5, 8};
  std::vector<std::pair<TDoc*, std::int32_t>> order;
  for (std::int32_t p : firstPlaces) order.push_back({first, p});
  for (std::int32_t p : secondPlaces) order.push_back({second, p});
  // From paragraph 4 of this document on, wrapping after the last.
  const auto start = std::find(order.begin(), order.end(), std::pair<TDoc*, std::int32_t>{&doc, 5});
  std::vector<std::pair<TDoc*, std::int32_t>> expected;
  // Six visits to five places: 5, 8, then 2 and 7 of the other document, then 3, and the sixth is
  // 5 again.
  for (int i = 0; i < 6; ++i) {
    expected.push_back(order[static_cast<std::size_t>((start - order.begin() + i) %
                                                      static_cast<std::ptrdiff_t>(order.size()))]);
  }
  EXPECT_EQ(visits, expected);
}

TEST_F(EditPositionsTest, PlacesOfAClosedDocumentDropAndNoneLeavesTheCaret) {
  Remember(doc, 2);
  Remember(*other, 3);
  open.erase(other->Serial);
  // The caret already stands on the one place left, so the walk wraps round to the same place.
  doc.Caret = MakePos(2, 1);
  EXPECT_EQ(Back(), (std::pair<TDoc*, std::int32_t>{&doc, 2})) << "the only place left";
  for (const TEditPosition& slot : EditPositions()) EXPECT_NE(slot.document, other->Serial);

  ClearEditPositions();
  doc.Caret = MakePos(6, 0);
  EXPECT_EQ(Back(), (std::pair<TDoc*, std::int32_t>{&doc, 6})) << "nothing remembered: stays";
}

TEST_F(EditPositionsTest, ForgettingClearsExactPlacesAndFragments) {
  Remember(doc, 2);
  Remember(doc, 4);
  Remember(doc, 6);
  ForgetEditPosition(doc, MakePos(4, 1));
  TCompoundFragment fragment;
  // The range ends exactly at the place in paragraph 6, offset 1, which shows that the end counts
  // as inside. Only paragraph 2 stays.
  fragment.SetRange(5, 0, 6, 1);
  ForgetEditPositionsIn(doc, fragment);
  int used = 0;
  // Unused slots are listed too, with document 0.
  for (const TEditPosition& slot : EditPositions()) used += slot.document != 0;
  EXPECT_EQ(used, 1);
}

// Typing, undoing it and moving the caret each leave a place to go back to.
TEST_F(EditPositionsTest, TypingUndoAndCaretMovesAreRemembered) {
  InstallEditingWorkers();
  doc.Caret = MakePos(3, 2);
  const std::u16string typed = u"xy";
  PerformCommand(doc, dcTypeText, const_cast<std::u16string*>(&typed));
  doc.Undo();
  const auto placesOf = [&] {
    std::vector<std::int32_t> pars;
    for (const TEditPosition& place : EditPositions()) {
      if (place.document == doc.Serial) pars.push_back(place.position.paragraph);
    }
    return pars;
  };
  // Typing and its undo both happen in paragraph 3, yet it is listed once.
  EXPECT_EQ(placesOf(), std::vector<std::int32_t>{3});
  MoveCaretAndSelect(doc, MakePos(7, 1), 1, 0);
  std::vector<std::int32_t> pars = placesOf();
  std::sort(pars.begin(), pars.end());
  EXPECT_EQ(pars, (std::vector<std::int32_t>{3, 7}));
}

}  // namespace
}  // namespace qm::test
