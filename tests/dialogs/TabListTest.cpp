// The Tabs dialog's working list: adding, moving and deleting stops, and
// what the alignment and leader buttons store, one row a case.
#include "dialogs/TabList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qm {
namespace {

// The stops as "position:alignment:leader", the selected one starred.
std::string Shown(const TTabList& list) {
  // One star at most can appear, because only the index equal to Selected() gets it. A centred
  // stop at 720 with dots, when selected, reads "*720:1:1".
  std::string text;
  for (std::size_t i = 0; i < list.Stops().size(); ++i) {
    const TTabStop stop = UnpackTabStop(list.Stops()[i]);
    if (!text.empty()) text += ' ';
    if (static_cast<int>(i) == list.Selected()) text += '*';
    text += std::to_string(stop.position) + ':' + std::to_string(stop.alignment) + ':' +
            std::to_string(stop.leader);
  }
  return text;
}

// One row of the table: act edits a list built from start, and after is what Shown must then give.
struct TTabCase {
  const char* name;
  TTabTable start;
  std::function<void(TTabList&)> act;
  std::string after;
};

TEST(TabListTest, EditsOfTheWorkingList) {
  // No case selects the first stop itself: Move(2000) without a Select moves 720, so a list built
  // from stops starts with its first one selected.
  const TTabTable two = {PackTabStop(720, kTabCentre, kLeaderDots),
                         PackTabStop(1440, kTabLeft, kLeaderNone)};
  const TTabCase cases[] = {
      {"a stop is added in order and selected", two, [](TTabList& l) { l.Add(1000); },
       "720:1:1 *1000:0:0 1440:0:0"},
      {"an existing position is only selected", two,
       [](TTabList& l) { EXPECT_EQ(l.Add(1440), TTabList::TAddResult::kExisting); },
       "720:1:1 *1440:0:0"},
      {"a stop at 10 twips is kept at 15", {}, [](TTabList& l) { l.Add(10); }, "*15:0:0"},
      {"a moved stop keeps its alignment and leader", two, [](TTabList& l) { l.Move(2000); },
       "1440:0:0 *2000:1:1"},
      {"a stop moved onto another leaves only the other", two, [](TTabList& l) { l.Move(1440); },
       "*1440:0:0"},
      {"delete selects the first", two,
       [](TTabList& l) {
         // Selecting 1440 first means that the star on 720 afterwards comes from Delete and not
         // from the starting selection.
         l.Select(1);
         l.Delete();
       },
       "*720:1:1"},
      {"right with dots",
       {PackTabStop(4320, kTabLeft, kLeaderNone)},
       [](TTabList& l) {
         l.Click(kTabRight);
         // Leader buttons are numbered from kTabLeaderButtonBase, so the same Click takes both
         // kinds. The alignment set by the click before must survive this one, which gives 2 and 1
         // in "4320:2:1".
         l.Click(kTabLeaderButtonBase + kLeaderDots);
       },
       "*4320:2:1"},
      // A bar stop keeps the leader bits; the next alignment finds no
      // leader button checked and stores none.
      {"bar keeps the leader, left afterwards drops it", two,
       [](TTabList& l) {
         l.Click(kTabBar);
         EXPECT_EQ(UnpackTabStop(l.Stops()[0]).leader, kLeaderDots);
         l.Click(kTabLeft);
       },
       "*720:0:0 1440:0:0"},
  };
  for (const TTabCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own list, so neither stops nor selection carry over.
    TTabList list(c.start);
    c.act(list);
    EXPECT_EQ(Shown(list), c.after);
  }
}

TEST(TabListTest, ButtonsFollowTheSelectedStop) {
  TTabList empty;
  EXPECT_FALSE(empty.Buttons().enabled);
  EXPECT_FALSE(empty.Buttons().leadersEnabled);

  TTabList list({PackTabStop(720, kTabBar, kLeaderHyphens), PackTabStop(900, kTabDecimal, 2)});
  EXPECT_EQ(list.Buttons().alignment, kTabBar);
  EXPECT_FALSE(list.Buttons().leadersEnabled);
  // The bar stop was packed with hyphens, yet no leader button shows as checked: -1 stands for
  // none while the leaders are disabled.
  EXPECT_EQ(list.Buttons().leader, -1);
  list.Select(1);
  EXPECT_TRUE(list.Buttons().leadersEnabled);
  EXPECT_EQ(list.Buttons().leader, kLeaderHyphens);
}

TEST(TabListTest, AFullListAddsNothing) {
  TTabList list;
  for (int i = 0; i < kMaxTabStops; ++i) {
    // Positions run 100, 200, 300 and so on, all different, so no Add can answer kExisting. The
    // assertion stops at the first refusal, since the checks below need a full list.
    ASSERT_EQ(list.Add(100 + 100 * i), TTabList::TAddResult::kAdded);
  }
  EXPECT_TRUE(list.Full());
  EXPECT_EQ(list.Add(20000), TTabList::TAddResult::kFull);
  EXPECT_EQ(list.Stops().size(), static_cast<std::size_t>(kMaxTabStops));
}

}  // namespace
}  // namespace qm
