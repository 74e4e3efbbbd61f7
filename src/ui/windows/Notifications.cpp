/*
 * Keeps the notifications in two lists and turns the pending ones into the window's link markup.
 * AddNotification fills queued_, and ShowPendingNotifications moves its entries to pending_, the
 * list that the window shows and that serials are looked up in. ClickLink changes the list or the
 * startup setting at once, but parks other actions in deferred_ until RunNotificationAction is
 * called, so that the window can close first. The news keys, dismissed and suppressed, go to the
 * settings, while the font lists and the set of notified kinds last only for the run.
 */
#include "ui/windows/Notifications.h"

#include <algorithm>
#include <array>

#include "core/Errors.h"
#include "core/Languages.h"
#include "core/OptionalMessages.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/WebSite.h"
#include "core/settings/ConfigMan.h"
#include "core/text/LineLists.h"
#include "core/text/Unicode.h"
#include "ui/controls/HyperMarkup.h"

namespace qm {
namespace {

// The optional message that switches each kind off (0: none).
constexpr std::array<std::uint8_t, 10> kKindOptionalIds = {0, 0, 0, 8, 45, 21, 40, 46, 47, 48};
constexpr std::int32_t kCmdBackupOptionsForNotice = 123;
constexpr std::int32_t kCmdSoundSettingsForNotice = 641;
constexpr std::int32_t kFontHelpTopic = 225500;
// These two must equal the table's entries for kinds 6 and 9: WindowMarkup and ClickLink recognise
// those kinds by their optional id.
constexpr std::uint8_t kProofingMessage = 40;
constexpr std::uint8_t kMissingFontsMessage = 48;

std::u16string NoticeText(TUiText slot) { return Utf8ToUtf16(UiText(slot)); }

// UI texts break lines with CR; the box breaks them with its own code, which
// is the same character.
std::u16string NoticeLink(std::int32_t id, std::uint32_t serial, std::u16string_view text) {
  // The markup carries the serial as a signed number; the window casts it back to unsigned, so the
  // value survives the round trip.
  return MakeLinkMarkupPair(id, static_cast<std::int32_t>(serial), text);
}

// A font's link carries the font's name as its attached text.
std::u16string FontNoticeLink(std::int32_t id, std::uint32_t serial, std::u16string_view font,
                        std::u16string_view text) {
  std::u16string link = NoticeLink(id, serial, text);
  const std::size_t idClose = link.find(hb::kIdClose);
  // The font's name goes between two kAttached codes directly after the id, ahead of the visible
  // caption, so a caption such as "(web)" can differ from the font the link stands for.
  link.insert(idClose + 1, std::u16string(1, hb::kAttached) + std::u16string(font) + hb::kAttached);
  return link;
}

std::u16string NoticeDefaultColor() { return {hb::kTextColor, hb::kTextColor}; }

// Called before an action changes anything, so that a missing service throws while the
// notification is still in the list.
void RequireLinkService(bool present, std::int32_t link) {
  if (!present)
    throw EInternalError("the notification link " + std::to_string(link) +
                         " has no service installed");
}

}  // namespace

std::uint8_t NotificationOptionalId(std::uint8_t kind) {
  return kind < kKindOptionalIds.size() ? kKindOptionalIds[kind] : 0;
}

TNotificationCenter::TNotificationCenter() = default;

// The reference points into a std::list, so further additions leave it valid, and callers use it
// to fill in item, fonts or seen. It must not be kept past ShowPendingNotifications, which moves
// the entry out and removes it from the queue.
TNotification& TNotificationCenter::AddNotification(std::uint8_t kind,
                                                    std::optional<std::string> text) {
  TNotification& added = queued_.emplace_back();
  added.kind = kind;
  added.optionalId = NotificationOptionalId(kind);
  if (text) added.text = std::move(*text);
  added.serial = nextSerial_++;
  // One bit for each kind, so kind 3 sets 0x8; a kind must stay below 32 to fit.
  notifiedKinds_ |= 1u << kind;
  return added;
}

// A kind already notified in this run is not wanted again, whatever became of its notification. An
// optional id of 0 means that no setting can switch the kind off.
bool TNotificationCenter::IsNotificationWanted(std::uint8_t kind, std::uint8_t optionalId) const {
  if ((notifiedKinds_ & (1u << kind)) != 0) return false;
  return optionalId == 0 || OptionalAnswers().Enabled(optionalId);
}

void TNotificationCenter::NotifyOnce(std::uint8_t kind, std::uint8_t optionalId, bool condition) {
  if (condition) {
    RemoveNotifications(kind);
  } else if (IsNotificationWanted(kind, optionalId)) {
    AddNotification(kind);
  }
  // The bit is set even when nothing was added. If backups are on at the first call and are
  // switched off later, no notice appears in this run.
  notifiedKinds_ |= 1u << kind;
}

// Without an item the whole kind goes, otherwise just the entries for that item. The refresh is
// called for pending entries alone, since queued ones have not been shown yet.
void TNotificationCenter::RemoveNotifications(std::uint8_t kind, std::optional<std::int32_t> item) {
  const auto matches = [&](const TNotification& n) {
    return n.kind == kind && (!item || n.item == *item);
  };
  queued_.remove_if(matches);
  const std::size_t before = pending_.size();
  pending_.remove_if(matches);
  if (pending_.size() != before) services_.refresh.Call();
}

bool TNotificationCenter::ShowPendingNotifications() {
  bool anyNew = false;
  // Nothing queued, nothing to show: an idle pass must not ask for updates
  // (they would rebuild an open menu under the pointer).
  const bool anyQueued = !queued_.empty();
  while (!queued_.empty()) {
    TNotification notification = std::move(queued_.front());
    queued_.pop_front();
    // The kind's table entry replaces whatever optional id the creator may have set.
    notification.optionalId = NotificationOptionalId(notification.kind);
    if (notification.seen) {
      // Seen ones stay together at the front, in the order they came.
      const auto firstNew = std::find_if(pending_.begin(), pending_.end(),
                                         [](const TNotification& n) { return !n.seen; });
      // With a seen and b new in the list, a seen c gives a, c, b. The window lists from the back,
      // so b still comes first.
      pending_.insert(firstNew, std::move(notification));
    } else {
      pending_.push_back(std::move(notification));
      anyNew = true;
    }
  }
  // Entries that arrive already seen refresh the interface but are not announced, and they do not
  // make the result true.
  if (anyNew) services_.announce.Call();
  if (anyQueued) services_.refresh.Call();
  return anyNew;
}

void TNotificationCenter::DismissNotification(std::uint32_t serial) {
  // The fonts must be remembered before the removal destroys the notification that holds them. A
  // serial that is not pending changes nothing.
  if (const TNotification* n = Find(serial)) RememberDismissedFonts(*n);
  pending_.remove_if([serial](const TNotification& n) { return n.serial == serial; });
}

void TNotificationCenter::RememberDismissedFonts(const TNotification& notification) {
  for (const std::string& font : notification.fonts) {
    if (std::find(dismissedFonts_.begin(), dismissedFonts_.end(), font) == dismissedFonts_.end())
      dismissedFonts_.push_back(font);
  }
}

// Compares the set with the one reported last, so repeated calls with the same fonts do nothing;
// the vectors are compared in order, which is why they must come sorted. After a report of A, the
// set A, B replaces it as unseen because B is new. Going back to A alone replaces it again, this
// time as seen.
void TNotificationCenter::NoteMissingFonts(std::vector<std::string> fonts) {
  // Dismissed fonts drop out before the comparison. Once A is dismissed, a set of just A becomes
  // empty, reportedFonts_ is emptied with it, and no notification is added.
  std::erase_if(fonts, [this](const std::string& font) {
    return std::find(dismissedFonts_.begin(), dismissedFonts_.end(), font) != dismissedFonts_.end();
  });
  if (fonts == reportedFonts_) return;
  RemoveNotifications(kNotifyMissingFonts);
  // A copy, because the fonts themselves are moved into the notification further down.
  reportedFonts_ = fonts;
  if (fonts.empty()) return;
  bool allSeen = true;
  for (const std::string& font : fonts) {
    if (std::find(seenFonts_.begin(), seenFonts_.end(), font) != seenFonts_.end()) continue;
    allSeen = false;
    seenFonts_.push_back(font);
  }
  TNotification& added = AddNotification(kNotifyMissingFonts);
  added.fonts = std::move(fonts);
  added.seen = allSeen;
}

bool TNotificationCenter::AnyUnseen() const {
  return std::any_of(pending_.begin(), pending_.end(),
                     [](const TNotification& n) { return !n.seen; });
}

TNotification* TNotificationCenter::Find(std::uint32_t serial) {
  for (TNotification& n : pending_)
    if (n.serial == serial) return &n;
  return nullptr;
}

void TNotificationCenter::DismissWhere(const std::function<bool(const TNotification&)>& which) {
  pending_.remove_if(which);
}

// Gives the built-in text of a kind. Names and versions inserted here pass through MarkupSafeText
// so that their characters cannot act as markup codes, while links carry the serial that leads
// ClickLink back to the notification.
std::u16string TNotificationCenter::KindText(const TNotification& n) const {
  using namespace hb;
  const std::u16string breaks = {kLineEnd, kLineEnd};
  switch (n.kind) {
    case kNotifyNewVersion:
      return NoticeText(kTxtNewVersionPrefix) + kBold + MarkupNumber(kTextColor, 0x0000FF) +
             MarkupSafeText(Utf8ToUtf16(n.text)) + NoticeDefaultColor() + kBold +
             NoticeText(kTxtNewVersionSuffix) + breaks +
             NoticeLink(kLinkCheckForUpdates, n.serial, NoticeText(kTxtClickHereForDetails));
    case kNotifyUpdateFailed:
      return MarkupNumber(kTextColor, 0x0000C0) + NoticeText(kTxtCheckUpdatesFailedMakeSure) +
             NoticeDefaultColor();
    case kNotifyBackupOff:
      return NoticeText(kTxtBackupFilesTurnedOff) + breaks +
             NoticeLink(kLinkBackupOptions, n.serial, NoticeText(kTxtClickHereEnableCustomizeBackup));
    case kNotifyNoProofing:
      return MarkupSafeText(Utf8ToUtf16(
                 FormatUiText(kTxtProofingModuleUnavailable, GetLanguageName(n.item)))) +
             breaks +
             NoticeLink(kLinkDownloadProofing, n.serial,
                        NoticeText(kTxtClickHereDownloadInstallNow));
    case kNotifySoundScheme:
    case kNotifySoundSchemeUpdated:
      return NoticeText(n.kind == kNotifySoundScheme ? kTxtSoundSchemeAvailable : kTxtSoundSchemeUpdated) +
             breaks + NoticeLink(kLinkSoundScheme, n.serial, NoticeText(kTxtClickHereDownloadInstallNow));
    case kNotifyMissingFonts: {
      std::u16string text = NoticeText(kTxtFontsUnavailable) + kLineEnd;
      for (const std::string& font : n.fonts) {
        const std::u16string name = MarkupSafeText(Utf8ToUtf16(font));
        text += std::u16string(1, kLineEnd) + FontNoticeLink(kLinkFindFont, n.serial, name, name) +
                u"  " + FontNoticeLink(kLinkSearchFont, n.serial, name, u"(web)");
      }
      return text + NoticeText(kTxtCorrespondingDocumentFragmentsCurrentlyDisplayed) +
             NoticeLink(kLinkFontHelp, n.serial, NoticeText(kTxtClickHereInformationInstallingFonts));
    }
    default:
      // Kinds without a wording of their own show their text as it is. It is taken as markup, so
      // whoever adds it must already have made inserted names safe.
      return Utf8ToUtf16(n.text);
  }
}

// Walks the list from the back to show the newest first. With a single entry, the line dismissing
// all and the indents are left out.
std::u16string TNotificationCenter::WindowMarkup() const {
  using namespace hb;
  std::u16string markup;
  const bool several = pending_.size() > 1;
  if (several) {
    markup += MakeLinkMarkup(kLinkDismissAll, NoticeText(kTxtDismissAllForNow));
    markup += kLineEnd;
    markup += kRule;
  }
  const bool checkAtStartup =
      (GetConfigMan().Options().general.flags & kFlagCheckUpdatesAtStartup) != 0;
  bool updateLineShown = false;
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
    const TNotification& n = *it;
    if (several) markup += kIndent1;
    if (!n.seen) markup += kBold;
    markup += u"\u25CF";
    if (!n.seen) markup += kBold;
    markup += u" ";
    // A new version's text is only the part inserted into the sentence KindText builds, so it goes
    // there even though it is not empty.
    markup += n.text.empty() || n.kind == kNotifyNewVersion ? KindText(n) : Utf8ToUtf16(n.text);
    // The startup check box belongs to kinds 0 to 2 and appears once, under the first of them in
    // the window, however many there are.
    if (n.kind <= kNotifyUpdateFailed && !updateLineShown) {
      updateLineShown = true;
      markup += std::u16string{kLineEnd, kLineEnd};
      markup += NoticeLink(kLinkToggleStartupCheck, n.serial,
                     std::u16string(1, checkAtStartup ? kChecked : kUnchecked));
      markup += u" " + NoticeText(kTxtAutomaticallyCheckUpdatesNewsStartup);
    }
    markup += std::u16string{kLineEnd, kLineEnd};
    markup += NoticeLink(kLinkDismiss, n.serial, NoticeText(kTxtDismissForNow));
    // Only what can be switched off gets this link: news by its key, other kinds by their optional
    // id. A new version or a failed update check has neither.
    if (n.kind == kNotifyNews || n.optionalId != 0) {
      const TUiText never = n.optionalId == kProofingMessage       ? kTxtNotSuggestInstallMissingProofing
                            : n.optionalId == kMissingFontsMessage ? kTxtNotReportMissingFonts
                                                                   : kTxtNotShowAgain;
      markup += u"    " + NoticeLink(kLinkNeverAgain, n.serial, NoticeText(never));
    }
    if (several) markup += kIndent1;
    markup += kLineEnd;
    markup += kRule;
  }
  return markup;
}

// Returning true makes the window rebuild itself, false makes it close. A serial that is no longer
// pending does nothing and keeps the window open, so that it shows the current list.
bool TNotificationCenter::ClickLink(std::int32_t id, std::uint32_t serial,
                                    const std::string& attached) {
  const TNotification* clicked = Find(serial);
  switch (id) {
    case kLinkDismissAll:
      // Clearing the list bypasses DismissNotification, so the fonts have to be remembered here
      // first.
      for (const TNotification& n : pending_) RememberDismissedFonts(n);
      pending_.clear();
      return false;
    case kLinkDismiss:
      DismissNotification(serial);
      return !pending_.empty();
    case kLinkNeverAgain: {
      if (clicked == nullptr) return true;
      // Copied because clicked points into pending_, and the removal below may destroy that entry.
      // For the same reason the key is stored before the notification is dismissed.
      const std::uint8_t optionalId = clicked->optionalId;
      if (optionalId == 0) {
        if (!clicked->key.empty()) suppressed_.push_back(clicked->key);
        DismissNotification(serial);
        SaveLists();
      } else {
        // Removes every pending notification with this optional id, not just the clicked one;
        // several languages without proofing would all go together.
        DismissWhere([optionalId](const TNotification& n) { return n.optionalId == optionalId; });
        OptionalAnswers().Remember(optionalId, optionalId == kProofingMessage ? 1 : 2);
      }
      UserInterface().MessageBox(UiText(kTxtOptionalMsgDisabled), TMsgKind::kInformation, kBtnOK);
      return !pending_.empty();
    }
    case kLinkToggleStartupCheck:
      GetConfigMan().Options().general.flags ^= kFlagCheckUpdatesAtStartup;
      return true;
    default:
      break;
  }
  if (clicked == nullptr) return true;
  // Holds a copy of the notification, since the list may change before the action runs. A later
  // click replaces an action that has not run yet.
  deferred_ = TDeferred{id, *clicked, attached};
  return false;
}

std::u16string TNotificationCenter::LinkHint(std::int32_t id, const std::string& attached) {
  if (id == kLinkFindFont)
    return Utf8ToUtf16(FormatUiText(kTxtShowDocumentFragmentsFormattedFont, attached));
  if (id == kLinkSearchFont) return Utf8ToUtf16(FormatUiText(kTxtSearchFontWeb, attached));
  return {};
}

void TNotificationCenter::WindowClosedUnanswered() {
  // Entries stay pending and merely lose their new mark. News keys are also stored, each once, so
  // that they are still known after a restart.
  for (TNotification& n : pending_) {
    n.seen = true;
    if (n.kind == kNotifyNews && !n.key.empty() &&
        std::find(dismissed_.begin(), dismissed_.end(), n.key) == dismissed_.end())
      dismissed_.push_back(n.key);
  }
  SaveLists();
  services_.stopBlinking.Call();
}

void TNotificationCenter::RunNotificationAction() {
  if (!deferred_) return;
  // Taken out and cleared before anything runs, so a call made while a message box is open, or
  // after the action threw, does not repeat it.
  const TDeferred action = std::move(*deferred_);
  deferred_.reset();
  const TNotification& n = action.notification;
  switch (action.id) {
    case kLinkCheckForUpdates:
      RequireLinkService(services_.checkForUpdates.Present(), action.id);
      services_.checkForUpdates.Call();
      break;
    case kLinkNewsDetails:
      // The address came from the downloaded file: only a secure one goes to
      // the browser.
      if (IsSecureAddress(n.address)) {
        OpenHyperlink(Utf8ToUtf16(n.address));
      } else {
        UserInterface().MessageBox(FormatUiText(kTxtAddressNotSecure, n.address),
                                   TMsgKind::kWarning, kBtnOK);
      }
      break;
    case kLinkFontHelp:
      RequireLinkService(services_.showHelpTopic.Present(), action.id);
      services_.showHelpTopic.Call(kFontHelpTopic);
      break;
    case kLinkBackupOptions:
      RequireLinkService(services_.runCommand.Present(), action.id);
      // The notification goes before the command starts. The update check, by contrast, leaves its
      // notification in the list.
      DismissNotification(n.serial);
      services_.runCommand.Call(kCmdBackupOptionsForNotice);
      break;
    case kLinkDownloadProofing:
      RequireLinkService(services_.downloadProofing.Present(), action.id);
      DismissNotification(n.serial);
      services_.downloadProofing.Call(n.item);
      break;
    case kLinkSoundScheme:
      RequireLinkService(services_.instanceCount.Present() && services_.installSoundScheme.Present() &&
                  services_.runCommand.Present(),
              action.id);
      // No answer counts as one instance. With 2 running, the user is told to close the others and
      // the notification stays, so the link can be tried again.
      if (services_.instanceCount.Call().value_or(1) > 1) {
        UserInterface().MessageBox(UiText(kTxtCloseOtherRunningInstances),
                                   TMsgKind::kInformation, kBtnOK);
        break;
      }
      DismissNotification(n.serial);
      // The sound settings open only after an installation that reported success; no answer counts
      // as failure.
      if (services_.installSoundScheme.Call().value_or(false))
        services_.runCommand.Call(kCmdSoundSettingsForNotice);
      break;
    case kLinkFindFont:
      RequireLinkService(services_.findFont.Present(), action.id);
      services_.findFont.Call(action.attached);
      break;
    case kLinkSearchFont: {
      const std::string address = FontSearchAddress(ProgramWebSearch(), action.attached);
      if (address.empty()) {
        UserInterface().MessageBox(UiText(kTxtNoWebSearch), TMsgKind::kInformation, kBtnOK);
      } else {
        OpenHyperlink(Utf8ToUtf16(address));
      }
      break;
    }
    default:
      break;
  }
  // Reached after each action that did not throw, including those that only showed a message.
  services_.refresh.Call();
}

// Replaces both lists with the stored ones. Each is kept as one text with a key per line, so a key
// must not contain a line break.
void TNotificationCenter::LoadLists() {
  const TGeneralOptions& general = GetConfigMan().Options().general;
  dismissed_ = SplitLines(general.notifications1);
  suppressed_ = SplitLines(general.notifications2);
}

void TNotificationCenter::SaveLists() const {
  TGeneralOptions& general = GetConfigMan().Options().general;
  general.notifications1 = JoinLines(dismissed_);
  general.notifications2 = JoinLines(suppressed_);
}

// Leaves the services and nextSerial_ alone, so a serial from before the reset cannot match a
// later notification. The lists saved in the settings are not touched either.
void TNotificationCenter::Reset() {
  queued_.clear();
  pending_.clear();
  notifiedKinds_ = 0;
  dismissed_.clear();
  suppressed_.clear();
  reportedFonts_.clear();
  seenFonts_.clear();
  dismissedFonts_.clear();
  deferred_.reset();
}

TNotificationCenter& Notifications() { return ProgramState().Part<TNotificationCenter>(); }

// Does not ask whether the kind was notified before, so each call adds a notification while the
// message is enabled.
void NotifyHyphenationUnsupported(std::int32_t language) {
  if (!OptionalAnswers().Enabled(NotificationOptionalId(kNotifyNoHyphenation))) return;
  Notifications().AddNotification(
      kNotifyNoHyphenation, Utf16ToUtf8(MarkupSafeText(Utf8ToUtf16(FormatUiText(
                                kTxtHyphenationLanguageUnsupported, GetLanguageName(language))))));
}

void AddIdleNotifications(TNotificationCenter& center, TNotificationSources& sources) {
  // A test copy skips only these two pieces of advice; refused files, fonts and proofing offers
  // are still handled.
  if (!sources.testCopy) {
    center.NotifyOnce(kNotifyBackupOff, NotificationOptionalId(kNotifyBackupOff),
                      sources.backupsOn);
    center.NotifyOnce(kNotifySoundScheme, NotificationOptionalId(kNotifySoundScheme),
                      sources.standardSoundScheme);
  }
  if (sources.deniedWrites && !sources.deniedWrites->empty()) {
    if (center.IsNotificationWanted(kNotifyDeniedAccess,
                                    NotificationOptionalId(kNotifyDeniedAccess))) {
      std::u16string files;
      for (const std::u16string& file : *sources.deniedWrites) {
        if (!files.empty()) files += hb::kLineEnd;
        files += MarkupSafeText(file);
      }
      center.AddNotification(kNotifyDeniedAccess,
                             FormatUiText(kTxtDeniedFullAccess, Utf16ToUtf8(files),
                                          Utf16ToUtf8(MarkupSafeText(sources.userDataFolder)),
                                          Utf16ToUtf8(MarkupSafeText(sources.programPath))));
    }
    // Cleared even when no notification was wanted, so files refused after the first notice are
    // dropped instead of piling up.
    sources.deniedWrites->clear();
  }
  // No value leaves the current font notification alone, while an empty list removes it. The list
  // is moved out of sources, which therefore must be filled anew for the next pass.
  if (sources.missingFonts) center.NoteMissingFonts(std::move(*sources.missingFonts));
  for (const std::int32_t language : sources.proofingOffers) {
    // Replaces an earlier offer for the same language, so there is at most one for each, while
    // offers for other languages stay.
    center.RemoveNotifications(kNotifyNoProofing, language);
    center.AddNotification(kNotifyNoProofing).item = language;
  }
}

}  // namespace qm
