// A sound event from the call to its first sample on the sound server,
// held against paplay playing the same WAV file. A private PulseAudio
// daemon with a null sink is started for the run; a recorder on the sink's
// monitor notes when the sound is first heard, so both are measured the
// same way and the recorder's own delay is in both. Target: within 50 ms of
// paplay, which starts a process and connects first.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "core/ByteOrder.h"
#include "core/Sounds.h"
#include "core/text/Unicode.h"
#include "support/PrivateSoundServer.h"

namespace qm::sound_bench {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The daemon, the recorder on its sink, and the moment sound is first heard
// after being armed.
class TNullSink {
 public:
  TNullSink() {
    if (!server_.Ready()) return;
    const std::string fifo = (server_.Folder() / "recording").string();
    if (::mkfifo(fifo.c_str(), 0600) != 0) return;
    recorderPid_ = testing::SpawnCommand(
        "parec --device=rec.monitor --raw --format=s16le --rate=44100 --channels=1 "
        "--latency-msec=2 2>/dev/null > " +
        fifo);
    recorder_ = std::fopen(fifo.c_str(), "rb");
    if (!recorder_) return;
    listening_ = std::thread([this] { Listen(); });
    std::this_thread::sleep_for(milliseconds(300));
    ready_ = true;
  }
  ~TNullSink() {
    stop_ = true;
    testing::EndCommand(recorderPid_);  // the recording ends, and the listener with it
    if (listening_.joinable()) listening_.join();
    if (recorder_) std::fclose(recorder_);
  }
  bool Ready() const { return ready_; }
  std::string File(const std::string& name, const std::string& bytes) {
    testing::WriteFileBytes(server_.Folder() / name, bytes);
    return (server_.Folder() / name).string();
  }

  // Seconds from the start of `play` to the first loud sample; -1 when none
  // came within two seconds. Waits for the sink to fall silent first.
  double Measure(const std::function<void()>& play) {
    std::this_thread::sleep_for(milliseconds(200));
    heard_ = Clock::time_point{};
    armed_ = true;
    const Clock::time_point start = Clock::now();
    play();
    while (armed_ && Clock::now() - start < milliseconds(2000))
      std::this_thread::sleep_for(milliseconds(1));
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
        const auto sample =
            static_cast<std::int16_t>(Le16(reinterpret_cast<std::uint8_t*>(buffer + at)));
        if (std::abs(sample) > 2000) {
          heard_ = Clock::now();
          armed_ = false;
          break;
        }
      }
    }
  }

  testing::TPrivateSoundServer server_;
  pid_t recorderPid_ = -1;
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
  const std::string file = sink.File("tone.wav", testing::ToneWav(880, 0.6, 0.1));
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
BENCHMARK(BM_SoundEventToFirstSample)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundEventToFirstSample_Paplay)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::sound_bench
