// Notifications: the window's text for one and for several, what each link
// does (dismissing, switching a kind off with its information box, the
// start-up check option, the sound scheme refused while another instance
// runs), and news dismissed earlier coming back seen, without a sound.
#include "ui/windows/Notifications.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OptionalMessages.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/controls/HyperMarkup.h"

namespace qm {
namespace {

// Compared with the whole text of the box, so the wording and the \r line breaks have to match
// exactly.
constexpr const char* kOptionalDisabledBox =
    "You have just disabled an optional message.\r\rTo re-enable it, choose the \"Tools | "
    "Options...\" menu command, and click the \"Optional Messages...\" button on the \"General\" "
    "tab.";

// The services are replaced by counters and recorders, so a test can see what a link or a
// notification set off without a sound, a command or an installation really happening. The base
// resets the program state first, then the constructor hands the services over. Their lambdas
// point into this fixture and are valid only as long as it lives.
class NotificationsTest : private testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  NotificationsTest() {
    TNotificationServices services;
    services.announce = [this] { ++announced; };
    services.refresh = [] {};
    services.stopBlinking = [] {};
    services.runCommand = [this](std::int32_t command) { commands.push_back(command); };
    services.instanceCount = [this] { return instances; };
    services.installSoundScheme = [this] {
      ++installs;
      return true;
    };
    center().SetServices(std::move(services));
  }

  TNotificationCenter& center() { return Notifications(); }
  std::string Markup() { return Utf16ToUtf8(center().WindowMarkup()); }
  // The expected link is built with the program's own markup function, so a search for it checks
  // the link's id and the notification's serial as well as the visible text.
  static std::string LinkText(std::int32_t id, std::uint32_t serial, const char* text) {
    return Utf16ToUtf8(MakeLinkMarkupPair(id, static_cast<std::int32_t>(serial), Utf8ToUtf16(text)));
  }

  testing::TScriptedUserInterfaceScope ui;
  int announced = 0;
  // The running program counts itself: 1 means it is alone, 2 means another instance is open.
  int instances = 1;
  int installs = 0;
  std::vector<std::int32_t> commands;
};

TEST_F(NotificationsTest, SeveralNotificationsOfferDismissAllAndOneDoesNot) {
  center().AddNotification(kNotifyUpdateFailed);
  EXPECT_TRUE(center().ShowPendingNotifications());
  const std::string one = Markup();
  EXPECT_EQ(one.find("Dismiss all for now"), std::string::npos);
  EXPECT_NE(one.find("Check for updates failed."), std::string::npos);
  EXPECT_NE(one.find("Dismiss for now"), std::string::npos);
  EXPECT_NE(one.find("Automatically check for updates and news at startup"), std::string::npos);
  // The failed check has no optional message: nothing to switch off.
  EXPECT_EQ(one.find("Do not show again"), std::string::npos);

  center().AddNotification(kNotifySoundScheme);
  center().AddNotification(kNotifyBackupOff);
  center().ShowPendingNotifications();
  const std::string three = Markup();
  // Position 0 means that the link to dismiss all stands before the first notification.
  EXPECT_EQ(three.find(Utf16ToUtf8(MakeLinkMarkup(kLinkDismissAll, u"Dismiss all for now"))), 0u);
  // Newest first.
  EXPECT_LT(three.find("Backup Files tool"), three.find("\"Standard\" sound scheme"));
  EXPECT_LT(three.find("\"Standard\" sound scheme"), three.find("Check for updates failed."));
  // A sound is made per showing, not per notification: the second call brought in two
  // notifications but announced once.
  EXPECT_EQ(announced, 2);
}

// Two notifications are pending in each case: the one about backups, and the one whose link is
// clicked. Dismissing one leaves 1, dismissing all leaves 0, and the start-up check option leaves
// both. With a second instance running the sound scheme is refused and both stay; alone, it is
// installed, command 641 runs and 1 is left.
TEST_F(NotificationsTest, EachLinkDoesItsPart) {
  struct TCase {
    std::int32_t link;
    std::uint8_t kind;
    int instances;
    // What ClickLink returns: whether the window stays open after the click.
    bool staysOpen;
    std::size_t left;        // notifications pending afterwards
    const char* box;         // the information box shown, "" for none
    std::vector<std::int32_t> commands;
    int installs;
  } const cases[] = {
      {kLinkDismissAll, kNotifySoundScheme, 1, false, 0, "", {}, 0},
      {kLinkDismiss, kNotifySoundScheme, 1, true, 1, "", {}, 0},
      {kLinkNeverAgain, kNotifySoundScheme, 1, true, 1, kOptionalDisabledBox, {}, 0},
      {kLinkToggleStartupCheck, kNotifyUpdateFailed, 1, true, 2, "", {}, 0},
      {kLinkSoundScheme, kNotifySoundScheme, 2, false, 2,
       "Please close other running instances of Quilmere.", {}, 0},
      {kLinkSoundScheme, kNotifySoundScheme, 1, false, 1, "", {641}, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.link);
    center().Reset();
    // The case that switches the sound scheme off would otherwise leave its kind unwanted for the
    // cases after it.
    OptionalAnswers().Clear();
    ui->asked.clear();
    commands.clear();
    installs = 0;
    instances = c.instances;
    center().AddNotification(kNotifyBackupOff);
    // The serial is copied at once, since the click may remove the notification it belongs to.
    const std::uint32_t serial = center().AddNotification(c.kind).serial;
    center().ShowPendingNotifications();
    const std::int32_t flagsBefore = GetConfigMan().Options().general.flags;

    EXPECT_EQ(center().ClickLink(c.link, serial), c.staysOpen);
    // A link can leave its work to this call, which follows ClickLink, so the results are checked
    // only after both.
    center().RunNotificationAction();
    EXPECT_EQ(center().Pending().size(), c.left);
    if (*c.box == '\0') {
      EXPECT_TRUE(ui->asked.empty());
    } else {
      ASSERT_EQ(ui->asked.size(), 1u);
      EXPECT_EQ(ui->asked[0].text, c.box);
    }
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(installs, c.installs);
    // The XOR is nonzero as soon as one option bit differs. Comparing with the flags from before
    // the click keeps the cases independent, although the toggled option is not set back.
    EXPECT_EQ((GetConfigMan().Options().general.flags ^ flagsBefore) != 0,
              c.link == kLinkToggleStartupCheck);
    if (c.link == kLinkNeverAgain) {
      EXPECT_FALSE(OptionalAnswers().Enabled(46));
      EXPECT_FALSE(center().IsNotificationWanted(kNotifySoundScheme, 46));
    }
  }
}

// This is the only notification, so switching it off leaves none and the window closes, unlike the
// same link in the test above. The key goes to the suppressed list and into notifications2, while
// dismissed keys are kept in notifications1.
TEST_F(NotificationsTest, SwitchingNewsOffSuppressesItsKey) {
  TNotification& news = center().AddNotification(kNotifyNews, "Fresh news");
  news.key = "n1";
  // Copied because the notification is gone after the click, and the reference with it.
  const std::uint32_t serial = news.serial;
  center().ShowPendingNotifications();
  EXPECT_NE(Markup().find(LinkText(kLinkNeverAgain, serial, "Do not show again")), std::string::npos);
  EXPECT_FALSE(center().ClickLink(kLinkNeverAgain, serial));
  EXPECT_TRUE(center().Pending().empty());
  EXPECT_EQ(center().SuppressedNews(), std::vector<std::string>{"n1"});
  EXPECT_EQ(GetConfigMan().Options().general.notifications2, "n1");
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, kOptionalDisabledBox);
}

TEST_F(NotificationsTest, DismissedNewsComesBackSeenAndSilent) {
  TNotification& first = center().AddNotification(kNotifyNews, "Fresh news");
  first.key = "n1";
  EXPECT_TRUE(center().ShowPendingNotifications());
  EXPECT_EQ(announced, 1);
  // The window closes without a link: the news counts as seen and dismissed.
  center().WindowClosedUnanswered();
  EXPECT_FALSE(center().AnyUnseen());
  EXPECT_EQ(center().DismissedNews(), std::vector<std::string>{"n1"});
  EXPECT_EQ(GetConfigMan().Options().general.notifications1, "n1");

  center().Reset();
  // A new run is played through: the setting holds the key as an earlier run stored it, and
  // LoadLists reads it back into the emptied centre.
  GetConfigMan().Options().general.notifications1 = "n1";
  center().LoadLists();
  TNotification& again = center().AddNotification(kNotifyNews, "Fresh news");
  again.key = "n1";
  again.seen = true;  // as the start-up check marks a dismissed key
  TNotification& other = center().AddNotification(kNotifyNews, "Other news");
  other.key = "n2";
  other.seen = false;
  const std::uint32_t otherSerial = other.serial;
  // True because the second news is unseen. The seen one alone would not make a sound.
  EXPECT_TRUE(center().ShowPendingNotifications());
  // The seen one stands before the new one; the new one alone is announced.
  ASSERT_EQ(center().Pending().size(), 2u);
  EXPECT_EQ(center().Pending().front().key, "n1");
  EXPECT_EQ(announced, 2);
  center().DismissNotification(otherSerial);
  // With the new item dismissed only the seen one remains, so there is nothing to announce and the
  // count stays at 2.
  EXPECT_FALSE(center().ShowPendingNotifications());
  EXPECT_EQ(announced, 2);
}

TEST_F(NotificationsTest, AKindIsNotifiedOncePerRunUnlessItsConditionClearsIt) {
  center().NotifyOnce(kNotifyBackupOff, 8, false);
  center().NotifyOnce(kNotifyBackupOff, 8, false);
  EXPECT_EQ(center().Queued().size(), 1u);
  // The last argument says that the condition no longer holds, which takes the queued notification
  // back. The two calls before it were for the same kind and queued it once.
  center().NotifyOnce(kNotifyBackupOff, 8, true);
  EXPECT_TRUE(center().Queued().empty());
  OptionalAnswers().Remember(46, 2);
  EXPECT_FALSE(center().IsNotificationWanted(kNotifySoundScheme, 46));
}

// The idle pass's producers: advice about the user's setup (not for a
// test copy), files whose writing was refused, and proofing modules.
TEST_F(NotificationsTest, TheIdlePassReportsWhatItsSourcesHold) {
  struct TCase {
    bool testCopy;
    bool backupsOn;
    bool standardScheme;
    std::vector<std::uint8_t> kinds;
  } const cases[] = {
      {false, true, true, {}},
      {false, false, true, {kNotifyBackupOff}},
      {false, true, false, {kNotifySoundScheme}},
      {true, false, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.kinds));
    center().Reset();
    TNotificationSources sources;
    sources.testCopy = c.testCopy;
    sources.backupsOn = c.backupsOn;
    sources.standardSoundScheme = c.standardScheme;
    AddIdleNotifications(center(), sources);
    // The idle pass runs again and again. The second call has the same sources and must add
    // nothing.
    AddIdleNotifications(center(), sources);
    std::vector<std::uint8_t> kinds;
    for (const TNotification& n : center().Queued()) kinds.push_back(n.kind);
    EXPECT_EQ(kinds, c.kinds) << "each kind once a run";
  }

  center().Reset();
  // The first name is split into two literals because a hex escape takes as many hex digits as
  // follow: in one literal, \x01b would be read as a single code.
  std::vector<std::u16string> denied = {
      u"/mnt/ro/a\x01"
      u"b.rtf",
      u"/mnt/ro/c.rtf"};
  TNotificationSources sources;
  // Set so that no sound scheme advice joins the two notifications expected here.
  sources.standardSoundScheme = true;
  // The test owns the list and the sources only point to it. The pass empties it once the files
  // are reported, so they are not reported twice.
  sources.deniedWrites = &denied;
  sources.userDataFolder = u"/home/u/Documents/Quilmere/";
  sources.programPath = u"/opt/q/xqv";
  sources.proofingOffers = {1036};
  AddIdleNotifications(center(), sources);
  EXPECT_TRUE(denied.empty());
  ASSERT_EQ(center().Queued().size(), 2u);
  const TNotification& files = center().Queued().front();
  EXPECT_EQ(files.kind, kNotifyDeniedAccess);
  // rfind with position 0 can match only at the start, so this checks how the text begins.
  EXPECT_EQ(files.text.rfind("Quilmere was denied full access to the following file(s):\r\r", 0),
            0u);
  // A markup code in a name is made a blank.
  EXPECT_NE(files.text.find("/mnt/ro/a b.rtf\r/mnt/ro/c.rtf"), std::string::npos) << files.text;
  EXPECT_NE(files.text.find("software:\r\r/home/u/Documents/Quilmere/\r/opt/q/xqv"),
            std::string::npos);

  // The proofing module's link downloads that language's module.
  std::vector<std::int32_t> downloads;
  center().Services().downloadProofing = [&downloads](std::int32_t language) {
    downloads.push_back(language);
  };
  const TNotification& proofing = center().Queued().back();
  EXPECT_EQ(proofing.item, 1036);
  // Taken before the notifications are shown, as showing moves them from the queue to the pending
  // list and the reference may not survive that.
  const std::uint32_t serial = proofing.serial;
  center().ShowPendingNotifications();
  const std::string markup = Markup();
  EXPECT_NE(markup.find("The proofing module for language "), std::string::npos) << markup;
  EXPECT_NE(markup.find(LinkText(kLinkDownloadProofing, serial,
                                 "Click here to download and install it now.")),
            std::string::npos);
  EXPECT_NE(markup.find("Do not suggest to install"), std::string::npos);
  // The click closes the window although the notification about the denied files is still pending.
  // Only the proofing one is used up.
  EXPECT_FALSE(center().ClickLink(kLinkDownloadProofing, serial));
  center().RunNotificationAction();
  EXPECT_EQ(downloads, std::vector<std::int32_t>{1036});
  EXPECT_EQ(center().Pending().size(), 1u);

  // Switched off, the denied files are still forgotten.
  OptionalAnswers().Remember(45, 2);
  denied = {u"/mnt/ro/d.rtf"};
  center().Reset();
  AddIdleNotifications(center(), sources);
  EXPECT_TRUE(denied.empty());
  EXPECT_EQ(center().Queued().size(), 1u);
}

// Missing fonts: a changed set replaces the notification, a set seen before
// comes back seen, and fonts the user dismissed stay unreported.
TEST_F(NotificationsTest, MissingFontsFollowTheDocumentsAndTheUsersDismissal) {
  // Looks in both lists, because a notification moves from the queue to the pending ones when it
  // is shown. The pointer is fetched anew for each check, since a changed set replaces the
  // notification it points to.
  const auto kind9 = [this]() -> const TNotification* {
    for (const auto* list : {&center().Queued(), &center().Pending()})
      for (const TNotification& n : *list)
        if (n.kind == kNotifyMissingFonts) return &n;
    return nullptr;
  };
  center().NoteMissingFonts({"Alpha", "Beta"});
  ASSERT_NE(kind9(), nullptr);
  EXPECT_EQ(kind9()->fonts, (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_FALSE(kind9()->seen);
  const std::uint32_t first = kind9()->serial;
  center().NoteMissingFonts({"Alpha", "Beta"});
  EXPECT_EQ(kind9()->serial, first) << "the same set keeps its notification";

  // A smaller set is a change too, so there is a new serial. Alpha was already reported with Beta,
  // so the replacement counts as seen, and the old notification must not stay beside it.
  center().NoteMissingFonts({"Alpha"});
  ASSERT_NE(kind9(), nullptr);
  EXPECT_NE(kind9()->serial, first);
  EXPECT_TRUE(kind9()->seen) << "Alpha was reported before";
  EXPECT_EQ(center().Queued().size(), 1u);

  center().ShowPendingNotifications();
  const std::string markup = Markup();
  EXPECT_NE(markup.find("The following fonts used in your documents are unavailable"),
            std::string::npos);
  // Dismissing the last notification closes the window, while with another one pending the same
  // link keeps it open.
  EXPECT_FALSE(center().ClickLink(kLinkDismiss, kind9()->serial));
  center().NoteMissingFonts({"Alpha"});
  EXPECT_EQ(kind9(), nullptr) << "a dismissed font is not reported again";
  // Alpha was dismissed and is left out of the new set, so only Gamma is reported.
  center().NoteMissingFonts({"Alpha", "Gamma"});
  ASSERT_NE(kind9(), nullptr);
  EXPECT_EQ(kind9()->fonts, std::vector<std::string>{"Gamma"});

  // The font links say what they do when the pointer rests on them.
  EXPECT_EQ(TNotificationCenter::LinkHint(kLinkFindFont, "Gamma"),
            u"Show document fragments formatted with the \"Gamma\" font");
  EXPECT_EQ(TNotificationCenter::LinkHint(kLinkSearchFont, "Gamma"),
            u"Search for the \"Gamma\" font on the Web");
  EXPECT_EQ(TNotificationCenter::LinkHint(kLinkDismiss, "Gamma"), u"");
}

}  // namespace
}  // namespace qm
