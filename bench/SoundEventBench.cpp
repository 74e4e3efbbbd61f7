// A sound event from the call to its first sample on the sound server,
// held against paplay playing the same WAV file. A private PulseAudio
// daemon with a null sink is started for the run; a recorder on the sink's
// monitor notes when the sound is first heard, so both are measured the
// same way and the recorder's own delay is in both. Target: within 50 ms of
// paplay, which starts a process and connects first.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <thread>

#include "core/ByteOrder.h"
#include "core/Sounds.h"
#include "core/text/Unicode.h"
#include "support/TempFiles.h"

namespace qm::sound_bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A 100 ms tone at 44.1 kHz, mono.
std::string ToneWav() {
  std::string data;
  for (int i = 0; i < 4410; ++i)
    PutLe16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                      std::lround(20000 * std::sin(2 * std::numbers::pi * 880 * i / 44100.0)))));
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

// The daemon, the recorder on its sink, and the moment sound is first heard
// after being armed.
class TNullSink {
 public:
  TNullSink() {
    fs::create_directories(temp_ / "run");
    fs::permissions(temp_ / "run", fs::perms::owner_all);
    socket_ = (temp_ / "pulse.sock").string();
    daemon_ = Spawn("env XDG_RUNTIME_DIR=" + (temp_ / "run").string() +
                    " HOME=" + temp_.Path().string() +
                    " pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit"
                    " -L 'module-native-protocol-unix socket=" + socket_ + "'"
                    " -L 'module-null-sink sink_name=rec rate=44100 channels=2' 2>/dev/null");
    for (int i = 0; i < 200 && !fs::exists(socket_); ++i) std::this_thread::sleep_for(milliseconds(25));
    if (!fs::exists(socket_)) return;
    ::setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
    recorder_ = ::popen(
        "parec --device=rec.monitor --raw --format=s16le --rate=44100 --channels=1 "
        "--latency-msec=2 2>/dev/null",
        "r");
    if (!recorder_) return;
    listening_ = std::thread([this] { Listen(); });
    std::this_thread::sleep_for(milliseconds(300));
    ready_ = true;
  }
  ~TNullSink() {
    stop_ = true;
    if (daemon_ > 0) End(daemon_);  // the recorder's stream ends with it
    if (listening_.joinable()) listening_.join();
    if (recorder_) ::pclose(recorder_);
    ::unsetenv("PULSE_SERVER");
  }
  bool Ready() const { return ready_; }
  std::string File(const std::string& name, const std::string& bytes) {
    testing::WriteFileBytes(temp_ / name, bytes);
    return (temp_ / name).string();
  }

  // Seconds from the start of `play` to the first loud sample; -1 when none
  // came within two seconds. Waits for the sink to fall silent first.
  double Measure(const std::function<void()>& play) {
    std::this_thread::sleep_for(milliseconds(200));
    heard_ = Clock::time_point{};
    armed_ = true;
    const Clock::time_point start = Clock::now();
    play();
    while (armed_ && Clock::now() - start < milliseconds(2000)) std::this_thread::sleep_for(milliseconds(1));
    armed_ = false;
    const Clock::time_point heard = heard_.load();
    return heard == Clock::time_point{} ? -1 : std::chrono::duration<double>(heard - start).count();
  }

 private:
  void Listen() {
    char buffer[256];
    while (!stop_) {
      const std::size_t n = std::fread(buffer, 1, sizeof buffer, recorder_);
      if (n == 0) break;
      if (!armed_) continue;
      for (std::size_t at = 0; at + 2 <= n; at += 2) {
        const auto sample = static_cast<std::int16_t>(Le16(reinterpret_cast<std::uint8_t*>(buffer + at)));
        if (std::abs(sample) > 2000) {
          heard_ = Clock::now();
          armed_ = false;
          break;
        }
      }
    }
  }

  testing::TTempFolder temp_{"qm-sound-bench-"};
  std::string socket_;
  pid_t daemon_ = -1;
  FILE* recorder_ = nullptr;
  std::thread listening_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> armed_{false};
  std::atomic<Clock::time_point> heard_{};
  bool ready_ = false;
};

void Run(benchmark::State& state, bool peer) {
  if (std::system("command -v pulseaudio >/dev/null && command -v parec >/dev/null"
                  " && command -v paplay >/dev/null") != 0) {
    state.SkipWithError("pulseaudio, parec and paplay are needed");
    return;
  }
  TNullSink sink;
  if (!sink.Ready()) {
    state.SkipWithError("pulseaudio cannot run here");
    return;
  }
  const std::string file = sink.File("tone.wav", ToneWav());
  TSoundManager manager;
  manager.Settings().volume = 10;
  manager.Settings().overrides = {{Utf8ToUtf16(file), 2000}};
  for (auto _ : state) {
    const double seconds = sink.Measure([&] {
      if (peer) {
        std::system(("paplay " + file + " 2>/dev/null &").c_str());
      } else {
        manager.PlayEvent(2000);
      }
    });
    if (seconds < 0) {
      state.SkipWithError("the sound was not heard");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_SoundEventToFirstSample(benchmark::State& state) { Run(state, false); }
void BM_SoundEventToFirstSample_Paplay(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_SoundEventToFirstSample)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundEventToFirstSample_Paplay)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::sound_bench
