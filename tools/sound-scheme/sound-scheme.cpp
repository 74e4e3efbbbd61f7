// sound-scheme: makes the standard sound scheme, "Standard.qsn", at build
// time. Every event gets a short synthesised sound of its own, and three
// typewriter sets get key clicks, a space bar, a carriage return and a bell.
//
//   sound-scheme OUTPUT
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ByteOrder.h"
#include "core/SoundEvents.h"
#include "core/containers/DataPlugin.h"

namespace {

constexpr int kRate = 22050;
constexpr double kFullScale = 32767.0;

using TSamples = std::vector<double>;  // -1..1

// A small fixed noise source, so that every build makes the same file.
struct TNoise {
  std::uint32_t state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / (1u << 23) - 1.0;
  }
};

TSamples Tone(const std::vector<double>& frequencies, double seconds, double decay) {
  TSamples out(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double attack = std::min(1.0, t / 0.005);
    double value = 0;
    for (double f : frequencies) value += std::sin(2 * std::numbers::pi * f * t);
    out[i] = 0.5 * attack * std::exp(-decay * t) * value / static_cast<double>(frequencies.size());
  }
  return out;
}

// A key striking paper: a burst of noise, smoothed by `weight` (lower is
// duller), dying away quickly.
TSamples Click(std::uint32_t seed, double seconds, double weight, double decay) {
  TNoise noise{seed};
  TSamples out(static_cast<std::size_t>(seconds * kRate));
  double smooth = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    smooth += weight * (noise.Next() - smooth);
    out[i] = 0.8 * std::exp(-decay * t) * smooth;
  }
  return out;
}

TSamples Then(TSamples first, const TSamples& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::string Wave(const TSamples& samples) {
  std::string data;
  for (double s : samples)
    qm::PutLe16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                          std::lround(std::clamp(s, -1.0, 1.0) * kFullScale))));
  std::string wave = "RIFF";
  qm::PutLe32(wave, static_cast<std::uint32_t>(36 + data.size()));
  wave += "WAVEfmt ";
  qm::PutLe32(wave, 16);
  qm::PutLe16(wave, 1);  // PCM
  qm::PutLe16(wave, 1);  // mono
  qm::PutLe32(wave, kRate);
  qm::PutLe32(wave, kRate * 2);
  qm::PutLe16(wave, 2);
  qm::PutLe16(wave, 16);
  wave += "data";
  qm::PutLe32(wave, static_cast<std::uint32_t>(data.size()));
  return wave + data;
}

std::string Deflate(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    throw std::runtime_error("deflate failed");
  out.resize(size);
  return out;
}

std::string Element(const std::string& name, const std::string& data) {
  std::string out;
  qm::PutLe32(out, static_cast<std::uint32_t>(2 + name.size() + data.size()));
  out.push_back('\0');
  out.push_back(static_cast<char>(name.size()));
  return out + name + data;
}

std::string Sound(const std::string& event, const TSamples& samples) {
  return Element("SOUND", Element("EVENT", event) + Element("WAVE", Deflate(Wave(samples))));
}

// Each event its own pitch, spread over two octaves by its place in the
// table; message boxes and the start and end of the program are chords.
TSamples EventSound(std::string_view name, std::size_t index) {
  const double base = 330.0 * std::pow(2.0, static_cast<double>(index % 24) / 12.0);
  if (name == "START") return Tone({392, 494, 587}, 0.45, 5);
  if (name == "EXIT") return Tone({587, 494, 392}, 0.35, 7);
  if (name.ends_with("MSG"))
    return Then(Tone({base, base * 1.5}, 0.12, 10), Tone({base * 2}, 0.18, 12));
  if (name.starts_with("TYPE_")) return Click(static_cast<std::uint32_t>(index), 0.05, 0.5, 90);
  return Tone({base}, 0.12, 18);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sound-scheme OUTPUT\n");
    return 2;
  }
  std::string file;
  qm::PutLe32(file, qm::kSoundSchemeSignature);
  std::size_t index = 0;
  for (const qm::TSoundEventName& event : qm::SoundEventTable())
    file += Sound(std::string(event.name), EventSound(event.name, index++));
  // Three typewriters: a light portable, an office machine, a heavy old one.
  constexpr struct {
    int keys;
    double weight;
    double decay;
    double bell;
  } kSets[] = {{6, 0.6, 120, 1760}, {5, 0.35, 80, 1320}, {4, 0.2, 55, 988}};
  for (int set = 1; set <= 3; ++set) {
    const auto& kind = kSets[set - 1];
    const std::string prefix = "TW_" + std::to_string(set) + "_";
    for (int key = 1; key <= kind.keys; ++key) {
      char name[32];
      std::snprintf(name, sizeof name, "TW_%d_KEY_%.2d", set, key);
      file += Sound(
          name, Click(static_cast<std::uint32_t>(set * 100 + key), 0.06, kind.weight, kind.decay));
    }
    file += Sound(prefix + "SPACE", Click(static_cast<std::uint32_t>(set * 1000), 0.09,
                                          kind.weight / 2, kind.decay / 2));
    file += Sound(prefix + "RET", Then(Click(static_cast<std::uint32_t>(set * 7), 0.25, 0.05, 8),
                                       Tone({kind.bell}, 0.3, 9)));
    file += Sound(prefix + "BELL", Tone({kind.bell, kind.bell * 2.76}, 0.6, 6));
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "sound-scheme: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
