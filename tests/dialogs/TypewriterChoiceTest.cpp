// The Sounds settings' typewriter box: as many entries as the loaded
// scheme has key sets (one without a scheme), the stored set selected, and
// a box that already matches left as it is.
#include "dialogs/TypewriterChoice.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Sounds.h"
#include "core/text/Unicode.h"

namespace qm::test {
namespace {

class TypewriterChoiceTest : public ::testing::Test {
 protected:
  void TearDown() override { SetSoundManager(nullptr); }

  // A manager with the standard scheme (three key sets) or none.
  static void MakeManager(bool withScheme, int storedSet) {
    SetSoundManager(std::make_unique<TSoundManager>());
    TSoundManager& manager = *SoundManager();
    manager.Settings().typewriterSet = storedSet;
    if (withScheme) {
      manager.Settings().schemeFile = Utf8ToUtf16(QUILMERE_STANDARD_SCHEME);
      manager.LoadScheme();
    }
  }
};

TEST_F(TypewriterChoiceTest, EntriesFollowTheSchemeAndTheStoredSetIsSelected) {
  struct TCase {
    const char* name;
    bool withScheme;
    int storedSet;
    int entries;
    int selected;
  };
  const TCase cases[] = {
      {"no scheme, nothing stored", false, 0, 1, -1},
      {"no scheme, a set stored", false, 2, 1, 0},
      {"three sets, nothing stored", true, 0, 3, -1},
      {"three sets, the second stored", true, 2, 3, 1},
      {"three sets, a set beyond them stored", true, 5, 3, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeManager(c.withScheme, c.storedSet);
    QComboBox combo;
    FillTypewriterCombo(combo);
    ASSERT_EQ(combo.count(), c.entries);
    EXPECT_EQ(combo.itemText(c.entries - 1).toStdString(),
              "Typewriter " + std::to_string(c.entries));
    EXPECT_EQ(combo.currentIndex(), c.selected);
  }
}

TEST_F(TypewriterChoiceTest, AMatchingBoxKeepsItsEntries) {
  MakeManager(true, 1);
  QComboBox combo;
  combo.addItems({"a", "b", "c"});
  FillTypewriterCombo(combo);
  EXPECT_EQ(combo.itemText(0).toStdString(), "a");
  EXPECT_EQ(combo.currentIndex(), 0);
  combo.addItem("d");
  FillTypewriterCombo(combo);
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(0).toStdString(), "Typewriter 1");
}

}  // namespace
}  // namespace qm::test
