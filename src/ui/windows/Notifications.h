// Notifications: messages that need no immediate answer (a new version, news
// from the site, a failed update check, advice). New ones are queued; the idle
// handler makes them pending, with a sound and the status bar's indicator
// blinking; clicking the indicator lists them with links to dismiss them, to
// switch a kind off for good, or to act on them.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "core/OptionalService.h"

namespace qm {

enum TNotificationKind : std::uint8_t {
  kNotifyNewVersion = 0,
  kNotifyNews = 1,
  kNotifyUpdateFailed = 2,
  kNotifyBackupOff = 3,
  kNotifyDeniedAccess = 4,
  kNotifyNoHyphenation = 5,
  kNotifyNoProofing = 6,
  kNotifySoundScheme = 7,
  kNotifySoundSchemeUpdated = 8,
  kNotifyMissingFonts = 9,
};

// The general flag "Automatically check for updates and news at startup".
inline constexpr std::int32_t kFlagCheckUpdatesAtStartup = 0x10;
// The status bar's indicator blinks this many steps for new notifications.
inline constexpr int kNotificationBlinkSteps = 14;

// The link ids of the notification window.
enum TNotificationLink : std::int32_t {
  kLinkDismissAll = 100,
  kLinkDismiss = 200,
  kLinkNeverAgain = 300,
  kLinkCheckForUpdates = 400,
  kLinkNewsDetails = 500,
  kLinkFontHelp = 600,
  kLinkToggleStartupCheck = 700,
  kLinkBackupOptions = 800,
  kLinkDownloadProofing = 900,
  kLinkSoundScheme = 1000,
  kLinkFindFont = 1100,
  kLinkSearchFont = 1200,
};

// The optional message that switches the kind off; 0 for none.
std::uint8_t NotificationOptionalId(std::uint8_t kind);

struct TNotification {
  std::uint8_t kind = 0;
  std::string key;      // a news item's identity
  std::string address;  // a news item's address
  std::string text;     // UTF-8 markup; empty: the kind's own text
  std::uint8_t optionalId = 0;
  std::int32_t item = 0;  // the language of kind 6
  bool seen = false;
  std::uint32_t serial = 0;            // names it in the window's links
  std::vector<std::string> fonts;      // kind 9: the missing fonts, sorted
};

// What the notifications ask of the program. The window's links use them; a
// link whose service is missing is our bug and fails loudly.
struct TNotificationServices {
  TOptionalService<void()> announce;        // the sound and the indicator's blinking
  TOptionalService<void()> stopBlinking;
  TOptionalService<void()> refresh;         // the user-interface update, the open window
  TOptionalService<void()> checkForUpdates;
  TOptionalService<void(std::int32_t command)> runCommand;
  TOptionalService<int()> instanceCount;
  TOptionalService<bool()> installSoundScheme;  // the standard scheme, without asking
  TOptionalService<void(std::int32_t language)> downloadProofing;
  TOptionalService<void(const std::string& font)> findFont;
  TOptionalService<void(std::int32_t topic)> showHelpTopic;
};

class TNotificationCenter {
 public:
  TNotificationCenter();

  void SetServices(TNotificationServices services) { services_ = std::move(services); }
  TNotificationServices& Services() { return services_; }

  // Queues a new notification of the kind; the kind counts as notified.
  TNotification& AddNotification(std::uint8_t kind, std::optional<std::string> text = {});
  bool IsNotificationWanted(std::uint8_t kind, std::uint8_t optionalId) const;
  // With the condition true the kind's notifications go; otherwise one is
  // added when wanted. Either way the kind counts as notified.
  void NotifyOnce(std::uint8_t kind, std::uint8_t optionalId, bool condition);
  void RemoveNotifications(std::uint8_t kind, std::optional<std::int32_t> item = {});
  // The queued notifications become pending; true when a new one came (and
  // was announced).
  bool ShowPendingNotifications();
  void DismissNotification(std::uint32_t serial);

  const std::list<TNotification>& Pending() const { return pending_; }
  const std::list<TNotification>& Queued() const { return queued_; }
  bool AnyUnseen() const;

  // The window's text, newest first.
  std::u16string WindowMarkup() const;
  // A link of the window was clicked. Returns true when the window stays
  // open (rebuilt); the action that reaches beyond the list waits for
  // RunNotificationAction.
  bool ClickLink(std::int32_t id, std::uint32_t serial, const std::string& attached = {});
  // The window closed without a link closing it: everything pending is seen
  // and the news in it is remembered as dismissed.
  void WindowClosedUnanswered();
  // The hover text of a link with its attached text (a font's links).
  static std::u16string LinkHint(std::int32_t id, const std::string& attached);
  void RunNotificationAction();

  // News keys the user has seen or dismissed, and those switched off for
  // good; both are kept in the settings.
  std::vector<std::string>& DismissedNews() { return dismissed_; }
  std::vector<std::string>& SuppressedNews() { return suppressed_; }
  void LoadLists();
  void SaveLists() const;

  // The missing fonts that open documents use, sorted. A set that differs
  // from the one reported last replaces its notification; fonts whose
  // notification the user dismissed are not reported again, and one whose
  // fonts were all reported before comes seen.
  void NoteMissingFonts(std::vector<std::string> fonts);

  // Forgets everything of the run (tests).
  void Reset();

 private:
  TNotification* Find(std::uint32_t serial);
  void DismissWhere(const std::function<bool(const TNotification&)>& which);
  std::u16string KindText(const TNotification& notification) const;

  TNotificationServices services_;
  std::list<TNotification> queued_;
  std::list<TNotification> pending_;
  std::uint32_t notifiedKinds_ = 0;
  void RememberDismissedFonts(const TNotification& notification);

  std::vector<std::string> dismissed_;
  std::vector<std::string> suppressed_;
  std::vector<std::string> reportedFonts_;
  std::vector<std::string> seenFonts_;
  std::vector<std::string> dismissedFonts_;
  std::uint32_t nextSerial_ = 1;
  struct TDeferred {
    std::int32_t id = 0;
    TNotification notification;
    std::string attached;
  };
  std::optional<TDeferred> deferred_;
};

TNotificationCenter& Notifications();

// What the main window's idle pass turns into notifications.
struct TNotificationSources {
  bool testCopy = false;  // started with "dls": no advice about the user's setup
  // The missing fonts in use, when the documents are laid out far enough
  // to know them and the report is wanted.
  std::optional<std::vector<std::string>> missingFonts;
  bool backupsOn = true;  // "&Back up every"
  bool standardSoundScheme = false;
  // Files opened read-only because writing them was refused; emptied here.
  std::vector<std::u16string>* deniedWrites = nullptr;
  std::u16string userDataFolder;
  std::u16string programPath;
  // Languages whose proofing module can be downloaded and was not offered
  // yet; each becomes a notification while the download question is on.
  std::vector<std::int32_t> proofingOffers;
};
void AddIdleNotifications(TNotificationCenter& center, TNotificationSources& sources);
// The hyphenation cannot cover the language (unless that message is off).
void NotifyHyphenationUnsupported(std::int32_t language);

}  // namespace qm
