// Sound settings, schemes, the sound manager and PlaySoundEvent.
#include "core/Sounds.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "core/Environment.h"
#include "core/Files.h"
#include "core/HttpDownload.h"
#include "core/ShellHelpers.h"
#include "core/SoundEvents.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/WaveStream.h"
#include "core/settings/Settings.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// At most this many sounds play at once, beside those always played.
constexpr int kMaxVoices = 6;
// Step by which InflateSound grows its output; each pass of its loop decodes at most this many
// bytes.
constexpr int kInflateBlock = 16384;
constexpr std::u16string_view kStandardSchemeName = u"Standard.qsn";
constexpr std::u16string_view kStandardSchemePath = u"download/sounds/Standard.qsn";

// A count rather than a flag, so suspensions can nest: PlayEvent stays silent until each
// SuspendSounds has had its ResumeSounds.
std::atomic<int> gSuspended{0};
std::unique_ptr<TSoundManager> gManager;

// A function-local static is built on first use, so the services can be set or read during
// start-up whatever the order of static initialisation.
TSoundServices& Services() {
  static TSoundServices services;
  return services;
}

// Feedback that matters more than the count of sounds: never limited, never
// counted.
bool AlwaysPlayed(std::int32_t event) {
  switch (event) {
    case kSoundEventNotification:
    case kSoundEventAutoSave:
    case kSoundEventMisspelled:
    case kSoundEventWordCompletion:
    case kSoundEventAutoCorrect:
    case kSoundEventEndOfLine:
      return true;
    default:
      return false;
  }
}

std::string TypewriterName(int set, const char* part) {
  char name[32];
  std::snprintf(name, sizeof name, "TW_%d_%s", set, part);
  return name;
}

// Keys count from 1 and are padded to two digits: set 1, key 7 gives "TW_1_KEY_07", key 12 gives
// "TW_1_KEY_12". Read and PlayEvent both look samples up by this exact form, so a change here must
// match the names in the scheme files.
std::string TypewriterKeyName(int set, int key) {
  char name[32];
  std::snprintf(name, sizeof name, "TW_%d_KEY_%.2d", set, key);
  return name;
}

// Folds ASCII letters only; the casts keep bytes above 127 from turning negative. When one name is
// the start of the other, the shorter sorts first. Read sorts with this order and FindByName
// searches with it, so both must keep using the same function.
int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = AsciiLower(static_cast<unsigned char>(a[i]));
    const char16_t y = AsciiLower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Inflates as much of the stream as is sound; a stream that would grow
// beyond the cap gives nothing.
std::string InflateSound(std::string_view stream) {
  // Zeroed fields make zlib use its own allocator and start without input.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(stream.size(), UINT32_MAX));
  std::string out;
  for (;;) {
    const std::size_t at = out.size();
    // Tested before each growth, so a small stream that expands without end cannot use up memory.
    if (at >= limits::kMaxSoundBytes) {
      out.clear();
      break;
    }
    out.resize(at + kInflateBlock);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
    z.avail_out = kInflateBlock;
    const int result = inflate(&z, Z_NO_FLUSH);
    // Cuts off the part of the block that was not filled: with 16384 bytes already there and 6384
    // of the new block unused, 26384 remain.
    out.resize(at + kInflateBlock - z.avail_out);
    // Any result but Z_OK ends the loop, the normal end of the stream as well as damaged or
    // cut-off data; the bytes decoded so far are kept.
    if (result != Z_OK || out.size() == at) break;
  }
  inflateEnd(&z);
  return out;
}

// A site without "://" counts as https. A scheme that is given is compared in lower case, so
// "HTTPS" passes and "http" is refused before any transfer starts.
bool DownloadScheme(std::u16string_view site, const std::u16string& target) {
  std::u16string scheme = u"https";
  std::u16string_view host = site;
  if (const std::size_t colon = site.find(u"://"); colon != std::u16string_view::npos) {
    scheme = AsciiLowered(site.substr(0, colon));
    host = site.substr(colon + 3);
  }
  // The scheme file is played from: it must come from the site it claims.
  if (scheme != u"https") return false;
  IDownloadProgress* progress = Services().progressControl.Call().value_or(nullptr);
  return DownloadFile(std::u16string(u"https"), host, kStandardSchemePath, target, progress,
                      kDownloadPassed | kDownloadStatusProgress);
}

bool CopyShippedScheme(const std::u16string& target) {
  const std::u16string folder = ProgramFolder();
  if (folder.empty()) return false;
  const std::string shipped = Utf16ToUtf8(WithBackslash(folder)) + Utf16ToUtf8(kStandardSchemeName);
  std::string bytes;
  // Both file routines return a value that tests true on failure, hence the plain test here and
  // the negation on the write below.
  if (!platform::PathExists(shipped) ||
      platform::ReadWholeFile(shipped, limits::kMaxSoundSchemeBytes, bytes))
    return false;
  return !platform::WriteFileAtomically(Utf16ToUtf8(target), bytes);
}

// Ties a sound-server voice to the TPlayingSound interface, so the manager can hold voices without
// knowing which output made them. It owns its samples.
class TServerSound final : public TPlayingSound {
 public:
  TServerSound(const platform::TPcmFormat& format, std::string samples, double gain,
               std::int32_t event)
      : voice_(format, std::move(samples), gain, "event " + std::to_string(event)) {}
  bool Playing() const override { return voice_.Playing(); }
  void Stop() override { voice_.Stop(); }
  void WaitUntilFinished() override { voice_.WaitUntilFinished(); }

 private:
  platform::TSoundVoice voice_;
};

}  // namespace

// ---- Settings ----

void TSoundSettings::Load() {
  *this = TSoundSettings{};
  // The members were reset just before, so loading again replaces the two lists instead of adding
  // to them.
  TSettingsStorage& store = CurrentSettings();
  store.PushSectionPrefix("Sounds\\");
  store.OpenSection("General Settings");
  schemeFile = store.ReadPath("SoundScheme");
  // Save leaves out a volume of 8, so this default and the test there must change together.
  volume = store.ReadInteger("Volume", 1, 10, 8);
  typewriterSet = store.ReadIntegerDef("TW", 0);
  store.OpenSection("Disabled Events");
  // The list is stored under "0", "1", "2" and so on, and ends at the first number that is missing
  // or negative: with 0, 1 and 3 stored, 3 is not read.
  for (int i = 0;; ++i) {
    const std::int32_t event = store.ReadIntegerDef(std::to_string(i), -1);
    if (event < 0) break;
    disabledEvents.push_back(event);
  }
  store.OpenSection("Overrides");
  for (int i = 0;; ++i) {
    const std::int32_t event = store.ReadIntegerDef(std::to_string(i), -1);
    if (event < 0) break;
    std::u16string path = store.ReadPath("Wav" + std::to_string(i));
    // An entry with an empty path is dropped, but reading goes on with the next number.
    if (!path.empty()) overrides.emplace_back(std::move(path), event);
  }
  store.PopSectionPrefix();
}

void TSoundSettings::Save(TSettingsStorage& store) const {
  store.PushSectionPrefix("Sounds\\");
  store.OpenSection("General Settings");
  if (!schemeFile.empty()) store.WritePath("SoundScheme", schemeFile);
  if (volume != 8) store.WriteInteger("Volume", volume);
  // Sets 0 and 1 need no entry: a missing one loads as 0, and PlayEvent raises 0 to 1.
  if (typewriterSet > 1) store.WriteInteger("TW", typewriterSet);
  store.OpenSection("Disabled Events");
  // Numbered from 0 without gaps, since Load stops at the first gap.
  for (std::size_t i = 0; i < disabledEvents.size(); ++i)
    store.WriteInteger(std::to_string(i), disabledEvents[i]);
  store.OpenSection("Overrides");
  for (std::size_t i = 0; i < overrides.size(); ++i) {
    store.WriteInteger(std::to_string(i), overrides[i].second);
    store.WritePath("Wav" + std::to_string(i), overrides[i].first);
  }
  store.PopSectionPrefix();
}

std::u16string TSoundSettings::GetOverride(std::int32_t event) const {
  // Related events share one override: a double click uses the mouse click's, and ids 12000 to
  // 12450 use the default key's. That range includes kSoundEventBreak (12400), while
  // kSoundEventEndOfLine (12500) keeps its own. The first matching entry wins.
  if (event == kSoundEventDoubleClick) event = kSoundEventMouseClick;
  if (event >= kSoundEventDefaultKey && event <= kSoundEventLastKey) event = kSoundEventDefaultKey;
  for (const auto& [path, id] : overrides) {
    if (id == event) return path;
  }
  return {};
}

// Compares the exact id, without the grouping GetOverride does: disabling 12000 leaves 12400
// enabled.
bool TSoundSettings::Disabled(std::int32_t event) const {
  return std::find(disabledEvents.begin(), disabledEvents.end(), event) != disabledEvents.end();
}

std::int32_t VolumeCentibels(std::int32_t volume) {
  // The clamp keeps the argument of the logarithm above zero. Volume 10 gives 0, volume 5 gives
  // log10(0.5) * 2000, cut to -602, and volume 1 about -2000.
  volume = std::clamp(volume, 1, 10);
  return static_cast<std::int32_t>(std::log10((volume - 10) * 0.1L + 1) * 2000);
}

// ---- Schemes ----

const std::string& TSoundSample::GetData() {
  if (!inflated_) {
    // Set before inflating, so a sound that cannot be decoded is tried once and stays empty.
    // Decoding waits for the first use, which keeps loading a scheme cheap.
    inflated_ = true;
    if (hasWave_) image_ = InflateSound(wave_.Data());
  }
  return image_;
}

TSoundScheme::TSoundScheme(const std::u16string& fileName) {
  // No file name means a valid scheme without sounds, not a failure, so LoadScheme accepts it as
  // loaded.
  if (fileName.empty()) {
    loaded_ = true;
    return;
  }
  if (plugin_.Open(ResolveSoundSchemePath(fileName), kSoundSchemeSignature)) Read();
}

std::unique_ptr<TSoundScheme> TSoundScheme::FromMemory(std::string_view bytes) {
  std::unique_ptr<TSoundScheme> scheme(new TSoundScheme());
  // Cleared so that only a completed Read marks the scheme as loaded. The result is never null;
  // callers have to ask Loaded().
  scheme->loaded_ = false;
  if (scheme->plugin_.OpenMemory(bytes, kSoundSchemeSignature)) scheme->Read();
  return scheme;
}

void TSoundScheme::Read() {
  for (const TDPElement& element : plugin_.Elements().Elements()) {
    if (element.name != "SOUND") continue;
    TDPElementList nested;
    // One damaged sound rejects the whole scheme: both lists are emptied together, as byName_
    // points into samples_, and loaded_ stays unset.
    if (!nested.List(plugin_, element.dataStart, element.dataEnd)) {
      samples_.clear();
      byName_.clear();
      return;
    }
    auto sample = std::make_unique<TSoundSample>();
    sample->name = nested.ReadString("EVENT");
    // A name that is not in the event table gets -1; such a sample can still be reached through
    // FindByName.
    sample->event = EventIdByName(sample->name);
    if (const TDPElement* wave = nested.Find("WAVE")) {
      sample->wave_ = *wave;
      sample->hasWave_ = true;
    } else {
      // Without a wave the event's id is taken back, so HasEvent does not report a sound that has
      // no data.
      sample->event = -1;
    }
    // The raw pointer stays valid while samples_ grows, because the vector moves only the owning
    // pointers, not the samples.
    byName_.push_back(sample.get());
    samples_.push_back(std::move(sample));
  }
  // Must come before the typewriter count below, whose FindByName is a binary search. Being
  // stable, it leaves equal names in file order.
  std::stable_sort(byName_.begin(), byName_.end(),
                   [](const TSoundSample* a, const TSoundSample* b) {
                     return CompareNoCase(a->name, b->name) < 0;
                   });
  // Sets and keys are counted up to the first gap. A set exists only if it has key 01; with keys
  // 01, 02, 03 and 05 it counts 3 keys. The limit of 255 fits the byte that stores the count.
  for (int set = 1; set <= 9 && FindByName(TypewriterKeyName(set, 1)); ++set) {
    int keys = 1;
    while (keys < 255 && FindByName(TypewriterKeyName(set, keys + 1))) ++keys;
    keys_[set - 1] = static_cast<std::uint8_t>(keys);
    typewriterSets_ = set;
  }
  loaded_ = true;
}

bool TSoundScheme::HasEvent(std::int32_t event) const {
  return loaded_ && std::any_of(samples_.begin(), samples_.end(),
                                [event](const auto& sample) { return sample->event == event; });
}

const std::string* TSoundScheme::GetEventData(std::int32_t event) {
  // Searches from the back, so the last of several samples for an event is played. Null means no
  // sample; a sample that could not be decoded gives an empty string instead.
  for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
    if ((*it)->event == event) return &(*it)->GetData();
  }
  return nullptr;
}

TSoundSample* TSoundScheme::FindByName(std::string_view name) {
  // Finds the first sample in file order when names differ only in letter case or not at all.
  const auto found = std::lower_bound(byName_.begin(), byName_.end(), name,
                                      [](const TSoundSample* sample, std::string_view key) {
                                        return CompareNoCase(sample->name, key) < 0;
                                      });
  return found != byName_.end() && CompareNoCase((*found)->name, name) == 0 ? *found : nullptr;
}

// ---- Playing ----

std::unique_ptr<TPlayingSound> TSoundOutput::Start(const platform::TPcmFormat& format,
                                                   std::string samples, double gain,
                                                   std::int32_t event) {
  return std::make_unique<TServerSound>(format, std::move(samples), gain, event);
}

bool TSoundOutput::CanPlay() const { return platform::SoundServerReachable(); }

void SetSoundServices(TSoundServices services) { Services() = std::move(services); }
const TSoundServices& SoundServices() { return Services(); }

TSoundManager::TSoundManager(std::unique_ptr<TSoundOutput> output)
    : output_(output ? std::move(output) : std::make_unique<TSoundOutput>()) {
  // Only the settings are read here; the scheme is loaded by the first PlayEvent or HasSound that
  // needs it.
  settings_.Load();
}

TSoundManager::~TSoundManager() {
  // Makes PlayWave wait for the exit sound, which would otherwise be cut off when the voices are
  // cleared below. The scheme must still be there at that point, so it is closed last.
  asynchronous_ = false;
  PlayEvent(kSoundEventExit);
  voices_.clear();
  CloseScheme();
}

void TSoundManager::LoadScheme() {
  CloseScheme();
  // PlayEvent returns early while the count is above zero, so no event can reach the manager while
  // it has no scheme.
  SuspendSounds();
  scheme_ = std::make_unique<TSoundScheme>(settings_.schemeFile);
  if (!scheme_->Loaded()) {
    // An unreadable scheme is forgotten in the settings too and replaced by an empty one, so
    // scheme_ is not null for the code that follows a load.
    settings_.schemeFile.clear();
    scheme_ = std::make_unique<TSoundScheme>();
  }
  ResumeSounds();
  schemeLoaded_ = true;
}

void TSoundManager::CloseScheme() {
  if (!schemeLoaded_) return;
  voices_.clear();
  scheme_.reset();
  schemeLoaded_ = false;
}

bool TSoundManager::PlayEvent(std::int32_t event) {
  // Event 0 means no sound. These tests come first, so a silent event does not cause the scheme to
  // be loaded.
  if (event == 0 || gSuspended > 0 || settings_.Disabled(event)) return false;
  if (!schemeLoaded_) LoadScheme();
  // An override takes the event over completely: when its file cannot be played, the scheme's
  // sound is not tried.
  if (const std::u16string file = settings_.GetOverride(event); !file.empty()) {
    PlayWave(file, {}, event);
    return false;
  }
  const std::string* image = nullptr;
  // Limits the chosen set to those the scheme has: 3 with two sets gives 2, 0 gives 1, and a
  // scheme without typewriter sounds gives 0, which skips this part.
  const int set = std::min(std::max(settings_.typewriterSet, 1), scheme_->TypewriterSets());
  if (set > 0) {
    std::string name;
    if (event == kSoundEventDefaultKey) {
      name = TypewriterName(set, "SPACE");
      // The space has its own sample if the scheme supplies one. Other characters pick a key by
      // remainder, so a character keeps its sound: with 5 keys, 97 % 5 + 1 gives key 3. Read
      // counts at least one key for each set, so the divisor is not zero.
      if (lastKeyCharacter != 32 || !scheme_->FindByName(name))
        name = TypewriterKeyName(
            set, static_cast<int>(lastKeyCharacter % scheme_->TypewriterKeys(set)) + 1);
    } else if (event == kSoundEventBreak) {
      name = TypewriterName(set, "RET");
    } else if (event == kSoundEventEndOfLine) {
      name = TypewriterName(set, "BELL");
    }
    if (TSoundSample* sample = name.empty() ? nullptr : scheme_->FindByName(name))
      image = &sample->GetData();
  }
  // Reached without an image when the event has no typewriter sound or the set lacks that sample;
  // the event's ordinary sound then serves.
  if (!image) image = scheme_->GetEventData(event);
  if (image) return PlayWave({}, *image, event);
  // The desktop's message sounds stand in for the scheme's.
  if (event == kSoundEventNotification || event == kSoundEventWarning + 2) {
    Services().systemSound.Call(0x40);
  } else if (event == kSoundEventWarning) {
    Services().systemSound.Call(0x30);
  } else if (event == kSoundEventWarning + 1) {
    Services().systemSound.Call(0x10);
  } else if (event == kSoundEventConfirmation) {
    Services().systemSound.Call(0x20);
  }
  // Desktop sounds do not enter voices_, so they neither count towards the limit nor stop with
  // StopAllSounds.
  return false;
}

void TSoundManager::PruneVoices() {
  // Runs only when the next sound is about to play, so finished voices can linger in the list;
  // that is why the queries also ask Playing().
  std::erase_if(voices_, [](const auto& voice) { return !voice.first->Playing(); });
}

bool TSoundManager::VoiceOfEventPlays(std::int32_t event) const {
  return std::any_of(voices_.begin(), voices_.end(), [event](const auto& voice) {
    return voice.second == event && voice.first->Playing();
  });
}

bool TSoundManager::PlayWave(const std::u16string& file, std::string_view image,
                             std::int32_t event) {
  // Declared at function level because `image` becomes a view of it and is still read when the
  // wave is parsed.
  std::string fileBytes;
  if (!file.empty()) {
    if (platform::ReadWholeFile(Utf16ToUtf8(file), limits::kMaxSoundBytes, fileBytes)) return false;
    image = fileBytes;
  }
  // Has to precede the count below, which takes each listed voice as playing.
  PruneVoices();
  // Counts as success, as the event is already being heard. The mark stays set here and is cleared
  // once a sound is handed to the output.
  if (noRestartEvent_ != 0 && noRestartEvent_ == event && VoiceOfEventPlays(event)) return true;
  // With six ordinary voices playing, a seventh is refused, while an AlwaysPlayed event still
  // starts and takes no slot.
  if (!AlwaysPlayed(event) && std::count_if(voices_.begin(), voices_.end(), [](const auto& voice) {
                                return !AlwaysPlayed(voice.second);
                              }) >= kMaxVoices)
    return false;
  TWaveStream wave;
  if (!wave.Parse(image)) return false;
  const std::optional<platform::TPcmFormat> format = wave.PcmFormat();
  if (!format) return false;
  // Turns hundredths of a decibel into a linear factor: volume 10 gives 1.0, volume 5 gives -602
  // and so about 0.5.
  const double gain = std::pow(10.0, VolumeCentibels(settings_.volume) / 2000.0);
  std::unique_ptr<TPlayingSound> voice =
      output_->Start(*format, std::string(wave.Data()), gain, event);
  noRestartEvent_ = 0;
  if (!voice) return false;
  // While the manager ends, a sound is heard to its end before it goes on.
  if (!asynchronous_) {
    // The finished voice is not put in the list; it ends with this call.
    voice->WaitUntilFinished();
    return true;
  }
  voices_.emplace_back(std::move(voice), event);
  return true;
}

bool TSoundManager::HasSound(std::int32_t event, bool any) {
  if (!schemeLoaded_) LoadScheme();
  if (any) return true;
  // Same precedence as PlayEvent: disabled beats an override, an override beats the scheme.
  // Typewriter samples and desktop sounds are not considered.
  if (settings_.Disabled(event)) return false;
  if (!settings_.GetOverride(event).empty()) return true;
  return scheme_->HasEvent(event);
}

bool TSoundManager::TypingSoundsEnabled() const {
  return !settings_.Disabled(kSoundEventDefaultKey);
}

bool TSoundManager::AnySoundPlaying() const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [](const auto& voice) { return voice.first->Playing(); });
}

void TSoundManager::StopAllSounds() {
  for (auto& voice : voices_) voice.first->Stop();
  voices_.clear();
}

TSoundManager* SoundManager() { return gManager.get(); }

void SetSoundManager(std::unique_ptr<TSoundManager> manager) {
  // The old manager plays its last sound while it is still the process's.
  std::unique_ptr<TSoundManager> old = std::move(gManager);
  old.reset();
  gManager = std::move(manager);
}

void PlaySoundEvent(std::int32_t event, bool keyRepeating) {
  TSoundManager* manager = SoundManager();
  if (!manager) return;
  // The mark must be set before PlayEvent, as PlayWave reads it there. While a key is held down,
  // the sound already playing runs on instead of piling up a new voice with each repeat.
  if (event == kSoundEventAutoSave) {
    manager->SetNoRestartEvent(event);
  } else if (keyRepeating && (event == kSoundEventDelete || event == kSoundEventCopy ||
                              event == kSoundEventPaste || event == kSoundEventBreak)) {
    manager->SetNoRestartEvent(event);
  }
  manager->PlayEvent(event);
}

// Stops new events only; sounds already playing go on. Each call needs its ResumeSounds, or the
// program stays silent.
void SuspendSounds() { ++gSuspended; }
void ResumeSounds() { --gSuspended; }

bool StandardSoundSchemeInUse() {
  TSoundManager* manager = SoundManager();
  if (manager == nullptr) return false;
  const std::u16string& scheme = manager->Settings().schemeFile;
  const std::size_t slash = scheme.find_last_of(u'/');
  const std::u16string_view name =
      std::u16string_view(scheme).substr(slash == std::u16string::npos ? 0 : slash + 1);
  // Equal length plus a matching beginning makes this a whole-name comparison without regard to
  // letter case: "sounds/standard.QSN" matches.
  return name.size() == kStandardSchemeName.size() && StartsWithNoCase(name, kStandardSchemeName);
}

std::int64_t SoundSchemeFileSize() {
  TSoundManager* manager = SoundManager();
  if (manager == nullptr || manager->Settings().schemeFile.empty()) return 0;
  return FileSizeByName(ResolveSoundSchemePath(manager->Settings().schemeFile));
}

// False covers more than failure: without `force` it also means the file was already there or the
// user did not choose Yes.
bool InstallStandardSoundScheme(bool force, std::u16string_view site) {
  const std::u16string target = DataFilePath(kStandardSchemeName);
  if (!force) {
    if (platform::PathExists(Utf16ToUtf8(target))) return false;
    if (UserInterface().MessageBox(UiText(kTxtAskDownloadSoundScheme), TMsgKind::kConfirmation,
                                   kBtnYes | kBtnNo) != kResultYes)
      return false;
  }
  Services().showProgress.Call(UiText(kTxtDownloadingSoundScheme));
  // The copy in the program folder is tried first; the network is used only when that fails.
  const bool installed = CopyShippedScheme(target) || DownloadScheme(site, target);
  // Comes before the result is checked, so the progress display goes away after a failure too.
  Services().hideProgress.Call();
  if (!installed) return false;
  if (TSoundManager* manager = SoundManager()) {
    // Changes the settings in memory only. Clearing the disabled events lets the new scheme be
    // heard in full, and LoadScheme cuts off whatever is still playing from the old one.
    manager->Settings().schemeFile = std::u16string(kStandardSchemeName);
    manager->Settings().disabledEvents.clear();
    manager->LoadScheme();
  }
  return true;
}

}  // namespace qm
