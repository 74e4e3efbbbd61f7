// Help topics become pages of the help site, opened once per F1 press.
#include "core/HelpManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ShellHelpers.h"
#include "platform/base/Shell.h"

namespace qm {
namespace {

// Replaces each way out of the manager with a recorder, so a test sees which addresses, sounds and
// notices it causes without a browser or a real clock. The lambdas capture the fixture, and their
// targets are its own members.
class HelpTopicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    THelpOutlets outlets;
    outlets.tickCount = [this] { return now; };
    outlets.openAddress = [this](const std::u16string& address) { opened.push_back(address); };
    outlets.playSound = [this](std::int32_t event) { sounds.push_back(event); };
    outlets.site = [] { return std::string("https://help.example.org"); };
    outlets.tellNoSite = [this] { ++toldNoSite; };
    help.SetOutlets(std::move(outlets));
  }

  // The clock stands still until a test moves it, which makes the repeat gap exact to the
  // millisecond.
  std::uint32_t now = 1000;
  std::vector<std::u16string> opened;
  std::vector<std::int32_t> sounds;
  int toldNoSite = 0;
  // Declared last and so destroyed first, while the members its outlets write to still exist.
  THelpManager help;
};

// A language without help pages of its own, such as 7 here, falls back to the English path. A
// topic without a page opens nothing and stays silent too, so the sound is tied to a page being
// opened.
TEST_F(HelpTopicTest, TopicsOpenTheirPagesUnderTheLanguagesHelpPath) {
  struct TCase {
    std::int32_t topic;
    std::uint8_t language;
    const char16_t* address;  // null: nothing opens
  } const cases[] = {
      {24550, 0, u"https://help.example.org/en/help/_general_settings.htm#Measurements"},
      {19000, 1, u"https://help.example.org/fr/help/pictures.htm#dlg"},
      {2500, 0, u"https://help.example.org/en/help/_doc_formats.htm"},
      {234000, 7, u"https://help.example.org/en/help/highlight_sel_instances.htm"},
      {24551, 0, nullptr},
      {0, 0, nullptr},
      {-1, 0, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.topic);
    opened.clear();
    sounds.clear();
    // Steps past the repeat gap, so that a missing address comes from the topic and not from
    // suppression.
    now += kHelpRepeatGapMs;
    help.SetLanguage(c.language);
    help.ShowTopic(c.topic);
    if (c.address == nullptr) {
      EXPECT_TRUE(opened.empty());
      EXPECT_TRUE(sounds.empty());
    } else {
      EXPECT_EQ(opened, std::vector<std::u16string>{c.address});
      EXPECT_EQ(sounds, std::vector<std::int32_t>{kSoundHelp});
    }
  }
}

// The gap is open at its upper end: 2999 ms after the first press is still a repeat, 3000 ms is
// not. From 0xFFFFFF00 the clock wraps after 256 ms, so 2999 ms later it reads 2743; the unsigned
// difference still gives 2999, where comparing the two readings would not.
TEST_F(HelpTopicTest, APageAskedForAgainWithinThreeSecondsOpensOnce) {
  struct TCase {
    std::uint32_t first;
    std::uint32_t second;
    std::size_t opens;
  } const cases[] = {
      {1000, 1000, 1},
      {1000, 3999, 1},
      {1000, 4000, 2},
      {0xFFFFFF00u, 0xFFFFFF00u + 2999, 1},  // across the clock's wrap
      {0xFFFFFF00u, 0xFFFFFF00u + 3000, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.second);
    // A new manager forgets the page opened in the previous case. It also lacks the recorders, so
    // SetUp has to run again before the first topic is shown.
    help = THelpManager();
    SetUp();
    opened.clear();
    now = c.first;
    help.ShowTopic(24550);
    now = c.second;
    help.ShowTopic(24550);
    EXPECT_EQ(opened.size(), c.opens);
  }
}

TEST_F(HelpTopicTest, TheFirstPageOpensRightAfterStartAndContentsIsTheStartPage) {
  // The reading is smaller than the repeat gap, so a manager that took time 0 for an earlier
  // opening would suppress this first page.
  now = 5;  // a clock that began a moment ago
  help.ShowContents();
  EXPECT_EQ(opened, std::vector<std::u16string>{u"https://help.example.org/en/help/"});
}

// The scheme is matched without regard to case, yet the address keeps the spelling it was given,
// and a trailing slash is not doubled. A user part, a space or a missing host rules the site out
// just as another scheme does.
TEST_F(HelpTopicTest, OnlyASecureSiteIsUsed) {
  struct TCase {
    const char* site;
    const char16_t* address;  // null: nothing opens
  } const cases[] = {
      {"https://help.example.org/", u"https://help.example.org/en/help/_print.htm"},
      {"HTTPS://help.example.org", u"HTTPS://help.example.org/en/help/_print.htm"},
      {"http://help.example.org", nullptr},
      {"file:///etc", nullptr},
      {"https://user@evil.example", nullptr},
      {"https://help.example.org/a b", nullptr},
      {"https://", nullptr},
      {"", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.site);
    opened.clear();
    toldNoSite = 0;
    now += kHelpRepeatGapMs;
    help.SetSite(c.site);
    help.ShowTopic(4100);
    // F1 held down tells once that nothing opens, as it opens a page once.
    now += 100;
    help.ShowTopic(4100);
    if (c.address == nullptr) {
      EXPECT_TRUE(opened.empty());
      EXPECT_EQ(toldNoSite, 1);
    } else {
      EXPECT_EQ(opened, std::vector<std::u16string>{c.address});
      EXPECT_EQ(toldNoSite, 0);
    }
  }
}

// Records what would have been started.
class TRecordingLauncher final : public platform::IProgramLauncher {
 public:
  std::vector<std::vector<std::string>> runs;
  platform::TProgramRun Run(const std::vector<std::string>& argv, int) override {
    runs.push_back(argv);
    return {true, true, 0};
  }
};

// Sets no outlets, so the topic takes the built-in way through the program launcher. The page
// address must arrive as one argument, with its anchor.
TEST(HelpManagerTest, ThePageGoesToTheDesktopsOpener) {
  auto owned = std::make_unique<TRecordingLauncher>();
  // Ownership moves to the launcher slot on the next line, so the raw pointer is kept to read the
  // records afterwards.
  TRecordingLauncher* launcher = owned.get();
  auto previous = SetProgramLauncher(std::move(owned));
  THelpManager help;
  help.SetSite("https://help.example.org");
  help.ShowTopic(24550);
  // Taking the recorder back restores the earlier launcher and keeps the object behind the raw
  // pointer alive for the comparison.
  const auto used = SetProgramLauncher(std::move(previous));
  const std::vector<std::vector<std::string>> expected = {
      {"xdg-open", "https://help.example.org/en/help/_general_settings.htm#Measurements"}};
  EXPECT_EQ(launcher->runs, expected);
}

}  // namespace
}  // namespace qm
