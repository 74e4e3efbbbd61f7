// A sound server of a test's own: a PulseAudio daemon with a null sink named
// "rec" (44.1 kHz stereo), reached through PULSE_SERVER while the object
// lives, whose monitor a recorder can read; and tone WAV files to play on it.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <thread>

#include "core/ByteOrder.h"
#include "support/TempFiles.h"

namespace qm::testing {

// A shell command run in a process of its own, which ends with the test.
inline pid_t SpawnCommand(const std::string& command) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), nullptr);
    ::_exit(127);
  }
  return child;
}

inline void EndCommand(pid_t child) {
  if (child <= 0) return;
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
}

// A sine of the frequency at the fraction of full scale, 16-bit mono 44.1 kHz.
inline std::string ToneWav(double frequency, double level, double seconds) {
  std::string data;
  const int count = static_cast<int>(seconds * 44100);
  for (int i = 0; i < count; ++i)
    PutLe16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(
                      level * 32767 * std::sin(2 * std::numbers::pi * frequency * i / 44100.0)))));
  std::string out = "RIFF";
  PutLe32(out, static_cast<std::uint32_t>(36 + data.size()));
  out += "WAVEfmt ";
  PutLe32(out, 16);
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

class TPrivateSoundServer {
 public:
  // Ready() tells whether the daemon could start.
  TPrivateSoundServer() {
    std::filesystem::create_directories(folder_ / "run");
    std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
    const std::string socket = (folder_ / "pulse.sock").string();
    daemon_ = SpawnCommand(
        "env XDG_RUNTIME_DIR=" + (folder_ / "run").string() + " HOME=" + folder_.Path().string() +
        " pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit"
        " -L 'module-native-protocol-unix socket=" +
        socket +
        "'"
        " -L 'module-null-sink sink_name=rec rate=44100 channels=2' 2>/dev/null");
    for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ready_ = std::filesystem::exists(socket);
    if (const char* old = std::getenv("PULSE_SERVER")) previous_ = old;
    ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
  }
  ~TPrivateSoundServer() {
    EndCommand(daemon_);
    if (previous_) {
      ::setenv("PULSE_SERVER", previous_->c_str(), 1);
    } else {
      ::unsetenv("PULSE_SERVER");
    }
  }
  TPrivateSoundServer(const TPrivateSoundServer&) = delete;
  TPrivateSoundServer& operator=(const TPrivateSoundServer&) = delete;

  bool Ready() const { return ready_; }
  // A folder for the test's files, removed with the server.
  const TTempFolder& Folder() const { return folder_; }

 private:
  TTempFolder folder_{"qm-pulse-"};
  pid_t daemon_ = -1;
  bool ready_ = false;
  std::optional<std::string> previous_;
};

}  // namespace qm::testing
