// What the installing routine wires from the user's options: a word selected
// with the keys starts the search for its other occurrences unless the Edit
// options turn the marks off, and the favourite fonts the settings name are
// the ones the font boxes list first and typing tries for a missing
// character.
#include "program/ProgramServices.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/FontManager.h"
#include "core/Fonts.h"
#include "core/settings/ConfigMan.h"
#include "editing/EditingTestSupport.h"
#include "editing/FontFallback.h"
#include "language/OccurrenceSearch.h"
#include "layout/CaretMovement.h"
#include "support/TestServices.h"

namespace qm {
namespace {

using std::chrono_literals::operator""s;

class InstalledHooksTest : public test::EditingFixture {
 protected:
  // The services again, now reading the user's options as the program's do.
  void FollowUserOptions() {
    testing::InstallTestServices(true);
    SetLineBreaker(&breaker);
  }
};

TEST_F(InstalledHooksTest, AWordSelectedWithTheKeysHasItsOccurrencesFound) {
  P(u"Red apple, red pear");
  P(u"RED and reddish");
  FollowUserOptions();
  struct TCase {
    std::uint32_t editFlags;
    const char* word;
    int matches;
  };
  // Bit 16 of the Edit flags turns the marks off.
  for (const TCase& c : {TCase{0, "red", 3}, TCase{0x10000, "", 0}}) {
    GetConfigMan().Options().editing.flags = static_cast<std::int32_t>(c.editFlags);
    MoveCaretAndSelect(doc, MakePos(0, 11), kMoveCollapse, 0);
    MoveCaretAndSelect(doc, MakePos(0, 14), kMoveExtend, 0);
    EXPECT_EQ(Utf16ToUtf8(doc.Occurrences.word), c.word) << c.editFlags;
    int slices = 0;
    while (ContinueOccurrenceSearch(doc, 10s) && ++slices < 100) {
    }
    const TCompoundFragment& matches = doc.Occurrences.matches;
    EXPECT_EQ(IsFragmentEmpty(&matches) ? 0 : matches.Count(), c.matches) << c.editFlags;
  }
}

TEST_F(InstalledHooksTest, TheFavouriteFontsComeFirstAndAreTriedForMissingCharacters) {
  FollowUserOptions();
  TGeneralOptions& general = GetConfigMan().Options().general;
  // Unknown names are skipped; a name given twice counts once.
  general.favouriteFonts = "Times New Roman\r\nNo Such Font Here\r\nArial\r\nTimes New Roman";
  ApplyLoadedSettings();
  TFontManager& fonts = FontManager();
  const std::vector<TFontRef> expected = {fonts.TimesNewRoman().ref, fonts.Arial().ref};
  EXPECT_EQ(FontFallbackServices().recentFonts(), expected);
  const std::vector<TRegFont*> listed = fonts.GetFontNames();
  ASSERT_GE(listed.size(), 2u);
  EXPECT_EQ(listed[0], &fonts.TimesNewRoman());
  EXPECT_EQ(listed[1], &fonts.Arial());

  // "Use My Favorite Fonts only" (bit 28 of the General flags).
  general.flags |= 1 << 28;
  ApplyLoadedSettings();
  EXPECT_EQ(fonts.GetFontNames().size(), 2u);
}

}  // namespace
}  // namespace qm
