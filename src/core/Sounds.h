// Sounds: the user's sound settings, sound schemes (".qsn" data plugins of
// compressed WAV images, one per event, and sets of typewriter keys), the
// sound manager that chooses what an event plays, and the one routine every
// part of the program asks for a sound with, PlaySoundEvent.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/OptionalService.h"
#include "core/containers/DataPlugin.h"
#include "platform/base/SoundOutput.h"

namespace qm {

class TSettingsStorage;
class IDownloadProgress;

struct TSoundSettings {
  std::u16string schemeFile;  // a path or a bare name; empty: no scheme
  std::int32_t volume = 8;    // 1..10
  std::vector<std::int32_t> disabledEvents;
  std::vector<std::pair<std::u16string, std::int32_t>> overrides;  // WAV file, event
  std::int32_t typewriterSet = 0;  // 0: none stored (the first set plays)

  // From the current settings store's "Sounds\" sections.
  void Load();
  void Save(TSettingsStorage& store) const;
  // The override file of the event; double clicks use the click's entry and
  // every typing event the default key's.
  std::u16string GetOverride(std::int32_t event) const;
  bool Disabled(std::int32_t event) const;
};

// The sound level of a volume step in hundredths of a decibel: 10 is full,
// 1 is 20 dB below.
std::int32_t VolumeCentibels(std::int32_t volume);

class TSoundSample {
 public:
  std::string name;
  std::int32_t event = -1;  // -1: a name outside the table, or no WAVE part
  // The WAV image, inflated on first use and kept; empty when the element
  // holds none or it would inflate beyond the cap on sounds.
  const std::string& GetData();

 private:
  friend class TSoundScheme;
  TDPElement wave_;
  bool hasWave_ = false;
  bool inflated_ = false;
  std::string image_;
};

class TSoundScheme {
 public:
  // The empty scheme: loaded, without samples.
  TSoundScheme() : loaded_(true) {}
  // Opens the scheme file (a bare name is looked for in the user data
  // folder); not loaded when it cannot be read.
  explicit TSoundScheme(const std::u16string& fileName);
  // The same over bytes in memory, which must outlive the scheme.
  static std::unique_ptr<TSoundScheme> FromMemory(std::string_view bytes);

  bool Loaded() const { return loaded_; }
  bool HasEvent(std::int32_t event) const;
  // The image of the last sample of the event; null when there is none.
  const std::string* GetEventData(std::int32_t event);
  // The sample of that name, case ignored; null when there is none.
  TSoundSample* FindByName(std::string_view name);
  const std::vector<std::unique_ptr<TSoundSample>>& Samples() const { return samples_; }
  int TypewriterSets() const { return typewriterSets_; }
  int TypewriterKeys(int set) const { return set >= 1 && set <= 9 ? keys_[set - 1] : 0; }

 private:
  TSoundScheme(const TSoundScheme&) = delete;
  void Read();

  TDataPlugin plugin_;
  std::vector<std::unique_ptr<TSoundSample>> samples_;
  std::vector<TSoundSample*> byName_;
  int typewriterSets_ = 0;
  std::uint8_t keys_[9] = {};
  bool loaded_ = false;
};

// One sound being played; the sound server's voice, or a test's.
class TPlayingSound {
 public:
  virtual ~TPlayingSound() = default;
  virtual bool Playing() const = 0;
  virtual void Stop() = 0;
  virtual void WaitUntilFinished() = 0;
};

// Starts sounds; the sound server's unless a test installs another.
class TSoundOutput {
 public:
  virtual ~TSoundOutput() = default;
  virtual std::unique_ptr<TPlayingSound> Start(const platform::TPcmFormat& format,
                                               std::string samples, double gain,
                                               std::int32_t event);
  // Whether started sounds are heard: a sound server is there.
  virtual bool CanPlay() const;
};

// What the sounds need of the program around them.
struct TSoundServices {
  // The desktop's message sound of a message-box icon (0x10 error, 0x20
  // question, 0x30 warning, 0x40 information). Unset: silence.
  TOptionalService<void(int icon)> systemSound;
  // The main window's progress while the standard scheme downloads. Unset:
  // none shown.
  TOptionalService<void(const std::string& text)> showProgress;
  TOptionalService<void()> hideProgress;
  TOptionalService<IDownloadProgress*()> progressControl;
};
void SetSoundServices(TSoundServices services);
const TSoundServices& SoundServices();

class TSoundManager {
 public:
  // Reads the settings from the current store; the scheme is loaded on the
  // first event.
  explicit TSoundManager(std::unique_ptr<TSoundOutput> output = nullptr);
  // Plays EXIT to its end, then stops every sound.
  ~TSoundManager();
  TSoundManager(const TSoundManager&) = delete;
  TSoundManager& operator=(const TSoundManager&) = delete;

  TSoundSettings& Settings() { return settings_; }
  TSoundScheme* Scheme() { return scheme_.get(); }

  void LoadScheme();
  void CloseScheme();
  // True only when a scheme sound was started.
  bool PlayEvent(std::int32_t event);
  // A WAV file (when `file` is not empty) or image; true when a sound was
  // started, or is still playing for an event that must not restart.
  bool PlayWave(const std::u16string& file, std::string_view image, std::int32_t event);
  bool HasSound(std::int32_t event, bool any);
  bool TypingSoundsEnabled() const;
  bool AnySoundPlaying() const;
  void StopAllSounds();
  // Sounds are heard at all (a sound server is there).
  bool CanPlay() const { return output_->CanPlay(); }
  // Events whose sound plays on while it plays, not started again.
  void SetNoRestartEvent(std::int32_t event) { noRestartEvent_ = event; }

  // The character typed last; the typewriter's key sound follows it.
  std::uint32_t lastKeyCharacter = 0;

 private:
  void PruneVoices();
  bool VoiceOfEventPlays(std::int32_t event) const;

  std::unique_ptr<TSoundOutput> output_;
  TSoundSettings settings_;
  std::unique_ptr<TSoundScheme> scheme_;
  bool schemeLoaded_ = false;
  bool asynchronous_ = true;
  std::int32_t noRestartEvent_ = 0;
  std::vector<std::pair<std::unique_ptr<TPlayingSound>, std::int32_t>> voices_;
};

// The process's sound manager; null before start-up makes it and after
// shutdown frees it.
TSoundManager* SoundManager();
void SetSoundManager(std::unique_ptr<TSoundManager> manager);

// Plays the event's sound, if a sound manager lives. `keyRepeating`: the
// key that caused it is held down, so DELETE, COPY, PASTE and TYPE_BREAK
// are not started again while they still play.
void PlaySoundEvent(std::int32_t event, bool keyRepeating = false);
// No event sounds while suspended; calls pair.
void SuspendSounds();
void ResumeSounds();

// The scheme in use is the standard one ("Standard.qsn").
bool StandardSoundSchemeInUse();
// Whether the site's standard scheme of `siteSize` bytes differs from the
// installed one of `installedSize` bytes: both sizes must be known.
constexpr bool SoundSchemeUpdateAvailable(std::int64_t siteSize, std::int64_t installedSize) {
  return siteSize > 0 && installedSize > 0 && siteSize != installedSize;
}
// The size of the scheme file in use; 0 when there is none or it is unreadable.
std::int64_t SoundSchemeFileSize();

// The standard scheme's site; only https is spoken with it.
inline constexpr std::u16string_view kSoundSchemeSite = u"https://www.quilmere.example";
// Installs "Standard.qsn" into the user data folder: the copy beside the
// program, else downloaded from the site. Unless forced, asks first, and
// does nothing when the file is there. True when it was installed and is
// the scheme in use.
bool InstallStandardSoundScheme(bool force, std::u16string_view site = kSoundSchemeSite);

}  // namespace qm
