// Downloading and installing spellchecker modules.
#include "language/SpellcheckerDownload.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>

#include "core/Files.h"
#include "core/HttpDownload.h"
#include "core/Languages.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/containers/ZipReader.h"
#include "core/settings/Settings.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "language/LanguageIds.h"
#include "language/SpellcheckManager.h"

namespace qm {
namespace {

// The optional message that asks before a module is downloaded.
constexpr int kAskDownloadMessage = 40;

struct TSpellcheckDownloadState {
  TSpellcheckDownloadServices services;
  bool running = false;
};

TSpellcheckDownloadState& DownloadState() {
  return ProgramState().Part<TSpellcheckDownloadState>();
}

// A module member is installed only under its own plain name.
bool IsPlainFileName(std::u16string_view name) {
  return !name.empty() && name != u"." && name != u".." &&
         name.find_first_of(u"/\\:") == std::u16string_view::npos;
}

void RemoveFileQuietly(const std::u16string& path) {
  std::error_code error;
  std::filesystem::remove(std::filesystem::path(Utf16ToUtf8(path)), error);
}

// Anything of that name, a link to nowhere included, is the user's.
bool FileIsThere(const std::u16string& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(std::filesystem::path(Utf16ToUtf8(path)), error);
  return status.type() != std::filesystem::file_type::not_found &&
         status.type() != std::filesystem::file_type::none;
}

// The status bar's progress while a module is received; nothing when an
// outer action shows its own progress already.
class TStatusDownloadProgress final : public IDownloadProgress {
 public:
  explicit TStatusDownloadProgress(std::string caption)
      : caption_(std::move(caption)), shown_(!UserInterface().ProgressRunning()) {}
  ~TStatusDownloadProgress() override {
    if (started_) UserInterface().ProgressEnd(succeeded);
  }
  void SetRange(std::int64_t /*minimum*/, std::int64_t maximum) override {
    if (!shown_) return;
    if (started_) UserInterface().ProgressEnd(false);
    UserInterface().ProgressStart(caption_, maximum);
    started_ = true;
  }
  void SetPosition(std::int64_t position) override {
    if (started_) UserInterface().ProgressStep(position);
  }
  bool succeeded = false;

 private:
  std::string caption_;
  bool shown_;
  bool started_ = false;
};

// Receives the module of a downloadable language into a new temporary
// file; its path, empty when the download failed (the file is gone then).
std::u16string ReceiveModule(std::u16string_view host, std::string_view module,
                             const std::string& languageName, bool automatic) {
  std::u16string temp = TempFileName(kTempPlain);
  if (temp.empty()) return {};
  TStatusDownloadProgress progress(FormatUiText(kTxtDownloadingSpellcheckerLanguage, languageName));
  const std::u16string path = u"download/spellcheck/" + Utf8ToUtf16(module) + u".zip";
  const bool received =
      DownloadFile(std::u16string(u"https"), host, path, temp, &progress,
                   kDownloadStatusProgress | (automatic ? kDownloadNoPrompts : 0u));
  progress.succeeded = received;
  if (!received) {
    RemoveFileQuietly(temp);
    return {};
  }
  return temp;
}

}  // namespace

std::u16string SpellcheckDownloadHost() {
  TSettingsStorage& settings = CurrentSettings();
  settings.OpenSection(kDownloadHostSection);
  std::u16string host = settings.ReadWideString(kDownloadHostSetting);
  const std::size_t first = host.find_first_not_of(u' ');
  host = first == std::u16string::npos
             ? std::u16string()
             : host.substr(first, host.find_last_not_of(u' ') - first + 1);
  if (StartsWithNoCase(host, u"https://")) host.erase(0, 8);
  while (!host.empty() && host.back() == u'/') host.pop_back();
  return host;
}

bool SpellcheckerDownloadable(std::int32_t language) {
  return !SpellcheckDownloadHost().empty() && DownloadableLanguageIndex(language) >= 0;
}

void SetSpellcheckDownloadServices(TSpellcheckDownloadServices services) {
  DownloadState().services = std::move(services);
}

TModuleInstall InstallSpellcheckModule(const std::u16string& archive,
                                       const std::u16string& folder) {
  TModuleInstall result;
  TUnpackedZip zip;
  if (const TFormatResult opened = zip.Open(archive); !opened) {
    result.failure = "The module is not a readable ZIP archive";
    return result;
  }
  // A name the reader refused would have left the folder; one with a folder
  // part would land somewhere the spellcheckers never look. Either way the
  // module is not what it claims to be, so none of it is installed.
  const bool pathsInside = std::any_of(zip.Members().begin(), zip.Members().end(),
                                       [](const auto& member) { return !IsPlainFileName(member.name); });
  if (zip.RefusedNames() > 0 || pathsInside) {
    result.failure = "The module holds a member that is not a plain file name";
    return result;
  }
  if (zip.Count() == 0) {
    result.failure = "The module holds no files";
    return result;
  }
  ForceFolders(folder);
  for (const TUnpackedZip::TMember& member : zip.Members()) {
    const std::u16string target = folder + member.name;
    if (FileIsThere(target)) {
      result.kept.push_back(target);
      continue;
    }
    if (const TFormatResult extracted = zip.ExtractEntry(member, target); !extracted) {
      for (const std::u16string& added : result.added) RemoveFileQuietly(added);
      result.added.clear();
      result.kept.clear();
      result.failure = "\"" + Utf16ToUtf8(member.name) + "\" could not be extracted";
      return result;
    }
    result.added.push_back(target);
  }
  result.installed = true;
  return result;
}

namespace {

enum class TOfferOutcome { kInstalled, kNotInstalled, kStop };

// Offers one language's module (asking first unless `automatic`) and
// installs it. An automatic download stops at its first failure.
TOfferOutcome OfferOneSpellchecker(std::int32_t language, bool automatic) {
  IUserInterface& ui = UserInterface();
  TSpellcheckManager& manager = GetSpellcheckManager();
  const std::u16string host = SpellcheckDownloadHost();
  const TOfferOutcome failed = automatic ? TOfferOutcome::kStop : TOfferOutcome::kNotInstalled;
  const int index = DownloadableLanguageIndex(language);
  if (index < 0) return TOfferOutcome::kNotInstalled;
  const std::string languageName = GetLanguageName(language);
  // No site, or one that would be reached without encryption: the module
  // cannot be had, and the user is told so rather than offered it.
  if (host.empty() || StartsWithNoCase(host, u"http:")) {
    ui.MessageBox(FormatUiText(kTxtNoSpellcheckerInstalledLanguage, languageName),
                  TMsgKind::kWarning, kBtnOK);
    return failed;
  }
  if (!automatic && ui.OptionalMessage(kAskDownloadMessage,
                                       FormatUiText(kTxtAskDownloadProofingModule, languageName),
                                       TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes)
    return TOfferOutcome::kNotInstalled;
  const std::string_view module = kDownloadableLanguages[static_cast<std::size_t>(index)].module;
  const std::u16string archive = ReceiveModule(host, module, languageName, automatic);
  std::string failure;
  TModuleInstall install;
  if (archive.empty()) {
    // Asked, the download service has offered a retry already; an
    // automatic download asked nothing and says so now.
    if (automatic) failure = "The download failed";
  } else {
    install = InstallSpellcheckModule(archive, manager.Folder());
    RemoveFileQuietly(archive);
    failure = install.failure;
  }
  if (!install.installed) {
    if (!failure.empty()) {
      ui.MessageBox(
          FormatUiText(kTxtProofingModuleUnavailable, languageName) + "\r\r" + failure + ".",
          TMsgKind::kError, kBtnOK);
    }
    return failed;
  }
  // The spellcheckers in use stay (with what this run taught them); the
  // new settings files join them.
  manager.LoadSpellcheckers();
  manager.InvalidateMarks();
  if (DownloadState().services.relayoutAllDocs) DownloadState().services.relayoutAllDocs();
  return TOfferOutcome::kInstalled;
}

// One download at a time; the offers of a running one wait.
template <typename TWork>
bool WhileNoDownloadRuns(TWork work) {
  TSpellcheckDownloadState& state = DownloadState();
  if (state.running) return false;
  state.running = true;
  struct TClearRunning {
    TSpellcheckDownloadState& state;
    ~TClearRunning() { state.running = false; }
  } clearRunning{state};
  return work();
}

}  // namespace

bool DownloadSpellchecker(bool automatic) {
  return WhileNoDownloadRuns([automatic] {
    TSpellcheckManager& manager = GetSpellcheckManager();
    while (const std::int32_t language = manager.TakeMissingLanguageToOffer()) {
      const TOfferOutcome outcome = OfferOneSpellchecker(language, automatic);
      if (outcome == TOfferOutcome::kInstalled) return true;
      if (outcome == TOfferOutcome::kStop) return false;
    }
    return false;
  });
}

bool DownloadSpellcheckerNow(std::int32_t language) {
  const std::int32_t normalized = NormalizeLangId(language);
  GetSpellcheckManager().ForgetMissingLanguage(normalized);
  return WhileNoDownloadRuns(
      [normalized] { return OfferOneSpellchecker(normalized, true) == TOfferOutcome::kInstalled; });
}

std::vector<std::int32_t> TakeSpellcheckerOffers() {
  std::vector<std::int32_t> offers;
  TSpellcheckManager& manager = GetSpellcheckManager();
  if (!SpellcheckerOfferWaiting()) return offers;
  while (const std::int32_t language = manager.TakeMissingLanguageToOffer()) {
    if (SpellcheckerDownloadable(language)) offers.push_back(language);
  }
  return offers;
}

bool SpellcheckerOfferWaiting() {
  const std::span<const std::int32_t> languages = GetSpellcheckManager().LanguagesToOffer();
  return std::any_of(languages.begin(), languages.end(), SpellcheckerDownloadable);
}

void OfferSpellcheckerDownload(std::int32_t language) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  const std::int32_t normalized = NormalizeLangId(language);
  manager.ForgetMissingLanguage(normalized);
  manager.NoteMissingLanguage(normalized);
  DownloadSpellchecker(false);
}

}  // namespace qm
