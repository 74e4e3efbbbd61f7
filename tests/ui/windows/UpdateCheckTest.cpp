// The update check against a loopback https site: news and a new version
// become notifications, a failed check is a notification at start-up and
// the cannot-connect box from the command, a plain http site is never asked,
// and the window of a new version shows its release notes.
#include "ui/windows/UpdateCheck.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/Sounds.h"
#include "core/settings/ConfigMan.h"
#include "support/ExternalTools.h"
#include "support/FreshProgramState.h"
#include "support/LoopbackHttps.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempHome.h"
#include "ui/UiTestSupport.h"
#include "ui/windows/Notifications.h"

namespace qm {
namespace {

constexpr const char* kCannotConnect =
    "Cannot connect to the remote host 127.0.0.1:1.\rPlease make sure that your computer is "
    "online, and your security software (antivirus, firewall, etc) does not prevent Quilmere from "
    "accessing the internet.";

std::string YmdDaysAgo(int days) {
  using namespace std::chrono;
  const year_month_day date{floor<std::chrono::days>(system_clock::now()) - std::chrono::days(days)};
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

class UpdateCheckTest : private testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  UpdateCheckTest() {
    GetConfigMan().Options().general.flags |= kFlagCheckUpdatesAtStartup;
    Notifications().Services().refresh = [] {};
    Notifications().Services().announce = [] {};
  }

  // Runs the start-up check as the idle handler does, pass by pass.
  void RunStartupCheck() {
    for (int pass = 0; pass < 400 && UpdateChecker().StartupCheckStep(); ++pass)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(UpdateChecker().StartupState(), TUpdateChecker::kStartupDone);
  }

  testing::TTempHome home;
  testing::TScriptedUserInterfaceScope ui;
};

TEST_F(UpdateCheckTest, AFailedCheckIsANotificationAtStartAndABoxFromTheCommand) {
  UpdateChecker().SetSite("https://127.0.0.1:1");
  RunStartupCheck();
  ASSERT_EQ(Notifications().Queued().size(), 1u);
  EXPECT_EQ(Notifications().Queued().front().kind, kNotifyUpdateFailed);
  Notifications().ShowPendingNotifications();

  UpdateChecker().CheckForUpdatesCommand();
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, kCannotConnect);
  EXPECT_EQ(ui->asked[0].kind, TMsgKind::kError);
  // The command takes the failed check's notification back.
  EXPECT_TRUE(Notifications().Pending().empty());
}

TEST_F(UpdateCheckTest, APlainOrMissingSiteIsNeverAsked) {
  if (const std::string tool = testing::TLoopbackHttpsSite::MissingTool(); !tool.empty())
    SKIP_WITHOUT_TOOL() << tool << " is not installed";
  testing::TLoopbackHttpsSite site;
  ASSERT_TRUE(site.Running());
  for (const std::string& address : {site.Address("http"), std::string()}) {
    SCOPED_TRACE(address);
    ui->asked.clear();
    UpdateChecker().SetSite(address);
    RunStartupCheck();
    EXPECT_TRUE(Notifications().Queued().empty());
    UpdateChecker().CheckForUpdatesCommand();
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_EQ(ui->asked[0].text.rfind("No web site is set for the update check", 0), 0u);
  }
  EXPECT_EQ(site.Log(), "");
}

TEST_F(UpdateCheckTest, NewsAndANewVersionFromTheSite) {
  if (const std::string tool = testing::TLoopbackHttpsSite::MissingTool(); !tool.empty())
    SKIP_WITHOUT_TOOL() << tool << " is not installed";
  testing::TLoopbackHttpsSite site;
  ASSERT_TRUE(site.Running());
  testing::WriteFileBytes(
      site.Files() / "update_quilmere_en.txt",
      "[General]\r\nUpdate_Count=3\r\nUpdate_URL=https://dl.example.org/get\r\n"
      "[Update_1]\r\nVersion=5.0.0.16\r\nRelease_Date=20260201\r\nDetails=Faster||Smaller\r\n"
      "[Update_2]\r\nID=n1\r\nURL=https://news.example.org/1\r\nRelease_Date=" +
          YmdDaysAgo(2) +
          "\r\nDetails=Seen before\r\n"
          "[Update_3]\r\nID=n2\r\nURL=https://news.example.org/2\r\nRelease_Date=" +
          YmdDaysAgo(1) + "\r\nDetails=Fresh||\001news\r\n");
  Notifications().DismissedNews() = {"n1"};
  UpdateChecker().SetSite(site.Address());
  RunStartupCheck();
  EXPECT_EQ(site.Log(), "/update_quilmere_en.txt\n");
  const auto& queued = Notifications().Queued();
  ASSERT_EQ(queued.size(), 3u);
  auto it = queued.begin();
  // From the last item to the first, then the new version.
  EXPECT_EQ(it->kind, kNotifyNews);
  EXPECT_EQ(it->key, "n2");
  EXPECT_FALSE(it->seen);
  // A line break stays; a code of the markup from the file does not.
  EXPECT_EQ(it->text, "Fresh\r news\r\r\001\002500:" + std::to_string(it->serial) +
                          "\003Click here for details.\001");
  ++it;
  EXPECT_EQ(it->key, "n1");
  EXPECT_TRUE(it->seen);
  ++it;
  EXPECT_EQ(it->kind, kNotifyNewVersion);
  EXPECT_EQ(it->text, "5.0.0.16");

  // The command shows the new version's window; "Update >" would open the
  // secure address in the browser.
  std::string notes;
  bool updateOffered = false;
  QTimer::singleShot(100, [&] {
    auto* form = dynamic_cast<TCheckUpdateForm*>(QApplication::activeModalWidget());
    if (form == nullptr) return;
    notes = form->Details().toPlainText().toStdString();
    updateOffered = form->UpdateButton().isEnabled();
    uitest::SaveForLooking(form->grab(), "check-for-updates" + uitest::ScaleSuffix());
    form->done(kModalCancel);
  });
  UpdateChecker().CheckForUpdatesCommand();
  // The date is in the short date format of the user's locale.
  EXPECT_EQ(notes.rfind("Version 5.0.0.16 (released on ", 0), 0u) << notes;
  EXPECT_TRUE(notes.ends_with(")\n-------\nFaster\nSmaller\n\n")) << notes;
  EXPECT_TRUE(updateOffered);
  EXPECT_TRUE(ui->asked.empty());
}

// The site's standard sound scheme differs in size from the installed one:
// a notification offers it, unless another scheme is in use or the sizes agree.
TEST_F(UpdateCheckTest, ANewerStandardSoundSchemeIsOffered) {
  if (const std::string tool = testing::TLoopbackHttpsSite::MissingTool(); !tool.empty())
    SKIP_WITHOUT_TOOL() << tool << " is not installed";
  testing::TLoopbackHttpsSite site;
  ASSERT_TRUE(site.Running());
  testing::WriteFileBytes(site.Files() / "update_quilmere_en.txt", "[General]\r\nSnd_Size=7\r\n");
  testing::WriteFileBytes(Utf16ToUtf8(DataFilePath(u"Standard.qsn")), "12345");
  testing::WriteFileBytes(Utf16ToUtf8(DataFilePath(u"Other.qsn")), "12345");
  testing::WriteFileBytes(Utf16ToUtf8(DataFilePath(u"Seven.qsn")), "1234567");
  SetSoundManager(std::make_unique<TSoundManager>());
  struct TCase {
    const char16_t* scheme;
    bool offered;
  } const cases[] = {{u"Standard.qsn", true}, {u"Other.qsn", false}, {u"", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.scheme));
    Notifications().Reset();
    ProgramState().Drop<TUpdateChecker>();
    SoundManager()->Settings().schemeFile = c.scheme;
    UpdateChecker().SetSite(site.Address());
    RunStartupCheck();
    const auto& queued = Notifications().Queued();
    EXPECT_EQ(queued.size(), c.offered ? 1u : 0u);
    if (!queued.empty()) {
      EXPECT_EQ(queued.front().kind, kNotifySoundSchemeUpdated);
    }
  }
  // The same size: nothing to offer.
  std::filesystem::rename(Utf16ToUtf8(DataFilePath(u"Seven.qsn")),
                          Utf16ToUtf8(DataFilePath(u"Standard.qsn")));
  Notifications().Reset();
  ProgramState().Drop<TUpdateChecker>();
  SoundManager()->Settings().schemeFile = u"Standard.qsn";
  UpdateChecker().SetSite(site.Address());
  RunStartupCheck();
  EXPECT_TRUE(Notifications().Queued().empty());
  SetSoundManager(nullptr);
}

}  // namespace
}  // namespace qm
