// Sound output through the desktop's sound server (PulseAudio's simple API):
// each voice plays one sound on a stream and a thread of its own, so several
// sounds mix and none waits for another. Without a sound server a voice
// plays nothing and ends at once; that is no error.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace qm::platform {

enum class TSampleEncoding : std::uint8_t { kU8, kS16, kS24, kS32, kF32 };

struct TPcmFormat {
  TSampleEncoding encoding = TSampleEncoding::kS16;
  std::uint32_t rate = 0;
  std::uint8_t channels = 0;

  std::uint32_t FrameBytes() const;
};

class TSoundVoice {
 public:
  // Starts playing the samples (whole frames of the format), each scaled by
  // `gain` (0..1), under the stream name.
  TSoundVoice(const TPcmFormat& format, std::string samples, double gain,
              const std::string& streamName);
  // Stops the sound if it still plays.
  ~TSoundVoice();
  TSoundVoice(const TSoundVoice&) = delete;
  TSoundVoice& operator=(const TSoundVoice&) = delete;

  bool Playing() const { return !finished_.load(); }
  // Ends the sound now and waits for its thread.
  void Stop();
  // Waits until the sound has been heard to its end.
  void WaitUntilFinished();
  // When the first samples went to the server; the epoch when none did (no
  // server, stopped first).
  std::chrono::steady_clock::time_point FirstWrite() const { return firstWrite_.load(); }

 private:
  void Run(const std::string& streamName);

  TPcmFormat format_;
  std::string samples_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::chrono::steady_clock::time_point> firstWrite_{};
  std::thread thread_;
};

// Whether a sound server takes a playback stream now.
bool SoundServerReachable();

// Scales PCM samples in place by the gain (0..1), clipping nothing since the
// gain never amplifies.
void ScaleSamples(std::string& samples, TSampleEncoding encoding, double gain);

}  // namespace qm::platform
