// Sounds on a real sound server: a private PulseAudio daemon with a null
// sink, recorded with parec, shows the volume steps; without a server a
// sound ends at once and quietly.
#include "core/Sounds.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>

#include "core/ByteOrder.h"
#include "core/text/Unicode.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::sound_server_tests {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Half a second of a 1 kHz sine at 80 % of full scale, 44.1 kHz mono.
std::string SineWav() {
  std::string data;
  for (int i = 0; i < 22050; ++i)
    PutLe16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                      std::lround(0.8 * 32767 * std::sin(2 * std::numbers::pi * 1000 * i / 44100.0)))));
  std::string out = "RIFF";
  PutLe32(out, static_cast<std::uint32_t>(36 + data.size()));
  out += "WAVEfmt ";
  for (std::uint32_t v : {16u}) PutLe32(out, v);
  PutLe16(out, 1);
  PutLe16(out, 1);
  PutLe32(out, 44100);
  PutLe32(out, 88200);
  PutLe16(out, 2);
  PutLe16(out, 16);
  out += "data";
  PutLe32(out, static_cast<std::uint32_t>(data.size()));
  return out + data;
}

class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  ~TScopedEnv() { had_ ? (void)::setenv(name_, old_.c_str(), 1) : (void)::unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

pid_t Spawn(const std::string& command) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), nullptr);
    ::_exit(127);
  }
  return child;
}

void End(pid_t child) {
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
}

bool WaitForSilence(TSoundManager& manager) {
  for (int i = 0; i < 300 && manager.AnySoundPlaying(); ++i) std::this_thread::sleep_for(milliseconds(10));
  return !manager.AnySoundPlaying();
}

TEST(SoundServerTest, VolumeOneIsTwentyDecibelsBelowTen) {
  for (const char* tool : {"pulseaudio", "parec"}) {
    if (!testing::HaveCommand(tool)) SKIP_WITHOUT_TOOL() << tool << " is not installed";
  }
  testing::TTempFolder temp("qm-pulse-");
  fs::create_directories(temp / "run");
  fs::permissions(temp / "run", fs::perms::owner_all);
  const std::string socket = (temp / "pulse.sock").string();
  const pid_t daemon = Spawn(
      "env XDG_RUNTIME_DIR=" + (temp / "run").string() + " HOME=" + temp.Path().string() +
      " pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=stderr"
      " -L 'module-native-protocol-unix socket=" + socket + "'"
      " -L 'module-null-sink sink_name=rec rate=44100 channels=2' 2>/dev/null");
  for (int i = 0; i < 200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(milliseconds(25));
  if (!fs::exists(socket)) {
    End(daemon);
    GTEST_SKIP() << "pulseaudio cannot run here";
  }
  const TScopedEnv server("PULSE_SERVER", "unix:" + socket);
  testing::WriteFileBytes(temp / "sine.wav", SineWav());
  TSoundManager manager;
  double peaks[2] = {};
  for (int i = 0; i < 2; ++i) {
    manager.Settings().volume = i == 0 ? 10 : 1;
    const fs::path recording = temp / ("rec" + std::to_string(i) + ".raw");
    const pid_t recorder =
        Spawn("parec --device=rec.monitor --raw --format=s16le --rate=44100 --channels=1 > " +
              recording.string());
    std::this_thread::sleep_for(milliseconds(400));
    EXPECT_TRUE(manager.PlayWave(Utf8ToUtf16((temp / "sine.wav").string()), {}, 2000));
    EXPECT_TRUE(WaitForSilence(manager));
    std::this_thread::sleep_for(milliseconds(300));
    End(recorder);
    const std::string raw = testing::ReadFileBytes(recording);
    for (std::size_t at = 0; at + 2 <= raw.size(); at += 2)
      peaks[i] = std::max(peaks[i], std::abs(static_cast<double>(static_cast<std::int16_t>(
                                        Le16(reinterpret_cast<const std::uint8_t*>(raw.data() + at))))));
  }
  End(daemon);
  ASSERT_GT(peaks[1], 0) << "nothing was recorded at volume 1";
  EXPECT_NEAR(20 * std::log10(peaks[0] / peaks[1]), 20.0, 0.5) << peaks[0] << " " << peaks[1];
}

TEST(SoundServerTest, WithoutAServerASoundEndsAtOnce) {
  testing::TTempFolder temp("qm-nopulse-");
  const TScopedEnv server("PULSE_SERVER", "unix:" + (temp / "none.sock").string());
  testing::WriteFileBytes(temp / "sine.wav", SineWav());
  TSoundManager manager;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(manager.PlayWave(Utf8ToUtf16((temp / "sine.wav").string()), {}, 2000));
  EXPECT_TRUE(WaitForSilence(manager));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(400));
}

}  // namespace
}  // namespace qm::sound_server_tests
