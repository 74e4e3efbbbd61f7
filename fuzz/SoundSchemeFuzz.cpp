// Feeds arbitrary bytes to the sound-scheme reader: every sample is inflated
// within the cap on sounds and parsed, and the typewriter sets are counted.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/Sounds.h"
#include "core/WaveStream.h"
#include "platform/base/Limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto scheme =
      qm::TSoundScheme::FromMemory(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!scheme->Loaded()) return 0;
  if (scheme->TypewriterSets() > 9) __builtin_trap();
  for (const auto& sample : scheme->Samples()) {
    if (sample->GetData().size() > qm::limits::kMaxSoundBytes) __builtin_trap();
    qm::TWaveStream wave;
    (void)wave.Parse(sample->GetData());
  }
  (void)scheme->FindByName("TW_1_KEY_01");
  return 0;
}
