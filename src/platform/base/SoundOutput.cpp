// Voices on the sound server: a thread writes the scaled samples in short
// pieces, so that a stop is heard within one of them, then waits until the
// server has played what it holds.
#include "platform/base/SoundOutput.h"

#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/SharedLibrary.h"

namespace qm::platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// One piece a write: 20 ms, so that a stop is heard soon.
constexpr std::uint32_t kPiecesPerSecond = 50;
// The server is asked to hold about this many pieces ahead of what it plays.
constexpr std::uint32_t kPiecesAhead = 10;

// The sound server's simple client, with the functions of the full client
// it brings along; loaded by the first sound of the process.
#define QM_PULSE_FUNCTIONS(F) \
  F(pa_sample_spec_valid)     \
  F(pa_simple_drain)          \
  F(pa_simple_flush)          \
  F(pa_simple_free)           \
  F(pa_simple_get_latency)    \
  F(pa_simple_new)            \
  F(pa_simple_write)

QM_LIBRARY_API(TPulse, Pulse, "libpulse-simple.so.0", QM_PULSE_FUNCTIONS)

pa_sample_format_t ServerFormat(TSampleEncoding encoding) {
  switch (encoding) {
    case TSampleEncoding::kU8:
      return PA_SAMPLE_U8;
    case TSampleEncoding::kS16:
      return PA_SAMPLE_S16LE;
    case TSampleEncoding::kS24:
      return PA_SAMPLE_S24LE;
    case TSampleEncoding::kS32:
      return PA_SAMPLE_S32LE;
    case TSampleEncoding::kF32:
      return PA_SAMPLE_FLOAT32LE;
  }
  return PA_SAMPLE_INVALID;
}

std::uint32_t BytesPerSample(TSampleEncoding encoding) {
  switch (encoding) {
    case TSampleEncoding::kU8:
      return 1;
    case TSampleEncoding::kS16:
      return 2;
    case TSampleEncoding::kS24:
      return 3;
    case TSampleEncoding::kS32:
    case TSampleEncoding::kF32:
      return 4;
  }
  return 1;
}

template <class T>
void ScaleEach(std::string& samples, double gain) {
  for (std::size_t at = 0; at + sizeof(T) <= samples.size(); at += sizeof(T)) {
    T value;
    std::memcpy(&value, samples.data() + at, sizeof(T));
    value = static_cast<T>(std::lround(static_cast<double>(value) * gain));
    std::memcpy(samples.data() + at, &value, sizeof(T));
  }
}

}  // namespace

std::uint32_t TPcmFormat::FrameBytes() const { return BytesPerSample(encoding) * channels; }

void ScaleSamples(std::string& samples, TSampleEncoding encoding, double gain) {
  if (gain >= 1.0) return;
  gain = std::max(gain, 0.0);
  switch (encoding) {
    case TSampleEncoding::kU8:
      for (char& byte : samples) {
        const int centred = static_cast<unsigned char>(byte) - 128;
        byte = static_cast<char>(std::lround(centred * gain) + 128);
      }
      break;
    case TSampleEncoding::kS16:
      ScaleEach<std::int16_t>(samples, gain);
      break;
    case TSampleEncoding::kS32:
      ScaleEach<std::int32_t>(samples, gain);
      break;
    case TSampleEncoding::kF32:
      for (std::size_t at = 0; at + 4 <= samples.size(); at += 4) {
        float value;
        std::memcpy(&value, samples.data() + at, 4);
        value = static_cast<float>(value * gain);
        std::memcpy(samples.data() + at, &value, 4);
      }
      break;
    case TSampleEncoding::kS24:
      for (std::size_t at = 0; at + 3 <= samples.size(); at += 3) {
        auto* p = reinterpret_cast<unsigned char*>(samples.data() + at);
        std::int32_t value = p[0] | (p[1] << 8) | (p[2] << 16);
        if (value & 0x800000) value -= 0x1000000;
        value = static_cast<std::int32_t>(std::lround(value * gain));
        p[0] = static_cast<unsigned char>(value);
        p[1] = static_cast<unsigned char>(value >> 8);
        p[2] = static_cast<unsigned char>(value >> 16);
      }
      break;
  }
}

TSoundVoice::TSoundVoice(const TPcmFormat& format, std::string samples, double gain,
                         const std::string& streamName)
    : format_(format), samples_(std::move(samples)) {
  ScaleSamples(samples_, format_.encoding, gain);
  thread_ = std::thread([this, streamName] { Run(streamName); });
}

TSoundVoice::~TSoundVoice() { Stop(); }

void TSoundVoice::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void TSoundVoice::WaitUntilFinished() {
  if (thread_.joinable()) thread_.join();
}

bool SoundServerReachable() {
  if (!Pulse()) return false;
  const pa_sample_spec spec{PA_SAMPLE_S16LE, 8000, 1};
  int error = 0;
  pa_simple* stream = Pulse()->pa_simple_new(nullptr, "Quilmere", PA_STREAM_PLAYBACK, nullptr,
                                             "probe", &spec, nullptr, nullptr, &error);
  if (!stream) return false;
  Pulse()->pa_simple_free(stream);
  return true;
}

void TSoundVoice::Run(const std::string& streamName) {
  const std::uint32_t frame = format_.FrameBytes();
  const pa_sample_spec spec{ServerFormat(format_.encoding), format_.rate, format_.channels};
  if (frame == 0 || !Pulse() || !Pulse()->pa_sample_spec_valid(&spec)) {
    finished_ = true;
    return;
  }
  const std::uint32_t piece = std::max<std::uint32_t>(1, format_.rate / kPiecesPerSecond) * frame;
  // Playing starts with the first frame written: a short sound need not
  // fill a buffer before it is heard.
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = piece * kPiecesAhead;
  attributes.prebuf = frame;
  attributes.minreq = static_cast<std::uint32_t>(-1);
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  int error = 0;
  pa_simple* stream =
      Pulse()->pa_simple_new(nullptr, "Quilmere", PA_STREAM_PLAYBACK, nullptr, streamName.c_str(),
                             &spec, nullptr, &attributes, &error);
  if (!stream) {  // no sound server: silence
    finished_ = true;
    return;
  }
  const std::size_t whole = samples_.size() - samples_.size() % frame;
  for (std::size_t at = 0; at < whole && !stop_;) {
    const std::size_t count = std::min<std::size_t>(piece, whole - at);
    if (Pulse()->pa_simple_write(stream, samples_.data() + at, count, &error) < 0) break;
    if (at == 0) firstWrite_ = steady_clock::now();
    at += count;
  }
  // What the server holds is heard while we look in now and then, so that a
  // stop still cuts it short.
  const auto heard = milliseconds(1000 * (whole / frame) / format_.rate);
  const auto deadline = steady_clock::now() + heard + milliseconds(2000);
  while (!stop_ && steady_clock::now() < deadline) {
    const pa_usec_t latency = Pulse()->pa_simple_get_latency(stream, &error);
    if (latency == static_cast<pa_usec_t>(-1) || latency < 30'000) break;
    std::this_thread::sleep_for(milliseconds(std::min<pa_usec_t>(latency / 1000, 20)));
  }
  if (stop_) {
    Pulse()->pa_simple_flush(stream, &error);
  } else {
    Pulse()->pa_simple_drain(stream, &error);
  }
  Pulse()->pa_simple_free(stream);
  finished_ = true;
}

}  // namespace qm::platform
