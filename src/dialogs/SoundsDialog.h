// "Sounds": the scheme file, which events sound, a sound file of the user's
// per event, the typewriter of the keystroke sound and the volume. Every
// choice works on the live settings so that it is heard at once; Cancel puts
// back the settings the dialog opened with.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/Sounds.h"
#include "resources/CommandNames.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class TOpenDialog;

// The events the dialog lists with their English names, in table order.
std::span<const TNameEntry> SoundEventNames();

// The row icons: the shared glyph of an event's state, -1 for none.
enum TSoundRowGlyph : int {
  kSoundGlyphNone = -1,
  kSoundGlyphSilentDisabled = 2,
  kSoundGlyphScheme = 3,
  kSoundGlyphSchemeDisabled = 4,
  kSoundGlyphCustom = 5,
  kSoundGlyphCustomDisabled = 6,
};

class TSoundSettingsForm2 final : public TStdDlgForm {
 public:
  using TClock = std::chrono::steady_clock;

  explicit TSoundSettingsForm2(TSoundManager& manager, QWidget* parent = nullptr);

  QLineEdit& SchemeEdit() { return *scheme_; }
  QPushButton& SchemeBrowseButton() { return *browse_; }
  QPushButton& SchemeRemoveButton() { return *remove_; }
  QListWidget& EventList() { return *events_; }
  QComboBox& TypewriterBox() { return *typewriter_; }
  QLineEdit& CustomSoundEdit() { return *custom_; }
  QPushButton& CustomBrowseButton() { return *customBrowse_; }
  QPushButton& CustomClearButton() { return *customClear_; }
  QPushButton& PlayButton() { return *play_; }
  QCheckBox& EnabledBox() { return *enabled_; }
  QPushButton& EnableAllButton() { return *enableAll_; }
  QPushButton& DisableAllButton() { return *disableAll_; }
  QLabel& VolumeLabel() { return *volumeLabel_; }
  QSlider& VolumeBar() { return *volume_; }
  bool VolumeTimerRunning() const { return volumeTimer_.isActive(); }

  // The icon the row of the event shows; none while sounds cannot be played.
  int GlyphOfEvent(std::int32_t event) const;
  std::int32_t SelectedEvent() const;
  bool SelectEvent(std::int32_t event);
  // One tick of the volume timer: the preview 200 ms after the last move.
  void VolumeTick();

  // The file dialogs of the two Browse buttons (tests answer them); empty:
  // the dialogs themselves.
  std::function<bool(TOpenDialog& dialog)> runFileDialog;
  // The time of the volume preview (tests move it); empty: the clock.
  std::function<TClock::time_point()> now;

 protected:
  // Cancel puts the settings back as they were at opening.
  void CheckInput(QObject* sender) override;
  // Reports where the volume bar and OK stand (debug log), for scripts.
  void showEvent(QShowEvent* event) override;

 private:
  TSoundSettings& Live() { return manager_.Settings(); }
  const TSoundSettings& Live() const { return manager_.Settings(); }
  std::u16string CustomSoundOf(std::int32_t event) const;
  bool SchemeHas(std::int32_t event) const;
  TClock::time_point Now() const;
  void FillEvents();
  void PlaceRows();
  void PlaceTypewriterBox();
  void Refresh(bool repaintList);
  void Play(std::int32_t event, bool reports);
  void PlaySelected();
  bool ChooseFile(TOpenDialog& dialog);
  void BrowseScheme();
  void BrowseCustomSound();
  void ClearCustomSound();
  void TypewriterChosen(int index);
  void EnableClicked(QObject* sender);
  void VolumeMoved(int position);

  TSoundManager& manager_;
  TSoundSettings opening_;
  std::u16string loadedScheme_;
  bool schemeLoaded_ = false;
  bool canPlay_ = false;
  bool refreshing_ = false;
  TClock::time_point volumeChanged_{};
  QTimer volumeTimer_;
  QLineEdit* scheme_;
  QPushButton* browse_;
  QPushButton* remove_;
  QListWidget* events_;
  QComboBox* typewriter_;
  QLineEdit* custom_;
  QPushButton* customBrowse_;
  QPushButton* customClear_;
  QPushButton* play_;
  QCheckBox* enabled_;
  QPushButton* enableAll_;
  QPushButton* disableAll_;
  QLabel* volumeLabel_;
  QSlider* volume_;
};

// Offers the standard scheme, then runs the dialog on the live sound
// settings; true on OK.
bool ShowSoundsDialog();

// The Tools windows' sound settings open the dialog.
void InstallSoundsDialog();

}  // namespace qm
