// Sounds on a real sound server: a private PulseAudio daemon with a null
// sink, recorded with parec, shows the volume steps; without a server a
// sound ends at once and quietly.
#include "core/Sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

#include "core/text/Unicode.h"
#include "support/ExternalTools.h"
#include "support/PrivateSoundServer.h"

namespace qm::sound_server_tests {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Plays generated tones through the sound manager, once against a private server whose output is
// recorded and once with no server to reach. Playback runs on after PlayWave returns, so both
// tests wait in WaitForSilence, which polls every 10 ms for up to 3 seconds and reports whether
// the sound ended. Only then are the recording or the elapsed time judged.
bool WaitForSilence(TSoundManager& manager) {
  for (int i = 0; i < 300 && manager.AnySoundPlaying(); ++i)
    std::this_thread::sleep_for(milliseconds(10));
  return !manager.AnySoundPlaying();
}

TEST(SoundServerTest, VolumeOneIsTwentyDecibelsBelowTen) {
  for (const char* tool : {"pulseaudio", "parec"}) {
    if (!testing::HaveCommand(tool)) SKIP_WITHOUT_TOOL() << tool << " is not installed";
  }
  testing::TPrivateSoundServer server;
  if (!server.Ready()) GTEST_SKIP() << "pulseaudio cannot run here";
  const fs::path wav = server.Folder() / "sine.wav";
  testing::WriteFileBytes(wav, testing::ToneWav(1000, 0.8, 0.5));
  TSoundManager manager;
  double peaks[2] = {};
  for (int i = 0; i < 2; ++i) {
    manager.Settings().volume = i == 0 ? 10 : 1;
    const fs::path recording = server.Folder() / ("rec" + std::to_string(i) + ".raw");
    const pid_t recorder = testing::SpawnCommand(
        "parec --device=rec.monitor --raw --format=s16le --rate=44100 --channels=1 > " +
        recording.string());
    // Gives the recorder time to connect; the pause after the sound lets the last samples arrive
    // before the recorder is ended.
    std::this_thread::sleep_for(milliseconds(400));
    EXPECT_TRUE(manager.PlayWave(Utf8ToUtf16(wav.string()), {}, 2000));
    EXPECT_TRUE(WaitForSilence(manager));
    std::this_thread::sleep_for(milliseconds(300));
    testing::EndCommand(recorder);
    const std::string raw = testing::ReadFileBytes(recording);
    // Keeps the loudest 16-bit sample of each run. An odd last byte is ignored, and converting to
    // double first lets -32768 become 32768 without overflow.
    for (std::size_t at = 0; at + 2 <= raw.size(); at += 2)
      peaks[i] = std::max(peaks[i], std::abs(static_cast<double>(static_cast<std::int16_t>(Le16(
                                        reinterpret_cast<const std::uint8_t*>(raw.data() + at))))));
  }
  // Also keeps a zero out of the division below.
  ASSERT_GT(peaks[1], 0) << "nothing was recorded at volume 1";
  // Twenty decibels are a factor of ten in amplitude: peaks of 10000 and 1000 give 20 * log10(10)
  // = 20.
  EXPECT_NEAR(20 * std::log10(peaks[0] / peaks[1]), 20.0, 0.5) << peaks[0] << " " << peaks[1];
}

TEST(SoundServerTest, WithoutAServerASoundEndsAtOnce) {
  testing::TTempFolder temp("qm-nopulse-");
  const char* old = std::getenv("PULSE_SERVER");
  // Copied because setenv may invalidate the text; afterwards the old pointer is only tested for
  // null.
  const std::string previous = old ? old : "";
  ::setenv("PULSE_SERVER", ("unix:" + (temp / "none.sock").string()).c_str(), 1);
  testing::WriteFileBytes(temp / "sine.wav", testing::ToneWav(1000, 0.8, 0.5));
  TSoundManager manager;
  const auto start = std::chrono::steady_clock::now();
  // A missing server is no error for the caller: starting the sound still succeeds.
  EXPECT_TRUE(manager.PlayWave(Utf8ToUtf16((temp / "sine.wav").string()), {}, 2000));
  EXPECT_TRUE(WaitForSilence(manager));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(400));
  old ? (void)::setenv("PULSE_SERVER", previous.c_str(), 1) : (void)::unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace qm::sound_server_tests
