// The Sounds dialog over a live sound manager whose output a test records:
// the row icons follow each event's state (and vanish without a sound
// server, which also disables Play), Disable All leaves Play previewing,
// a missing custom sound is reported only when played, one volume preview
// follows a run of moves, and Cancel puts the scheme, the custom sounds and
// the volume back; the dialog pictured.
#include "dialogs/SoundsDialog.h"

#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/SoundEvents.h"
#include "core/text/Unicode.h"
#include "dialogs/DialogPictures.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/dialogs/FileDialogs.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// The event most tests select. It needs a sound in the standard scheme, which the row icon test
// asserts before relying on it.
constexpr std::int32_t kStart = 200;

// Sounds started, by event; `canPlay` stands for the sound server.
class TRecordingOutput final : public TSoundOutput {
 public:
  // The list is held by reference, so a test can go on reading what was started after the manager
  // has taken ownership of this output.
  TRecordingOutput(std::vector<std::int32_t>& started, bool canPlay)
      : started_(started), canPlay_(canPlay) {}
  // The format, the samples and the volume are ignored; only the event is noted. No audio device
  // is needed.
  std::unique_ptr<TPlayingSound> Start(const platform::TPcmFormat&, std::string, double,
                                       std::int32_t event) override {
    started_.push_back(event);
    // A voice that is finished from the start: it reports not playing, and waiting for it returns
    // at once, so tests do not lose time on sounds.
    class TVoice final : public TPlayingSound {
     public:
      bool Playing() const override { return false; }
      void Stop() override {}
      void WaitUntilFinished() override {}
    };
    return std::make_unique<TVoice>();
  }
  bool CanPlay() const override { return canPlay_; }

 private:
  std::vector<std::int32_t>& started_;
  bool canPlay_;
};

// A short mono 8 kHz WAV file.
void WriteWav(const QString& path) {
  // 800 samples at 8000 per second last a tenth of a second.
  const std::uint32_t samples = 800;
  std::string bytes = "RIFF";
  // WAV numbers are little-endian, so the lowest byte goes first.
  const auto put32 = [&bytes](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  const auto put16 = [&bytes](std::uint16_t value) {
    bytes.push_back(static_cast<char>(value));
    bytes.push_back(static_cast<char>(value >> 8));
  };
  // The size counts what follows this field: 36 bytes of headers and 2 for each sample, here 36 +
  // 1600 = 1636. The whole file is 8 bytes longer.
  put32(36 + 2 * samples);
  bytes += "WAVEfmt ";
  // The format block is 16 bytes long: PCM, one channel, 8000 samples and 16000 bytes per second,
  // 2 bytes per sample and 16 bits. These must agree with each other, as 8000 times 2 gives the
  // 16000.
  put32(16);
  put16(1);
  put16(1);
  put32(8000);
  put32(16000);
  put16(2);
  put16(16);
  bytes += "data";
  put32(2 * samples);
  // A square wave that repeats every 40 samples, which is 200 Hz. The cast keeps the two's
  // complement bits of -8000, as 16-bit samples are signed.
  for (std::uint32_t i = 0; i < samples; ++i) put16(static_cast<std::uint16_t>(i % 40 < 20 ? 8000 : -8000));
  QFile file(path);
  // A failed ASSERT leaves only this function, so the calling test goes on and fails later at
  // whatever needs the file.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class SoundsDialogTest : public testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  void SetUp() override { MakeManager(true); }
  // The manager goes before the fixture's members are destroyed, because its output still writes
  // to `started`.
  void TearDown() override { SetSoundManager(nullptr); }

  // The order counts: Live() reaches into the installed manager, so that comes first, and
  // LoadScheme needs the scheme file set before it. A second call replaces the manager together
  // with its settings, so overrides and disabled events must be set again.
  void MakeManager(bool canPlay) {
    SetSoundManager(std::make_unique<TSoundManager>(
        std::make_unique<TRecordingOutput>(started, canPlay)));
    Live().schemeFile = Utf8ToUtf16(QUILMERE_STANDARD_SCHEME);
    Live().volume = 5;
    SoundManager()->LoadScheme();
  }
  // Asks for the manager on every call, so it follows a replacement made by MakeManager. A
  // reference kept from before would not.
  static TSoundSettings& Live() { return SoundManager()->Settings(); }
  // The first listed event that the standard scheme has no sound for.
  static std::int32_t EventWithoutSchemeSound() {
    for (const TNameEntry& entry : SoundEventNames())
      if (!SoundManager()->Scheme()->HasEvent(entry.id)) return entry.id;
    // 0 means the scheme has a sound for every listed event, so callers must check for it.
    return 0;
  }
  // Writes a real file into the temporary folder, which is removed with the fixture.
  std::u16string CustomSound(const char* name) {
    const QString path = folder.filePath(QString::fromUtf8(name));
    WriteWav(path);
    return path.toStdU16String();
  }

  testing::TScriptedUserInterfaceScope ui_;
  QTemporaryDir folder;
  std::vector<std::int32_t> started;
};

TEST_F(SoundsDialogTest, RowIconsFollowEachEventsState) {
  const std::int32_t silent = EventWithoutSchemeSound();
  ASSERT_NE(silent, 0);
  ASSERT_TRUE(SoundManager()->Scheme()->HasEvent(kStart));
  const std::int32_t customised = 2060, customisedOff = 2020, schemeOff = 220, silentOff = silent;
  // If the silent event were also the customised one, it would have a sound and its row in the
  // table would be wrong.
  ASSERT_NE(silent, customised);
  // Each override pairs a sound file with its event. 2020 is overridden and also disabled below,
  // to tell a custom sound that is off from one that is on.
  Live().overrides = {{CustomSound("a.wav"), customised}, {CustomSound("b.wav"), customisedOff}};
  Live().disabledEvents = {customisedOff, schemeOff, silentOff};
  const struct {
    std::int32_t event;
    int glyph;
  } rows[] = {
      {kStart, kSoundGlyphScheme},
      {schemeOff, kSoundGlyphSchemeDisabled},
      {customised, kSoundGlyphCustom},
      {customisedOff, kSoundGlyphCustomDisabled},
      {silentOff, kSoundGlyphSilentDisabled},
  };
  TSoundSettingsForm2 form(*SoundManager());
  EXPECT_EQ(form.EventList().item(0)->text().toStdString(), "Keystroke") << "keystroke first";
  EXPECT_EQ(form.EventList().count(), static_cast<int>(SoundEventNames().size()));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.event);
    EXPECT_EQ(form.GlyphOfEvent(row.event), row.glyph);
    ASSERT_TRUE(form.SelectEvent(row.event));
    // Play depends on there being a sound, not on the event being enabled: the disabled scheme and
    // custom events can still be heard. Only the disabled event without any sound turns the button
    // off.
    EXPECT_EQ(form.PlayButton().isEnabled(), row.glyph != kSoundGlyphSilentDisabled);
    EXPECT_EQ(form.EnabledBox().isChecked(), !Live().Disabled(row.event));
  }
  // The typewriter box rides in the keystroke row while the list is at its top.
  QScrollBar& scroll = *form.EventList().verticalScrollBar();
  // The form is not shown, so isVisible() would be false throughout. isHidden() tells whether the
  // box itself was hidden, which is what scrolling changes.
  EXPECT_FALSE(form.TypewriterBox().isHidden());
  scroll.setValue(scroll.maximum());
  EXPECT_TRUE(form.TypewriterBox().isHidden());
  scroll.setValue(0);
  EXPECT_FALSE(form.TypewriterBox().isHidden());

  // Changes the settings behind the open form. The glyph is worked out from them when asked, while
  // the buttons are brought up to date by selecting the event again.
  Live().disabledEvents.clear();
  EXPECT_EQ(form.GlyphOfEvent(silent), kSoundGlyphNone) << "an enabled event without a sound";
  ASSERT_TRUE(form.SelectEvent(silent));
  EXPECT_FALSE(form.PlayButton().isEnabled());
  EXPECT_FALSE(form.CustomClearButton().isEnabled());

  // Without a sound server nothing can be played: no icons, no Play, and
  // nothing said.
  MakeManager(false);
  started.clear();  // the old manager's exit sound
  Live().overrides = {{CustomSound("a.wav"), customised}};
  // A new form is needed because the first one was built for the manager just replaced.
  TSoundSettingsForm2 silentForm(*SoundManager());
  for (const auto& row : rows) EXPECT_EQ(silentForm.GlyphOfEvent(row.event), kSoundGlyphNone);
  ASSERT_TRUE(silentForm.SelectEvent(customised));
  EXPECT_FALSE(silentForm.PlayButton().isEnabled());
  // A double click on a row is another way to play its sound. Sending the signal directly gets
  // past the disabled button, and still nothing may start or be reported.
  Q_EMIT silentForm.EventList().itemDoubleClicked(silentForm.EventList().currentItem());
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(ui_->asked.empty());
}

TEST_F(SoundsDialogTest, DisableAllStillPreviewsTheKeystroke) {
  TSoundSettingsForm2 form(*SoundManager());
  form.DisableAllButton().click();
  EXPECT_EQ(Live().disabledEvents.size(), SoundEventNames().size());
  ASSERT_EQ(form.SelectedEvent(), kSoundEventDefaultKey);
  EXPECT_FALSE(form.EnabledBox().isChecked());
  ASSERT_TRUE(form.PlayButton().isEnabled());
  form.PlayButton().click();
  EXPECT_EQ(started, std::vector<std::int32_t>{kSoundEventDefaultKey});
  // The keystroke sound belongs to a character, and the preview uses "A" for it.
  EXPECT_EQ(SoundManager()->lastKeyCharacter, static_cast<std::uint32_t>('A'));
  // Playing a disabled event must not enable it, even for the moment of the preview.
  EXPECT_EQ(Live().disabledEvents.size(), SoundEventNames().size()) << "still all disabled";
  EXPECT_TRUE(ui_->asked.empty());
  form.EnableAllButton().click();
  EXPECT_TRUE(Live().disabledEvents.empty());
  EXPECT_TRUE(form.EnabledBox().isChecked());
}

TEST_F(SoundsDialogTest, AMissingCustomSoundIsReportedOnlyOnPlay) {
  const std::u16string missing = folder.filePath("gone.wav").toStdU16String();
  Live().overrides = {{missing, kStart}};
  TSoundSettingsForm2 form(*SoundManager());
  // The form reads the time through `now`, captured by reference, so the test moves time forward
  // by changing the variable and does not wait.
  TSoundSettingsForm2::TClock::time_point now{1s};
  form.now = [&now] { return now; };
  ASSERT_TRUE(form.SelectEvent(kStart));
  EXPECT_EQ(form.CustomSoundEdit().text().toStdU16String(), missing);
  // The move from 5 to 9 leaves a preview pending, and 300 ms later the tick carries it out for
  // the selected event. Its file is missing, so no sound starts and no message appears.
  form.VolumeBar().setValue(9);
  now += 300ms;
  form.VolumeTick();
  EXPECT_TRUE(ui_->asked.empty()) << "the volume preview stays silent";
  form.PlayButton().click();
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text, "Cannot open file \"" + Utf16ToUtf8(missing) + "\".");
  // The missing custom sound is not replaced by the scheme's sound for the same event, although
  // there is one.
  EXPECT_TRUE(started.empty());
}

TEST_F(SoundsDialogTest, OnePreviewFollowsTheLastVolumeMove) {
  TSoundSettingsForm2 form(*SoundManager());
  TSoundSettingsForm2::TClock::time_point now{1s};
  form.now = [&now] { return now; };
  EXPECT_FALSE(form.VolumeTimerRunning()) << "no timer while nothing is pending";
  // Each tick comes 100 ms after a move, which is too early for the preview, and the next move
  // starts the wait afresh. With the further 150 ms below, 250 ms have passed since the last move
  // and one sound is started for the three moves.
  for (const int position : {6, 7, 8}) {
    form.VolumeBar().setValue(position);
    now += 100ms;
    form.VolumeTick();
  }
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(form.VolumeLabel().text().toStdString(), "Sound volume: 80%");
  now += 150ms;
  form.VolumeTick();
  EXPECT_EQ(started, std::vector<std::int32_t>{kSoundEventDefaultKey});
  EXPECT_FALSE(form.VolumeTimerRunning());
  // The preview has been used up, so another tick without a new move starts nothing.
  form.VolumeTick();
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(SoundsDialogTest, CancelPutsSchemeCustomSoundAndVolumeBack) {
  // A copy and not a reference, since the dialog changes the live settings while it is open.
  const TSoundSettings before = Live();
  const std::u16string wav = CustomSound("c.wav");
  {
    TSoundSettingsForm2 form(*SoundManager());
    ASSERT_TRUE(form.SelectEvent(kStart));
    // Takes the place of the file dialog: it fills in the chosen file and returns true, as if the
    // user had accepted it.
    form.runFileDialog = [&wav](TOpenDialog& dialog) {
      dialog.files = {wav};
      return true;
    };
    form.CustomBrowseButton().click();
    EXPECT_EQ(form.CustomSoundEdit().text().toStdU16String(), wav);
    form.SchemeRemoveButton().click();
    EXPECT_EQ(form.SchemeEdit().text().toStdString(), "(None)");
    EXPECT_FALSE(form.SchemeRemoveButton().isEnabled());
    form.VolumeBar().setValue(2);
    EXPECT_EQ(Live().volume, 2) << "live while the dialog is open";
    form.Buttons().Button(TDlgButtonKind::kCancel)->click();
  }
  EXPECT_EQ(Live().schemeFile, before.schemeFile);
  EXPECT_EQ(Live().overrides, before.overrides);
  EXPECT_EQ(Live().volume, 5);
  // Restoring the file name alone would not be enough. Removing the scheme also unloaded it, so
  // Cancel has to load it again.
  ASSERT_NE(SoundManager()->Scheme(), nullptr);
  EXPECT_TRUE(SoundManager()->Scheme()->HasEvent(kStart)) << "the scheme is loaded again";
}

class SoundsDialogPicturesTest : public TDialogPicturesTest {
 protected:
  // Removes the manager made by the test, so that it does not carry over into the next one.
  void TearDown() override { SetSoundManager(nullptr); }
};

TEST_F(SoundsDialogPicturesTest, RowIconsPerState) {
  std::vector<std::int32_t> started;
  SetSoundManager(
      std::make_unique<TSoundManager>(std::make_unique<TRecordingOutput>(started, true)));
  TSoundSettings& live = SoundManager()->Settings();
  live.schemeFile = Utf8ToUtf16(QUILMERE_STANDARD_SCHEME);
  live.volume = 7;
  live.typewriterSet = 2;
  // Custom, custom off, scheme off, and a disabled event without a sound.
  live.overrides = {{u"/nowhere/click.wav", 200}, {u"/nowhere/exit.wav", 220}};
  // Event 200 keeps its custom sound on, 220 has one that is off, and 400 and 410 are off without
  // an override. The custom files do not exist, which does not change their icons, as a missing
  // file matters only when it is played.
  live.disabledEvents = {220, 400, 410};
  TSoundSettingsForm2 form(*SoundManager());
  Compare(form, QStringLiteral("sounds"));
}

}  // namespace
}  // namespace qm::test
