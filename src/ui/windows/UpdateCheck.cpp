/*
 * Fetches the update information from the site and turns it into notifications, message boxes or
 * the release notes window. Both ways in, the start-up check stepped from idle time and the user's
 * command, run StartNewsDownload and then ProcessUpdateInfo, which fills info_ from the downloaded
 * bytes. They share one TUpdateChecker, so the command marks the start-up check as done before it
 * begins. info_ keeps its former contents when a download fails, so the download's status has to
 * be looked at first. InstallUpdateCheck connects the command and the notification links to this
 * code.
 */
#include "ui/windows/UpdateCheck.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

#include "core/CommandLine.h"
#include "core/FileTypes.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/Sounds.h"
#include "core/TextLocalization.h"
#include "core/Units.h"
#include "core/UserInterface.h"
#include "core/WebSite.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "language/SpellcheckerDownload.h"
#include "ui/commands/CommandManager.h"
#include "ui/controls/HyperMarkup.h"
#include "ui/windows/HelpCommands.h"
#include "ui/windows/Notifications.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// The pair CR LF is replaced before the single CR. In the other order "a\r\nb" would become
// "a\n\nb", with an empty line between the two.
QString CheckFormLabelText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QChar('\r'), QChar('\n'));
  return shown;
}

// An address that is refused is shown to the user in the warning, so a click on a link or button
// still has a visible result.
void OpenSecureAddress(const std::string& address) {
  if (IsSecureAddress(address)) {
    OpenHyperlink(Utf8ToUtf16(address));
  } else {
    UserInterface().MessageBox(FormatUiText(kTxtAddressNotSecure, address), TMsgKind::kWarning,
                               kBtnOK);
  }
}

// The small window that stands while the information is fetched; the user
// cannot close it.
class TContactingForm final : public QWidget {
 public:
  // The label is measured first and the window is fixed around it with equal margins, so a long
  // host name widens the window instead of being cut.
  explicit TContactingForm(const std::string& host)
      : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QString::fromStdString(UiText(kTxtCheckForUpdatesTitle)));
    setObjectName(QStringLiteral("ContactingForm"));
    auto* text = new QLabel(
        QString::fromStdString(FormatUiText(kTxtContactingRemoteHostWait, host)), this);
    const int margin = ScaleByUIFont(16);
    text->move(margin, margin);
    text->adjustSize();
    setFixedSize(text->width() + 2 * margin, text->height() + 2 * margin);
  }
};

// Text from the downloaded file in markup: its line breaks stay, any other
// code of the markup becomes a blank.
std::string MarkupSafeLines(std::string_view text) {
  // Splits at CR, cleans each piece and joins them again with CR. For "a\r" the condition start <=
  // size gives one more, empty piece, so a break at the end is kept; an empty text gives one empty
  // piece and no break.
  std::string safe;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\r', start), text.size());
    if (start > 0) safe += '\r';
    safe += Utf16ToUtf8(MarkupSafeText(Utf8ToUtf16(text.substr(start, end - start))));
    start = end + 1;
  }
  return safe;
}

}  // namespace

// Once SetSite was called its address decides, whatever it holds; ProgramSite is then no longer
// asked.
std::string TUpdateChecker::Site() const { return siteSet_ ? SecureSiteOf(site_) : ProgramSite(); }

void TUpdateChecker::StartNewsDownload() { download_.Start(Site()); }

// Does nothing unless a download is under way, so a second call does not read the same information
// twice. When Finish fails, info_ is left as it was and the lists are not saved.
void TUpdateChecker::ProcessUpdateInfo() {
  if (download_.Status() != TUpdateDownload::kDownloading) return;
  std::string bytes;
  if (!download_.Finish(bytes)) return;
  TNotificationCenter& notifications = Notifications();
  TUpdateReadContext context;
  context.ownVersion = kProgramVersionNumber;
  context.todayDays = TodayDays();
  // The reader gets the addresses of the notification centre's own lists, not copies; SaveLists
  // follows directly after the read.
  context.dismissed = &notifications.DismissedNews();
  context.suppressed = &notifications.SuppressedNews();
  context.interfaceLanguage = CurrentInterfaceLanguage();
  context.langPackVersion = LangPackVersion();
  context.langPackTestMode = IsLangPackTestMode();
  info_ = ReadUpdateInfo(bytes, context);
  notifications.SaveLists();
  if (info_.newerLangPack)
    GetConfigMan().Options().general.flagsDefaultOff |= kFlagFetchLangPackAgain;
}

// True asks the idle handler to call again. A usual run starts the download in the first step and
// returns true, returns true while it runs, then reads the result, adds the notifications and
// returns false from there on. The setting is looked at in each step, so switching it off during
// the download ends the check without any notification.
bool TUpdateChecker::StartupCheckStep() {
  if (startup_ == kStartupDone) return false;
  const bool wanted = (GetConfigMan().Options().general.flags & kFlagCheckUpdatesAtStartup) != 0;
  // Without a site nothing is sent, and nothing failed either.
  if (!wanted || Site().empty()) {
    startup_ = kStartupDone;
    return false;
  }
  if (startup_ == kStartupNotStarted) {
    startup_ = kStartupStarted;
    StartNewsDownload();
  }
  // A download that has ended still has the status kDownloading until ProcessUpdateInfo takes its
  // bytes, so Ended is asked too. Waiting for the status alone would never finish.
  if (download_.Status() == TUpdateDownload::kDownloading && !download_.Ended()) return true;
  ProcessUpdateInfo();
  startup_ = kStartupDone;
  if (download_.Status() == TUpdateDownload::kFailed) {
    Notifications().AddNotification(kNotifyUpdateFailed);
  } else {
    AddStartupNotifications();
  }
  return false;
}

// Adds the sound scheme first, then the news, then the new version. The sound scheme is offered
// only when the standard one is in use, the user still wants that message and the sizes call for
// it.
void TUpdateChecker::AddStartupNotifications() {
  TNotificationCenter& notifications = Notifications();
  // A test copy ("dls") leaves the user's sounds alone.
  if (!CommandLine().Has(kSwitchDontLoadSettings) && info_.soundSchemeSize != 0 &&
      StandardSoundSchemeInUse() &&
      notifications.IsNotificationWanted(kNotifySoundSchemeUpdated,
                                         NotificationOptionalId(kNotifySoundSchemeUpdated)) &&
      SoundSchemeUpdateAvailable(info_.soundSchemeSize, SoundSchemeFileSize()))
    notifications.AddNotification(kNotifySoundSchemeUpdated);
  const std::vector<std::string>& dismissed = notifications.DismissedNews();
  // Runs from the last item to the first, so the first item of the downloaded list is the one
  // added last.
  for (auto it = info_.news.rbegin(); it != info_.news.rend(); ++it) {
    // The item's link carries the notification: its serial goes into the
    // text's link once the notification exists.
    TNotification& news = notifications.AddNotification(kNotifyNews);
    news.key = it->key;
    news.address = it->address;
    std::string text = FormatUiText(kTxtNewsItem, MarkupSafeLines(it->text));
    // The text's link is its number between the codes 2 and 3. With serial 12 the number N becomes
    // N:12, which tells the links of several news items apart. A text without this link stays as
    // it is.
    const std::string plainId = std::string("\002") + std::to_string(kLinkNewsDetails) + "\003";
    if (const std::size_t at = text.find(plainId); at != std::string::npos)
      text.replace(at, plainId.size(),
                   "\002" + std::to_string(kLinkNewsDetails) + ":" + std::to_string(news.serial) +
                       "\003");
    news.text = std::move(text);
    news.seen = std::find(dismissed.begin(), dismissed.end(), it->key) != dismissed.end();
  }
  if (info_.newVersion) notifications.AddNotification(kNotifyNewVersion, info_.newVersionText);
}

// Marks the start-up check as done first, so that a later idle step does not report the same
// result again.
void TUpdateChecker::CheckForUpdatesCommand() {
  startup_ = kStartupDone;
  const std::string site = Site();
  if (site.empty()) {
    UserInterface().MessageBox(UiText(kTxtNoUpdateSite), TMsgKind::kInformation, kBtnOK);
    return;
  }
  {
    // The block ends the waiting window's life before a message box or the form opens. Events are
    // processed once after show so that the window can be painted before ProcessUpdateInfo waits.
    TContactingForm contacting(HostOfSecureAddress(site));
    contacting.show();
    QApplication::processEvents();
    StartNewsDownload();
    ProcessUpdateInfo();
  }
  // Notifications from an earlier check go away whatever the outcome, as the answer now comes in a
  // window.
  Notifications().RemoveNotifications(kNotifyNewVersion);
  Notifications().RemoveNotifications(kNotifyUpdateFailed);
  if (download_.Status() != TUpdateDownload::kRead) {
    UserInterface().MessageBox(FormatUiText(kTxtCannotConnect, HostOfSecureAddress(site)),
                               TMsgKind::kError, kBtnOK);
  } else if (info_.newVersion) {
    TCheckUpdateForm form(info_, site);
    form.exec();
  } else if (info_.betaVersion.empty() ||
             ParseVersionNumber(info_.betaVersion) <= kProgramVersionNumber) {
    // A beta version equal to or older than the running one counts as up to date; only a higher
    // number leads to the question below.
    UserInterface().MessageBox(UiText(kTxtUsingLatestVersion), TMsgKind::kInformation, kBtnOK);
  } else if (UserInterface().MessageBox(FormatUiText(kTxtBetaVersionAvailable, info_.betaVersion),
                                        TMsgKind::kConfirmation, kBtnYes | kBtnNo) == kResultYes) {
    OpenSecureAddress(info_.betaAddress);
  }
}

// The command, the start-up steps and the links all get this one object, held as a part of the
// program state.
TUpdateChecker& UpdateChecker() { return ProgramState().Part<TUpdateChecker>(); }

// ---- The window ----

TCheckUpdateForm::TCheckUpdateForm(const TUpdateInfo& info, const std::string& site,
                                   QWidget* parent)
    : TFormEx(parent) {
  setWindowTitle(QString::fromStdString(UiText(kTxtCheckForUpdatesTitle)));
  setObjectName(QStringLiteral("CheckUpdateForm"));
  // Positions are written in unscaled units and grow with the interface font. The controls end at
  // 10 + 457 = 467 and 387 + 80 = 467, which leaves a margin of 10 in the width of 477 set at the
  // end.
  const auto at = [](int x, int y, int w, int h) {
    return QRect(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(w), ScaleByUIFont(h));
  };
  label_ = new QLabel(
      CheckFormLabelText(FormatUiText(kTxtVersionAvailableComparedCurrentVersion, info.newVersionText)),
      this);
  label_->setObjectName(QStringLiteral("Lbl1"));
  label_->setWordWrap(true);
  label_->setGeometry(at(10, 8, 457, 44));
  details_ = new QPlainTextEdit(CheckFormLabelText(info.releaseNotes), this);
  details_->setObjectName(QStringLiteral("DetailsMemo"));
  details_->setReadOnly(true);
  details_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  details_->setGeometry(at(10, 56, 457, 178));
  more_ = new QPushButton(QString::fromStdString(UiText(kTxtMoreDetailsButton)), this);
  more_->setObjectName(QStringLiteral("MoreBtn"));
  more_->setGeometry(at(10, 246, 110, 25));
  update_ = new QPushButton(QString::fromStdString(UiText(kTxtUpdateButton)), this);
  update_->setObjectName(QStringLiteral("UpdtBtn"));
  update_->setDefault(true);
  update_->setGeometry(at(302, 246, 80, 25));
  // Only a secure address of the new version is offered to the browser.
  update_->setEnabled(IsSecureAddress(info.setupAddress));
  cancel_ = new QPushButton(QString::fromStdString(UiText(kTxtBtnCancel)), this);
  cancel_->setObjectName(QStringLiteral("CloseBtn"));
  cancel_->setGeometry(at(387, 246, 80, 25));
  // The site is captured by value, as the parameter is only a reference to the caller's string.
  // This button leaves the window open.
  connect(more_, &QPushButton::clicked, this, [site] {
    OpenSecureAddress(site + "/en/news/release_notes.php?v=" + std::string(kProgramVersionText));
  });
  // Keeps its own copy of the address. The window closes with OK after the address was handed on,
  // also when OpenSecureAddress showed its warning instead.
  connect(update_, &QPushButton::clicked, this, [this, address = info.setupAddress] {
    OpenSecureAddress(address);
    done(kModalOK);
  });
  connect(cancel_, &QPushButton::clicked, this, [this] { done(kModalCancel); });
  setFixedSize(ScaleByUIFont(477), ScaleByUIFont(280));
}

// ---- Installing ----

void InstallUpdateCheck() {
  // The help services are taken as a copy, changed and set again, so the other entries keep their
  // values. The notification services are a reference and are filled in place.
  THelpServices help = HelpServices();
  help.checkForUpdates = [] { UpdateChecker().CheckForUpdatesCommand(); };
  SetHelpServices(std::move(help));
  TNotificationServices& services = Notifications().Services();
  services.checkForUpdates = [] { UpdateChecker().CheckForUpdatesCommand(); };
  services.showHelpTopic = ShowHelpOf;
  services.runCommand = [](std::int32_t command) { ExecuteCommand(command); };
  services.downloadProofing = [](std::int32_t language) { DownloadSpellcheckerNow(language); };
  services.installSoundScheme = [] {
    // The scheme is closed before the new one is installed. If that fails, the scheme is loaded
    // again so that sounds go on, and the notification stays.
    if (SoundManager()) SoundManager()->CloseScheme();
    if (!InstallStandardSoundScheme(true)) {
      if (SoundManager()) SoundManager()->LoadScheme();
      return false;
    }
    Notifications().RemoveNotifications(kNotifySoundSchemeUpdated);
    return true;
  };
}

void FinishUpdateAtStart() {
  TFinishUpdateFolders folders;
  folders.sharedHidden = GetProgramFolder(kSharedHiddenFolder);
  folders.sharedPublic = GetProgramFolder(kSharedPublicFolder);
  folders.sharedData = GetProgramFolder(kSharedFolder);
  folders.perUser = GetProgramFolder(kPerUserFolder);
  folders.userData = GetProgramFolder(kUserDataFolder);
  // File types are registered only when FinishUpdate reports true.
  if (FinishUpdate(folders)) RegisterFileTypes(false);
}

}  // namespace qm
